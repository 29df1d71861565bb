// The print layout of the three modes on a letter sheet whose printable area starts a quarter
// inch in, with half-inch margins unless a case says otherwise.
#include "print/layout.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t kDpi = 600;

/// A letter sheet (upright, or turned), printable from a quarter inch in on every side.
PrintJobAttr Letter(bool landscape = false)
{
    PrintJobAttr job;
    job.dpiX = job.dpiY = kDpi;
    job.sheetWidth = landscape ? 6600 : 5100;
    job.sheetHeight = landscape ? 5100 : 6600;
    job.printable = {150, 150, job.sheetWidth - 150, job.sheetHeight - 150};
    job.offsetX = job.offsetY = 150;
    job.orientation = landscape ? 1 : 0;
    return job;
}

PageSetupRecord PageOf(std::int32_t width, std::int32_t height, std::int32_t margin = 500)
{
    PageSetupRecord setup;
    setup.width = width;
    setup.height = height;
    setup.leftMargin = setup.rightMargin = setup.topMargin = setup.bottomMargin = margin;
    return setup;
}

/// The frame of a page setup: its area inside the margins, from 0, 0.
MapRect Frame(const PageSetupRecord& s)
{
    return {0, 0, s.width - s.leftMargin - s.rightMargin - 1, s.height - s.bottomMargin - s.topMargin - 1};
}

PrintLayout Lay(PrintMode mode, const PageSetupRecord& setup, const PrintJobAttr& job = Letter())
{
    PrintLayout layout;
    PrtLayout(layout, job, setup, Frame(setup));
    PrtLayoutMode(layout, mode, PrtTileGrid(job, setup));
    return layout;
}

/// Pixels per page unit of a tile across and down.
std::pair<double, double> Scale(const PrintTile& t)
{
    return {static_cast<double>(t.device.xmax - t.device.xmin) / (t.page.xmax - t.page.xmin),
            static_cast<double>(t.device.ymax - t.device.ymin) / (t.page.ymax - t.page.ymin)};
}

} // namespace

TEST(Layout, SheetGeometryComesFromThePrintableAreaAndTheMargins)
{
    PageSetupRecord setup = PageOf(8500, 11000);
    setup.leftMargin = 1000;  // beyond the printer's own quarter inch
    setup.bottomMargin = 100; // below it: the printable edge stays
    PrintLayout l;
    PrtLayout(l, Letter(), setup, Frame(setup));
    EXPECT_EQ((MapRect{l.pl, l.pb, l.pr, l.pt}), (MapRect{250, 250, 8250, 10750}));
    EXPECT_EQ(l.minLeft, 250);
    EXPECT_EQ(l.minRight, 250);
    EXPECT_EQ(l.area, (MapRect{1000, 250, 8000, 10500}));
    EXPECT_EQ(l.areaPx, (MapRect{600, 150, 4800, 6300}));
    EXPECT_EQ(PrtPixelsToThou(299, kDpi), 498);
    EXPECT_EQ(PrtThouToPixels(501, kDpi), 301);
}

TEST(Layout, FitAspectGrowsTheShortSideSymmetrically)
{
    struct Case
    {
        float ratio;
        MapRect in, out;
    };
    const Case kCases[] = {
        {1.0f, {0, 0, 99, 49}, {0, -25, 99, 74}},     // wide: grows up and down
        {1.0f, {0, 0, 49, 99}, {-25, 0, 74, 99}},     // tall: grows left and right
        {0.5f, {0, 0, 99, 99}, {-50, 0, 149, 99}},    // square to half as tall: wider
        {0.5f, {0, 0, 199, 99}, {0, 0, 199, 99}},     // already right
        {2.0f, {0, 0, 199, 99}, {0, -150, 199, 249}}, // to twice as tall
    };
    for (const Case& c : kCases) {
        MapRect r = c.in;
        PrtFitAspect(c.ratio, r);
        EXPECT_EQ(r, c.out) << c.ratio;
    }
}

