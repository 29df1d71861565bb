// The selection highlight drawn on a page bitmap: shown once for each selected feature, erased by
// drawing it again, its bit kept on the feature and not on the linked row.
#include "display/scale.h"
#include "graf/attr.h"
#include "graf/connect.h"
#include "graf/styles.h"
#include "lyrnew/props.h"
#include "platform/dc.h"
#include "select/highlight.h"
#include "select/pick.h"
#include "selfixture.h"
#include "testsupport/ui.h"

#include <QImage>

namespace {

class Highlight : public SelTest
{
protected:
    static constexpr int kWidth = 1000, kHeight = 500; // ten page units to the pixel

    void SetUp() override
    {
        SelTest::SetUp();
        cities = OpenLinked("us_cities");
        states = OpenLinked("us_states");
        ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
        dc_ = DcOpenBitmap({}, kWidth, kHeight);
        SGrafSetDefaultDeviceRect({0, 0, kWidth - 1, kHeight - 1});
        SGrafSelectDevice(OutputKind::Bitmap);
        SGrafSetWorldWindow(kElemPageView, {0, 0, kWidth * 10 - 1, kHeight * 10 - 1});
        SGrafSetViewport(kElemMap, {0, 0, kWidth * 10 - 1, kHeight * 10 - 1});
        flags_ = SGrafBegin(WindowHandle{}, dc_);
    }
    void TearDown() override
    {
        if (dc_)
            Snapshot("end");
        SelTest::TearDown();
    }

    /// The page as it is now (the bitmap is closed and opened again on it).
    QImage Snapshot(const std::string& name)
    {
        SGrafEnd(flags_);
        const BitmapHandle bitmap = DcCloseBitmap(dc_);
        QImage image = TestBitmapImage(bitmap);
        image.save(
            QString::fromStdString(std::string(TAVOR_SYSTEM_DIR) + "/../../tests/select_" + name + ".png"));
        dc_ = DcOpenBitmap(bitmap);
        flags_ = SGrafBegin(WindowHandle{}, dc_);
        return image;
    }

    FeatureHandle City(int index) { return Records(cities)[static_cast<std::size_t>(index)]; }

