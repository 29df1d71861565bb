/*
 * Tests the polygon overlay sweep, first on small shapes with hand-computed answers, then against
 * GEOS on seeded random shapes and on county outlines read from a text file. The usual path is to
 * create two stores, add features under input numbers, sort the source, split it into the second
 * store, and then ask that store for areas, lengths or result parts. Overlay runs this path for
 * two features, and the tests that need other inputs or a failing step drive the calls themselves.
 * The GEOS comparisons allow a tolerance because crossings are rounded to whole map units.
 */
#include "geometry/edgestore.h"
#include "geometry/sweep.h"
#include "geometry_fixture.h"
#include "messages/geometry.h"
#include "testsupport/geos.h"

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

class Sweep : public GeometryTest
{
};

// The ring lists each corner once and does not repeat the first, since adding a region supplies
// the closing edge. The corners run up the left side, along the top and down the right.
ShapeList Square(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    const std::vector<MapPoint> ring[] = {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}};
    return ShapeFromParts(ring);
}

/// Two features as inputs 0 and 1 of a store, split.
struct Overlay
{
    EdgeStore source, split;

    // Does all the work up front, so the query methods can be called in any order on the finished
    // split store. The second feature is added as a region, and the first may be a line. EXPECT is
    // used instead of ASSERT because ASSERT returns from the enclosing function, which does not
    // compile in a constructor or in a method that returns a value.
    Overlay(const ShapeList& a, bool aIsLine, const ShapeList& b)
    {
        EXPECT_EQ(SwpEdgeStoreCreate(source), 0);
        EXPECT_EQ(SwpEdgeStoreCreate(split), 0);
        EXPECT_EQ(SwpAddFeature(source, a, aIsLine, 0), 0);
        EXPECT_EQ(SwpAddFeature(source, b, false, 1), 0);
        SwpSortEdges(source);
        EXPECT_EQ(SwpSplitEdges(source, split), 0);
    }

    double Area(SweepMode mode)
    {
        // A real area cannot be -1, so a call that fails without writing its output shows up in
        // the caller's comparison too.
        double area = -1;
        EXPECT_EQ(SwpResultArea(split, mode, area), 0);
        return area;
    }

    double Length(SweepMode mode)
    {
        double length = -1;
        EXPECT_EQ(SwpResultLength(split, mode, length), 0);
        return length;
    }

    ShapeList Parts(SweepMode mode)
    {
        ShapeList out;
        // The mode number is printed on failure because a caller may loop over several modes.
        EXPECT_EQ(SwpBuildResultParts(split, mode, out), 0) << static_cast<int>(mode);
        return out;
    }
};

// Edges are stored with the smaller point first, by x and then y, and carry a flag if that turned
// them round. In the triangle, the side from (10,5) to (10,2) becomes (10,2)-(10,5), reversed. The
// same points added as a line give two edges instead of three, because a line gets no closing
// edge, hence 3 + 2 = 5.
TEST(EdgeStore, FillsRegionsAndLinesAndPutsEdgesInOrder)
{
    EdgeStore store;
    ASSERT_EQ(SwpEdgeStoreCreate(store), 0);
    const std::vector<MapPoint> triangle[] = {{{0, 0}, {10, 5}, {10, 2}}};
    ASSERT_EQ(SwpAddFeature(store, ShapeFromParts(triangle), false, 0), 0);
    ASSERT_EQ(store.edges.size(), 3u);
    EXPECT_EQ(store.edges[0], (EdgeRecord{{0, 0}, {10, 2}, 0, kEdgeReversed})); // the closing edge first
    EXPECT_EQ(store.edges[2], (EdgeRecord{{10, 2}, {10, 5}, 0, kEdgeReversed}));
    ASSERT_EQ(SwpAddFeature(store, ShapeFromParts(triangle), true, 1), 0);
    EXPECT_EQ(store.edges.size(), 5u);
    EXPECT_EQ(store.lineFlag[1], 1);
    SwpSortEdges(store);
    // Three edges now start at (0,0): two from input 0 and one from input 1. The tie is broken by
    // input number, so index 1 still belongs to input 0 and index 2 to input 1.
    EXPECT_EQ(store.edges[1].input, 0); // same first point: by input
    EXPECT_EQ(store.edges[2].input, 1);
}

