// Requests that define a table through the session's one table structure: open it from a table or
// start it for a new one, add, remove and list columns, set their properties, append another
// table's columns, and create the table file from it or cancel it.
//
// The session holds one structure, and any reference argument names it; positions first and last
// of a new column need no reference column.
#include "cmd/requests.h"
#include "cmd/session.h"
#include "db/files.h"
#include "db/tbsaccess.h"
#include "dbf/structure.h"
#include "dbf/tbsdatabase.h"
#include "qel/error.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

inline constexpr ErrorCode kErrCreateFailed{209};

inline constexpr std::size_t kTableNameSize = 256;
inline constexpr std::size_t kColumnNameSize = 11;
// A text of exactly 79 characters is still accepted; one of 80 is refused as a bad argument 3.
inline constexpr std::size_t kPropertyTextMax = 79;
// Used when a structure is opened from a table. Copying columns instead combines kTbsLoadTable
// with the flags that the script passes.
inline constexpr int kLoadFlags = kTbsLoadAppend | kTbsLoadTable;

/// The properties a script may set, and whether each holds a text.
struct PropertyRow
{
    // Cast straight to a TbsCode when the property is set, so a number listed here must be a code
    // that the table services know.
    std::int16_t number;
    // Decides which member of the TbsValue cell 3 is read into: the text, or the number.
    bool text;
};
// Searched by number, so the order of the rows has no effect. Numbers without a row, such as 18 to
// 21, are refused as a bad argument 2.
constexpr std::array<PropertyRow, 23> kProperties{{
    {1, true},  {2, false},  {3, false},  {4, false},  {5, true},   {6, true},   {7, true},   {8, false},
    {9, false}, {10, false}, {11, false}, {12, false}, {13, false}, {14, false}, {15, false}, {16, false},
    {17, true}, {26, true},  {22, true},  {23, true},  {24, true},  {25, true},  {27, false},
}};

// The values that property 2 may take. The set has gaps: 8, 10 and 13 are refused.
constexpr std::array<std::int32_t, 11> kTypeCodes{9, 6, 5, 1, 7, 11, 2, 4, 14, 3, 12};
constexpr std::array<std::int16_t, 6> kEnumTypes{2, 4, 8, 16, 32, 64};
// The sum of the six single types above: 2 + 4 + 8 + 16 + 32 + 64 = 126. A type added there has to
// be added here too.
constexpr std::int16_t kEnumAnyType = 126;
constexpr std::array<std::int16_t, 4> kInsertModes{kTbsFirst, kTbsLast, kTbsAfter, kTbsBefore};
constexpr std::array<std::int16_t, 4> kCopyModes{0, 1, 3, 4};
constexpr std::array<std::int16_t, 4> kCopyFlags{2, 4, 8, 1};
constexpr std::int16_t kCopyAppend = 1;

// Needs a running script session, because the session pointer is followed without a test.
MapDatabase& Db()
{
    return *ScmdSession()->db;
}

/// The structure that the reference in cell 0 names; none after a bad argument when the session
/// has none.
std::optional<TbsHandle> Structure(std::string* name = nullptr)
{
    std::int32_t reference = 0;
    if (ScmdArgLong(0, reference) != 0)
        return std::nullopt;
    TbsHandle handle;
    // Success is 0 for Fetch and Discard but 1 for CreateForTable and CreateNew, so each caller
    // compares with the value that belongs to its own code.
    if (ScmdTableStruct(TableStructCode::Fetch, static_cast<std::uint32_t>(reference), &handle, name) != 0) {
        ScmdBadArg(0);
        return std::nullopt;
    }
    return handle;
}

/// The field of the column named in cell n; none after a bad argument when there is none.
std::optional<TbsFieldId> Column(TbsHandle structure, int n)
{
    std::string name;
    if (ScmdArgText(n, kColumnNameSize, name) != 0)
        return std::nullopt;
    const TbsFieldId field = TbsFindField(structure, name);
    if (!field) {
        ScmdBadArg(n);
        return std::nullopt;
    }
    return field;
}

/// Fails the request for an error that the table services left pending, or with `fallback`.
int Failed(ErrorCode fallback)
{
    // An error already pending tells more about the cause than the fallback does, so it is kept.
    if (!ErrCodeFull().IsError())
        ErrSet(fallback);
    return -1;
}

} // namespace

