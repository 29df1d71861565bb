// The page redraw on the sample map: what is drawn and where, the off-screen image over repaints,
// Cancel and Redraw, the draw hooks, the marks of window and printer redraws, the elements that a
// later element hides, and the zoom ranges of layers and labels.
#include "db/files.h"
#include "db/indexes.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/structure.h"
#include "dbf/table.h"
#include "display/labels.h"
#include "display/scale.h"
#include "graf/symbols.h"
#include "mapfixture.h"
#include "qel/key.h"
#include "sys/abortflags.h"

namespace {

bool Near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

/// A window pixel of a map point (rows of the image from the top).
QPoint PixelOf(MapPoint world)
{
    const PageElementId current = SGrafCurrentElement();
    SGrafSelectElement(kElemMap);
    SGrafSetCoordMode(kCoordWorld);
    const SmallPoint p = SGrafWorldToVdc(world);
    SGrafSelectElement(current);
    return {p.x, kPageHeight - 1 - p.y};
}

DrawResult PressCancel()
{
    EvtRequestAbort();
    return 0;
}
DrawResult Fails()
{
    return -7;
}
int endHookRuns = 0;
DrawResult CountsTheEnd()
{
    ++endHookRuns;
    return 0;
}

using MapRedrawTest = MapTest;

TEST_F(MapRedrawTest, TheSampleMapDrawsItsLayersInsideTheMapFrame)
{
    PlainStyles();
    PageTitle().lines[0].text = "Counties and states";
    PageTitle().lines[0].attr.size = 2400;
    ASSERT_GE(RedrawAll(), 0);
    const QImage screen = Screen();
    ASSERT_FALSE(screen.isNull());
    Save(screen, "sample_map");
    EXPECT_EQ(DrawnMarks(), themetest::kCounties + kStates);
    // Inside Kansas (-98.5, 38.5) a county's fill shows; far out in the Atlantic the page colour.
    EXPECT_TRUE(Near(screen.pixelColor(PixelOf({-98'400'000, 38'600'000})), QColor(250, 235, 200), 20));
    const QColor sea = screen.pixelColor(PixelOf({-60'000'000, 30'000'000}));
    EXPECT_FALSE(Near(sea, QColor(250, 235, 200), 20));
    // Nothing of the map is drawn outside the map frame (below it lies the scale bar's frame).
    const QPoint below = PixelOf({-98'400'000, 38'600'000});
    const int frameBottom = kPageHeight - 1 - SGrafElement(kElemMap).vdcClip.ymin;
    EXPECT_FALSE(Near(screen.pixelColor(below.x(), frameBottom + 3), QColor(250, 235, 200), 20));
}

TEST_F(MapRedrawTest, ARepaintOverAValidImageReadsNoFeature)
{
    PlainStyles();
    ASSERT_GE(RedrawAll(), 0);
    ASSERT_EQ(MapImageValid(), 1);
    const QImage first = MapImage();
    // A dialog closed over the title: the window repaints, the map is only copied.
    MapInvalidate(kElemTitle, std::nullopt, kInvalidateImage);
    EXPECT_EQ(MapImageValid(), 1);
    Repaint();
    EXPECT_GE(lastResult, 0);
    EXPECT_EQ(DrawnMarks(), 0);
    EXPECT_EQ(MapDrawnCount(), 0);
    EXPECT_EQ(MapImage(), first);
    // An invalidation of the map makes it stale; the next paint draws it again.
    MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
    EXPECT_EQ(MapImageStale(), 1);
    Repaint();
    EXPECT_EQ(DrawnMarks(), themetest::kCounties + kStates);
}

TEST_F(MapRedrawTest, WhatAnInvalidationMakesStaleAndWhatARepaintThenReads)
{
    PlainStyles();
    ASSERT_GE(RedrawAll(), 0);
    const MapRect world = SGrafGetWorldWindow(kElemMap);
    const std::int32_t w = world.xmax - world.xmin;
    // A rectangle far outside the window, and a repaint of the map without its image: the image
    // stays valid and the repaint reads no feature.
    MapInvalidate(kElemMap, MapRect{world.xmax + 4 * w, world.ymin, world.xmax + 5 * w, world.ymax},
                  kInvalidateImage);
    EXPECT_EQ(MapImageValid(), 1);
    MapInvalidate(kElemMap, std::nullopt, 0);
    Repaint();
    EXPECT_EQ(MapImageValid(), 1);
    EXPECT_EQ(DrawnMarks(), 0);
    // A part of the map with its image: only what lies there is read again.
    MapInvalidate(kElemMap, MapRect{world.xmin, world.ymin, world.xmin + w / 10, world.ymax},
                  kInvalidateImage);
    EXPECT_EQ(MapImageStale(), 1);
    Repaint();
    EXPECT_EQ(MapImageValid(), 1);
    EXPECT_GT(DrawnMarks(), 0);
    EXPECT_LT(DrawnMarks(), themetest::kCounties / 2);
    // The whole page: the whole image is drawn anew.
    MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    Repaint();
    EXPECT_EQ(DrawnMarks(), themetest::kCounties + kStates);
    // Without the map image every repaint of the map reads its layers, and there is no bitmap.
    MapPrefs().mapImage = 0;
    MapInvalidate(kElemMap, std::nullopt, 0);
    Repaint();
    EXPECT_EQ(DrawnMarks(), themetest::kCounties + kStates);
    EXPECT_EQ(MapImageActive(), 0);
    EXPECT_EQ(MapImageValid(), 0);
}

TEST_F(MapRedrawTest, AnElementTakenOffThePageTakesItsShadowWithIt)
{
    // The title with a red shadow a fifth of an inch down and to the right: an invalidation of
    // the title without a rectangle repaints its frame as drawn, shadow and all.
    PlainStyles();
    PageTitle().lines[0].text = "Shadowed";
    GraphicAttr& title = PageElementAt(kPageTitle).frameAttr;
    title.drawFlags |= kDrawShadow;
    title.shadow = {ClrExplicit(255, 0, 0), 200, -200};
    ASSERT_GE(RedrawAll(), 0);
    const auto redPixels = [this] {
        const QImage screen = Screen();
        int red = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                red += Near(screen.pixelColor(x, y), QColor(255, 0, 0), 30) ? 1 : 0;
        return red;
    };
    ASSERT_GT(redPixels(), 1000);
    PageElementAt(kPageTitle).present = 0;
    MapInvalidate(kElemTitle, std::nullopt, 0);
    Repaint();
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(MapRedrawTest, AnInsetDrawsItsLayersStraightToTheWindowAndTheRedrawButtonRenewsTheImage)
{
    PlainStyles();
    // Inset 1 in the lower right of the page, over the map frame, showing the home extent.
    PageElement& inset = PageElementAt(kPageInset1);
    inset.present = 1;
    inset.frameAttr.drawFlags |= kDrawFill; // opaque: only its own map shows in it
    inset.frameAttr.fill.pattern = 1;
    SGrafSetViewport(kElemInset1, {7600, 1600, 10400, 3400});
    MapZoomAllViews();
    ASSERT_GE(RedrawAll(), 0);
    const QImage screen = Screen();
    Save(screen, "inset");
    // Kansas in the inset (through the inset's own transform) shows the county fill.
    SGrafSelectElement(kElemInset1);
    SGrafSetCoordMode(kCoordWorld);
    const SmallPoint p = SGrafWorldToVdc({-98'400'000, 38'600'000});
    int cream = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            cream += Near(screen.pixelColor(p.x + dx, kPageHeight - 1 - p.y + dy), QColor(250, 235, 200), 20);
    EXPECT_GE(cream, 5);
    // Far out in the Atlantic the inset shows its own white background, not the map behind it.
    const SmallPoint sea = SGrafWorldToVdc({-62'000'000, 28'000'000});
    EXPECT_TRUE(Near(screen.pixelColor(sea.x, kPageHeight - 1 - sea.y), QColor(255, 255, 255), 4));
    // The inset is not part of the map image: the image under it shows the map frame's own map.
    EXPECT_EQ(MapImageValid(), 1);
    MapCmdRedraw();
    EXPECT_EQ(MapImageStale(), 1);
}

TEST_F(MapRedrawTest, APointTableDrawsItsSymbolsAtItsRowsPoints)
{
    const TbsHandle structure = TbsCreate();
    struct Column
    {
        const char* name;
        int type, width, decimals;
    };
    for (const Column& c : {Column{"ID", 9, 8, 0}, Column{"LON", 6, 12, 6}, Column{"LAT", 6, 12, 6}}) {
        const TbsFieldId id = TbsAppendField(structure);
        TbsSetProperty(structure, id, TbsCode::Name, TbsValue::Text(c.name));
        TbsSetProperty(structure, id, TbsCode::ValueType, TbsValue::Number(c.type));
        TbsSetProperty(structure, id, TbsCode::Width, TbsValue::Number(c.width));
        TbsSetProperty(structure, id, TbsCode::Decimals, TbsValue::Number(c.decimals));
    }
    TbsSetProperty(structure, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
    TbsSetProperty(structure, {}, TbsCode::LinkKind, TbsValue::Number(3));
    TbsSetProperty(structure, {}, TbsCode::XColumn, TbsValue::Text("LON"));
    TbsSetProperty(structure, {}, TbsCode::YColumn, TbsValue::Text("LAT"));
    const std::string path = (dir_ / "sites.dbf").string(), system = "LL";
    FileHandle f = DbCreateFile(*db_, path, nullptr, &system, structure);
    ASSERT_TRUE(f.Valid()) << ErrCodeFull().value;
    ASSERT_EQ(DbCommitFile(*db_, f), DbResult::Ok);
    const TableHandle table{static_cast<std::uint16_t>(DbFileSlotGet(*db_, f)->engine)};
    const std::vector<std::array<const char*, 3>> rows{{"DENVER", "-104.990000", "39.740000"},
                                                       {"MEMPHIS", "-90.050000", "35.150000"}};
    for (const auto& row : rows) {
        ASSERT_GE(DbfAppendBlank(table), 0);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(DbfPutFieldText(FieldOf(table, c), row[static_cast<std::size_t>(c)]), 1);
    }
    // The rows went in through the table layer: the point index is made anew from them.
    ASSERT_GE(IdxBuildPointIndex(*db_, *DbFileSlotGet(*db_, f)), 0);
    const LayerId sites = LyrFileLayer(*db_, f.value);
    ASSERT_EQ(LyrGetType(*db_, sites), static_cast<int>(LayerType::Dpoint));
    const SymbolAttr symbol{ClrExplicit(200, 0, 0), 0, kSymbolThemeDefault, 300};
    ASSERT_GE(LyrSetSymbolAttr(*db_, sites, kStyleAll, symbol), 0);
    ASSERT_GE(RedrawAll(), 0);
    const QImage screen = Screen();
    for (const MapPoint at : {MapPoint{-104'990'000, 39'740'000}, MapPoint{-90'050'000, 35'150'000}})
        EXPECT_TRUE(Near(screen.pixelColor(PixelOf(at)), QColor(200, 0, 0), 30)) << at.x;
    EXPECT_TRUE(FlgTestRecord(*db_, LyrPackHandle(*db_, sites, RecordNumber{1}), DrawnFlag, DrawnFlag));
    // A moved point reads the rows' own columns instead of the index.
    FileSlot& slot = *DbFileSlotGet(*db_, f);
    slot.Set(kSlotPointMoved, true);
    const TableHandle moved{static_cast<std::uint16_t>(slot.engine)};
    bool past = false;
    ASSERT_EQ(DbfGoto(moved, 0, past), 0);
    ASSERT_EQ(DbfPutFieldText(FieldOf(moved, 1), "-100.000000"), 1);
    ASSERT_GE(RedrawAll(), 0);
    EXPECT_TRUE(Near(Screen().pixelColor(PixelOf({-100'000'000, 39'740'000})), QColor(200, 0, 0), 30));
}

TEST_F(MapRedrawTest, CancelStopsTheRedrawAndRedrawCompletesIt)
{
    PlainStyles();
    ASSERT_GE(MapAddDrawHook(PressCancel, kDrawPhaseBeforeMaps), 0);
    EXPECT_EQ(RedrawAll(), kDrawUserStop);
    EXPECT_LT(DrawnMarks(), themetest::kCounties);
    EXPECT_FALSE(EvtAbortRequested()); // cleared, so the next redraw starts clean
    EXPECT_EQ(MapImageStale(), 1);
    MapRemoveDrawHook(PressCancel);
    MapCmdRedraw();
    Repaint();
    EXPECT_GE(lastResult, 0);
    EXPECT_EQ(DrawnMarks(), themetest::kCounties + kStates);
    EXPECT_EQ(MapImageValid(), 1);
}

TEST_F(MapRedrawTest, SuspendedOrQuietWindowRedrawsDrawNothingButPrintingDraws)
{
    PlainStyles();
    MapSetRedrawFlags(kMapRedrawSuspended);
    EXPECT_EQ(RedrawAll(), 0);
    EXPECT_EQ(DrawnMarks(), 0);
    // The printer (here a bitmap standing for it) draws all the same, with marks of its own.
    const DcHandle printer = DcOpenBitmap({}, kPageWidth, kPageHeight);
    PageSetOutputTarget(kOutputPrinter);
    const std::uint16_t began = SGrafBegin(WindowHandle{}, printer);
    EXPECT_GE(MapRedraw(), 0);
    SGrafEnd(began);
    PageSetOutputTarget(kOutputAfterPrint);
    const QImage sheet = TestBitmapImage(DcCloseBitmap(printer));
    EXPECT_EQ(DrawnMarks(), 0); // the window's marks stay as they were
    EXPECT_TRUE(Near(sheet.pixelColor(PixelOf({-98'400'000, 38'600'000})), QColor(250, 235, 200), 20));
    MapSetRedrawFlags(kMapRedrawResume);
    EXPECT_GE(RedrawAll(), 0);
    EXPECT_EQ(PageOutputTarget(), kOutputWindow);
    EXPECT_EQ(DrawnMarks(), themetest::kCounties + kStates);
}

TEST_F(MapRedrawTest, HooksRunInTheirPhaseAndAFailureStopsTheMapsUndrawn)
{
    PlainStyles();
    for (int i = 0; i < kDrawHookSlots; ++i)
        EXPECT_EQ(MapAddDrawHook(Fails, kDrawHookDisabled), i);
    EXPECT_EQ(MapAddDrawHook(Fails, kDrawPhaseBeforeMaps), -1);
    for (int i = 0; i < kDrawHookSlots; ++i)
        MapRemoveDrawHook(Fails);
    EXPECT_EQ(MapFindDrawHook(nullptr), 0);
    ASSERT_EQ(MapAddDrawHook(Fails, kDrawPhaseBeforeMaps), 0);
    EXPECT_EQ(RedrawAll(), -7);
    EXPECT_EQ(DrawnMarks(), 0);
    EXPECT_EQ(MapDisableDrawHook(Fails), 0);
    EXPECT_GE(RedrawAll(), 0);
    EXPECT_EQ(DrawnMarks(), themetest::kCounties + kStates);
    MapRemoveDrawHook(Fails);
}

TEST_F(MapRedrawTest, TheEndHooksRunUnlessAStepFailedAndALateCancelStillCounts)
{
    PlainStyles();
    ASSERT_GE(MapAddDrawHook(CountsTheEnd, kDrawPhaseEnd), 0);
    struct Case
    {
        const char* what;
        DrawHookFn hook;
        std::uint8_t phase;
        DrawResult result;
        int endRuns;
    };
    const Case cases[] = {
        {"done", nullptr, 0, 0, 1},
        {"a failure before the maps", Fails, kDrawPhaseBeforeMaps, -7, 0},
        {"Cancel pressed after the last element", PressCancel, kDrawPhaseOverlay, kDrawUserStop, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        endHookRuns = 0;
        if (c.hook != nullptr) {
            ASSERT_GE(MapAddDrawHook(c.hook, c.phase), 0);
        }
        EXPECT_EQ(RedrawAll(), c.result);
        EXPECT_EQ(endHookRuns, c.endRuns);
        EXPECT_FALSE(EvtAbortRequested());
        EXPECT_EQ(MapRedrawFlags(), 0);
        if (c.hook != nullptr)
            MapRemoveDrawHook(c.hook);
    }
    MapRemoveDrawHook(CountsTheEnd);
    // Redraw mode 2 erases the window first and is 1 afterwards.
    KeySetRedrawMode(KeyRedraw::Erase);
    EXPECT_GE(RedrawAll(), 0);
    EXPECT_EQ(KeyRedrawMode(), KeyRedraw::On);
}

TEST_F(MapRedrawTest, OnlyALaterOpaqueDrawnElementHidesAnEarlierOne)
{
    const MapRect page = SGrafGetWorldWindow(kElemPageView);
    const MapRect around{page.xmin - 10, page.ymin - 10, page.xmax + 10, page.ymax + 10};
    struct Case
    {
        const char* what;
        int index;
        bool present;
        ColourValue fill;
        bool hidden;
    };
    const Case cases[] = {
        {"opaque legend", 7, true, kColourWhite, true},
        {"transparent legend", 7, true, kColourNone, false},
        {"legend not on the page", 7, false, kColourWhite, false},
        {"the black-and-white element is never drawn", kPageBw, true, kColourWhite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageInitElements();
        LayOutPage();
        PageElement& e = PageElementAt(c.index);
        Place(e.elementId, around);
        e.present = c.present;
        e.frameAttr.fill.foreground = c.fill;
        EXPECT_EQ(PageBeginElement(kPageMapFrame), c.hidden ? 0 : 1);
    }
}

TEST_F(MapRedrawTest, ContentMarginsShrinkALegendFrameAndCollapseOneTooSmall)
{
    // Drawn through the title, whose content reads its own viewport: the frame is restored after.
    PageElementAt(kPageTitle).frameAttr.line.width = 0;
    Place(kElemTitle, {1000, 7700, 1100, 8200});
    const std::uint16_t began = SGrafBegin(window, DcHandle{});
    EXPECT_GE(PageDrawElement(kPageTitle), 0);
    SGrafEnd(began);
    EXPECT_EQ(SGrafGetViewport(kElemTitle), (MapRect{1000, 7700, 1100, 8200}));
}

} // namespace

/// The draw bits of a plain layer at the map's present scale.
LayerDrawMask DrawMaskOf(LayerId layer, LayerType type)
{
    const PageElementId current = SGrafCurrentElement();
    SGrafSelectElement(kElemMap);
    const LayerDrawMask mask = MapLayerDrawMask(LayerDrawInfo{layer, 0, 0, type, 0});
    SGrafSelectElement(current);
    return mask;
}

TEST_F(MapRedrawTest, ALayerAndItsLabelsAreDrawnOnlyWithinTheirZoomRanges)
{
    PlainStyles();
    LabelSettings labels;
    labels.expression1 = "UNEMP";
    labels.attr.text.colour = kColourBlack.value;
    labels.attr.text.size = 800;
    ASSERT_EQ(LyrSetLabelAttr(*db_, counties, LabelMask::kAll, labels), 0);
    LyrSetState(*db_, counties, 0, LayerState::kLabelsOn, 1);
    const double home = MapElementScale(kElemMap);
    ASSERT_GT(home, 0);
    // The states only at four times the home scale or nearer (the range given high end first),
    // the counties' labels likewise; the counties themselves at every scale.
    ASSERT_EQ(LyrSetZoomRange(*db_, states, kZoomDraw, home / 4, home / 100), 0);
    ASSERT_EQ(LyrSetZoomRange(*db_, counties, kZoomLabels, home / 100, home / 4), 0);
    ASSERT_GE(RedrawAll(), 0);
    EXPECT_EQ(DrawnMarks(), themetest::kCounties);
    EXPECT_EQ(DrawMaskOf(states, LayerType::Region), 0);
    EXPECT_EQ(DrawMaskOf(counties, LayerType::Region), kLayerDrawFill | kLayerDrawLine);
    // Zoomed in on Kansas: within both ranges, so the states and the labels are drawn there.
    ASSERT_EQ(MapZoomByFactor({-98'400'000, 38'600'000}, 5, kViewMap, true), 0);
    ASSERT_LE(MapElementScale(kElemMap), home / 4);
    Repaint();
    EXPECT_GE(lastResult, 0);
    EXPECT_EQ(DrawMaskOf(states, LayerType::Region), kLayerDrawLine);
    EXPECT_EQ(DrawMaskOf(counties, LayerType::Region), kLayerDrawFill | kLayerDrawLine | kLayerDrawLabels);
    const std::int32_t drawn = DrawnMarks();
    EXPECT_LT(drawn, themetest::kCounties);
    EXPECT_GT(FlgCountBit(*db_, kFlagKindAll, RedrawFlag), 100);
    // Back out again: the states and the labels are left out once more.
    ASSERT_EQ(MapCmdZoomBack(), 0);
    Repaint();
    EXPECT_EQ(DrawnMarks(), themetest::kCounties);
    EXPECT_EQ(FlgCountBit(*db_, kFlagKindAll, RedrawFlag), 0);
}

TEST_F(MapRedrawTest, AZeroEndOfAZoomRangeIsNoLimitThatWay)
{
    // "Draw from 1:n to 0": from that scale outward with no limit, as the Layers dialog offers it;
    // "0 to 1:n": from n inward. The home view lies between the two scales used.
    PlainStyles();
    const double home = MapElementScale(kElemMap);
    struct Case
    {
        double from, to;
        bool drawn;
    };
    const Case cases[] = {
        {home / 2, 0, true}, {home * 2, 0, false}, {0, home * 2, true}, {0, home / 2, false}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        ASSERT_EQ(LyrSetZoomRange(*db_, counties, kZoomDraw, c.from, c.to), 0);
        EXPECT_EQ(DrawMaskOf(counties, LayerType::Region) != 0, c.drawn);
    }
}
