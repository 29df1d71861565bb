// Styled lines, fills and symbols drawn through the layer's connection and a real element
// transform: what is drawn lands where the transform puts it, clipped to the element, and a
// symbol drawn through the text-and-symbol operations is the outline of its code.
#include "fixture.h"
#include "graf/attr.h"
#include "graf/fill.h"
#include "graf/lines.h"
#include "graf/shapes.h"
#include "graf/styles.h"
#include "graf/symbols.h"
#include "graf/text.h"
#include "sys/stylelib.h"

#include <cmath>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Page units: ten to a pixel. The map element's viewport covers pixels 100 to 300 across and 50
// to 250 up; its world window is 200,000 units wide and high, 1,000 to a pixel.
const MapRect kPage{0, 0, kWidth * 10 - 1, kHeight * 10 - 1};
const MapRect kViewport{1000, 500, 3000, 2500};
const MapRect kWorld{-500000, 4000000, -300000, 4200000};

struct Box
{
    int xmin, ymin, xmax, ymax;
};

class Layer : public GrafTest
{
protected:
    void SetUp() override
    {
        GrafTest::SetUp();
        ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
    }

    /// Connects a white bitmap and makes the map element current in world units.
    void Begin()
    {
        dc = OpenBitmap(kWidth, kHeight);
        SGrafSetWorldWindow(kElemPageView, kPage);
        SGrafSetViewport(kElemMap, kViewport);
        SGrafSetWorldWindow(kElemMap, kWorld);
        flags = SGrafBegin({}, dc);
        SGrafSelectElement(kElemMap);
        SGrafSetCoordMode(kCoordWorld);
    }
    QImage End(const std::string& name)
    {
        SGrafEnd(flags);
        return CloseBitmap(dc, name);
    }

    /// Where a world point should land, worked out from the window, the viewport and the page
    /// scale alone: world to page, then page to pixels (y upward).
    static double PixelX(double x)
    {
        const double page = kViewport.xmin + (x - kWorld.xmin) * (kViewport.xmax - kViewport.xmin + 1) /
                                                 (kWorld.xmax - kWorld.xmin + 1);
        return page / 10;
    }
    static double PixelY(double y)
    {
        const double page = kViewport.ymin + (y - kWorld.ymin) * (kViewport.ymax - kViewport.ymin + 1) /
                                                 (kWorld.ymax - kWorld.ymin + 1);
        return page / 10;
    }

    /// The box around every inked pixel (y upward); xmin > xmax when nothing is inked.
    static Box InkBox(const QImage& image)
    {
        Box b{image.width(), image.height(), -1, -1};
        for (int row = 0; row < image.height(); ++row)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, row) != QColor(255, 255, 255)) {
                    const int y = image.height() - 1 - row;
                    b = {std::min(b.xmin, x), std::min(b.ymin, y), std::max(b.xmax, x), std::max(b.ymax, y)};
                }
        return b;
    }
    static bool Inked(const QImage& image, int x, int y)
    {
        return image.pixelColor(x, image.height() - 1 - y) != QColor(255, 255, 255);
    }

    DcHandle dc;
    std::uint16_t flags = 0;
};

ShapeList Rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    return ShapeFromParts(std::vector<std::vector<MapPoint>>{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
}

} // namespace

TEST_F(Layer, AStyledLineLandsWhereTheElementTransformPutsIt)
{
    Begin();
    // Set through the line part of a style record, as layers and labels do.
    const LineAttr line{ClrExplicit(0, 0, 0), static_cast<std::int16_t>(*StyleFindLine("Dashed")), 0, 0};
    ASSERT_EQ(SGrafSetLineAttr(line), 1);
    ASSERT_TRUE(SGrafLineValid());
    const std::int32_t y = 4100000;
    SGrafLine({-480000, y}, {-320000, y});
    const QImage image = End("layer_line");

    const Box ink = InkBox(image);
    EXPECT_NEAR(ink.xmin, PixelX(-480000), 1.0);
    EXPECT_NEAR(ink.xmax, PixelX(-320000), 1.0);
    EXPECT_NEAR(ink.ymin, PixelY(y), 1.0);
    EXPECT_NEAR(ink.ymax, PixelY(y), 1.0);
    // Dashed: gaps along the row.
    int changes = 0;
    const int row = static_cast<int>(std::lround(PixelY(y)));
    for (int x = ink.xmin; x < ink.xmax; ++x)
        changes += Inked(image, x, row) != Inked(image, x + 1, row) ? 1 : 0;
    EXPECT_GT(changes, 10);
}

