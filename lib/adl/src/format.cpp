// Value texts, date texts, reading dates and today's date.
#include "adl/format.h"

#include "adl/error.h"
#include "internal.h"

#include <cstdio>
#include <fmt/format.h>

namespace {

// Turns values into text and text into dates, with day numbers as the form between. AdlValueText
// picks the text by value kind, sending numbers to FormatNumber and dates to AdlDateText, and pads
// the other kinds on the right. AdlParseDate goes the other way: ReadLong and ExpectSlash move one
// shared cursor and must alternate in the order month, slash, day, slash, year. Map mode decides
// whether missing values show as blanks and whether blank text reads as the missing day.
constexpr std::size_t kDateTextWidth = 10;
constexpr std::int64_t kCenturyBase = 1900;
constexpr std::int64_t kShortYearLimit = 100;
constexpr int kGeneralPrecision = 13;

/// printf's "%*.13g" and "%*.*f": a negative width aligns at the left.
std::string FormatNumber(double x, int width, int decimals)
{
    // 3.14159 with width 8 and 2 decimals gives four blanks and "3.14"; width -8 puts the blanks
    // behind. Longer numbers are not cut.
    const bool left = width < 0;
    const int w = left ? -width : width;
    if (decimals < 0)
        return left ? fmt::format("{:<{}.{}g}", x, w, kGeneralPrecision)
                    : fmt::format("{:>{}.{}g}", x, w, kGeneralPrecision);
    return left ? fmt::format("{:<{}.{}f}", x, w, decimals) : fmt::format("{:>{}.{}f}", x, w, decimals);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Reads a decimal integer as strtol does (white space and a sign first); the cursor stays put
/// when there are no digits. Values beyond 64 bits saturate.
std::int64_t ReadLong(std::string_view text, std::size_t& cursor)
{
    std::size_t i = cursor;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t digits = i;
    std::int64_t value = 0;
    // Low enough that value * 10 + 9 still fits 64 bits, so a long run of digits cannot overflow
    // the multiplication.
    constexpr std::int64_t kSaturate = INT64_MAX / 10 - 10;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > kSaturate ? kSaturate : value * 10 + (text[i] - '0');
    if (i == digits)
        return 0;
    cursor = i;
    return negative ? -value : value;
}

void ExpectSlash(std::string_view text, std::size_t& cursor)
{
    // ReadLong stops right behind the digits, so "1/ 2/99" reads but "1 /2/99" raises.
    if (cursor >= text.size() || text[cursor] != '/')
        AdlRaiseCode(kAdlErrNotDate);
    ++cursor;
}

} // namespace

std::string AdlDateText(std::int32_t day, bool dayFirst)
{
    if (day == kEmptyDay || (day == kMissingDay && MapModeNow()))
        return std::string(kDateTextWidth, ' ');
    const Civil c = CivilFromDay(day);
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", dayFirst ? c.day : c.month,
                                dayFirst ? c.month : c.day, c.year);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string AdlValueText(const AdlValue& value, int width, int decimals)
{
    const bool map = MapModeNow();
    std::string text;
    switch (value.kind) {
    case ValueKind::Number:
        if (map && AdlIsMissingNumber(value.number))
            return std::string(width > 0 ? static_cast<std::size_t>(width) : 0, ' ');
        return FormatNumber(value.number, width, decimals);
    case ValueKind::Name:
        text = "@ " + std::string(value.Chars());
        break;
    case ValueKind::Date:
        text = AdlDateText(value.day, map && AdlDateFormatPreference() == kAdlDateFormatDayFirst);
        break;
    case ValueKind::Logical:
        if (map && value.logical == kMissingLogical)
            text = "   ";
        else
            text = value.logical != 0 ? ".T." : ".F.";
        break;
    case ValueKind::Text:
        // A text that fills the width is returned whole, never cut, so the length limit below
        // concerns only texts that need padding.
        if (static_cast<int>(value.text.length) >= width)
            return std::string(value.Chars());
        if (width > kAdlValueTextMax)
            AdlRaiseCode(kAdlErrTextTooLong);
        text = value.Chars();
        break;
    case ValueKind::Memo:
        text = std::to_string(value.memo);
        break;
    case ValueKind::None:
        break;
    }
    // A negative width never pads here; it means left alignment for numbers only.
    if (width > static_cast<int>(text.size()))
        text.append(static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::int32_t AdlParseDate(std::string_view text)
{
    if (MapModeNow() && text.find_first_not_of("/ ") == std::string_view::npos)
        return kMissingDay;
    std::size_t cursor = 0;
    const std::int64_t month = ReadLong(text, cursor);
    ExpectSlash(text, cursor);
    const std::int64_t day = ReadLong(text, cursor);
    ExpectSlash(text, cursor);
    std::int64_t year = ReadLong(text, cursor);
    // "12/31/99" becomes 1999 while 2024 stays. With a zero month or day the year is left as read,
    // so "0/0/0" keeps year 0.
    if (year < kShortYearLimit && month != 0 && day != 0)
        year += kCenturyBase;
    const std::optional<std::int32_t> result = DayFromCivil(year, month, day);
    if (!result)
        AdlRaiseCode(kAdlErrNotDate);
    return *result;
}

std::int32_t AdlToday()
{
    const LocalClock now = LocalNow();
    return DayFromCivil(now.year, now.month, now.day).value_or(kEmptyDay);
}
