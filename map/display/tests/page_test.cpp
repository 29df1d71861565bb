// The page-element defaults, the draw-mode and output-target words, and the page of an older map
// file.
#include "display/olderpage.h"
#include "display/page.h"
#include "displayfixture.h"
#include "graf/palette.h"
#include "sys/support.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <messages/graf.h>

namespace {

// Spoils element 4, resets the elements and compares them row by row. Indexes 4, 8 and 9 have no
// row; of these only 4 is looked at, after the loop.
TEST(PageElements, DefaultsFollowTheTable)
{
    struct Row
    {
        // The position PageElementAt takes, which can differ from the element id stored there:
        // index 1 holds id 6, index 7 holds id 7.
        int index;
        std::uint8_t present;
        PageElementId id;
        bool fill;
        bool outline;
    };
    constexpr Row kRows[] = {
        {0, 1, 4, true, true},   {1, 1, 6, true, true},   {2, 1, 3, false, true}, {3, 0, 14, false, true},
        {5, 0, 16, false, true}, {6, 0, 13, true, false}, {7, 1, 7, true, true},  {10, 0, 10, true, true},
        {11, 0, 11, true, true}, {12, 1, 12, true, true}, {13, 1, 5, true, true},
    };
    PageSetElementSelected(4, true);
    PageElementAt(4).frameAttr.symbol.size = 99; // zeroed again
    PageInitElements();
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.index);
        const PageElement& e = PageElementAt(r.index);
        EXPECT_EQ(e.present, r.present);
        EXPECT_EQ(e.framed, 1);
        EXPECT_EQ(e.elementId, r.id);
        // Row 6, filled but not outlined, expects kDrawFill alone, pattern 1 and line style 0,
        // while the line width is 27 all the same.
        EXPECT_EQ(e.frameAttr.drawFlags, (r.fill ? kDrawFill : 0) | (r.outline ? kDrawOutline : 0));
        EXPECT_EQ(e.frameAttr.line.style, r.outline ? 1 : 0);
        EXPECT_EQ(e.frameAttr.line.width, 27);
        EXPECT_EQ(e.frameAttr.fill.pattern, r.fill ? 1 : 0);
        EXPECT_EQ(e.frameAttr.fill.foreground, kColourWhite);
        EXPECT_EQ(e.frameAttr.fill.background, kColourBlack);
        EXPECT_EQ(e.frameAttr.fill.density, kDensityFull);
    }
    EXPECT_FALSE(PageElementSelected(4));
    EXPECT_EQ(PageElementAt(4).frameAttr.symbol.size, 0);
}

TEST(PageElements, StopsCountAsNegative)
{
    EXPECT_LT(kDrawUserStop, 0);
    EXPECT_LT(kDrawPrinterStop, 0);
    // As signed 16-bit numbers 32769 is -32767 and 32770 is -32766, so a check for a result below
    // 0 catches both stops.
    EXPECT_EQ(static_cast<std::uint16_t>(kDrawUserStop), 32769);
    EXPECT_EQ(static_cast<std::uint16_t>(kDrawPrinterStop), 32770);
}

TEST(PageElements, DrawModeSetterReturnsThePrevious)
{
    // Starts from a known mode, so that the next call has a definite previous value to return.
    MapSetDrawMode(kDrawModeAll);
    EXPECT_EQ(MapSetDrawMode(kDrawModeSelectedElements), kDrawModeAll);
    EXPECT_EQ(MapDrawMode(), kDrawModeSelectedElements);
    MapSetDrawMode(kDrawModeAll);
}

} // namespace

namespace {

TEST_F(DisplayTest, AnOlderMapFileTakesThePaletteItsVersionUsed)
{
    const TestTempDir user;
    SupSetDirectories(user.Path() + "/", std::string(TAVOR_SYSTEM_DIR) + "/");
    ClrRegisterService();
    // A name of its own beforehand shows that PageApplyOlderFrames replaces the palette in use.
    ASSERT_TRUE(ClrSetPaletteName("MINE"));
    PageApplyOlderFrames();
    EXPECT_EQ(ClrPaletteName(), MsgText(kMsgOlderMapPaletteName));
    // Starts as a copy of the palette in use, so the read below has to succeed, or the comparison
    // would set the palette against itself.
    PaletteSlots expected = ClrPalette();
    ASSERT_TRUE(
        ClrPaletteRead(std::string(TAVOR_SYSTEM_DIR) + "/" + ClrPaletteName() + kPaletteExt, expected));
    EXPECT_FALSE(ClrPalette().indexed.front().name.empty()) << "the palette was read";
    EXPECT_EQ(ClrPalette().indexed, expected.indexed);
    EXPECT_TRUE(boxes.empty());
    ClrEndService();
}

} // namespace
