/*
 * Day numbers are checked against known calendar dates, then used as the expected values for
 * parsing and formatting texts. The formatting test feeds its output back to the parser, so the
 * two directions have to agree for each DateFormat value.
 */
#include "sys/date.h"

#include <gtest/gtest.h>

namespace {
// The Gregorian ordinal of this day is 727928, and 727928 + 430 = 728358.
constexpr DayNumber kNewYearsEve1993 = 728358;
}

TEST(Date, DayNumbersAreTheGregorianOrdinalPlus430)
{
    EXPECT_EQ(DateFromCivil({1, 1, 1}), 431);
    EXPECT_EQ(DateFromCivil({1993, 12, 31}), kNewYearsEve1993);
    EXPECT_EQ(DateFromCivil({2000, 3, 1}) - DateFromCivil({2000, 2, 28}), 2); // 2000 is a leap year
    EXPECT_EQ(DateFromCivil({1900, 3, 1}) - DateFromCivil({1900, 2, 28}), 1); // 1900 is not
    // The first and last values are the ends of the four-digit calendar: 431 is 1 January of year
    // 1, and 3652489 is 31 December 9999.
    for (DayNumber day : {431, 693596, kNewYearsEve1993, 730120, 3652489})
        EXPECT_EQ(DateFromCivil(DateToCivil(day)), day) << day;
    // A day past the end of its month runs on into the next one: February 1994 has 28 days, so the
    // 30th becomes 2 March.
    EXPECT_EQ(DateToCivil(DateFromCivil({1994, 2, 30})), (CivilDate{1994, 3, 2}));
}

TEST(Date, ParsesTexts)
{
    struct Case
    {
        const char* text;
        DateFormat format;
        DayNumber expected;
    };
    // The parser accepts 30 February and gives it the same number as DateFromCivil, although it
    // rejects day 32, day-month mix-ups such as month 13, and month 0.
    const DayNumber feb30 = DateFromCivil({1994, 2, 30});
    // The separator has to be the one of the format, and blanks around the parts are ignored.
    // Years 93 and 0 are read as 1993 and 1900, while 100 stays the year 100. Year 10000 gives
    // kMissingDate, and so does a year with too many digits for an int, which must not wrap into a
    // valid one.
    const Case cases[] = {
        {"12/31/93", DateFormat::MonthDayYear, kNewYearsEve1993},
        {"12/31/1993", DateFormat::MonthDayYear, kNewYearsEve1993},
        {" 12 / 31 / 1993 ", DateFormat::MonthDayYear, kNewYearsEve1993},
        {"31.12.1993", DateFormat::DayMonthYearDot, kNewYearsEve1993},
        {"31.12.1993", DateFormat::MonthDayYear, kMissingDate},
        {"1993:12:31", DateFormat::YearMonthDayColon, kNewYearsEve1993},
        {"31:12:93", DateFormat::DayMonthYearColon, kNewYearsEve1993},
        {"1993/12/31", DateFormat::YearMonthDaySlash, kNewYearsEve1993},
        {"31/12/1993", DateFormat::DayMonthYearSlash, kNewYearsEve1993},
        {"19931231", DateFormat::YearMonthDayPlain, kNewYearsEve1993},
        {"1993 12 31", DateFormat::YearMonthDayPlain, kNewYearsEve1993},
        {"199312", DateFormat::YearMonthDayPlain, kMissingDate},
        {"12/31/93", DateFormat::MonthDayYearShort, kNewYearsEve1993},
        {"2/30/1994", DateFormat::MonthDayYear, feb30},
        {"1/2", DateFormat::MonthDayYear, kMissingDate},
        {"1/2/3/4", DateFormat::MonthDayYear, kMissingDate},
        {"13/1/1993", DateFormat::MonthDayYear, kMissingDate},
        {"0/1/1993", DateFormat::MonthDayYear, kMissingDate},
        {"1/32/1993", DateFormat::MonthDayYear, kMissingDate},
        {"1/1/10000", DateFormat::MonthDayYear, kMissingDate},
        {"1/1/99999999999999", DateFormat::MonthDayYear, kMissingDate},
        {"1/1/0", DateFormat::MonthDayYear, DateFromCivil({1900, 1, 1})},
        {"1/1/100", DateFormat::MonthDayYear, DateFromCivil({100, 1, 1})},
        {"12-31-1993", DateFormat::MonthDayYear, kMissingDate},
        {"", DateFormat::MonthDayYear, kMissingDate},
        {"   ", DateFormat::MonthDayYear, kMissingDate},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrParseDate(c.text, c.format), c.expected)
            << '"' << c.text << "\" format " << static_cast<int>(c.format);
}

TEST(Date, FormatsTextsThatParseBack)
{
    // The texts stand in the order of the DateFormat values, since the loop index is cast to the
    // format. A new or moved enumerator needs its text at the same position.
    const char* expected[kDateFormatCount] = {"12/31/1993", "1993/12/31", "1993:12:31", "31:12:1993",
                                              "31/12/1993", "31.12.1993", "19931231",   "12/31/93"};
    for (int f = 0; f < kDateFormatCount; ++f) {
        const auto format = static_cast<DateFormat>(f);
        const std::string text = StrFormatDate(kNewYearsEve1993, format);
        EXPECT_EQ(text, expected[f]) << f;
        // The short form loses its century, yet it also returns to the same day because 93 is read
        // as 1993.
        EXPECT_EQ(StrParseDate(text, format), kNewYearsEve1993) << f;
    }
    EXPECT_EQ(StrFormatDate(DateFromCivil({2005, 1, 2}), DateFormat::MonthDayYearShort), "01/02/05");
    // A missing date becomes an empty text, which the parser in turn reads as kMissingDate, so the
    // pair round-trips too.
    EXPECT_EQ(StrFormatDate(kMissingDate, DateFormat::MonthDayYear), "");
    EXPECT_EQ(DateFormatFromCode(9), DateFormat::MonthDayYear);
}
