// Field access and value conversion; see dbf/field.h.
#include "adl/colvalue.h"
#include "adl/context.h"
#include "adl/eval.h"
#include "codes.h"
#include "dbf/field.h"
#include "state.h"
#include "sys/date.h"
#include "sys/strformat.h"
#include "sys/syserror.h"

#include <cmath>
#include <cstring>

namespace {

// Moves field values between a table's current record and DbfValue, and converts values from one
// kind to another. Reads take the raw field text first and the engine's decoded value second,
// because blanks and '*' show only in the raw text. Writes go through the engine or, for missing
// values, as plain blanks, and then mark the record as changed. Missing and overflowed fields met
// on the way are counted in the shared DbfState until a caller takes the counts. Conversions
// between the plain kinds meet in ConvertPlain, while binary kinds pass through a double on their
// way in or out.
constexpr double kMissingLow = 5.0e35, kMissingHigh = 1.5e36;
constexpr double kOverflowLow = 5.0e36, kOverflowHigh = 1.5e37;
constexpr double kEngineOverflow = -1.0e36; // the engine writes it as a field of '*'
// Day numbers that a plain number may become in ToDay; outside this range it turns into the
// missing date.
constexpr std::int32_t kFirstDay = 125, kLastDay = 3650000;
constexpr double kShortMin = -32768, kShortMax = 32767;
// Both ends stop one short of the 32-bit limits, so 2147483647 is already out of range and
// StoreBinary writes 0 for it.
constexpr double kLongMin = -2147483647.0, kLongMax = 2147483646.0;
constexpr const char* kOverflowText = "*******";

// Tests a band instead of one exact value, so a missing number that lost precision on the way is
// still recognised. NaN fails both comparisons and is not missing.
bool IsMissing(double x)
{
    return x >= kMissingLow && x <= kMissingHigh;
}

bool IsOverflow(double x)
{
    return x >= kOverflowLow && x <= kOverflowHigh;
}

// An empty text counts as blank too; a tab or a zero byte does not.
bool Blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

DateFormat FormatInForce()
{
    return DateFormatFromCode(AdlDateFormatPreference());
}

/// The slot and column of a field of the current record, or null with error 32880.
TableSlot* CheckColumn(FieldId field, const ExtFieldDesc*& column)
{
    TableSlot* slot = DbfTableSlot(TableOf(field));
    if (slot == nullptr)
        return nullptr;
    // A valid column is not enough: without a current record there are no field bytes to reach,
    // and that case gets the same error as a bad column.
    if (field.Column() >= slot->columnCount || slot->current == kDbfNoRecord) {
        ErrSet(kErrDbfBadColumn, field.Column(), ErrArgKind::Short);
        return nullptr;
    }
    // Points into the slot's own field array, so it must not be kept beyond a change of that
    // array.
    column = &slot->fields[static_cast<std::size_t>(field.Column())];
    return slot;
}

/// The number of a binary storage kind's value.
double BinaryNumber(std::uint8_t kind, const DbfValue& v)
{
    switch (kind) {
    case DbfKind::kFloat:
        // Compares as float because the constant, once narrowed, may not widen back to the same
        // double. Returning the double constant restores the exact marker.
        if (v.float32 == static_cast<float>(kDbfMissingNumber))
            return kDbfMissingNumber;
        if (v.float32 == static_cast<float>(kDbfOverflowNumber))
            return kDbfOverflowNumber;
        return v.float32;
    case DbfKind::kLong:
    case DbfKind::kLong2:
        return v.int32;
    default:
        return v.int16;
    }
}

void StoreBinary(std::uint8_t kind, double x, DbfValue& out)
{
    switch (kind) {
    case DbfKind::kFloat:
        out.float32 = static_cast<float>(x);
        break;
    case DbfKind::kLong:
    case DbfKind::kLong2:
        out.int32 = x >= kLongMin && x <= kLongMax ? static_cast<std::int32_t>(x) : 0;
        break;
    default:
        out.int16 = x >= kShortMin && x <= kShortMax ? static_cast<std::int16_t>(x) : 0;
        break;
    }
}

// Relies on the order of the kind codes: whatever lies at or above kShort is handled as binary.
bool IsBinary(std::uint8_t kind)
{
    return kind >= DbfKind::kShort;
}

// Declared ahead because NumberOf needs it, while its definition needs the To... functions below.
int ConvertPlain(std::uint8_t a, const DbfValue& s, std::uint8_t b, DbfValue& d);

double NumberOf(std::uint8_t a, const DbfValue& s)
{
    DbfValue n;
    ConvertPlain(a, s, DbfKind::kNumber, n);
    return n.number;
}

// Keeps ten significant digits, so 1234567890123 gives "1.23456789e+12". The two markers are
// tested first, or they would print as ordinary large numbers; ToNumber turns the empty text and
// the stars back into them.
std::string NumberText(double x)
{
    if (IsMissing(x))
        return {};
    if (IsOverflow(x))
        return kOverflowText;
    return StrPrintf("%.10g", x);
}

/// Whether a text value stands for nothing: blank, or a field of '*' that overflowed.
bool BlankOrOverflow(const std::string& text)
{
    return Blank(text) || text.find('*') != std::string::npos;
}

double ToNumber(std::uint8_t a, const DbfValue& s)
{
    switch (a) {
    case DbfKind::kNumber:
        return s.number;
    case DbfKind::kDate:
        return s.day == kDbfMissingDate ? kDbfMissingNumber : s.day;
    case DbfKind::kLogical:
        return s.logical == kDbfMissingLogical ? kDbfMissingNumber : (s.logical ? 1.0 : 0.0);
    case DbfKind::kText: {
        std::size_t end = 0;
        // Blank and '*' must be ruled out before the scan, which is meant for digits.
        return Blank(s.text)                           ? kDbfMissingNumber
               : s.text.find('*') != std::string::npos ? kDbfOverflowNumber
                                                       : AdlScanNumber(s.text, end);
    }
    default:
        return kDbfMissingNumber;
    }
}

std::int32_t ToDay(std::uint8_t a, const DbfValue& s)
{
    switch (a) {
    case DbfKind::kNumber:
        // The negated range test also catches NaN, which would pass a plain "below or above" test
        // and reach the cast. A fraction is dropped: 125.9 gives day 125.
        return IsMissing(s.number) || !(s.number >= kFirstDay && s.number <= kLastDay)
                   ? kDbfMissingDate
                   : static_cast<std::int32_t>(s.number);
    case DbfKind::kDate:
        return s.day;
    case DbfKind::kText:
        return BlankOrOverflow(s.text) ? kDbfMissingDate : StrParseDate(s.text, FormatInForce());
    default:
        return kDbfMissingDate;
    }
}

std::uint8_t ToLogical(std::uint8_t a, const DbfValue& s)
{
    switch (a) {
    case DbfKind::kNumber:
        return IsMissing(s.number) ? kDbfMissingLogical : std::uint8_t{s.number != 0};
    case DbfKind::kLogical:
        return s.logical;
    case DbfKind::kText: {
        if (BlankOrOverflow(s.text))
            return kDbfMissingLogical;
        // The search cannot come back empty here, as blank texts have already returned.
        const char first = s.text[s.text.find_first_not_of(' ')];
        // One character decides: "  yes" gives 1 and "no" gives 0. Any other letter also means 0,
        // not missing.
        return std::uint8_t{std::strchr("TtYy1", first) != nullptr};
    }
    default:
        return kDbfMissingLogical;
    }
}

std::string ToText(std::uint8_t a, const DbfValue& s)
{
    switch (a) {
    case DbfKind::kNumber:
        return NumberText(s.number);
    case DbfKind::kDate:
        return StrFormatDate(s.day, FormatInForce());
    case DbfKind::kLogical:
        return s.logical == kDbfMissingLogical ? "" : (s.logical ? "T" : "F");
    case DbfKind::kText:
        return s.text;
    default:
        return {};
    }
}

/// Converts a value of kind a into kind b: 1, or 0 when b is not a kind that values take.
int ConvertPlain(std::uint8_t a, const DbfValue& s, std::uint8_t b, DbfValue& d)
{
    // Writes just the member that belongs to kind b and leaves the others of d as they were.
    switch (b) {
    case DbfKind::kNumber:
        d.number = ToNumber(a, s);
        return 1;
    case DbfKind::kDate:
        d.day = ToDay(a, s);
        return 1;
    case DbfKind::kLogical:
        d.logical = ToLogical(a, s);
        return 1;
    case DbfKind::kText:
        d.text = ToText(a, s);
        return 1;
    case DbfKind::kMemo:
        // A memo reference has no counterpart in other kinds, so they give 0, which DbfPutValue
        // treats as no memo.
        d.memo = a == DbfKind::kMemo ? s.memo : 0;
        return 1;
    default:
        return 0;
    }
}

} // namespace

