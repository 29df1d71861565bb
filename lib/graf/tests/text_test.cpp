// Text and symbols drawn into bitmaps: placement, lines, rotation, boxes, and positions far
// outside the window.
#include "fixture.h"
#include "graf/attr.h"
#include "graf/text.h"

#include <cmath>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class TextTest : public GrafTest
{
protected:
    DcHandle Begin()
    {
        dc = OpenBitmap(kWidth, kHeight);
        flags = SGrafBegin({}, dc);
        // Element 18 maps VDC onto itself: world coordinates are pixels.
        SGrafSelectElement(kElemNone);
        SGrafSetCoordMode(kCoordWorld);
        return dc;
    }
    QImage End(const std::string& name)
    {
        SGrafEnd(flags);
        return CloseBitmap(dc, name);
    }
    static TextAttr Attr(std::uint16_t hundredths, std::int32_t degrees = 0)
    {
        TextAttr t;
        t.face = "DejaVu Sans";
        t.colour = kColourBlack.value;
        t.size = hundredths;
        t.rotation = degrees * 65536;
        return t;
    }
    DcHandle dc;
    std::uint16_t flags = 0;
};

} // namespace

TEST_F(TextTest, FarOffTextAndSymbolsDoNotWrapBackIntoTheWindow)
{
    Begin();
    ASSERT_EQ(SGrafSetTextAttr(Attr(2400)), 1);
    SymbolAttr symbol{kColourBlack, 0, 47, 300};
    ASSERT_EQ(SGrafSetSymbolAttr(symbol), 1);
    // 65536 VDC units to the right wraps to the same 16-bit position as x = 50.
    for (const std::int32_t far : {50 + 65536, 50 - 65536, 50 + 3 * 65536}) {
        SGrafDrawText("FAR", {far, 100});
        MapPoint p{far, 150};
        SGrafDrawSymbol(p);
    }
    EXPECT_EQ(Inked(End("faroff")), 0);
}

TEST_F(TextTest, LinesStackDownwardAndPlacementMovesThem)
{
    Begin();
    TextAttr t = Attr(1800);
    t.lineSpacing = 72; // 10 page units
    ASSERT_EQ(SGrafSetTextAttr(t), 1);
    const MapPoint anchor{5000, 4000};
    const std::vector<MapPoint> two = SGrafLayoutText("A\nB", anchor, nullptr);
    ASSERT_EQ(two.size(), 2u);
    const std::int32_t h = SGrafTextPageSize("W").y;
    EXPECT_EQ(two[0].y - two[1].y, h + 10);
    EXPECT_EQ(SGrafLayoutText("A\n", anchor, nullptr).size(), 1u);
    EXPECT_EQ(SGrafLayoutText("", anchor, nullptr).size(), 1u);
    t.horizontal = 2;
    SGrafSetTextAttr(t);
    const std::vector<MapPoint> ending = SGrafLayoutText("Ends", anchor, nullptr);
    EXPECT_EQ(ending[0].x + SGrafTextPageSize("Ends").x, anchor.x);
    t.horizontal = 0;
    t.rotation = 90 * 65536;
    SGrafSetTextAttr(t);
    const std::vector<MapPoint> turned = SGrafLayoutText("A\nB", anchor, nullptr);
    // Turned a quarter counter-clockwise: the second line lies to the right of the first.
    EXPECT_NEAR(turned[1].x - turned[0].x, h + 10, 1);
    EXPECT_NEAR(turned[1].y, turned[0].y, 1);
    End("layout");
}

