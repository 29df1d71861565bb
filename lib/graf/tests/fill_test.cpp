// Clipping, scan-line spans, fills and dot fills, drawn into bitmaps and judged independently.
#include "drawsheet.h"
#include "geometry/mapgeom.h"
#include "graf/attr.h"
#include "graf/clip.h"
#include "graf/fill.h"
#include "graf/scanfill.h"
#include "graf/shapes.h"
#include "qel/key.h"
#include "testsupport/geos.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Ring = std::vector<MapPoint>;

ShapeList Shape(std::vector<Ring> rings)
{
    return ShapeFromParts(rings);
}

MapRect Bounds(const ShapeList& s)
{
    MapRect r = kEmptyRect;
    for (const ShapePart& p : ShapeParts(s))
        CrdRectAddPoints(r, p.points);
    return r;
}

std::vector<MapPoint> Points(const PointArea& area)
{
    std::vector<MapPoint> out;
    for (auto ring : area.Rings())
        out.insert(out.end(), ring.begin(), ring.end());
    return out;
}

struct Span
{
    int y, right, left;
    bool operator==(const Span&) const = default;
};

std::vector<Span> Spans(const PointArea& area, bool& ended)
{
    std::vector<Span> spans;
    ended = false;
    SGrafScanFill(area, [&](int y, int r, int l) {
        if (y == kScanEndMark)
            ended = true;
        else
            spans.push_back({y, r, l});
    });
    return spans;
}

/// The independent judge: a pixel is inside when a ray from its centre crosses the rings an odd
/// number of times.
bool EvenOddInside(const std::vector<Ring>& rings, double px, double py)
{
    bool inside = false;
    for (const Ring& r : rings)
        for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const double xi = r[i].x, yi = r[i].y, xj = r[j].x, yj = r[j].y;
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                inside = !inside;
        }
    return inside;
}

/// Marks the pixels whose centre lies within a pixel of an edge of the rings.
std::vector<bool> NearEdges(const std::vector<Ring>& rings, int w, int h)
{
    std::vector<bool> near(static_cast<std::size_t>(w * h), false);
    for (const Ring& r : rings)
        for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const double ax = r[j].x, ay = r[j].y, bx = r[i].x, by = r[i].y;
            const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
            for (int y = std::max(0, static_cast<int>(std::min(ay, by)) - 2);
                 y <= std::min(h - 1, static_cast<int>(std::max(ay, by)) + 2); ++y)
                for (int x = std::max(0, static_cast<int>(std::min(ax, bx)) - 2);
                     x <= std::min(w - 1, static_cast<int>(std::max(ax, bx)) + 2); ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    const double t =
                        len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
                    if (std::hypot(px - ax - t * dx, py - ay - t * dy) <= 1.0)
                        near[static_cast<std::size_t>(y * w + x)] = true;
                }
        }
    return near;
}

Ring Star(double cx, double cy, double ro, double ri, int points, int turn)
{
    Ring ring;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = (i * 3.14159265358979323846 / points) * turn;
        const double r = i % 2 == 0 ? ro : ri;
        ring.push_back({static_cast<std::int32_t>(std::lround(cx + r * std::cos(a))),
                        static_cast<std::int32_t>(std::lround(cy + r * std::sin(a)))});
    }
    return ring;
}

TEST(Clip, RingsKeepTheirOrderAndAreClosedAgainstTheRectangle)
{
    DrawSheet sheet(200, 200);
    PointArea area;
    SGrafClipShape(Shape({{{1, 1}, {5, 1}, {3, 4}}}), {-100, -100, 100, 100}, false, false, area);
    EXPECT_EQ(Points(area), (std::vector<MapPoint>{{1, 1}, {5, 1}, {3, 4}, {1, 1}}));
    EXPECT_EQ(area.entries.front(), (MapPoint{4, 0}));

    SGrafClipShape(Shape({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}), {5, -100, 100, 100}, false, false, area);
    EXPECT_EQ(Points(area), (std::vector<MapPoint>{{5, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 0}}));

    // A part wholly outside leaves no header; the part index counts stored parts only.
    SGrafClipShape(Shape({{{500, 500}, {510, 500}, {505, 510}}, {{1, 1}, {5, 1}, {3, 4}}}),
                   {-100, -100, 100, 100}, false, false, area);
    ASSERT_EQ(area.Count(), 5u);
    EXPECT_EQ(area.entries.front(), (MapPoint{4, 0}));
}

