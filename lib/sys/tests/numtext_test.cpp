/*
 * Number texts are converted between the internal form, with '.' for decimals and ',' for
 * thousands, and the form chosen by the user's separator settings, then formatted to a fixed
 * width. The separators are state shared by these functions, so NumText resets them after each
 * test. The last test repeats two formats under a comma locale.
 */
#include "comma_locale.h"
#include "sys/numtext.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Separator codes of the preferences.
constexpr std::uint32_t kComma = 0, kPoint = 1, kSemicolon = 2;

// The decimal code goes into the low 16 bits and the thousands code into the high 16, so
// Settings(kComma, kPoint) is 0x00010000.
constexpr std::uint32_t Settings(std::uint32_t decimal, std::uint32_t thousands)
{
    return decimal | (thousands << 16);
}

class NumText : public testing::Test
{
protected:
    void TearDown() override { StrResetSeparators(); }
};

} // namespace

TEST_F(NumText, SeparatorCodes)
{
    EXPECT_EQ(StrDecimalChar(), '.');
    EXPECT_EQ(StrThousandsChar(), ',');
    EXPECT_EQ(StrListSepChar(), ',');
    StrSetSeparators(Settings(kComma, kPoint), kSemicolon);
    EXPECT_EQ(StrDecimalChar(), ',');
    EXPECT_EQ(StrThousandsChar(), '.');
    EXPECT_EQ(StrListSepChar(), ';');
    // For the list separator -1 means keep, so the ';' set before is still there.
    StrSetSeparators(Settings(kSeparatorKeep, 7), -1);
    EXPECT_EQ(StrDecimalChar(), ',') << "0xFFFF keeps the decimal code";
    EXPECT_EQ(StrThousandsChar(), ',') << "an unknown code gives ','";
    EXPECT_EQ(StrListSepChar(), ';');
    // An unknown decimal code falls back to '.', unlike an unknown thousands code.
    StrSetSeparators(Settings(9, kSeparatorKeep), kSemicolon);
    EXPECT_EQ(StrDecimalChar(), '.');
}

TEST_F(NumText, ConvertsBetweenInternalAndUserForms)
{
    struct Case
    {
        const char* internal;
        const char* user;
    };
    const Case cases[] = {
        {"1,234,567.89", "1.234.567,89"}, {"1234", "1234"}, {"1,234", "1.234"}, {"-0.5", "-0,5"}, {"", ""},
    };
    StrSetSeparators(Settings(kComma, kPoint), -1);
    // Each pair is run in both directions, so the table must hold texts that convert back without
    // loss.
    for (const Case& c : cases) {
        std::string toUser = c.internal;
        EXPECT_EQ(StrNumToUser(toUser), c.user) << c.internal;
        std::string fromUser = c.user;
        EXPECT_EQ(StrNumFromUser(fromUser), c.internal) << c.user;
    }
    std::string extra = "1.5.6,7";
    EXPECT_EQ(StrNumToUser(extra), "1,567") << "separators after the decimal point are dropped";

    StrResetSeparators();
    // With the default separators both forms are the same and the text passes through, even though
    // it is not a well-formed internal number.
    std::string unchanged = "1.234.567,89";
    EXPECT_EQ(StrNumFromUser(unchanged), "1.234.567,89");
}

TEST_F(NumText, FormatsToAFixedWidth)
{
    struct Case
    {
        double x;
        int width, decimals, alignment;
        const char* expected;
    };
    // Alignment 0 is left, 2 right and 1 centred; -1 centres as well, with the odd blank on the
    // right, and -5 acts like 2. A number too long for its width changes to exponent form: 1234567
    // needs seven places, so width 5 gives "1.2e6".
    const Case cases[] = {
        {0.5, 6, 3, 2, "   0.5"},
        {0.5, 6, 3, 0, "0.5   "},
        {0.5, 7, 3, 1, "  0.5  "},
        {0.5, 6, 3, -1, " 0.5  "},
        {0.5, 6, 3, -5, "   0.5"},
        {1234567.0, 5, 3, 2, "1.2e6"},
        {1234567.0, 10, 10, 0, "1234567   "},
        {0.00001234, 8, 4, 2, "1.234e-5"},
        {-1.0e36, 6, 2, 2, " -1e36"},
        {123456789.0, 3, 0, 0, "1e8"},
        {-123456789.0, 3, 0, 0, "-1e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrFormatNumber(c.x, c.width, c.decimals, c.alignment), c.expected)
            << c.x << " width " << c.width;
    EXPECT_EQ(StrFormatNumber(1.0, 50, 2, 2), std::string(kMaxNumberWidth - 1, ' ') + "1")
        << "width is capped";
}

TEST_F(NumText, FormatsInTheUsersForm)
{
    StrSetSeparators(Settings(kComma, kPoint), -1);
    EXPECT_EQ(StrFormatNumber(0.5, 6, 3, 2), "   0,5");
}

TEST_F(CommaLocale, NumberTextsIgnoreTheProcessLocale)
{
    // This fixture handles the locale and not the separators, so the test sets the defaults
    // itself. A formatter relying on the C locale would give "0,5" here.
    StrResetSeparators();
    EXPECT_EQ(StrFormatNumber(0.5, 6, 3, 2), "   0.5");
    EXPECT_EQ(StrFormatNumber(1234567.0, 5, 3, 2), "1.2e6");
}
