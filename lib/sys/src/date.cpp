// Day numbers and date texts; see date.h.
#include "sys/date.h"

#include "qel/message.h"
#include "sys/strformat.h"

#include <array>
#include <charconv>
#include <cstring>
#include <messages/sys.h>

namespace {

// Day number of 1 January 1970: its Gregorian ordinal, 719163, plus 430.
constexpr std::int64_t kEpochDay = 719593;

// The values are indexes into the slots arrays, which hold year, month and day in that order.
enum Slot : std::uint8_t
{
    kYear = 0,
    kMonth = 1,
    kDay = 2,
};

struct FormatRow
{
    std::array<Slot, 3> order; // the slot that each field of the text holds
    char separator;            // 0: none, the fields are read by the scanf form
    bool shortYear;
};

// Row indexes this table by the value of DateFormat, so the rows must keep the order of that
// enumeration.
constexpr std::array<FormatRow, kDateFormatCount> kFormats{{
    {{kMonth, kDay, kYear}, '/', false},
    {{kYear, kMonth, kDay}, '/', false},
    {{kYear, kMonth, kDay}, ':', false},
    {{kDay, kMonth, kYear}, ':', false},
    {{kDay, kMonth, kYear}, '/', false},
    {{kDay, kMonth, kYear}, '.', false},
    {{kYear, kMonth, kDay}, 0, false},
    {{kMonth, kDay, kYear}, '/', true},
}};

constexpr std::int32_t kMaxYear = 9999;
constexpr std::int32_t kCenturyBase = 1900;
constexpr std::int32_t kShortYearLimit = 100;
constexpr std::size_t kMaxDateText = 79;

const FormatRow& Row(DateFormat format)
{
    return kFormats[static_cast<std::size_t>(format)];
}

std::string FormatMessage(DateFormat format)
{
    // The format messages must be numbered consecutively from kMsgDateFormatMdy in the order of
    // DateFormat.
    return MsgText(MessageNumber{
        static_cast<std::uint16_t>(kMsgDateFormatMdy.value + static_cast<std::uint16_t>(format))});
}

bool IsBlank(char c)
{
    return c == ' ';
}

// Signs are refused along with letters, so the separated formats never yield a negative field. A
// separator of 0 admits digits and blanks only.
bool OnlyDateCharacters(std::string_view text, char separator)
{
    for (char c : text)
        if (!(c >= '0' && c <= '9') && !IsBlank(c) && !(separator != 0 && c == separator))
            return false;
    return true;
}

// Splits at the separator and at blanks; runs of them count as one break.
bool SplitFields(std::string_view text, char separator, std::array<std::int32_t, 3>& fields)
{
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == separator || IsBlank(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != separator && !IsBlank(text[end]))
            ++end;
        // A fourth field fails the whole text, and so do fewer than three at the end.
        if (count == fields.size())
            return false;
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + end, fields[count]);
        // The number must fill its field completely; one too large for 32 bits fails through ec.
        if (ec != std::errc{} || ptr != text.data() + end)
            return false;
        ++count;
        i = end;
    }
    return count == fields.size();
}

bool ScanFields(std::string_view text, DateFormat format, std::array<std::int32_t, 3>& fields)
{
    return StrScanf(text, FormatMessage(format), &fields[0], &fields[1], &fields[2]) == 3;
}

} // namespace

DayNumber DateFromCivil(const CivilDate& date)
{
    // Days from 1970-01-01 by whole 400-year eras of the proleptic Gregorian calendar, with the
    // year starting in March so that a leap day falls at its end.
    const std::int64_t y = std::int64_t{date.year} - (date.month <= 2 ? 1 : 0);
    // Rounds down for negative years too, since plain division would round towards zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // March becomes 0 and February 11.
    const std::int64_t monthFromMarch = (date.month + 9) % 12;
    // The fraction gives the days before the month: for April, (153 + 2) / 5 = 31.
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1970-01-01 has era 4 and day of era 135080; 584388 + 135080 - 719468 is 0, which leaves
    // kEpochDay.
    return static_cast<DayNumber>(era * 146097 + dayOfEra - 719468 + kEpochDay);
}

CivilDate DateToCivil(DayNumber day)
{
    const std::int64_t z = std::int64_t{day} - kEpochDay + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days before dividing. Day 1460 is a 29 February: (1460 - 1) / 365 gives
    // year 3, where 1460 / 365 would already give 4.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t d = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t m = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    const std::int64_t y = yearOfEra + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<std::int32_t>(y), static_cast<std::int32_t>(m), static_cast<std::int32_t>(d)};
}

// Codes outside the format table fall back to MonthDayYear, so the result can index kFormats.
DateFormat DateFormatFromCode(std::uint16_t code)
{
    return code < kDateFormatCount ? static_cast<DateFormat>(code) : DateFormat::MonthDayYear;
}

DayNumber StrParseDate(std::string_view text, DateFormat format)
{
    text = text.substr(0, kMaxDateText);
    const FormatRow& row = Row(format);
    // Blank text means a missing date, as does text with a foreign character.
    if (text.find_first_not_of(' ') == std::string_view::npos || !OnlyDateCharacters(text, row.separator))
        return kMissingDate;
    std::array<std::int32_t, 3> fields{};
    const bool read =
        row.separator != 0 ? SplitFields(text, row.separator, fields) : ScanFields(text, format, fields);
    if (!read)
        return kMissingDate;
    std::array<std::int32_t, 3> slots{};
    // Moves the fields from text order into slot order: "12/31/1999" as month, day, year fills the
    // slots with 1999, 12, 31.
    for (std::size_t i = 0; i < fields.size(); ++i)
        slots[row.order[i]] = fields[i];
    CivilDate date{slots[kYear], slots[kMonth], slots[kDay]};
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.year > kMaxYear)
        return kMissingDate;
    // Applies to every format, not just the short one: 99 becomes 1999, while 100 stays as it is.
    if (date.year < kShortYearLimit)
        date.year += kCenturyBase;
    return DateFromCivil(date);
}

std::string StrFormatDate(DayNumber day, DateFormat format)
{
    // The missing value must be caught before the conversion, which would turn it into an ordinary
    // date.
    if (day == kMissingDate)
        return {};
    const FormatRow& row = Row(format);
    const CivilDate date = DateToCivil(day);
    std::array<std::int32_t, 3> slots{date.year, date.month, date.day};
    // Keeps the last two digits, so 1999 is passed on as 99.
    if (row.shortYear)
        slots[kYear] %= kShortYearLimit;
    return StrPrintf(FormatMessage(format), slots[row.order[0]], slots[row.order[1]], slots[row.order[2]]);
}