/// A star-shaped ring (so a simple one) of `points` vertices at random radii about a centre,
/// anticlockwise, or clockwise with `clockwise`.
Ring RandomStar(std::mt19937& rng, double cx, double cy, double rmin, double rmax, int points, bool clockwise)
{
    std::uniform_real_distribution<double> radius(rmin, rmax);
    Ring ring;
    for (int i = 0; i < points; ++i) {
        const double a = (clockwise ? -1 : 1) * 2 * 3.14159265358979323846 * i / points;
        const double r = radius(rng);
        ring.push_back({static_cast<std::int32_t>(std::lround(cx + r * std::cos(a))),
                        static_cast<std::int32_t>(std::lround(cy + r * std::sin(a)))});
    }
    return ring;
}

/// The clipper's rings (VDC, which the sheet makes equal to its world) as a shape.
ShapeList AreaShape(const PointArea& area)
{
    std::vector<Ring> rings;
    for (auto ring : area.Rings())
        rings.emplace_back(ring.begin(), ring.end());
    return ShapeFromParts(rings);
}

TEST(Clip, PolygonsWithHolesAcrossEveryEdgeMatchGeos)
{
    DrawSheet sheet(1000, 1000);
    const MapRect clip{200, 150, 700, 600};
    GeosJudge geos;
    const GEOSGeometry* box = geos.Region(Shape(
        {{{clip.xmin, clip.ymin}, {clip.xmax, clip.ymin}, {clip.xmax, clip.ymax}, {clip.xmin, clip.ymax}}}));
    std::mt19937 rng(20261230);
    std::uniform_real_distribution<double> centre(0, 900);
    std::uniform_real_distribution<double> size(30, 500);
    std::vector<ShapeList> shapes;
    for (int n = 0; n < 200; ++n) {
        const double cx = centre(rng), cy = centre(rng), r = size(rng);
        shapes.push_back(Shape({RandomStar(rng, cx, cy, r * 0.6, r, 5 + n % 40, false),
                                RandomStar(rng, cx, cy, r * 0.1, r * 0.4, 3 + n % 17, true)}));
    }
    // Degenerate cases: the rectangle inside a shape, a square lying along an edge from outside, a
    // spike folding back on itself, repeated points, and a ring wholly outside.
    shapes.push_back(Shape({{{0, 0}, {999, 0}, {999, 999}, {0, 999}}}));
    shapes.push_back(Shape({{{100, 150}, {200, 150}, {200, 300}, {100, 300}}}));
    shapes.push_back(Shape({{{300, 300}, {900, 300}, {300, 300}, {300, 500}, {300, 500}, {400, 500}}}));
    shapes.push_back(Shape({{{800, 700}, {900, 700}, {900, 800}}, {{100, 100}, {800, 100}, {800, 650}}}));
    for (std::size_t n = 0; n < shapes.size(); ++n) {
        const ShapeList& shape = shapes[n];
        PointArea area;
        const ClipResult clipped = SGrafClipShape(shape, clip, false, true, area);
        const GEOSGeometry* expected = geos.Intersection(geos.Region(shape), box);
        const GEOSGeometry* ours = geos.Region(AreaShape(area));
        // Each crossing is rounded to a whole unit: half a unit along the cut edges at most.
        const double tolerance = 0.5 * geos.Length(expected) + 1; // a region's length is its perimeter
        EXPECT_LE(geos.Area(geos.SymDifference(ours, expected)), tolerance) << n;
        EXPECT_NEAR(std::abs(clipped.clippedArea2) / 2, geos.Area(expected), tolerance) << n;
        for (MapPoint p : Points(area))
            EXPECT_TRUE(p.x >= clip.xmin && p.x <= clip.xmax && p.y >= clip.ymin && p.y <= clip.ymax) << n;
    }
}

