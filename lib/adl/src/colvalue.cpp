// Column values and text forms; see colvalue.h.
//
// Numbers are written and read without the process locale: fmt formats with '.', and a column is
// read as VAL() reads a text (AdlScanNumber), so that words such as "nan" or "inf" that other
// programs write into number columns read as no number, 0.
#include "adl/colvalue.h"

#include "adl/error.h"
#include "adl/eval.h"
#include "engine.h"
#include "sys/date.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <limits>

namespace {

// Converts between the fixed-width text of a record's columns and typed values. WaGetField and
// WaPutField choose a converter by the column's type letter and work on the record buffer at the
// field's offset. The Fld functions do the conversion for one type each; those that write fill a
// given number of characters and add no terminator. Text that can't be read as a date or memo
// number gives 0 and no error, while a number too wide for its column raises.
constexpr int kDateWidth = 8;
constexpr int kMemoWidth = 10;

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

/// A scanf "%Nd" field: blanks skipped, then up to width characters of a signed integer. False
/// when there are no digits or the number does not fit an int.
bool ScanInt(std::string_view text, std::size_t& pos, std::size_t width, int& out)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    // The width is counted after the blanks and includes a sign.
    const std::size_t end = std::min(text.size(), pos + width);
    std::size_t i = pos;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    std::int64_t value = 0;
    bool fits = true;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        fits = fits && value <= std::numeric_limits<int>::max();
        // Holding the value just above the int range keeps later digits from overflowing it; fits
        // stays false once it has been cleared.
        value = std::min<std::int64_t>(value, std::numeric_limits<int>::max() + std::int64_t{1});
    }
    if (i == digits || !fits)
        return false;
    pos = i;
    out = static_cast<int>(negative ? -value : value);
    return true;
}

/// Removes trailing zeros (and then a '.') of a fraction and the leading zeros, blanks and '+'.
std::string CompactPlain(std::string_view text)
{
    std::size_t start = 0;
    bool minus = false, zero = false;
    // strchr also finds the terminator of its list, so a NUL in the text has to be ruled out
    // separately.
    while (start < text.size() && std::strchr(" -+0", text[start]) != nullptr && text[start] != '\0') {
        minus = minus || text[start] == '-';
        zero = zero || text[start] == '0';
        ++start;
    }
    // Trailing zeros go only when there is a '.', so "100" stays as it is. " -12.00" becomes
    // "-12", "0.500" becomes "0.5", and "-0.00" becomes "0", since a minus is not kept without
    // digits.
    std::size_t end = text.size();
    if (text.find('.') != std::string_view::npos) {
        while (end > start && (text[end - 1] == '0' || text[end - 1] == ' '))
            --end;
        if (end > start && text[end - 1] == '.')
            --end;
    }
    const std::string_view rest = text.substr(start, end - start);
    std::string result;
    if (minus && !rest.empty())
        result += '-';
    if (rest.empty() || (rest.front() == '.' && zero))
        result += '0';
    result += rest;
    return result;
}

// Shortens mantissa and exponent separately: "1.500000e+07" becomes "1.5e7" and "1e-05" becomes
// "1e-5". An exponent of zeros is empty after the loop and is left out, so "1.5e+00" becomes
// "1.5".
std::string CompactExponent(std::string_view text)
{
    const std::size_t e = text.find_first_of("Ee");
    std::string mantissa = CompactPlain(text.substr(0, e));
    std::string_view exponent = text.substr(e + 1);
    bool minus = false;
    while (!exponent.empty() && std::strchr(" +-0", exponent.front()) != nullptr) {
        minus = minus || exponent.front() == '-';
        exponent.remove_prefix(1);
    }
    if (!exponent.empty() && !mantissa.empty() && mantissa.front() != '0') {
        mantissa += 'e';
        if (minus)
            mantissa += '-';
        mantissa += exponent;
    }
    return mantissa;
}