// Needs no current record, unlike the value functions, and answers 0 for an unknown table or
// column without setting an error itself.
std::uint8_t DbfFieldKind(FieldId field)
{
    TableSlot* slot = DbfTableSlot(TableOf(field));
    if (slot == nullptr || field.Column() >= slot->columnCount)
        return 0;
    return slot->fields[static_cast<std::size_t>(field.Column())].kind;
}

int DbfGetFieldText(FieldId field, std::string& out)
{
    const ExtFieldDesc* column = nullptr;
    TableSlot* slot = CheckColumn(field, column);
    if (slot == nullptr)
        return 0;
    auto failure = EngTrap([&] {
        WorkArea& area = AreaOf(*slot);
        // After a change the record is read through the same access the put functions write to.
        const char* record =
            slot->Has(TableFlag::kRecordChanged) ? WaRecordForWrite(area) : WaRecordForRead(area);
        // Copies the full column width, padding included, since field bytes carry no terminator.
        out.assign(record + column->offset, column->width);
    });
    if (failure) {
        ReportEngine(*failure, slot->fileName);
        return 0;
    }
    return 1;
}

int DbfGetValue(FieldId field, DbfValue& out)
{
    std::string raw;
    // Also proves that slot and column are valid, which the unchecked lookups below depend on.
    if (DbfGetFieldText(field, raw) == 0)
        return 0;
    TableSlot& slot = *DbfTableSlot(TableOf(field));
    const ExtFieldDesc& column = slot.fields[static_cast<std::size_t>(field.Column())];
    AdlValue value;
    auto failure = EngTrap([&] { value = WaGetField(AreaOf(slot), field.Column()); });
    if (failure) {
        ReportEngine(*failure, slot.fileName);
        return 0;
    }
    DbfState& state = *DbfStatePtr();
    // The engine gives a date text that holds no date (zeros, as GDAL writes a missing date) as day
    // 0, and writes any day up to 0 as blanks: no date, read as the missing one.
    const bool blank = Blank(raw) || (column.kind == DbfKind::kDate && value.day <= 0);
    // A '*' marks an overflowed number, date or logical; in a text it is only a character.
    const bool star = !blank && column.kind != DbfKind::kText && column.kind != DbfKind::kMemo &&
                      raw.find('*') != std::string::npos;
    // A blank text field is counted as missing as well, although its value is still handed out as
    // text.
    state.missingCount += blank ? 1 : 0;
    state.overflowCount += star ? 1 : 0;
    switch (column.kind) {
    case DbfKind::kNumber:
        out.number = blank ? kDbfMissingNumber : star ? kDbfOverflowNumber : value.number;
        break;
    case DbfKind::kDate:
        out.day = blank ? kDbfMissingDate : value.day;
        break;
    case DbfKind::kLogical:
        out.logical = blank ? kDbfMissingLogical : value.logical;
        break;
    case DbfKind::kText:
        out.text = value.Chars();
        break;
    case DbfKind::kMemo:
        out.memo = blank ? 0 : value.memo;
        break;
    default:
        // A kind not known here is passed on as its raw bytes; DbfPutValue writes such a kind back
        // the same way.
        out.text = raw;
        break;
    }
    return 1;
}