TEST(Clip, CrossingOffsetsRoundHalfUpTowardZero)
{
    const MapRect clip{0, 0, 10, 10};
    // Slope 0.9 over 3 units from x = -3 to the edge x = 0: offset 2.7 becomes 3; downward, -2.7 becomes -2.
    EXPECT_EQ(SGrafClipEdgeCross(clip, {-3, 0}, {7, 9}, ClipEdge::XMin), (MapPoint{0, 3}));
    EXPECT_EQ(SGrafClipEdgeCross(clip, {-3, 9}, {7, 0}, ClipEdge::XMin), (MapPoint{0, 7}));
    EXPECT_TRUE(SGrafClipEdgeInside(clip, {0, 5}, ClipEdge::XMin));
    EXPECT_FALSE(SGrafClipEdgeInside(clip, {11, 5}, ClipEdge::XMax));
}

TEST(Clip, ManyPointsAreKeptAndAreasAreSigned)
{
    DrawSheet sheet(100, 100);
    Ring big;
    for (int i = 0; i < 6000; ++i)
        big.push_back({i % 100, i / 100}); // all distinct
    PointArea area;
    SGrafClipShape(Shape({big}), {0, 0, 99, 99}, true, false, area);
    EXPECT_GT(area.Count(), 4097u); // nothing beyond a fixed buffer is dropped
    EXPECT_EQ(area.entries.back(), area.entries[1]);

    EXPECT_DOUBLE_EQ(SGrafShapeArea2(Shape({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}})), 200.0);
    EXPECT_DOUBLE_EQ(SGrafShapeArea2(Shape({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}})), -200.0);
}

TEST(ScanFill, SpansCoverBothEndColumnsAndHolesOpen)
{
    DrawSheet sheet(100, 100);
    PointArea area;
    bool ended = false;
    SGrafClipShape(Shape({{{10, 10}, {20, 10}, {20, 20}, {10, 20}}}), {0, 0, 99, 99}, true, false, area);
    auto spans = Spans(area, ended);
    ASSERT_EQ(spans.size(), 11u);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(spans[static_cast<std::size_t>(i)], (Span{10 + i, 20, 10}));
    EXPECT_TRUE(ended);

    // A vertex inside a monotone chain counts once: line 10 has one span.
    SGrafClipShape(Shape({{{0, 0}, {10, 10}, {0, 20}}}), {-10, -10, 99, 99}, true, false, area);
    spans = Spans(area, ended);
    EXPECT_EQ(std::count_if(spans.begin(), spans.end(), [](const Span& s) { return s.y == 10; }), 1);

    // A square with a square hole: two spans on the lines through the hole.
    SGrafClipShape(Shape({{{0, 0}, {30, 0}, {30, 30}, {0, 30}}, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}}),
                   {-10, -10, 99, 99}, true, false, area);
    spans = Spans(area, ended);
    EXPECT_EQ(std::count_if(spans.begin(), spans.end(), [](const Span& s) { return s.y == 15; }), 2);

    // Only horizontal edges: no span, but the end call.
    SGrafClipShape(Shape({{{0, 5}, {10, 5}, {20, 5}}}), {-10, -10, 99, 99}, true, false, area);
    EXPECT_TRUE(Spans(area, ended).empty());
    EXPECT_TRUE(ended);
}

TEST(Fill, StarWithHoleAcrossTheFrameMatchesAnEvenOddJudge)
{
    constexpr int kSize = 300;
    DrawSheet sheet(kSize, kSize);
    // 4,095 points in all: a star of 2,000 points and a round hole of 2,095, reaching past two sides.
    Ring hole;
    for (int i = 0; i < 2095; ++i)
        hole.push_back({static_cast<std::int32_t>(std::lround(170 + 60 * std::cos(-i * 0.003))),
                        static_cast<std::int32_t>(std::lround(140 + 60 * std::sin(-i * 0.003)))});
    const std::vector<Ring> rings{Star(170, 140, 220, 120, 1000, 1), hole};
    ASSERT_EQ(rings[0].size() + rings[1].size(), 4095u);
    const ShapeList shape = Shape(rings);
    ASSERT_EQ(SGrafSetSolidFill(ClrExplicit(200, 0, 0)), 1);
    EXPECT_GT(SGrafFillShape(shape, Bounds(shape), FillMode::Current), 0);
    const std::vector<bool> near = NearEdges(rings, kSize, kSize);
    int compared = 0, wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            if (near[static_cast<std::size_t>(y * kSize + x)])
                continue;
            ++compared;
            wrong += sheet.Inked(x, y) != EvenOddInside(rings, cx, cy) ? 1 : 0;
        }
    EXPECT_GT(compared, kSize * kSize / 3);
    EXPECT_EQ(wrong, 0);
}

