#include "display/redraw.h"
#include "drawfixture.h"

namespace {

class Drawing : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        OpenPage(800, 600);
        SGrafSetWorldWindow(kElemPageView, kTestPage);
        PlaceElement(kElemVirtualPage, kTestPage);
    }
};

TEST_F(Drawing, HandlesAreDrawnOnceAndRemovedByDrawingThemAgain)
{
    const DobjId rect = Rect(DobjDrawing::Page, {2000, 2000, 4000, 3000});
    DobjSetSelected(rect, DobjMode::Set);
    DobjSetCurrentDrawing(DobjDrawing::Page);
    ASSERT_GE(DobjDrawRoot(1, false), 0);
    EXPECT_EQ(DobjCountersOf(DobjDrawing::Page).shown, 1);
    EXPECT_TRUE(DobjRead(rect).flags.handlesShown);
    DobjDrawHandles(rect, 1); // already shown: nothing drawn
    DobjDrawHandles(rect, 0);
    EXPECT_FALSE(DobjRead(rect).flags.handlesShown);
    const QImage image = Close("handles_removed");
    // The centre handle (300, 350 in rows from the top) is gone; the outline stays.
    EXPECT_EQ(InkIn(image, 296, 346, 304, 354), 0);
    EXPECT_GT(InkIn(image, 195, 300, 205, 400), 50);
}

TEST_F(Drawing, ARepaintShowsTheHandlesOfTheSelection)
{
    const DobjId rect = Rect(DobjDrawing::Page, {2000, 2000, 4000, 3000});
    DobjSetSelected(rect, DobjMode::Set);
    DobjSetCurrentDrawing(DobjDrawing::Page);
    ASSERT_GE(DobjDrawRoot(1, false), 0);
    DobjDrawHandles(rect, 1); // already shown: drawing them again would remove them
    const QImage image = Close("handles_shown");
    EXPECT_GT(InkIn(image, 296, 346, 304, 354), 20);
}

TEST_F(Drawing, PrintingDrawsWithoutTouchingTheMarks)
{
    const DobjId rect = Rect(DobjDrawing::Page, {2000, 2000, 4000, 3000});
    DobjSetSelected(rect, DobjMode::Set);
    PageSetOutputTarget(kOutputPrinter);
    ASSERT_GE(DobjDrawRoot(1, false), 0);
    PageSetOutputTarget(kOutputWindow);
    EXPECT_EQ(DobjCountersOf(DobjDrawing::Page).shown, 0);
    EXPECT_FALSE(DobjRead(rect).flags.handlesShown);
    const QImage image = Close("printed");
    EXPECT_GT(InkIn(image, 195, 300, 205, 400), 50);
    EXPECT_EQ(InkIn(image, 296, 346, 304, 354), 0); // no handles on paper
}

TEST_F(Drawing, SelectedOnlyDrawsSelectedMembersNotWholeGroups)
{
    const DobjId a = Rect(DobjDrawing::Page, {1000, 1000, 2000, 2000});
    const DobjId b = Rect(DobjDrawing::Page, {5000, 1000, 6000, 2000});
    const DobjId group = PageGroup({a, b});
    DobjSetSelected(group, DobjMode::Set);
    DobjSetSelected(b, DobjMode::Set);
    PageSetOutputTarget(kOutputBitmap);
    ASSERT_GE(DobjDrawRoot(1, true), 0);
    PageSetOutputTarget(kOutputWindow);
    const QImage image = Close("selected_only");
    EXPECT_EQ(InkIn(image, 90, 390, 210, 510), 0);   // a: its group is selected, it is not
    EXPECT_GT(InkIn(image, 490, 390, 610, 510), 50); // b
}

// A rounded rectangle with a shadow stays within its corners, where its handles are; the shape
// the graphics layer draws without that rule bulges 29 percent of the rounding past the sides.
TEST_F(Drawing, ARoundedShadowedRectangleStaysWithinItsHandles)
{
    GraphicAttr attr;
    attr.drawFlags = kDrawFill | kDrawOutline | kDrawRounded | kDrawShadow;
    attr.line = {kColourBlack, 1, 10, 0};
    attr.fill = {kColourBlack, ColourValue{0x20000000}, 1, -1};
    attr.rect.radiusX = attr.rect.radiusY = 50;
    attr.rect.sameRadius = 1;
    attr.shadow = {kColourBlack, 100, -100};
    DobjSetCurrentDrawing(DobjDrawing::Page);
    DobjMakeObject(DobjKind::Rectangle, attr, {{{2000, 2000}, {2000, 3000}, {4000, 3000}, {4000, 2000}}, {}});
    PageSetOutputTarget(kOutputBitmap);
    ASSERT_GE(DobjDrawRoot(1, false), 0);
    PageSetOutputTarget(kOutputWindow);
    const QImage image = Close("rounded_within");
    // The box is x 200-400 and rows 300-400; the bulge would reach 15 pixels past each side.
    EXPECT_GT(InkIn(image, 220, 320, 380, 380), 5000);
    EXPECT_EQ(InkIn(image, 180, 290, 198, 410), 0);
    EXPECT_EQ(InkIn(image, 402, 290, 420, 410), 0);
    EXPECT_EQ(InkIn(image, 190, 280, 410, 298), 0);
    EXPECT_EQ(InkIn(image, 190, 402, 410, 420), 0);
}

} // namespace

