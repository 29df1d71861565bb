// Value types, classes, blank and overflow states, the access status and number texts.
#include "db/database.h"
#include "db/expr.h"
#include "db/values.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks the value helpers of the map database, mostly with tables that pair an input with its
// expected answer and a loop that runs the rows. The helpers work on raw bytes plus an integer
// type number, so Bytes supplies the first and T the second. The value states tie the tests
// together: 1 is present, -2 blank, -3 overflow and -1 no answer, and the same blank and overflow
// ranges decide how a number prints. The tests share no state; only the access status test creates
// a database.
template <typename T> std::vector<std::uint8_t> Bytes(T value)
{
    std::vector<std::uint8_t> out(sizeof(T));
    // Copies the number's bytes in host order, so the helpers must read them in that order too.
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

std::int32_t T(ValueType type)
{
    return static_cast<std::int32_t>(type);
}

TEST(ValueTypes, ClassSizeAndReverseMapAgree)
{
    struct Row
    {
        ValueType type;
        std::uint8_t valueClass;
        int size;
    };
    // The loop passes 12 as the second argument, and only the two text rows return it. The other
    // rows keep a size of their own, or -1 for Raw.
    const Row rows[] = {
        {ValueType::Logical, kClassLogical, 1}, {ValueType::Int16, kClassSmall, 2},
        {ValueType::Int32, kClassRange, 4},     {ValueType::Float, kClassMeasure, 4},
        {ValueType::Double, kClassNumber, 8},   {ValueType::NumericDouble, kClassNumber, 8},
        {ValueType::Date, kClassDate, 4},       {ValueType::Raw, kClassNone, -1},
        {ValueType::Text, kClassText, 12},      {ValueType::Text16, kClassText, 12},
        {ValueType::Memo, kClassMemo, 4},       {ValueType::LayerNumber, kClassLayer, 2},
        {ValueType::Point, kClassNone, 8},      {ValueType::Coord, kClassCoord, 4},
        {ValueType::Rect, kClassNone, 16},      {ValueType::CoordList, kClassNone, 32768},
    };
    for (const Row& row : rows) {
        // The expectations below do not name their row, so the trace adds the type number to a
        // failure message.
        SCOPED_TRACE(T(row.type));
        EXPECT_EQ(DbValueTypeClass(T(row.type)), row.valueClass);
        // The unit conversion bit travels inside the type number and must not change the class.
        EXPECT_EQ(DbValueTypeClass(T(row.type) | kValueUnitConversion), row.valueClass);
        EXPECT_EQ(DbTypeValueSize(T(row.type), 12), row.size);
    }
    // An unknown type number gets the same answers as Raw: no class and size -1.
    EXPECT_EQ(DbValueTypeClass(99), kClassNone);
    EXPECT_EQ(DbTypeValueSize(99, 12), -1);

    // Double and NumericDouble share kClassNumber, so the class alone cannot name the type. The
    // letter decides: 'N' gives NumericDouble and 'F' gives Double.
    EXPECT_EQ(DbValueTypeOfClass(kClassNumber, 'N'), T(ValueType::NumericDouble));
    EXPECT_EQ(DbValueTypeOfClass(kClassNumber, 'F'), T(ValueType::Double));
    EXPECT_EQ(DbValueTypeOfClass(kClassText, 'C'), T(ValueType::Text));
    EXPECT_EQ(DbValueTypeOfClass(kClassMeasure, 'V'), T(ValueType::Float));
    // Raw, Point, Rect and CoordList all have kClassNone, so there is no single type to return.
    EXPECT_EQ(DbValueTypeOfClass(kClassNone, 'V'), -1);
    // Every class that has a type maps back to that class.
    for (std::uint8_t c : {kClassNumber, kClassDate, kClassLogical, kClassText, kClassMemo, kClassLayer,
                           kClassRange, kClassCoord, kClassMeasure, kClassSmall})
        EXPECT_EQ(DbValueTypeClass(DbValueTypeOfClass(c, 'N')), c);
}

TEST(ValueTypes, PropertyTypesAndNumericTypes)
{
    const std::pair<int, ValueType> rows[] = {
        {0, ValueType::Text},   {1, ValueType::LayerNumber}, {10, ValueType::Text},  {11, ValueType::Int32},
        {15, ValueType::Float}, {17, ValueType::Text},       {18, ValueType::Float}, {19, ValueType::Point},
        {21, ValueType::Coord}, {22, ValueType::Rect},       {26, ValueType::Coord}, {27, ValueType::Int16},
        {28, ValueType::Point}, {30, ValueType::CoordList},  {46, ValueType::Int16}, {47, ValueType::Text},
        {51, ValueType::Own},   {52, ValueType::Text},       {53, ValueType::Own},   {54, ValueType::Own},
    };
    for (auto [id, type] : rows)
        EXPECT_EQ(DbPropertyType(id), type) << id;
    // The range runs past both ends of the numeric block, so 1 and 7 must be refused while 2 and 6
    // are accepted.
    for (int t = 0; t <= 17; ++t)
        EXPECT_EQ(DbTypeIsNumeric(t), t >= 2 && t <= 6) << t;
}

TEST(ValueStates, BlankOverflowAndPresentByType)
{
    struct Row
    {
        ValueType type;
        std::vector<std::uint8_t> value;
        int state;
    };
    // Blank doubles form a range, not one exact value: 1.2e36 is blank, 4e36 is an ordinary number
    // and 1.0e37 is overflow. The sign counts, so -1.0e36 is present. Zero is blank for a Memo but
    // a real value for a Coord.
    const Row rows[] = {
        {ValueType::Logical, Bytes<std::uint8_t>(0xFF), -2},
        {ValueType::Logical, Bytes<std::uint8_t>(1), 1},
        {ValueType::Int16, Bytes<std::int16_t>(kBlankInt16), -2},
        {ValueType::Int16, Bytes<std::int16_t>(-32767 + 1), 1},
        {ValueType::Int32, Bytes<std::int32_t>(kBlankInt32), -2},
        {ValueType::Coord, Bytes<std::int32_t>(kBlankInt32), -2},
        {ValueType::Coord, Bytes<std::int32_t>(0), 1},
        {ValueType::Float, Bytes<float>(1.0e36f), -2},
        {ValueType::Float, Bytes<float>(2.5f), 1},
        {ValueType::Double, Bytes<double>(1.2e36), -2},
        {ValueType::Double, Bytes<double>(1.0e37), -3},
        {ValueType::NumericDouble, Bytes<double>(4e36), 1}, // between the two ranges
        {ValueType::NumericDouble, Bytes<double>(-1.0e36), 1},
        {ValueType::Date, Bytes<std::int32_t>(-1), -2},
        {ValueType::Date, Bytes<std::int32_t>(2451545), 1},
        {ValueType::Text, {0}, -2},
        {ValueType::Text10, {'A', 0}, 1},
        {ValueType::Memo, Bytes<std::int32_t>(0), -2},
        {ValueType::Rect, Bytes<std::int32_t>(0), -1},
        {ValueType::Raw, {}, 1},
        {ValueType::Point, Bytes<std::int64_t>(0), 1},
        {ValueType::Text16, {0}, 1},
        {ValueType::Double, Bytes<float>(1.0f), -1}, // too short for a double
    };
    for (const Row& row : rows)
        EXPECT_EQ(DbValueState(T(row.type), row.value), row.state) << T(row.type);
    EXPECT_EQ(DbValueState(99, Bytes<int>(0)), -1);
    // Expression types are mapped first: a number arrives as a double, a text as a text.
    EXPECT_EQ(DbValueState(static_cast<int>(ExprType::Number), Bytes<double>(1e36), kStateExprType), -2);
    EXPECT_EQ(DbValueState(static_cast<int>(ExprType::Character), std::vector<std::uint8_t>{'x', 0},
                           kStateExprType),
              1);
    // The bytes hold a good double, yet an Error expression maps to no value type, so the answer
    // is -1.
    EXPECT_EQ(DbValueState(static_cast<int>(ExprType::Error), Bytes<double>(1), kStateExprType), -1);
}

TEST(ValueStates, BlankValuesReadAsBlankAndNeedTheirRoom)
{
    for (ValueType type :
         {ValueType::Logical, ValueType::Int16, ValueType::Int32, ValueType::Float, ValueType::Double,
          ValueType::NumericDouble, ValueType::Date, ValueType::Text, ValueType::Memo, ValueType::Coord}) {
        std::array<std::uint8_t, 8> buffer{};
        // Zero bytes already read as blank for Text and Memo. The filler makes the check below
        // fail if nothing was written.
        buffer.fill(0x55);
        const int size = DbBlankValueOfType(T(type), buffer);
        ASSERT_GE(size, 0) << T(type);
        EXPECT_EQ(DbValueState(T(type), buffer), -2) << T(type);
        // Text returns 0, and 0 - 1 cast to size_t would ask for an enormous vector.
        if (size > 0) {
            std::vector<std::uint8_t> small(static_cast<std::size_t>(size - 1));
            EXPECT_EQ(DbBlankValueOfType(T(type), small), -1) << T(type);
        }
    }
    std::array<std::uint8_t, 16> buffer{};
    // Sixteen bytes would hold a Rect, so the -1 comes from the type having no blank value, not
    // from lack of room.
    EXPECT_EQ(DbBlankValueOfType(T(ValueType::Rect), buffer), -1);
    EXPECT_EQ(DbBlankValueOfType(T(ValueType::Raw), buffer), -1);
    EXPECT_EQ(DbBlankValueOfType(T(ValueType::Text), {}), 0); // a text needs no room
}

TEST(AccessStatus, ResultsByUse)
{
    MapDatabase db;
    // Each array is indexed by the status number. Status 2 is where reads and queries part, -2
    // against -3, while a write counts both 1 and 2 as success.
    const std::pair<StatusUse, std::array<int, 4>> rows[] = {
        {StatusUse::Read, {-1, -2, -2, 0}},
        {StatusUse::ValueQuery, {-1, -2, -3, 0}},
        {StatusUse::WriteQuery, {-1, -2, -3, 0}},
        {StatusUse::Write, {-1, 0, 0, 0}},
    };
    for (const auto& [use, results] : rows)
        for (int s = 0; s < 4; ++s) {
            // DbStatusResult takes the status from the database, so it must be set before each
            // check.
            DbSetStatus(db, static_cast<DbStatus>(s));
            EXPECT_EQ(DbGetStatus(db), static_cast<DbStatus>(s));
            EXPECT_EQ(DbStatusResult(db, use), results[static_cast<std::size_t>(s)])
                << static_cast<int>(use) << " " << s;
        }
}

TEST(NumberText, FormsByDecimalsAndSpecialValues)
{
    // Zero decimals means as many as needed, not a whole number.
    EXPECT_EQ(DbNumberText(12.5, 0, false, 32), "12.5");
    EXPECT_EQ(DbNumberText(12.5, 2, false, 32), "12.50");
    EXPECT_EQ(DbNumberText(1.0 / 3.0, 0, false, 32), "0.3333333333333");
    // The float arrives widened to double, about 0.33333334327. The true argument limits it to six
    // digits, which hides the widening error.
    EXPECT_EQ(DbNumberText(1.0f / 3.0f, 0, true, 32), "0.333333");
    EXPECT_EQ(DbNumberText(-7, 0, false, 32), "-7");
    EXPECT_EQ(DbNumberText(1.0e36, 2, false, 32), "");
    // Overflow fills the room with stars: 11 bytes leave 10 characters beside the terminator.
    EXPECT_EQ(DbNumberText(1.0e37, 2, false, 11), "**********");
    EXPECT_EQ(DbNumberText(123456.789, 3, false, 6), "12345"); // cut to the buffer
    EXPECT_EQ(DbNumberText(1.0, 0, false, 0), "");
}

} // namespace