/// Rings that the even-odd rule reads otherwise than the winding rule would, or that touch
/// themselves: a pentagram (its middle is wound twice), two squares meeting at a corner in one
/// ring, and a square whose square hole shares a corner with it.
std::vector<std::vector<Ring>> EvenOddCases(int dx)
{
    Ring pentagram;
    for (int i = 0; i < 5; ++i) {
        const double a = 3.14159265358979323846 * (0.5 + 0.8 * i);
        pentagram.push_back({static_cast<std::int32_t>(std::lround(dx + 150 + 140 * std::cos(a))),
                             static_cast<std::int32_t>(std::lround(150 + 140 * std::sin(a)))});
    }
    const auto at = [dx](std::int32_t x, std::int32_t y) { return MapPoint{dx + x, y}; };
    return {
        {pentagram},
        {{at(20, 20), at(120, 20), at(120, 120), at(220, 120), at(220, 220), at(120, 220), at(120, 120),
          at(20, 120)}},
        {{at(20, 20), at(260, 20), at(260, 260), at(20, 260)},
         {at(20, 20), at(140, 20), at(140, 140), at(20, 140)}},
    };
}

/// Whether a point lies within `d` of an edge of the rings.
bool NearAnEdge(const std::vector<Ring>& rings, double px, double py, double d)
{
    for (const Ring& r : rings)
        for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const double ax = r[j].x, ay = r[j].y, dx = r[i].x - ax, dy = r[i].y - ay;
            const double len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
            if (std::hypot(px - ax - t * dx, py - ay - t * dy) <= d)
                return true;
        }
    return false;
}

TEST(ScanFill, SpansOfSelfTouchingAndTwiceWoundRingsFollowTheEvenOddRule)
{
    constexpr int kSize = 320;
    DrawSheet sheet(kSize, kSize);
    std::mt19937 rng(7);
    auto cases = EvenOddCases(0);
    cases.push_back(
        {RandomStar(rng, 160, 160, 90, 150, 60, false), RandomStar(rng, 160, 160, 20, 70, 25, true)});
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const std::vector<Ring>& rings = cases[n];
        PointArea area;
        SGrafClipShape(Shape(rings), {0, 0, kSize - 1, kSize - 1}, true, false, area);
        std::vector<bool> covered(kSize * kSize, false);
        int lastY = -1;
        SGrafScanFill(area, [&](int y, int right, int left) {
            if (y == kScanEndMark)
                return;
            EXPECT_GE(y, lastY) << n;
            EXPECT_LE(left, right) << n;
            lastY = y;
            for (int x = left; x <= right; ++x)
                covered[static_cast<std::size_t>(y * kSize + x)] = true;
        });
        int compared = 0, wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (NearAnEdge(rings, x, y, 1.0))
                    continue;
                ++compared;
                wrong +=
                    covered[static_cast<std::size_t>(y * kSize + x)] != EvenOddInside(rings, x, y) ? 1 : 0;
            }
        EXPECT_GT(compared, kSize * kSize / 2) << n;
        EXPECT_EQ(wrong, 0) << n;
    }
}

TEST(Fill, SelfTouchingAndTwiceWoundRingsFillEvenOddWholeOrCut)
{
    // Each case once wholly inside the sheet (the one-region path) and once reaching past its left
    // side (the clipper's path).
    constexpr int kW = 360, kH = 300;
    for (int dx : {30, -60})
        for (const std::vector<Ring>& rings : EvenOddCases(dx)) {
            DrawSheet sheet(kW, kH);
            ASSERT_EQ(SGrafSetSolidFill(ClrExplicit(0, 90, 0)), 1);
            const ShapeList shape = Shape(rings);
            EXPECT_GT(SGrafFillShape(shape, Bounds(shape), FillMode::Current), 0);
            const std::vector<bool> near = NearEdges(rings, kW, kH);
            int wrong = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if (!near[static_cast<std::size_t>(y * kW + x)])
                        wrong += sheet.Inked(x, y) != EvenOddInside(rings, x + 0.5, y + 0.5) ? 1 : 0;
            EXPECT_EQ(wrong, 0) << dx << " " << rings.size() << " rings of " << rings[0].size();
        }
}