TEST_F(Layer, LinesAndFillsAreClippedToTheElement)
{
    Begin();
    ASSERT_EQ(SGrafSetLineStyle(*StyleFindLine("Solid"), 0, ClrExplicit(0, 0, 0), 0), 1);
    // Far past both sides of the map element.
    SGrafLine({-900000, 4050000}, {100000, 4050000});
    ASSERT_EQ(SGrafSetSolidFill(ClrExplicit(200, 0, 0)), 1);
    const ShapeList wide = Rect(-900000, 4150000, 100000, 4170000);
    EXPECT_GT(SGrafFillShape(wide, {-900000, 4150000, 100000, 4170000}, FillMode::Current), 0);
    const QImage image = End("layer_clip");

    const Box ink = InkBox(image);
    EXPECT_NEAR(ink.xmin, PixelX(kWorld.xmin), 1.0);
    EXPECT_NEAR(ink.xmax, PixelX(kWorld.xmax), 1.0);
    EXPECT_NEAR(ink.ymin, PixelY(4050000), 1.0);
    EXPECT_NEAR(ink.ymax, PixelY(4170000) - 1, 1.0); // a region covers its top edge's row no more
    EXPECT_TRUE(Inked(image, 200, static_cast<int>(std::lround(PixelY(4160000)))));
}

TEST_F(Layer, DrawingClippedToTheClientStaysInsideTheClipWindow)
{
    Begin();
    // A paint of part of the window: a fill clipped to the client area, not to its element, still
    // reaches that part only.
    std::array<std::int32_t, 4> part{-450000, 4050000, -350000, 4150000};
    SGrafCvtRects(part, kElemMap, kCvtWorldToVdc);
    SGrafSetClipWindow(MapRect{std::min(part[0], part[2]), std::min(part[1], part[3]),
                               std::max(part[0], part[2]), std::max(part[1], part[3])});
    SGrafSetCoordMode(static_cast<std::uint8_t>(kCoordWorld | kCoordClipClient));
    ASSERT_EQ(SGrafSetSolidFill(ClrExplicit(0, 0, 200)), 1);
    const ShapeList whole = Rect(-900000, 3900000, 100000, 4300000);
    EXPECT_GT(SGrafFillShape(whole, {-900000, 3900000, 100000, 4300000}, FillMode::Current), 0);
    SGrafSetCoordMode(kCoordWorld);
    SGrafSetClipWindow(std::nullopt);
    const QImage image = End("layer_client_clip");

    const Box ink = InkBox(image);
    EXPECT_NEAR(ink.xmin, PixelX(-450000), 2.0);
    EXPECT_NEAR(ink.xmax, PixelX(-350000), 2.0);
    EXPECT_NEAR(ink.ymin, PixelY(4050000), 2.0);
    EXPECT_NEAR(ink.ymax, PixelY(4150000), 2.0);
}

TEST_F(Layer, APartDrawnAloneShowsWhatTheWholeDrawingShowsThereAndAnEmptyPartShowsNothing)
{
    // A ring outlined with a wide line inside the map element, its first corner at the lower left;
    // the part drawn alone holds that corner and cuts the ring's other two sides.
    const ShapeList ring = Rect(-480000, 4020000, -320000, 4180000);
    const std::array<std::int32_t, 4> part{-490000, 4010000, -400000, 4100000};
    const auto draw = [&](std::optional<bool> inverted, const std::string& name) {
        Begin();
        std::array<std::int32_t, 4> window = part;
        SGrafCvtRects(window, kElemMap, kCvtWorldToVdc);
        const MapRect ordered{std::min(window[0], window[2]), std::min(window[1], window[3]),
                              std::max(window[0], window[2]), std::max(window[1], window[3])};
        if (inverted)
            SGrafSetClipWindow(*inverted ? MapRect{ordered.xmax, ordered.ymax, ordered.xmin, ordered.ymin}
                                         : ordered);
        SGrafSetCoordMode(kCoordWorld);
        EXPECT_EQ(SGrafSetLineStyle(*StyleFindLine("Solid"), 40, ClrExplicit(0, 0, 0), 0), 1);
        SGrafStyledLines(ring, true);
        SGrafSetClipWindow(std::nullopt);
        return End(name);
    };
    const QImage whole = draw(std::nullopt, "layer_ring_whole");
    const QImage alone = draw(false, "layer_ring_part");
    // Inside the part (a pixel in from its edges) every pixel is the whole drawing's; outside it
    // nothing is drawn.
    const int x0 = static_cast<int>(std::ceil(PixelX(part[0]))) + 1,
              x1 = static_cast<int>(PixelX(part[2])) - 1;
    const int y0 = static_cast<int>(std::ceil(PixelY(part[1]))) + 1,
              y1 = static_cast<int>(PixelY(part[3])) - 1;
    int inked = 0, differ = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int row = alone.height() - 1 - y;
            inked += Inked(whole, x, y) ? 1 : 0;
            differ += alone.pixel(x, row) != whole.pixel(x, row) ? 1 : 0;
        }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(differ, 0);
    const Box ink = InkBox(alone);
    EXPECT_GE(ink.xmin, x0 - 2);
    EXPECT_LE(ink.xmax, x1 + 2);
    EXPECT_GE(ink.ymin, y0 - 2);
    EXPECT_LE(ink.ymax, y1 + 2);
    // The same window turned inside out is empty: nothing, not the band between its edges.
    const Box none = InkBox(draw(true, "layer_ring_none"));
    EXPECT_GT(none.xmin, none.xmax);
}

