#include "geometry/area.h"
#include "geometry/coordtext.h"
#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "geometry/pip.h"
#include "geometry_fixture.h"
#include "testsupport/geos.h"

#include <cmath>
#include <random>

namespace {

class Shapes : public GeometryTest
{
};

ShapeList Ring(std::vector<MapPoint> points)
{
    const std::vector<MapPoint> parts[] = {std::move(points)};
    return ShapeFromParts(parts);
}

TEST(MapGeometry, RectanglesClippingAndAngles)
{
    const MapRect a{0, 0, 10, 10};
    EXPECT_EQ(CrdRectRelation(a, {10, 0, 20, 10}), RectRelation::Overlapping); // a shared edge
    EXPECT_EQ(CrdRectRelation(a, a), RectRelation::Inside);
    EXPECT_EQ(CrdRectRelation(a, {11, 0, 20, 10}), RectRelation::Apart);
    MapRect grown = kEmptyRect;
    const MapPoint p[] = {{3, 4}};
    EXPECT_TRUE(CrdRectAddPoints(grown, p));
    grown = {kCoordMax, kCoordMax, kCoordMin, kCoordMin};
    EXPECT_TRUE(CrdRectIsReset(grown));

    MapPoint p1{-5, 2}, p2{-1, 8};
    EXPECT_FALSE(CrdClipSegment(a, p1, CrdOutcode(p1, a), p2, CrdOutcode(p2, a)));
    EXPECT_EQ(p1, (MapPoint{-5, 2}));
    p1 = {5, 5};
    p2 = {15, 5};
    EXPECT_TRUE(CrdClipSegment(a, p1, CrdOutcode(p1, a), p2, CrdOutcode(p2, a)));
    EXPECT_EQ(p1, (MapPoint{5, 5}));
    EXPECT_EQ(p2, (MapPoint{10, 5}));
    // Coordinates far apart: the differences do not wrap.
    const MapRect wide{-1000, -1000, 1000, 1000};
    p1 = {-2000000000, 0};
    p2 = {2000000000, 10};
    EXPECT_TRUE(CrdClipSegment(wide, p1, CrdOutcode(p1, wide), p2, CrdOutcode(p2, wide)));
    EXPECT_EQ(p1.x, -1000);
    EXPECT_EQ(p2.x, 1000);
    EXPECT_NEAR(p1.y, 5, 1); // half a unit is added before truncation toward zero
    EXPECT_NEAR(p2.y, 5, 1);

    const struct
    {
        MapPoint to;
        double angle;
    } angles[] = {{{10, 0}, 0}, {{0, 10}, 90}, {{-10, 0}, 180}, {{0, -10}, 270}};
    for (const auto& c : angles)
        EXPECT_DOUBLE_EQ(CrdPointAngle({0, 0}, c.to), c.angle);
    EXPECT_EQ(CrdMidpoint({2147483647, -2147483647}, {2147483645, -2147483645}),
              (MapPoint{2147483646, -2147483646}));
    EXPECT_DOUBLE_EQ(CrdPlaneDistance({-2147483647, 0}, {2147483647, 0}), 4294967294.0);
    // Fitted to a ratio of height to width: grown about the centre on the short side.
    const struct
    {
        MapRect in;
        double ratio;
        MapRect out;
    } fits[] = {
        {{5, 0, 5, 10}, 1.0, {0, 0, 10, 10}},       // no width: widened, not divided by zero
        {{0, 0, 40, 100}, 3.0, {0, -10, 40, 110}},  // too flat for 3: taller
        {{0, 0, 40, 100}, 2.0, {-5, 0, 45, 100}},   // too tall for 2: wider
        {{0, 0, 100, 40}, 0.25, {-30, 0, 130, 40}}, // too tall for a quarter: wider
        {{0, 0, 100, 10}, 0.5, {0, -20, 100, 30}},  // too flat for a half: taller
        {{0, 0, 40, 100}, -1.0, {0, 0, 40, 100}},   // no ratio: as it was
    };
    for (const auto& f : fits) {
        MapRect r = f.in;
        EXPECT_EQ(CrdRectFitRatio(r, f.ratio), f.out) << f.ratio;
    }
    EXPECT_EQ(CrdAffinePoint({1000000, 0}, {3000.0f, 0, 0, 0, 1, 0}), (MapPoint{kCoordMax, 0}));
}

TEST(MapGeometry, PartsStopAtTheCellsPresent)
{
    // {part count, count} headers: two whole parts; a second part claiming more points than
    // follow; more parts claimed than present; a negative part count.
    struct Case
    {
        ShapeList shape;
        std::vector<std::size_t> sizes;
    };
    const Case cases[] = {
        {{{{2, 2}, {0, 0}, {1, 1}, {0, 1}, {5, 5}}}, {2, 1}},
        {{{{2, 1}, {0, 0}, {0, 9}, {5, 5}}}, {1, 1}},
        {{{{7, 1}, {0, 0}}}, {1}},
        {{{{-1, 1}, {0, 0}}}, {}},
    };
    // One buffer for every case: each call leaves only its shape's parts in it.
    std::vector<ShapePart> parts;
    for (const Case& c : cases) {
        ShapePartsInto(c.shape, parts);
        std::vector<std::size_t> sizes;
        for (const ShapePart& part : parts)
            sizes.push_back(part.points.size());
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(ShapeParts(c.shape).size(), parts.size());
    }
    ShapePartsInto(cases[0].shape, parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].header, 3u);
    EXPECT_EQ(parts[1].points.front(), (MapPoint{5, 5}));
}