TEST(Fill, OutsideAndNoneDrawNothing)
{
    DrawSheet sheet(50, 50);
    const ShapeList far = Shape({{{500, 500}, {600, 500}, {600, 600}}});
    SGrafSetSolidFill(kColourBlack);
    EXPECT_EQ(SGrafFillShape(far, Bounds(far), FillMode::Current), 0);
    EXPECT_EQ(SGrafSetFillStyle(kColourNone, kColourNone, 0, 50), 0);
    EXPECT_FALSE(SGrafFillActive());
    const ShapeList near = Shape({{{5, 5}, {40, 5}, {40, 40}}});
    EXPECT_EQ(SGrafFillShape(near, Bounds(near), FillMode::Current), 0);
    // Colour 1 none, colour 2 drawable: solid colour 2.
    EXPECT_EQ(SGrafSetFillStyle(kColourNone, ClrExplicit(0, 0, 255), 0, 50), 1);
    EXPECT_GT(SGrafFillShape(near, Bounds(near), FillMode::Current), 0);
    EXPECT_EQ(sheet.Pixel(35, 10), (Rgb{0, 0, 255}));
}

TEST(Fill, AVdcRectangleTakesTheCurrentFillNotTheLastBrush)
{
    // The page window's clear is such a rectangle: it painted with whatever brush the connection
    // held, so the desk beside the sheet came out white.
    DrawSheet sheet(50, 50);
    const ShapeList red = Shape({{{2, 2}, {12, 2}, {12, 12}, {2, 12}}});
    ASSERT_EQ(SGrafSetSolidFill(ClrExplicit(255, 0, 0)), 1);
    ASSERT_GT(SGrafFillShape(red, Bounds(red), FillMode::Current), 0);
    constexpr std::int16_t kSolid = 1;
    ASSERT_EQ(SGrafSetFillAttr({ClrExplicit(0, 0, 255), ClrExplicit(0, 0, 255), kSolid, 100}), 1);
    const std::uint16_t flags = SGrafSetDrawFlags(kDrawFill);
    SGrafSetCoordMode(kCoordVdc);
    SGrafDrawRect({MapPoint{20, 20}, MapPoint{20, 40}, MapPoint{40, 40}, MapPoint{40, 20}});
    SGrafSetCoordMode(kCoordWorld);
    SGrafSetDrawFlags(flags);
    EXPECT_EQ(sheet.Pixel(30, 30), (Rgb{0, 0, 255}));
    EXPECT_EQ(sheet.Pixel(45, 45), kRgbWhite);
}

