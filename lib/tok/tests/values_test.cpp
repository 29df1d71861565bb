/*
 * Checks how numbers, lists and fixed buffers turn into token text and back. Most tests write into
 * a string through one TokStream and read that string through a second one, so writer and reader
 * are held to the same syntax. Others feed short, long or broken lists to the readers and then
 * look at what the stream yields next.
 */
#include "tok/values.h"

#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(TokValues, IntegerTokensInTheirFourForms)
{
    // Decimal numbers stop at the first foreign character and are clamped to the 32-bit range,
    // whereas xffffffff fills all 32 bits and so reads as -1.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"'A", 65},
        {"b101", 5},
        {"x1f", 31},
        {"xFF", 255},
        {"-12", -12},
        {"7x", 7},
        {"", 0},
        {"'", 0},
        {"  +42", 42},
        {"abc", 0},
        {"xffffffff", -1},
        {"99999999999999", 2147483647},
        {"-99999999999999", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TokParseInt(text), value) << text;
}

TEST(TokValues, DoublesComeBackExactly)
{
    const double cases[] = {1.23456789012345e-05, 0.1,      1.0 / 3.0, -2.5e300, 4.9e-324, 1.0e36, 0.0, -0.0,
                            123456789.125,        33.000001};
    for (const double value : cases) {
        const std::string text = TokFormatDouble(value);
        EXPECT_EQ(TokParseDouble(text), value) << text;
        // 0.0 and -0.0 compare equal, so only the sign bit shows that the minus survived.
        EXPECT_EQ(std::signbit(TokParseDouble(text)), std::signbit(value)) << text;
    }
    EXPECT_EQ(TokFormatDouble(0.1), "0.1");
    EXPECT_EQ(TokFormatDouble(1.23456789012345e-05), "1.23456789012345e-05");
    EXPECT_EQ(TokParseDouble("junk"), 0.0);
    EXPECT_EQ(TokParseDouble("1e999"), HUGE_VAL);
}

TEST(TokValues, ListsWrapPastColumn75)
{
    std::array<std::int32_t, 20> values{};
    values.fill(12345);
    std::string text;
    TokStream out(&text);
    ASSERT_TRUE(TokWriteArray(out, std::span<const std::int32_t>(values)));
    const std::string nine = "12345, 12345, 12345, 12345, 12345, 12345, 12345, 12345, 12345";
    const std::string ten = nine + ", 12345";
    // A line break replaces the comma between two values; the 20 values fall into lines of 9, 10
    // and 1.
    EXPECT_EQ(text, " { " + nine + "\n    " + ten + "\n    12345 }\n");

    std::array<std::int32_t, 20> back{};
    TokStream in(text);
    // The result is one more than the number of values stored, here 20 + 1, which leaves 0 for a
    // list that cannot be read.
    EXPECT_EQ(TokReadArray(in, std::span<std::int32_t>(back)), 21);
    EXPECT_EQ(back, values);
}

TEST(TokValues, ShortAndLongListsAreAccepted)
{
    std::array<std::int16_t, 4> values = {9, 9, 9, 9};
    TokStream shortList("{ 1, , -1 } next");
    EXPECT_EQ(TokReadArray(shortList, std::span<std::int16_t>(values)), 4);
    // The empty token between the commas counts as a 0, and the element beyond the list keeps its
    // 9.
    EXPECT_EQ(values, (std::array<std::int16_t, 4>{1, 0, -1, 9}));
    EXPECT_TRUE(TokReadIs(shortList, "NEXT"));

    std::array<std::uint8_t, 2> bytes{};
    TokStream longList("{ 200 7 \"}\" 8 } after");
    // Two values fit, so the result is 2 + 1. The surplus is read up to the bare brace, as the
    // quoted one closes nothing, and the stream stands at the next token.
    EXPECT_EQ(TokReadArray(longList, std::span<std::uint8_t>(bytes)), 3);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{200, 7}));
    EXPECT_TRUE(TokReadIs(longList, "after"));

    TokStream cutOff("{ 1 2");
    EXPECT_EQ(TokReadArray(cutOff, std::span<std::uint8_t>(bytes)), 0);
    TokStream noBrace("1 2 }");
    EXPECT_EQ(TokReadArray(noBrace, std::span<std::uint8_t>(bytes)), 0);
}

TEST(TokValues, StringListsHoldQuotedBraces)
{
    const std::vector<std::string> list = {"}", "{", "two words", std::string(300, 'x')};
    std::string text;
    TokStream out(&text);
    ASSERT_TRUE(TokWriteStrings(out, list, 10));
    std::vector<std::string> back = {"old"};
    TokStream in(text);
    ASSERT_TRUE(TokReadStrings(in, back, 10));
    EXPECT_EQ(back, list);

    TokStream surplus(text);
    ASSERT_TRUE(TokReadStrings(surplus, back, 2));
    EXPECT_EQ(back, (std::vector<std::string>{"}", "{"}));
    EXPECT_TRUE(surplus.AtEnd());

    TokStream cutOff("{ a b");
    // A list without its closing brace fails and also empties the vector, which still held two
    // strings.
    EXPECT_FALSE(TokReadStrings(cutOff, back, 5));
    EXPECT_TRUE(back.empty());
}

TEST(TokValues, FixedBufferTextIsCutToItsBuffer)
{
    char buffers[2][10];
    TokStream in("{ fifteen-chars-x } { \"exactly10!\" }");
    // The fifth argument picks the buffer. Each holds 10 bytes with the terminating zero, so 9
    // characters of the text remain.
    ASSERT_EQ(TOKBLK_RSTRN(in, buffers, 10, 0, 0, nullptr), TokResult::Ok);
    ASSERT_EQ(TOKBLK_RSTRN(in, buffers, 10, 0, 1, nullptr), TokResult::Ok);
    EXPECT_STREQ(buffers[0], "fifteen-c");
    EXPECT_STREQ(buffers[1], "exactly10");

    std::string text;
    TokStream out(&text);
    ASSERT_EQ(TOKBLK_WSTRN(out, buffers, 10, 0, 1, nullptr), TokResult::Ok);
    EXPECT_EQ(text, " { exactly10 }\n");
}

TEST(TokValues, ArrayHandlersUseTheirInstance)
{
    double doubles[2][2] = {{1.5, -2.0}, {1.23456789012345e-05, 3.0}};
    std::string text;
    TokStream out(&text);
    ASSERT_EQ(TOKBLK_WDOUBLE(out, doubles, 2, 0, 1, nullptr), TokResult::Ok);
    EXPECT_EQ(text, " { 1.23456789012345e-05, 3 }\n");
    double back[2][2] = {};
    TokStream in(text);
    ASSERT_EQ(TOKBLK_RDOUBLE(in, back, 2, 0, 1, nullptr), TokResult::Ok);
    EXPECT_EQ(back[1][0], doubles[1][0]);
    // Reading instance 1 must leave the row of instance 0 untouched.
    EXPECT_EQ(back[0][0], 0.0);
}

} // namespace
