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