// Cell 0 is used in two forms: its raw reference value becomes the key of the structure, and the
// one table it resolves to is what the columns are loaded from.
int ScmdOpenTableStruct(int)
{
    LayerRef reference;
    ScriptLayerList table;
    if (ScmdArgLayerRef(0, LayerRefCheck::kExactlyOne | LayerRefCheck::kNotype, &reference, &table) != 0)
        return -1;
    TbsHandle structure;
    if (ScmdTableStruct(TableStructCode::CreateForTable, reference.value, &structure, nullptr) != 1)
        return ScmdBadArg(0);
    DbTbsAccess access(Db());
    // An answer of 0 is not a failure by itself; the load counts as failed only when an error is
    // pending as well.
    if (TbsLoadFromTable(access, structure, table.Item(1).value, kLoadFlags) == 0 &&
        ErrCodeFull().IsError()) {
        // Without this, a failed load would leave the session with a structure that later requests
        // could fetch by the same reference.
        ScmdTableStruct(TableStructCode::Discard, reference.value, nullptr, nullptr);
        return -1;
    }
    return 0;
}

int ScmdNewTable(int)
{
    std::int32_t reference = 0;
    std::string name;
    if (ScmdArgLong(0, reference) != 0 || ScmdArgText(1, kTableNameSize, name) != 0)
        return -1;
    // The name is stored with the structure, and ScmdAcceptTableStruct creates the file under it,
    // so an empty one is refused at the start.
    if (name.empty())
        return ScmdBadArg(1);
    if (ScmdTableStruct(TableStructCode::CreateNew, static_cast<std::uint32_t>(reference), nullptr, &name) !=
        1)
        return ScmdBadArg(0);
    return 0;
}

int ScmdAddColumn(int)
{
    const std::optional<TbsHandle> structure = Structure();
    std::string name;
    std::int16_t mode = 0;
    if (!structure || ScmdArgText(1, kColumnNameSize, name) != 0 || ScmdArgChoice(3, mode, kInsertModes) < 0)
        return -1;
    // Both name checks come before the insertion, so a malformed or duplicate name leaves the
    // structure unchanged.
    if (!TbsIsValidFieldName(name) || TbsFindField(*structure, name))
        return ScmdBadArg(1);
    // Cell 2 is read only for the modes after and before; for first and last this stays an empty
    // field id.
    TbsFieldId reference;
    if (mode == kTbsAfter || mode == kTbsBefore) {
        const std::optional<TbsFieldId> found = Column(*structure, 2);
        if (!found)
            return -1;
        reference = *found;
    }
    const TbsFieldId field = TbsInsertField(*structure, reference, mode);
    if (!field)
        return Failed(ErrorCode{0x7000 | 410});
    // The insertion takes no name, so the new column gets its name here, as a property, once its
    // id is known.
    TbsSetProperty(*structure, field, TbsCode::Name, TbsValue::Text(name));
    return 0;
}

int ScmdRemoveColumn(int)
{
    const std::optional<TbsHandle> structure = Structure();
    if (!structure)
        return -1;
    const std::optional<TbsFieldId> field = Column(*structure, 1);
    if (!field)
        return -1;
    TbsDeleteField(*structure, *field);
    return 0;
}

// Keeps no position between calls: the script passes a column's name in cell 1 and receives the
// next match in cell 4, which it can pass in again to go on. The starting column must therefore
// still exist in the structure.
int ScmdEnumStructColumns(int)
{
    const std::optional<TbsHandle> structure = Structure();
    if (!structure)
        return -1;
    const std::optional<TbsFieldId> field = Column(*structure, 1);
    std::int16_t mask = 0;
    std::int16_t type = 0;
    if (!field || ScmdArgShort(2, mask) != 0 || ScmdArgShort(3, type) != 0)
        return -1;
    const bool oneType = (static_cast<std::uint32_t>(mask) & kTbsOnlyType) != 0;
    // With the kTbsOnlyType bit set, the type must be one of the single ones: 8 passes, while 10
    // and 126 are refused. Without the bit only 126 passes.
    const bool typeOk = oneType ? std::find(kEnumTypes.begin(), kEnumTypes.end(), type) != kEnumTypes.end()
                                : type == kEnumAnyType;
    if (!typeOk)
        return ScmdBadArg(3);
    const TbsFieldId next = TbsNextField(*structure, *field, static_cast<std::uint16_t>(mask), type);
    TbsValue name;
    // The end of the list is no error: the request succeeds and the script gets an empty text.
    if (!next || TbsGetProperty(*structure, next, TbsCode::Name, name) == 0)
        return ScmdPutText(4, "");
    return ScmdPutText(4, name.text);
}

