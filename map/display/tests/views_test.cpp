// Map views, zoom history, the map scale and the pan, on the sample map in its page window.
#include "display/pan.h"
#include "display/scale.h"
#include "display/scalebar.h"
#include "geometry/measures.h"
#include "mapfixture.h"
#include "sys/units.h"
#include "workspace/modified.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>

namespace {

using ViewTest = MapTest;

MapRect MapWindow()
{
    return SGrafGetWorldWindow(kElemMap);
}

TEST_F(ViewTest, TheHomeExtentCoversTheLayersWithAFortiethOnEachSide)
{
    MapRect extent;
    ASSERT_GE(LyrGetExtentByMask(*db_, 1007, extent), 0);
    const MapRect home = MapWindowAt(kViewMap).home;
    EXPECT_EQ(home.xmin, extent.xmin - (extent.xmax - extent.xmin) / 40);
    EXPECT_EQ(home.ymax, extent.ymax + (extent.ymax - extent.ymin) / 40);
    // The map window shows it whole, fitted to the frame's aspect.
    const MapRect w = MapWindow();
    EXPECT_LE(w.xmin, home.xmin);
    EXPECT_GE(w.xmax, home.xmax);
    EXPECT_LE(w.ymin, home.ymin);
    EXPECT_GE(w.ymax, home.ymax);
}

TEST_F(ViewTest, TenZoomsKeepNineBackStepsThenTheHomeExtent)
{
    std::vector<MapRect> shown{MapWindow()};
    MapRect r = MapWindow();
    for (int i = 0; i < 10; ++i) {
        const std::int32_t dx = (r.xmax - r.xmin) / 8, dy = (r.ymax - r.ymin) / 8;
        r = {r.xmin + dx, r.ymin + dy, r.xmax - dx, r.ymax - dy};
        ASSERT_EQ(MapZoomTo(r, kViewMap), 0);
        shown.push_back(MapWindow());
    }
    for (int back = 1; back <= 9; ++back) {
        MapCmdZoomBack();
        // The previous view (refitted, so within a unit or two).
        EXPECT_NEAR(MapWindow().xmin, shown[shown.size() - 1 - back].xmin, 2) << back;
    }
    MapCmdZoomBack();
    const MapRect home = MapWindowAt(kViewMap).home;
    EXPECT_LE(MapWindow().xmin, home.xmin);
    EXPECT_GE(MapWindow().xmax, home.xmax);
    EXPECT_EQ(SGrafCurrentElement(), kElemMap); // every bracket popped its element
}

TEST_F(ViewTest, AZeroWidthExtentBecomesTenUnitsBeforeItIsFitted)
{
    SGrafSelectElement(kElemMap);
    SGrafSetCoordMode(kCoordPage); // no latitude correction
    MapRect r{1000, 2000, 1000, 2000};
    MapFitAspect(1.0, r);
    EXPECT_EQ(r, (MapRect{991, 1991, 1001, 2001}));
    SGrafSetCoordMode(kCoordWorld);
    EXPECT_EQ(MapZoomTo({1000, 2000, 1000, 2000}, kViewMap), -1); // too narrow to show
}

TEST_F(ViewTest, ZoomingOutFarSaturatesAndEveryWayOutPopsTheElement)
{
    const PageElementId before = SGrafCurrentElement();
    // A tiny rectangle in the middle: zooming out into it goes past the coordinate range.
    const MapRect w = MapWindow();
    const MapPoint c{w.xmin / 2 + w.xmax / 2, w.ymin / 2 + w.ymax / 2};
    ASSERT_EQ(MapZoomOutTo({c.x - 2, c.y - 2, c.x + 2, c.y + 2}, kViewMap), 0);
    const MapRect out = MapWindow();
    EXPECT_LT(out.xmin, out.xmax);
    EXPECT_LT(out.ymin, out.ymax);
    EXPECT_LT(w.xmax - w.xmin, std::int64_t{out.xmax} - out.xmin);
    EXPECT_GE(out.xmin, kCoordMin);
    EXPECT_LE(out.xmax, kCoordMax);
    EXPECT_GT(MapElementScale(kElemMap), 0);
    // A collapsed rectangle changes nothing and also pops.
    EXPECT_EQ(MapZoomOutTo({c.x, c.y, c.x, c.y}, kViewMap), 0);
    EXPECT_EQ(MapWindow(), out);
    EXPECT_EQ(SGrafCurrentElement(), before);
    EXPECT_EQ(MapZoomOutTo(w, 9), -1);
    EXPECT_EQ(SGrafCurrentElement(), before);
}

TEST_F(ViewTest, ScaleOf63360OnASevenInchFrameIsSevenMilesWideAndTheScaleBarAgrees)
{
    SGrafSetViewport(kElemMap, {2000, 2000, 9000, 7000}); // 7 inches wide
    MapZoomAllViews();
    const MapPoint centre{-98'500'000, 38'500'000};
    {
        SGrafPushElement(kElemMap);
        SGrafSetCoordMode(kCoordWorld);
        ASSERT_EQ(MapZoomToScale(63360, centre), 0);
        SGrafPopElement(false);
    }
    const double scale = MapElementScale(kElemMap);
    EXPECT_NEAR(scale, 63360, 63360 * 0.005);
    EXPECT_NEAR(MapScaleToWidth(kElemMap, scale, true), 7.0, 0.04);
    const MapRect w = MapWindow();
    const std::int32_t y = w.ymin / 2 + w.ymax / 2;
    EXPECT_NEAR(CrdDistance({w.xmin, y}, {w.xmax, y}), 7.0, 0.07);
    // The scale bar counts in the display unit: miles here.
    UnitSetUnit(kUnitDistance, kMetresPerMile, "mi", "%.3f");
    EXPECT_NEAR(SbarGroundPerInch({w.xmin / 2 + w.xmax / 2, y}), 1.0, 0.01);
    UnitReset();
    EXPECT_NEAR(MapWidthToScale(kElemMap, 7.0, true), 63360, 1e-6);
}

TEST_F(ViewTest, AScaleOrCentreFarBeyondTheCoordinateRangeSaturatesTheView)
{
    // Typed into the Map Scale dialog: a width of 1e308 miles, a centre at -99999999 degrees.
    for (const double scale : {1e308, 1e30}) {
        MapScaleDialogBlock block = MapScaleFillBlock();
        block.scale = scale;
        block.centreLon = -99999999;
        EXPECT_EQ(MapScaleApply(block), 1);
        const MapRect w = MapWindow();
        EXPECT_LT(w.xmin, w.xmax) << scale;
        EXPECT_GE(w.xmin, kCoordMin) << scale;
        EXPECT_LE(w.xmax, kCoordMax) << scale;
        MapCmdZoomBack();
    }
}

TEST_F(ViewTest, TheScaleDialogKeepsScaleAndWidthInStepAndTheScaleWins)
{
    MapScaleDialogBlock block = MapScaleFillBlock();
    MapScaleDialogBlock last = block;
    block.scale = 2 * block.scale;
    block.widthMiles = 1; // both typed: the scale wins
    MapScaleSyncFields(block, last);
    EXPECT_NEAR(block.widthMiles, MapScaleToWidth(kElemMap, block.scale, true), 1e-9);
    block.widthMiles = 100;
    MapScaleSyncFields(block, last);
    EXPECT_NEAR(block.scale, MapWidthToScale(kElemMap, 100, true), 1e-6);
    const MapRect page = SGrafGetWorldWindow(kElemPageView);
    WksClearModified();
    EXPECT_EQ(MapScaleApply(block), 1);
    EXPECT_NEAR(MapScaleToWidth(kElemMap, MapElementScale(kElemMap), true), 100, 1.0);
    EXPECT_EQ(SGrafGetWorldWindow(kElemPageView), page) << "the map's scale leaves the page view";
    EXPECT_FALSE(WksIsUnmodified());
    MapCmdZoomBack();
    EXPECT_EQ(SGrafCurrentElement(), kElemMap);
}

TEST_F(ViewTest, TheScaleDialogShowsReadableNumbersAndAnUntouchedOkKeepsTheView)
{
    MapScaleRegisterDialogs();
    const MapScaleDialogBlock filled = MapScaleFillBlock();
    const MapRect before = MapWindow();
    QString scale, width;
    TestWhenShown untouched("MapScale", [&](QWidget& dialog) {
        scale = TestFindChild<QLineEdit>(dialog, "Scale")->text();
        width = TestFindChild<QLineEdit>(dialog, "Width")->text();
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    WksClearModified();
    EXPECT_EQ(MapCmdScale(), 1);
    ASSERT_TRUE(untouched.Fired());
    // Six significant digits, and every digit of the whole part.
    EXPECT_EQ(scale.toStdString(), std::to_string(std::llround(filled.scale)));
    EXPECT_LE(width.size(), 7) << width.toStdString();
    EXPECT_NEAR(width.toDouble(), filled.widthMiles, 0.01);
    EXPECT_EQ(MapWindow(), before);
    EXPECT_TRUE(WksIsUnmodified());

    // A zero put after the shown width shows the same number: the width keeps its hidden digits.
    TestWhenShown trailingZero("MapScale", [&](QWidget& dialog) {
        auto& edit = *TestFindChild<QLineEdit>(dialog, "Width");
        edit.setFocus();
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClicks(&edit, width.contains('.') ? "0" : ".0");
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    EXPECT_EQ(MapCmdScale(), 1);
    ASSERT_TRUE(trailingZero.Fired());
    EXPECT_EQ(MapWindow(), before);

    TestWhenShown typed("MapScale", [&](QWidget& dialog) {
        TestType(*TestFindChild<QLineEdit>(dialog, "Width"), "100");
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    EXPECT_EQ(MapCmdScale(), 1);
    ASSERT_TRUE(typed.Fired());
    EXPECT_NEAR(MapScaleToWidth(kElemMap, MapElementScale(kElemMap), true), 100, 1.0);
    MapCmdZoomBack();
}

TEST_F(ViewTest, TheViewCommandsMarkTheProjectModified)
{
    // The project keeps the map's and the page's views, so a changed view asks to be saved.
    const MapRect r = MapWindow();
    ASSERT_EQ(MapZoomTo({r.xmin + (r.xmax - r.xmin) / 4, r.ymin + (r.ymax - r.ymin) / 4,
                         r.xmax - (r.xmax - r.xmin) / 4, r.ymax - (r.ymax - r.ymin) / 4},
                        kViewMap),
              0);
    const std::pair<const char*, int (*)()> commands[] = {{"entire map", MapCmdZoomFull},
                                                          {"previous view", MapCmdZoomBack},
                                                          {"page to map frame", MapCmdPageToMapFrame}};
    for (const auto& [name, command] : commands) {
        WksClearModified();
        command();
        EXPECT_FALSE(WksIsUnmodified()) << name;
    }
    EXPECT_EQ(SGrafCurrentElement(), kElemMap);
}

/// Counts the pixels of a whose colour no pixel of b within one pixel has (channels within 40).
int PixelsWithoutMatch(const QImage& a, const QImage& b)
{
    auto close = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= 40 && std::abs(qGreen(p) - qGreen(q)) <= 40 &&
               std::abs(qBlue(p) - qBlue(q)) <= 40;
    };
    int misses = 0;
    for (int y = 1; y + 1 < a.height(); ++y)
        for (int x = 1; x + 1 < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = close(p, b.pixel(x + dx, y + dy));
            misses += found ? 0 : 1;
        }
    return misses;
}

TEST_F(ViewTest, AfterAPanTheImageEqualsAForcedRedrawWithinAPixel)
{
    PlainStyles();
    ASSERT_GE(RedrawAll(), 0);
    const MapRect w = MapWindow();
    const MapPoint from{w.xmin / 2 + w.xmax / 2, w.ymin / 2 + w.ymax / 2};
    const MapPoint to{from.x + (w.xmax - w.xmin) / 9, from.y - (w.ymax - w.ymin) / 7};
    const int paintsBefore = paints;
    MapPan(from, to);
    EXPECT_GT(paints, paintsBefore);
    Repaint();
    EXPECT_EQ(MapImageValid(), 1);
    const std::int32_t stripFeatures = MapDrawnCount();
    EXPECT_LT(stripFeatures, themetest::kCounties); // only the strips were drawn
    const QImage panned = MapImage();
    Save(panned, "after_pan");
    ASSERT_GE(RedrawAll(), 0);
    const QImage forced = MapImage();
    Save(forced, "forced_redraw");
    ASSERT_EQ(panned.size(), forced.size());
    // A few anti-aliased pixels of lines whose vertices round the other way; a missing or shifted
    // strip would leave tens of thousands.
    constexpr int kStrayPixels = 50;
    EXPECT_LE(PixelsWithoutMatch(panned, forced), kStrayPixels);
    EXPECT_LE(PixelsWithoutMatch(forced, panned), kStrayPixels);
    // The pan can be taken back.
    MapCmdZoomBack();
    EXPECT_NEAR(MapWindow().xmin, w.xmin, 2);
}

TEST_F(ViewTest, APanOverAMapThatWouldShowSeamsRedrawsItWhole)
{
    PlainStyles();
    LineAttr dashed{kColourBlack, 6, 20, 0}; // "Dashed"
    ASSERT_GE(LyrSetLineAttr(*db_, states, kStyleAll, dashed), 0);
    ASSERT_GE(RedrawAll(), 0);
    const MapRect w = MapWindow();
    MapPan({w.xmin, w.ymin}, {w.xmin + (w.xmax - w.xmin) / 10, w.ymin});
    Repaint();
    EXPECT_EQ(MapDrawnCount(), DrawnMarks());
    EXPECT_GT(DrawnMarks(), themetest::kCounties / 2); // the whole visible map again
}

TEST_F(ViewTest, ThePageViewSnapsToTheFullPageAndRefusesTooDeepAZoom)
{
    MapRect full;
    PageFullExtent(full);
    SGrafPushElement(kElemPageView);
    MapRect nearly{full.xmin, full.ymin, full.xmax - (full.xmax - full.xmin) / 100, full.ymax};
    ASSERT_EQ(MapSetPageView(nearly), 0);
    EXPECT_EQ(nearly.xmax - nearly.xmin, full.xmax - full.xmin);
    MapRect deep{1000, 1000, 1003, 1003};
    const MapRect shown = SGrafGetWorldWindow(kElemPageView);
    EXPECT_EQ(MapSetPageView(deep), 1);
    EXPECT_EQ(SGrafGetWorldWindow(kElemPageView), shown);
    SGrafPopElement(false);
}

} // namespace

namespace {

TEST_F(ViewTest, ThePickRectangleIsThePickToleranceInThousandthsOfAnInch)
{
    SGrafSelectElement(kElemMap);
    SGrafSetCoordMode(kCoordWorld);
    const MapRect w = MapWindow();
    const MapRect& vp = SGrafGetViewport(kElemMap);
    const double perPage = double(w.xmax - w.xmin) / (vp.xmax - vp.xmin);
    const MapPoint centre{w.xmin / 2 + w.xmax / 2, w.ymin / 2 + w.ymax / 2};
    MapRect pick;
    MapPickRect(centre, pick);
    // A quarter of an inch across: 125 page units on each side.
    EXPECT_NEAR(centre.x - pick.xmin, 125 * perPage, perPage);
    EXPECT_NEAR(pick.xmax - centre.x, 125 * perPage, perPage);
    // At the edge of the map it is clipped to the visible area.
    MapPickRect({w.xmin, w.ymin}, pick);
    EXPECT_GE(pick.xmin, SGrafCurrentExtent().xmin);
}

} // namespace

namespace {

TEST_F(ViewTest, ScrollingAZoomedPageMovesTheVisiblePageAndStopsAtTheScrollArea)
{
    ASSERT_EQ(MapZoomTo({2000, 2000, 5000, 5000}, kViewPage), 0);
    const PageScrollState before = PageView().scroll;
    ASSERT_GT(before.rangeX, kPageWidth);
    const MapRect shown = SGrafGetWorldWindow(kElemPageView);
    const double perPixel = double(shown.xmax - shown.xmin) / (kPageWidth - 1);
    PageScrollTo(before.posX + 100, before.posY);
    EXPECT_EQ(PageView().scroll.posX, before.posX + 100);
    EXPECT_NEAR(SGrafGetWorldWindow(kElemPageView).xmin - shown.xmin, 100 * perPixel, 2 * perPixel);
    PageScrollTo(1'000'000, -5);
    EXPECT_EQ(PageView().scroll.posX, before.rangeX - kPageWidth);
    EXPECT_EQ(PageView().scroll.posY, 0);
    // The window's scroll bars show the same state.
    const PageScrollState& now = PageView().scroll;
    EXPECT_EQ(WindowGetScroll(SGrafDefaultWindow()),
              (WindowScroll{now.rangeX, now.rangeY, now.posX, now.posY}));
}

} // namespace

namespace {

TEST_F(ViewTest, TheFullPageIsTheFrameWithAHundredthOrTheWholeSheetWithItsBand)
{
    const MapRect f = SGrafGetWorldWindow(kElemFrame);
    const MapRect sheet = SGrafGetWorldWindow(kElemVirtualPage);
    const std::int32_t dx = (f.xmax - f.xmin) / 100, dy = (f.ymax - f.ymin) / 100;
    MapRect full;
    PageFullExtent(full);
    EXPECT_EQ(full, (MapRect{f.xmin - dx, f.ymin - dy, f.xmax + dx, f.ymax + dy}));
    MapPrefs().wholeSheet = 1;
    PageFullExtent(full);
    EXPECT_EQ(full, (MapRect{sheet.xmin, sheet.ymin - 400, sheet.xmax + 400, sheet.ymax}));
    // The entire page then shows the band beside the sheet: the view starts at the sheet's left
    // and reaches the band's right end or its bottom.
    ASSERT_EQ(MapCmdPageFull(), 0);
    const MapRect shown = SGrafGetWorldWindow(kElemPageView);
    EXPECT_NEAR(shown.xmin, full.xmin, 20);
    EXPECT_TRUE(std::abs(shown.xmax - full.xmax) <= 20 || std::abs(shown.ymin - full.ymin) <= 20)
        << shown.xmax << " " << shown.ymin;
}

TEST_F(ViewTest, AScrolledPageShowsOnlyTheMapFrameFromTheMapsImage)
{
    // The page zoomed so that the map frame runs out of the window on the left and ends in the
    // middle: the map's image then has the window's size, and only its map frame part may reach
    // the window. Scrolled left, the frame's right edge moves right over what the image held
    // beyond it.
    PlainStyles();
    ASSERT_EQ(MapZoomTo({6000, 2000, 14000, 7000}, kViewPage), 0);
    ASSERT_GE(RedrawAll(), 0);
    const std::int32_t x = PageView().scroll.posX;
    ASSERT_GT(x, 200);
    PageScrollTo(x - 150, PageView().scroll.posY);
    Repaint();
    const QImage scrolled = Screen();
    Save(scrolled, "scrolled_page");
    MapImageReset();
    ASSERT_GE(RedrawAll(), 0);
    const QImage fresh = Screen();
    Save(fresh, "scrolled_page_fresh");
    constexpr int kStrayPixels = 50;
    EXPECT_LE(PixelsWithoutMatch(scrolled, fresh), kStrayPixels);
    EXPECT_LE(PixelsWithoutMatch(fresh, scrolled), kStrayPixels);
}

} // namespace

namespace {

TEST_F(ViewTest, ALatitudeLongitudeViewIsWiderInDegreesByTheHomeExtentsLatitude)
{
    // A square frame: the ground it shows is square at the home extent's mean latitude.
    SGrafSetViewport(kElemMap, {1000, 1000, 5000, 5000});
    const MapRect home = MapWindowAt(kViewMap).home;
    const double phi = (double(home.ymin) + home.ymax) / 2e6 * std::acos(-1.0) / 180;
    const MapPoint c{-95'000'000, 40'000'000};
    ASSERT_EQ(MapZoomTo({c.x - 2'000'000, c.y - 2'000'000, c.x + 2'000'000, c.y + 2'000'000}, kViewMap), 0);
    const MapRect w = MapWindow();
    EXPECT_NEAR(double(w.xmax - w.xmin) / (w.ymax - w.ymin), 1 / std::cos(phi), 0.01);
    EXPECT_NEAR(w.ymax - w.ymin, 4'000'000, 40'000); // the height was the shorter side: kept
}

} // namespace

namespace {

TEST_F(ViewTest, AZoomClickTakesItsFactorBetweenOneAndTen)
{
    struct Case
    {
        double factor, narrower;
    };
    for (const Case c : {Case{25, 10}, Case{0.5, 1}, Case{4, 4}}) {
        MapZoomAllViews();
        const MapRect before = MapWindow();
        const MapPoint at{before.xmin / 2 + before.xmax / 2, before.ymin / 2 + before.ymax / 2};
        ASSERT_EQ(MapZoomByFactor(at, c.factor, kViewMap, true), 0) << c.factor;
        const MapRect after = MapWindow();
        EXPECT_NEAR(double(before.xmax - before.xmin) / (after.xmax - after.xmin), c.narrower, 0.01)
            << c.factor;
        EXPECT_NEAR((double(after.xmin) + after.xmax) / 2, at.x, 2) << c.factor; // centred on the click
    }
}

} // namespace

namespace {

TEST_F(ViewTest, AScaleTooLargeForTheMinimumWidthLeavesTheViewAsItWas)
{
    const MapRect before = MapWindow();
    MapScaleDialogBlock block = MapScaleFillBlock();
    block.scale = 1; // an inch of the page for an inch of the ground
    MapScaleApply(block);
    EXPECT_EQ(MapWindow(), before);
}

} // namespace
