// Dialog schemas, their registry and the window-free attribute record.
#include "platform/dlgschema.h"

#include "platform/event.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace {

// The message in CheckControl spells this number out, so the two have to change together.
constexpr std::size_t kMaxNameLength = 31;
constexpr double kWholeSnap = 1e-6;
constexpr int kMaxLengthDecimals = 6;
constexpr double kHundredthsPerPoint = 100.0;

DlgPageUnit& CurrentPageUnit()
{
    static DlgPageUnit unit;
    return unit;
}

// The registry owns the schemas, and each sits in its own allocation, so pointers handed out stay
// good when others are registered. Registering the same id again destroys the earlier schema and
// ends the life of pointers to it.
std::map<std::uint16_t, std::unique_ptr<DlgSchema>>& Registry()
{
    static std::map<std::uint16_t, std::unique_ptr<DlgSchema>> registry;
    return registry;
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string LowerName(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

bool IsNumeric(DlgStorage storage)
{
    switch (storage) {
    case DlgStorage::U8:
    case DlgStorage::I16:
    case DlgStorage::U16:
    case DlgStorage::I32:
    case DlgStorage::U32:
    case DlgStorage::F64:
    case DlgStorage::F32:
        return true;
    default:
        return false;
    }
}

bool IsReal(DlgStorage storage)
{
    return storage == DlgStorage::F64 || storage == DlgStorage::F32;
}

template <typename T> T Load(const std::byte* at)
{
    // The bytes are copied because a field may lie at any offset of the record, where reading
    // through a typed pointer would need proper alignment.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> bool StoreInRange(std::byte* at, double value)
{
    // The test is written as a negated "in range" so that a NaN, which fails every comparison, is
    // refused as well. For an 8-bit field 255 is stored, while 256 returns false with the record
    // unchanged.
    if (!(value >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
          value <= static_cast<double>(std::numeric_limits<T>::max())))
        return false;
    const T typed = static_cast<T>(value);
    std::memcpy(at, &typed, sizeof typed);
    return true;
}

/// Double to integer: a value within 1e-6 of a whole number is that number, others truncate.
double SnapTruncate(double value)
{
    // Thus 2.9999999 gives 3 and not 2, which absorbs the rounding left by earlier arithmetic,
    // while 2.7 gives 2 and -2.7 gives -2.
    const double nearest = std::round(value);
    return std::fabs(value - nearest) <= kWholeSnap ? nearest : std::trunc(value);
}

std::string FormatNumber(double value, DlgStorage storage)
{
    char buffer[40];
    // A 32-bit real is narrowed first so that its shortest form is that of a float: a stored 0.1
    // reads "0.1" instead of showing the extra digits it gained as a double.
    const auto result = storage == DlgStorage::F32
                            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                        : storage == DlgStorage::F64
                            ? std::to_chars(buffer, buffer + sizeof buffer, value)
                            : std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    return std::string(buffer, result.ptr);
}

/// A real with a number of significant digits, never fewer than its whole part needs, in fixed
/// notation and without trailing zeros.
std::string FormatReal(double value, int digits)
{
    // Zero has no logarithm to take the digit count from, and infinities and NaN have no decimals,
    // so they go the plain way.
    if (!std::isfinite(value) || value == 0.0)
        return FormatNumber(value, DlgStorage::F64);
    constexpr int kMostDecimals = 15;
    // For 1234.5678 with 6 digits the whole part takes 4, which leaves 2 decimals and "1234.57".
    // For 0.012345 with 3 digits the count is -1, giving 4 decimals and "0.0123". For 123456 with
    // 3 digits the clamp gives 0 decimals and the whole part stays complete.
    const int whole = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    const int decimals = std::clamp(digits - whole, 0, kMostDecimals);
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // Zeros are removed only behind a point; without this test "1200" would shrink to "12".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    // A tiny negative such as -1e-20 rounds to zero at the most decimals allowed but keeps its
    // sign, which is removed here.
    return text == "-0" ? "0" : text;
}

std::string FieldText(double value, const DlgField& field)
{
    return field.digits > 0 && IsReal(field.storage) ? FormatReal(value, field.digits)
                                                     : FormatNumber(value, field.storage);
}

std::optional<double> ParseNumber(std::string_view text, DlgStorage storage)
{
    // Blanks at both ends and a leading plus are taken off by hand, as std::from_chars accepts
    // neither. It ignores the locale, so the decimal sign is a point.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    if (IsReal(storage)) {
        double value = 0;
        const auto result = std::from_chars(text.data(), end, value);
        if (result.ec != std::errc() || result.ptr != end)
            return std::nullopt;
        return value;
    }
    long long value = 0;
    const auto result = std::from_chars(text.data(), end, value);
    // The text must be used up entirely: "12a" is refused, and so is "2.5" for a whole-number
    // field, instead of being cut to 2. Empty text fails as well.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return static_cast<double>(value);
}

void CheckControl(const DlgSchema& schema, const DlgControl& control, std::vector<std::string>& problems)
{
    const std::string where = "dialog " + std::to_string(schema.templateId) + ", item " +
                              std::to_string(control.item) + " '" + control.name + "': ";
    if (control.name.empty() || control.name.size() > kMaxNameLength ||
        control.name.find_first_of(" \t{}\"") != std::string::npos)
        problems.push_back(where + "a name must be 1 to 31 characters without blanks, braces or quotes");
    if (control.field.storage != DlgStorage::None &&
        (control.field.size == 0 ||
         std::uint64_t{control.field.offset} + control.field.size > schema.stateSize))
        problems.push_back(where + "its field lies outside the state record of " +
                           std::to_string(schema.stateSize) + " bytes");
    const bool nested = control.type == DlgControlType::Nested || control.type == DlgControlType::NestedPanel;
    if (nested) {
        // Inner dialogs have to be registered before the ones that contain them. A dialog naming
        // itself is exempt, because it is checked before it enters the registry and would
        // otherwise be reported as missing on its first registration.
        const DlgSchema* inner = DlgFindSchema(static_cast<std::uint16_t>(control.extra));
        if (inner == nullptr && control.extra != schema.templateId)
            problems.push_back(where + "its nested dialog " + std::to_string(control.extra) +
                               " is not registered");
        else if (inner != nullptr && inner->stateSize > control.field.size)
            problems.push_back(where + "its field is smaller than the nested dialog's record");
    }
    const DlgStorage storage = control.field.storage;
    if (control.field.measure != DlgMeasure::None &&
        ((storage != DlgStorage::I16 && storage != DlgStorage::U16 && storage != DlgStorage::I32) ||
         (control.type != DlgControlType::Spin && control.type != DlgControlType::Label)))
        problems.push_back(where + "a measure is a 16- or 32-bit whole number in a spin box or label");
    constexpr auto kFirst = static_cast<std::uint16_t>(FrameworkEvent::ControlFirst);
    constexpr auto kLast = static_cast<std::uint16_t>(FrameworkEvent::ControlLast);
    // An event of 0 means that the control raises none; other numbers must lie within the range,
    // both ends included.
    if (control.event != 0 && (control.event < kFirst || control.event > kLast))
        problems.push_back(where + "a control raises an event from " + std::to_string(kFirst) + " to " +
                           std::to_string(kLast));
}

} // namespace

DlgValueKind DlgControl::ValueKind() const
{
    // Signed and unsigned fields of one width share a kind, and both real sizes count as double.
    // Code that needs the exact type has to look at the storage instead.
    switch (field.storage) {
    case DlgStorage::U8:
        return DlgValueKind::Byte;
    case DlgStorage::I16:
    case DlgStorage::U16:
        return DlgValueKind::Short;
    case DlgStorage::I32:
    case DlgStorage::U32:
        return DlgValueKind::Long;
    case DlgStorage::F64:
    case DlgStorage::F32:
        return DlgValueKind::Double;
    case DlgStorage::Text:
        return DlgValueKind::Text;
    default:
        return DlgValueKind::None;
    }
}

int DlgSchema::IndexOfItem(std::uint16_t item) const
{
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].item == item)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> DlgVerifySchema(const DlgSchema& schema)
{
    std::vector<std::string> problems;
    if (schema.file.empty())
        problems.push_back("dialog " + std::to_string(schema.templateId) + ": no Designer file");
    // Names are collected in lower case because DlgAttrRecord::Find ignores case: with both
    // "Width" and "width" present, only the first could be reached by name.
    std::set<std::uint16_t> items;
    std::set<std::string> names;
    for (const DlgControl& control : schema.controls) {
        if (!items.insert(control.item).second)
            problems.push_back("dialog " + std::to_string(schema.templateId) + ": item " +
                               std::to_string(control.item) + " appears twice");
        if (!names.insert(LowerName(control.name)).second)
            problems.push_back("dialog " + std::to_string(schema.templateId) + ": name '" + control.name +
                               "' appears twice");
        // Each check adds to the list without stopping the others, so one run reports the faults
        // of all controls together.
        CheckControl(schema, control, problems);
    }
    return problems;
}

