// New features of the editable layer from the drawing tools' completions, over a copy of the
// sample counties: the geometry written, the selection, the record left by a failed write, and a
// digitised region found and measured again after the file is closed and opened.
#include "db/access.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "geometry/types.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "testsupport/mapdb.h"
#include "tools/completions.h"
#include "tools/framework.h"
#include "tools/layerpick.h"
#include "tools/newfeature.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kCounties = 3107;

class NewFeature : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        for (const char* ext : {".zgx", ".zgr", ".zgi"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        Open();
        ToolHost host;
        host.database = [this] { return db_.get(); };
        ToolSetHost(host);
        state_.drawTarget = DrawTarget::Features;
    }
    void TearDown() override
    {
        if (file_.Valid())
            DbCloseFile(*db_, file_, kCloseNoWrite);
        ToolSetHost({});
        LpickReset();
        MapDbTest::TearDown();
    }

    /// Opens the copy for writing and makes its layer the one active layer.
    void Open()
    {
        file_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), 1);
        ASSERT_TRUE(file_.Valid());
        layer_ = LyrFileLayer(*db_, file_.value);
        ActiveLayerChoice& choice = LpickChoice();
        choice.layers = {layer_};
        choice.marked = {true};
        choice.first = layer_;
        choice.firstType = LyrGetType(*db_, layer_);
        choice.choice = kLpickOne;
    }

    /// The live records of the layer, the last one walked in `last`.
    std::int32_t Live(FeatureHandle* last = nullptr)
    {
        RecordIterator it;
        const LayerId layers[] = {layer_};
        const RecordSetHandle live = DbRecordSetCreate(*db_);
        EXPECT_EQ(DbRecordSetDeleted(*db_, live, 0), 0);
        std::int32_t n = 0;
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, live, it); h.Valid();
             h = DbNextRecord(*db_, it), ++n)
            if (last != nullptr)
                *last = h;
        DbRecordSetFree(*db_, live);
        return n;
    }

    /// The feature's coordinate list, cut to the cells its parts claim.
    ShapeList Shape(FeatureHandle h)
    {
        std::vector<std::uint8_t> bytes(4096);
        EXPECT_EQ(DbGetValue(*db_, h, FieldId{30}, bytes, 0), 0);
        ShapeList shape;
        shape.cells.resize(bytes.size() / sizeof(MapPoint));
        std::memcpy(shape.cells.data(), bytes.data(), shape.cells.size() * sizeof(MapPoint));
        std::size_t end = 1;
        for (const ShapePart& part : ShapeParts(shape))
            end = part.header + 1 + part.points.size();
        shape.cells.resize(end);
        return shape;
    }

    double Area(FeatureHandle h)
    {
        std::array<std::uint8_t, 8> bytes{};
        EXPECT_EQ(DbGetValue(*db_, h, FieldId{15}, bytes, 0), 0);
        double area = 0;
        std::memcpy(&area, bytes.data(), sizeof area);
        return area;
    }

    FileHandle file_;
    LayerId layer_;
    ToolState state_;
    EventRecord event_{};
};

TEST_F(NewFeature, ARectangleBecomesASelectedRegionOfFourUnclosedCorners)
{
    state_.anchorPoint = {-90000000, 40000000};
    state_.movingPoint = {-91000000, 39000000};
    ASSERT_EQ(ToolFinishRectangle(event_, state_), 1);
    FeatureHandle made;
    ASSERT_EQ(Live(&made), kCounties + 1);
    const ShapeList shape = Shape(made);
    const std::vector<MapPoint> corners{
        {-91000000, 39000000}, {-91000000, 40000000}, {-90000000, 40000000}, {-90000000, 39000000}};
    EXPECT_EQ(shape.cells, ToolFeatureShape(corners).cells);
    std::uint16_t flags = 0;
    ASSERT_GE(FlgGetRecord(*db_, made, SelectionFlag, flags), 0);
    EXPECT_EQ(flags, SelectionFlag);
}

TEST_F(NewFeature, AFailedGeometryWriteLeavesNoRecord)
{
    EXPECT_NE(ToolNewFeature(ShapeList{}), 0);
    EXPECT_EQ(Live(), kCounties);
    // Without an editable layer nothing is added at all.
    LpickReset();
    state_.vertices = {{0, 0}, {1000000, 0}, {0, 1000000}};
    state_.vertexCount = 3;
    EXPECT_EQ(ToolFinishPolygon(event_, state_), kToolFinishFailed);
    EXPECT_EQ(DbFileRecordCount(*db_, file_), kCounties + 1);
}

TEST_F(NewFeature, ACircleAcrossLongitude180KeepsItsParts)
{
    const ShapeList circle = ToolFeatureCircle({179900000, 0}, 50.0, 60);
    ASSERT_GT(ShapePartCount(circle), 1);
    ASSERT_EQ(ToolNewFeature(circle), 0);
    FeatureHandle made;
    Live(&made);
    EXPECT_EQ(Shape(made).cells, circle.cells);
}

TEST_F(NewFeature, ADigitisedRegionIsFoundAndMeasuredAfterReopening)
{
    state_.vertices = {{-100000000, 40000000}, {-99000000, 40000000}, {-99000000, 41000000}};
    state_.vertexCount = 3;
    ASSERT_EQ(ToolFinishPolygon(event_, state_), 1);
    FeatureHandle made;
    Live(&made);
    const double area = Area(made);
    EXPECT_GT(area, 0.0);
    ASSERT_EQ(DbCloseFile(*db_, file_), DbResult::Ok);
    file_ = {};
    Open();
    FeatureHandle found;
    ASSERT_EQ(Live(&found), kCounties + 1);
    EXPECT_EQ(Shape(found).cells, ToolFeatureShape(state_.vertices).cells);
    EXPECT_DOUBLE_EQ(Area(found), area);
}

// A feature is made only of the kind its layer holds: a point (a symbol's completion) on the
// region layer adds no record, and the file opens again as it was; it used to add a region
// record without a shape.
TEST_F(NewFeature, APointIsNoFeatureOfARegionLayer)
{
    state_.currentPoint = {-95000000, 38000000};
    EXPECT_EQ(ToolNewPointFeature(state_), kToolNoFeature);
    EXPECT_EQ(ToolFinishSymbol(event_, state_), kToolFinishFailed);
    EXPECT_EQ(Live(), kCounties);
    ASSERT_EQ(DbCloseFile(*db_, file_), DbResult::Ok);
    file_ = {};
    Open();
    EXPECT_EQ(Live(), kCounties);
}

} // namespace
