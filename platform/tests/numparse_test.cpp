/*
 * Feeds short texts to the number readers and compares values, failures and the amount of text
 * consumed. NumParse needs the whole text to be a number, NumParsePrefix accepts one at the start,
 * and NumFields reads a row of fields until one fails.
 */
#include "platform/numparse.h"

#include <clocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

TEST(NumParse, WholeTextsAndPrefixes)
{
    struct Case
    {
        const char* text;
        std::optional<int> whole;  // NumParse
        std::optional<int> prefix; // NumParsePrefix
    };
    // Blanks around a number and a single sign are accepted, so "12abc" fails as a whole but gives
    // 12 as a prefix.
    const Case cases[] = {
        {"42", 42, 42},
        {"  -7 ", -7, -7},
        {"+5", 5, 5},
        {"12abc", std::nullopt, 12},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"+-3", std::nullopt, std::nullopt},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::nullopt, std::nullopt}, // out of range fails instead of wrapping
        {"-2147483649", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumParse<int>(c.text), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(NumParsePrefix<int>(c.text), c.prefix) << '"' << c.text << '"';
    }
    // The limits are those of the requested type: 40000 is above 32767, and -1 does not turn into
    // 65535.
    EXPECT_EQ(NumParse<std::int16_t>("40000"), std::nullopt);
    EXPECT_EQ(NumParse<std::uint16_t>("-1"), std::nullopt);
    std::size_t used = 0;
    EXPECT_EQ(NumParsePrefix<int>("  31 rest", &used), 31);
    // The skipped blanks count too: two of them and two digits.
    EXPECT_EQ(used, 4u);
}

TEST(NumParse, FractionsIgnoreTheProcessLocale)
{
    // Copied, since a later setlocale may overwrite the string it returned.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(NumParse<double>("2.5"), 2.5);
    EXPECT_EQ(NumParse<double>("2,5"), std::nullopt);
    EXPECT_EQ(NumParse<float>(" 1e3 "), 1000.0f);
    // Restored before the skip, which leaves the test.
    std::setlocale(LC_NUMERIC, before.c_str());
    if (!comma)
        GTEST_SKIP() << "no de_DE.UTF-8 locale: read under the C locale only";
}

TEST(NumParse, FieldsStopAtTheFirstThatDoesNotRead)
{
    int style = -1, width = -1, flag = -1;
    std::string colour = "none";
    NumFields all("3 red 12 1 trailing");
    all >> style >> colour >> width >> flag;
    EXPECT_EQ(all.Count(), 4);
    EXPECT_EQ(style, 3);
    EXPECT_EQ(colour, "red");
    EXPECT_EQ(width, 12);
    EXPECT_EQ(flag, 1);

    style = width = flag = -1;
    NumFields cut("7 blue x 2");
    cut >> style >> colour >> width >> flag;
    // The 2 after x would read, but is never tried.
    EXPECT_EQ(cut.Count(), 2);
    EXPECT_EQ(colour, "blue");
    EXPECT_EQ(width, -1) << "a field that does not read keeps its value";
    EXPECT_EQ(flag, -1) << "and so do those after it";

    float size = 0;
    NumFields glued("12.5x");
    glued >> size >> colour;
    EXPECT_EQ(glued.Count(), 2) << "a number ends where its characters end, as a C scanner reads";
    EXPECT_EQ(size, 12.5f);
    EXPECT_EQ(colour, "x");

    std::int32_t x = 0, y = 0;
    NumFields big("1 99999999999");
    big >> x >> y;
    EXPECT_EQ(big.Count(), 1) << "a coordinate out of 32 bits does not read";
}