bool DlgRegister(DlgSchema schema)
{
    // A schema with any problem is turned away whole, and one registered earlier under the same id
    // stays in force.
    if (!DlgVerifySchema(schema).empty())
        return false;
    // The id is taken out before the schema is moved from.
    const std::uint16_t id = schema.templateId;
    Registry()[id] = std::make_unique<DlgSchema>(std::move(schema));
    return true;
}

const DlgSchema* DlgFindSchema(std::uint16_t templateId)
{
    const auto found = Registry().find(templateId);
    return found == Registry().end() ? nullptr : found->second.get();
}

std::vector<const DlgSchema*> DlgAllSchemas()
{
    // The map is ordered by id, so the result is in ascending order of template id however the
    // schemas were registered.
    std::vector<const DlgSchema*> all;
    for (const auto& [id, schema] : Registry())
        all.push_back(schema.get());
    return all;
}

void DlgSetPageUnit(DlgPageUnit unit)
{
    // Lengths are divided by this factor, so zero, negative, infinite and NaN values fall back to
    // the default unit. The negated comparison is what catches NaN.
    if (!(unit.thousandths > 0.0) || !std::isfinite(unit.thousandths))
        unit = DlgPageUnit{};
    CurrentPageUnit() = std::move(unit);
}

std::optional<DlgPageUnit> DlgMeasureUnit(DlgMeasure measure)
{
    switch (measure) {
    case DlgMeasure::PageLength:
        return CurrentPageUnit();
    case DlgMeasure::Points:
        // The factor says how many stored steps make one shown unit, here 100 to a point: a stored
        // 1250 is shown as 12.5.
        return DlgPageUnit{kHundredthsPerPoint, "pt"};
    case DlgMeasure::None:
        break;
    }
    return std::nullopt;
}

