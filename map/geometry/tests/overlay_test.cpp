// Unions of many regions, segment capsules, rings by side and the prepared point test, judged by
// GEOS and by the plain point test.
#include "geometry/overlay.h"
#include "geometry/pip.h"
#include "geometry_fixture.h"
#include "testsupport/geos.h"

#include <cmath>
#include <random>

namespace {

class Overlay : public GeometryTest
{
};

// The ring runs up the left side first, clockwise with y upward, and does not repeat its first
// vertex at the end.
ShapeList Square(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    const std::vector<MapPoint> ring[] = {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}};
    return ShapeFromParts(ring);
}

/// A random ring around a centre, vertices on a grid of 100 units.
ShapeList Blob(std::mt19937& rng, MapPoint centre, double radius)
{
    // The factor is drawn separately for x and y, so neighbouring vertices can change places in
    // angle and the ring may cross itself.
    std::uniform_real_distribution<double> r(0.5, 1.0);
    std::vector<MapPoint> ring;
    for (int k = 0; k < 13; ++k) {
        const double a = 2 * M_PI * k / 13;
        // The offsets are multiples of 100, so the grid starts at the centre: an offset of 12345.6
        // becomes 12300.
        const MapPoint p{
            centre.x + static_cast<std::int32_t>(std::lround(radius * r(rng) * std::cos(a) / 100) * 100),
            centre.y + static_cast<std::int32_t>(std::lround(radius * r(rng) * std::sin(a) / 100) * 100)};
        // Drops a vertex that rounding has put on top of the previous one, which would make an
        // edge of no length.
        if (ring.empty() || !(ring.back() == p))
            ring.push_back(p);
    }
    const std::vector<MapPoint> parts[] = {ring};
    return ShapeFromParts(parts);
}

TEST_F(Overlay, UnionsOfManyRandomRegionsMatchGeos)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // Each seed starts its own generator, so a failing case can be repeated without running
        // those before it.
        std::mt19937 rng(seed);
        std::uniform_int_distribution<std::int32_t> at(0, 200000);
        std::vector<ShapeList> inputs;
        for (int i = 0; i < 30; ++i)
            inputs.push_back(Blob(rng, {at(rng), at(rng)}, 30000));
        GeosJudge geos;
        // Starts from an empty region so that the loop can add every input in the same way.
        const GEOSGeometry* expected = geos.Region(ShapeFromParts({}));
        for (const ShapeList& s : inputs)
            expected = geos.Union(expected, geos.Region(s));
        ShapeList united;
        ASSERT_EQ(CrdUnionRegions(inputs, united), 0);
        const GEOSGeometry* ours = geos.Region(united);
        // Crossing points are rounded to whole map units: at most a unit's strip along the outline.
        const double tolerance = geos.Length(geos.Boundary(expected));
        // The symmetric difference counts area found in just one of the two results, so missing
        // and surplus pieces both show. An outline 800,000 units long allows 800,000 square units.
        EXPECT_LE(geos.Area(geos.SymDifference(ours, expected)), tolerance);
    }
}

TEST_F(Overlay, AUnionStopsWhenCancelledAndOneInputIsCopied)
{
    const ShapeList a = Square(0, 0, 10, 10), b = Square(5, 5, 15, 15);
    const ShapeList two[] = {a, b};
    ShapeList out;
    // A callback that returns true asks the union to stop, which is reported by a code of its own
    // and not as success.
    EXPECT_EQ(CrdUnionRegions(two, out, [] { return true; }), kOverlayCancelled);
    const ShapeList one[] = {a};
    ASSERT_EQ(CrdUnionRegions(one, out), 0);
    // With nothing to unite, the cells must come out identical, with the same vertices in the same
    // order.
    EXPECT_EQ(out.cells, a.cells);
    // No input at all is a success, and the square left in out by the previous call must be gone.
    ASSERT_EQ(CrdUnionRegions({}, out), 0);
    EXPECT_EQ(ShapePartCount(out), 0);
}

