// Reading shapefiles for the sample files: the counties whole, nulls, holes and the point limit;
// and the tables of points: the cities whole, quoting, column types and the rows that are refused.
#include "bfnew/gfengine.h"
#include "shapesource.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <shapefil.h>
#include <vector>

namespace {

// The build must define TAVOR_SOURCE_DIR as a quoted string literal, because it is joined to
// "/samples/" at compile time. The trailing slash matters, since the tests append bare file names.
const std::string kSamples = TAVOR_SOURCE_DIR "/samples/";

TEST(ShapeSource, CountiesWithTheirRates)
{
    std::string error;
    const auto source = ReadShapeSource(kSamples + "us_counties.shp", "fips", "NAME", error);
    // A fatal check, since the lines below dereference the result.
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->type, LayerType::Region);
    ASSERT_EQ(source->features.size(), 3107u);
    const int unemp = 3;
    // The index 3 is fixed, so the name is checked first. If the columns were reordered, the test
    // would stop here instead of counting another column's values.
    ASSERT_EQ(source->columns[unemp].name, "UNEMP");
    EXPECT_EQ(source->columns[unemp].type, 'N');
    EXPECT_EQ(source->columns[unemp].decimals, 1);

    int above = 0;
    std::vector<std::string> blank;
    // The literal compared with this flag is split after \xF1 because a hex escape takes in every
    // hex digit that follows, and the "a" would be one of them.
    bool donaAna = false;
    for (const SourceFeature& f : source->features) {
        // The value is optional, and a county without a rate must be sorted out before std::stod
        // dereferences it.
        const auto& rate = f.values[unemp];
        if (!rate)
            blank.push_back(f.name);
        else if (std::stod(*rate) > 10)
            ++above;
        // Windows-1252 text passes through as bytes.
        donaAna = donaAna || f.name == "Do\xF1"
                                       "a Ana";
        // The key is text, so a county code with a leading zero still has five characters.
        EXPECT_EQ(f.key.size(), 5u);
        EXPECT_GT(ShapePartCount(f.shape), 0);
    }
    // The comparison is strict: a rate of exactly 10.0 is not counted.
    EXPECT_EQ(above, 981);
    EXPECT_EQ(blank, std::vector<std::string>{"Oglala Lakota"});
    EXPECT_TRUE(donaAna);
}

TEST(ShapeSource, MissingColumnsAndFilesAreReported)
{
    // One string serves all four reads. Each failing read is checked for a word of its own, so
    // text left by an earlier failure cannot satisfy a later check.
    std::string error;
    EXPECT_FALSE(ReadShapeSource(kSamples + "us_states.shp", "NOPE", "", error));
    EXPECT_NE(error.find("NOPE"), std::string::npos);
    EXPECT_FALSE(ReadShapeSource(kSamples + "us_states.shp", "FIPS", "LABEL", error));
    EXPECT_NE(error.find("LABEL"), std::string::npos);
    EXPECT_FALSE(ReadShapeSource(kSamples + "none.shp", "FIPS", "", error));
    EXPECT_NE(error.find("none.shp"), std::string::npos);
    const auto rivers = ReadShapeSource(kSamples + "us_rivers.shp", "ID", "NAME", error);
    ASSERT_TRUE(rivers) << error;
    EXPECT_EQ(rivers->type, LayerType::Line);
    EXPECT_EQ(rivers->features.size(), 42u);
}

