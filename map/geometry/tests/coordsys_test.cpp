/*
 * Checks the coordinate-system calls against fixed values, the PROJ command-line tools and closed
 * formulas. Most tests look a definition up with CrdParseName, hand it to CrdSetupProjection and
 * then send points through CrdGeoToMap or CrdMapToGeo, in that order, because the conversions work
 * on the projection that setup filled. Some calls read the map's own system through
 * MapProjection(), shared state that the fixture sets back to latitude and longitude before each
 * of its tests. The table of key cases feeds both the tool comparison and the round trips. Angles
 * are whole millionths of a degree, plane positions whole map units.
 */
#include "geometry/coordsys.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "geometry_fixture.h"
#include "messages/geometry.h"

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <sstream>

namespace {

TEST(DblToInt32, SnapsNearWholeNumbersThenTruncates)
{
    // Plain truncation would give 33000000 here, one unit short, so a value this close to a whole
    // number must snap to it first. 2.7 is too far from 3 to snap and loses its fraction.
    EXPECT_EQ(DblToInt32(33.000001 * 1e6), 33000001); // 33000000.999999996
    EXPECT_EQ(DblToInt32(-33.000001 * 1e6), -33000001);
    EXPECT_EQ(DblToInt32(2.7), 2);
    EXPECT_EQ(DblToInt32(-2.7), -2);
    // The largest 32-bit value still converts; one more, or a NaN, gives an empty result, so
    // callers must check before they dereference. The clamped form returns the nearer limit
    // instead.
    EXPECT_EQ(DblToInt32(2147483647.0), 2147483647);
    EXPECT_FALSE(DblToInt32(2147483648.0));
    EXPECT_FALSE(DblToInt32(NAN));
    EXPECT_EQ(DblToInt32Clamped(3.0e9, kCoordMin, kCoordMax), kCoordMax);
}

TEST(CoordSysRecord, RoundTripsAndAlwaysTerminatesItsTexts)
{
    CoordSysDef def;
    def.name = "ALONGNAMETHATDOESNOTFIT";
    def.datum = "NAD83";
    def.key = "TM";
    def.unit = "METER";
    def.classFlag = 1;
    def.param[3] = 0.9996;
    def.param[4] = -75;
    def.param[11] = 10000000;
    def.unitLength = 1.0;
    def.description = "UTM zone 18 north";
    const auto bytes = CoordSysEncode(def);
    ASSERT_EQ(bytes.size(), kCoordSysDefSize);
    // Nine characters fit before the terminator at byte 9, which is why the decoded name is
    // expected to be ALONGNAME.
    EXPECT_EQ(bytes[9], 0);          // the name field ends in a NUL however long the name was
    // Byte 7 of a little-endian double holds the sign and the top exponent bits, and these give
    // 0x3F for 0.9996. A big-endian or shifted field would fail here.
    EXPECT_EQ(bytes[104 + 7], 0x3F); // parameter 3 at offset 104, little-endian 0.9996
    auto back = CoordSysDecode(bytes);
    ASSERT_TRUE(back);
    def.name = "ALONGNAME";
    EXPECT_EQ(*back, def);
    // A record cut short must be refused as a whole, not decoded in part.
    EXPECT_FALSE(CoordSysDecode(std::span(bytes).first(247)));
}

class CoordSys : public GeometryTest
{
};

TEST_F(CoordSys, NamesComeFromTheDictionaryOrTheMap)
{
    CoordSysDef def;
    ASSERT_EQ(CrdParseName("UTM18N83", def), 0);
    EXPECT_EQ(def.key, "TM");
    EXPECT_EQ(def.datum, "NAD83");
    EXPECT_FALSE(def.description.empty());
    // The return value tells the two failures apart: -2 for a name the dictionary lacks, -1
    // further down when there is no dictionary to open. CrdKitLastError gives the matching reason.
    EXPECT_EQ(CrdParseName("NOSUCH", def), -2);
    EXPECT_EQ(CrdKitLastError(), kKitNameNotFound);
    EXPECT_EQ(def.name, "UTM18N83"); // unchanged on failure

    // The definition is stored in the map under a name of its own, so getting PRIVATE back shows
    // that the message text for the map's system led to the map and not to the dictionary.
    CoordSysDef own = def;
    own.name = "PRIVATE";
    MapProjection().def = own;
    CoordSysDef got;
    ASSERT_EQ(CrdParseName(MsgText(kMsgMapSystemName), got), 0);
    EXPECT_EQ(got.name, "PRIVATE");

    // The kit stays pointed at a missing directory when this test ends; the fixture's SetUp starts
    // it again on the built dictionaries for the next one.
    CrdKitStart("/nonexistent");
    EXPECT_EQ(CrdParseName("LL", got), -1);
    EXPECT_EQ(CrdKitLastError(), kKitNoDictionary);
}

TEST_F(CoordSys, SameSystemComparesTheKeysParametersNotTheNames)
{
    CoordSysDef a, b;
    ASSERT_EQ(CrdParseName("LL", a), 0);
    b = a;
    b.name = "OTHER";
    b.unit = "X"; // not compared for LL
    EXPECT_EQ(CrdSameSystem(a, b), 1);
    // The datum does count for LL, unlike the name and the unit changed above.
    b.datum = "NAD27";
    EXPECT_EQ(CrdSameSystem(a, b), 0);

    ASSERT_EQ(CrdParseName("PLANE", a), 0);
    ASSERT_EQ(CrdParseName("PLANE10", b), 0);
    EXPECT_EQ(CrdSameSystem(a, b), 0); // factors 1.0 and 0.1
    // With the factor raised from 0.1 to 1.0 the two plane systems are equal, although their names
    // still differ.
    b.param[kParamUnitFactor] = 1.0;
    EXPECT_EQ(CrdSameSystem(a, b), 1);

    ASSERT_EQ(CrdParseName("UTM17N", a), 0);
    ASSERT_EQ(CrdParseName("UTM18N", b), 0);
    EXPECT_EQ(CrdSameSystem(a, b), 0);
    b.key = "NOKEY";
    a.key = "NOKEY";
    EXPECT_EQ(CrdSameSystem(a, b), 0);
}

TEST_F(CoordSys, SetupRecordsTheKindAlsoWhenItFails)
{
    CoordSysDef def;
    ProjectionObject proj;
    ASSERT_EQ(CrdParseName("PLANE", def), 0);
    EXPECT_EQ(CrdSetupProjection(def, proj), 0);
    EXPECT_EQ(proj.kind, ProjectionKind::Units);
    // The same definition, which set up correctly a moment ago, now fails for its datum alone.
    def.datum = "NONE";
    EXPECT_EQ(CrdSetupProjection(def, proj), -1);
    EXPECT_EQ(CrdKitLastError(), kKitNoDatum);
    def.key = "UNKNOWN";
    EXPECT_EQ(CrdSetupProjection(def, proj), -1);
    // The kind changes from Units to Projected even though setup returned -1. The conversion below
    // relies on that: it takes the projected path, fails with 0 and still fills its output.
    EXPECT_EQ(proj.kind, ProjectionKind::Projected);
    MapPoint out;
    EXPECT_EQ(CrdMapToGeo(proj, {-5, 7}, out), 0);
    // Each axis of the substitute takes its sign from the input: -5 gives -179.9 degrees and 7
    // gives 89.9 degrees.
    EXPECT_EQ(out, (MapPoint{-179900000, 89900000}));
}

// One system per key, with the projection written out independently in PROJ's own terms; the
// command-line tools are the judge of both directions.
struct KeyCase
{
    const char* system;
    const char* key;
    const char* proj; // empty: identity
    // Longitude comes first, in degrees. For the UNIT key the numbers are plane units and are
    // passed on unscaled.
    std::vector<std::pair<double, double>> lonLat;
};

// Each projection key needs at least one row, because the tool test compares the number of
// distinct keys here with kProjectionKeys. LM has two rows, the second in US survey feet, and
// counts once.
const std::vector<KeyCase> kKeyCases = {
    {"USLAMBERT",
     "LM",
     "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +ellps=GRS80",
     {{-73.985, 40.748}, {-118.25, 34.05}, {-96, 39}}},
    {"GBGRID",
     "TM",
     "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy",
     {{-0.1276, 51.5072}, {-3.19, 55.95}}},
    {"USALBERS",
     "AE",
     "+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +ellps=GRS80",
     {{-73.985, 40.748}, {-122.42, 37.77}}},
    {"AKZONE1UV",
     "HOM1UV",
     "+proj=omerc +no_rot +lat_0=57 +lonc=-133.6666666666667 +alpha=-36.86989764584402 +k=0.9999 "
     "+ellps=GRS80",
     {{-134.42, 58.3}, {-131.6, 55.3}}},
    {"AKZONE1",
     "HOM1XY",
     "+proj=omerc +lat_0=57 +lonc=-133.6666666666667 +alpha=-36.86989764584402 +k=0.9999 +x_0=5000000 "
     "+y_0=-5000000 +ellps=GRS80",
     {{-134.42, 58.3}, {-131.6, 55.3}}},
    {"GLAKESUV",
     "HOM2UV",
     "+proj=omerc +no_rot +lat_0=43.5 +lat_1=41 +lon_1=-92 +lat_2=46 +lon_2=-76 +k=0.9996 +ellps=GRS80",
     {{-87.63, 41.88}, {-79.38, 43.65}}},
    {"GLAKES",
     "HOM2XY",
     "+proj=omerc +lat_0=43.5 +lat_1=41 +lon_1=-92 +lat_2=46 +lon_2=-76 +k=0.9996 +x_0=1000000 +y_0=1000000 "
     "+ellps=GRS80",
     {{-87.63, 41.88}, {-79.38, 43.65}}},
    {"LL", "LL", "", {{-73.985, 40.748}, {151.2, -33.87}}},
    {"MILLER", "MILLER", "+proj=mill +R=6370997", {{-73.985, 40.748}, {151.2, -33.87}}},
    {"MERCPAC", "MERC", "+proj=merc +lon_0=150 +ellps=WGS84", {{-73.985, 40.748}, {151.2, -33.87}}},
    {"ROBINSON", "ROBIN", "+proj=robin +R=6370997", {{-73.985, 40.748}, {151.2, -33.87}}},
    {"PLANE", "UNIT", "", {{1234567, -7654321}, {0, 5}}},
    {"FRLAMB2",
     "LMTAN",
     "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=2.337229166666667 +k_0=0.99987742 +x_0=600000 +y_0=2200000 "
     "+a=6378249.2 +b=6356515",
     {{2.35, 48.86}, {5.37, 43.3}}},
    {"AZEQUS",
     "AZMED",
     "+proj=aeqd +lat_0=39 +lon_0=-96 +ellps=GRS80",
     {{-73.985, 40.748}, {-118.25, 34.05}}},
    {"NYLI",
     "LM",
     "+proj=lcc +lat_1=41.03333333333333 +lat_2=40.66666666666666 +lat_0=40.16666666666666 +lon_0=-74 "
     "+x_0=300000 +y_0=0 +ellps=GRS80 +units=us-ft",
     {{-73.985, 40.748}}},
};

// Gives one pair for each line, so the callers can compare the count with the number of points
// they sent before indexing.
std::vector<std::pair<double, double>> ParsePairs(const std::vector<std::string>& lines)
{
    std::vector<std::pair<double, double>> out;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        // The tools' decimal point must be read as such whatever the global locale is.
        in.imbue(std::locale::classic());
        // Text that is not a number leaves zeros in the pair. A further column, such as the height
        // that cs2cs prints, stays unread.
        double a = 0, b = 0;
        in >> a >> b;
        out.emplace_back(a, b);
    }
    return out;
}