TEST_F(Layer, AHatchFillLandsWhereTheElementTransformPutsIt)
{
    Begin();
    // Through the fill part of a style record: foreground, background none, pattern, density.
    const FillAttr fill{ClrExplicit(0, 0, 0), kColourNone,
                        static_cast<std::int16_t>(*StyleFindFill("Horizontal lines")), 50};
    ASSERT_EQ(SGrafSetFillAttr(fill), 1);
    SGrafSetDrawFlags(kDrawFill);
    const ShapeList box = Rect(-460000, 4020000, -340000, 4180000);
    SGrafDrawShape(box, nullptr);
    const QImage image = End("layer_hatch");

    const Box ink = InkBox(image);
    EXPECT_GE(ink.xmin, PixelX(-460000) - 1);
    EXPECT_LE(ink.xmax, PixelX(-340000));
    EXPECT_GE(ink.ymin, PixelY(4020000) - 1);
    EXPECT_LE(ink.ymax, PixelY(4180000) + 1);
    EXPECT_NEAR(ink.xmin, PixelX(-460000), 1.0);
    EXPECT_NEAR(ink.xmax, PixelX(-340000) - 1, 1.0); // a region covers its right edge's column no more
    // Horizontal hatch lines: whole rows inked, others empty, inside the box.
    int rows = 0;
    for (int y = ink.ymin; y <= ink.ymax; ++y) {
        const bool left = Inked(image, ink.xmin + 2, y);
        EXPECT_EQ(left, Inked(image, ink.xmax - 2, y)) << y;
        rows += left ? 1 : 0;
    }
    EXPECT_GT(rows, 3);
    EXPECT_LT(rows, (ink.ymax - ink.ymin) / 2);
}

TEST_F(Layer, ASymbolDrawnThroughTheTextOperationsIsTheOutlineOfItsCode)
{
    constexpr int kSize = 120;
    struct Case
    {
        int code;
        int degrees;
    };
    for (const Case c : {Case{43, 0}, Case{47, 0}, Case{72, 0}, Case{72, 90}, Case{300, 0}}) {
        // Through the layer: element 18, whose world is VDC, one unit a pixel.
        // Two of each: the second is drawn from the placement cached for the first.
        const DcHandle drawn = OpenBitmap(2 * kSize, kSize);
        SGrafSetWorldWindow(kElemPageView, {0, 0, 2 * kSize * 10 - 1, kSize * 10 - 1});
        const std::uint16_t began = SGrafBegin({}, drawn);
        SGrafSelectElement(kElemNone);
        SGrafSetCoordMode(kCoordWorld);
        const SymbolAttr symbol{kColourBlack, c.degrees * 65536, static_cast<std::int16_t>(c.code),
                                static_cast<std::uint16_t>(PointsToPage(6000))};
        const bool inSet = c.code <= 255;
        ASSERT_EQ(SGrafSetSymbolAttr(symbol), inSet ? 1 : 0);
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(SymbolVDCSize(c.code, w, h));
        MapPoint at{60, 60}, again{183, 57};
        SGrafDrawSymbol(at);
        SGrafDrawSymbol(again);
        SGrafEnd(began);
        const QImage through = CloseBitmap(drawn, "layer_symbol_" + std::to_string(c.code));

        // The judge: the outline of the code placed and painted directly.
        const DcHandle direct = DcOpenBitmap({}, 2 * kSize, kSize);
        const SymbolOutline* outline = inSet ? SymbolOutlineOrFallback(c.code) : nullptr;
        if (outline != nullptr) {
            const DeviceRect all{0, 0, 2 * kSize, kSize};
            SymbolPaint(direct, SymbolPlace(*outline, 60.5, 60.5, w, c.degrees, all), kRgbBlack);
            SymbolPaint(direct, SymbolPlace(*outline, 183.5, 57.5, w, c.degrees, all), kRgbBlack);
        }
        const QImage judge = CloseBitmap(direct, "layer_symbol_judge_" + std::to_string(c.code));

        if (inSet) {
            EXPECT_NEAR(w, 83, 1) << c.code; // 60 points: 833 page units, a tenth of that in pixels
        }
        EXPECT_EQ(through, judge) << c.code << " at " << c.degrees;
        EXPECT_EQ(GrafTest::Inked(through) == 0, outline == nullptr) << c.code;
    }
}