int DlgPageLengthDecimals(const DlgPageUnit& unit)
{
    // One step of the last decimal must not span more than a thousandth; a little slack keeps
    // 1000 thousandths an inch at three decimals whatever the factor's rounding.
    int decimals = 0;
    double steps = 1.0;
    // With 1000 thousandths to the unit the steps go 1, 10, 100, 1000, which gives 3 decimals.
    // With 39.37, about a millimetre, they stop at 100, which gives 2. A unit of one thousandth or
    // less needs none.
    while (decimals < kMaxLengthDecimals && steps < unit.thousandths * (1.0 - 1e-9)) {
        steps *= 10.0;
        ++decimals;
    }
    return decimals;
}

double DlgPageLengthShown(std::int32_t thousandths, const DlgPageUnit& unit)
{
    return thousandths / unit.thousandths;
}

std::optional<std::int32_t> DlgPageLengthStored(double shown, const DlgPageUnit& unit)
{
    // Rounding to the nearest step makes up for the decimals cut from the shown text: 2.54 at
    // 39.37 thousandths comes to 99.9998 and is stored as 100.
    const double stored = std::round(shown * unit.thousandths);
    // The range is tested before the cast, which would be undefined for a value that does not fit.
    // NaN fails the test too.
    if (!(stored >= std::numeric_limits<std::int32_t>::min() &&
          stored <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(stored);
}

std::string DlgPageLengthText(std::int32_t thousandths, const DlgPageUnit& unit)
{
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, DlgPageLengthShown(thousandths, unit),
                                      std::chars_format::fixed, DlgPageLengthDecimals(unit));
    std::string text(buffer, result.ptr);
    // A stored 1500 at 1000 to the unit is written "1.500" and trimmed to "1.5" before the unit
    // name is added. The search for a point protects whole numbers such as "20".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return unit.name.empty() ? text : text + " " + unit.name;
}

std::optional<double> DlgFieldGetNumber(const std::byte* record, const DlgField& field)
{
    // The record must be at least as long as the schema's state size, because nothing here knows
    // its length. DlgVerifySchema has checked the field's offset and size against that figure for
    // registered schemas.
    const std::byte* at = record + field.offset;
    switch (field.storage) {
    case DlgStorage::U8:
        return Load<std::uint8_t>(at);
    case DlgStorage::I16:
        return Load<std::int16_t>(at);
    case DlgStorage::U16:
        return Load<std::uint16_t>(at);
    case DlgStorage::I32:
        return Load<std::int32_t>(at);
    case DlgStorage::U32:
        return Load<std::uint32_t>(at);
    case DlgStorage::F64:
        return Load<double>(at);
    case DlgStorage::F32:
        return Load<float>(at);
    default:
        return std::nullopt;
    }
}

bool DlgFieldSetNumber(std::byte* record, const DlgField& field, double value)
{
    std::byte* at = record + field.offset;
    // A double is stored as it comes, without a range test, so special values such as the one
    // SetText writes for an emptied field pass through.
    if (field.storage == DlgStorage::F64) {
        std::memcpy(at, &value, sizeof value);
        return true;
    }
    if (field.storage == DlgStorage::F32) {
        // A magnitude above the largest float, infinity or NaN is refused rather than stored.
        if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
            return false;
        const auto real = static_cast<float>(value);
        std::memcpy(at, &real, sizeof real);
        return true;
    }
    // Snapping comes before the range test, so 255.0000001 is stored in an 8-bit field as 255
    // instead of being refused for the small excess.
    value = SnapTruncate(value);
    switch (field.storage) {
    case DlgStorage::U8:
        return StoreInRange<std::uint8_t>(at, value);
    case DlgStorage::I16:
        return StoreInRange<std::int16_t>(at, value);
    case DlgStorage::U16:
        return StoreInRange<std::uint16_t>(at, value);
    case DlgStorage::I32:
        return StoreInRange<std::int32_t>(at, value);
    case DlgStorage::U32:
        return StoreInRange<std::uint32_t>(at, value);
    default:
        return false;
    }
}

std::string DlgFieldGetText(const std::byte* record, const DlgField& field)
{
    const char* text = reinterpret_cast<const char*>(record + field.offset);
    // The search for the end is bounded by the field, so a text that fills it without a closing
    // zero does not read on into the next field.
    return std::string(text, strnlen(text, field.size));
}

void DlgFieldSetText(std::byte* record, const DlgField& field, std::string_view text)
{
    if (field.size == 0)
        return;
    // One byte is kept for the closing zero. In a field of 8, "abc" is stored with five zeros
    // behind it, and a text of ten characters is cut to seven.
    const std::size_t length = std::min<std::size_t>(text.size(), field.size - 1);
    std::byte* at = record + field.offset;
    if (length > 0)
        std::memcpy(at, text.data(), length);
    // The rest is cleared to the end of the field, so nothing of a longer earlier text stays
    // behind in the record.
    std::memset(at + length, 0, field.size - length);
}

// The record stays the property of the caller and must outlive this object. The schema is looked
// up just once, here; for an unknown id it is null, and the accessors then report failure instead
// of touching the record.
DlgAttrRecord::DlgAttrRecord(std::uint16_t templateId, void* record)
    : schema_(DlgFindSchema(templateId)), record_(static_cast<std::byte*>(record))
{
}

std::uint32_t DlgAttrRecord::StateSize() const
{
    return schema_ != nullptr ? schema_->stateSize : 0;
}

int DlgAttrRecord::Find(std::string_view name) const
{
    if (schema_ == nullptr)
        return -1;
    for (std::size_t i = 0; i < schema_->controls.size(); ++i)
        if (SameName(schema_->controls[i].name, name))
            return static_cast<int>(i);
    return -1;
}

int DlgAttrRecord::Next(int index) const
{
    // Passing -1 gives the first control, and the result is -1 after the last, so a loop can start
    // and end with the same value.
    if (schema_ == nullptr || index < -1)
        return -1;
    const auto next = static_cast<std::size_t>(index + 1);
    return next < schema_->controls.size() ? static_cast<int>(next) : -1;
}

const DlgControl& DlgAttrRecord::Control(int index) const
{
    // The schema must not be null; the accessors below test this before they call. An index
    // outside the list makes at() throw std::out_of_range, and a negative one does so too, as it
    // turns into a huge number.
    return schema_->controls.at(static_cast<std::size_t>(index));
}

std::optional<std::int32_t> DlgAttrRecord::GetValue(int index) const
{
    const std::optional<double> real = GetReal(index);
    if (!real)
        return std::nullopt;
    const double whole = SnapTruncate(*real);
    // An unsigned field is passed through a signed result with its bits unchanged: 4294967295
    // comes back as -1, and SetValue() turns -1 into 4294967295 again. Without this, the upper
    // half of the range could not be read.
    if (Control(index).field.storage == DlgStorage::U32)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));
    // A double field can hold more than 32 bits can express; such a value, or a NaN, gives none
    // instead of a wrong number.
    if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
          whole <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}