TEST_F(CoordSys, EveryKeyAgreesWithTheProjectionToolsBothWays)
{
    std::set<std::string> keys;
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.system);
        keys.insert(c.key);
        CoordSysDef def;
        ProjectionObject proj;
        ASSERT_EQ(CrdParseName(c.system, def), 0);
        ASSERT_EQ(def.key, c.key);
        ASSERT_EQ(CrdSetupProjection(def, proj), 0);
        const bool plain = std::string(c.key) == "UNIT";
        std::ostringstream input;
        // Seventeen significant digits carry a double through text without loss, so the tool
        // starts from the same value as the code under test.
        input.precision(17);
        for (const auto& [lon, lat] : c.lonLat)
            input << lon << ' ' << lat << '\n';
        // A row without a projection string goes through cs2cs from a system to that same system,
        // so the expected output is the input.
        const std::string command =
            std::string(c.proj).empty()
                ? (plain ? "cs2cs -f %.6f +proj=longlat +R=1 +to +proj=longlat +R=1"
                         : "cs2cs -f %.6f +proj=longlat +ellps=WGS84 +to +proj=longlat +ellps=WGS84")
                : std::string("proj -f %.6f ") + c.proj;
        const auto expected = ParsePairs(RunTool(command, input.str()));
        // Stops the test before expected[i] could be read past its end.
        ASSERT_EQ(expected.size(), c.lonLat.size());
        std::ostringstream inverseInput;
        inverseInput.precision(17);
        std::vector<MapPoint> projected;
        for (std::size_t i = 0; i < c.lonLat.size(); ++i) {
            const auto [lon, lat] = c.lonLat[i];
            // The dereference is sound because degrees times 1e6 stay within 180,000,000, far
            // inside 32 bits; -73.985 becomes -73985000.
            const MapPoint geo =
                plain ? MapPoint{static_cast<std::int32_t>(lon), static_cast<std::int32_t>(lat)}
                      : MapPoint{*DblToInt32(lon * 1e6), *DblToInt32(lat * 1e6)};
            MapPoint map;
            ASSERT_EQ(CrdGeoToMap(proj, geo, map), 1);
            // For the geographic identity the tool prints degrees while the map holds millionths,
            // hence the factor; projected output is in map units already.
            const double scale = (proj.kind == ProjectionKind::Projected) ? 1.0 : 1e6;
            const double ex = plain ? expected[i].first : expected[i].first * scale;
            const double ey = plain ? expected[i].second : expected[i].second * scale;
            // Map points are whole numbers and the tool prints six decimals, so a difference of up
            // to one unit is allowed.
            EXPECT_NEAR(map.x, ex, 1.0) << lon << " " << lat;
            EXPECT_NEAR(map.y, ey, 1.0) << lon << " " << lat;
            projected.push_back(map);
            // The tool inverts our whole-unit point, not its own exact output. Both inverses then
            // start from the same position and rounding on the way out cannot count against the
            // way back.
            inverseInput << map.x << ' ' << map.y << '\n';
        }
        if (proj.kind != ProjectionKind::Projected)
            continue; // the identity has no inverse of its own
        // Nine decimals of a degree leave three after scaling to millionths, fine enough for the
        // one-unit tolerance.
        const auto back = ParsePairs(RunTool(std::string("proj -I -f %.9f ") + c.proj, inverseInput.str()));
        ASSERT_EQ(back.size(), projected.size());
        for (std::size_t i = 0; i < projected.size(); ++i) {
            MapPoint geo;
            ASSERT_EQ(CrdMapToGeo(proj, projected[i], geo), 1);
            EXPECT_NEAR(geo.x, back[i].first * 1e6, 1.0);
            EXPECT_NEAR(geo.y, back[i].second * 1e6, 1.0);
        }
    }
    // Fails when a key is added to the program without a row in the table.
    EXPECT_EQ(keys.size(), kProjectionKeys.size());
}