/// Writes a polygon shapefile of one square with a hole and one circle of `circlePoints` points.
void WriteFixture(const std::string& path, int circlePoints)
{
    SHPHandle shp = SHPCreate(path.c_str(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate(path.c_str());
    // A fatal assertion returns from this function alone, not from the calling test, and it
    // requires the function to return void.
    ASSERT_TRUE(shp && dbf);
    // The order of these calls fixes the field indexes 0, 1 and 2 used in the writes below and in
    // the tests' values[2].
    DBFAddField(dbf, "ID", FTString, 4, 0);
    DBFAddField(dbf, "NAME", FTString, 12, 0);
    DBFAddField(dbf, "RATE", FTDouble, 6, 2);

    // Outer ring clockwise, hole counter-clockwise, as shapefiles store them.
    std::vector<double> x{0, 0, 10, 10, 0, 2, 8, 8, 2, 2};
    std::vector<double> y{0, 10, 10, 0, 0, 2, 2, 8, 8, 2};
    // Each ring has five points, the last repeating the first, so the hole begins at index 5.
    const int starts[] = {0, 5};
    SHPObject* square =
        SHPCreateObject(SHPT_POLYGON, -1, 2, starts, nullptr, 10, x.data(), y.data(), nullptr, nullptr);
    // The index -1 appends. The square becomes shape 0 and the circle shape 1, and the attribute
    // rows 0 and 1 must follow the same order.
    SHPWriteObject(shp, -1, square);
    SHPDestroyObject(square);
    DBFWriteStringAttribute(dbf, 0, 0, "A");
    DBFWriteStringAttribute(dbf, 0, 1, "Square");
    DBFWriteNULLAttribute(dbf, 0, 2);

    std::vector<double> cx, cy;
    for (int i = circlePoints - 1; i >= 0; --i) // clockwise
    {
        // Dividing by circlePoints - 1 makes the first and last points meet at (55, 50), which
        // closes the ring. With 100 points the step is 1/99 of a turn. The count must be at least
        // 2, or the divisor is zero.
        const double a = 2 * std::numbers::pi * i / (circlePoints - 1);
        cx.push_back(50 + 5 * std::cos(a));
        cy.push_back(50 + 5 * std::sin(a));
    }
    SHPObject* circle = SHPCreateSimpleObject(SHPT_POLYGON, circlePoints, cx.data(), cy.data(), nullptr);
    SHPWriteObject(shp, -1, circle);
    SHPDestroyObject(circle);
    DBFWriteStringAttribute(dbf, 1, 0, "B");
    DBFWriteStringAttribute(dbf, 1, 1, "Big Circle");
    DBFWriteDoubleAttribute(dbf, 1, 2, 33.000001);
    // Closing completes the headers on disk, so both handles must be closed before a test reads
    // the files.
    SHPClose(shp);
    DBFClose(dbf);
}

TEST(ShapeSource, HolesNullsAndExactCoordinates)
{
    // This directory differs from the limit test's, so the two can run at the same time without
    // overwriting each other's fixture.
    const auto dir = std::filesystem::temp_directory_path() / "shapesource_small";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "fixture.shp").string();
    WriteFixture(path, 100);
    std::string error;
    const auto source = ReadShapeSource(path, "ID", "NAME", error);
    ASSERT_TRUE(source) << error;
    ASSERT_EQ(source->features.size(), 2u);
    const SourceFeature& square = source->features[0];
    EXPECT_FALSE(square.values[2]); // null becomes blank
    // The fixture writes 33.000001 into a field with two decimals, and the value comes back as
    // text with both decimals kept.
    EXPECT_EQ(source->features[1].values[2], "33.00");
    const auto parts = ShapeParts(square.shape);
    ASSERT_EQ(parts.size(), 2u);
    // A part's role is stored in the x of its header cell, not in a coordinate.
    EXPECT_EQ(square.shape.cells[parts[1].header].x, static_cast<std::int32_t>(RingRole::Hole));
    // Coordinates are held in millionths: the square's third corner (10, 10) becomes 10000000 in
    // both axes.
    EXPECT_EQ(parts[0].points[2], (MapPoint{10000000, 10000000}));
    EXPECT_EQ(parts[1].points[0], (MapPoint{2000000, 2000000}));
    std::filesystem::remove_all(dir);
}

TEST(ShapeSource, AFeatureOverThePointLimitIsNamed)
{
    const auto dir = std::filesystem::temp_directory_path() / "shapesource_limit";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "fixture.shp").string();
    // One part: the points and the part's own unit. Exactly at the limit is read.
    WriteFixture(path, kGeoMaxUnits - 1);
    std::string error;
    EXPECT_TRUE(ReadShapeSource(path, "ID", "NAME", error)) << error;
    // One more point makes kGeoMaxUnits points plus the part's unit, one above the limit. The
    // fixture replaces the earlier one at the same path.
    WriteFixture(path, kGeoMaxUnits);
    EXPECT_FALSE(ReadShapeSource(path, "ID", "NAME", error));
    EXPECT_NE(error.find("Big Circle"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(PointSource, CitiesWithTheirPopulations)
{
    std::string error;
    const auto source = ReadPointSource(kSamples + "us_cities.csv", "id", "name", "LAT", "LON", error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->type, LayerType::Point);
    ASSERT_EQ(source->features.size(), 679u);
    ASSERT_EQ(source->columns.size(), 6u);
    const SourceColumn& pop = source->columns[3];
    EXPECT_EQ(pop.name, "POP");
    EXPECT_EQ(pop.type, 'N');
    EXPECT_EQ(pop.decimals, 0);
    EXPECT_EQ(source->columns[1].type, 'C');
    EXPECT_EQ(source->columns[4].type, 'N'); // LAT
    EXPECT_EQ(source->columns[4].decimals, 6);
    // The first row: its key, its name and its point in millionths of a degree.
    const SourceFeature& first = source->features.front();
    EXPECT_EQ(first.key, "C001");
    EXPECT_EQ(first.name, "New York");
    ASSERT_EQ(first.shape.cells.size(), 2u);
    // Longitude is x and latitude is y, although the column names are passed latitude first.
    // -73.981963 degrees becomes -73981963.
    EXPECT_EQ(first.shape.cells[1].x, -73981963);
    EXPECT_EQ(first.shape.cells[1].y, 40751925);
    // A quoted field keeps its comma.
    bool washington = false;
    for (const SourceFeature& f : source->features)
        washington = washington || f.name == "Washington, D.C.";
    EXPECT_TRUE(washington);
}

TEST(PointSource, BadTablesAreRefusedWithTheirLine)
{
    const std::string path = (std::filesystem::temp_directory_path() / "pointsource-test.csv").string();
    const struct
    {
        const char* text;
        const char* reported; // in the error; empty: the table reads
    } cases[] = {
        {"ID,NAME,LAT,LON\r\nA,\"Quoted \"\"name\"\"\",1.5,-2\r\n\r\nB,,0,0\r\n", ""},
        {"ID,NAME,LAT,LON\nA,Alpha,1,2\nB,Beta,3\n", ":3: the row does not have the 4 fields"},
        {"ID,NAME,LAT,LON\nA,Alpha,91,2\n", ":2: the position"},
        {"ID,NAME,LAT,LON\nA,Alpha,north,2\n", ":2: the position"},
        {"ID,NAME,LAT,LON\nA,\"Alpha,1,2\n", ":2: the row does not have"},
        {"ID,NAME,Y,X\nA,Alpha,1,2\n", "no column LAT"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the read. Binary mode keeps the \r\n endings exactly as given.
        std::ofstream(path, std::ios::binary) << c.text;
        std::string error;
        const auto source = ReadPointSource(path, "ID", "NAME", "LAT", "LON", error);
        if (*c.reported == '\0') {
            ASSERT_TRUE(source) << error;
            // Two features, because the blank line between the rows is skipped and not refused.
            ASSERT_EQ(source->features.size(), 2u);
            EXPECT_EQ(source->features[0].name, "Quoted \"name\"");
            EXPECT_FALSE(source->features[1].values[1].has_value()); // an empty field is a null
            EXPECT_EQ(source->columns[2].type, 'N');
        } else {
            EXPECT_FALSE(source) << c.text;
            EXPECT_NE(error.find(c.reported), std::string::npos) << error;
        }
    }
    std::filesystem::remove(path);
    std::string error;
    EXPECT_FALSE(ReadPointSource(kSamples + "none.csv", "ID", "", "LAT", "LON", error));
    EXPECT_NE(error.find("none.csv"), std::string::npos);
}

} // namespace
