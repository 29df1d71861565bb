/*
 * Checks formatted output to strings and files, scanning into typed targets, and the date line.
 * Formatting failures show as an empty string or -1, while scans return the number of stored
 * fields, so the tests compare results together with the targets. One fixture repeats printing and
 * scanning under a locale with a decimal comma, where the point must stay.
 */
#include "comma_locale.h"
#include "sys/strformat.h"
#include "sys/timeofday.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <string>

TEST(StrPrintf, FormatsWithPrintfConventions)
{
    EXPECT_EQ(StrPrintf("%5.2f|%-4d|%s|%c|%x|%%", 3.14159, 42, std::string("ab"), 'z', 255),
              " 3.14|42  |ab|z|ff|%");
    EXPECT_EQ(StrPrintf("%.10g", 1.0e36), "1e+36");
    EXPECT_EQ(StrPrintf("%ld", 2147483648L), "2147483648");
}

TEST(StrPrintf, AFormatThatDoesNotSuitItsArgumentsGivesNothing)
{
    // Too few arguments and a lone % at the end both give an empty text, not a partly formatted
    // one.
    EXPECT_EQ(StrPrintf("%d %d", 1), "");
    EXPECT_EQ(StrPrintf("%s %", "a"), "");
}

TEST(StrPrintf, OutputIsNeverCut)
{
    const std::string wide(5000, 'w');
    EXPECT_EQ(StrPrintf("<%s>", wide).size(), 5002u);
}

TEST(StrFprintf, WritesAllOfTheTextAndRefusesAnEmptyOne)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string wide(3000, 'x');
    EXPECT_EQ(StrFprintf(f, "%s!", wide), 3001);
    EXPECT_EQ(StrFprintf(f, "%s", ""), -1);
    EXPECT_EQ(StrFprintf(nullptr, "x"), -1);
    // The position is still 3000 + 1, so the refused calls before it wrote nothing.
    EXPECT_EQ(std::ftell(f), 3001);
    std::fclose(f);
}

TEST(StrScanf, ReadsTypedFields)
{
    int day = 0;
    long big = 0;
    double x = 0;
    std::string word;
    char c = 0;
    EXPECT_EQ(StrScanf("  17, 4000000000 -2.5e3 name; ", "%d,%ld %lf %s%c", &day, &big, &x, &word, &c), 5)
        << "%s takes 'name;' whole, %c the blank after it";
    EXPECT_EQ(day, 17);
    EXPECT_EQ(big, 4000000000L);
    EXPECT_EQ(x, -2500.0);
    EXPECT_EQ(word, "name;");
    EXPECT_EQ(c, ' ');
}

TEST(StrScanf, WidthsLimitFields)
{
    int y = 0, m = 0, d = 0;
    // The widths alone divide the unbroken digits into 1993, 12 and 31.
    EXPECT_EQ(StrScanf("19931231", "%04d%02d%02d", &y, &m, &d), 3);
    EXPECT_EQ(y * 10000 + m * 100 + d, 19931231);
    std::string head;
    int skipped = 0;
    // %3s takes "abc", %*s swallows the remaining "def", and %d reads 12.
    EXPECT_EQ(StrScanf("abcdef 12 34", "%3s%*s %d", &head, &skipped), 2)
        << "%*s stores nothing and is not counted";
    EXPECT_EQ(head, "abc");
}

TEST(StrScanf, StopsAtAMismatchOrATargetOfTheWrongKind)
{
    int a = 0, b = 0;
    EXPECT_EQ(StrScanf("5 x", "%d %d", &a, &b), 1);
    std::string s;
    EXPECT_EQ(StrScanf("5", "%d", &s), 0);
    char one = 0;
    EXPECT_EQ(StrScanf("abc", "%s", &one), 0) << "a word does not fit into one char";
    // Input that ends before the first conversion gives -1, unlike a mismatch, which gives 0.
    EXPECT_EQ(StrScanf("", "%d", &a), -1);
    EXPECT_EQ(StrScanf("7", "%d %d", &a), 1) << "a conversion without target stops the scan";
    // %i goes by the prefix: 017 is octal 15 and -010 is -8, which overwrites the 31 that %x
    // stored in a.
    EXPECT_EQ(StrScanf("0x1F 017 -010", "%x %i %i", &a, &b, &a), 3);
    EXPECT_EQ(b, 15);
    EXPECT_EQ(a, -8);
}

TEST_F(CommaLocale, PrintAndScanKeepTheDecimalPoint)
{
    EXPECT_EQ(StrPrintf("%.2f %g", 0.5, 1234.5), "0.50 1234.5");
    double x = 0;
    EXPECT_EQ(StrScanf("2.75", "%lf", &x), 1);
    EXPECT_EQ(x, 2.75);
}

TEST(StrDateStamp, WritesOneDateTimeLine)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(StrDateStamp(f), 0);
    // A stream that was just written must be repositioned before it is read.
    std::rewind(f);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\n)"))) << line;
    EXPECT_EQ(StrDateStamp(nullptr), -1);
    const std::int32_t hundredths = SysTimeHundredths();
    EXPECT_GE(hundredths, 0);
    EXPECT_LT(hundredths, 24 * 3600 * 100);
}
