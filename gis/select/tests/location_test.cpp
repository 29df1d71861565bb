// The location engine's geometric tests against GEOS on seeded random multi-part shapes, the
// overlap shares, and dialog and tool runs on the sample counties and states.
#include "db/access.h"
#include "db/fields.h"
#include "db/recedit.h"
#include "display/layers.h"
#include "geometry/mapgeom.h"
#include "messages/select.h"
#include "qel/message.h"
#include "select/location.h"
#include "select/pick.h"
#include "selfixture.h"
#include "sys/units.h"
#include "testsupport/geos.h"

#include <cmath>
#include <random>

namespace {

// A rectangle as a one-part region. The leading pair is no corner: it holds 1 and the number of
// points that follow, here 4. The ring is left open, the first corner not repeated.
ShapeList Box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    return ShapeList{{{1, 4}, {x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}};
}

std::string Text(const ShapeList& shape)
{
    std::string out;
    for (const ShapePart& part : ShapeParts(shape)) {
        out += "[";
        for (MapPoint p : part.points)
            out += std::to_string(p.x) + " " + std::to_string(p.y) + ", ";
        out += "] ";
    }
    return out;
}

TEST(LocationShare, ASharePassesWhenItExceedsAndAWholeOneAlways)
{
    struct Case
    {
        double share, threshold;
        bool passes;
    };
    for (const Case& c : {Case{0.5, 0.5, false}, Case{0.51, 0.5, true}, Case{1.0, 1.0, true},
                          Case{0.999, 1.0, false}, Case{0.0, 0.0, false}, Case{1e-6, 0.0, true}}) {
        SCOPED_TRACE(c.share);
        EXPECT_EQ(LocSharePasses(c.share, c.threshold), c.passes);
    }
}

/// The share of a that lies inside the region b: by area for a region, by length for lines.
double Share(GeosJudge& geos, const GEOSGeometry* a, const GEOSGeometry* b, bool region)
{
    const GEOSGeometry* inside = geos.Intersection(a, b);
    const double part = region ? geos.Area(inside) : geos.Length(inside);
    const double whole = region ? geos.Area(a) : geos.Length(a);
    return whole > 0 ? part / whole : 0;
}

/// The shape with every point moved.
template <typename F> ShapeList Moved(const ShapeList& shape, F move)
{
    std::vector<std::vector<MapPoint>> parts;
    for (const ShapePart& part : ShapeParts(shape)) {
        parts.emplace_back();
        for (MapPoint p : part.points)
            parts.back().push_back(move(p));
    }
    return ShapeFromParts(parts);
}

// The middle argument is the tested shape's type: 0 for a region, 1 for a line, 2 for a point. The
// first box spans x 95 to 105 and the big one ends at 100, so 50 of its 100 square units lie
// inside.
TEST(LocationShare, ATenByTenHalfInsideAHundredByHundredHasHalf)
{
    const ShapeList big = Box(0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(LocOverlapShare(Box(95, 50, 105, 60), 0, big), 0.5);
    EXPECT_DOUBLE_EQ(LocOverlapShare(Box(10, 10, 20, 20), 0, big), 1.0);
    EXPECT_DOUBLE_EQ(LocOverlapShare(Box(200, 10, 220, 20), 0, big), 0.0);
    // The share measures the tested feature, not the reference.
    EXPECT_DOUBLE_EQ(LocOverlapShare(big, 0, Box(95, 50, 105, 60)), 0.005);
    const ShapeList line{{{1, 2}, {50, 50}, {150, 50}}};
    EXPECT_DOUBLE_EQ(LocOverlapShare(line, 1, big), 0.5);
    // A point has neither area nor length; inside the region it counts as wholly inside.
    const ShapeList point{{{1, 1}, {50, 50}}};
    EXPECT_DOUBLE_EQ(LocOverlapShare(point, 2, big), 1.0);
}

TEST(LocationShapes, TheCasesThatCornersAndSamplesMissed)
{
    // A U-shaped region: its notch is outside.
    const ShapeList u{
        {{1, 8}, {0, 0}, {0, 100}, {30, 100}, {30, 30}, {70, 30}, {70, 100}, {100, 100}, {100, 0}}};
    // At y = 60 the notch runs from x 30 to 70. Both ends of this line, at x 10 and 90, lie in the
    // arms, but its middle 40 units lie outside.
    const ShapeList acrossNotch{{{1, 2}, {10, 60}, {90, 60}}};
    const ShapeList inArm{{{1, 2}, {10, 60}, {20, 90}}};
    struct Case
    {
        const char* what;
        ShapeList tested;
        int type;
        std::int32_t reach;
        bool strict;
        bool expected;
    };
    // In the fourth case the near part lies 5 units from the closest edge, more than the reach of
    // 1, so it is near by lying inside. In the fifth the last vertex is 104 - 100 = 4 units away,
    // within 5. In the last the line's rectangle is 4 units above the region's top, but the line
    // itself passes the corner (0, 100) at about 26 units.
    const Case cases[] = {
        {"a line with both ends inside that crosses the notch is not wholly inside", acrossNotch, 1, 0, true,
         false},
        {"a line inside one arm is", inArm, 1, 0, true, true},
        {"the region's rectangle has its corners inside, the region does not",
         ShapeList{{{1, 4}, {10, 10}, {10, 90}, {90, 90}, {90, 10}}}, 0, 0, true, false},
        {"one part deep inside and one far away: near when not strict",
         ShapeFromParts(std::vector<std::vector<MapPoint>>{{{5, 5}, {5, 10}, {10, 10}, {10, 5}},
                                                           {{500, 500}, {500, 510}, {510, 510}, {510, 500}}}),
         0, 1, false, true},
        {"an open line's last vertex reaches the region", ShapeList{{{1, 2}, {200, 50}, {104, 50}}}, 1, 5,
         false, true},
        {"a segment beyond the reach of the corner", ShapeList{{{1, 2}, {-50, 104}, {50, 154}}}, 1, 5, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LocShapesNear(u, 0, c.tested, c.type, c.reach, c.reach, c.strict, c.strict), c.expected);
    }
    // A line reference whose last vertex is near a point-like feature.
    const ShapeList ref{{{1, 2}, {0, 0}, {100, 0}}};
    EXPECT_TRUE(LocShapesNear(ref, 1, ShapeList{{{1, 2}, {103, 0}, {103, 50}}}, 1, 4, 4, false, false));
}

/// Seeded random shapes: regions of up to three star-shaped parts in cells of their own, lines of
/// up to three parts, within a square of kSpan units.
class RandomShapes
{
public:
    // The same seed repeats the same cases with a given standard library. The distributions and
    // std::shuffle are not fixed to one algorithm by the standard, so another library may draw
    // other shapes.
    explicit RandomShapes(unsigned seed) : rng_(seed) {}

    ShapeList Region()
    {
        std::vector<std::vector<MapPoint>> parts;
        const int n = Int(1, 3);
        const int cell = kSpan / 3;
        std::vector<int> cells{0, 1, 2, 3, 4, 5, 6, 7, 8};
        // The first n of the shuffled cells are distinct, so no two parts share a cell of the 3 by
        // 3 grid. Cell 5, for example, is column 2, row 1, with its centre at (2500, 1500).
        std::shuffle(cells.begin(), cells.end(), rng_);
        for (int i = 0; i < n; ++i) {
            const int column = cells[static_cast<std::size_t>(i)] % 3;
            const int row = cells[static_cast<std::size_t>(i)] / 3;
            const double cx = (column + 0.5) * cell;
            const double cy = (row + 0.5) * cell;
            // One vertex in each of n equal sectors: the centre stays inside and the ring simple.
            const int vertices = Int(5, 9);
            // With at least 5 vertices a sector is at most 72 degrees, so neighbouring vertices
            // are less than 144 degrees apart. With a gap of 180 or more the centre could fall
            // outside the ring.
            const double sector = 2 * M_PI / vertices;
            std::vector<double> angles;
            for (int v = 0; v < vertices; ++v)
                angles.push_back(sector * v + Real(0, sector));
            std::vector<MapPoint> ring;
            for (double a : angles) {
                // At most 0.48 of a cell from the centre, a vertex stays in its own cell, so parts
                // neither overlap nor touch: radii run from 150 to 480 in a cell of 1000.
                const double r = Real(0.15, 0.48) * cell;
                ring.push_back({static_cast<std::int32_t>(cx + r * std::cos(a)),
                                static_cast<std::int32_t>(cy + r * std::sin(a))});
            }
            parts.push_back(ring);
        }
        return ShapeFromParts(parts);
    }

    /// Parts in cells of their own, each running left to right, so that no two segments overlap.
    ShapeList Line()
    {
        std::vector<std::vector<MapPoint>> parts;
        const int cell = kSpan / 3;
        std::vector<int> cells{0, 1, 2, 3, 4, 5, 6, 7, 8};
        std::shuffle(cells.begin(), cells.end(), rng_);
        // The number of parts is drawn once, in the loop's start value; i then counts down to
        // entry 0 of the shuffled list.
        for (int i = Int(1, 3) - 1; i >= 0; --i) {
            const int x0 = cells[static_cast<std::size_t>(i)] % 3 * cell,
                      y0 = cells[static_cast<std::size_t>(i)] / 3 * cell;
            std::vector<MapPoint> part;
            // Each vertex gets its own slice of the cell's width. With 6 vertices a slice is 166
            // wide and the offset runs from 1 to 165, so vertex 0 lies at 165 at most and vertex 1
            // at 167 at least: x always grows.
            const int vertices = Int(2, 6);
            for (int v = 0; v < vertices; ++v)
                part.push_back({x0 + cell * v / vertices + Int(1, cell / vertices - 1), y0 + Int(0, cell)});
            parts.push_back(part);
        }
        return ShapeFromParts(parts);
    }

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    static constexpr int kSpan = 3000;

private:
    std::mt19937 rng_;
};

TEST(LocationTests, ShapesNearAgreeWithGeosOutsideTheTolerance)
{
    GeosJudge geos;
    RandomShapes random(20261229);
    int compared = 0, near = 0;
    for (int i = 0; i < 1500; ++i) {
        // The two conditions together run through region-region, line-region, region-line and
        // line-line, so 1500 cases give 375 of each pairing.
        const bool sRegion = i % 2 == 0, tRegion = (i / 2) % 2 == 0;
        // The tested shape is shifted so that it lies apart, near, across or inside.
        const ShapeList s = sRegion ? random.Region() : random.Line();
        ShapeList t = tRegion ? random.Region() : random.Line();
        // The shapes span at most 3000 units, so a shift beyond that sets them apart, while a
        // smaller one can leave them crossing or one inside the other.
        const int shift = random.Int(-3500, 3500);
        t = Moved(t, [shift](MapPoint p) { return MapPoint{p.x + shift, p.y}; });
        const auto d = static_cast<std::int32_t>(random.Int(0, 300));
        const double judged = geos.Distance(geos.Of(s, sRegion), geos.Of(t, tRegion));
        // A negative value is no distance; the test stops here and prints both shapes rather than
        // comparing with it.
        ASSERT_GE(judged, 0) << Text(s) << "\n" << Text(t);
        // Too close to call: coordinates are whole units and the two sides may round differently,
        // so a distance within 2 units of the reach is not compared.
        if (std::abs(judged - d) < 2.0)
            continue;
        ++compared;
        const bool ours = LocShapesNear(s, sRegion ? 0 : 1, t, tRegion ? 0 : 1, d, d, false, false);
        near += ours ? 1 : 0;
        EXPECT_EQ(ours, judged <= d) << "case " << i << " distance " << judged << " reach " << d << "\n"
                                     << Text(s) << "\n"
                                     << Text(t);
    }
    // Guards against a run that proves little: enough cases must survive the skip, with more than
    // 200 near and more than 200 not near.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(near, 200);
    EXPECT_LT(near, compared - 200);
}

TEST(LocationTests, StrictInsideAgreesWithGeosCovers)
{
    GeosJudge geos;
    RandomShapes random(7);
    int inside = 0, compared = 0;
    for (int i = 0; i < 1500; ++i) {
        const ShapeList s = random.Region();
        const bool tRegion = i % 2 == 0;
        // Small tested shapes, scaled down about a random point so that many fall inside.
        ShapeList t = tRegion ? random.Region() : random.Line();
        const MapPoint at{random.Int(0, RandomShapes::kSpan), random.Int(0, RandomShapes::kSpan)};
        const double k = random.Real(0.02, 0.25);
        // The shape shrinks about (1500, 1500), the middle of its square, and is moved to the
        // random point. At k = 0.25 the full 3000 units become 750, at 0.02 they become 60.
        t = Moved(t, [&](MapPoint p) {
            return MapPoint{static_cast<std::int32_t>(at.x + (p.x - 1500) * k),
                            static_cast<std::int32_t>(at.y + (p.y - 1500) * k)};
        });
        const GEOSGeometry* gs = geos.Region(s);
        const GEOSGeometry* gt = geos.Of(t, tRegion);
        // A shape that crosses the boundary is at distance 0 from it and is skipped as well. In
        // the cases left, each part of the tested shape lies wholly inside or wholly outside, and
        // the answer is true when all are inside.
        if (geos.Distance(geos.Boundary(gs), gt) < 1.0)
            continue; // touching the boundary: within the rounding of either side
        ++compared;
        const bool judged = geos.Covers(gs, gt);
        inside += judged ? 1 : 0;
        EXPECT_EQ(LocShapesNear(s, 0, t, tRegion ? 0 : 1, 0, 0, true, true), judged) << "case " << i;
    }
    EXPECT_GT(compared, 800);
    EXPECT_GT(inside, 25);
}

TEST(LocationTests, OverlapSharesAgreeWithGeos)
{
    GeosJudge geos;
    RandomShapes random(99);
    for (int i = 0; i < 400; ++i) {
        const ShapeList s = random.Region();
        const bool tRegion = i % 2 == 0;
        const ShapeList t = tRegion ? random.Region() : random.Line();
        const double ours = LocOverlapShare(t, tRegion ? 0 : 1, s);
        const double judged = Share(geos, geos.Of(t, tRegion), geos.Region(s), tRegion);
        // No case is skipped here: a share changes gradually when an edge moves by a rounding
        // step, so a small tolerance is enough where a yes or no needed a margin.
        EXPECT_NEAR(ours, judged, 2e-3) << "case " << i;
    }
}

class LocationRuns : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        counties = OpenLinked("us_counties");
        states = OpenLinked("us_states");
    }