TEST_F(Sweep, AnOverfullStoreRefusesTheWholeFeature)
{
    EdgeStore store;
    ASSERT_EQ(SwpEdgeStoreCreate(store), 0);
    std::vector<MapPoint> line;
    // A line of N points has N - 1 edges, so this leaves exactly one free place in the store.
    for (std::int32_t i = 0; i < kEdgeStoreCapacity; ++i)
        line.push_back({i, i % 7});
    const std::vector<MapPoint> parts[] = {line};
    ASSERT_EQ(SwpAddFeature(store, ShapeFromParts(parts), true, 0), 0);
    EXPECT_EQ(store.edges.size(), kEdgeStoreCapacity - 1u);
    // The square needs four places and one is free. The add must fail as a whole, without storing
    // the one edge that would fit, which the unchanged size below confirms.
    EXPECT_EQ(SwpAddFeature(store, Square(0, 0, 1, 1), false, 1), -1);
    EXPECT_EQ(ErrCodeFull(), (ErrorCode{4197}));
    // The same code 4197 is also reported for a split that does not settle, so the detail text is
    // what tells the two failures apart.
    EXPECT_EQ(ErrGetInfo().detailText, MsgText(kMsgEdgeStoreFull));
    EXPECT_EQ(store.edges.size(), kEdgeStoreCapacity - 1u);
}

// The squares share the 5 by 5 corner from (5,5) to (10,10). That gives 25 for the intersection,
// 100 + 100 - 25 = 175 for the union and 100 - 25 = 75 for the difference. The union outline has
// three corners from each square plus the two crossings at (5,10) and (10,5), so 8 points.
TEST_F(Sweep, TwoSquaresOverlappingInACorner)
{
    Overlay o(Square(0, 0, 10, 10), false, Square(5, 5, 15, 15));
    // Both bits must be set, not just one of them. The parentheses are needed because == binds
    // tighter than & and |.
    EXPECT_EQ(o.split.status & (kStoreTouches | kStoreSplit), kStoreTouches | kStoreSplit);
    EXPECT_DOUBLE_EQ(o.Area(SweepMode::Intersection), 25.0);
    EXPECT_DOUBLE_EQ(o.Area(SweepMode::Union), 175.0);
    EXPECT_DOUBLE_EQ(o.Area(SweepMode::Difference), 75.0);
    EXPECT_DOUBLE_EQ(o.Area(SweepMode::Input0), 100.0);
    const ShapeList overlap = o.Parts(SweepMode::Intersection);
    ASSERT_EQ(ShapePartCount(overlap), 1);
    EXPECT_EQ(ShapeParts(overlap)[0].points.size(), 4u);
    EXPECT_EQ(ShapeParts(o.Parts(SweepMode::Union))[0].points.size(), 8u);
}