TEST(MapGeometry, PositionsAlongLines)
{
    const std::vector<MapPoint> pts{{0, 0}, {10, 0}, {10, 10}};
    MapPoint out{-1, -1};
    EXPECT_FALSE(CrdPointAlongLine(pts, 25, out));
    EXPECT_EQ(out, (MapPoint{-1, -1}));
    EXPECT_EQ(CrdPointAlongLine(pts, 0, out), 0u);
    EXPECT_EQ(out, (MapPoint{0, 0}));
    EXPECT_EQ(CrdPointAlongLine(pts, 15, out), 1u);
    EXPECT_EQ(out, (MapPoint{10, 5}));
    const std::vector<MapPoint> closed{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    MapPoint label;
    double angle = -1;
    EXPECT_NEAR(CrdLineSummary(Ring(closed), nullptr, &label, &angle), 20 + std::sqrt(200.0), 1e-9);
    EXPECT_EQ(label, (MapPoint{0, 0}));
    EXPECT_EQ(angle, 0.0);
    // A line that returns to its start over a second part, with an empty part after it (a stored
    // shape may hold one): closed, labelled at its first point.
    const std::vector<MapPoint> returning[] = {{{5, 5}, {15, 5}}, {{15, 5}, {5, 5}}, {}};
    label = {};
    angle = -1;
    EXPECT_NEAR(CrdLineSummary(ShapeFromParts(returning), nullptr, &label, &angle), 20, 1e-9);
    EXPECT_EQ(label, (MapPoint{5, 5}));
    EXPECT_EQ(angle, 0.0);
}

TEST(CoordText, DegreesMinutesAndSeconds)
{
    const struct
    {
        std::int32_t v;
        DmsValue dms;
    } splits[] = {{45999999, {46, 0, 0.0f, 0}}, {-1, {0, 0, 0.0f, 1}}, {-73985000, {73, 59, 6.0f, 1}}};
    for (const auto& c : splits) {
        const DmsValue d = CrdSplitDms(c.v);
        EXPECT_EQ(d.degrees, c.dms.degrees) << c.v;
        EXPECT_EQ(d.minutes, c.dms.minutes) << c.v;
        EXPECT_NEAR(d.seconds, c.dms.seconds, 1e-4) << c.v;
        EXPECT_EQ(d.negative, c.dms.negative) << c.v;
    }
    DmsValue d;
    EXPECT_EQ(CrdParseDms("73 59 6 w", "EW", d), 1);
    EXPECT_EQ(CrdJoinDms(d), -73985000);
    EXPECT_EQ(CrdParseDms("-73.985", "EW", d), 1);
    EXPECT_EQ(CrdJoinDms(d), -73985000);
    EXPECT_EQ(CrdParseDms("200.5", "EW", d), 0);
    EXPECT_EQ(CrdParseDms("73\xB0"
                          "59' 06",
                          "EW", d),
              1); // the degree sign is no separator
    EXPECT_EQ(d.degrees, 73);
    EXPECT_EQ(d.minutes, 6);
    // Words are not numbers: a typed "nan" or "inf" reads as 0, never as a value that is not finite.
    for (const char* word : {"nan", "INF", "-nan 5", "12 nan", "12 30 inf"}) {
        ASSERT_EQ(CrdParseDms(word, "EW", d), 1) << word;
        EXPECT_TRUE(std::isfinite(d.seconds)) << word;
        EXPECT_LE(d.degrees, 12) << word;
    }
    const CoordTexts decimals = CrdFormatDecimals(123456.123456789, 0.0);
    EXPECT_EQ(decimals.x, "123456.123");
    EXPECT_EQ(decimals.y, "0.000");
}

TEST_F(Shapes, CoordinateTextsOfTheMap)
{
    CoordTexts t;
    EXPECT_EQ(CrdFormatPoint({-73985000, 40748000}, t, CoordTextMode::Dms), 0);
    EXPECT_EQ(t.x, "  73\xB0"
                   "59' 6.00\"W");
    EXPECT_EQ(t.y, "  40\xB0"
                   "44'52.80\"N");
    MapPoint p;
    EXPECT_EQ(CrdParseMapPoint(p, "73 59 6 W", "40 44 52.8 N", CoordTextMode::Dms), 3);
    EXPECT_EQ(p.x, -73985000);
    EXPECT_NEAR(p.y, 40748000, 1); // the seconds are held as a 32-bit float
    EXPECT_EQ(CrdParseMapPoint(p, "73 59 6 W", "", CoordTextMode::Dms), 1);
    EXPECT_EQ(p, (MapPoint{0, 0}));
    UseMapSystem("PLANE10");
    MapProjection().def.param[kParamUnitFactor] = 0.5;
    EXPECT_EQ(CrdParsePoint(p, "10.2", "", CoordTextMode::Dms), 1);
    EXPECT_EQ(p.x, 20);
}

TEST_F(Shapes, SphereDistancesCirclesAndAreas)
{
    EXPECT_EQ(CrdSphereDistance({5, 5}, {5, 5}), 0.0);
    EXPECT_NEAR(CrdSphereDistance({0, 0}, {0, 1000000}), 3956.665 * M_PI / 180, 1e-9);
    EXPECT_NEAR(CrdDistance({-90000000, 45000000}, {90000000, 45000000}), 3956.665 * M_PI / 2, 1e-6);
    ShapeList circle;
    ASSERT_EQ(CrdCirclePolygon({179500000, 0}, 100, 36, circle), 0);
    // Split at longitude 180: one ring each side, neither closed by a repeated vertex.
    const auto parts = ShapeParts(circle);
    ASSERT_EQ(parts.size(), 2u);
    for (const MapPoint& q : parts[0].points)
        EXPECT_LE(q.x, 0);
    for (const MapPoint& q : parts[1].points)
        EXPECT_GE(q.x, 0);
    EXPECT_EQ(parts[0].points.size() + parts[1].points.size(), 36u + 4u); // two crossings, two points each
    for (const auto& part : parts)
        EXPECT_NE(part.points.front(), part.points.back());
    ShapeList whole;
    ASSERT_EQ(CrdCirclePolygon({0, 0}, 100, 36, whole), 0);
    ASSERT_EQ(ShapePartCount(whole), 1);
    EXPECT_EQ(ShapeParts(whole)[0].points.size(), 36u);
    EXPECT_NE(ShapeParts(whole)[0].points.front(), ShapeParts(whole)[0].points.back());
    const std::vector<MapPoint> square{{0, 0}, {0, 1000000}, {1000000, 1000000}, {1000000, 0}};
    std::vector<MapPoint> reversed(square.rbegin(), square.rend());
    double perimeter = 0;
    const double area = CrdSphereAreaPerim(Ring(square), &perimeter, true, true, false);
    EXPECT_NEAR(area, 69.0566 * 69.0566, 5.0); // about one degree square at the equator
    EXPECT_NEAR(CrdSphereAreaPerim(Ring(reversed), nullptr, true, false, false), area, 1e-9);
    EXPECT_NEAR(perimeter, 4 * 69.0566, 0.1);
    UseMapSystem("UTM18N");
    const UnitFactors f = CrdDistanceToUnits(1.0, {0, 0});
    EXPECT_DOUBLE_EQ(f.fx, 1609.344);
    UseMapSystem("NYLI");
    EXPECT_NEAR(CrdDistanceToUnits(1.0, {0, 0}).fx, 5280 / 1.000002, 1e-9);
}

/// Independent spherical formulas on the sphere of 3956.665 miles, for judging the measures.
struct Sphere
{
    static constexpr double kR = 3956.665;
    static double Rad(double degrees) { return degrees * M_PI / 180.0; }

    /// The haversine distance in miles.
    static double Distance(double lon1, double lat1, double lon2, double lat2)
    {
        const double s1 = std::sin(Rad(lat2 - lat1) / 2), s2 = std::sin(Rad(lon2 - lon1) / 2);
        const double h = s1 * s1 + std::cos(Rad(lat1)) * std::cos(Rad(lat2)) * s2 * s2;
        return 2 * kR * std::asin(std::sqrt(h));
    }

    /// The initial bearing from the first point to the second, degrees clockwise from north.
    static double Bearing(double lon1, double lat1, double lon2, double lat2)
    {
        const double dl = Rad(lon2 - lon1);
        const double y = std::sin(dl) * std::cos(Rad(lat2));
        const double x = std::cos(Rad(lat1)) * std::sin(Rad(lat2)) -
                         std::sin(Rad(lat1)) * std::cos(Rad(lat2)) * std::cos(dl);
        return std::fmod(std::atan2(y, x) * 180.0 / M_PI + 360.0, 360.0);
    }

    /// The area of a spherical triangle (great-circle sides) by L'Huilier's theorem, square miles.
    static double Triangle(const double (&a)[2], const double (&b)[2], const double (&c)[2])
    {
        const double x = Distance(a[0], a[1], b[0], b[1]) / kR, y = Distance(b[0], b[1], c[0], c[1]) / kR,
                     z = Distance(c[0], c[1], a[0], a[1]) / kR, s = (x + y + z) / 2;
        const double t =
            std::tan(s / 2) * std::tan((s - x) / 2) * std::tan((s - y) / 2) * std::tan((s - z) / 2);
        return 4 * std::atan(std::sqrt(t)) * kR * kR;
    }
};

TEST_F(Shapes, SphereMeasuresAgreeWithIndependentFormulas)
{
    // Distances against the haversine formula, short and long, across the date line and the pole.
    const double pairs[][4] = {{-73.985, 40.748, -118.25, 34.05},
                               {0, 0, 0.2, 0.1},
                               {179.5, 10, -179.5, 11},
                               {-90, 80, 90, 80},
                               {12.5, -45, 13, -44},
                               {0, 0, 180, 0}};
    for (const auto& p : pairs) {
        const MapPoint a{static_cast<std::int32_t>(std::lround(p[0] * 1e6)),
                         static_cast<std::int32_t>(std::lround(p[1] * 1e6))};
        const MapPoint b{static_cast<std::int32_t>(std::lround(p[2] * 1e6)),
                         static_cast<std::int32_t>(std::lround(p[3] * 1e6))};
        const double expected = Sphere::Distance(p[0], p[1], p[2], p[3]);
        EXPECT_NEAR(CrdSphereDistance(a, b), expected, expected * 1e-9) << p[0] << " " << p[1];
        EXPECT_NEAR(CrdDistance(a, b), expected, expected * 1e-9) << "a latitude / longitude map";
    }

    // A spherical circle: every vertex at the radius from the centre, the first due east, then
    // clockwise in equal steps of bearing.
    const double lon0 = -73.985, lat0 = 40.748;
    ShapeList circle;
    ASSERT_EQ(CrdCirclePolygon({-73985000, 40748000}, 100.0, 36, circle), 0);
    const auto ring = ShapeParts(circle);
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_EQ(ring[0].points.size(), 36u);
    for (std::size_t k = 0; k < 36; ++k) {
        const double lon = ring[0].points[k].x * 1e-6, lat = ring[0].points[k].y * 1e-6;
        EXPECT_NEAR(Sphere::Distance(lon0, lat0, lon, lat), 100.0, 2e-4) << k;
        const double bearing = std::fmod(90.0 + 10.0 * static_cast<double>(k), 360.0);
        const double got = Sphere::Bearing(lon0, lat0, lon, lat);
        EXPECT_NEAR(std::remainder(got - bearing, 360.0), 0.0, 1e-3) << k;
    }

    // Areas: the shape measure against the spherical excess of the same great-circle polygon, for a
    // quadrilateral far north; then a 360-point circle against the cap.
    const double quad[][2] = {{10, 60}, {10, 61.5}, {12.5, 61}, {12, 59.8}};
    std::vector<MapPoint> pts;
    for (const auto& q : quad)
        pts.push_back({static_cast<std::int32_t>(q[0] * 1e6), static_cast<std::int32_t>(q[1] * 1e6)});
    const double excess =
        Sphere::Triangle(quad[0], quad[1], quad[2]) + Sphere::Triangle(quad[0], quad[2], quad[3]);
    double perimeter = 0;
    const double area = CrdSphereAreaPerim(Ring(pts), &perimeter, true, true, false);
    EXPECT_NEAR(area, excess, excess * 1e-9);
    double sides = 0;
    for (std::size_t i = 0; i < 4; ++i)
        sides += Sphere::Distance(quad[i][0], quad[i][1], quad[(i + 1) % 4][0], quad[(i + 1) % 4][1]);
    EXPECT_NEAR(perimeter, sides, sides * 1e-9);
    double open = 0;
    CrdSphereAreaPerim(Ring(pts), &open, false, true, true);
    EXPECT_NEAR(open, sides - Sphere::Distance(quad[3][0], quad[3][1], quad[0][0], quad[0][1]), 1e-6)
        << "an open line has no closing side";

    // A 360-point circle of great-circle sides falls short of its cap only by the slivers between
    // its sides and the circle.
    ShapeList cap;
    ASSERT_EQ(CrdCirclePolygon({20000000, 50000000}, 250.0, 360, cap), 0);
    const double a = 250.0 / Sphere::kR;
    const double capArea = 2 * M_PI * Sphere::kR * Sphere::kR * (1 - std::cos(a));
    const double measured = CrdSphereAreaPerim(cap, nullptr, true, false, false);
    EXPECT_LT(measured, capArea);
    EXPECT_NEAR(measured / capArea, 1.0, 1e-4);

    // A county-like ring whose southern side runs along a parallel through four vertices: the fan's
    // triangles against that side are thin on the sphere, and the measure stays the excess.
    const double county[][2] = {{-113.3, 32.5}, {-112.8, 32.5}, {-112.2, 32.5}, {-111.6, 32.5},
                                {-111.0, 32.5}, {-111.0, 33.5}, {-113.3, 33.5}};
    std::vector<MapPoint> border;
    double fan = 0;
    for (std::size_t i = 0; i < std::size(county); ++i) {
        border.push_back(
            {static_cast<std::int32_t>(county[i][0] * 1e6), static_cast<std::int32_t>(county[i][1] * 1e6)});
        if (i >= 2)
            fan += Sphere::Triangle(county[0], county[i - 1], county[i]);
    }
    EXPECT_NEAR(CrdSphereAreaPerim(Ring(border), nullptr, true, false, false), fan, fan * 1e-6);

    // On a projected system of the first group, a small circle away from the poles is drawn in
    // the plane (every vertex 10 miles from the centre in metres); near a pole it is drawn on the
    // sphere (10 miles on the ground, while the projection stretches it in the plane).
    UseMapSystem("USALBERS");
    for (const double lat : {45.0, 85.0}) {
        MapPoint centre;
        ASSERT_EQ(CrdGeoToMap(MapProjection(), {-96000000, static_cast<std::int32_t>(lat * 1e6)}, centre), 1);
        ShapeList small;
        ASSERT_EQ(CrdCirclePolygon(centre, 10.0, 24, small), 0);
        const auto rings = ShapeParts(small);
        ASSERT_EQ(rings.size(), 1u);
        double worstPlane = 0, worstGround = 0;
        for (const MapPoint& q : rings[0].points) {
            worstPlane = std::max(worstPlane, std::fabs(CrdPlaneDistance(centre, q) - 16093.44));
            MapPoint g, c;
            CrdMapToGeo(MapProjection(), q, g);
            CrdMapToGeo(MapProjection(), centre, c);
            worstGround =
                std::max(worstGround,
                         std::fabs(Sphere::Distance(c.x * 1e-6, c.y * 1e-6, g.x * 1e-6, g.y * 1e-6) - 10));
        }
        if (lat < 80) {
            EXPECT_LE(worstPlane, 1.5) << "a plane circle at " << lat;
        } else {
            EXPECT_GT(worstPlane, 160.0) << "a plane circle at " << lat;
            EXPECT_LE(worstGround, 0.01) << "a sphere circle at " << lat;
        }
    }
    MapProjection() = GeoProjection();

    // A hole traversed the other way subtracts; a one-point part between the rings adds nothing.
    std::vector<MapPoint> inner{{10500000, 60300000}, {11500000, 60300000}, {11500000, 60800000}};
    const std::vector<MapPoint> parts[] = {pts, {{11000000, 60500000}}, inner};
    const double holed = CrdSphereAreaPerim(ShapeFromParts(parts), nullptr, true, false, false);
    const double innerArea = CrdSphereAreaPerim(Ring(inner), nullptr, true, false, false);
    EXPECT_NEAR(holed, area - innerArea, 1e-9 * area);
}

TEST_F(Shapes, LengthsAndDistancesInTheUnitsOfTheMapsSystem)
{
    constexpr double kMile = 1609.344;
    struct Case
    {
        const char* system;
        double unitsPerMile;
        bool sphere; // distances on the great circle
    };
    for (const Case& c : {Case{"UTM18N", kMile, false}, Case{"PLANE", 1.0, false},
                          Case{"PLANE10", 10.0, false}, Case{"MERCATOR", kMile, true}}) {
        SCOPED_TRACE(c.system);
        UseMapSystem(c.system);
        const UnitFactors f = CrdDistanceToUnits(2.0, {500000, 4500000});
        EXPECT_DOUBLE_EQ(f.fx, 2 * c.unitsPerMile);
        EXPECT_DOUBLE_EQ(f.fy, 2 * c.unitsPerMile);
        // A right angle of 3 and 4 miles: 7 miles open, 12 closed by its hypotenuse.
        const auto at = [&](double x, double y) {
            return MapPoint{static_cast<std::int32_t>(500000 + x * c.unitsPerMile),
                            static_cast<std::int32_t>(4500000 + y * c.unitsPerMile)};
        };
        const std::vector<MapPoint> corner{at(3, 0), at(0, 0), at(0, 4)};
        EXPECT_NEAR(CrdShapeLength(Ring(corner), true), 7.0, 1e-3);
        EXPECT_NEAR(CrdShapeLength(Ring(corner), false), 12.0, 1e-3);
        EXPECT_NEAR(CrdPlanarDistance(at(3, 0), at(0, 4)), 5.0, 1e-3);
        if (!c.sphere)
            EXPECT_EQ(CrdDistance(at(3, 0), at(0, 4)), CrdPlanarDistance(at(3, 0), at(0, 4)));
        else
            EXPECT_EQ(CrdDistance(at(3, 0), at(0, 4)), CrdGeoDistance(at(3, 0), at(0, 4)));
    }
    MapProjection() = GeoProjection();
}

TEST_F(Shapes, NormalisationOrientsRingsAndFindsHoles)
{
    UseMapSystem("PLANE");
    const std::vector<MapPoint> cw{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const std::vector<MapPoint> ccw(cw.rbegin(), cw.rend());
    EXPECT_GT(CrdRingArea(cw, nullptr), 0.0);
    EXPECT_LT(CrdRingArea(ccw, nullptr), 0.0);
    const std::vector<MapPoint> two{{0, 0}, {1, 1}};
    MapPoint untouched{7, 7};
    EXPECT_EQ(CrdRingArea(two, &untouched), 0.0);
    EXPECT_EQ(untouched, (MapPoint{7, 7}));
    // A lone ring either way round comes out clockwise with the same area and centroid.
    for (const auto& ring : {cw, ccw}) {
        ShapeList one = Ring(ring);
        double a = 0;
        MapPoint c;
        EXPECT_EQ(CrdShapeAreaCentroid(one, a, c), 1);
        EXPECT_NEAR(a, CrdRingArea(cw, nullptr), 1e-12);
        EXPECT_EQ(c, (MapPoint{5, 5}));
        EXPECT_GT(CrdRingArea(ShapeParts(one)[0].points, nullptr), 0.0);
    }

    // An outer ring, a hole, an island in the hole and a flat ring, in no order.
    const std::vector<std::vector<MapPoint>> rings{{{4, 4}, {4, 6}, {6, 6}, {6, 4}},
                                                   {{0, 0}, {0, 10}, {10, 10}, {10, 0}},
                                                   {{1, 1}, {1, 5}, {1, 9}},
                                                   {{2, 2}, {2, 8}, {8, 8}, {8, 2}}};
    ShapeList shape = ShapeFromParts(rings);
    double area = 0;
    MapPoint centroid;
    EXPECT_EQ(CrdShapeAreaCentroid(shape, area, centroid), 3);
    const auto parts = ShapeParts(shape);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(shape.cells[parts[1].header].x, 1); // the hole follows its outer ring
    EXPECT_LT(CrdRingArea(parts[1].points, nullptr), 0.0);
    EXPECT_EQ(shape.cells[parts[2].header].x, 0); // the island starts a group of its own
    EXPECT_GT(CrdRingArea(parts[2].points, nullptr), 0.0);
    const double unit = CrdRingArea(cw, nullptr) / 100.0;
    EXPECT_NEAR(area, (100 - 36 + 4) * unit, 1e-9 * unit);

    // Counts that claim more points than the shape holds are cut at its end.
    ShapeList lying = Ring(cw);
    lying.cells[0].y = 5000;
    EXPECT_EQ(CrdShapeUnits(&lying), 5u);
}

// The net area and the area-weighted centroid of a normalised polygon with a hole and an island,
// judged by GEOS on the same rings read even-odd.
TEST_F(Shapes, NormalisedAreaAndCentroidAgreeWithGeos)
{
    UseMapSystem("PLANE");
    const std::vector<std::vector<MapPoint>> rings{
        {{1000, 1000}, {9000, 1500}, {12000, 7000}, {6000, 11000}, {2000, 8000}}, // outer, counter-clockwise
        {{3000, 3000}, {3000, 6000}, {7000, 7000}, {8000, 3500}},                 // hole
        {{4000, 4000}, {6500, 4200}, {5000, 5500}},                               // island in the hole
        {{20000, 0}, {26000, 0}, {26000, 3000}}};                                 // a second polygon
    ShapeList shape = ShapeFromParts(rings);
    GeosJudge geos;
    const GEOSGeometry* region = geos.Region(shape);
    double area = 0;
    MapPoint centroid;
    ASSERT_EQ(CrdShapeAreaCentroid(shape, area, centroid), 3);
    EXPECT_NEAR(area, geos.Area(region), geos.Area(region) * 1e-6);
    GEOSGeometry* c = GEOSGetCentroid_r(geos.Context(), region);
    ASSERT_NE(c, nullptr);
    double cx = 0, cy = 0;
    GEOSGeomGetX_r(geos.Context(), c, &cx);
    GEOSGeomGetY_r(geos.Context(), c, &cy);
    GEOSGeom_destroy_r(geos.Context(), c);
    EXPECT_NEAR(centroid.x, cx, 2.0);
    EXPECT_NEAR(centroid.y, cy, 2.0);
    // Reading the normalised shape again gives the same totals without rewriting it.
    const ShapeList before = shape;
    MapPoint again;
    EXPECT_NEAR(CrdShapeCentroid(shape, &again), area, area * 1e-6);
    EXPECT_NEAR(again.x, centroid.x, 1.0);
    EXPECT_NEAR(again.y, centroid.y, 1.0);
    EXPECT_EQ(shape.cells, before.cells);
    EXPECT_TRUE(geos.Covers(geos.Region(shape), region) && geos.Covers(region, geos.Region(shape)))
        << "normalising keeps the region";
}

TEST_F(Shapes, PointInPolygonAgreesWithGeosUpToTwoBillion)
{
    GeosJudge judge;
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> coord(-2000000000, 2000000000);
    for (int shape = 0; shape < 20; ++shape) {
        std::vector<std::vector<MapPoint>> rings(2);
        const int n = 12;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * k / n;
            const double r = 1.0e9 + (rng() % 1000) * 1.0e6;
            rings[0].push_back({static_cast<std::int32_t>(r * std::cos(a)) & ~1,
                                static_cast<std::int32_t>(r * std::sin(a)) & ~1});
            rings[1].push_back({static_cast<std::int32_t>(r * 0.3 * std::cos(-a)) & ~1,
                                static_cast<std::int32_t>(r * 0.3 * std::sin(-a)) & ~1});
        }
        const ShapeList polygon = ShapeFromParts(rings);
        const GEOSGeometry* region = judge.Region(polygon);
        std::vector<MapPoint> probes;
        for (int i = 0; i < 200; ++i)
            probes.push_back({coord(rng), coord(rng)});
        for (const auto& ring : rings)
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const MapPoint a = ring[i], b = ring[(i + 1) % ring.size()];
                probes.push_back(a);
                probes.push_back(CrdMidpoint(a, b)); // even ends: the midpoint lies exactly on the edge
            }
        for (const MapPoint& q : probes) {
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(judge.Context(), q.x, q.y);
            const bool inside = GEOSContains_r(judge.Context(), region, point) == 1;
            const bool onBoundary = GEOSTouches_r(judge.Context(), region, point) == 1;
            GEOSGeom_destroy_r(judge.Context(), point);
            const int ours = CrdPointInShape(q, polygon);
            if (onBoundary)
                EXPECT_NE(ours, 0) << q.x << " " << q.y;
            else
                EXPECT_EQ(ours, inside ? 1 : 0) << q.x << " " << q.y;
        }
    }
}

