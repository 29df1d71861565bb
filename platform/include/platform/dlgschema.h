// Dialog schemas: what every dialog holds, without a window.
//
// Each dialog template has a schema that lists its controls in template order: item number, name,
// control type, flags, the event it raises and the member of the state record it edits. Project
// files and scripts read and write a dialog's settings through the schema alone (DlgAttrRecord),
// and the dialog runtime uses the same schema to bind the controls of the loaded window.
//
// Invariants of a registered schema (checked by DlgVerifySchema): item numbers and names are unique
// within the dialog (names compared ignoring ASCII case), names are 1 to 31 characters without
// blanks, and every bound field lies inside the state record. Control names are file format and
// public interface: they are keys in saved dialog-state blocks and parts of script references.
#pragma once

#include "platform/handles.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// What a control is. The numbered types are the ones saved dialog-state blocks know; the plain
/// kinds below 12 are this library's own.
enum class DlgControlType : std::uint8_t
{
    Edit = 1,         // a one-line text or number field
    Check = 2,        // a check box: 0 or 1
    Radio = 3,        // a group of radio buttons: the index of the one checked, or the number
                      // its "value" property gives
    Combo = 4,        // a drop-down choice: the index of the row chosen
    Button = 5,       // a push button: raises its event, holds no value
    Label = 6,        // a static text, shown from the record
    Spin = 7,         // a number field with arrows
    Area = 8,         // a plain area that the filter paints or covers
    List = 12,        // a list control showing a DlgList
    LayerList = 13,   // a list control showing a list of layers
    Layer = 15,       // one layer, chosen from a drop-down list
    Colour = 17,      // a colour button that opens the colour picker
    FillStyle = 18,   // a fill pattern number
    CodedChoice = 19, // a drop-down choice saved by its text
    LineStyle = 20,   // a line style number
    Symbol = 21,      // a symbol number
    Field = 33,       // one column of a layer
    Nested = 41,      // a button that opens a nested dialog over part of the record
    NestedPanel = 47, // the same, saved the same way
    GraphicAttr = 49, // a whole graphic attribute, edited by a style dialog
    LinePart = 50,    // one part of a graphic attribute
    FillPart = 51,
    ShadowPart = 52,
    RectPart = 53,
    SymbolPart = 54,
    TextPart = 55,
};

/// The form in which a control's value is held in the state record. 0: the control holds no plain
/// value; 9: text.
enum class DlgValueKind : std::uint8_t
{
    None = 0,
    Byte = 1,
    Short = 2,
    Long = 3,
    Double = 5,
    Text = 9,
};

/// The number a double field holds while its control is empty: the system's missing number, which
/// a reference value or a bound reads as "follow the statistics".
inline constexpr double kDlgNoNumber = 1.0e36;

/// How a bound member is stored.
enum class DlgStorage : std::uint8_t
{
    None,
    U8,
    I16,
    U16,
    I32,
    U32,
    F64,
    F32,   // a 32-bit real, as older records keep sizes
    Text,  // a NUL-terminated char array
    Bytes, // a nested record or a graphic attribute, copied whole
};

/// What a whole-number member measures, when the controls show it in a unit of their own. The
/// record, saved blocks and scripts always see the stored number; a spin box (a QDoubleSpinBox) or
/// a label shows it converted, with the unit's name.
enum class DlgMeasure : std::uint8_t
{
    None,
    PageLength, // thousandths of an inch, shown in the page unit (DlgSetPageUnit)
    Points,     // hundredths of a point (text sizes), shown in points
};

/// Control flags.
enum class DlgControlFlags : std::uint16_t
{
    None = 0,
    PickRaises = 0x0001, // a list raises its event when a row is picked (double-click or Enter),
                         // not when the selection changes
    NotSaved = 0x4000,   // left out of saved dialog-state blocks
    // A list raises its event when a row is clicked, not when the keys move the selection (which
    // is stored all the same), so that a click can act at once and the keys can still browse.
    RaiseOnClick = 0x2000,
};

