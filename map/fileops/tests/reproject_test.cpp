// Feature coordinates converted between latitude / longitude and UTM through the coordinate-system
// kit and the projection library, against the stated tolerances.
#include "fileops/reproject.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

/// Tolerance of a round trip, in millionths of a degree.
constexpr std::int32_t kRoundTripTolerance = 20;

class Reproject : public testing::Test
{
protected:
    void SetUp() override
    {
        CrdKitStart(TAVOR_SYSTEM_DIR);
        Setup("LL", ll_);
        Setup("UTM16N", utm_);
    }

    static void Setup(const char* name, ProjectionObject& proj)
    {
        CoordSysDef def;
        ASSERT_EQ(CrdParseName(name, def), 0) << name;
        ASSERT_EQ(CrdSetupProjection(def, proj), 0) << name;
    }

    ProjectionObject ll_;
    ProjectionObject utm_;
};

ShapeList TwoRings()
{
    // A county-sized ring around Atlanta and a small hole, in millionths of a degree.
    const std::vector<std::vector<MapPoint>> rings = {
        {{-84500000, 33000001},
         {-84000000, 33000001},
         {-84000000, 34123457},
         {-84500000, 34123457},
         {-84500000, 33000001}},
        {{-84300000, 33500000}, {-84200000, 33500000}, {-84200000, 33600000}, {-84300000, 33500000}},
    };
    return ShapeFromParts(rings);
}

TEST_F(Reproject, LatLonToUtmAndBackStaysWithinTolerance)
{
    const ShapeList original = TwoRings();
    ShapeList shape = original;
    ASSERT_TRUE(SdbConvertShape(ll_, shape, utm_));
    EXPECT_EQ(shape.cells[0], original.cells[0]) << "part headers are kept";
    // Atlanta lies near 740 km east, 3650 km north in zone 16.
    EXPECT_NEAR(shape.cells[1].x, 735000, 15000);
    EXPECT_NEAR(shape.cells[1].y, 3654000, 15000);
    ASSERT_TRUE(SdbConvertShape(utm_, shape, ll_));
    for (std::size_t i = 0; i < shape.cells.size(); ++i) {
        EXPECT_LE(std::abs(shape.cells[i].x - original.cells[i].x), kRoundTripTolerance) << i;
        EXPECT_LE(std::abs(shape.cells[i].y - original.cells[i].y), kRoundTripTolerance) << i;
    }
}

TEST_F(Reproject, APointInTheSameSystemDoesNotDrift)
{
    ShapeList shape = ShapeFromParts(std::vector<std::vector<MapPoint>>{{{-84000000, 33000001}}});
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(SdbConvertShape(ll_, shape, ll_));
    EXPECT_EQ(shape.cells[1], (MapPoint{-84000000, 33000001}));
}

TEST_F(Reproject, EveryPointIsTriedAndAFailureIsReported)
{
    // A point a quarter of the globe from the zone's meridian fails; the points after it are
    // still converted.
    ShapeList shape = ShapeFromParts(
        std::vector<std::vector<MapPoint>>{{{-84000000, 33000000}, {3000000, 0}, {-85000000, 34000000}}});
    EXPECT_FALSE(SdbConvertShape(ll_, shape, utm_));
    EXPECT_NEAR(shape.cells[3].x, 684709, 100);
    EXPECT_NEAR(shape.cells[3].y, 3763000, 5000);
}

} // namespace
