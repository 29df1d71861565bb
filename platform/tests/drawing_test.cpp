// Drawing into window images. These tests run at the screen's pixel ratio, and once more with
// QT_SCALE_FACTOR=2 (TAVOR_EXPECT_PIXEL_RATIO names the ratio that run expects).
#include "dialogwidgets.h"
#include "platform/dc.h"
#include "platform/dcfine.h"
#include "platform/font.h"
#include "platform/msgbox.h"
#include "platform/numparse.h"
#include "registry.h"
#include "window_fixture.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// An unset variable or one that is not a number counts as ratio 1, so the ordinary run needs no
// setup.
double ExpectedRatio()
{
    const char* ratio = std::getenv("TAVOR_EXPECT_PIXEL_RATIO");
    return ratio != nullptr ? NumParse<double>(ratio).value_or(1.0) : 1.0;
}

/// The colour of the image pixel under the device pixel (x, y).
Rgb PixelAt(WindowHandle window, int x, int y)
{
    // Device y grows upward and image rows grow downward, hence the flip. The half added to both
    // coordinates samples inside the device pixel rather than on its edge. In a window 200 high at
    // ratio 2, device (10, 0) reads image column 10.5 * 2 = 21 and row 199.5 * 2 = 399, the last
    // one.
    const QImage& image = *WindowImage(window);
    const double ratio = image.devicePixelRatio();
    const int height = static_cast<int>(image.height() / ratio);
    const QColor c = image.pixelColor(static_cast<int>((x + 0.5) * ratio),
                                      static_cast<int>((height - 1 - y + 0.5) * ratio));
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

// Paints without an outline, whatever pen is set, and leaves its brush selected in the context for
// later calls.
void Fill(DcHandle dc, const DeviceRect& rect, Rgb colour)
{
    DcSetBrush(dc, SolidBrush(colour));
    DcRectangle(dc, rect, ShapePartsMode::Fill);
}

// QByteArray copies the data here, so the result stays a snapshot while later drawing changes the
// image. Comparing two of them compares whole images exactly.
QByteArray Bytes(const QImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

// Adds nothing to the window fixture but a suite name of its own for the drawing tests.
class DrawingTest : public WindowTest
{
};

} // namespace

TEST_F(DrawingTest, ImageFollowsThePixelRatioAndTakesDrawingOutsidePaint)
{
    EXPECT_DOUBLE_EQ(WindowPixelRatio(child), ExpectedRatio());
    const DeviceRect client = WindowClientRect(child);
    const QImage& image = *WindowImage(child);
    // The image is as many times wider than the client area as the ratio says: 300 device pixels
    // at ratio 2 need 600 image pixels.
    EXPECT_EQ(image.width(), static_cast<int>(client.Width() * ExpectedRatio()));
    {
        DcGuard dc(child);
        ASSERT_TRUE(dc);
        Fill(dc.Get(), {10, 20, 30, 25}, kRed);
    }
    // The rectangle covers columns 10 to 29 and rows 20 to 24; these are its two opposite corner
    // pixels.
    EXPECT_EQ(PixelAt(child, 10, 20), kRed);
    EXPECT_EQ(PixelAt(child, 29, 24), kRed);
    EXPECT_EQ(PixelAt(child, 30, 24), kRgbWhite); // half-open: xmax is outside
    EXPECT_EQ(PixelAt(child, 10, 25), kRgbWhite);
}

TEST_F(DrawingTest, LargerYIsHigherOnTheScreen)
{
    {
        DcGuard dc(child);
        Fill(dc.Get(), {0, 0, 4, 2}, kBlue);
    }
    const QImage& image = *WindowImage(child);
    // The blue rectangle starts at device y 0, which must be the last row of the image, while row
    // 0 of the image stays white.
    const int bottomRow = image.height() - 1;
    EXPECT_EQ(image.pixelColor(0, bottomRow), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
}

TEST_F(DrawingTest, TextReadsTheRightWayUp)
{
    const FontHandle font = FontCreate(FontOf("Arial", 60));
    {
        DcGuard dc(child);
        DcSetFont(dc.Get(), font);
        DcSetTextColour(dc.Get(), kRgbBlack);
        DcMoveTo(dc.Get(), {20, 150}); // the cell's upper left corner
        DcTextOut(dc.Get(), "L");
    }
    // The glyph: a stem on the left over its whole height, the foot along the bottom.
    int left = 1000, right = -1, bottom = 1000, top = -1;
    // Collects the bounds of the dark pixels. The limit of 100 leaves out the pale pixels at
    // smoothed edges. The start values are reversed on purpose, so that the first dark pixel
    // replaces all four.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 120; ++x)
            if (PixelAt(child, x, y).red < 100) {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
    // If nothing was drawn, top is -1 and bottom 1000 and the test stops here, before the row
    // counts below use meaningless bounds.
    ASSERT_GT(top, bottom + 20);
    EXPECT_LE(top, 150); // below the position: the text hangs from it
    // A size of 60 with some room to spare: the glyph may not reach further than 70 below the
    // position.
    EXPECT_GT(bottom, 150 - 70);
    const auto darkAcross = [&](int y) {
        int n = 0;
        for (int x = left; x <= right; ++x)
            n += PixelAt(child, x, y).red < 100;
        return n;
    };
    // Both rows are taken a little inside the glyph, away from its smoothed ends. The foot spans
    // the glyph's width and the upper row only the stem, so the first count must be more than
    // twice the second.
    EXPECT_GT(darkAcross(bottom + 1), 2 * darkAcross(top - 2)); // the foot is at the bottom
    EXPECT_LT(PixelAt(child, left + 1, top - 2).red, 100);      // the stem is on the left
    EXPECT_GT(PixelAt(child, right - 1, top - 2).red, 100);
    FontDelete(font);
}

TEST_F(DrawingTest, InvertedFiguresDrawnTwiceRestoreTheImageExactly)
{
    const FontHandle font = FontCreate(FontOf("Times New Roman", 18));
    {
        // A tinted ground, smoothed text and a thick sloping curve give many in-between colours,
        // so restoring merely the plain ones would not pass.
        DcGuard dc(child);
        Fill(dc.Get(), {0, 0, 150, 200}, Rgb{30, 120, 200});
        DcSetFont(dc.Get(), font);
        DcMoveTo(dc.Get(), {5, 190});
        DcTextOut(dc.Get(), "Smooth text under the figures");
        Pen thick{PenStyle::Solid, kRed, 3, RasterCode::Copy};
        DcSetPen(dc.Get(), thick);
        const DevicePoint curve[] = {{0, 0}, {290, 199}, {100, 20}};
        DcPolyline(dc.Get(), curve);
    }
    const QByteArray before = Bytes(*WindowImage(child));
    // Opens a context of its own on each call, so both passes set the same pens and brushes from
    // scratch and draw the same pixels. Where figures overlap, a pixel is inverted several times,
    // which still cancels out because the second pass repeats it.
    const auto drawInverted = [&] {
        DcGuard dc(child);
        DcSetPen(dc.Get(), Pen{PenStyle::Solid, kRgbBlack, 1, RasterCode::Invert});
        DcSetBrush(dc.Get(), SolidBrush(kRgbBlack, RasterCode::Invert));
        const DevicePoint zigzag[] = {{3, 3}, {200, 150}, {40, 170}, {250, 10}};
        DcPolyline(dc.Get(), zigzag);
        DcRectangle(dc.Get(), {20, 30, 120, 90}, ShapePartsMode::Fill | ShapePartsMode::Outline);
        const std::vector<std::vector<DevicePoint>> parts{{{50, 50}, {280, 60}, {160, 190}},
                                                          {{100, 80}, {200, 80}, {150, 140}}};
        const RegionHandle region = RegionFromPolygons(parts);
        DcDrawRegion(dc.Get(), region, ShapePartsMode::Fill | ShapePartsMode::Outline);
        RegionDelete(region);
        DcDot(dc.Get(), {7, 9}, kRgbBlack, RasterCode::Invert);
    };
    drawInverted();
    EXPECT_NE(Bytes(*WindowImage(child)), before);
    // (25, 35) is inside the rectangle but off the zigzag, the curve, the text and the region. One
    // inversion turns (30, 120, 200) into (225, 135, 55).
    EXPECT_EQ(PixelAt(child, 25, 35), (Rgb{255 - 30, 255 - 120, 255 - 200})); // in the rectangle only
    drawInverted();
    EXPECT_EQ(Bytes(*WindowImage(child)), before);
    FontDelete(font);
}

TEST_F(DrawingTest, AnInvertedDottedLineShowsOverMiddleGreysAndTwiceRestoresThem)
{
    // A rubber band over a map of outlines: inverting a middle grey changes it by a few levels
    // only, so half of the band flips the high bit of each channel instead. Every column of the
    // line holds one of the two tones, about half of them each.
    constexpr std::uint8_t kGrey = 140;
    {
        DcGuard dc(child);
        Fill(dc.Get(), {0, 0, 150, 200}, Rgb{kGrey, kGrey, kGrey});
    }
    const QByteArray before = Bytes(*WindowImage(child));
    // The same line from the same start both times: the tones alternate along it, and a shifted
    // pattern would not undo itself.
    const auto drawBand = [&] {
        DcGuard dc(child);
        DcSetPen(dc.Get(), Pen{PenStyle::Dot, kRgbBlack, 1, RasterCode::Invert});
        DcMoveTo(dc.Get(), {10, 100});
        DcLineTo(dc.Get(), {110, 100});
    };
    drawBand();
    // The shares of the line's image columns, at any pixel ratio, that hold each tone.
    const QImage& image = *WindowImage(child);
    const double ratio = image.devicePixelRatio();
    // The two tones for grey 140 are 255 - 140 = 115 and 140 ^ 0x80 = 12. Neither equals the
    // ground, so a column with one of them was certainly touched by the line.
    const QColor inverted(255 - kGrey, 255 - kGrey, 255 - kGrey);
    const QColor halfFlipped(kGrey ^ 0x80, kGrey ^ 0x80, kGrey ^ 0x80);
    // Device columns 10 to 109, which at ratio 2 are image columns 20 to 219, 200 in all.
    const int first = static_cast<int>(10 * ratio), last = static_cast<int>(110 * ratio);
    int invertedColumns = 0, flippedColumns = 0, changedColumns = 0;
    for (int x = first; x < last; ++x) {
        bool hasInverted = false, hasFlipped = false;
        // Searches the full height of the column, so the test does not depend on which image rows
        // the line occupies or how thick it is there.
        for (int y = 0; y < image.height(); ++y) {
            hasInverted = hasInverted || image.pixelColor(x, y) == inverted;
            hasFlipped = hasFlipped || image.pixelColor(x, y) == halfFlipped;
        }
        invertedColumns += hasInverted ? 1 : 0;
        flippedColumns += hasFlipped ? 1 : 0;
        changedColumns += hasInverted || hasFlipped ? 1 : 0;
    }
    const double columns = last - first;
    EXPECT_NEAR(invertedColumns / columns, 0.5, 0.1);
    EXPECT_NEAR(flippedColumns / columns, 0.5, 0.1);
    // Of 100 columns at most three may be unchanged, enough for the ends of the line but not for
    // the gaps of an ordinary dotted pen.
    EXPECT_GE(changedColumns / columns, 0.97) << "a gap in the band";
    // Both tones undo themselves: 255 - 115 = 140 and 12 ^ 0x80 = 140.
    drawBand();
    EXPECT_EQ(Bytes(*WindowImage(child)), before);
}

TEST_F(DrawingTest, FillsAreNotSmoothedAndRegionsUseEvenOdd)
{
    // A square, a smaller square within it and a triangle across both. The triangle's slanting
    // edges are where smoothing would leave pink pixels.
    const std::vector<std::vector<DevicePoint>> square{{{10, 10}, {110, 10}, {110, 110}, {10, 110}},
                                                       {{40, 40}, {80, 40}, {80, 80}, {40, 80}},
                                                       {{5, 7}, {140, 95}, {20, 130}}};
    const RegionHandle region = RegionFromPolygons(square);
    {
        DcGuard dc(child);
        Fill(dc.Get(), {0, 0, 150, 150}, kRgbWhite);
        DcSetBrush(dc.Get(), SolidBrush(kRed));
        DcDrawRegion(dc.Get(), region, ShapePartsMode::Fill);
    }
    const QImage& image = *WindowImage(child);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so only the colour is compared; a blend of red and
            // white matches neither value.
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(p == 0xFFFFFF || p == 0xFF0000) << x << "," << y;
        }
    // One ring encloses (15, 105), an odd number, so it is filled. Two enclose (75, 45), the outer
    // and the inner square, so it stays white; the triangle's edge passes just above it.
    EXPECT_EQ(PixelAt(child, 15, 105), kRed);     // in the square only
    EXPECT_EQ(PixelAt(child, 75, 45), kRgbWhite); // in the hole
    // The bounds take in all rings: the triangle's corners at 5, 7, 140 and 130 reach beyond the
    // square on each side.
    EXPECT_EQ(RegionBounds(region), (DeviceRect{5, 7, 140, 130}));
    RegionDelete(region);
}

namespace {

/// A region drawn as QPainter draws an even-odd path: the fill unsmoothed over the rings, the
/// outline a stroke through the boundary pixels' centres (corners when the pen inverts).
struct PathReference
{
    // Rings in device coordinates with y upward, not closed. Each needs at least one point, since
    // Paint repeats the first one to close it.
    std::vector<std::vector<DevicePoint>> rings;
    Pen pen;
    QBrush brush;
    QColor background; // behind a hatch; invalid for none

    // The height is the window's in device pixels and serves to turn y over. The order matters:
    // ground, then fill, then outline, so that a hatch shows over its ground and the stroke lies
    // on top.
    void Paint(QImage& image, int height) const
    {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const auto& ring : rings) {
            QPolygonF polygon;
            for (const DevicePoint& p : ring)
                polygon << QPointF(p.x, height - p.y);
            polygon << polygon.front();
            path.addPolygon(polygon);
        }
        QPainter painter(&image);
        // A hatch is anchored at the window's lower left corner, where device (0, 0) is. With Qt's
        // own origin at the top left the pattern could be shifted and the images would differ.
        painter.setBrushOrigin(QPointF(0, height));
        painter.setPen(Qt::NoPen);
        if (background.isValid())
            painter.fillPath(path, background);
        painter.fillPath(path, brush);
        const bool invert = pen.raster == RasterCode::Invert;
        // An inverting stroke is drawn unsmoothed, an ordinary one smoothed; the choice has to
        // match the region drawing for the images to be equal byte for byte.
        painter.setRenderHint(QPainter::Antialiasing, !invert);
        if (invert)
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        // Width 0 is raised to 1, because QPen takes 0 as a cosmetic pen that ignores the scale.
        painter.setPen(QPen(QColor(pen.colour.red, pen.colour.green, pen.colour.blue), std::max(pen.width, 1),
                            Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        // After the flip a point lies on the lower left corner of its pixel. Moving by (0.5, -0.5)
        // brings it to the centre; an inverting pen moves by (0, -1) to the upper left corner
        // instead.
        painter.drawPath(QTransform::fromTranslate(invert ? 0 : 0.5, invert ? -1 : -0.5).map(path));
    }
};

/// Rings like a map's: neighbours that share edges, a part with a hole, a star that crosses
/// itself, slivers, and edges at every slope.
std::vector<std::vector<std::vector<DevicePoint>>> MapLikeRegions()
{
    std::vector<std::vector<std::vector<DevicePoint>>> regions;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col) {
            // The step of 37 equals the ring's top width, so neighbours in a row meet, while col %
            // 3 and 43 - row tilt the edges slightly. Row 0, column 1 gives (47, 10), (84, 11),
            // (86, 51), (49, 53).
            const int x = 10 + col * 37, y = 10 + row * 41;
            regions.push_back({{{x, y}, {x + 37, y + (col % 3)}, {x + 39, y + 41}, {x + 2, y + 43 - row}}});
        }
    regions.push_back({{{200, 20}, {290, 30}, {280, 120}, {210, 110}}, {{230, 50}, {260, 55}, {250, 90}}});
    // The star's middle is enclosed twice, so the even-odd rule leaves it empty.
    regions.push_back({{{240, 130}, {255, 190}, {205, 150}, {275, 150}, {225, 190}}});
    // One sliver is 160 wide and 2 high, the other 2 wide and 35 high: shapes that pass between
    // many pixel centres.
    regions.push_back({{{20, 150}, {180, 151}, {20, 152}}, {{30, 160}, {31, 195}, {32, 160}}});
    return regions;
}

} // namespace

TEST_F(DrawingTest, RegionsPaintAsEvenOddPathsWithTheirOutlinesThroughPixelCentres)
{
    const Rgb grey{120, 120, 120};
    const Background opaque{true, Rgb{250, 240, 10}};
    struct Case
    {
        const char* name;
        Brush brush;
        Background background;
        Pen pen;
    };
    Brush hatch;
    hatch.style = BrushStyle::Hatch;
    hatch.colour = kBlue;
    hatch.hatch = HatchStyle::DiagonalCross;
    // Only the hatched case has an opaque background, as the reference paints a ground just behind
    // a hatch.
    const Case cases[] = {
        {"solid fills, grey outlines", SolidBrush(kRed), {}, Pen{PenStyle::Solid, grey, 1}},
        {"hatch on an opaque background, wide outlines", hatch, opaque, Pen{PenStyle::Solid, kRgbBlack, 2}},
        {"inverted outlines", SolidBrush(kBlue), {}, Pen{PenStyle::Solid, kRgbBlack, 1, RasterCode::Invert}},
    };
    const auto regions = MapLikeRegions();
    for (const Case& c : cases) {
        {
            // Starts each case from white, so that nothing of the case before shows through.
            DcGuard dc(child);
            Fill(dc.Get(), {0, 0, 300, 200}, kRgbWhite);
        }
        // A copy of the white image, so the reference begins with the same size, format and pixels
        // as the window.
        QImage expected = WindowImage(child)->copy();
        {
            DcGuard dc(child);
            DcSetBackground(dc.Get(), c.background);
            DcSetPen(dc.Get(), c.pen);
            // Each region goes into the window and then into the reference before the next one
            // follows. Neighbours overlap, so both images must be built up in the same order.
            for (std::size_t i = 0; i < regions.size(); ++i) {
                Brush brush = c.brush;
                // Green runs through 0, 40, 80, 120 and 160, which keeps neighbouring fills apart
                // and makes a wrong owner of a shared edge visible.
                brush.colour.green = static_cast<std::uint8_t>(40 * (i % 5));
                DcSetBrush(dc.Get(), brush);
                const RegionHandle region = RegionFromPolygons(regions[i]);
                DcDrawRegion(dc.Get(), region, ShapePartsMode::Fill | ShapePartsMode::Outline);
                RegionDelete(region);

                const QColor colour(brush.colour.red, brush.colour.green, brush.colour.blue);
                const QBrush qbrush =
                    brush.style == BrushStyle::Hatch ? QBrush(colour, Qt::DiagCrossPattern) : QBrush(colour);
                // An invalid colour means no ground, and Paint then skips that step.
                const QColor behind = c.background.opaque && brush.style == BrushStyle::Hatch
                                          ? QColor(opaque.colour.red, opaque.colour.green, opaque.colour.blue)
                                          : QColor();
                PathReference{regions[i], c.pen, qbrush, behind}.Paint(expected,
                                                                       WindowClientRect(child).Height());
            }
            // A rectangle fills as the rectangle's path does.
            DcRectangle(dc.Get(), {150, 5, 198, 37}, ShapePartsMode::Fill);
            // The rectangle's upper edge, device y 37, becomes the top at height - 37; its size is
            // 198 - 150 = 48 by 37 - 5 = 32.
            QPainterPath rect;
            rect.addRect(QRectF(150, WindowClientRect(child).Height() - 37, 48, 32));
            QPainter painter(&expected);
            const Brush& last = c.brush;
            // The window's rectangle used the brush left from the last region. There are 18
            // regions, so the last index is 17 and its green is 40 * (17 % 5) = 80.
            const QColor colour(last.colour.red, static_cast<int>(40 * ((regions.size() - 1) % 5)),
                                last.colour.blue);
            if (last.style == BrushStyle::Hatch) {
                painter.setBrushOrigin(QPointF(0, WindowClientRect(child).Height()));
                painter.fillPath(rect, QColor(opaque.colour.red, opaque.colour.green, opaque.colour.blue));
                painter.fillPath(rect, QBrush(colour, Qt::DiagCrossPattern));
            } else {
                painter.fillPath(rect, colour);
            }
        }
        // Compared inside EXPECT_TRUE so that a failure prints the case's name and not the bytes
        // of two whole images.
        EXPECT_TRUE(Bytes(*WindowImage(child)) == Bytes(expected)) << c.name;
    }
}

namespace {

/// The colour of an image pixel, rows counted upward from the image's bottom.
Rgb ImagePixel(WindowHandle window, int x, int y)
{
    // Works in image pixels without the ratio, as the fine calls do, so a test can check single
    // image pixels that PixelAt would step over at ratio 2.
    const QImage& image = *WindowImage(window);
    const QColor c = image.pixelColor(x, image.height() - 1 - y);
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

/// A square whose corners lie on odd fine units, filled; a one-unit pen along a row and a column of
/// odd fine pixels and round a rectangle; an inverting one along another row.
void DrawFineFigures(DcHandle dc)
{
    // At ratio 2 fine unit 41 is device position 20.5. Odd coordinates therefore fall between
    // device pixels, and a call that rounded to device pixels would miss them.
    const std::vector<std::vector<DevicePoint>> square{{{41, 41}, {81, 41}, {81, 81}, {41, 81}}};
    DcSetBrush(dc, SolidBrush(kRed));
    DcFinePolygons(dc, square, ShapePartsMode::Fill);
    DcSetPen(dc, Pen{PenStyle::Solid, kRgbBlack, 1, RasterCode::Copy});
    const DevicePoint row[] = {{101, 121}, {201, 121}};
    const DevicePoint column[] = {{151, 101}, {151, 201}};
    DcFinePolyline(dc, row);
    DcFinePolyline(dc, column);
    DcFineRectangle(dc, {221, 41, 261, 81}, ShapePartsMode::Outline);
    // On the white ground an inverted line comes out black, so the test can check it like the
    // others.
    DcSetPen(dc, Pen{PenStyle::Solid, kRgbBlack, 1, RasterCode::Invert});
    const DevicePoint inverted[] = {{101, 61}, {201, 61}};
    DcFinePolyline(dc, inverted);
}

} // namespace

TEST_F(DrawingTest, FineShapesLandOnImagePixelsAndAOnePixelPenIsOneImagePixelWide)
{
    {
        DcGuard dc(child);
        // The fine scale is a whole number, the rounded ratio, and the test expects the same image
        // pixels at any scale because all its figures are given in fine units.
        ASSERT_EQ(DcFineScale(dc.Get()), static_cast<int>(std::lround(ExpectedRatio())));
        Fill(dc.Get(), {0, 0, 300, 200}, kRgbWhite);
        DrawFineFigures(dc.Get());
    }
    // The square is half-open like a device rectangle: from 41 to 81 it covers image pixels 41 to
    // 80, and 40 and 81 stay white.
    EXPECT_EQ(ImagePixel(child, 41, 41), kRed);
    EXPECT_EQ(ImagePixel(child, 80, 80), kRed);
    EXPECT_EQ(ImagePixel(child, 40, 60), kRgbWhite);
    EXPECT_EQ(ImagePixel(child, 81, 60), kRgbWhite);
    EXPECT_EQ(ImagePixel(child, 60, 81), kRgbWhite);
    for (const int y : {120, 122})
        EXPECT_EQ(ImagePixel(child, 150, y), kRgbWhite) << y;
    // Row 121 alone is black at column 150, with 120 and 122 white; a pen one device pixel wide
    // would cover two rows at ratio 2.
    EXPECT_EQ(ImagePixel(child, 150, 121), kRgbBlack);
    for (const int x : {150, 152})
        EXPECT_EQ(ImagePixel(child, x, 150), kRgbWhite) << x;
    EXPECT_EQ(ImagePixel(child, 151, 150), kRgbBlack);
    // A rectangle's outline runs along the inside of its edge, one image pixel wide.
    EXPECT_EQ(ImagePixel(child, 221, 60), kRgbBlack);
    EXPECT_EQ(ImagePixel(child, 220, 60), kRgbWhite);
    EXPECT_EQ(ImagePixel(child, 222, 60), kRgbWhite);
    // The rectangle's upper edge is 81, which is outside, so the outline's top row is 80 and 79 is
    // already the interior.
    EXPECT_EQ(ImagePixel(child, 240, 80), kRgbBlack);
    EXPECT_EQ(ImagePixel(child, 240, 79), kRgbWhite);
    EXPECT_EQ(ImagePixel(child, 150, 61), kRgbBlack);
    for (const int y : {60, 62})
        EXPECT_EQ(ImagePixel(child, 150, y), kRgbWhite) << y;
}

TEST_F(DrawingTest, AnEvenFinePenCoversWholeImagePixelsBesideItsPoints)
{
    {
        DcGuard dc(child);
        // Leaves the test before anything is drawn: at scale 1 there are no finer pixels to look
        // at.
        if (DcFineScale(dc.Get()) == 1)
            GTEST_SKIP() << "logical calls stroke as they always have; run at a ratio of 2";
        Fill(dc.Get(), {0, 0, 300, 200}, kRgbWhite);
        // An even width cannot be centred on a pixel: two pixels round the centre of row 121 would
        // cover half of 120 and of 122 and leave both grey.
        DcSetPen(dc.Get(), Pen{PenStyle::Solid, kRgbBlack, 2, RasterCode::Copy});
        const DevicePoint row[] = {{101, 121}, {201, 121}};
        DcFinePolyline(dc.Get(), row);
        const std::vector<std::vector<DevicePoint>> square{{{41, 41}, {81, 41}, {81, 81}, {41, 81}}};
        DcSetBrush(dc.Get(), SolidBrush(kRed));
        DcFinePolygons(dc.Get(), square, ShapePartsMode::Fill | ShapePartsMode::Outline);
    }
    // Two image pixels from the points' own upward, solid, with nothing grey beside them.
    for (const int y : {121, 122})
        EXPECT_EQ(ImagePixel(child, 150, y), kRgbBlack) << y;
    for (const int y : {120, 123})
        EXPECT_EQ(ImagePixel(child, 150, y), kRgbWhite) << y;
    // The outline lies over the fill: columns 41 and 42 are black though the fill reaches them
    // too, and red begins at 43.
    for (const int x : {41, 42})
        EXPECT_EQ(ImagePixel(child, x, 60), kRgbBlack) << x;
    EXPECT_EQ(ImagePixel(child, 40, 60), kRgbWhite);
    EXPECT_EQ(ImagePixel(child, 43, 60), kRed);
}

TEST_F(DrawingTest, BitmapsCopyAndScroll)
{
    // An empty handle asks for a new bitmap of the given size; closing the context hands that
    // bitmap over, and the test then deletes it.
    const DcHandle off = DcOpenBitmap({}, 20, 10);
    ASSERT_TRUE(off);
    // Only the left half, columns 0 to 9, is painted. The right half shows up white below, so a
    // new bitmap starts white.
    Fill(off, {0, 0, 10, 10}, kRed);
    const BitmapHandle bitmap = DcCloseBitmap(off);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(BitmapSize(bitmap).width, 20);
    {
        DcGuard dc(child);
        EXPECT_TRUE(BitmapCopyToDc(dc.Get(), bitmap, {50, 50, 70, 60}));
    }
    // Window pixel (55, 55) is bitmap pixel (5, 5), in the red half; (65, 55) is (15, 5), in the
    // white half.
    EXPECT_EQ(PixelAt(child, 55, 55), kRed);
    EXPECT_EQ(PixelAt(child, 65, 55), kRgbWhite);
    // Moves the picture 10 to the right: red goes from columns 0 to 9 to 10 to 19, and the strip
    // left free turns white.
    EXPECT_TRUE(BitmapScroll(bitmap, 10, 0));
    {
        DcGuard dc(child);
        BitmapCopyToDc(dc.Get(), bitmap, {50, 50, 70, 60});
    }
    EXPECT_EQ(PixelAt(child, 55, 55), kRgbWhite);
    EXPECT_EQ(PixelAt(child, 65, 55), kRed);
    EXPECT_TRUE(BitmapDelete(bitmap));
    EXPECT_FALSE(BitmapCopyToDc(DcHandle{}, bitmap, {0, 0, 1, 1}));
    EXPECT_FALSE(DcOpenBitmap({}, 0, 5));
}

TEST_F(DrawingTest, ClosedContextsAndDeletedBitmapsAreGoneAtOnce)
{
    // A context and a bitmap just used are the ones found fastest: closing and deleting them
    // must still make their handles unknown.
    const DcHandle off = DcOpenBitmap({}, 4, 4);
    ASSERT_TRUE(off);
    DcSetPen(off, Pen{PenStyle::Dash, kRed, 3});
    // Reading the pen back makes this context the one used last, just before it is closed.
    EXPECT_EQ(DcGetPen(off).width, 3);
    const BitmapHandle bitmap = DcCloseBitmap(off);
    // An unknown context answers with a default pen, so the 3 set above must no longer be seen.
    EXPECT_EQ(DcGetPen(off).width, Pen{}.width);
    EXPECT_FALSE(DcCloseBitmap(off));
    ASSERT_TRUE(BitmapSize(bitmap).width == 4);
    EXPECT_TRUE(BitmapDelete(bitmap));
    // An unknown bitmap has size 0, which is how a caller can tell.
    EXPECT_EQ(BitmapSize(bitmap).width, 0);
    EXPECT_FALSE(DcOpenBitmap(bitmap, 0, 0));
    EXPECT_FALSE(BitmapDelete(bitmap));
}

TEST_F(DrawingTest, FillsKeepTheirColoursWhileMoreColoursTakeTurnsThanAreKeptMade)
{
    // Twelve colours, solid and hatched, twice over in another order: more than a context keeps
    // made, so that made brushes are replaced while others come back.
    constexpr int kColours = 12;
    // For i = 3 this gives (60, 195, 60). With i up to 11 both changing channels stay within 0 to
    // 255, and no two colours are equal.
    const auto colour = [](int i) {
        return Rgb{static_cast<std::uint8_t>(20 * i), static_cast<std::uint8_t>(255 - 20 * i), 60};
    };
    const auto brush = [&](int i) {
        Brush b = SolidBrush(colour(i));
        // Hatched brushes are 0, 3, 6 and 9, the rest solid, so both kinds take turns in whatever
        // the context keeps.
        if (i % 3 == 0) {
            b.style = BrushStyle::Hatch;
            b.hatch = HatchStyle::Cross;
        }
        return b;
    };
    {
        DcGuard dc(child);
        Fill(dc.Get(), {0, 0, 10 * kColours, 30}, kRgbWhite);
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < kColours; ++k) {
                // 5 and 12 share no factor, so the second round still meets each colour once, in
                // the order 0, 5, 10, 3, 8 and so on.
                const int i = round == 0 ? k : (k * 5) % kColours;
                DcSetBrush(dc.Get(), brush(i));
                // Each colour has its own strip 10 wide. The first round fills it 10 high and the
                // second 20 high, so rows 10 to 19 come from the second round alone.
                DcRectangle(dc.Get(), {10 * i, 0, 10 * i + 10, 10 + 10 * round}, ShapePartsMode::Fill);
            }
    }
    // Where only the second round drew (device rows 10 to 19), every image pixel has the
    // rectangle's colour or, between a hatch's lines, the white below.
    const QImage& image = *WindowImage(child);
    const double ratio = image.devicePixelRatio();
    const int height = static_cast<int>(std::lround(image.height() / ratio));
    for (int i = 0; i < kColours; ++i) {
        const QColor expected(colour(i).red, colour(i).green, colour(i).blue);
        int coloured = 0, white = 0;
        // Image rows count downward, so device rows 10 to 19 are the rows from height - 20 up to
        // height - 10, times the ratio.
        for (int y = static_cast<int>((height - 20) * ratio); y < static_cast<int>((height - 10) * ratio);
             ++y)
            for (int x = static_cast<int>(10 * i * ratio); x < static_cast<int>((10 * i + 10) * ratio); ++x) {
                const QColor p = image.pixelColor(x, y);
                coloured += p == expected ? 1 : 0;
                white += p == Qt::white ? 1 : 0;
            }
        const int all = static_cast<int>(100 * ratio * ratio);
        // A strip of 10 by 10 device pixels has 400 image pixels at ratio 2. Requiring the two
        // counts to add up to that rules out a third colour, such as one left from another brush.
        EXPECT_EQ(coloured + white, all) << i;
        if (i % 3 == 0)
            EXPECT_GT(coloured, 0) << i;
        else
            EXPECT_EQ(coloured, all) << i;
    }
}

TEST_F(DrawingTest, FontsUseMetricCompatibleFaces)
{
    EXPECT_EQ(FontSubstituteFace("Arial"), "Liberation Sans");
    // Given in lower case to show that the face name is matched without regard to case.
    EXPECT_EQ(FontSubstituteFace("times new roman"), "Liberation Serif");
    EXPECT_EQ(FontSubstituteFace("Courier New"), "Liberation Mono");
    const FontHandle font = FontCreate(FontOf("Courier New", 20));
    const auto info = FontGetInfo(font);
    ASSERT_TRUE(info);
    // The family reported is the substitute's, not the name that was asked for.
    EXPECT_EQ(info->family, "Liberation Mono");
    EXPECT_GT(info->ascent, info->descent);
    DcGuard dc(child);
    DcSetFont(dc.Get(), font);
    EXPECT_EQ(DcGetTextExtent(dc.Get(), "iiii").width, DcGetTextExtent(dc.Get(), "WWWW").width); // monospaced
    // A height of 0 is refused, and so is deleting the shared default font, which other callers
    // still use.
    EXPECT_FALSE(FontCreate(FontOf("Arial", 0)));
    EXPECT_FALSE(FontDelete(FontDefault()));
    EXPECT_TRUE(FontDelete(font));
}

TEST_F(DrawingTest, AColourSwatchIsDrawnAtTheScreenRatioWithAOnePixelFrame)
{
    // A swatch drawn at ratio 1 and scaled up shows a blurred, doubled frame on a ratio 2 screen.
    const double ratio = ExpectedRatio();
    // At ratio 2 the pixmap must be 32 by 24 image pixels, with a frame two image pixels wide.
    const QSize logical(16, 12);
    const QPixmap pixmap = ColourSwatchIcon(ClrExplicit(kRed), logical).pixmap(logical, ratio);
    ASSERT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
    const QImage image = pixmap.toImage();
    ASSERT_EQ(image.size(), logical * ratio);
    const int edge = static_cast<int>(ratio);
    // Walks through the frame's thickness on the left, right and top sides; each image pixel must
    // be pure black, as scaling up would blend some of them.
    for (int i = 0; i < edge; ++i) {
        EXPECT_EQ(image.pixelColor(i, image.height() / 2), QColor(Qt::black)) << i;
        EXPECT_EQ(image.pixelColor(image.width() - 1 - i, image.height() / 2), QColor(Qt::black)) << i;
        EXPECT_EQ(image.pixelColor(image.width() / 2, i), QColor(Qt::black)) << i;
    }
    // The first pixels inside the frame must already be pure red, which shows that the frame is no
    // wider than one device pixel.
    EXPECT_EQ(image.pixelColor(edge, image.height() / 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(image.width() - 1 - edge, image.height() / 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 1 - edge), QColor(Qt::red));
}

// A box that comes up while a window's picture is drawn again (a missing file, a theme that fails)
// shows the last whole picture behind it, not the half-drawn one; the new picture shows once the
// drawing is done.
TEST_F(DrawingTest, ABoxInTheMiddleOfAPaintShowsTheLastWholePicture)
{
    const DeviceRect client = WindowClientRect(child);
    {
        // Red stands for the last whole picture; the paint below then begins a blue one.
        DcGuard dc(child);
        Fill(dc.Get(), client, kRed);
    }
    // Grabs the widget, so it sees what the window shows on the screen, which during a paint may
    // differ from the window's image.
    const auto centreOnScreen = [&] {
        const QImage shown = WidgetOf(child)->grab().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    QColor behindBox;
    // The responder answers in place of a user, so MsgBox returns at once, and it runs at the
    // moment the box would be up. The previous responder is kept to be put back.
    const MsgBoxResponder before = MsgBoxSetResponder([&](const MsgBoxRequest&) {
        behindBox = centreOnScreen();
        return MsgBoxAnswer::Ok;
    });
    QColor afterBox;
    int paints = 0;
    // Acts just before the window's own handling of a Paint and lets all events go on, so the
    // drawing happens inside the Paint.
    Install(child, [&](EventRecord& event) {
        if (event.phase != EventPhase::Before || !event.Is(FrameworkEvent::Paint))
            return FilterResult::Continue;
        ++paints;
        DcGuard dc(child);
        Fill(dc.Get(), client, kBlue); // the first part of the new picture
        MsgBox(child, "A file of the map is missing.", "", MsgBoxStyle::Ok);
        // Still red after the box has closed: the half-drawn picture stays hidden until the Paint
        // ends, not merely while a box is up.
        afterBox = centreOnScreen(); // the drawing goes on
        return FilterResult::Continue;
    });
    WindowInvalidateAll(child);
    // Has the Paint done within this call, so the colours and the count are set before they are
    // checked.
    WindowUpdateNow(child);
    // Put back before the ASSERT, which can leave the test early: the responder refers to local
    // variables and must not outlive them.
    MsgBoxSetResponder(before);
    // Exactly one Paint: neither the box nor the grabs inside it may start another.
    ASSERT_EQ(paints, 1);
    EXPECT_EQ(behindBox, QColor(Qt::red));
    EXPECT_EQ(afterBox, QColor(Qt::red));
    EXPECT_EQ(centreOnScreen(), QColor(Qt::blue));
    // Outside a Paint event a box shows the image as it is.
    MsgBoxSetResponder([&](const MsgBoxRequest&) {
        behindBox = centreOnScreen();
        return MsgBoxAnswer::Ok;
    });
    // The image is blue by now and no paint is under way, so the grab behind this box must find
    // blue.
    MsgBox(child, "Nothing is drawn now.", "", MsgBoxStyle::Ok);
    MsgBoxSetResponder(before);
    EXPECT_EQ(behindBox, QColor(Qt::blue));
}