int DbfPutFieldText(FieldId field, std::string_view text)
{
    const ExtFieldDesc* column = nullptr;
    TableSlot* slot = CheckColumn(field, column);
    if (slot == nullptr || !CheckWritable(*slot))
        return 0;
    auto failure = EngTrap([&] {
        // Comes before the marks: if the engine raises here, the record is not flagged as changed.
        char* record = WaRecordForWrite(AreaOf(*slot));
        slot->Set(TableFlag::kRecordChanged, true);
        NoteChanged(*slot);
        // Longer text is cut without an error. "ABC" in a column of width 10 becomes three letters
        // and seven blanks.
        const std::size_t n = std::min<std::size_t>(text.size(), column->width);
        // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
        if (n > 0)
            std::memcpy(record + column->offset, text.data(), n);
        std::memset(record + column->offset + n, ' ', column->width - n);
    });
    if (failure) {
        ReportEngine(*failure, slot->fileName);
        return 0;
    }
    return 1;
}

int DbfPutValue(FieldId field, const DbfValue& v)
{
    const ExtFieldDesc* column = nullptr;
    TableSlot* slot = CheckColumn(field, column);
    if (slot == nullptr || !CheckWritable(*slot))
        return 0;
    AdlValue value;
    bool missing = false;
    switch (column->kind) {
    case DbfKind::kNumber:
        missing = IsMissing(v.number);
        value.kind = ValueKind::Number;
        // Swaps the layer's overflow marker for the engine's own.
        value.number = IsOverflow(v.number) ? kEngineOverflow : v.number;
        break;
    case DbfKind::kDate:
        missing = v.day == kDbfMissingDate;
        value.kind = ValueKind::Date;
        value.day = v.day;
        break;
    case DbfKind::kLogical:
        missing = v.logical == kDbfMissingLogical;
        value.kind = ValueKind::Logical;
        value.logical = v.logical;
        break;
    case DbfKind::kText:
        value = AdlValue::Text(v.text);
        break;
    case DbfKind::kMemo:
        missing = v.memo == 0;
        value.kind = ValueKind::Memo;
        value.memo = v.memo;
        break;
    default:
        return DbfPutFieldText(field, v.text);
    }
    DbfState& state = *DbfStatePtr();
    if (missing) {
        ++state.missingCount;
        // Blanks are the stored form of a missing value, which DbfGetValue recognises again.
        return DbfPutFieldText(field, {});
    }
    auto failure = EngTrap([&] { WaPutField(AreaOf(*slot), field.Column(), value); });
    // A number too wide for its column is no failure to the caller: it is counted, the record is
    // marked as changed and the result is 1.
    if (failure && failure->code != kAdlErrNumberTooWide) {
        ReportEngine(*failure, slot->fileName);
        return 0;
    }
    if (failure)
        ++state.overflowCount;
    slot->Set(TableFlag::kRecordChanged, true);
    NoteChanged(*slot);
    return 1;
}