constexpr DlgControlFlags operator|(DlgControlFlags a, DlgControlFlags b)
{
    return static_cast<DlgControlFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool DlgHasFlag(DlgControlFlags set, DlgControlFlags flag)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

/// Where a control's value lives in the state record.
struct DlgField
{
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    DlgStorage storage = DlgStorage::None;
    DlgMeasure measure = DlgMeasure::None;
    /// For a real: the significant digits its text shows (0: every digit that tells it apart).
    std::uint8_t digits = 0;
};

namespace dlg_detail {

template <typename M> constexpr DlgStorage StorageOf()
{
    if constexpr (std::is_array_v<M> && std::is_same_v<std::remove_extent_t<M>, char>)
        return DlgStorage::Text;
    else if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::uint8_t> ||
                       std::is_same_v<M, std::int8_t>)
        return DlgStorage::U8;
    else if constexpr (std::is_same_v<M, std::int16_t>)
        return DlgStorage::I16;
    else if constexpr (std::is_same_v<M, std::uint16_t>)
        return DlgStorage::U16;
    else if constexpr (std::is_same_v<M, std::int32_t> || (std::is_enum_v<M> && sizeof(M) == 4))
        return DlgStorage::I32;
    else if constexpr (std::is_same_v<M, std::uint32_t> || (requires(M m) { m.value; } && sizeof(M) == 4))
        return DlgStorage::U32; // also the 32-bit value wrappers: colours, list handles
    else if constexpr (std::is_same_v<M, double>)
        return DlgStorage::F64;
    else if constexpr (std::is_same_v<M, float>)
        return DlgStorage::F32;
    else
        return DlgStorage::Bytes;
}

} // namespace dlg_detail

/// The field of a member of a state record. State records are plain structs: standard layout and
/// trivially copyable, since the dialog keeps a byte copy of them.
template <typename S, typename M> DlgField DlgBind(M S::*member)
{
    static_assert(std::is_standard_layout_v<S> && std::is_trivially_copyable_v<S>,
                  "a dialog state record must be a plain struct");
    static const S probe{};
    const auto offset =
        reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe);
    return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(sizeof(M)),
            dlg_detail::StorageOf<M>()};
}

/// The field of a whole-number member (16 or 32 bits) that holds a page length in thousandths of
/// an inch.
template <typename S, typename M> DlgField DlgBindPageLength(M S::*member)
{
    static_assert(std::is_integral_v<M> && sizeof(M) >= 2, "a page length is a 16- or 32-bit number");
    DlgField field = DlgBind(member);
    field.measure = DlgMeasure::PageLength;
    return field;
}

/// The field of a real member whose text shows `digits` significant digits, and every digit of its
/// whole part (27090039, 3249.437). The record keeps the value whole: a text read back that shows
/// the same as the stored value leaves it as it was.
template <typename S, typename M> DlgField DlgBindReal(M S::*member, std::uint8_t digits)
{
    static_assert(std::is_floating_point_v<M>, "a shown precision is for a real member");
    DlgField field = DlgBind(member);
    field.digits = digits;
    return field;
}

/// The field of a whole-number member that holds a text size in hundredths of a point.
template <typename S, typename M> DlgField DlgBindPoints(M S::*member)
{
    static_assert(std::is_integral_v<M> && sizeof(M) >= 2, "a text size is a 16- or 32-bit number");
    DlgField field = DlgBind(member);
    field.measure = DlgMeasure::Points;
    return field;
}

/// The unit that page lengths are shown in: one shown unit is `thousandths` thousandths of an inch
/// (1000 for inches, about 393.7 for centimetres), and `name` follows the number ("in", "cm").
struct DlgPageUnit
{
    double thousandths = 1000.0;
    std::string name = "in";
};

/// Sets the page unit of every dialog filled from now on (the preferences' unit of page lengths);
/// a unit of no positive size counts as inches. Until it is set, page lengths show in inches.
void DlgSetPageUnit(DlgPageUnit unit);

/// The decimals that a page length shows in a unit: the fewest that tell every whole thousandth
/// apart, so that a shown value read back gives the stored one (3 for inches and centimetres, 2
/// for millimetres and points).
int DlgPageLengthDecimals(const DlgPageUnit& unit);

/// A stored length in the unit, and a shown value back to the nearest whole thousandth (none when
/// it is no finite number within 32 bits).
double DlgPageLengthShown(std::int32_t thousandths, const DlgPageUnit& unit);
std::optional<std::int32_t> DlgPageLengthStored(double shown, const DlgPageUnit& unit);

/// A stored length as a label shows it: the value with the unit's decimals, trailing zeros
/// dropped, and the unit's name ("8.5 in", "21.59 cm").
std::string DlgPageLengthText(std::int32_t thousandths, const DlgPageUnit& unit);