int ScmdSetColumnProperty(int)
{
    const std::optional<TbsHandle> structure = Structure();
    if (!structure)
        return -1;
    const std::optional<TbsFieldId> field = Column(*structure, 1);
    std::int16_t number = 0;
    if (!field || ScmdArgShort(2, number) != 0)
        return -1;
    const auto row = std::find_if(kProperties.begin(), kProperties.end(),
                                  [number](const PropertyRow& r) { return r.number == number; });
    if (row == kProperties.end())
        return ScmdBadArg(2);
    TbsValue value;
    if (row->text) {
        if (ScmdArgTextRef(3, value.text) != 0)
            return -1;
        if (value.text.size() > kPropertyTextMax)
            return ScmdBadArg(3);
    } else {
        if (ScmdArgLong(3, value.number) != 0)
            return -1;
        const std::int32_t v = value.number;
        // Only properties 2, 3 and 9 have their values checked here. Property 3 takes 20 but not
        // 21, for example; the value of any other numeric property goes to TbsSetProperty as it
        // is.
        const bool ok = number == 2   ? std::find(kTypeCodes.begin(), kTypeCodes.end(), v) != kTypeCodes.end()
                        : number == 3 ? v >= 2 && v <= 20
                        : number == 9 ? v >= 0 && v <= 2
                                      : true;
        if (!ok)
            return ScmdBadArg(3);
    }
    // A refusal by the table services is reported against the property number in cell 2, whereas
    // the checks above blame the value in cell 3.
    if (TbsSetProperty(*structure, *field, static_cast<TbsCode>(number), value) == 0)
        return ScmdBadArg(2);
    return 0;
}

int ScmdCopyTableStruct(int)
{
    const std::optional<TbsHandle> structure = Structure();
    std::int16_t mode = 0;
    std::int16_t flags = 0;
    if (!structure || ScmdArgChoice(2, mode, kCopyModes) < 0 || ScmdArgChoice(3, flags, kCopyFlags) < 0)
        return -1;
    if (mode != kCopyAppend)
        return 0;
    ScriptLayerList source;
    if (ScmdArgLayerRef(1, LayerRefCheck::kExactlyOne | LayerRefCheck::kNotype, nullptr, &source) != 0)
        return -1;
    DbTbsAccess access(Db());
    // Failure is judged as in ScmdOpenTableStruct, but the structure is not discarded, since it
    // was there before this request and may hold columns the script has already defined.
    if (TbsLoadFromTable(access, *structure, source.Item(1).value, flags | kTbsLoadTable) == 0 &&
        ErrCodeFull().IsError())
        return -1;
    return 0;
}

int ScmdAcceptTableStruct(int)
{
    std::string name;
    const std::optional<TbsHandle> structure = Structure(&name);
    if (!structure)
        return -1;
    // Only a structure that carries a name can become a file, because the name comes from the
    // structure and not from an argument.
    if (name.empty())
        return ScmdBadArg(0);
    const FileHandle file = DbCreateFile(Db(), name, nullptr, nullptr, *structure);
    // An error that the creation left pending is reported in preference to kErrCreateFailed.
    if (!file.Valid())
        return Failed(kErrCreateFailed);
    return ScmdPutLong(1, file.value);
}

int ScmdCancelTableStruct(int)
{
    std::int32_t reference = 0;
    if (ScmdArgLong(0, reference) != 0)
        return -1;
    // The reference goes directly to Discard, without a fetch through Structure() first; any
    // answer but 0 makes it a bad argument.
    if (ScmdTableStruct(TableStructCode::Discard, static_cast<std::uint32_t>(reference), nullptr, nullptr) !=
        0)
        return ScmdBadArg(0);
    return 0;
}
