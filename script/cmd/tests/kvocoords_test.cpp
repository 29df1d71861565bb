// The script and map forms of coordinates: exact round trips and the malformed arrays that must be
// refused before anything is read past their count.
#include "kvocoords.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

TEST(KvoCoords, ScriptFormRoundTripsExactly)
{
    // Two parts: three points (with values that are not exact in binary) and two points at the
    // ends of the 32-bit range.
    const std::vector<double> script{2,         3, -122.419416, 37.774929,    0.000001, -0.000001, 33.000001,
                                     44.123456, 2, 2147.483647, -2147.483647, -0.5,     1e-6};
    const auto shape = KvoShapeFromScript(script);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->cells[0].x, 2);
    EXPECT_EQ(shape->cells[0].y, 3);
    EXPECT_EQ(shape->cells[1].x, -122419416);
    EXPECT_EQ(shape->cells[3].x, 33000001);
    EXPECT_EQ(shape->cells[4].y, 2);
    EXPECT_EQ(shape->cells[5].x, 2147483647);
    ASSERT_EQ(KvoShapeScriptSize(shape->cells), script.size());
    std::vector<double> back(script.size());
    ASSERT_TRUE(KvoShapeToScript(shape->cells, back));
    const auto again = KvoShapeFromScript(back);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cells.size(), shape->cells.size());
    for (std::size_t i = 0; i < shape->cells.size(); ++i) {
        EXPECT_EQ(again->cells[i].x, shape->cells[i].x) << i;
        EXPECT_EQ(again->cells[i].y, shape->cells[i].y) << i;
    }
    // Every 32-bit coordinate comes back as itself through the script's double.
    for (const std::int32_t v : {0, 1, -1, 33000001, 999999999, -2147483647, 2147483647, 123456789})
        EXPECT_EQ(KvoScriptToMap(KvoMapToScript(v)), v);
}

TEST(KvoCoords, MalformedArraysAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> cases{
        {},                 // nothing
        {0},                // no part
        {-1, 1, 0, 0},      // a negative part count
        {1.5, 1, 0, 0},     // a count that is not whole
        {2, 1, 0, 0},       // two parts claimed, data for one
        {1, 3, 0, 0, 1, 1}, // three points claimed, data for two
        {1, 1, nan, 0},     // a coordinate that is not a number
        {1, 1, 5000, 0},    // a coordinate beyond 32 bits of map units
        {1, -2, 0, 0},      // a negative point count
        {1, 1e9, 0, 0},     // a point count beyond the coordinate buffer
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE(KvoShapeFromScript(cases[i])) << "case " << i;
    // Data beyond the count is not read: the same array with a shorter span fails.
    const std::vector<double> full{1, 2, 0, 0, 1, 1};
    EXPECT_TRUE(KvoShapeFromScript(full));
    EXPECT_FALSE(KvoShapeFromScript(std::span(full).first(5)));
}

TEST(KvoCoords, ScriptSizeCountsEveryDouble)
{
    // One part of three points takes 1 + 1 + 6 doubles; a shorter array is not written.
    const std::vector<MapPoint> cells{{1, 3}, {0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(KvoShapeScriptSize(cells), 8u);
    std::vector<double> small(7, -1.0);
    EXPECT_FALSE(KvoShapeToScript(cells, small));
    EXPECT_EQ(small, std::vector<double>(7, -1.0));
    // A stored shape whose counts run past its cells is not well formed.
    const std::vector<MapPoint> cut{{1, 5}, {0, 0}};
    EXPECT_FALSE(KvoShapeScriptSize(cut));
}