TEST_F(Overlay, ACapsuleHasHalfCirclesAtBothEnds)
{
    const UnitFactors reach{100, 100};
    // Without a length the segment has no direction to place its sides by, so the ring is empty.
    EXPECT_TRUE(CrdSegmentCapsule({0, 0}, {0, 0}, reach, reach, 8).empty());
    const std::vector<MapPoint> ring = CrdSegmentCapsule({0, 0}, {1000, 0}, reach, reach, 3);
    // Three points around each end: the right side, the tip and the left side.
    const std::vector<MapPoint> expected = {{1000, -100}, {1100, 0}, {1000, 100},
                                            {0, 100},     {-100, 0}, {0, -100}};
    EXPECT_EQ(ring, expected);
    GeosJudge geos;
    const UnitFactors wide{10000, 10000};
    // Thirty points to an end mean steps of about 6.2 degrees. Both outlines replace the arcs by
    // chords, but with different steps, so the areas are compared within one per cent.
    const std::vector<MapPoint> fine = CrdSegmentCapsule({0, 0}, {100000, 100000}, wide, wide, 30);
    const std::vector<MapPoint> parts[] = {fine};
    const GEOSGeometry* g =
        geos.Keep(GEOSBuffer_r(geos.Context(), geos.Line({{0, 0}, {100000, 100000}}), 10000, 32));
    EXPECT_NEAR(geos.Area(geos.Region(ShapeFromParts(parts))), geos.Area(g), geos.Area(g) * 0.01);
}

TEST_F(Overlay, RingsAreKeptByTheSideTheirFirstPointLiesOn)
{
    // The first ring starts outside the region and the second inside it, so each value of the flag
    // must pick a different one.
    const std::vector<MapPoint> parts[] = {{{-10, -10}, {-10, 110}, {110, 110}, {110, -10}},
                                           {{10, 10}, {10, 90}, {90, 90}, {90, 10}}};
    const ShapeList band = ShapeFromParts(parts);
    const ShapeList region = Square(0, 0, 100, 100);
    EXPECT_EQ(ShapeParts(CrdRingsBySide(band, region, true)).front().points.front(), (MapPoint{-10, -10}));
    EXPECT_EQ(ShapeParts(CrdRingsBySide(band, region, false)).front().points.front(), (MapPoint{10, 10}));
    // A ring that starts inside leaves nothing when the outside is asked for: an empty shape, not
    // an error.
    EXPECT_EQ(ShapePartCount(CrdRingsBySide(Square(20, 20, 30, 30), region, true)), 0);
}

TEST_F(Overlay, ThePreparedPointTestAgreesWithThePlainOne)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> at(-1000, 31000);
    for (int shape = 0; shape < 20; ++shape) {
        std::vector<ShapeList> blobs;
        // Uniting three blobs can give overlapping outlines joined into one as well as separate
        // parts, so the test meets both.
        for (int i = 0; i < 3; ++i)
            blobs.push_back(Blob(rng, {at(rng), at(rng)}, 8000));
        ShapeList s;
        ASSERT_EQ(CrdUnionRegions(blobs, s), 0);
        const CrdPreparedShape prepared(s);
        for (int i = 0; i < 2000; ++i) {
            const MapPoint p{at(rng) / 100 * 100, at(rng) / 100 * 100}; // on the vertices' grid too
            // Here the two tests need to agree just on inside or outside; their exact codes are
            // compared at the edge midpoints below.
            ASSERT_EQ(prepared.Test(p) != 0, CrdPointInShape(p, s) != 0) << p.x << " " << p.y;
        }
        for (const ShapePart& part : ShapeParts(s))
            for (std::size_t i = 0; i < part.points.size(); ++i) {
                // The modulo joins the last vertex to the first, since the rings do not repeat it.
                const MapPoint a = part.points[i], b = part.points[(i + 1) % part.points.size()];
                ASSERT_EQ(prepared.Test(a), kRingOnVertex);
                // A midpoint on the grid lies on the edge exactly, and counts as inside.
                if ((a.x + b.x) % 2 == 0 && (a.y + b.y) % 2 == 0 && a != b) {
                    const MapPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
                    ASSERT_EQ(prepared.Test(mid), CrdPointInShape(mid, s)) << mid.x << " " << mid.y;
                }
            }
    }
}

} // namespace
