/*
 * Checks the conversions between the fixed-width text of a table column and the language's values.
 * The tests call the Fld functions directly on buffers they size themselves, so no map or work
 * area is needed. The number writer runs under AdlTrap, because a raised error is part of its
 * result.
 */
#include "adl/colvalue.h"
#include "adl/error.h"
#include "sys/date.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

// Stars and the error are separate outcomes, hence tooWide beside the text: 123456.789 gives stars
// and raises, 2.0e35 gives stars without raising, and -1.0e37 gives blanks.
struct NumberCase
{
    double value;
    int width, decimals;
    const char* text;
    bool tooWide;
};

TEST(ColumnText, NumbersAreRightJustifiedShortenedOrStarred)
{
    // A comma-decimal locale must change nothing: texts in files always use '.'.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Decimals go before digits do: 10.5 with three decimals would be 10.500, six characters, so a
    // width of 5 gets 10.5 behind one blank.
    const NumberCase cases[] = {
        {3.14159, 8, 2, "    3.14", false},   {12345.678, 8, 2, "12345.68", false},
        {123456.789, 8, 2, "********", true}, {10.5, 5, 3, " 10.5", false},
        {-1.0e36, 5, 0, "*****", false},      {-1.0e37, 5, 0, "     ", false},
        {2.0e35, 6, 0, "******", false},      {-0.75, 5, 3, "-0.75", false},
        {1234567, 5, 0, "*****", true},
    };
    for (const NumberCase& c : cases) {
        std::string text(static_cast<std::size_t>(c.width), '?');
        // The text is compared also after a raise, so the stars must be in the buffer before the
        // error leaves the function.
        const bool raised =
            AdlTrap([&] { FldNumberToText(text.data(), c.value, c.width, c.decimals); }, kAdlErrNumberTooWide)
                .has_value();
        EXPECT_EQ(text, c.text) << c.value;
        EXPECT_EQ(raised, c.tooWide) << c.value;
    }
    EXPECT_DOUBLE_EQ(FldTextToNumber("   3.25"), 3.25);
    EXPECT_DOUBLE_EQ(FldTextToNumber("*****"), kEngStarNumber);
    EXPECT_DOUBLE_EQ(FldTextToNumber("     "), kEngBlankNumber);
    EXPECT_DOUBLE_EQ(FldTextToNumber("  -12x5"), -12);
    EXPECT_DOUBLE_EQ(FldTextToNumber("  abc"), 0);
    // Words that other programs write for no number read as no number, as in VAL(): a NaN would
    // compare equal to every key of an index.
    for (const char* word : {"       nan", "      -nan", "       inf", "  Infinity", "       NaN"})
        EXPECT_EQ(FldTextToNumber(word), 0) << word;
    EXPECT_DOUBLE_EQ(FldTextToNumber("    1.5e20"), 1.5e20);
    // A null result means the locale could not be set, so there is nothing to put back.
    if (old != nullptr)
        std::setlocale(LC_NUMERIC, "C");
}

TEST(ColumnText, ShorteningKeepsTheNumeralsValue)
{
    // Zeros are dropped behind a decimal point, so 100 keeps both of its own.
    EXPECT_EQ(FldCompactNumber("  12.500"), "12.5");
    EXPECT_EQ(FldCompactNumber("-0.750"), "-0.75");
    EXPECT_EQ(FldCompactNumber("0.000"), "0");
    EXPECT_EQ(FldCompactNumber("100"), "100");
    EXPECT_EQ(FldCompactNumber("1.2500e+005"), "1.25e5");
}

TEST(ColumnText, DatesLogicalsTextsAndMemos)
{
    EXPECT_EQ(FldTextToDate("19931222"), DateFromCivil({1993, 12, 22}));
    EXPECT_EQ(FldTextToDate("        "), 0);
    EXPECT_EQ(FldTextToDate("1993  x "), 0);
    std::string date(8, '?');
    FldDateToText(date.data(), 0);
    EXPECT_EQ(date, "        ");
    FldDateToText(date.data(), DateFromCivil({2004, 2, 29}));
    EXPECT_EQ(date, "20040229");
    for (char letter : std::string("yYtT"))
        EXPECT_EQ(FldTextToLogical(letter), 1) << letter;
    for (char letter : std::string("FN? "))
        EXPECT_EQ(FldTextToLogical(letter), 0) << letter;
    // A byte other than 1 also counts as true.
    EXPECT_EQ(FldLogicalToChar(0xFF), 'T');
    std::string text(5, '?');
    FldStringToText(text.data(), "AB", 5);
    EXPECT_EQ(text, "AB   ");
    FldStringToText(text.data(), "ABCDEFG", 5);
    EXPECT_EQ(text, "ABCDE");
    EXPECT_EQ(FldTextToMemo("        12"), 12u);
    EXPECT_EQ(FldTextToMemo("          "), 0u);
    EXPECT_EQ(FldTextToMemo("2147483647"), 2147483647u);
    EXPECT_EQ(FldTextToMemo("6666666666"), 0u); // names no block: beyond what the column counts
}

} // namespace