namespace {

TEST_F(Drawing, APolygonWithItsOutlineSwitchedOffShowsNone)
{
    for (const bool outline : {false, true}) {
        if (outline) { // a new page, as the fixture made the first
            DobjDestroyStore();
            DobjInitStore(false, 0);
            OpenPage(800, 600);
            SGrafSetWorldWindow(kElemPageView, kTestPage);
            PlaceElement(kElemVirtualPage, kTestPage);
        }
        GraphicAttr attr;
        attr.drawFlags = outline ? kDrawFill | kDrawOutline : kDrawFill;
        attr.line = {ClrExplicit(255, 0, 0), 1, 10, 0}; // the tools' one-pixel line, left in the style
        attr.fill = {ClrExplicit(0, 0, 255), ClrExplicit(0, 0, 255), 1, -1};
        DobjSetCurrentDrawing(DobjDrawing::Page);
        DobjMakeObject(DobjKind::Polygon, attr,
                       {{{2000, 2000}, {2000, 3000}, {4000, 3000}, {4000, 2000}}, {}});
        PageSetOutputTarget(kOutputBitmap);
        ASSERT_GE(DobjDrawRoot(1, false), 0);
        PageSetOutputTarget(kOutputWindow);
        const QImage image = Close(outline ? "polygon_outlined" : "polygon_filled");
        int red = 0, blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 100 && c.green() < 100 ? 1 : 0; // smoothed strokes count too
                blue += c == QColor(0, 0, 255) ? 1 : 0;
            }
        EXPECT_GT(blue, 150 * 80) << outline;
        if (outline)
            EXPECT_GT(red, 500);
        else
            EXPECT_EQ(red, 0);
    }
}

TEST_F(Drawing, ATurnedSymbolsBoundsHoldItsTurnedCell)
{
    // A symbol 400 thousandths wide: its box is its cell, and turned by 45 degrees the cell's
    // diagonal, some 566 wide and high.
    for (const int degrees : {0, 45, 90}) {
        DobjSetCurrentDrawing(DobjDrawing::Page);
        GraphicAttr attr;
        attr.symbol = {kColourBlack, degrees * 65536, 38, 400};
        const DobjId id = DobjMakeObject(DobjKind::Symbol, attr, {{{3000, 3000}}, {}});
        MapRect box{};
        ASSERT_EQ(DobjObjectBounds(id, &box), 0) << degrees;
        const double side = degrees == 45 ? 400 * std::sqrt(2.0) : 400;
        EXPECT_NEAR(box.xmax - box.xmin, side, 40) << degrees;
        EXPECT_NEAR(box.ymax - box.ymin, side, 40) << degrees;
        EXPECT_NEAR((box.xmin + box.xmax) / 2.0, 3000, 20) << degrees;
    }
}

} // namespace

namespace {

TEST_F(Drawing, NorthIsStraightUpOnALatitudeLongitudeMapAndLeansToThePoleOnAConicOne)
{
    const auto northAt = [](std::int32_t longitude) {
        MapPoint p;
        CrdConvertPoint(GeoProjection(), {longitude, 40000000}, MapProjection(), p);
        return DobjNorthAngle(p, DobjDrawing::Map);
    };
    // The contiguous states in a Lambert conformal conic, whose meridian is 96 degrees west.
    CoordSysDef lambert;
    ASSERT_EQ(CrdParseName("USLAMBERT", lambert), 0);
    ASSERT_EQ(CrdSetupProjection(lambert, MapProjection()), 0);
    MapPoint sw, ne;
    CrdConvertPoint(GeoProjection(), {-120000000, 30000000}, MapProjection(), sw);
    CrdConvertPoint(GeoProjection(), {-72000000, 48000000}, MapProjection(), ne);
    PlaceMap(kTestMapFrame, {sw.x, sw.y, ne.x, sw.y + (ne.x - sw.x) * 3 / 4});
    // Without a geographic layer shown the map has no north of its own.
    DobjDrawRoot(kPaintMapDrawing, false);
    EXPECT_EQ(northAt(-115000000), 0.0);

    // The states' file is in latitude and longitude, which the map takes when it opens.
    OpenSamples({"us_states"});
    ASSERT_EQ(CrdSetupProjection(lambert, MapProjection()), 0);
    DobjDrawRoot(kPaintMapDrawing, false);
    EXPECT_LT(northAt(-115000000), -5.0); // west of the meridian north leans to the right
    EXPECT_NEAR(northAt(-96000000), 0.0, 0.5);
    EXPECT_GT(northAt(-80000000), 5.0);

    MapProjection() = GeoProjection();
    PlaceMap(kTestMapFrame, kTestWorld);
    EXPECT_EQ(DobjNorthAngle({-97000000, 33000000}, DobjDrawing::Map), 0.0);
}

} // namespace