TEST(Fill, QuietKeyInputLeavesPolygonsUnfilledButNotTheRectangle)
{
    const ShapeList inside = Shape({{{5, 5}, {40, 5}, {40, 40}, {5, 40}}});
    const ShapeList across = Shape({{{-20, 10}, {30, 10}, {30, 30}, {-20, 30}}});
    struct Case
    {
        const char* keys;
        bool rectangle;
        std::vector<const ShapeList*> shapes;
        bool inkedAcross, inkedInsideOnly; // pixels (20, 20) and (35, 35)
    };
    const Case cases[] = {
        {"{u-}", false, {&inside, &across}, false, false},
        {"{u-}", true, {&across}, true, false},
        {"{u+}", false, {&across, &inside}, true, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(KeyInputAppend(c.keys), 0);
        const bool quiet = KeyCheckQuiet();
        ASSERT_EQ(quiet, c.keys == std::string("{u-}"));
        DrawSheet sheet(50, 50);
        ASSERT_EQ(SGrafSetSolidFill(ClrExplicit(0, 0, 255)), 1);
        const bool previous = SGrafSetFillRectangle(c.rectangle);
        for (const ShapeList* shape : c.shapes) {
            const int n = SGrafFillShape(*shape, Bounds(*shape), FillMode::Current);
            // Quiet or not, a clipped ring of four corners gives its entries: the header, the
            // corners and the closing point.
            EXPECT_TRUE(quiet ? n == 6 : n > 0) << c.keys << " " << n;
        }
        SGrafSetFillRectangle(previous);
        EXPECT_EQ(sheet.Inked(20, 20), c.inkedAcross) << c.keys << c.rectangle;
        EXPECT_EQ(sheet.Inked(35, 35), c.inkedInsideOnly) << c.keys << c.rectangle;
    }
    KeyReset();
}

TEST(Fill, NearestSizeTiesGoToTheLargerSize)
{
    const std::vector<std::uint16_t> sizes{8, 16};
    for (auto [pref, expected] : std::vector<std::pair<int, int>>{{10, 0}, {12, 1}, {4, 0}, {40, 1}}) {
        SGrafSetFillSizePref(pref);
        EXPECT_EQ(SGrafNearestSize(sizes), expected) << pref;
    }
    SGrafSetFillSizePref(10);
}

/// Fills a shape with dots and gives the inked pixels.
std::set<std::pair<int, int>> DotPixels(const ShapeList& shape, std::uint32_t count, int w, int h)
{
    DrawSheet sheet(w, h);
    SGrafSetDotFill({ClrExplicit(0, 0, 0), kColourNone, 47, 0, count});
    SGrafFillShape(shape, Bounds(shape), FillMode::Dots);
    std::set<std::pair<int, int>> inked;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (sheet.Inked(x, y))
                inked.insert({x, y});
    return inked;
}

TEST(DotFill, AVisiblePolygonGetsItsDotsInsideAndTheSameOnRedraw)
{
    // A 10 x 10 square: 121 pixels; 50 dots, some of which may share a pixel.
    const ShapeList square = Shape({{{10, 10}, {20, 10}, {20, 20}, {10, 20}}});
    const auto first = DotPixels(square, 50, 40, 40);
    EXPECT_GT(first.size(), 35u);
    EXPECT_LE(first.size(), 50u);
    for (auto [x, y] : first) {
        EXPECT_GE(x, 10);
        EXPECT_LE(x, 20);
        EXPECT_GE(y, 10);
        EXPECT_LE(y, 20);
    }
    EXPECT_EQ(DotPixels(square, 50, 40, 40), first);

    // A large polygon of more spans than one batch holds: every dot of the count is placed, and
    // among two million pixels hardly two of 3,000 dots share one.
    const ShapeList big = Shape({{{0, 0}, {399, 0}, {399, 4999}, {0, 4999}}});
    const auto many = DotPixels(big, 3000, 400, 5000);
    EXPECT_LE(many.size(), 3000u);
    EXPECT_GE(many.size(), 2990u);
    SGrafSetDotFill({ClrExplicit(0, 0, 0), kColourNone, 47, 0, 0});
}

TEST(DotFill, CountsScaleWithTheVisibleShareAndNothingDrawsForNothing)
{
    EXPECT_EQ(SGrafSetDotFill({kColourBlack, kColourNone, 47, 0, 0}), 0);
    // Half the square lies left of the sheet: about half of 40 dots remain.
    const ShapeList square = Shape({{{-20, 5}, {20, 5}, {20, 45}, {-20, 45}}});
    const auto dots = DotPixels(square, 40, 50, 50);
    EXPECT_GT(dots.size(), 12u);
    EXPECT_LE(dots.size(), 21u);
}

TEST(DotFill, DotsStayOutOfHolesAndTwiceWoundMiddles)
{
    constexpr int kW = 360, kH = 300;
    for (const std::vector<Ring>& rings : EvenOddCases(30)) {
        const auto dots = DotPixels(Shape(rings), 2000, kW, kH);
        EXPECT_GT(dots.size(), 1500u) << rings[0].size();
        // Dots land on the scan lines' whole points, so the judge reads a pixel at its corner.
        for (auto [x, y] : dots)
            EXPECT_TRUE(NearAnEdge(rings, x, y, 1.0) || EvenOddInside(rings, x, y))
                << x << "," << y << " of a shape of " << rings.size() << " rings";
    }
}

TEST(DotFill, EachShapeGetsItsCountTimesItsVisibleShare)
{
    // Few dots over many pixels, so that no two share one: the dots placed are the pixels inked.
    // The visible share is measured against the clip rectangle, which reaches 2 units beyond the
    // sheet; the second square of the last case lies wholly beyond it.
    const Ring inside{{50, 50}, {249, 50}, {249, 249}, {50, 249}};
    const Ring across{{-100, 50}, {99, 50}, {99, 249}, {-100, 249}};
    const Ring beyond{{-400, 50}, {-201, 50}, {-201, 249}, {-400, 249}};
    struct Case
    {
        std::vector<Ring> rings;
        std::uint32_t count;
        std::size_t dots;
    };
    const Case cases[] = {
        {{inside}, 7, 7},
        {{inside}, 1, 1},
        {{across}, 7, 3},           // trunc(7.5 x 0.51)
        {{inside, beyond}, 40, 20}, // trunc(40.5 x 0.5)
    };
    for (const Case& c : cases)
        EXPECT_EQ(DotPixels(Shape(c.rings), c.count, 300, 300).size(), c.dots)
            << c.rings.size() << " " << c.count;

    // Islands wound opposite ways: the signed whole, 39601 - 39204, lies far below the visible
    // 39601 - 9900, a share of 75. Held at 1, the shape gets no more dots than its count.
    const Ring wound{{-150, 50}, {-150, 248}, {48, 248}, {48, 50}};
    const std::size_t dots = DotPixels(Shape({inside, wound}), 30, 300, 300).size();
    EXPECT_LE(dots, 30u);
    EXPECT_GE(dots, 25u);
}

TEST(DotFill, BigDotsAreSymbolsSmallOnesPixelsAndABackgroundIsPaintedFirst)
{
    const ShapeList square = Shape({{{20, 20}, {179, 20}, {179, 179}, {20, 179}}});
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    struct Case
    {
        std::uint16_t size;
        ColourValue background;
        int reds, blues; // pixels of the dot colour and of the background
    };
    // Three dots: of one pixel up to 14 page units (about a point), symbols from 15 on (a filled
    // circle 0.8 of its 300-unit cell: some 190 pixels each); the background fills the square's
    // 159 x 159 pixels but for the dots on it.
    const Case cases[] = {
        {14, kColourNone, 3, 0}, {300, kColourNone, -1, 0}, {0, ClrExplicit(0, 0, 255), 3, -1}};
    for (const Case& c : cases) {
        DrawSheet sheet(200, 200);
        SGrafSetDotFill({ClrExplicit(255, 0, 0), c.background, 47, c.size, 3});
        EXPECT_EQ(SGrafFillShape(square, Bounds(square), FillMode::Dots), 0);
        int reds = 0, blues = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const Rgb p = sheet.Pixel(x, y);
                reds += p == red ? 1 : 0;
                blues += p == blue ? 1 : 0;
            }
        if (c.reds >= 0)
            EXPECT_EQ(reds, c.reds) << c.size;
        else
            EXPECT_GT(reds, 3 * 150) << c.size;
        if (c.blues >= 0)
            EXPECT_EQ(blues, c.blues) << c.size;
        else
            EXPECT_EQ(blues, 159 * 159 - 3) << c.size;
        // The fill counts its dots down: a second fill without a new set-up places none, and gives
        // what its background fill gave.
        const int again = SGrafFillShape(square, Bounds(square), FillMode::Dots);
        EXPECT_EQ(again > 0, c.background != kColourNone) << again;
    }
}

TEST(DotFill, TheGeneratorRestartsFromItsSeed)
{
    SGrafDotSeed(32767);
    const int a = SGrafDotNextRandom();
    const int b = SGrafDotNextRandom();
    SGrafDotSeed(32767);
    EXPECT_EQ(SGrafDotNextRandom(), a);
    EXPECT_EQ(SGrafDotNextRandom(), b);
    EXPECT_EQ(a, static_cast<int>(((32767u * 214013u + 2531011u) >> 16) & 0x7FFF));
}

} // namespace