// The text must not be longer than width, or the unsigned subtraction would wrap. FldNumberToText
// checks this before it calls.
void RightJustify(char* destination, std::string_view text, int width)
{
    const std::size_t w = static_cast<std::size_t>(width);
    std::memset(destination, ' ', w - text.size());
    std::memcpy(destination + (w - text.size()), text.data(), text.size());
}

} // namespace

double FldTextToNumber(std::string_view text)
{
    // An empty text counts as blank too, which makes the front() below valid.
    if (FldAllBlank(text))
        return kEngBlankNumber;
    if (text.front() == '*')
        return kEngStarNumber;
    std::size_t end = 0;
    return AdlScanNumber(text.substr(0, text.find('\0')), end);
}

std::string FldCompactNumber(std::string_view numeral)
{
    std::string shortened = numeral.find_first_of("Ee") != std::string_view::npos ? CompactExponent(numeral)
                                                                                  : CompactPlain(numeral);
    // The result is never longer than the input: an empty numeral would shorten to "0" and is
    // returned empty instead.
    return shortened.size() <= numeral.size() ? shortened : std::string(numeral);
}

// Tries the forms from most to least exact: fixed decimals, the same without needless zeros, then
// significant digits with an exponent. With width 6 and 2 decimals, 1234.5 gives "1234.50", which
// is too long, and then "1234.5", which fits. With width 3, 100000 ends as "1e5". Values in the
// blank band or beyond the limit become blanks or stars without an error.
void FldNumberToText(char* destination, double value, int width, int decimals)
{
    const std::size_t w = static_cast<std::size_t>(width);
    if (value >= kEngBlankBandLow && value <= kEngBlankBandHigh) {
        std::memset(destination, ' ', w);
        return;
    }
    if (value > kEngNumberLimit || value < -kEngNumberLimit) {
        std::memset(destination, '*', w);
        return;
    }
    std::string text = fmt::format("{:>{}.{}f}", value, width, decimals);
    if (text.size() > w) {
        text = FldCompactNumber(text);
        if (text.size() > w)
            text = FldCompactNumber(fmt::format("{:>{}.{}g}", value, width, width));
        if (text.size() > w) {
            // The stars are stored before the raise, so the destination shows them even though the
            // call fails.
            std::memset(destination, '*', w);
            AdlRaise(kAdlErrNumberTooWide);
        }
    }
    RightJustify(destination, text, width);
}

// Each part may have leading blanks: "20240315" and "2024 3 5" both read as year, month, day. A
// blank text fails in the first ScanInt and gives 0, the value that FldDateToText writes as
// blanks.
std::int32_t FldTextToDate(std::string_view text)
{
    text = text.substr(0, std::min<std::size_t>(text.size(), kDateWidth));
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0;
    if (!ScanInt(text, pos, 4, year) || !ScanInt(text, pos, 2, month) || !ScanInt(text, pos, 2, day))
        return 0;
    if (year == 0 && month == 0 && day == 0)
        return 0;
    return DateFromCivil({year, month, day});
}

void FldDateToText(char* destination, std::int32_t day)
{
    if (day <= 0) {
        std::memset(destination, ' ', kDateWidth);
        return;
    }
    const CivilDate date = DateToCivil(day);
    const std::string text = fmt::format("{:04d}{:02d}{:02d}", date.year, date.month, date.day);
    std::memcpy(destination, text.data(), std::min<std::size_t>(text.size(), kDateWidth));
}

std::uint8_t FldTextToLogical(char letter)
{
    // strchr would match a NUL letter with the end of the list, hence the second test.
    return std::strchr("yYtT", letter) != nullptr && letter != '\0' ? 1 : 0;
}

char FldLogicalToChar(std::uint8_t value)
{
    return value != 0 ? 'T' : 'F';
}