TEST_F(TextTest, RotatedBoxedMultiLineTextDrawsWhereTheLayoutSaysAndANearbyBoxCoversIt)
{
    Begin();
    ASSERT_EQ(SGrafSetTextAttr(Attr(1400)), 1);
    SGrafDrawText("Plain text", {20, 260});
    SGrafSetTextAttr(Attr(1400, 30));
    SGrafDrawText("Turned 30", {40, 160});
    TextAttr multi = Attr(1200);
    multi.horizontal = 1;
    multi.vertical = 1;
    SGrafSetTextAttr(multi);
    SGrafDrawText("Centred\ntwo lines\nthree", {300, 200});
    SGrafSetTextAttr(Attr(1200, 90));
    SGrafDrawText("Up ninety", {380, 20});
    // A box around a text: its corners, in page units, hold the text's lines.
    SGrafSetTextAttr(Attr(1200));
    TextBox box{};
    const std::vector<MapPoint> lines = SGrafLayoutText("Boxed\ntext", {2000, 1000}, &box);
    EXPECT_LT(box[0].x, lines[0].x);
    EXPECT_GT(box[1].y, lines[0].y);
    EXPECT_LT(box[0].y, lines[1].y);
    const QImage image = End("text");
    EXPECT_GT(Inked(image), 400);
    // The 90-degree text runs up the right edge: ink there, none at the lower right corner's left.
    int rightInk = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth - 40; x < kWidth; ++x)
            rightInk += image.pixelColor(x, y) != QColor(255, 255, 255) ? 1 : 0;
    EXPECT_GT(rightInk, 50);
}

TEST_F(TextTest, SymbolAttributesRefuseWhatCannotBeDrawn)
{
    Begin();
    EXPECT_EQ(SGrafSetSymbolAttr(SymbolAttr{kColourBlack, 0, 256, 300}), 0);
    EXPECT_EQ(SGrafSetSymbolAttr(SymbolAttr{kColourBlack, 0, -1, 300}), 0);
    EXPECT_EQ(SGrafSetSymbolAttr(SymbolAttr{kColourNone, 0, 47, 300}), 0);
    EXPECT_EQ(SGrafSetTextAttr(Attr(0)), 0);
    EXPECT_FALSE(SGrafTextValid());
    EXPECT_EQ(SGrafSetSymbolAttr(SymbolAttr{ClrExplicit(200, 0, 0), 0, 47, 1000}), 1);
    MapPoint p{200, 150};
    SGrafDrawSymbol(p);
    EXPECT_EQ(p, (MapPoint{200, 150}));
    const QImage image = End("symbol");
    EXPECT_EQ(image.pixelColor(200, kHeight - 1 - 150), QColor(200, 0, 0));
}

TEST_F(TextTest, SymbolsAreCentredOnTheirPointAtTheirSizeTurnedAboutItAndWithinTheirExtents)
{
    Begin();
    constexpr std::uint16_t kSize = 1650; // page units
    std::int32_t vdc[1] = {kSize};
    SGrafCvtHeights(vdc, 0, kCvtPageToVdc);
    ASSERT_GT(vdc[0], 40);
    // The outlines' own widths as shares of their cell: a square 680 design units of 1000 wide, a
    // circle of radius 400, a cross 760 long.
    struct Case
    {
        std::int16_t number;
        int degrees;
        double across;
    };
    const Case cases[] = {{38, 0, 0.68}, {38, 45, 0.68 * std::sqrt(2.0)}, {47, 0, 0.8}, {43, 90, 0.76}};
    std::vector<MapPoint> centres;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(
            SGrafSetSymbolAttr(SymbolAttr{kColourBlack, cases[i].degrees * 65536, cases[i].number, kSize}),
            1);
        MapPoint p{static_cast<std::int32_t>(60 + 95 * i), 150};
        centres.push_back(p);
        SGrafDrawSymbol(p);
        // The extent that picking a symbol relies on holds what is drawn.
        const MapPoint extent = SGrafSymbolWorldSize(cases[i].number);
        EXPECT_GE(extent.x, cases[i].across * vdc[0] - 1) << i;
        std::array<std::int32_t, 2> xs{}, ys{};
        SGrafSymbolHalfExtent(cases[i].number, xs, ys);
        // Half the cell, turned with the symbol: a square cell at 45 degrees reaches sqrt(2) as far.
        const double turn = cases[i].degrees * 3.14159265358979323846 / 180;
        const double half = kSize / 2.0 * (std::abs(std::cos(turn)) + std::abs(std::sin(turn)));
        EXPECT_EQ(xs[0], -xs[1]);
        EXPECT_NEAR(std::abs(xs[0]), half, 60) << i;
        EXPECT_NEAR(std::abs(ys[0]), half, 60) << i;
    }
    const QImage image = End("symbolplaces");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int cx = centres[i].x, cy = kHeight - 1 - centres[i].y;
        int xmin = kWidth, xmax = -1, ymin = kHeight, ymax = -1;
        for (int y = cy - 45; y <= cy + 45; ++y)
            for (int x = cx - 45; x <= cx + 45; ++x)
                if (image.pixelColor(x, y) != QColor(255, 255, 255)) {
                    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
                    ymin = std::min(ymin, y), ymax = std::max(ymax, y);
                }
        const double width = cases[i].across * vdc[0];
        EXPECT_NEAR(xmax - xmin + 1, width, 2.5) << i;
        EXPECT_NEAR(ymax - ymin + 1, width, 2.5) << i;
        EXPECT_NEAR((xmin + xmax) / 2.0, cx, 1.0) << i;
        EXPECT_NEAR((ymin + ymax) / 2.0, cy, 1.0) << i;
    }
}