    FeatureHandle StateNamed(const std::string& name)
    {
        const FieldId field = DbFindField(*db_, states, "NAME");
        for (FeatureHandle h : Records(states)) {
            std::array<std::uint8_t, 256> text{};
            DbGetValue(*db_, h, field, text, static_cast<std::int32_t>(ValueType::Text));
            std::string s(reinterpret_cast<const char*>(text.data()));
            // The value may be padded with blanks. For an all-blank name find_last_not_of gives
            // npos, and npos + 1 wraps to 0: an empty string.
            if (s.substr(0, s.find_last_not_of(' ') + 1) == name)
                return h;
        }
        return {};
    }

    LayerId counties, states;
};

TEST_F(LocationRuns, InsideByShareSelectsTheCountiesMostlyInColorado)
{
    const FeatureHandle colorado = StateNamed("Colorado");
    ASSERT_TRUE(colorado.Valid());
    // The reference is limited to selected states, so Colorado must be selected before the run.
    FlgChangeRecord(*db_, colorado, 0, SelectionFlag);
    LocationSettings s;
    s.reference = states;
    s.referenceSelectedOnly = true;
    s.clearReference = true;
    s.tested = LyrListCreate(*db_, counties, 0);
    s.insidePercent = 50;
    ASSERT_EQ(LocSelectRun(*db_, s, LocMode::Inside), 0);

    GeosJudge geos;
    ShapeList stateShape;
    MapRect rect;
    ASSERT_EQ(MapFeatureLocation(*db_, colorado, stateShape, rect), 0);
    const GEOSGeometry* co = geos.Region(stateShape);
    int selected = 0;
    for (FeatureHandle h : Records(counties)) {
        ShapeList shape;
        ASSERT_EQ(MapFeatureLocation(*db_, h, shape, rect), 0);
        const double share = Share(geos, geos.Region(shape), co, true);
        // Counted before the margin check, so the total covers the counties too close to judge as
        // well.
        selected += IsSelected(h) ? 1 : 0;
        if (std::abs(share - 0.5) > 0.01) {
            EXPECT_EQ(IsSelected(h), share > 0.5) << "share " << share;
        }
    }
    EXPECT_EQ(selected, 64); // Colorado's counties
    EXPECT_FALSE(IsSelected(colorado));
    EXPECT_EQ(events.back().code, Code(AppEvent::SelectionOfListChanged));
    // One undoable change: undo brings back the reference's selection.
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_TRUE(IsSelected(colorado));
    EXPECT_EQ(FlgCountLayer(*db_, counties, SelectionFlag, SelectionFlag), 0);
    DlgListFree(s.tested);
}