// The text ends at its first NUL, is cut to width when longer and padded with blanks when shorter.
void FldStringToText(char* destination, std::string_view text, int width)
{
    text = text.substr(0, text.find('\0'));
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
    std::memcpy(destination, text.data(), n);
    std::memset(destination + n, ' ', static_cast<std::size_t>(width) - n);
}

// Blank, negative and too large numbers all give 0; "9999999999" has ten digits but does not fit
// an int.
std::uint32_t FldTextToMemo(std::string_view text)
{
    text = text.substr(0, std::min<std::size_t>(text.size(), kMemoWidth));
    std::size_t pos = 0;
    int block = 0;
    if (!ScanInt(text, pos, kMemoWidth, block) || block < 0)
        return 0;
    return static_cast<std::uint32_t>(block);
}

void FldMemoToText(char* destination, std::uint32_t block)
{
    const std::string text = fmt::format("{:>10d}", block);
    // The largest 32-bit value, 4294967295, has exactly ten digits, so the formatted text is ten
    // characters for any block.
    std::memcpy(destination, text.data() + (text.size() - kMemoWidth), kMemoWidth);
}

bool FldAllBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' '; });
}

// An expectedType of 0 accepts a column of any type; another letter must equal the column's own.
AdlValue WaGetField(WorkArea& area, int column, char expectedType)
{
    const FieldDescriptor& field = WaFieldDescriptor(&area, column);
    if (expectedType != 0 && expectedType != field.type)
        AdlRaise(kAdlErrWrongType, field.name);
    const std::string_view text(WaRecordForRead(area) + field.offset, field.width);
    switch (field.type) {
    case 'C':
        // The characters are copied out of the record into area.fieldText, which the next read of
        // a 'C' column in the same area overwrites.
        area.fieldText.assign(text);
        return AdlValue::Text(area.fieldText);
    case 'D':
        return AdlValue::Date(FldTextToDate(text));
    case 'F':
    case 'N':
        return AdlValue::Number(FldTextToNumber(text));
    case 'L':
        return AdlValue::Logical(text.empty() ? 0 : FldTextToLogical(text.front()));
    case 'M':
        return AdlValue::Memo(FldTextToMemo(text));
    default:
        AdlRaise(kAdlErrBadTypeLetter, field.name);
    }
}

namespace {

ValueKind KindOfType(char type, const std::string& name)
{
    switch (type) {
    case 'C':
        return ValueKind::Text;
    case 'D':
        return ValueKind::Date;
    case 'F':
    case 'N':
        return ValueKind::Number;
    case 'L':
        return ValueKind::Logical;
    case 'M':
        return ValueKind::Memo;
    default:
        AdlRaise(kAdlErrBadTypeLetter, name);
    }
}

} // namespace

void WaPutField(WorkArea& area, int column, const AdlValue& value)
{
    const FieldDescriptor& field = WaFieldDescriptor(&area, column);
    const char type =
        static_cast<char>(field.type >= 'a' && field.type <= 'z' ? field.type - 'a' + 'A' : field.type);
    // The kind is checked before the record is requested for writing, so a wrong value or type
    // letter raises with the record untouched.
    if (value.kind != KindOfType(type, field.name))
        AdlRaise(kAdlErrWrongType, field.name);
    char* text = WaRecordForWrite(area) + field.offset;
    switch (type) {
    case 'C':
        FldStringToText(text, value.Chars(), field.width);
        break;
    case 'D':
        // A column narrower than 8 characters is left as it is, because FldDateToText writes 8
        // whatever the width. The memo case below does the same with 10.
        if (field.width >= kDateWidth)
            FldDateToText(text, value.day);
        break;
    case 'F':
    case 'N':
        FldNumberToText(text, value.number, field.width, field.decimals);
        break;
    case 'L':
        if (field.width > 0)
            *text = FldLogicalToChar(value.logical);
        break;
    case 'M':
        if (field.width >= kMemoWidth)
            FldMemoToText(text, value.memo);
        break;
    default:
        // Not reached, because KindOfType has already raised for other letters.
        break;
    }
}