bool DlgAttrRecord::SetValue(int index, std::int32_t value)
{
    if (schema_ != nullptr && index >= 0 && Control(index).field.storage == DlgStorage::U32)
        return SetReal(index, static_cast<double>(static_cast<std::uint32_t>(value)));
    return SetReal(index, value);
}

std::optional<double> DlgAttrRecord::GetReal(int index) const
{
    if (record_ == nullptr || schema_ == nullptr || index < 0)
        return std::nullopt;
    return DlgFieldGetNumber(record_, Control(index).field);
}

bool DlgAttrRecord::SetReal(int index, double value)
{
    // The record, schema and index are tested before Control() is called, which relies on all
    // three; the order within this condition matters.
    if (record_ == nullptr || schema_ == nullptr || index < 0 || !IsNumeric(Control(index).field.storage))
        return false;
    return DlgFieldSetNumber(record_, Control(index).field, value);
}

std::optional<std::string> DlgAttrRecord::GetText(int index) const
{
    if (record_ == nullptr || schema_ == nullptr || index < 0)
        return std::nullopt;
    const DlgField& field = Control(index).field;
    // Text fields are returned as stored, numeric ones are formatted by the field's digit setting,
    // and any other storage gives none.
    if (field.storage == DlgStorage::Text)
        return DlgFieldGetText(record_, field);
    const std::optional<double> number = DlgFieldGetNumber(record_, field);
    if (!number)
        return std::nullopt;
    return FieldText(*number, field);
}