TEST_F(Sweep, ALineThroughASquareHasTenInside)
{
    const std::vector<MapPoint> line[] = {{{-5, 5}, {15, 5}}};
    // The line is 20 long, and the square covers x from 0 to 10. That leaves 10 inside and two
    // outside pieces of 5, one on each side, which must come back as separate parts.
    Overlay o(ShapeFromParts(line), true, Square(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(o.Length(SweepMode::LineInside), 10.0);
    EXPECT_DOUBLE_EQ(o.Length(SweepMode::LineOutside), 10.0);
    EXPECT_EQ(ShapePartCount(o.Parts(SweepMode::LineOutside)), 2);
    // This line follows the left side for 10 and the top for 4, so all 14 units lie on the
    // boundary.
    const std::vector<MapPoint> along[] = {{{0, 0}, {0, 10}, {4, 10}}};
    Overlay side(ShapeFromParts(along), true, Square(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(side.Length(SweepMode::LineInside), 14.0); // a line on the boundary is inside
    EXPECT_DOUBLE_EQ(side.Length(SweepMode::LineOutside), 0.0);
}

TEST_F(Sweep, SharedSidesAndRepeatedEdges)
{
    Overlay adjacent(Square(0, 0, 10, 10), false, Square(10, 0, 20, 10));
    // The side at x = 10 belongs to both squares. It must drop out of the union outline, giving
    // one part, and must not produce an intersection of zero width.
    EXPECT_TRUE(adjacent.split.status & kStoreShared);
    EXPECT_DOUBLE_EQ(adjacent.Area(SweepMode::Union), 200.0);
    EXPECT_DOUBLE_EQ(adjacent.Area(SweepMode::Intersection), 0.0);
    const ShapeList one = adjacent.Parts(SweepMode::Union);
    ASSERT_EQ(ShapePartCount(one), 1);
    EXPECT_EQ(ShapeParts(one)[0].points.size(), 6u); // the shared side's ends stay as vertices

    EdgeStore twice, split;
    ASSERT_EQ(SwpEdgeStoreCreate(twice), 0);
    ASSERT_EQ(SwpEdgeStoreCreate(split), 0);
    ASSERT_EQ(SwpAddFeature(twice, Square(0, 0, 10, 10), false, 0), 0);
    // The same square is added again under the same input number. With different numbers the
    // matching edges would count as shared sides instead of cancelling.
    ASSERT_EQ(SwpAddFeature(twice, Square(0, 0, 10, 10), false, 0), 0);
    SwpSortEdges(twice);
    ASSERT_EQ(SwpSplitEdges(twice, split), 0);
    EXPECT_TRUE(split.edges.empty()); // identical edges of one input cancel
}

TEST_F(Sweep, PairingTellsNestedAndTouchingInputsFromSeparateOnes)
{
    struct Case
    {
        ShapeList a, b;
        int expected;
    };
    // The first pair covers the same x range, 0 to 10, with a gap in y from 10 to 20, so overlap
    // in x alone must not count. The third pair has just the point (10,10) in common, and that is
    // enough for 1.
    const Case cases[] = {
        {Square(0, 0, 10, 10), Square(0, 20, 10, 30), 0},  // one above the other
        {Square(0, 0, 30, 30), Square(10, 10, 20, 20), 1}, // nested
        {Square(0, 0, 10, 10), Square(10, 10, 20, 20), 1}, // touching at a corner
    };
    for (const Case& c : cases) {
        Overlay o(c.a, false, c.b);
        EXPECT_EQ(SwpCheckPairing(o.split), c.expected);
    }
}

TEST_F(Sweep, ManyEdgesSpanningOnePositionNeedNoLimit)
{
    // 900 thin stacked rectangles all span x = 5: the active list grows as needed.
    std::vector<std::vector<MapPoint>> rings;
    for (std::int32_t i = 0; i < 450; ++i)
        rings.push_back({{0, 4 * i}, {0, 4 * i + 2}, {10, 4 * i + 2}, {10, 4 * i}});
    // Each of the 450 rectangles is 10 by 2, area 20, and has two horizontal edges across x = 5,
    // which makes 900 active edges there. The small square reaches from y = -1 to 1 and so meets
    // just the first rectangle, over 6 by 1.
    Overlay o(ShapeFromParts(rings), false, Square(2, -1, 8, 1));
    EXPECT_DOUBLE_EQ(o.Area(SweepMode::Input0), 450 * 20.0);
    EXPECT_DOUBLE_EQ(o.Area(SweepMode::Intersection), 6.0);
}

// The ring's two diagonals cross at (5,5), so it is not a valid simple polygon. No particular area
// is required: the test accepts either a non-negative result or a failure that leaves an error
// code, and rejects a failure that records nothing.
TEST_F(Sweep, ASelfCrossingRingGivesAResultOrAnError)
{
    const std::vector<MapPoint> bowtie[] = {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}};
    Overlay o(ShapeFromParts(bowtie), false, Square(2, 2, 8, 8));
    double area = -1;
    const int result = SwpResultArea(o.split, SweepMode::Union, area);
    if (result == 0)
        EXPECT_GE(area, 0.0);
    else
        EXPECT_NE(ErrCode(), 0);
    ShapeList parts;
    const int built = SwpBuildResultParts(o.split, SweepMode::Intersection, parts);
    EXPECT_TRUE(built == 0 || ErrCode() != 0);
}

TEST_F(Sweep, AnUnclosedRingResultRecordsItsError)
{
    EdgeStore store;
    ASSERT_EQ(SwpEdgeStoreCreate(store), 0);
    const std::vector<MapPoint> open[] = {{{0, 0}, {10, 0}, {10, 10}}};
    ASSERT_EQ(SwpAddFeature(store, ShapeFromParts(open), true, 0), 0);
    // Clearing the flag makes the builder treat the two edges as a region's outline. No edge leads
    // from (10,10) back to (0,0), so the ring cannot be closed. The store goes to the builder
    // without a split, as its edges do not cross.
    store.lineFlag[0] = 0; // the edges of a line read as a region
    SwpSortEdges(store);
    ShapeList out;
    EXPECT_EQ(SwpBuildResultParts(store, SweepMode::Input0, out), -1);
    EXPECT_EQ(ErrGetInfo().detailText, MsgText(kMsgRingNotClosed));
}

// --- Against GEOS ---------------------------------------------------------------------------

constexpr std::int32_t kCell = 1000;

/// A random union of grid cells: shared edges, touching corners and holes come naturally.
ShapeList CellRegion(GeosJudge& judge, std::mt19937& rng, int grid, std::int32_t offset)
{
    std::bernoulli_distribution pick(0.45);
    const GEOSGeometry* region = judge.Keep(GEOSGeom_createEmptyPolygon_r(judge.Context()));
    for (int i = 0; i < grid; ++i)
        for (int j = 0; j < grid; ++j)
            if (pick(rng))
                region = judge.Union(
                    region, judge.Region(Square(offset + i * kCell, offset + j * kCell,
                                                offset + (i + 1) * kCell, offset + (j + 1) * kCell)));
    return judge.Rings(region);
}

/// A random star-shaped ring with a star-shaped hole, vertices on a half-cell grid.
ShapeList StarRegion(std::mt19937& rng, MapPoint centre, double radius)
{
    std::uniform_real_distribution<double> r(0.55, 1.0);
    auto star = [&](double scale, int n, bool reverse) {
        std::vector<MapPoint> ring;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * k / n;
            const double d = radius * scale * r(rng);
            // Rounds to the nearest multiple of 500, so 1260 / 500 = 2.52 becomes 3 and then 1500.
            // Snapped vertices often fall on cell sides and corners, which produces touching and
            // shared edges.
            const auto snap = [](double v) {
                constexpr std::int32_t kHalfCell = kCell / 2;
                return static_cast<std::int32_t>(std::lround(v / kHalfCell) * kHalfCell);
            };
            const MapPoint p{centre.x + snap(d * std::cos(a)), centre.y + snap(d * std::sin(a))};
            // Two neighbouring vertices can snap to the same point, and pushing both would create
            // an edge of zero length.
            if (ring.empty() || !(ring.back() == p))
                ring.push_back(p);
        }
        if (reverse)
            std::reverse(ring.begin(), ring.end());
        return ring;
    };
    // Elements of a braced list are evaluated left to right, so the outer ring takes its random
    // numbers before the hole does. The hole runs in the opposite direction to the outer ring.
    const std::vector<MapPoint> parts[] = {star(1.0, 11, false), star(0.3, 5, true)};
    return ShapeFromParts(parts);
}

double Perimeter(GeosJudge& judge, const GEOSGeometry* g)
{
    return judge.Length(judge.Boundary(g));
}

/// Every mode of the sweep against GEOS for one pair of regions.
void ExpectRegionModesAgree(GeosJudge& judge, const ShapeList& a, const ShapeList& b)
{
    const GEOSGeometry* ga = judge.Region(a);
    const GEOSGeometry* gb = judge.Region(b);
    // Rounding a crossing can shift the boundary by about a unit, which changes the area by about
    // the boundary's length. For two single cells this allows 4000 + 4000 + 1 = 8001 against areas
    // of 1,000,000.
    const double tolerance = Perimeter(judge, ga) + Perimeter(judge, gb) + 1.0;
    Overlay o(a, false, b);
    // Pairs each mode with the GEOS geometry it should reproduce. The two Input modes should
    // return the original regions, which shows that splitting loses nothing of either input.
    const struct
    {
        SweepMode mode;
        const GEOSGeometry* expected;
    } areas[] = {
        {SweepMode::Intersection, judge.Intersection(ga, gb)},
        {SweepMode::Difference, judge.Difference(ga, gb)},
        {SweepMode::Union, judge.Union(ga, gb)},
        {SweepMode::Input0, ga},
        {SweepMode::Input1, gb},
    };
    for (const auto& c : areas) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_NEAR(o.Area(c.mode), judge.Area(c.expected), tolerance);
        const GEOSGeometry* built = judge.Region(o.Parts(c.mode));
        // Equal areas do not prove equal shapes, since a part could be in the wrong place. The
        // symmetric difference measures everything covered by just one of the two.
        EXPECT_LE(judge.Area(judge.SymDifference(built, c.expected)), tolerance);
    }
    // Mode 0 keeps every edge but the boundary both inputs share.
    const GEOSGeometry* shared = judge.Intersection(judge.Boundary(ga), judge.Boundary(gb));
    // A shared stretch is counted once in each perimeter, so it is taken off twice. Two cells of
    // side 1000 with a common side give 4000 + 4000 - 2 * 1000 = 6000. Length is less sensitive to
    // rounding than area, hence the tighter tolerance.
    EXPECT_NEAR(o.Length(SweepMode::All),
                Perimeter(judge, ga) + Perimeter(judge, gb) - 2 * judge.Length(shared), tolerance / 100);
}

void ExpectLineModesAgree(GeosJudge& judge, const std::vector<MapPoint>& line, const ShapeList& region)
{
    const GEOSGeometry* gl = judge.Line(line);
    const GEOSGeometry* gr = judge.Region(region);
    const std::vector<std::vector<MapPoint>> parts = {line};
    Overlay o(ShapeFromParts(parts), true, region);
    // Allows two units for each edge after the split, because every cut can move an end point
    // slightly and so change the length.
    const double tolerance = 2.0 * static_cast<double>(o.split.edges.size());
    EXPECT_NEAR(o.Length(SweepMode::LineInside), judge.Length(judge.Intersection(gl, gr)), tolerance);
    EXPECT_NEAR(o.Length(SweepMode::LineOutside), judge.Length(judge.Difference(gl, gr)), tolerance);
    EXPECT_NEAR(o.Length(SweepMode::Input0), judge.Length(gl), tolerance);
    // Measures the built parts point by point, so the part builder is checked separately from the
    // length query. Converting to double before subtracting avoids 32-bit overflow.
    double built = 0;
    const ShapeList inside = o.Parts(SweepMode::LineInside);
    for (const ShapePart& part : ShapeParts(inside))
        for (std::size_t i = 1; i < part.points.size(); ++i)
            built += std::hypot(double(part.points[i].x) - part.points[i - 1].x,
                                double(part.points[i].y) - part.points[i - 1].y);
    EXPECT_NEAR(built, judge.Length(judge.Intersection(gl, gr)), tolerance);
}

TEST_F(Sweep, SeededRandomRegionsAgreeWithGeosInEveryMode)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        GeosJudge judge;
        std::mt19937 rng(seed);
        const ShapeList cells = CellRegion(judge, rng, 6, 0);
        // Odd seeds use a second cell region: shifted by a full cell for seeds 1, 5, 9 and so on,
        // so that sides coincide, or by half a cell for 3, 7, 11, so that they cross mid-side.
        // Even seeds use a star. The first region is built in its own statement so that its random
        // draws come first.
        const ShapeList other = seed % 2 ? CellRegion(judge, rng, 6, kCell / (seed % 4 == 1 ? 1 : 2))
                                         : StarRegion(rng, {3 * kCell, 3 * kCell}, 3.2 * kCell);
        ExpectRegionModesAgree(judge, cells, other);
        ExpectRegionModesAgree(judge, StarRegion(rng, {3 * kCell, 3 * kCell}, 3 * kCell),
                               StarRegion(rng, {4 * kCell, 3 * kCell}, 3 * kCell));
    }
}

