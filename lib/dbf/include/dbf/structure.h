// Table structures: the editable definition of a table's columns and of its table-level values,
// used whenever a table is created, restructured or described. A structure holds an ordered list
// of field definitions (the column order of the table) and the table-level values; every value is
// read and written by a fixed property code, which is also the property number of the script
// interface's table-definition calls. Positions (code 18) are a display order of their own:
// moving a field changes only positions.
//
// Structures and fields are named by 32-bit handles; 0 names none. Changing a value sets the
// change marks that tell what must be written back: the layout mark (codes 1 to 4), the
// attributes mark (5 to 18) and the table-values mark (22, 23, 26, 28 to 32).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TbsHandle
{
    std::uint32_t value = 0;
    constexpr explicit operator bool() const { return value != 0; }
    constexpr bool operator==(const TbsHandle&) const = default;
};

struct TbsFieldId
{
    std::uint32_t value = 0;
    constexpr explicit operator bool() const { return value != 0; }
    constexpr bool operator==(const TbsFieldId&) const = default;
};

/// Property codes of a field (1 to 18) and of the table (22 to 33).
enum class TbsCode : int
{
    Name = 1,
    ValueType = 2,
    Width = 3,
    Decimals = 4,
    FirstText = 5,
    SecondText = 6,
    ThirdText = 7,
    SmallNumber = 8,
    TwoBit = 9,
    ReadOnly = 10,
    Flag11 = 11,
    Flag12 = 12,
    TargetColumn = 13,
    SourceColumn = 14,
    Nibble15 = 15,
    Nibble16 = 16,
    RelatedName = 17,
    Position = 18,
    XColumn = 22,
    YColumn = 23,
    KeyColumn = 26,
    FieldCount = 27,
    LinkKind = 28,
    LayerName = 29,
    FurtherText = 30,
    LinkLayer = 31,
    CoordSys = 32,
    TableReadOnly = 33,
};

/// A property value: numbers in number, texts in text.
struct TbsValue
{
    std::int32_t number = 0;
    std::string text;

    static TbsValue Number(std::int32_t n) { return {n, {}}; }
    static TbsValue Text(std::string_view t) { return {0, std::string(t)}; }
};

/// Column value types (TbsCode::ValueType), each stored as one dBASE type letter: logical (L),
/// float (F), number (N), date (D), character (C), memo (M). The 16-bit, 32-bit, single and
/// coordinate types are further number types, stored as a float is; a ten-character text is
/// stored as a character column.
inline constexpr int kTbsLogical = 1, kTbsFloat = 5, kTbsNumber = 6, kTbsDate = 7, kTbsCharacter = 9,
                     kTbsMemo = 11;
inline constexpr int kTbsInt16 = 2, kTbsInt32 = 3, kTbsSingle = 4, kTbsText10 = 10, kTbsCoord = 14;
/// Link kinds (TbsCode::LinkKind): a table whose rows are points at its X and Y columns.
inline constexpr int kTbsLinkCoordinates = 3;

/// Field classes of walks: the key column, the Y column, the X column, any other field.
inline constexpr std::uint32_t kTbsClassKey = 2, kTbsClassY = 4, kTbsClassX = 8, kTbsClassOther = 64;
/// TbsNextField: only fields of the given value type.
inline constexpr std::uint32_t kTbsOnlyType = 1;

/// Insert modes.
inline constexpr int kTbsFirst = 0, kTbsLast = 1, kTbsAfter = 3, kTbsBefore = 4;
inline constexpr int kTbsNoPosition = 8; // added to a mode: ignored
inline constexpr int kTbsMaxFields = 255;

/// The change marks of a structure.
struct TbsMarks
{
    bool layout = false;
    bool attributes = false;
    bool tableValues = false;
    constexpr bool operator==(const TbsMarks&) const = default;
};

/// TbsCompare's bits.
inline constexpr std::uint32_t kTbsRebuild = 1, kTbsColumnProps = 2, kTbsTableSettings = 4;

TbsHandle TbsCreate();
void TbsDestroy(TbsHandle structure);

/// Destroys a structure when it leaves scope (or when Reset gives it another).
class TbsGuard
{
public:
    explicit TbsGuard(TbsHandle structure = {}) : structure_(structure) {}
    ~TbsGuard() { Reset({}); }
    TbsGuard(const TbsGuard&) = delete;
    TbsGuard& operator=(const TbsGuard&) = delete;
    void Reset(TbsHandle structure)
    {
        if (structure_)
            TbsDestroy(structure_);
        structure_ = structure;
    }
    TbsHandle get() const { return structure_; }

private:
    TbsHandle structure_;
};

/// A new field (empty name, character of width 10, code 8 = 10). Modes: first, last, after or
/// before the reference field; with first and before the new field takes a position and later
/// positions move up. 0 for another mode, and with error 37274 when 255 fields exist.
TbsFieldId TbsInsertField(TbsHandle structure, TbsFieldId reference, int mode);
TbsFieldId TbsAppendField(TbsHandle structure);
void TbsDeleteField(TbsHandle structure, TbsFieldId field);

/// Moves the field's position (first, last, after or before the reference's); the field order
/// stays. Every field whose position changes gets its changed mark, and the attributes mark is set.
int TbsMoveField(TbsHandle structure, TbsFieldId field, TbsFieldId reference, int mode);

TbsFieldId TbsFindField(TbsHandle structure, std::string_view name);
TbsFieldId TbsFieldAt(TbsHandle structure, int index);
TbsFieldId TbsNextField(TbsHandle structure, TbsFieldId after, std::uint32_t classMask, int valueType);

/// 1 with the value in out; 0 for an unknown structure, field or code.
int TbsGetProperty(TbsHandle structure, TbsFieldId field, TbsCode code, TbsValue& out);
/// The number of a property; 0 for an unknown structure, field or code.
std::int32_t TbsGetNumber(TbsHandle structure, TbsFieldId field, TbsCode code);
/// The text of a property; empty for an unknown structure, field or code.
std::string TbsGetText(TbsHandle structure, TbsFieldId field, TbsCode code);
/// 1; names are stored upper-case, texts cut to their room; marks are set only for a change.
int TbsSetProperty(TbsHandle structure, TbsFieldId field, TbsCode code, const TbsValue& value);

/// Copies every value of field a (its changed mark included) onto field b: 0, -1 (41374).
int TbsCopyField(TbsHandle a, TbsFieldId fa, TbsHandle b, TbsFieldId fb);
TbsHandle TbsClone(TbsHandle structure);
/// 0 with the difference bits in out, -1 (41374) when a handle is unknown.
int TbsCompare(TbsHandle a, TbsHandle b, std::uint32_t& out);

TbsMarks TbsGetMarks(TbsHandle structure);
void TbsSetMarks(TbsHandle structure, TbsMarks marks);
/// The field's changed mark.
bool TbsFieldChanged(TbsHandle structure, TbsFieldId field);
int TbsFieldCount(TbsHandle structure);

/// Sorts the field order: fields with code 11 set first, then by ascending position.
void TbsSortByPosition(TbsHandle structure);
