// Automatic labels: texts from one or two expressions, sizes that follow the scale, the labelling
// of a layer on a map frame, one label per text through the cache, and failing expressions.
#include "db/expr.h"
#include "db/walk.h"
#include "display/labels.h"
#include "display/prefs.h"
#include "displayfixture.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"

#include <cmath>
#include <numbers>

namespace {

constexpr MapRect kFrame{0, 0, 8000, 5000};                                 // 800 x 500 pixels
constexpr MapRect kContiguousUs{-125000000, 24000000, -66000000, 50000000}; // microdegrees

class Labels : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        layers = OpenSamples({"us_states", "us_rivers"});
        ASSERT_EQ(layers.size(), 2U);
        MapPrefs() = MapDisplayPrefs{};
        LblFreeCache();
    }
    void TearDown() override
    {
        LblFreeCache();
        DisplayTest::TearDown();
    }

    /// Opens the page with the map frame showing the contiguous states.
    void ShowMap(const MapRect& world = kContiguousUs)
    {
        OpenPage(800, 500);
        PlaceMap(kFrame, world);
        SGrafSelectElement(kElemMap);
        SGrafSetCoordMode(kCoordWorld);
    }

    /// Labels of the layer: the expressions, 8-point centred text, the mode; the height follows.
    void SetLabels(LayerId layer, const std::string& e1, const std::string& e2 = "",
                   LabelMode mode = LabelMode::All)
    {
        LabelSettings s;
        s.expression1 = e1;
        s.expression2 = e2;
        s.placement = static_cast<std::uint16_t>(mode);
        s.attr.text.face = "DejaVu Sans";
        s.attr.text.colour = kColourBlack.value;
        s.attr.text.size = 800;
        s.attr.text.horizontal = 1;
        s.attr.text.vertical = 1;
        ASSERT_EQ(LyrSetLabelAttr(*db_, layer, LabelMask::kAll, s), 0);
        LyrSetState(*db_, layer, 0, LayerState::kLabelsOn, 1);
    }

    DrawResult LabelLayer(LayerId layer, LayerType type)
    {
        const LayerDrawInfo info{layer, 0, 0, type, kLayerDrawLabels};
        return LblAllLayers(*db_, std::span(&info, 1), kPageMapFrame);
    }

    int Labelled(LayerId layer)
    {
        int n = 0;
        RecordIterator it;
        const LayerId list[] = {layer};
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, list, kNoRecordSet, it); h.Valid();
             h = DbNextRecord(*db_, it))
            n += FlgTestRecord(*db_, h, RedrawFlag, RedrawFlag);
        return n;
    }

    void ClearMarks(LayerId layer)
    {
        RecordIterator it;
        const LayerId list[] = {layer};
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, list, kNoRecordSet, it); h.Valid();
             h = DbNextRecord(*db_, it))
            FlgChangeRecord(*db_, h, RedrawFlag, 0);
    }

    FeatureHandle First(LayerId layer)
    {
        RecordIterator it;
        const LayerId list[] = {layer};
        return DbWalkByIndex(*db_, IndexId{0}, list, kNoRecordSet, it);
    }

    std::vector<LayerId> layers; // states, rivers
};

TEST_F(Labels, TextsJoinTwoExpressionsOnTwoLines)
{
    ShowMap();
    const FeatureHandle state = First(layers[0]);
    LabelSettings s;
    std::string text;
    struct Case
    {
        const char* e1;
        const char* picture1;
        const char* e2;
        std::size_t size; // 0: the label buffer
        std::string expected;
    };
    // Expressions read no column until the map database installs its field access for the
    // expression language, so the cases use literals and functions.
    const Case kCases[] = {
        {"'Ohio'", "", "", 0, "Ohio"},
        {"'Ohio  '", "", "'second'", 0, "Ohio\nsecond"},
        {"", "", "'only'", 0, "only"},
        {"LEN('Ohio')", "", "", 0, "4"},
        {"1234.5", "9,999.99", "", 0, "1,234.50"},
        {"'Ohio'", "", "REPLICATE('x', 20)", 20, "Ohio"}, // the second line does not fit: the first alone
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.e1);
        s.expression1 = c.e1;
        s.picture1 = c.picture1;
        s.expression2 = c.e2;
        ASSERT_EQ(LblText(*db_, layers[0], s, state, text, c.size == 0 ? kLabelTextSize : c.size, true), 0)
            << ErrGetInfo().mainText;
        EXPECT_EQ(text, c.expected);
    }
    Close("labels_texts");
}

TEST_F(Labels, AFailingExpressionIsReportedOnceAndSwitchesLabelsOff)
{
    ShowMap();
    const FeatureHandle state = First(layers[0]);
    SetLabels(layers[0], "NOSUCHCOLUMN + 1");
    LabelSettings s;
    LyrGetLabelAttr(*db_, layers[0], LabelMask::kAll, s);
    std::string text;
    EXPECT_EQ(LblText(*db_, layers[0], s, state, text, kLabelTextSize, true), kLabelQuietFailure);
    EXPECT_EQ(text, "?");
    EXPECT_EQ(LyrGetState(*db_, layers[0], LayerState::kLabelsOn), LayerState::kLabelsOn);
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    EXPECT_EQ(LabelLayer(layers[0], LayerType::Region), kDrawUserStop);
    EXPECT_EQ(ErrCodeFull().value, 21010);
    EXPECT_NE(ErrGetInfo().detailText.find("NOSUCHCOLUMN"), std::string::npos);
    EXPECT_EQ(LyrGetState(*db_, layers[0], LayerState::kLabelsOn), 0);
    Close("labels_failed");
}