TEST_F(Sweep, SeededRandomLinesAgreeWithGeos)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        GeosJudge judge;
        std::mt19937 rng(seed);
        // Lines that run left to right never retrace themselves (retraced edges of one input
        // cancel); on the grid they run along the cells' sides.
        std::uniform_int_distribution<std::int32_t> coord(-kCell, 7 * kCell), step(1, 2);
        std::vector<MapPoint> line;
        std::int32_t x = -kCell;
        // The step is 666 or 1333 after integer division, so x strictly increases. Every third
        // seed instead uses x = (k - 1) * 1000 and cuts y down to a multiple of 1000, toward zero,
        // so 6999 becomes 6000.
        for (int k = 0; k < 12; ++k, x += step(rng) * kCell * 2 / 3)
            line.push_back(seed % 3 == 0 ? MapPoint{(k - 1) * kCell, coord(rng) / kCell * kCell}
                                         : MapPoint{x, coord(rng)});
        ExpectLineModesAgree(judge, line, CellRegion(judge, rng, 6, 0));
    }
}

// --- Real data ---------------------------------------------------------------------------------

std::map<std::string, ShapeList> ReadCounties()
{
    std::ifstream in(std::string(TAVOR_SOURCE_DIR) + "/map/geometry/tests/data/counties.txt");
    EXPECT_TRUE(in.good());
    std::map<std::string, std::vector<std::vector<MapPoint>>> rings;
    std::string line, current;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word.empty() || word[0] == '#')
            continue;
        if (word == "county") {
            words >> current;
        } else if (word == "ring") {
            rings[current].emplace_back();
        } else {
            const std::int32_t x = std::stoi(word);
            std::int32_t y = 0;
            words >> y;
            rings[current].back().push_back({x, y});
        }
    }
    std::map<std::string, ShapeList> shapes;
    for (const auto& [fips, parts] : rings)
        shapes[fips] = ShapeFromParts(parts);
    return shapes;
}