/// Kilometres on the coordinate routines' sphere (3,956.665 miles), between two points in
/// millionths of a degree, by the haversine formula.
double GreatCircleKm(MapPoint a, MapPoint b)
{
    constexpr double kRad = M_PI / 180.0 * 1e-6;
    const double p1 = a.y * kRad, p2 = b.y * kRad, dl = (b.x - a.x) * kRad;
    // The arcsine form stays accurate for short distances, where an arccosine of a value near 1
    // would lose digits.
    const double h =
        std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
    // 3956.665 miles times 1.609344 is a radius of about 6,367.6 km, so a degree of latitude is
    // about 111.14 km.
    return 2 * 3956.665 * 1.609344 * std::asin(std::sqrt(h));
}

// Adds to the sample runs kilometres as the distance unit and a selected Colorado as the
// reference, so that each test can compare a run with distances or areas worked out separately.
class LocationJudged : public LocationRuns
{
protected:
    void SetUp() override
    {
        LocationRuns::SetUp();
        UnitSetUnit(kUnitDistance, 1000, "km", "%.3f");
        colorado = StateNamed("Colorado");
        ASSERT_TRUE(colorado.Valid());
        FlgChangeRecord(*db_, colorado, 0, SelectionFlag);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a failed assertion too, so the unit is reset however the
        // test ended.
        UnitReset();
        LocationRuns::TearDown();
    }