TEST(Layout, ActualSizeCentresAPageThatFitsInsideTheMargins)
{
    const PrintLayout l = Lay(PrintMode::ActualSize, PageOf(8500, 11000, 500), Letter());
    ASSERT_EQ(l.tiles.size(), 1u);
    // A 7.5 x 10 inch frame inside half-inch margins: exactly the area, 1:1.
    EXPECT_EQ(l.tiles[0].sheet, (MapRect{500, 500, 8000, 10500}));
    EXPECT_EQ(l.tiles[0].page, (MapRect{0, 0, 7499, 9999}));
    const PrintLayout small = Lay(PrintMode::ActualSize, PageOf(4500, 5000, 500), Letter());
    ASSERT_EQ(small.tiles.size(), 1u);
    // 3.5 x 4 inches centred in the 7.5 x 10 inch area.
    EXPECT_EQ(small.tiles[0].sheet, (MapRect{2500, 3500, 6000, 7500}));
}

TEST(Layout, ActualSizeContinuesAWidePageOntoASecondSheet)
{
    // 12 inches across: 7.75 on the first sheet (margin to printable edge), 4.25 on the second,
    // ending at its right margin.
    const PrintLayout l = Lay(PrintMode::ActualSize, PageOf(13000, 11000, 500), Letter());
    ASSERT_EQ(l.columns, 2);
    ASSERT_EQ(l.tiles.size(), 2u);
    EXPECT_EQ(l.tiles[0].sheet, (MapRect{500, 500, 8250, 10500}));
    EXPECT_EQ(l.tiles[0].page, (MapRect{0, 0, 7750, 9999}));
    EXPECT_EQ(l.tiles[1].sheet, (MapRect{3750, 500, 8000, 10500}));
    EXPECT_EQ(l.tiles[1].page, (MapRect{7750, 0, 11999, 9999}));
    for (const PrintTile& t : l.tiles) {
        const auto [sx, sy] = Scale(t);
        EXPECT_NEAR(sx, 0.6, 0.01);
        EXPECT_NEAR(sy, 0.6, 0.01);
    }
}

TEST(Layout, ActualSizeReachesIntoTheMarginForAPageJustWiderThanTheArea)
{
    // 7.6 inches: wider than the 7.5-inch area, narrower than the 7.75 inches to the printable
    // edge. One sheet, still 1:1.
    const PrintLayout l = Lay(PrintMode::ActualSize, PageOf(8600, 11000, 500), Letter());
    ASSERT_EQ(l.tiles.size(), 1u);
    EXPECT_EQ(l.tiles[0].sheet, (MapRect{500, 500, 8100, 10500}));
    const auto [sx, sy] = Scale(l.tiles[0]);
    EXPECT_NEAR(sx, 0.6, 0.001);
    EXPECT_NEAR(sy, 0.6, 0.001);
}

TEST(Layout, FittedScalesUniformlyAndCentresTheNarrowerWay)
{
    // 17 x 11 on upright letter: the width fills the area, the page is centred up and down.
    const PrintLayout l = Lay(PrintMode::Fitted, PageOf(17000, 11000), Letter());
    ASSERT_EQ(l.tiles.size(), 1u);
    const PrintTile& t = l.tiles[0];
    EXPECT_EQ(t.sheet, l.area);
    EXPECT_EQ(t.page.xmin, 0);
    EXPECT_EQ(t.page.xmax, 15999);
    EXPECT_EQ(t.page.ymin + t.page.ymax, 9999); // grown equally both ways
    const auto [sx, sy] = Scale(t);
    EXPECT_NEAR(sx / sy, 1.0, 0.001);
    // A tall page grows left and right instead.
    const PrintLayout tall = Lay(PrintMode::Fitted, PageOf(4000, 11000), Letter());
    EXPECT_EQ(tall.tiles[0].page.ymin, 0);
    EXPECT_EQ(tall.tiles[0].page.xmin + tall.tiles[0].page.xmax, 2999);
}

