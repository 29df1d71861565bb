// Dates as day numbers, and their texts in the eight date formats of the preferences.
//
// A date is a 32-bit day number: the proleptic Gregorian ordinal (1 January of year 1 is 1) plus
// 430, so 31 December 1993 is 728358; -1 is the missing date. A format fixes the order of day,
// month and year, the separator and whether the year is written with two digits; its printf form
// is a message of the system text file. Two-digit years read as 19xx.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using DayNumber = std::int32_t;
inline constexpr DayNumber kMissingDate = -1;

struct CivilDate
{
    std::int32_t year = 0;
    std::int32_t month = 0; // 1 to 12
    std::int32_t day = 0;   // 1 to 31
    constexpr bool operator==(const CivilDate&) const = default;
};

/// The day number of a calendar date. A day past the end of its month counts on into the next
/// month (30 February 1994 is 2 March 1994).
DayNumber DateFromCivil(const CivilDate& date);

/// The calendar date of a day number.
CivilDate DateToCivil(DayNumber day);

enum class DateFormat : std::uint16_t
{
    MonthDayYear = 0,      // 12/31/1993
    YearMonthDaySlash = 1, // 1993/12/31
    YearMonthDayColon = 2, // 1993:12:31
    DayMonthYearColon = 3, // 31:12:1993
    DayMonthYearSlash = 4, // 31/12/1993
    DayMonthYearDot = 5,   // 31.12.1993
    YearMonthDayPlain = 6, // 19931231
    MonthDayYearShort = 7, // 12/31/93
};

inline constexpr int kDateFormatCount = 8;

/// The format of a preference code; codes outside 0 to 7 give MonthDayYear.
DateFormat DateFormatFromCode(std::uint16_t code);

/// The day number of a date text, or -1 for a blank text and for any text that is not a date in
/// the format: a character other than digits, blanks and the format's separator, other than three
/// fields, a month outside 1 to 12, a day outside 1 to 31 (not checked against the month) or a
/// year above 9999. A year below 100 gets 1900 added.
DayNumber StrParseDate(std::string_view text, DateFormat format);

/// The text of a day number in the format; empty for -1 (and when the format's message is not a
/// valid format for three numbers).
std::string StrFormatDate(DayNumber day, DateFormat format);