// Two cylindrical systems against their closed forms, written here from the textbook formulas
// (the sphere of radius 6,370,997 m for Miller, the WGS 84 ellipsoid for Mercator about 150° E),
// over seeded random points; then every key's way back lands within a unit of the plane.
TEST_F(CoordSys, CylindricalSystemsMatchTheirFormulasAndEveryKeyComesBack)
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kRadians = kPi / 180;
    const auto miller = [](double lon, double lat) {
        constexpr double r = 6370997;
        return std::pair{r * lon * kRadians, 1.25 * r * std::log(std::tan(kPi / 4 + 0.4 * lat * kRadians))};
    };
    const auto mercator = [](double lon, double lat) {
        constexpr double a = 6378137, f = 1 / 298.257223563;
        // The squared eccentricity follows from the flattening as f * (2 - f).
        const double e = std::sqrt(f * (2 - f)), phi = lat * kRadians, es = e * std::sin(phi);
        double dl = lon - 150;
        // Brings the difference from the central meridian into -180 up to 180: longitude -179
        // gives -329, which becomes 31, east of 150 and not far to the west.
        dl -= 360 * std::floor((dl + 180) / 360);
        return std::pair{a * dl * kRadians,
                         a * std::log(std::tan(kPi / 4 + phi / 2) * std::pow((1 - es) / (1 + es), e / 2))};
    };
    // A fixed seed repeats the same points on each run, so a failure can be reproduced.
    std::mt19937 random(20261230);
    // The ranges stop short of longitude 180 and of the poles, where Mercator's northing grows
    // without limit.
    std::uniform_real_distribution<double> lonOf(-179.9, 179.9), latOf(-80, 80), near(-4, 4);
    for (const auto& [system, formula] :
         {std::pair{"MILLER", std::function<std::pair<double, double>(double, double)>(miller)},
          std::pair{"MERCPAC", std::function<std::pair<double, double>(double, double)>(mercator)}}) {
        SCOPED_TRACE(system);
        CoordSysDef def;
        ProjectionObject proj;
        ASSERT_EQ(CrdParseName(system, def), 0);
        ASSERT_EQ(CrdSetupProjection(def, proj), 0);
        for (int i = 0; i < 2000; ++i) {
            const MapPoint geo{*DblToInt32(lonOf(random) * 1e6), *DblToInt32(latOf(random) * 1e6)};
            MapPoint map;
            ASSERT_EQ(CrdGeoToMap(proj, geo, map), 1);
            // The formula gets the whole-unit point, not the random double it came from, so both
            // sides project one position.
            const auto [x, y] = formula(geo.x * 1e-6, geo.y * 1e-6);
            ASSERT_NEAR(map.x, std::trunc(x), 1.0) << geo.x << " " << geo.y;
            ASSERT_NEAR(map.y, std::trunc(y), 1.0) << geo.x << " " << geo.y;
        }
    }
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.system);
        CoordSysDef def;
        ProjectionObject proj;
        ASSERT_EQ(CrdParseName(c.system, def), 0);
        ASSERT_EQ(CrdSetupProjection(def, proj), 0);
        if (proj.kind != ProjectionKind::Projected)
            continue;
        for (const auto& [lon, lat] : c.lonLat) {
            for (int i = 0; i < 200; ++i) {
                const MapPoint geo{*DblToInt32((lon + near(random)) * 1e6),
                                   *DblToInt32((lat + near(random)) * 1e6)};
                // The comparison is made in the plane, between map and again. Comparing geo with
                // back would need a wider tolerance: a metre lost to whole units is about nine
                // millionths of a degree.
                MapPoint map, back, again;
                ASSERT_EQ(CrdGeoToMap(proj, geo, map), 1);
                ASSERT_EQ(CrdMapToGeo(proj, map, back), 1);
                // The plane point is whole units: the way back lands within a unit of it.
                ASSERT_EQ(CrdGeoToMap(proj, back, again), 1);
                ASSERT_NEAR(again.x, map.x, 1.0) << geo.x << " " << geo.y;
                ASSERT_NEAR(again.y, map.y, 1.0) << geo.x << " " << geo.y;
            }
        }
    }
}