TEST_F(Labels, SizeFollowsTheScaleAndIsCappedWhenZoomedIn)
{
    ShowMap();
    SetLabels(layers[0], "'State'");
    LabelSettings s;
    ASSERT_EQ(LblGetSettings(*db_, layers[0], LabelMask::kAll, s), 0);
    EXPECT_EQ(s.attr.text.size, 800);
    LabelSettings stored;
    LyrGetLabelAttr(*db_, layers[0], LabelMask::kHeight, stored);
    EXPECT_NEAR(stored.height, 800 / 7.2 * (26.0e6 / 5000), 1.0); // world units of the map
    // Twice as far in, twice the size; 1000 times as far in, capped instead of wrapped at 16 bits.
    PlaceMap(kFrame, {-95500000, 37000000, -66000000, 50000000});
    ASSERT_EQ(LblGetSettings(*db_, layers[0], LabelMask::kAll, s), 0);
    EXPECT_EQ(s.attr.text.size, 1600);
    PlaceMap(kFrame, {-95500000, 37000000, -95441000, 37026000});
    ASSERT_EQ(LblGetSettings(*db_, layers[0], LabelMask::kAll, s), 0);
    EXPECT_EQ(s.attr.text.size, 65535);
    EXPECT_NEAR(LblHeightSize(LblHeightSize(1234, true), false), 1234, 1e-9);
    Close("labels_sizes");
}

TEST_F(Labels, EveryStateIsLabelledInsideTheSizeLimits)
{
    ShowMap();
    SetLabels(layers[0], "'State'");
    EXPECT_EQ(LabelLayer(layers[0], LayerType::Region), 0);
    EXPECT_EQ(Labelled(layers[0]), 49);
    const QImage image = Close("labels_states");
    const int fullInk = InkIn(image, 0, 0, 800, 500);
    EXPECT_GT(fullInk, 2000);

    // Smaller than the smallest size: no label.
    ClearMarks(layers[0]);
    ShowMap();
    MapPrefs().labelMinSize = 900;
    EXPECT_EQ(LabelLayer(layers[0], LayerType::Region), 0);
    EXPECT_EQ(InkIn(Close("labels_limited"), 0, 0, 800, 500), 0);
    EXPECT_EQ(Labelled(layers[0]), 0);

    // Larger than the largest: every label drawn, at the largest size (less ink than at 8 points).
    ShowMap();
    MapPrefs().labelMinSize = 0;
    MapPrefs().labelMaxSize = 400;
    EXPECT_EQ(LabelLayer(layers[0], LayerType::Region), 0);
    EXPECT_EQ(Labelled(layers[0]), 49);
    const int cappedInk = InkIn(Close("labels_capped"), 0, 0, 800, 500);
    EXPECT_GT(cappedInk, 0);
    EXPECT_LT(cappedInk, fullInk * 3 / 4);
}

TEST_F(Labels, AnglesAreMadeUprightByTheMapsKind)
{
    ShowMap();
    auto fixed = [](double degrees) { return static_cast<std::int32_t>(std::lround(degrees * 65536)); };
    auto degrees = [](std::int32_t angle) { return angle / 65536.0; };
    // Latitude / longitude: stretched by the visible map's mean latitude, nearly upright kept.
    ASSERT_EQ(MapProjection().kind, ProjectionKind::LatLon);
    const double latitude = (kContiguousUs.ymin + kContiguousUs.ymax) / 2.0 / 1e6 * std::numbers::pi / 180;
    const double c = std::cos(latitude);
    const auto stretched = [c](double a) {
        return std::atan(std::tan(a * std::numbers::pi / 180) / c) * 180 / std::numbers::pi;
    };
    const std::pair<double, double> onGrid[] = {{45, stretched(45)},
                                                {90, 90},
                                                {0.5, stretched(0.5)},
                                                {350, stretched(350)},
                                                {-10, stretched(-10) + 360}};
    for (const auto& [in, out] : onGrid)
        EXPECT_NEAR(degrees(LblUprightAngle(fixed(in))), out, 1e-3) << in;
    // Projected: a label reading downward turns by half a turn; upright and rising ones stay.
    const ProjectionKind kept = MapProjection().kind;
    MapProjection().kind = ProjectionKind::Projected;
    const std::pair<double, double> projected[] = {{120, 300}, {90, 90},   {270, 270},
                                                   {200, 20},  {300, 300}, {45, 45}};
    for (const auto& [in, out] : projected)
        EXPECT_NEAR(degrees(LblUprightAngle(fixed(in))), out, 1e-3) << in;
    MapProjection().kind = kept;
    Close("labels_angles");
}

TEST_F(Labels, OneLabelPerTextAndNoneForMovedLabels)
{
    ShowMap();
    SetLabels(layers[1], "'River'", "", LabelMode::OnePerText);
    EXPECT_EQ(LabelLayer(layers[1], LayerType::Line), 0);
    EXPECT_EQ(Labelled(layers[1]), 1);
    Close("labels_one_per_text");

    ClearMarks(layers[1]);
    ShowMap();
    SetLabels(layers[1], "'River'", "", LabelMode::MovedOnly);
    EXPECT_EQ(LabelLayer(layers[1], LayerType::Line), 0);
    EXPECT_EQ(Labelled(layers[1]), 0);
    Close("labels_moved_only");
}

TEST_F(Labels, FittingLabelsStayInsideTheirRegions)
{
    ShowMap();
    SetLabels(layers[0], "'Massachusetts'", "", LabelMode::Fitting);
    EXPECT_EQ(LabelLayer(layers[0], LayerType::Region), 0);
    const int fitting = Labelled(layers[0]);
    EXPECT_GT(fitting, 10);
    EXPECT_LT(fitting, 40); // the small eastern states are too narrow for it
    Close("labels_fitting");
}

} // namespace