bool DlgAttrRecord::SetText(int index, std::string_view text)
{
    if (record_ == nullptr || schema_ == nullptr || index < 0)
        return false;
    const DlgField& field = Control(index).field;
    if (field.storage == DlgStorage::Text) {
        DlgFieldSetText(record_, field, text);
        return true;
    }
    if (!IsNumeric(field.storage))
        return false;
    // An emptied double field holds no number, as its control shows, rather than the last one.
    if (field.storage == DlgStorage::F64 && text.find_first_not_of(' ') == std::string_view::npos)
        return DlgFieldSetNumber(record_, field, kDlgNoNumber);
    // The text is read fully before anything is written, so a text that is no number leaves the
    // field as it was.
    const std::optional<double> number = ParseNumber(text, field.storage);
    if (!number)
        return false;
    // A shortened real typed back as it was shown keeps the digits that were not shown.
    if (const std::optional<double> stored = DlgFieldGetNumber(record_, field);
        field.digits > 0 && stored && FieldText(*stored, field) == FieldText(*number, field))
        return true;
    // Take a stored 1.23456 shown with 3 digits as "1.23": typing "1.23" returned above with the
    // digits kept, while "1.24" reaches this line and replaces the value. A number too large for
    // the storage is refused here.
    return DlgFieldSetNumber(record_, field, *number);
}

std::span<std::byte> DlgAttrRecord::Data(int index) const
{
    if (record_ == nullptr || schema_ == nullptr || index < 0 ||
        Control(index).field.storage == DlgStorage::None)
        return {};
    const DlgField& field = Control(index).field;
    // The span points into the record itself, so writing through it changes the field directly,
    // without the range and terminator handling of the setters. It is valid only as long as the
    // record is.
    return {record_ + field.offset, field.size};
}