TEST_F(CoordSys, UtmEighteenAndTheDistanceToLosAngeles)
{
    // CrdAddGeoPoint and CrdGeoDistance take no projection argument, so the map's system has to be
    // set first.
    UseMapSystem("UTM18N83");
    MapPoint nyc, la;
    ASSERT_EQ(CrdAddGeoPoint(nyc, -73.985, 40.748), 1);
    EXPECT_EQ(nyc, (MapPoint{585688, 4511278}));
    const auto judged =
        ParsePairs(RunTool("proj -f %.4f +proj=utm +zone=18 +ellps=GRS80", "-73.985 40.748\n"));
    // The tool's fraction is cut off and the result must match exactly, with no tolerance.
    EXPECT_EQ(nyc.x, static_cast<std::int32_t>(judged[0].first));
    EXPECT_EQ(nyc.y, static_cast<std::int32_t>(judged[0].second));
    ASSERT_EQ(CrdAddGeoPoint(la, -118.25, 34.05), 1);
    EXPECT_NEAR(CrdGeoDistance(nyc, la), 2445.600, 0.0005);
    // The same two places, now given directly as millionths of a degree, must yield the same miles
    // as the UTM points did.
    MapProjection() = GeoProjection();
    EXPECT_NEAR(CrdDistance({-73985000, 40748000}, {-118250000, 34050000}), 2445.600, 0.0005);
}