TEST_F(Shapes, ScanLinesInteriorPointsAndNearestPoints)
{
    const std::vector<MapPoint> u{{0, 0}, {0, 10}, {2, 10}, {2, 2}, {8, 2}, {8, 10}, {12, 10}, {12, 0}};
    const ShapeList shape = Ring(u);
    std::vector<std::int32_t> xs;
    EXPECT_EQ(CrdScanLine(5, shape, xs, 40), 0);
    EXPECT_EQ(xs, (std::vector<std::int32_t>{0, 2, 8, 12}));
    EXPECT_EQ(CrdScanLine(5, shape, xs, 3) & kScanOverflow, kScanOverflow);
    MapPoint p{5, 6}; // in the notch
    EXPECT_EQ(CrdInteriorPoint(shape, CrdShapeMbr(&shape), p), 1);
    EXPECT_EQ(p, (MapPoint{10, 6})); // the wider arm on the same height
    EXPECT_EQ(CrdPointInShape({0, 0}, shape), 2);
    EXPECT_EQ(CrdPointInShape({0, 5}, shape), 1);

    const std::vector<MapPoint> segment{{0, 0}, {10, 0}};
    MapPoint nearest;
    int next = 0;
    EXPECT_EQ(CrdNearestOnLine(segment, true, 1.0, {20, 0}, {-100, -100, 100, 100}, nearest, next), 1);
    EXPECT_EQ(nearest, (MapPoint{10, 0}));
    EXPECT_EQ(next, -1);
    MapProjection() = GeoProjection();
    EXPECT_NEAR(CrdDistanceToShape({0, 2000000}, Ring(segment), {-10, -10, 10, 10}, true),
                CrdSphereDistance({0, 2000000}, {0, 0}), 1e-9);
}

} // namespace
