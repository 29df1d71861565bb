/*
 * Checks the lookup of fill, line and symbol styles by index and by name, then the text form of
 * symbol references and the sixteen colour names. The fixture installs a small library as the
 * current one, which the lookup functions read, and replaces it with an empty one afterwards.
 * Indexes given to these functions skip the built-in entries, so 0 is the first user style.
 */
#include "sys/stylelib.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Entries of a list: per entry its name and then filler items up to the entry's size.
std::vector<std::string> Entries(int itemsPerEntry, const std::vector<std::string>& names)
{
    std::vector<std::string> items;
    for (const std::string& name : names) {
        items.push_back(name);
        // Counting starts at 1 because the name itself is the entry's item 0.
        for (int i = 1; i < itemsPerEntry; ++i)
            items.push_back(name + "-item" + std::to_string(i));
    }
    return items;
}

// A small library: the built-in entries come first, as the library file has them.
class StyleLib : public testing::Test
{
protected:
    void SetUp() override
    {
        StyleLibrary lib;
        // Five built-in fills come before three user fills. "solid" repeats "Solid" in another
        // case, so a search has two candidates.
        lib.fills.items =
            Entries(kFillItems, {"b0", "b1", "b2", "b3", "b4", "Solid", "Cross Hatch", "solid"});
        lib.lines.items = Entries(kLineItems, {"b0", "b1", "b2", "Dashed", "Railway"});
        lib.symbols.items = Entries(kSymbolItems, {"b0", "b1", "b2", "b3", "Star", "Church"});
        // One word per symbol in the same order, so the first four belong to the built-in symbols.
        lib.symbolCodes = {0x2100, 0x2200, 0x2300, 0x2400, 0x4101, 0x5A02};
        StyleSetLibrary(std::move(lib));
    }
    void TearDown() override { StyleSetLibrary({}); }
};

} // namespace

TEST_F(StyleLib, NamesCountUserEntriesFromZero)
{
    EXPECT_EQ(StyleFillName(0), "Solid");
    EXPECT_EQ(StyleFillName(1), "Cross Hatch");
    // Three user fills have indexes 0 to 2, so 3 is just past the end. An index of -1 must not
    // reach back to the built-in "b4".
    EXPECT_EQ(StyleFillName(3), "");
    EXPECT_EQ(StyleFillName(-1), "");
    EXPECT_EQ(StyleLineName(1), "Railway");
    EXPECT_EQ(StyleSymbolName(0), "Star");
    EXPECT_EQ(StyleCurrentLibrary().fills.UserCount(), 3);
}

TEST_F(StyleLib, SymbolCodesAreTheHighByteOfTheUsersWords)
{
    // User symbol 0 is the fifth word, 0x4101, whose high byte is 0x41.
    EXPECT_EQ(StyleSymbolCode(0), 0x41);
    EXPECT_EQ(StyleSymbolCode(1), 0x5A);
    EXPECT_EQ(StyleSymbolCode(-1), kStyleDefaultSymbolChar);
    EXPECT_EQ(StyleSymbolCode(2), kStyleDefaultSymbolChar);
    EXPECT_EQ(StyleSymbolByName("CHURCH"), 0x5A);
    EXPECT_EQ(StyleSymbolByName("Mosque"), kStyleDefaultSymbolChar);
}

TEST_F(StyleLib, FindsTheFirstStyleOfANameInAnyCase)
{
    EXPECT_EQ(StyleFindFill("SOLID"), 0);
    EXPECT_EQ(StyleFindFill("cross hatch"), 1);
    EXPECT_EQ(StyleFindFill("b0"), std::nullopt) << "built-in entries are not the user's";
    EXPECT_EQ(StyleFindFill("Dots"), std::nullopt);
    EXPECT_EQ(StyleFindLine("railway"), 1);
}

TEST(StyleLibEmpty, LooksUpNothing)
{
    EXPECT_EQ(StyleFillName(0), "");
    EXPECT_EQ(StyleSymbolCode(0), kStyleDefaultSymbolChar);
    EXPECT_EQ(StyleFindLine(""), std::nullopt);
}

TEST(SymbolRef, TextFormsRoundTrip)
{
    EXPECT_EQ(StyleParseSymbolRef("Zevov:57"), 57);
    EXPECT_EQ(StyleParseSymbolRef("57"), 57);
    // Blanks before the number are skipped and reading stops at the first character that is no
    // digit.
    EXPECT_EQ(StyleParseSymbolRef("Zevov: -3x"), -3);
    EXPECT_EQ(StyleParseSymbolRef("Zevov:"), 0);
    EXPECT_EQ(StyleParseSymbolRef("a:b:7"), 0) << "only the first colon counts";
    // A number too large for an int is held at the largest int.
    EXPECT_EQ(StyleParseSymbolRef("99999999999"), 2147483647);
    EXPECT_EQ(StyleFormatSymbolRef(57), "Zevov:57");
    EXPECT_EQ(StyleParseSymbolRef(StyleFormatSymbolRef(-12)), -12);
}

TEST(NameCode16, MapsTheSixteenNamesToTheirCodes)
{
    const char* names[16] = {"Black",      "Dark Blue",    "Dark Green", "Dark Cyan", "Blue",    "Green",
                             "Dark Red",   "Dark Magenta", "Cyan",       "Red",       "Magenta", "Brown",
                             "Light Gray", "Dark Gray",    "Yellow",     "White"};
    const int codes[16] = {0, 1, 2, 3, 9, 10, 4, 5, 11, 12, 13, 6, 7, 8, 14, 15};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(MsgNameCode16(names[i]), codes[i]) << names[i];
        // The table maps the other way: the upper four bits of a code's entry hold the name's
        // index. Code 9, for example, leads to index 4, "Blue".
        EXPECT_EQ(kNameCode16Table[codes[i]] >> 4, i) << "code " << codes[i] << " is written with name " << i;
    }
    EXPECT_EQ(MsgNameCode16("yellow"), 14);
    // An unknown name gives 0, the same result as "Black", so the caller cannot tell the two
    // apart.
    EXPECT_EQ(MsgNameCode16("Purple"), 0);
}
