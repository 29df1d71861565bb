/*
 * Checks the bounded string routines on small arrays, the in-place trimming of std::string, and
 * the cleaning of names. The array tests hand a routine a span and compare both the text it leaves
 * and a marker byte outside the span.
 */
#include "sys/strbuf.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

TEST(FieldCopy, StaysInsideTheField)
{
    std::array<char, 8> d{};
    d.fill('#');
    // Four bytes hold three characters and the NUL, so d[4] must keep its marker.
    EXPECT_STREQ(StrCopyN(std::span(d.data(), 4), "abcdef").data(), "abc");
    EXPECT_EQ(d[4], '#');
    EXPECT_STREQ(StrCopyN(std::span(d.data(), 1), "abcdef").data(), "");
    d[0] = 'q';
    // An empty span has no room even for a NUL, so nothing is written.
    StrCopyN(std::span(d.data(), 0), "abcdef");
    EXPECT_EQ(d[0], 'q');

    std::array<char, 6> cat{'a', 'b', 'c', '\0'};
    EXPECT_STREQ(StrCatN(cat, "defgh").data(), "abcde");
    std::array<char, 4> full{'w', 'x', 'y', 'z'}; // no NUL at all
    // The last byte gives way to the NUL, and nothing of "q" is added.
    EXPECT_STREQ(StrCatN(full, "q").data(), "wxy");

    std::array<char, 5> pad{'a', 'b', '\0'};
    EXPECT_STREQ(StrPadN(pad, '*').data(), "ab**");
}

TEST(Trim, RemovesWhiteSpace)
{
    std::string s = " \t x y \r\n";
    EXPECT_EQ(StrTrim(s), "x y");
    std::string left = "  a ";
    EXPECT_EQ(StrTrimLeft(left), "a ");
    std::string right = "  a \v\f";
    EXPECT_EQ(StrTrimRight(right), "  a");
    std::string all = " \t ";
    EXPECT_EQ(StrTrim(all), "");
    EXPECT_TRUE(StrIsBlank("   "));
    EXPECT_TRUE(StrIsBlank(""));
    // Only blanks count here, although StrTrim removes tabs too.
    EXPECT_FALSE(StrIsBlank("\t"));
    std::string del = "a,b,,c";
    EXPECT_EQ(StrDeleteChar(del, ','), "abc");
}

TEST(NameSanitize, DropsLeadingJunkAndReplacesTheRest)
{
    struct Case
    {
        const char* text;
        const char* name;
        bool changed;
    };
    // Trailing blanks are dropped without counting as a change: "states  " reports false.
    const Case cases[] = {
        {"  _a b%c  ", "a_b_c", true}, {"roads-1.v2~", "roads-1.v2~", false},
        {"states  ", "states", false}, {"%%%", "", true},
        {"caf\xE9", "caf_", true},
    };
    for (const Case& c : cases) {
        const SanitizedName result = NameSanitize(c.text);
        EXPECT_EQ(result.name, c.name) << c.text;
        EXPECT_EQ(result.changed, c.changed) << c.text;
    }
}