TEST_F(TextTest, AnHIsDrawnAtItsSizeWithItsBaselineOrItsEndOrItsMiddleWhereThePlacementSays)
{
    Begin();
    // 72 points: 1000 page units of em height; an H stands some 0.73 em tall in DejaVu Sans.
    std::int32_t em[1] = {1000};
    SGrafCvtHeights(em, 0, kCvtPageToVdc);
    struct Case
    {
        std::uint8_t horizontal, vertical;
        MapPoint anchor; // VDC: element 18 makes world units pixels
    };
    const Case cases[] = {{0, 0, {20, 200}}, {2, 2, {380, 120}}, {1, 1, {200, 60}}};
    for (const Case& c : cases) {
        TextAttr t = Attr(7200);
        t.horizontal = c.horizontal;
        t.vertical = c.vertical;
        ASSERT_EQ(SGrafSetTextAttr(t), 1);
        SGrafDrawText("H", c.anchor);
    }
    const QImage image = End("placements");
    for (const Case& c : cases) {
        // The ink of the H near its anchor, in device units (y upwards).
        int xmin = kWidth, xmax = -1, ymin = kHeight, ymax = -1;
        for (int y = std::max(0, c.anchor.y - 60); y < std::min(kHeight, c.anchor.y + 60); ++y)
            for (int x = std::max(0, c.anchor.x - 60); x < std::min(kWidth, c.anchor.x + 60); ++x)
                if (image.pixelColor(x, kHeight - 1 - y).lightness() < 128) {
                    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
                    ymin = std::min(ymin, y), ymax = std::max(ymax, y);
                }
        ASSERT_GE(xmax, 0) << int(c.horizontal);
        EXPECT_NEAR(ymax - ymin + 1, 0.73 * em[0], 3) << int(c.horizontal);
        switch (c.horizontal) {
        // The letter's ink stands off its advance by its side bearings, a tenth of an em.
        case 0: // starts at the anchor, sitting on its baseline there
            EXPECT_NEAR(xmin, c.anchor.x, 0.15 * em[0]);
            EXPECT_NEAR(ymin, c.anchor.y, 1);
            break;
        case 2: // ends at the anchor and hangs below it
            EXPECT_NEAR(xmax, c.anchor.x, 0.2 * em[0]);
            EXPECT_LT(ymax, c.anchor.y);
            EXPECT_GT(ymax, c.anchor.y - 0.4 * em[0]);
            break;
        default: // centred both ways (the line's middle lies a little below the capitals')
            EXPECT_NEAR((xmin + xmax) / 2.0, c.anchor.x, 2);
            EXPECT_NEAR((ymin + ymax) / 2.0, c.anchor.y, 0.2 * em[0]);
            break;
        }
    }
}

