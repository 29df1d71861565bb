// Reading shapefiles for the sample files: the counties whole, nulls, holes and the point limit.
#include "bfnew/gfengine.h"
#include "shapesource.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <shapefil.h>
#include <vector>

namespace {

const std::string kSamples = TAVOR_SOURCE_DIR "/samples/";

TEST(ShapeSource, CountiesWithTheirRates)
{
    std::string error;
    const auto source = ReadShapeSource(kSamples + "us_counties.shp", "fips", "NAME", error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->type, LayerType::Region);
    ASSERT_EQ(source->features.size(), 3107u);
    const int unemp = 3;
    ASSERT_EQ(source->columns[unemp].name, "UNEMP");
    EXPECT_EQ(source->columns[unemp].type, 'N');
    EXPECT_EQ(source->columns[unemp].decimals, 1);

    int above = 0;
    std::vector<std::string> blank;
    bool donaAna = false;
    for (const SourceFeature& f : source->features) {
        const auto& rate = f.values[unemp];
        if (!rate)
            blank.push_back(f.name);
        else if (std::stod(*rate) > 10)
            ++above;
        // Windows-1252 text passes through as bytes.
        donaAna = donaAna || f.name == "Do\xF1"
                                       "a Ana";
        EXPECT_EQ(f.key.size(), 5u);
        EXPECT_GT(ShapePartCount(f.shape), 0);
    }
    EXPECT_EQ(above, 981);
    EXPECT_EQ(blank, std::vector<std::string>{"Oglala Lakota"});
    EXPECT_TRUE(donaAna);
}

TEST(ShapeSource, MissingColumnsAndFilesAreReported)
{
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
    ASSERT_TRUE(shp && dbf);
    DBFAddField(dbf, "ID", FTString, 4, 0);
    DBFAddField(dbf, "NAME", FTString, 12, 0);
    DBFAddField(dbf, "RATE", FTDouble, 6, 2);

    // Outer ring clockwise, hole counter-clockwise, as shapefiles store them.
    std::vector<double> x{0, 0, 10, 10, 0, 2, 8, 8, 2, 2};
    std::vector<double> y{0, 10, 10, 0, 0, 2, 2, 8, 8, 2};
    const int starts[] = {0, 5};
    SHPObject* square =
        SHPCreateObject(SHPT_POLYGON, -1, 2, starts, nullptr, 10, x.data(), y.data(), nullptr, nullptr);
    SHPWriteObject(shp, -1, square);
    SHPDestroyObject(square);
    DBFWriteStringAttribute(dbf, 0, 0, "A");
    DBFWriteStringAttribute(dbf, 0, 1, "Square");
    DBFWriteNULLAttribute(dbf, 0, 2);

    std::vector<double> cx, cy;
    for (int i = circlePoints - 1; i >= 0; --i) // clockwise
    {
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
    SHPClose(shp);
    DBFClose(dbf);
}

TEST(ShapeSource, HolesNullsAndExactCoordinates)
{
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
    EXPECT_EQ(source->features[1].values[2], "33.00");
    const auto parts = ShapeParts(square.shape);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(square.shape.cells[parts[1].header].x, static_cast<std::int32_t>(RingRole::Hole));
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
    WriteFixture(path, kGeoMaxUnits);
    EXPECT_FALSE(ReadShapeSource(path, "ID", "NAME", error));
    EXPECT_NE(error.find("Big Circle"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

} // namespace
