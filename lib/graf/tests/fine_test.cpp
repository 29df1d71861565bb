// Lines, region edges and fills keep the fine units of the context: at a pixel ratio of 2 a world
// point half a pixel from another lands on the image pixel beside it, and a one-pixel line is one
// image pixel wide. These tests run at the screen's pixel ratio, and once more with
// QT_SCALE_FACTOR=2 (graf_ratio2), where every expectation below is in the image's own pixels.
#include "drawsheet.h"
#include "fixture.h"
#include "graf/attr.h"
#include "graf/lines.h"
#include "graf/shapes.h"
#include "graf/styles.h"
#include "platform/dcfine.h"
#include "platform/numparse.h"
#include "surface.h"
#include "sys/stylelib.h"
#include "testsupport/ui.h"

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const ColourValue kInk = ClrExplicit(0, 0, 0);
const ColourValue kPaint = ClrExplicit(255, 0, 0);

/// World units to the image pixel they fall in: the sheet has two world units to a logical pixel,
/// so one to an image pixel at a ratio of 2.
int Image(int world, int fine)
{
    return world * fine / 2;
}

/// What an image pixel shows, rows counted upward: 'k' ink, 'r' paint, '.' paper, '?' else.
char At(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, image.height() - 1 - y) & 0xFFFFFF;
    return c == 0x000000 ? 'k' : c == 0xFF0000 ? 'r' : c == 0xFFFFFF ? '.' : '?';
}

/// The image pixels of a column from y0 to y1 (inclusive), upward.
std::string Column(const QImage& image, int x, int y0, int y1)
{
    std::string out;
    for (int y = y0; y <= y1; ++y)
        out += At(image, x, y);
    return out;
}

/// The image pixels of a row from x0 to x1 (inclusive).
std::string Row(const QImage& image, int y, int x0, int x1)
{
    std::string out;
    for (int x = x0; x <= x1; ++x)
        out += At(image, x, y);
    return out;
}

/// The fine scale that this run expects: TAVOR_EXPECT_PIXEL_RATIO, else 1.
int ExpectedFineScale()
{
    const char* ratio = std::getenv("TAVOR_EXPECT_PIXEL_RATIO");
    return ratio != nullptr ? NumParse<int>(ratio).value_or(1) : 1;
}

class Fine : public GrafTest
{
protected:
    void SetUp() override
    {
        GrafTest::SetUp();
        ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
    }
};

} // namespace

TEST_F(Fine, LinesAndRegionEdgesLandOnTheImagesOwnPixelsAndAHairlineIsOneImagePixelWide)
{
    DrawSheet sheet(100, 80, MapRect{0, 0, 199, 159});
    const int fine = DcFineScale(sheet.Dc());
    ASSERT_EQ(fine, ExpectedFineScale());
    const std::int16_t solid = static_cast<std::int16_t>(*StyleFindLine("Solid"));
    // A hairline along an odd world row and column.
    ASSERT_EQ(SGrafSetLineStyle(solid, 0, kInk, 0), 1);
    SGrafLineSegment({21, 41}, {181, 41});
    SGrafLineSegment({121, 61}, {121, 151});
    // A region filled and framed with a hairline, its corners on odd world units.
    GraphicAttr g;
    g.drawFlags = kDrawFill | kDrawOutline;
    g.fill = {kPaint, kColourNone, static_cast<std::int16_t>(*StyleFindFill("Solid")), 100};
    g.line = {kInk, solid, 0, 0};
    SGrafSetAttr(g, kPartFill | kPartLine);
    SGrafDrawShape(
        ShapeFromParts(std::vector<std::vector<MapPoint>>{{{21, 61}, {81, 61}, {81, 141}, {21, 141}}}),
        nullptr);
    const QImage image = TestBitmapImage(sheet.Close());

    // The hairline's row and column are one image pixel wide, where the world puts them.
    const int row = Image(41, fine), column = Image(121, fine);
    EXPECT_EQ(Column(image, Image(100, fine), row - 1, row + 1), ".k.");
    EXPECT_EQ(Row(image, Image(100, fine), column - 1, column + 1), ".k.");
    // The region's left edge: paper, the one-pixel frame, then the fill.
    const int left = Image(21, fine), middle = Image(100, fine);
    EXPECT_EQ(Row(image, middle, left - 1, left + 1), ".kr");
    // Its top edge: the fill, the frame on the image pixel of the top's world row, paper.
    const int top = Image(141, fine);
    EXPECT_EQ(Column(image, Image(50, fine), top - 1, top + 1), "rk.");
}

TEST_F(Fine, ASymbolIsPlacedOnTheImagesOwnPixels)
{
    DrawSheet sheet(60, 60);
    const int fine = DcFineScale(sheet.Dc());
    ASSERT_EQ(fine, ExpectedFineScale());
    // Code 47 is a filled circle: its fill is not smoothed, so its edge shows where it was placed.
    ASSERT_EQ(GrafPaintSymbol(47, {15, 30}, 11, 0, kRgbBlack), 1);
    const QImage image = TestBitmapImage(sheet.Close());
    if (fine == 1)
        GTEST_SKIP() << "at a ratio of 1 a fine unit is the logical pixel; run at a ratio of 2";
    // Placed in logical pixels, the circle's corners all fall on even image pixels and few 2 x 2
    // blocks of image pixels are split (4 here); placed in fine units, its edge steps by single image
    // pixels all round (19).
    int mixed = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            mixed +=
                image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c || image.pixel(x + 1, y + 1) != c;
        }
    EXPECT_GE(mixed, 12);
    // The disc (radius 400 of the 1000 units of its cell) is as wide in image pixels as the cell
    // of 11 logical pixels makes it, to a pixel.
    int wide = 0;
    for (int x = 0; x < image.width() / 2; ++x)
        wide += At(image, x, 30 * fine) == 'k';
    EXPECT_NEAR(wide, 11.0 * fine * 800 / kSymbolEm, 1.0);
}