TEST_F(Sweep, NeighbouringCountiesAgreeWithGeos)
{
    const auto counties = ReadCounties();
    ASSERT_EQ(counties.size(), 10u);
    // These pairs name ten different ids, matching the count above, and at() throws if one is
    // missing from the data.
    const std::pair<const char*, const char*> neighbours[] = {
        {"10001", "10003"}, {"10001", "10005"}, {"20001", "20011"}, {"20003", "20107"},
        {"20059", "20121"}, {"20003", "20031"}, {"20001", "20003"}};
    GeosJudge judge;
    for (const auto& [a, b] : neighbours) {
        SCOPED_TRACE(std::string(a) + " " + b);
        ExpectRegionModesAgree(judge, counties.at(a), counties.at(b));
    }
}

TEST_F(Sweep, ATaggedUnionOfCountiesAgreesWithGeos)
{
    const auto counties = ReadCounties();
    GeosJudge judge;
    EdgeStore store, split;
    ASSERT_EQ(SwpEdgeStoreCreate(store), 0);
    ASSERT_EQ(SwpEdgeStoreCreate(split), 0);
    const GEOSGeometry* expected = judge.Keep(GEOSGeom_createEmptyPolygon_r(judge.Context()));
    double perimeters = 0;
    std::uint8_t tag = 0;
    for (const auto& [fips, shape] : counties) {
        // Searching backwards from position 0 can match only at the start, so this keeps ids that
        // begin with 20.
        if (fips.rfind("20", 0) != 0)
            continue;
        // Each county gets its own input number, taking the overlay beyond two inputs. Under one
        // number, the identical edges of neighbours would cancel as repeats before the union was
        // formed.
        ASSERT_EQ(SwpAddFeature(store, shape, false, tag++), 0);
        expected = judge.Union(expected, judge.Region(shape));
        perimeters += Perimeter(judge, judge.Region(shape));
    }
    SwpSortEdges(store);
    ASSERT_EQ(SwpSplitEdges(store, split), 0);
    double area = 0;
    ASSERT_EQ(SwpResultArea(split, SweepMode::Union, area), 0);
    EXPECT_NEAR(area, judge.Area(expected), perimeters);
    ShapeList merged;
    ASSERT_EQ(SwpBuildResultParts(split, SweepMode::Union, merged), 0);
    EXPECT_LE(judge.Area(judge.SymDifference(judge.Region(merged), expected)), perimeters);
}