/// The unit in which the controls show a measure: the page unit for page lengths, the point (100
/// stored units, "pt") for text sizes; none for DlgMeasure::None. The page-length functions above
/// work in any such unit, its `thousandths` being the stored units in one shown unit.
std::optional<DlgPageUnit> DlgMeasureUnit(DlgMeasure measure);

/// One control of a dialog.
struct DlgControl
{
    std::uint16_t item = 0;
    std::string name;
    DlgControlType type = DlgControlType::Edit;
    DlgField field; // storage None: not bound
    DlgControlFlags flags = DlgControlFlags::None;
    std::uint16_t event = 0; // raised on change or press; 0 none
    std::uint32_t extra = 0; // nested template id, or GraphicAttr part mask

    DlgValueKind ValueKind() const;
};

/// A control of a schema: the item, its control name, its type and, when bound, its field; the
/// event it raises on a change or press (0 none) and its flags.
inline DlgControl DlgMakeControl(std::uint16_t item, std::string name, DlgControlType type,
                                 DlgField field = {}, std::uint16_t event = 0,
                                 DlgControlFlags flags = DlgControlFlags::None)
{
    return {item, std::move(name), type, field, flags, event, 0};
}

/// One dialog: its template number, its Designer file (relative to the dialog directory, or an
/// absolute path), the size of its state record and its controls in template order.
struct DlgSchema
{
    std::uint16_t templateId = 0;
    std::string file;
    std::uint32_t stateSize = 0;
    std::vector<DlgControl> controls;

    /// The index of the control with the item number; -1 when none.
    int IndexOfItem(std::uint16_t item) const;
};

/// Registers a schema (replacing one with the same template number). Returns false, registering
/// nothing, when the schema breaks an invariant (DlgVerifySchema tells which).
bool DlgRegister(DlgSchema schema);

/// The schema of a template number; null for an unknown number.
const DlgSchema* DlgFindSchema(std::uint16_t templateId);

/// Every registered schema, by template number.
std::vector<const DlgSchema*> DlgAllSchemas();

/// What is wrong with a schema on its own (duplicate item or name, bad name, field outside the
/// record, nested template unknown); empty when nothing is.
std::vector<std::string> DlgVerifySchema(const DlgSchema& schema);

/// A dialog's attribute record: its controls over one state record, with no window. Reads and
/// writes go to the record the caller gave; with no record, only the schema can be asked.
class DlgAttrRecord
{
public:
    /// Opens the attribute record of a template over a record (may be null). It is not valid
    /// (operator bool) when the template number is unknown.
    DlgAttrRecord(std::uint16_t templateId, void* record);

    explicit operator bool() const { return schema_ != nullptr; }
    const DlgSchema* Schema() const { return schema_; }

    /// The size of the state record.
    std::uint32_t StateSize() const;

    /// The index of the control with this name (ASCII case ignored); -1 when none.
    int Find(std::string_view name) const;

    /// The control after `index` in template order (-1 gives the first); -1 after the last.
    int Next(int index) const;

    const DlgControl& Control(int index) const;

    /// The control's value as a 32-bit number; none for text, unbound or byte-copied controls.
    /// A double is truncated toward zero after snapping within 1e-6 of a whole number.
    std::optional<std::int32_t> GetValue(int index) const;
    bool SetValue(int index, std::int32_t value);

    /// The control's value as a double; none as for GetValue.
    std::optional<double> GetReal(int index) const;
    bool SetReal(int index, double value);

    /// The control's value as text: the text itself, or the number in decimal (doubles in their
    /// shortest exact form). None for unbound or byte-copied controls.
    std::optional<std::string> GetText(int index) const;

    /// Sets a text control (cut to its capacity) or a number control from decimal text; blank text
    /// gives a double control kDlgNoNumber. Fails on text that is not a number of the control's
    /// kind, or one out of its range.
    bool SetText(int index, std::string_view text);

    /// The bytes of the record that the control holds; empty without a record or a field.
    std::span<std::byte> Data(int index) const;

private:
    const DlgSchema* schema_ = nullptr;
    std::byte* record_ = nullptr;
};

/// Reads and writes bound fields of a raw record. Shared by DlgAttrRecord and the dialog runtime.
std::optional<double> DlgFieldGetNumber(const std::byte* record, const DlgField& field);
bool DlgFieldSetNumber(std::byte* record, const DlgField& field, double value);
std::string DlgFieldGetText(const std::byte* record, const DlgField& field);
void DlgFieldSetText(std::byte* record, const DlgField& field, std::string_view text);