TEST_F(TextTest, ABoxedTextIsDrawnOverItsBoxWhichHoldsItsLinesWithRoomToSpare)
{
    Begin();
    GraphicAttr a;
    a.drawFlags = kDrawFill | kDrawTextBox;
    a.fill = FillAttr{ClrExplicit(255, 255, 0), ClrExplicit(255, 255, 0), 1, 100};
    a.text = Attr(2400);
    ASSERT_NE(SGrafSetAttr(a, kPartFill | kPartText), 0);
    SGrafDrawText("Boxed\ntwo lines", {100, 150});
    const QImage image = End("boxed");
    int boxX0 = kWidth, boxX1 = -1, boxY0 = kHeight, boxY1 = -1, inkX0 = kWidth, inkX1 = -1, inkY0 = kHeight,
        inkY1 = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(255, 255, 0)) {
                boxX0 = std::min(boxX0, x), boxX1 = std::max(boxX1, x);
                boxY0 = std::min(boxY0, y), boxY1 = std::max(boxY1, y);
            } else if (c.lightness() < 128) {
                inkX0 = std::min(inkX0, x), inkX1 = std::max(inkX1, x);
                inkY0 = std::min(inkY0, y), inkY1 = std::max(inkY1, y);
            }
        }
    ASSERT_GE(boxX1, 0);
    ASSERT_GE(inkX1, 0);
    EXPECT_GT(inkX0, boxX0);
    EXPECT_LT(inkX1, boxX1);
    EXPECT_GT(inkY0, boxY0);
    EXPECT_LT(inkY1, boxY1);
    EXPECT_GT(inkY1 - inkY0, 15); // two lines of 24 points, where one has capitals of some 9 pixels
}

TEST_F(TextTest, SettingAStyleDropsArrowheadsOfLinesAppliedWithOtherPartsAndWhitensFillsUnderShadows)
{
    Begin();
    GraphicAttr a;
    a.drawFlags = kDrawFill | kDrawOutline | kDrawShadow;
    a.line = LineAttr{kColourBlack, 1, 10, kLineArrowEnd};
    a.fill = FillAttr{ClrExplicit(0, 0, 255), kColourNone, 0, 100};
    a.shadow = ShadowAttr{kColourBlack, 30, -30};
    SGrafSetAttr(a, kPartLine);
    EXPECT_EQ(SGrafCurrentAttr().line.flags, kLineArrowEnd);
    SGrafSetAttr(a, kPartLine | kPartFill);
    EXPECT_EQ(SGrafCurrentAttr().line.flags, 0);
    EXPECT_EQ(a.line.flags, kLineArrowEnd);     // the caller's record is left as it was
    EXPECT_EQ(SGrafCurrentAttr().fill, a.fill); // no shadow part: the fill as given
    SGrafSetAttr(a, kPartFill | kPartShadow);
    EXPECT_EQ(SGrafCurrentAttr().fill, (FillAttr{ClrExplicit(0, 0, 255), ColourValue{0x01FFFFFF}, 1, 0}));
    a.fill = FillAttr{ClrExplicit(0, 0, 255), kColourNone, 1, 50};
    SGrafSetAttr(a, kPartFill);
    EXPECT_EQ(SGrafCurrentAttr().fill.background, (ColourValue{0x01FFFFFF})); // a partial density
    a.fill.density = 100;
    SGrafSetAttr(a, kPartFill);
    EXPECT_EQ(SGrafCurrentAttr().fill.background, kColourNone);
    a.shadow = ShadowAttr{kColourBlack, 0, 0};
    SGrafSetAttr(a, kPartShadow);
    EXPECT_FALSE(SGrafShadowOn()); // no offset, no shadow
    End("attrs");
}

TEST_F(TextTest, AnHTurnedAQuarterStandsOnItsBaselineTurnedAboutTheAnchor)
{
    Begin();
    std::int32_t em[1] = {1000};
    SGrafCvtHeights(em, 0, kCvtPageToVdc);
    const MapPoint anchor{200, 100};
    ASSERT_EQ(SGrafSetTextAttr(Attr(7200, 90)), 1);
    SGrafDrawText("H", anchor);
    const QImage image = End("turned");
    int xmin = kWidth, xmax = -1, ymin = kHeight, ymax = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (image.pixelColor(x, kHeight - 1 - y).lightness() < 128) {
                xmin = std::min(xmin, x), xmax = std::max(xmax, x);
                ymin = std::min(ymin, y), ymax = std::max(ymax, y);
            }
    // Turned counter-clockwise, the letter runs up from the anchor and stands to its left.
    EXPECT_NEAR(xmax, anchor.x, 1.5);
    EXPECT_NEAR(xmax - xmin + 1, 0.73 * em[0], 3);
    EXPECT_NEAR(ymin, anchor.y, 0.15 * em[0]);
    EXPECT_GT(ymax, anchor.y + 0.4 * em[0]);
}