// Rounding a crossing to map units can make a new contact, which the next round cuts: three lines
// whose first crossing, rounded, lands on the third need two rounds. A split allowed only one
// fails with the error rather than leave edges that cross.
TEST_F(Sweep, ASplitThatDoesNotSettleFailsInsteadOfLeavingCrossings)
{
    // The first two lines cross near (2.96, 6.22), which rounds to (3,6). The rest of the second
    // line, now from (3,6) to (9,10), passes exactly through (6,8), where the third line starts.
    // Before rounding it passed above that point, at y = 8.125.
    const std::vector<MapPoint> lines[][1] = {{{{5, 5}, {0, 8}}}, {{{1, 5}, {9, 10}}}, {{{6, 8}, {9, 9}}}};
    EdgeStore source, split;
    ASSERT_EQ(SwpEdgeStoreCreate(source), 0);
    ASSERT_EQ(SwpEdgeStoreCreate(split), 0);
    for (std::size_t i = 0; i < std::size(lines); ++i)
        ASSERT_EQ(SwpAddFeature(source, ShapeFromParts(lines[i]), true, static_cast<std::uint8_t>(i % 2)), 0);
    SwpSortEdges(source);
    ErrReset();
    // The last argument limits the split to one round, which makes the cut at (3,6) but leaves the
    // new contact at (6,8) uncut.
    EXPECT_EQ(SwpSplitEdges(source, split, 1), -1);
    EXPECT_EQ(ErrCodeFull().value, 4197);
    EXPECT_EQ(ErrGetInfo().detailText, MsgText(kMsgSweepNotSettled));
    ErrReset();
    // The failed attempt used this store, so it is emptied before the retry. The source is reused
    // as it is, and the default limit is enough for the split to settle.
    SwpEdgeStoreClear(split);
    EXPECT_EQ(SwpSplitEdges(source, split), 0);
    EXPECT_EQ(ErrCodeFull().value, 0);
}

} // namespace