TEST_F(CoordSys, LatitudesAreClampedAndFailuresGiveTheSubstitutePoint)
{
    UseMapSystem("MERCATOR");
    MapPoint pole, near;
    // The pole has no finite Mercator northing, so latitude is held at a limit; 90 and 89.99
    // degrees therefore land on one point.
    ASSERT_EQ(CrdGeoToMap(MapProjection(), {0, 90000000}, pole), 1);
    ASSERT_EQ(CrdGeoToMap(MapProjection(), {0, 89990000}, near), 1);
    EXPECT_EQ(pole, near);
    // A Mercator plane point far beyond any latitude still inverts; one beyond 32 bits cannot.
    MapPoint out;
    UseMapSystem("AZEQNP");
    EXPECT_EQ(CrdMapToGeo(MapProjection(), {2000000000, 2000000000}, out), 0);
    EXPECT_EQ(out, (MapPoint{179900000, 89900000}));
    // With false the substitute lies near the ends of the 32-bit range, not at 179.9 and 89.9
    // degrees; the signs still follow the point.
    EXPECT_EQ(CrdFaultPoint({-5, 7}, false), (MapPoint{-2147483647, 2147483646}));
}

TEST_F(CoordSys, ScaleIsGroundMetresPerMapUnit)
{
    // One millionth of a degree is about 0.1113 m at the equator, and the cosine of 60 degrees
    // halves it.
    EXPECT_NEAR(CrdScaleAt(GeoProjection(), {0, 60000000}), 0.1113207 * 0.5, 1e-12);
    CoordSysDef def;
    ProjectionObject utm, feet;
    ASSERT_EQ(CrdParseName("UTM18N", def), 0);
    ASSERT_EQ(CrdSetupProjection(def, utm), 0);
    // The scale factor there is 0.9996, so one map metre covers about 1.0004 m of ground.
    EXPECT_NEAR(CrdScaleAt(utm, {500000, 4500000}), 1.0 / 0.9996, 1e-6); // on the central meridian
    ASSERT_EQ(CrdParseName("NYLI", def), 0);
    ASSERT_EQ(CrdSetupProjection(def, feet), 0);
    MapPoint p;
    ASSERT_EQ(CrdGeoToMap(feet, {-73985000, 40748000}, p), 1);
    const double scale = CrdScaleAt(feet, p);
    EXPECT_NEAR(scale, 0.3048006096, 0.0002); // a foot, and k close to 1
}

TEST_F(CoordSys, ConvertPointCopiesWithinOneSystem)
{
    CoordSysDef a;
    ProjectionObject from, to;
    ASSERT_EQ(CrdParseName("UTM18N", a), 0);
    ASSERT_EQ(CrdSetupProjection(a, from), 0);
    // A new name does not make a new system, so the point is expected back untouched.
    a.name = "RENAMED";
    ASSERT_EQ(CrdSetupProjection(a, to), 0);
    MapPoint out;
    EXPECT_EQ(CrdConvertPoint(from, {1, 2}, to, out), 1);
    EXPECT_EQ(out, (MapPoint{1, 2}));
    EXPECT_EQ(CrdConvertPoint(from, {585688, 4511278}, GeoProjection(), out), 1);
    // The input was cut to whole metres, and a metre here is about 9 units of latitude or 12 of
    // longitude, which the tolerance of 20 covers.
    EXPECT_NEAR(out.x, -73985000, 20);
    EXPECT_NEAR(out.y, 40748000, 20);
}

} // namespace
