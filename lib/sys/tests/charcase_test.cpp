/*
 * Case mapping is checked on single Windows-1252 bytes and on whole texts, followed by byte-wise
 * comparison, list lookup and cutting at a byte limit. Non-ASCII input is mostly written as byte
 * escapes, because the same functions take Windows-1252 and UTF-8 and the exact bytes decide which
 * one a text is read as.
 */
#include "sys/charcase.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

TEST(Case, FollowsTheLettersOfWindows1252)
{
    struct Case
    {
        char lower, upper;
    };
    // A fixed distance between the cases does not work here: 0xE9 and 0xC9 are 0x20 apart, 0x9A
    // and 0x8A are 0x10 apart, and 0xFF pairs with 0x9F because 0xFF - 0x20 is 0xDF, the sharp s.
    const Case pairs[] = {{'a', 'A'},       {'z', 'Z'},       {'\xE9', '\xC9'}, {'\x9A', '\x8A'},
                          {'\x9C', '\x8C'}, {'\x9E', '\x8E'}, {'\xFF', '\x9F'}, {'\xFE', '\xDE'}};
    for (const Case& c : pairs) {
        EXPECT_EQ(CaseUpperChar(c.lower), c.upper) << int(static_cast<unsigned char>(c.lower));
        EXPECT_EQ(CaseLowerChar(c.upper), c.lower);
        EXPECT_TRUE(CaseIsUpper(c.upper));
        EXPECT_TRUE(CaseIsLower(c.lower));
        EXPECT_FALSE(CaseIsLower(c.upper));
    }
    // 0xD7 and 0xF7 lie 0x20 apart like a letter pair but are the multiplication and division
    // signs. 0xDF and 0xB5 have no upper-case partner in Windows-1252.
    for (char c : {'1', '\xD7', '\xF7', '\xDF', '\xB5', '_'}) {
        EXPECT_EQ(CaseUpperChar(c), c);
        EXPECT_EQ(CaseLowerChar(c), c);
    }
}

TEST(Case, UpperCasesWindows1252AndUtf8Texts)
{
    // The literal is split because a hex escape swallows following hex digits: the e would become
    // part of \xDF.
    std::string latin = "caf\xE9 stra\xDF"
                        "e";
    EXPECT_EQ(CaseUpperStr(latin), "CAF\xC9 STRA\xDF"
                                   "E");
    std::string utf8 = "caf\xC3\xA9 \xC5\xA1 \xCE\xB1\xCE\xB2"; // café š αβ
    EXPECT_EQ(CaseUpperStr(utf8), "CAF\xC3\x89 \xC5\xA0 \xCE\xB1\xCE\xB2")
        << "Greek stays, the rest keeps its bytes";
}

TEST(Case, TitleCaseLowersAllButTheFirstLetterOfEachWord)
{
    std::string text = "new YORK-city a1b 2nd";
    // The first letter counts, not the first character: in "2nd" the n is raised after the digit,
    // while the b in "a1b" stays low because the a was already that word's letter.
    EXPECT_EQ(StrTitleCase(text), "New York-City A1b 2Nd");
    std::string accented = "\xC9T\xC9 \xE0 PARIS";
    EXPECT_EQ(StrTitleCase(accented), "\xC9t\xE9 \xC0 Paris");
}

TEST(Compare, ByByteAndIgnoringAsciiCase)
{
    EXPECT_LT(StrCollateCmp("abc", "abd"), 0);
    EXPECT_LT(StrCollateCmp("ab", "abc"), 0);
    EXPECT_GT(StrCollateCmp("a\xE9", "az"), 0) << "bytes compare unsigned";
    EXPECT_EQ(StrCollateCmpN("abcX", "abcY", 3), 0);
    EXPECT_EQ(StrCaseCmp("States", "STATES"), 0);
    EXPECT_NE(StrCaseCmp("\xE9", "\xC9"), 0);
    EXPECT_LT(StrCaseCmpN("Alpha", "BETA", 1), 0);
    const std::string_view list[] = {"Region", "Line", "Point"};
    EXPECT_EQ(StrListIndex("line", list), 1);
    EXPECT_EQ(StrListIndex("Lines", list), -1);
}

TEST(Cut, NeverEndsInsideAUtf8Character)
{
    struct Case
    {
        std::string_view text;
        std::size_t limit;
        std::string_view expected;
    };
    // The limit counts bytes. Cutting "a\xE2\x82\xAC" at 3 would leave two bytes of a three-byte
    // character, so the cut falls back to 1. Stray continuation bytes without a lead byte are cut
    // exactly at the limit.
    const Case cases[] = {
        {"Donn\xC3\xA9"
         "es",
         5, "Donn"}, // UTF-8: the two bytes of the e acute go together
        {"Donn\xC3\xA9"
         "es",
         6, "Donn\xC3\xA9"},
        {"a\xE2\x82\xAC"
         "b",
         3, "a"}, // a three-byte character
        {"Donn\xE9"
         "es",
         5, "Donn\xE9"}, // Windows-1252: one byte a character
        {"\x80\x80\x80", 2, "\x80\x80"},
        {"short", 79, "short"},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrCutText(c.text, c.limit), c.expected) << c.text << " at " << c.limit;
}
