/*
 * Checks how single fields are read and written, and how values change from one kind to another.
 * The fixture makes a one-row table with a text, a number, a date and a logical column, and clears
 * the two counters of missing and overflowing values. Tests put raw text into a field and read the
 * typed value, or put a typed value and look at the raw text. Taking a counter also resets it, so
 * each check sees what happened since the last take.
 */
#include "fixture.h"
#include "sys/date.h"

#include <cmath>

namespace {

class Fields : public DbfTest
{
protected:
    void SetUp() override
    {
        DbfTest::SetUp();
        const std::vector<ExtFieldDesc> columns = {Column("NAME", 'C', 10), Column("VALUE", 'N', 6, 2),
                                                   Column("BORN", 'D', 8), Column("OK", 'L', 1)};
        table_ = DbfCreateTable(kFile, Path("fields.dbf"), columns, false);
        ASSERT_TRUE(table_);
        // The tests work on this one blank row, which is why untouched columns read as missing.
        ASSERT_GE(DbfAppendBlank(table_), 0);
        DbfTakeMissingCount();
        DbfTakeOverflowCount();
    }

    DbfValue Read(int column)
    {
        DbfValue value;
        // A failed read is reported but does not stop the test, since the method returns a value.
        EXPECT_EQ(DbfGetValue(Field(table_, column), value), 1);
        return value;
    }

    TableHandle table_;
};

TEST_F(Fields, BlanksReadAsMissingAndStarsAsOverflow)
{
    EXPECT_EQ(Read(1).number, 1.0e36);
    EXPECT_EQ(Read(2).day, -1);
    EXPECT_EQ(Read(3).logical, 0xFF);
    EXPECT_EQ(Read(0).text, "          ");
    // The blank text counts as missing too, though it reads as its ten blanks, so four reads give
    // 4.
    EXPECT_EQ(DbfTakeMissingCount(), 4u);
    DbfPutFieldText(Field(table_, 1), "******");
    EXPECT_EQ(Read(1).number, 1.0e37);
    EXPECT_EQ(DbfTakeOverflowCount(), 1u);
}

// Other programs write no date as zeros (GDAL) or as a text that is no date; the engine gives both
// as day 0, which it writes back as blanks: no date, not a day in the year 0.
TEST_F(Fields, ADateOfZerosIsNoDate)
{
    for (const char* text : {"00000000", "  no day"}) {
        DbfPutFieldText(Field(table_, 2), text);
        EXPECT_EQ(Read(2).day, kDbfMissingDate) << text;
        EXPECT_EQ(DbfTakeMissingCount(), 1u) << text;
    }
    DbfPutFieldText(Field(table_, 2), "19931222");
    EXPECT_EQ(Read(2).day, DateFromCivil({1993, 12, 22}));
    EXPECT_EQ(DbfTakeMissingCount(), 0u);
}

TEST_F(Fields, AStarInATextIsOnlyACharacter)
{
    DbfPutFieldText(Field(table_, 0), "5 * 3");
    EXPECT_EQ(Read(0).text, "5 * 3     ");
    EXPECT_EQ(DbfTakeOverflowCount(), 0u);
    EXPECT_EQ(DbfTakeMissingCount(), 0u);
}

TEST_F(Fields, MissingValuesBlankTheFieldAndTooWideNumbersBecomeStars)
{
    DbfValue v;
    v.number = 12.5;
    ASSERT_EQ(DbfPutValue(Field(table_, 1), v), 1);
    EXPECT_EQ(Text(table_, 1), " 12.50");
    v.number = 1.0e36;
    ASSERT_EQ(DbfPutValue(Field(table_, 1), v), 1);
    EXPECT_EQ(Text(table_, 1), "      ");
    EXPECT_EQ(DbfTakeMissingCount(), 1u);
    v.number = 1.0e37;
    ASSERT_EQ(DbfPutValue(Field(table_, 1), v), 1);
    EXPECT_EQ(Text(table_, 1), "******");
    // With two decimals this number needs 12 characters and the field has 6. The put still returns
    // 1 and raises no error; stars and the counter are the sign.
    v.number = 123456789.0;
    EXPECT_EQ(DbfPutValue(Field(table_, 1), v), 1);
    EXPECT_EQ(Text(table_, 1), "******");
    EXPECT_EQ(DbfTakeOverflowCount(), 1u);
    EXPECT_EQ(ErrCode(), 0);
    v.day = 728358;
    DbfPutValue(Field(table_, 2), v);
    EXPECT_EQ(Read(2).day, 728358);
    v.day = -1;
    DbfPutValue(Field(table_, 2), v);
    EXPECT_EQ(Text(table_, 2), "        ");
    v.logical = 0xFF;
    DbfPutValue(Field(table_, 3), v);
    EXPECT_EQ(Text(table_, 3), " ");
}

TEST_F(Fields, TextsAreCutAndPaddedToTheWidth)
{
    DbfPutFieldText(Field(table_, 0), "ABCDEFGHIJKL");
    EXPECT_EQ(Text(table_, 0), "ABCDEFGHIJ");
    DbfPutFieldText(Field(table_, 0), "ABC");
    EXPECT_EQ(Text(table_, 0), "ABC       ");
    std::string text;
    // The table has columns 0 to 3, so column 9 is refused with 0 and an error code.
    EXPECT_EQ(DbfGetFieldText(Field(table_, 9), text), 0);
    EXPECT_EQ(ErrCodeFull().value, 32880);
}

TEST(Convert, KindsConvertByTheTable)
{
    struct Case
    {
        std::uint8_t from;
        double number;
        std::string text;
        std::uint8_t logical;
        std::uint8_t to;
        double expected; // the destination read as a number
    };
    // 70000 is beyond int16 and gives 0. For int32 the largest value, 2147483647, also gives 0,
    // while one less passes. A day drops its fraction, 1250.5 to 1250, and 100 is too low for a
    // day and becomes -1.
    const Case cases[] = {
        {1, 70000.0, "", 0, 251, 0},
        {1, 2147483647.0, "", 0, 252, 0},
        {1, 2147483646.0, "", 0, 252, 2147483646.0},
        {1, 1250.5, "", 0, 4, 1250},
        {1, 100.0, "", 0, 4, -1},
        {16, 0, "  yes", 0, 8, 1},
        {16, 0, "no", 0, 8, 0},
        {16, 0, "", 0, 8, 0xFF},
        {8, 0, "", 1, 1, 1.0},
        {16, 0, "12*", 0, 1, 1.0e37},
        {16, 0, " 2.5", 0, 1, 2.5},
    };
    for (const Case& c : cases) {
        DbfValue in, out;
        in.number = c.number;
        in.text = c.text;
        in.logical = c.logical;
        ASSERT_EQ(DbfConvertValue(c.from, in, c.to, out), 1);
        double got = 0;
        // The target code decides which member holds the result; each of them fits a double
        // exactly, so plain equality works.
        switch (c.to) {
        case 251:
            got = out.int16;
            break;
        case 252:
            got = out.int32;
            break;
        case 4:
            got = out.day;
            break;
        case 8:
            got = out.logical;
            break;
        default:
            got = out.number;
            break;
        }
        EXPECT_EQ(got, c.expected) << int(c.from) << " -> " << int(c.to) << " " << c.number << c.text;
    }
    DbfValue number, text;
    number.number = 1.0e37;
    DbfConvertValue(1, number, 16, text);
    EXPECT_EQ(text.text, "*******");
    // An unknown target kind is answered with 0.
    EXPECT_EQ(DbfConvertValue(1, number, 77, text), 0);
}

} // namespace