    MapPoint LabelPoint(FeatureHandle h)
    {
        MapPoint anchor, label;
        std::int16_t angle = 0;
        // EXPECT rather than ASSERT, which returns from the function without a value and so does
        // not compile in one that returns a point.
        EXPECT_GE(MapFeatureAnchor(*db_, h, anchor, label, angle), 0);
        return label;
    }

    ShapeList ShapeOf(FeatureHandle h)
    {
        ShapeList shape;
        MapRect rect;
        EXPECT_EQ(MapFeatureLocation(*db_, h, shape, rect), 0);
        return shape;
    }

    /// Runs the mode with Colorado (selected) as the only reference and the counties tested.
    LocationSettings Settings()
    {
        LocationSettings s;
        s.reference = states;
        s.referenceSelectedOnly = true;
        // A new list on each call: the caller frees it, also before putting another list in its
        // place.
        s.tested = LyrListCreate(*db_, counties, 0);
        return s;
    }

    FeatureHandle colorado;
};

TEST_F(LocationJudged, NearByPointsCountsTheDistanceInTheUsersUnit)
{
    const MapPoint centre = LabelPoint(colorado);
    for (const int sense : {1, 0}) {
        SCOPED_TRACE(sense);
        LocationSettings s = Settings();
        s.pointTest = true;
        s.nearDistance = 150; // km
        s.nearSense = sense;
        ASSERT_EQ(LocSelectRun(*db_, s, LocMode::Near), 0);
        int within = 0, judged = 0;
        for (FeatureHandle h : Records(counties)) {
            const double km = GreatCircleKm(centre, LabelPoint(h));
            within += km <= 150 ? 1 : 0;
            if (std::abs(km - 150) < 0.5)
                continue;
            ++judged;
            // At 200 km the first comparison is false, so the county must be unselected with sense
            // 1 and selected with sense 0.
            EXPECT_EQ(IsSelected(h), (km <= 150) == (sense == 1)) << km << " km";
        }
        EXPECT_GT(within, 20);
        EXPECT_GT(judged, 3000);
        DlgListFree(s.tested);
    }
}