TEST(Layout, TiledGridTurnsThePaperOnlyWhenThatSavesSheetsOrWaste)
{
    struct Case
    {
        std::int32_t width, height;
        int columns, rows;
        bool turn;
    };
    const Case kCases[] = {
        {17000, 11000, 2, 1, false}, // turned it would need 2 x 2
        {11000, 8500, 1, 1, true},   // one turned sheet instead of two
        {8500, 11000, 1, 1, false},  // fits as it is
        {22000, 17000, 2, 2, true},  // 2 x 2 either way; turned wastes nothing across
        {9000, 9000, 1, 2, true},    // two sheets either way, less waste turned
    };
    for (const Case& c : kCases) {
        const PrtGrid grid = PrtTileGrid(Letter(), PageOf(c.width, c.height));
        EXPECT_EQ(grid.columns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(grid.rows, c.rows) << c.width << " x " << c.height;
        EXPECT_EQ(grid.turn, c.turn) << c.width << " x " << c.height;
    }
}

TEST(Layout, TiledSheetsShareEdgesAndKeepOneScale)
{
    const PageSetupRecord setup = PageOf(17000, 11000);
    const PrintLayout l = Lay(PrintMode::Tiled, setup, Letter());
    ASSERT_EQ(l.tiles.size(), 2u);
    // Margins only on the grid's outer edges; the join uses the printable edges.
    EXPECT_EQ(l.tiles[0].sheet, (MapRect{500, 500, 8250, 10500}));
    EXPECT_EQ(l.tiles[1].sheet, (MapRect{250, 500, 8000, 10500}));
    EXPECT_EQ(l.tiles[0].page.xmax, l.tiles[1].page.xmin);
    EXPECT_EQ(l.tiles[1].page.xmax, l.page.xmax);
    const auto [ax, ay] = Scale(l.tiles[0]);
    const auto [bx, by] = Scale(l.tiles[1]);
    EXPECT_NEAR(ax / ay, 1.0, 0.002);
    EXPECT_NEAR(ax / bx, 1.0, 0.002);
    EXPECT_NEAR(ay / by, 1.0, 0.002);
}

TEST(Layout, AScaledSquareStaysSquareOnEveryGrid)
{
    // A square page over a grid whose sheet area is far from square: the page grows, and every
    // tile keeps the same scale both ways.
    for (const std::int32_t side : {9000, 20000, 40000}) {
        const PrintLayout l = Lay(PrintMode::Tiled, PageOf(side, side), Letter());
        ASSERT_FALSE(l.tiles.empty()) << side;
        for (const PrintTile& t : l.tiles) {
            const auto [sx, sy] = Scale(t);
            EXPECT_NEAR(sx / sy, 1.0, 0.01) << side;
            const auto [fx, fy] = Scale(l.tiles.front());
            EXPECT_NEAR(sx / fx, 1.0, 0.01) << side;
        }
    }
}

TEST(Layout, MoreTilesThanALayoutHoldsGiveNone)
{
    // 40 x 40 sheets of letter would be 1,600 tiles.
    const PrintLayout l = Lay(PrintMode::ActualSize, PageOf(40 * 8500, 40 * 11000), Letter());
    EXPECT_TRUE(l.failed);
    EXPECT_TRUE(l.tiles.empty());
    PrintLayout tiled;
    const PageSetupRecord setup = PageOf(40 * 8500, 40 * 11000);
    PrtLayout(tiled, Letter(), setup, Frame(setup));
    PrtLayoutTiled(tiled, {40, 40, false});
    EXPECT_TRUE(tiled.tiles.empty());
}

// The sheets print from the top of the page down, as a reader takes them: the first sheet holds
// the top of the page (its high y) and the last its foot. Made from the low y up, the rows printed
// the foot first.
TEST(Layout, SheetsPrintFromTheTopOfThePageDown)
{
    for (const PrintMode mode : {PrintMode::Tiled, PrintMode::ActualSize}) {
        const PrintLayout l = Lay(mode, PageOf(8500, 17000), Letter());
        ASSERT_GE(l.tiles.size(), 2u) << static_cast<int>(mode);
        EXPECT_EQ(l.tiles.front().page.ymax, l.page.ymax) << static_cast<int>(mode);
        EXPECT_EQ(l.tiles.back().page.ymin, l.page.ymin) << static_cast<int>(mode);
    }
}