    LayerId cities, states;
    DcHandle dc_;
    std::uint16_t flags_ = 0;
};

TEST_F(Highlight, SyncDrawsEachSelectedFeatureOnceAndErasesWhatIsNoLongerSelected)
{
    const QImage blank = Snapshot("blank");
    const FeatureHandle denver = Records(cities)[18];
    const FeatureHandle state = Records(states)[5];
    FlgChangeRecord(*db_, denver, 0, SelectionFlag);
    FlgChangeRecord(*db_, state, 0, SelectionFlag);
    EXPECT_EQ(SelSyncHighlight(*db_), 0);
    const QImage shown = Snapshot("shown");
    EXPECT_NE(shown, blank);
    EXPECT_EQ(FlgTestRecord(*db_, denver, HighlightFlag, HighlightFlag), 1);
    EXPECT_EQ(FlgTestRecord(*db_, state, HighlightFlag, HighlightFlag), 1);
    const FeatureHandle row = DbLinkedRecord(*db_, denver);
    EXPECT_EQ(FlgTestRecord(*db_, row, HighlightFlag, 0), 1); // not repeated on the row

    EXPECT_EQ(SelSyncHighlight(*db_), 0); // nothing differs: nothing drawn
    EXPECT_EQ(Snapshot("again"), shown);

    FlgChangeRecord(*db_, denver, SelectionFlag, 0);
    FlgChangeRecord(*db_, state, SelectionFlag, 0);
    SelSyncHighlight(*db_);
    EXPECT_EQ(Snapshot("erased"), blank);
    EXPECT_EQ(FlgTestRecord(*db_, denver, HighlightFlag, 0), 1);
}

/// The pixels in which two images differ.
std::vector<QPoint> Changed(const QImage& a, const QImage& b)
{
    std::vector<QPoint> changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed.emplace_back(x, y);
    return changed;
}

TEST_F(Highlight, OverlappingHighlightsShowTheirUnionInsteadOfCancelling)
{
    // Every state with every city: the cities' squares lie over their states' fills, where two
    // highlights drawn one by one in exclusive or would put the map back as it was.
    const QImage blank = Snapshot("blank");
    const std::vector<FeatureHandle> allStates = Records(states);
    for (FeatureHandle state : allStates)
        FlgChangeRecord(*db_, state, 0, SelectionFlag);
    SelSyncHighlight(*db_);
    const QImage statesShown = Snapshot("states");
    const std::vector<QPoint> stateArea = Changed(blank, statesShown);
    ASSERT_FALSE(stateArea.empty());
    for (FeatureHandle city : Records(cities))
        FlgChangeRecord(*db_, city, 0, SelectionFlag);
    SelSyncHighlight(*db_);
    const QImage both = Snapshot("states_and_cities");
    std::size_t cancelled = 0;
    for (QPoint p : stateArea)
        cancelled += both.pixel(p) == blank.pixel(p) ? 1 : 0;
    EXPECT_EQ(cancelled, 0U) << "pixels of a selected state shown unselected";

    // One city shown and hidden by a tool keeps the union too.
    const FeatureHandle denver = City(18);
    FlgChangeRecord(*db_, denver, SelectionFlag, 0);
    EXPECT_EQ(SelHideRecordHighlight(*db_, denver), 0);
    EXPECT_EQ(FlgTestRecord(*db_, denver, HighlightFlag, 0), 1);
    FlgChangeRecord(*db_, denver, 0, SelectionFlag);
    EXPECT_EQ(SelShowRecordHighlight(*db_, denver), 0);
    EXPECT_EQ(Snapshot("shown_again"), both);

    // Taking the cities away leaves the states as they were shown, and hiding all restores the map.
    for (FeatureHandle city : Records(cities))
        FlgChangeRecord(*db_, city, SelectionFlag, 0);
    SelSyncHighlight(*db_);
    EXPECT_EQ(Snapshot("states_again"), statesShown);
    SelHideHighlight(*db_);
    EXPECT_EQ(Snapshot("hidden"), blank);
    EXPECT_EQ(FlgTestRecord(*db_, allStates.front(), HighlightFlag, 0), 1);
}

TEST_F(Highlight, ALinesHighlightIsDrawnAlongItAndErasedAgain)
{
    const LayerId rivers = OpenLinked("us_rivers");
    const QImage blank = Snapshot("blank");
    const FeatureHandle river = Records(rivers).front();
    FlgChangeRecord(*db_, river, 0, SelectionFlag);
    SelSyncHighlight(*db_);
    EXPECT_NE(Snapshot("line"), blank);
    EXPECT_EQ(FlgTestRecord(*db_, river, HighlightFlag, HighlightFlag), 1);
    FlgChangeRecord(*db_, river, SelectionFlag, 0);
    SelSyncHighlight(*db_);
    EXPECT_EQ(Snapshot("unline"), blank); // drawn twice, every pixel is back
}

TEST_F(Highlight, ALayerOutsideItsZoomRangeGetsNoHighlight)
{
    const QImage blank = Snapshot("blank");
    const FeatureHandle denver = Records(cities)[18];
    FlgChangeRecord(*db_, denver, 0, SelectionFlag);
    const double scale = MapElementScale(kElemMap);
    ASSERT_GT(scale, 0);
    // A range that ends below the map's scale (given the wrong way round: it is swapped).
    ASSERT_GE(LyrSetZoomRange(*db_, cities, kZoomDraw, scale / 2, scale / 4), 0);
    SelSyncHighlight(*db_);
    EXPECT_EQ(Snapshot("outside"), blank);
    EXPECT_EQ(FlgTestRecord(*db_, denver, HighlightFlag, 0), 1);
    // From a scale above the map's with no upper limit (0): outside too, as the drawing has it.
    ASSERT_GE(LyrSetZoomRange(*db_, cities, kZoomDraw, scale * 2, 0), 0);
    SelSyncHighlight(*db_);
    EXPECT_EQ(Snapshot("beyond"), blank);
    EXPECT_EQ(FlgTestRecord(*db_, denver, HighlightFlag, 0), 1);
    // A range that holds the scale draws it.
    ASSERT_GE(LyrSetZoomRange(*db_, cities, kZoomDraw, scale * 2, scale / 2), 0);
    SelSyncHighlight(*db_);
    EXPECT_NE(Snapshot("inside"), blank);
    EXPECT_EQ(FlgTestRecord(*db_, denver, HighlightFlag, HighlightFlag), 1);
}

TEST_F(Highlight, APointsSquareIsHeldBetweenItsBounds)
{
    // Two symbol sizes, one below and one above the square's bounds: the drawn squares are the
    // bounds' sizes (69 and 138 page units of half side: about 14 and 28 pixels across).
    for (auto [size, across] : {std::pair{20, 14}, std::pair{500, 28}}) {
        SymbolAttr symbol;
        LyrGetSymbolAttr(*db_, cities, kStyleAll, symbol);
        symbol.size = static_cast<std::uint16_t>(size);
        LyrSetSymbolAttr(*db_, cities, kStyleAll, symbol);
        const QImage before = Snapshot("before");
        const FeatureHandle denver = Records(cities)[18];
        ASSERT_EQ(SelDrawRecordHighlight(*db_, denver, kHighlightShown | kHighlightKeepBit), 0);
        const QImage after = Snapshot("square");
        int minX = kWidth, maxX = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        EXPECT_NEAR(maxX - minX + 1, across, 2) << size;
        SelDrawRecordHighlight(*db_, denver, kHighlightKeepBit); // erase it again
        EXPECT_EQ(Snapshot("unsquare"), before);
    }
}

} // namespace