TEST_F(LocationJudged, NearByShapesCountsTheDistanceInTheUsersUnit)
{
    // The judge: GEOS distances between the shapes with longitudes shrunk by the cosine at the
    // reference's middle latitude, as the search converts its distance there; latitude's
    // millionths of a degree to km on the same sphere.
    const ShapeList reference = ShapeOf(colorado);
    MapRect rect = kEmptyRect;
    for (const ShapePart& part : ShapeParts(reference))
        CrdRectAddPoints(rect, part.points);
    // At a middle latitude of 39 degrees the cosine is about 0.777, so a degree of longitude
    // counts as 777,000 units against 1,000,000 for a degree of latitude.
    const double shrink = std::cos((rect.ymin + rect.ymax) / 2.0 * 1e-6 * M_PI / 180.0);
    auto local = [shrink](const ShapeList& shape) {
        return Moved(shape, [shrink](MapPoint p) {
            return MapPoint{static_cast<std::int32_t>(p.x * shrink), p.y};
        });
    };
    // One unit is about 0.000111 km, so the 60 km below are about 540,000 units.
    constexpr double kKmPerUnit = 1e-6 * M_PI / 180.0 * 3956.665 * 1.609344;
    GeosJudge geos;
    const GEOSGeometry* ref = geos.Region(local(reference));
    LocationSettings s = Settings();
    s.nearDistance = 60; // km
    ASSERT_EQ(LocSelectRun(*db_, s, LocMode::Near), 0);
    int near = 0, judged = 0;
    for (FeatureHandle h : Records(counties)) {
        const double km = geos.Distance(ref, geos.Region(local(ShapeOf(h)))) * kKmPerUnit;
        ASSERT_GE(km, 0);
        // One cosine serves all counties, though the true one changes with latitude; the margin of
        // 3 km takes up the difference near the limit.
        if (std::abs(km - 60) < 3)
            continue;
        ++judged;
        near += km <= 60 ? 1 : 0;
        EXPECT_EQ(IsSelected(h), km <= 60) << km << " km";
    }
    EXPECT_GT(near, 80); // Colorado's 64 and their neighbours
    EXPECT_GT(judged, 3000);
    DlgListFree(s.tested);
}

