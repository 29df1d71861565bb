// Style samples drawn into bitmaps: each shape lands inside its rectangle, in the style's colours,
// whatever the page window was set to before, and leaves the transforms as they were.
#include "fixture.h"
#include "graf/sample.h"
#include "graf/styles.h"
#include "graf/transform.h"

#include <gtest/gtest.h>

namespace {

constexpr Rgb kRed{255, 0, 0};

// A small bitmap that is drawn on through dc and read after Close. Close has to run once in every
// test, before Count and before the destructor, because bitmap gets its handle only there.
struct Sheet
{
    DcHandle dc = DcOpenBitmap({}, 60, 30);
    BitmapHandle bitmap;
    ~Sheet() { BitmapDelete(bitmap); }
    BitmapHandle Close()
    {
        bitmap = DcCloseBitmap(dc);
        return bitmap;
    }
    int Count(Rgb colour, const DeviceRect& r) const
    {
        int n = 0;
        // xmax and ymax are exclusive, so {10, 5, 50, 25} covers 40 by 20 pixels. A position that
        // yields no pixel counts as white.
        for (int y = r.ymin; y < r.ymax; ++y)
            for (int x = r.xmin; x < r.xmax; ++x)
                n += BitmapPixel(bitmap, x, y).value_or(kRgbWhite) == colour;
        return n;
    }
};

// Fill, line and symbol share one red, so the same count finds the ink of whichever shape is
// drawn.
GraphicAttr Red()
{
    GraphicAttr style;
    style.drawFlags = kDrawFill;
    style.fill = {ClrExplicit(255, 0, 0), kColourWhite, 1, kDensityFull};
    style.line = {ClrExplicit(255, 0, 0), 1, 30, 0};
    style.symbol = {ClrExplicit(255, 0, 0), 0, 47, 0};
    return style;
}

class StyleSample : public GrafTest
{
protected:
    void SetUp() override
    {
        GrafTest::SetUp();
        // The samples refer to styles by number, so the tables must be loaded first. A failure
        // here keeps the test body from running.
        ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
    }
};

TEST_F(StyleSample, EachShapeInksOnlyItsRectangle)
{
    // A page window of another size is set, as the page window leaves it.
    SGrafSetDefaultDeviceRect({0, 0, 799, 599});
    SGrafSelectDevice(OutputKind::PageWindow);
    // Taken before any sample is drawn, to show at the end that drawing put the page window's
    // viewport back.
    const MapRect before = SGrafGetViewport(kElemPageView);
    const DeviceRect inner{10, 5, 50, 25};
    for (const SampleShape shape : {SampleShape::Box, SampleShape::Line, SampleShape::Symbol}) {
        SCOPED_TRACE(static_cast<int>(shape));
        Sheet sheet;
        SGrafDrawSample(sheet.dc, inner, shape, Red());
        sheet.Close();
        EXPECT_GT(sheet.Count(kRed, inner), 0);
        // Four strips surround the rectangle. They overlap at the corners, which does no harm
        // since the sum has to be zero.
        EXPECT_EQ(sheet.Count(kRed, {0, 0, 60, 5}) + sheet.Count(kRed, {0, 25, 60, 30}) +
                      sheet.Count(kRed, {0, 0, 10, 30}) + sheet.Count(kRed, {50, 0, 60, 30}),
                  0);
        if (shape == SampleShape::Box) {
            // Only the box has to fill the rectangle completely; a line or a symbol inks part of
            // it.
            EXPECT_EQ(sheet.Count(kRed, inner), 40 * 20);
        }
    }
    EXPECT_EQ(SGrafGetViewport(kElemPageView), before);
}

TEST_F(StyleSample, ATextTooLargeForItsRectangleShrinksToShowWholeAndCentred)
{
    const DeviceRect inner{10, 5, 50, 25};
    for (const std::uint16_t size : {std::uint16_t{1000}, std::uint16_t{7200}}) { // 10 and 72 points
        SCOPED_TRACE(size);
        GraphicAttr style = Red();
        // Without the fill flag the only ink is the text itself.
        style.drawFlags = 0;
        style.text.face = "DejaVu Sans";
        style.text.size = size;
        style.text.colour = ClrExplicit(255, 0, 0).value;
        style.text.horizontal = 1; // centred on the rectangle's middle, as the dialogs' samples are
        style.text.vertical = 1;
        Sheet sheet;
        SGrafDrawSample(sheet.dc, inner, SampleShape::Text, style);
        sheet.Close();
        // Counts every colour but white, so blended pixels at the edges of letters are included.
        const auto inked = [&](const DeviceRect& r) {
            int n = 0;
            for (int y = r.ymin; y < r.ymax; ++y)
                for (int x = r.xmin; x < r.xmax; ++x)
                    n += BitmapPixel(sheet.bitmap, x, y).value_or(kRgbWhite) != kRgbWhite;
            return n;
        };
        const int ink = inked(inner);
        EXPECT_GT(ink, 0);
        EXPECT_EQ(inked({0, 0, 60, 30}), ink); // nothing outside the rectangle
        // Centred: ink on both halves.
        EXPECT_GT(inked({10, 5, 30, 25}), 0);
        EXPECT_GT(inked({30, 5, 50, 25}), 0);
    }
}

TEST_F(StyleSample, AShadowedBoxShadesItsRightAndLowerSides)
{
    GraphicAttr style = Red();
    style.drawFlags = kDrawFill | kDrawShadow;
    style.shadow = {ClrExplicit(0, 0, 255), 4, -4};
    Sheet sheet;
    SGrafDrawSample(sheet.dc, {10, 5, 50, 25}, SampleShape::Box, style);
    sheet.Close();
    const Rgb blue{0, 0, 255};
    // The box moved by (4, -4) covers x from 14 to 54 and y from 1 to 21. The part to the right of
    // the box itself is the strip checked here; y grows upward, so -4 is down.
    EXPECT_GT(sheet.Count(blue, {50, 1, 54, 21}), 0);
    EXPECT_EQ(sheet.Count(blue, {0, 0, 10, 30}), 0);
}

TEST_F(StyleSample, AHairlineStillShowsWhateverTheDeviceWasBefore)
{
    SGrafSetDefaultDeviceRect({0, 0, 799, 599});
    SGrafSelectDevice(OutputKind::PageWindow);
    // A width of 0 must still give a visible line, and more than 20 red pixels means it spans a
    // good part of the 40 available.
    for (const std::int16_t width : {0, 1, 10}) {
        SCOPED_TRACE(width);
        GraphicAttr style = Red();
        style.line.width = width;
        Sheet sheet;
        SGrafDrawSample(sheet.dc, {10, 5, 50, 25}, SampleShape::Line, style);
        sheet.Close();
        EXPECT_GT(sheet.Count(kRed, {10, 5, 50, 25}), 20);
    }
}

TEST_F(StyleSample, PixelsBecomePageUnitsAtTheSurfaceResolution)
{
    Sheet sheet;
    const int dpi = DcGetCaps(sheet.dc).dotsPerInchY;
    // As many pixels as there are dots per inch make one inch, which is 1000 page units; the
    // margin of 2 allows for rounding.
    EXPECT_NEAR(SGrafPixelsToPage(sheet.dc, dpi), 1000, 2);
    // Nothing is read from the bitmap, but the destructor needs the handle that Close stores.
    sheet.Close();
}

} // namespace