int DbfBlankRecord(TableHandle table)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr) {
        ErrSet(kErrReadOnly);
        return 0;
    }
    if (!CheckWritable(*slot) || slot->current == kDbfNoRecord)
        return 0;
    auto failure = EngTrap([&] {
        // recordLength is one more than the data bytes, so a length of 51 blanks 50.
        std::memset(WaRecordForWrite(AreaOf(*slot)), ' ', static_cast<std::size_t>(slot->recordLength - 1));
        slot->Set(TableFlag::kRecordChanged, true);
        NoteChanged(*slot);
    });
    if (failure) {
        ReportEngine(*failure, slot->fileName);
        return 0;
    }
    return 1;
}

// Reading resets the count, so each overflow is reported once; reads and writes of fields both add
// to it.
std::uint32_t DbfTakeOverflowCount()
{
    DbfState* state = DbfStatePtr();
    return state == nullptr ? 0 : std::exchange(state->overflowCount, 0);
}

// Covers blanks read and missing values written since the last call, and resets like the overflow
// count.
std::uint32_t DbfTakeMissingCount()
{
    DbfState* state = DbfStatePtr();
    return state == nullptr ? 0 : std::exchange(state->missingCount, 0);
}

int DbfConvertValue(std::uint16_t kindA, const DbfValue& source, std::uint16_t kindB, DbfValue& destination)
{
    const auto a = static_cast<std::uint8_t>(kindA), b = static_cast<std::uint8_t>(kindB);
    if (a == b && &source == &destination)
        return 1;
    // Must precede the test of a, because ConvertPlain refuses binary targets. The number is
    // complete before it is stored, so source and destination may be one object.
    if (IsBinary(b)) {
        const double x = IsBinary(a) ? BinaryNumber(a, source) : NumberOf(a, source);
        StoreBinary(b, x, destination);
        return 1;
    }
    if (IsBinary(a)) {
        DbfValue number;
        // The local number also keeps an in-place conversion from overwriting its own source.
        number.number = BinaryNumber(a, source);
        return ConvertPlain(DbfKind::kNumber, number, b, destination);
    }
    if (&source == &destination) {
        // The conversion writes the destination while it reads the source: one of them is a copy.
        const DbfValue copy = source; // NOLINT(performance-unnecessary-copy-initialization)
        return ConvertPlain(a, copy, b, destination);
    }
    return ConvertPlain(a, source, b, destination);
}

// Backwards, the value holds kind b and becomes kind a.
int DbfConvertValueInPlace(std::uint16_t a, std::uint16_t b, DbfValue& value, bool forward)
{
    return forward ? DbfConvertValue(a, value, b, value) : DbfConvertValue(b, value, a, value);
}