TEST_F(LocationJudged, OutsideWithAHundredPercentKeepsTheStatesThatDoNotOverlap)
{
    GeosJudge geos;
    const GEOSGeometry* ref = geos.Region(ShapeOf(colorado));
    LocationSettings s = Settings();
    // Settings() has already made a list of counties; it is freed before its place is taken by a
    // list of states.
    DlgListFree(s.tested);
    s.tested = LyrListCreate(*db_, states, 0);
    s.clearReference = true;
    // At 100 percent a state must lie outside with its whole area, so any real overlap rules it
    // out. Colorado itself has a share of 1 inside.
    s.outsidePercent = 100;
    ASSERT_EQ(LocSelectRun(*db_, s, LocMode::Outside), 0);
    int kept = 0;
    for (FeatureHandle h : Records(states)) {
        const GEOSGeometry* state = geos.Region(ShapeOf(h));
        const double share = geos.Area(geos.Intersection(state, ref)) / geos.Area(state);
        if (share > 0 && share < 1e-6)
            continue; // a sliver along a shared border: within the rounding of either side
        kept += IsSelected(h) ? 1 : 0;
        // The exact comparison with 0 works because shares above 0 and below 1e-6 were skipped
        // above.
        EXPECT_EQ(IsSelected(h), share == 0) << share;
    }
    EXPECT_GE(kept, 40);
    DlgListFree(s.tested);
}

TEST_F(LocationJudged, EachActionCombinesTheLabelPointsInsideWithTheSelection)
{
    // Inside by label point; the selection before the run: every county east of 105 W.
    GeosJudge geos;
    const GEOSGeometry* ref = geos.Region(ShapeOf(colorado));
    for (const LocAction action : {LocAction::New, LocAction::Within, LocAction::Add, LocAction::Remove}) {
        SCOPED_TRACE(static_cast<int>(action));
        std::vector<bool> before;
        for (FeatureHandle h : Records(counties)) {
            const bool east = LabelPoint(h).x > -105000000;
            // The flags to clear come first, then those to set. Both kinds of county are written,
            // so what the previous action selected does not carry over.
            FlgChangeRecord(*db_, h, east ? 0 : SelectionFlag, east ? SelectionFlag : 0);
            before.push_back(east);
        }
        LocationSettings s = Settings();
        s.pointTest = true;
        s.action = action;
        ASSERT_EQ(LocSelectRun(*db_, s, LocMode::Inside), 0);
        // Steps through before in the same record order in which it was filled.
        std::size_t i = 0;
        int inside = 0;
        for (FeatureHandle h : Records(counties)) {
            const bool in = geos.Covers(ref, geos.Point(LabelPoint(h)));
            inside += in ? 1 : 0;
            const bool was = before[i++];
            // A county inside but not selected before is expected with New and Add, and not with
            // Within or Remove; one selected but outside is expected with Add and Remove.
            const bool expected = action == LocAction::New      ? in
                                  : action == LocAction::Within ? was && in
                                  : action == LocAction::Add    ? was || in
                                                                : was && !in;
            EXPECT_EQ(IsSelected(h), expected);
        }
        EXPECT_EQ(inside, 64);
        DlgListFree(s.tested);
    }
}

TEST_F(LocationRuns, NoReferenceRecordChangesNothing)
{
    LocationSettings s;
    s.reference = states;
    // No state is selected, so a reference of selected records is empty. The run still returns 0,
    // and leaves nothing to undo.
    s.referenceSelectedOnly = true;
    s.tested = LyrListCreate(*db_, counties, 0);
    EXPECT_EQ(LocSelectRun(*db_, s, LocMode::Touching), 0);
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
    DlgListFree(s.tested);
}

TEST_F(LocationRuns, AReferenceLayerOfDeletedRecordsOnlyChangesNothing)
{
    for (FeatureHandle h : Records(states))
        ASSERT_EQ(DbDeleteRecord(*db_, h, kPartOwn), 0);
    const FeatureHandle county = Records(counties)[5];
    FlgChangeRecord(*db_, county, 0, SelectionFlag);
    LocationSettings s;
    s.reference = states;
    s.tested = LyrListCreate(*db_, counties, 0);
    ErrReset();
    EXPECT_EQ(LocSelectRun(*db_, s, LocMode::Inside), 0);
    // The county selected beforehand is still the whole selection: the run returned 0 without
    // clearing it.
    EXPECT_EQ(Selected(counties), std::vector<FeatureHandle>{county});
    EXPECT_NE(PendingText().find(MsgText(kMsgLocNoReference)), std::string::npos) << PendingText();
    DlgListFree(s.tested);
}

TEST_F(LocationRuns, TouchingStatesAreColoradosNeighbours)
{
    const FeatureHandle colorado = StateNamed("Colorado");
    FlgChangeRecord(*db_, colorado, 0, SelectionFlag);
    LocationSettings s;
    s.reference = states;
    s.referenceSelectedOnly = true;
    // States are both reference and tested layer, so Colorado is tested against itself and appears
    // in the result. Arizona meets it just at the corner point of four states: a shared point is
    // enough.
    s.tested = LyrListCreate(*db_, states, 0);
    ASSERT_EQ(LocSelectRun(*db_, s, LocMode::Touching), 0);
    std::vector<std::string> names;
    const FieldId field = DbFindField(*db_, states, "NAME");
    for (FeatureHandle h : Selected(states)) {
        std::array<std::uint8_t, 256> text{};
        DbGetValue(*db_, h, field, text, static_cast<std::int32_t>(ValueType::Text));
        std::string n(reinterpret_cast<const char*>(text.data()));
        names.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
    }
    // Sorted so that the comparison does not depend on the order of the records.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Arizona", "Colorado", "Kansas", "Nebraska", "New Mexico",
                                               "Oklahoma", "Utah", "Wyoming"}));
    DlgListFree(s.tested);
}

TEST_F(LocationRuns, ARectangleSelectsTheCountiesItTouchesOrHoldsWhole)
{
    const DlgListHandle active = ActiveList({counties});
    SelToolState state;
    state.layers = active;
    state.drag = {-105500000, 39000000, -104500000, 40000000}; // about Denver
    SelSetPartialSelection(true);
    SelFinishSelectTool(*db_, state, SelGesture::Rectangle);
    // Counted before the second rectangle, which replaces the selection.
    const std::size_t partly = Selected(counties).size();
    SelSetPartialSelection(false);
    SelFinishSelectTool(*db_, state, SelGesture::Rectangle);
    const std::size_t whole = Selected(counties).size();
    // Set back to on before the checks; the selection from the second run stays and is what the
    // loop below tests.
    SelSetPartialSelection(true);
    EXPECT_GT(partly, whole);
    GeosJudge geos;
    const GEOSGeometry* box =
        geos.Region(Box(state.drag.xmin, state.drag.ymin, state.drag.xmax, state.drag.ymax));
    for (FeatureHandle h : Selected(counties)) {
        ShapeList shape;
        MapRect rect;
        MapFeatureLocation(*db_, h, shape, rect);
        EXPECT_TRUE(geos.Covers(box, geos.Region(shape)));
    }
    DlgListFree(active);
}

} // namespace
