// The style library from mero.cfg, its brushes, line styles, offsets and arrowheads.
#include "drawsheet.h"
#include "geometry/mapgeom.h"
#include "graf/attr.h"
#include "graf/brush.h"
#include "graf/fill.h"
#include "graf/lines.h"
#include "graf/shapes.h"
#include "graf/styles.h"
#include "sys/stylelib.h"
#include "tok/stream.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kConfig = std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg";

class Styles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(StyleLoadConfig(kConfig)); }
};

TokResult ReadText(const std::string& text)
{
    TokStream in(text);
    return LOAD_FILLS(in, nullptr, 0, 0, 0, nullptr);
}

std::string Minimal(const std::string& extra, const std::string& lines = "")
{
    std::string s = "{ ";
    for (int i = 0; i < 5; ++i)
        s += "fill f" + std::to_string(i) + " \"\" 0 0 ";
    for (int i = 0; i < 3; ++i)
        s += "line l" + std::to_string(i) + " 1 1 1 1 1 0 ";
    s += lines;
    for (int i = 0; i < 4; ++i)
        s += "symbol s" + std::to_string(i) + " 0 47 ";
    return s + extra + " }";
}

TEST_F(Styles, TheLibraryHoldsFillsLinesSymbolsAndHatches)
{
    const StyleTables& t = StyleTablesCurrent();
    EXPECT_GE(t.UserFillCount(), 30);
    EXPECT_GE(t.UserLineCount(), 20);
    EXPECT_EQ(t.symbols.size(), 4u + 180u);
    EXPECT_FALSE(t.hatches.empty());
    // The lookups see the same names; an unknown number draws as number 1.
    EXPECT_EQ(StyleFillName(1), "Solid");
    EXPECT_EQ(StyleFindLine("railway"), std::optional<int>(StyleFindLine("Railway")));
    EXPECT_EQ(t.Fill(9999), t.Fill(1));
    EXPECT_EQ(t.Line(-9999), t.Line(1));
    EXPECT_EQ(StyleSymbolCode(0), 33);
}

TEST_F(Styles, BlocksWithTooFewEntriesOrCountsBeyondTheirLimitsFail)
{
    EXPECT_EQ(ReadText(Minimal("")), TokResult::Ok);
    EXPECT_EQ(ReadText("{ fill a \"\" 0 0 fill b \"\" 0 0 fill c \"\" 0 0 fill d \"\" 0 0 }"),
              TokResult::Failed);
    EXPECT_EQ(ReadText(Minimal("fill x \"\" 9")), TokResult::Failed);           // 9 patterns
    EXPECT_EQ(ReadText(Minimal("fill x \"\" 0 5")), TokResult::Failed);         // 5 hatch entries
    EXPECT_EQ(ReadText(Minimal("hatch h \"\" 34")), TokResult::Failed);         // 34 steps
    EXPECT_EQ(ReadText(Minimal("fill x \"\" 1 p 1 300 1")), TokResult::Failed); // 300 columns
    // Dot fills after the lines leave the lines' dash data alone.
    ASSERT_EQ(ReadText(Minimal("dotfill d \"\" 0")), TokResult::Ok);
    EXPECT_EQ(StyleTablesCurrent().lines[2].dashes.size(), 1u);
}

TEST(Brushes, HatchAndPatternBrushesTileAsDrawn)
{
    HatchEntry vertical;
    vertical.family2 = {0, 0, 0};
    const HatchStep step{0x80808080u, 8, 0, 0};
    BrushBuild b = SGrafHatchBrush(vertical, {}, step);
    ASSERT_EQ(b.result, BrushResult::Built);
    EXPECT_EQ(b.pattern.width, 8);
    EXPECT_EQ(b.pattern.height, 32);
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(b.pattern.bits[static_cast<std::size_t>(y)], 0x80) << y;
    vertical.family2.direction = -1;
    b = SGrafHatchBrush(vertical, {}, step);
    EXPECT_EQ(b.pattern.bits[1], 0x01); // one pixel left per row, wrapping to the eighth
    EXPECT_EQ(SGrafHatchBrush(vertical, {}, {0, 8, 0, 0}).result, BrushResult::NoneSet);
    EXPECT_EQ(SGrafHatchBrush(vertical, {}, {0xFFFFFFFFu, 8, 0, 0}).result, BrushResult::AllSet);

    PatternDef p;
    SGrafPatternBits({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 4, 4, p);
    b = SGrafPatternBrush(p);
    ASSERT_EQ(b.result, BrushResult::Built);
    EXPECT_EQ(b.pattern.width, 8);
    EXPECT_EQ(b.pattern.height, 8);
    EXPECT_EQ(b.pattern.bits[0], 0x88);
    EXPECT_EQ(b.pattern.bits[4], 0x88); // rows 4-7 repeat rows 0-3

    PatternDef one;
    SGrafPatternBits({1}, 1, 1, one);
    EXPECT_EQ(SGrafPatternBrush(one).result, BrushResult::AllSet);

    // Anchoring turns the bits so the page origin falls on the first pixel.
    const BrushPattern moved = SGrafAnchorBrush(b.pattern, 1, 0);
    EXPECT_EQ(moved.bits[0], 0x44);
}

TEST(Brushes, TheCacheReplacesTheOldestOfSixty)
{
    SGrafBrushCacheFree();
    for (int i = 0; i < kBrushCacheSize + 1; ++i)
        SGrafBrushCacheAdd({1, 8, static_cast<std::int16_t>(i), 40, 0, 0}, BrushPattern{});
    EXPECT_FALSE(SGrafBrushCacheFind({1, 8, 0, 40, 0, 0}));
    EXPECT_TRUE(SGrafBrushCacheFind({1, 8, 60, 40, 0, 0}));
    EXPECT_FALSE(SGrafBrushCacheFind({1, 8, 60, 75, 0, 0})); // hatch keys compare densities
    SGrafBrushCacheAdd({0, 8, 3, 75, 0, 0}, BrushPattern{});
    EXPECT_TRUE(SGrafBrushCacheFind({0, 8, 3, 40, 0, 0})); // pattern keys do not
    SGrafBrushCacheFree();
}

TEST_F(Styles, HatchFillsPaintTheirLinesAlignedToThePage)
{
    DrawSheet sheet(64, 64);
    const int horizontal = *StyleFindFill("Horizontal lines");
    ASSERT_EQ(SGrafSetFillStyle(ClrExplicit(0, 0, 0), kColourNone, horizontal, 50), 1);
    const ShapeList a =
        ShapeFromParts(std::vector<std::vector<MapPoint>>{{{0, 0}, {31, 0}, {31, 63}, {0, 63}}});
    const ShapeList b =
        ShapeFromParts(std::vector<std::vector<MapPoint>>{{{32, 0}, {63, 0}, {63, 63}, {32, 63}}});
    EXPECT_GT(SGrafFillShape(a, {0, 0, 31, 63}, FillMode::Current), 0);
    EXPECT_GT(SGrafFillShape(b, {32, 0, 63, 63}, FillMode::Current), 0);
    int rows = 0;
    for (int y = 0; y < 64; ++y) {
        const bool left = sheet.Inked(10, y), right = sheet.Inked(50, y);
        EXPECT_EQ(left, right) << y; // neighbouring fills line up
        rows += left ? 1 : 0;
    }
    EXPECT_GT(rows, 2);
    EXPECT_LT(rows, 32);
}

/// The share of set cells of a pattern, read from its row masks (bit 31 the first column).
double PatternShare(const PatternDef& p)
{
    const int perRow = p.columns > 32 ? (p.columns + 31) / 32 : 1;
    int set = 0;
    for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.columns; ++c)
            set += (p.masks[static_cast<std::size_t>(r * perRow + c / 32)] >> (31 - c % 32)) & 1u;
    return static_cast<double>(set) / (p.rows * p.columns);
}

/// The nearest of ascending sizes to the default preference 10, a tie to the larger.
std::size_t NearestToTen(const std::vector<int>& sizes)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < sizes.size(); ++i)
        if (std::abs(sizes[i] - 10) <= std::abs(sizes[best] - 10))
            best = i;
    return best;
}

/// The share of a line family's pixels at density 100 (255 of 255): its last step, the one of
/// the highest key.
double FamilyShare(const HatchFamily& family)
{
    if (!family.Present())
        return 0;
    const HatchStep& step = StyleTablesCurrent().Hatch(family.def)->steps.back();
    int set = 0;
    for (int i = 0; i < step.Period(); ++i)
        set += (step.pattern >> (31 - i % 32)) & 1u;
    return static_cast<double>(set) / step.Period();
}

/// What share of a fill's pixels the library's definition sets, in black on white at density 100.
double ExpectedShare(const FillDef& def)
{
    if (def.header.patternCount > 0) {
        std::vector<int> sizes;
        for (int i = 0; i < def.header.patternCount; ++i)
            sizes.push_back(def.header.patternSlots[static_cast<std::size_t>(i)].size);
        return PatternShare(def.patterns[NearestToTen(sizes)]);
    }
    std::vector<int> keys;
    for (int i = 0; i < def.header.hatchCount; ++i)
        keys.push_back(def.header.hatches[static_cast<std::size_t>(i)].sizeKey);
    const HatchEntry& e = def.header.hatches[NearestToTen(keys)];
    const double a = FamilyShare(e.family1), b = FamilyShare(e.family2);
    return a + b - a * b; // horizontal and vertical lines cross independently
}

TEST_F(Styles, EveryFillOfTheLibraryInksTheShareItsDefinitionSetsAndDiagonalsLeanTheirWay)
{
    constexpr int kSide = 96;
    const StyleTables& tables = StyleTablesCurrent();
    ASSERT_GT(tables.UserFillCount(), 10);
    for (int number = 0; number < tables.UserFillCount(); ++number) {
        const FillDef& def = *tables.Fill(number);
        DrawSheet sheet(kSide + 8, kSide + 8);
        const int result = SGrafSetFillStyle(ClrExplicit(0, 0, 0), ClrExplicit(255, 255, 255), number, 100);
        if (def.header.patternCount == 0 && def.header.hatchCount == 0) {
            EXPECT_EQ(result, 0) << def.name; // a fill with nothing to draw
            continue;
        }
        ASSERT_EQ(result, 1) << def.name;
        const ShapeList square = ShapeFromParts(std::vector<std::vector<MapPoint>>{
            {{4, 4}, {kSide + 4, 4}, {kSide + 4, kSide + 4}, {4, kSide + 4}}});
        ASSERT_GT(SGrafFillShape(square, {4, 4, kSide + 4, kSide + 4}, FillMode::Current), 0) << def.name;
        const bool diagonal = def.name.rfind("Diagonal ", 0) == 0 ||
                              def.name.rfind("Wide diagonal", 0) == 0 ||
                              def.name.rfind("Heavy diagonal", 0) == 0;
        int inked = 0, up = 0, down = 0;
        for (int y = 4; y < kSide + 4; ++y)
            for (int x = 4; x < kSide + 4; ++x) {
                if (!sheet.Inked(x, y))
                    continue;
                ++inked;
                // Device y grows upwards, as on the screen: "/" goes on up and to the right.
                up += sheet.Inked(x + 1, y + 1) && y + 1 < kSide + 4 ? 1 : 0;
                down += sheet.Inked(x + 1, y - 1) && y > 4 ? 1 : 0;
            }
        const double share = static_cast<double>(inked) / (kSide * kSide);
        if (def.name == "Diagonal grid") {
            // Its two diagonals do not cross independently; both ways lean, a third of the ink each.
            EXPECT_GT(up, inked / 3) << def.name;
            EXPECT_GT(down, inked / 3) << def.name;
            continue;
        }
        EXPECT_NEAR(share, ExpectedShare(def), 0.02) << def.name;
        if (diagonal) {
            const bool lineUp = def.name == "Diagonal up" || def.name == "Heavy diagonal";
            EXPECT_GT(lineUp ? up : down, inked * 8 / 10) << def.name;
        }
    }
}

TEST_F(Styles, DensityMixesTheSolidPatternIntoTheBackgroundAndOutOfRangeDensitiesAreFull)
{
    const int solid = *StyleFindFill("Solid");
    const ColourValue red = ClrExplicit(255, 0, 0), blue = ClrExplicit(0, 0, 255);
    const auto mixed = [&](std::uint32_t w) { return ClrToRgb(ClrMix(blue, red, w, 255)); };
    struct Case
    {
        ColourValue c1, c2;
        int density;
        Rgb expected;
    };
    const Case cases[] = {
        {red, blue, 0, {0, 0, 255}},          {red, blue, 100, {255, 0, 0}}, {red, blue, 150, {255, 0, 0}},
        {red, blue, -1, {255, 0, 0}},         {red, blue, 50, mixed(127)},   {red, blue, 25, mixed(63)},
        {red, kColourNone, 100, {255, 0, 0}}, {red, red, 30, {255, 0, 0}}, // equal colours: solid colour 1
    };
    for (const Case& c : cases) {
        DrawSheet sheet(20, 20);
        ASSERT_EQ(SGrafSetFillStyle(c.c1, c.c2, solid, c.density), 1) << c.density;
        const ShapeList square =
            ShapeFromParts(std::vector<std::vector<MapPoint>>{{{2, 2}, {18, 2}, {18, 18}, {2, 18}}});
        ASSERT_GT(SGrafFillShape(square, {2, 2, 18, 18}, FillMode::Current), 0);
        EXPECT_EQ(sheet.Pixel(10, 10), c.expected) << c.density;
    }
}

TEST_F(Styles, AHatchsDensityChoosesItsLineSpacingByTheKeysOfItsFamilies)
{
    // "lines" steps: periods 24, 16, 12, 8, 6, 4 at keys 0, 60, 110, 160, 210, 255 for a family
    // alone and 0, 40, 90, 140, 190, 255 for two; a density d is the key d x 255 / 100, and the
    // nearest key wins, a tie going to the lower one.
    struct Case
    {
        const char* fill;
        int density, period;
    };
    const Case cases[] = {{"Horizontal lines", 10, 24},
                          {"Horizontal lines", 50, 12},
                          {"Horizontal lines", 80, 6},
                          {"Horizontal lines", 100, 4},
                          {"Grid", 50, 8},
                          {"Grid", 20, 16}};
    for (const Case& c : cases) {
        DrawSheet sheet(120, 120);
        ASSERT_EQ(SGrafSetFillStyle(ClrExplicit(0, 0, 0), kColourNone, *StyleFindFill(c.fill), c.density), 1);
        const ShapeList square =
            ShapeFromParts(std::vector<std::vector<MapPoint>>{{{0, 0}, {96, 0}, {96, 96}, {0, 96}}});
        ASSERT_GT(SGrafFillShape(square, {0, 0, 96, 96}, FillMode::Current), 0);
        // Rows inked in two neighbouring columns are horizontal lines: a vertical line is one wide.
        int rows = 0;
        for (int y = 0; y < 96; ++y)
            rows += sheet.Inked(46, y) && sheet.Inked(47, y) ? 1 : 0;
        EXPECT_EQ(rows, 96 / c.period) << c.fill << " " << c.density;
    }
}

TEST_F(Styles, APatternsClearBitsShowItsBackgroundOrWhatLiesBeneathWhenItHasNone)
{
    const ShapeList square =
        ShapeFromParts(std::vector<std::vector<MapPoint>>{{{0, 0}, {64, 0}, {64, 64}, {0, 64}}});
    for (const char* fill : {"Horizontal lines", "Dots"}) {
        for (const bool background : {false, true}) {
            DrawSheet sheet(64, 64);
            ASSERT_EQ(SGrafSetSolidFill(ClrExplicit(255, 0, 0)), 1);
            ASSERT_GT(SGrafFillShape(square, {0, 0, 64, 64}, FillMode::Current), 0);
            const ColourValue second = background ? ClrExplicit(0, 0, 255) : kColourNone;
            ASSERT_EQ(SGrafSetFillStyle(ClrExplicit(0, 0, 0), second, *StyleFindFill(fill), 100), 1);
            ASSERT_GT(SGrafFillShape(square, {0, 0, 64, 64}, FillMode::Current), 0);
            int black = 0, under = 0, other = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const Rgb p = sheet.Pixel(x, y);
                    black += p == Rgb{0, 0, 0} ? 1 : 0;
                    under += p == (background ? Rgb{0, 0, 255} : Rgb{255, 0, 0}) ? 1 : 0;
                    other += !(p == Rgb{0, 0, 0}) && !(p == Rgb{0, 0, 255}) && !(p == Rgb{255, 0, 0}) ? 1 : 0;
                }
            EXPECT_GT(black, 64) << fill << background;
            EXPECT_EQ(black + under, 64 * 64) << fill << background;
            EXPECT_EQ(other, 0) << fill << background;
        }
    }
}

TEST_F(Styles, AFilledShapeIsFramedOnlyWhenItsOutlineIsDrawn)
{
    const ShapeList square =
        ShapeFromParts(std::vector<std::vector<MapPoint>>{{{10, 10}, {50, 10}, {50, 50}, {10, 50}}});
    for (const bool outline : {false, true}) {
        DrawSheet sheet(60, 60);
        GraphicAttr a;
        a.drawFlags = outline ? kDrawFill | kDrawOutline : kDrawFill;
        a.line = LineAttr{ClrExplicit(255, 0, 0), static_cast<std::int16_t>(*StyleFindLine("Solid")), 1, 0};
        a.fill = FillAttr{ClrExplicit(0, 0, 255), ClrExplicit(0, 0, 255),
                          static_cast<std::int16_t>(*StyleFindFill("Solid")), 100};
        ASSERT_NE(SGrafSetAttr(a, kPartLine | kPartFill), 0);
        SGrafDrawShape(square, nullptr);
        int red = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                const Rgb p = sheet.Pixel(x, y); // strokes are smoothed: any reddish pixel counts
                red += p.red > 100 && p.green < 100 ? 1 : 0;
            }
        if (outline)
            EXPECT_GT(red, 4 * 35) << "framed";
        else
            EXPECT_EQ(red, 0) << "a fill alone";
    }
}

/// The lengths of the inked runs along row y.
std::vector<int> Runs(DrawSheet& sheet, int y)
{
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; x < sheet.Width(); ++x) {
        if (sheet.Inked(x, y)) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0)
        runs.push_back(run);
    return runs;
}

std::vector<int> DashesAtZoom(int zoom)
{
    DrawSheet sheet(400, 40, MapRect{0, 0, 399 * zoom, 39 * zoom});
    EXPECT_EQ(SGrafSetLineStyle(*StyleFindLine("Dashed"), 0, ClrExplicit(0, 0, 0), 0), 1);
    SGrafLineSegment({0, 20 * zoom}, {399 * zoom, 20 * zoom});
    std::vector<int> runs = Runs(sheet, 20);
    return std::vector<int>(runs.begin() + 1, runs.end() - 1); // whole dashes only
}

TEST_F(Styles, DashesKeepTheirLengthAtAnyZoom)
{
    const std::vector<int> near = DashesAtZoom(1);
    const std::vector<int> far = DashesAtZoom(1000);
    ASSERT_GT(near.size(), 10u);
    EXPECT_EQ(near, far);
    EXPECT_NEAR(near.front(), 4, 1); // 4 widths of 1 pixel
}

TEST_F(Styles, ASegmentRunningFarOffTheSheetDrawsItsVisiblePart)
{
    DrawSheet sheet(200, 40);
    ASSERT_EQ(SGrafSetLineStyle(*StyleFindLine("Dotted"), 0, ClrExplicit(0, 0, 0), 0), 1);
    // Two billion units at one unit per pixel: walked dash by dash this would not end soon.
    SGrafLineSegment({10, 20}, {2000000000, 20});
    SGrafLineSegment({-2000000000, 30}, {2000000000, 30});
    const std::vector<int> runs = Runs(sheet, 20);
    EXPECT_GT(runs.size(), 50u);
    EXPECT_TRUE(sheet.Inked(10, 20));
    EXPECT_GT(Runs(sheet, 30).size(), 50u);
}

TEST_F(Styles, ZeroLengthDashesDrawSolid)
{
    ASSERT_EQ(ReadText(Minimal("", "line z 1 1 2 1 0 0 0 0 ")), TokResult::Ok);
    DrawSheet sheet(100, 20);
    ASSERT_EQ(SGrafSetLineStyle(0, 0, ClrExplicit(0, 0, 0), 0), 1);
    SGrafLineSegment({5, 10}, {95, 10});
    EXPECT_EQ(Runs(sheet, 10).size(), 1u);
}

TEST_F(Styles, EveryPartOfAShapeGetsItsStyledOutlinePastAnEmptyOne)
{
    DrawSheet sheet(100, 40);
    ASSERT_EQ(SGrafSetLineStyle(*StyleFindLine("Dashed"), 0, ClrExplicit(0, 0, 0), 0), 1);
    const ShapeList shape =
        ShapeFromParts(std::vector<std::vector<MapPoint>>{{{5, 10}, {95, 10}}, {}, {{5, 30}, {95, 30}}});
    EXPECT_GE(SGrafStyledOutline(shape, true), 0);
    EXPECT_GT(Runs(sheet, 10).size(), 5u);
    EXPECT_EQ(Runs(sheet, 30), Runs(sheet, 10));
}

TEST_F(Styles, APatternVariesWhenItsPenStatesDiffer)
{
    // Pen states 1 and 2 both draw, yet differ: the line is walked along its pattern.
    ASSERT_EQ(ReadText(Minimal("", "line same 1 1 2 1 4 1 4 0 line differ 1 1 2 1 4 2 4 0 "
                                   "line gaps 1 1 2 1 4 0 4 0 ")),
              TokResult::Ok);
    DrawSheet sheet(20, 20);
    for (const auto& [style, simple] : {std::pair{0, true}, std::pair{1, false}, std::pair{2, false}}) {
        SCOPED_TRACE(style);
        ASSERT_EQ(SGrafSetLineStyle(style, 0, ClrExplicit(0, 0, 0), 0), 1);
        EXPECT_EQ(SGrafSimpleLineActive(), simple);
    }
}

TEST_F(Styles, RailwaysGetTicksAndArrowsGetHeads)
{
    DrawSheet sheet(200, 60);
    ASSERT_EQ(SGrafSetLineStyle(*StyleFindLine("Railway"), 0, ClrExplicit(0, 0, 0), 0), 1);
    SGrafLineSegment({10, 30}, {190, 30});
    const int ticks = static_cast<int>(Runs(sheet, 31).size());
    EXPECT_GT(ticks, 10);

    DrawSheet arrow(200, 60);
    ASSERT_EQ(SGrafSetLineStyle(*StyleFindLine("Solid"), 3, ClrExplicit(0, 0, 0), kLineArrowEnd), 1);
    SGrafLineSegment({10, 30}, {190, 30});
    const auto column = [&](int x) {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            n += arrow.Inked(x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT(column(184), column(100)); // the head is wider than the line
    EXPECT_TRUE(arrow.Inked(187, 30));
}

TEST_F(Styles, AShortLineGetsNoArrowheadWhenItsFlagsAskForRoomAndIsDrawnWhole)
{
    // Width 3 on a sheet 200 wide: the head is 1.5 x 3 + 2 = 6.5 long and reaches back 7.8, so a
    // line needs 10.8 for one. This one is 8 long.
    // The thickest of the columns 2 units from either end: a head's base is there.
    const auto thickest = [](std::uint16_t flags) {
        DrawSheet sheet(200, 60);
        EXPECT_EQ(SGrafSetLineStyle(*StyleFindLine("Solid"), 3, ClrExplicit(0, 0, 0), flags), 1);
        SGrafLineSegment({10, 30}, {18, 30});
        int most = 0;
        for (int x : {12, 16}) {
            int n = 0;
            for (int y = 0; y < 60; ++y)
                n += sheet.Inked(x, y) ? 1 : 0;
            most = std::max(most, n);
        }
        return most;
    };
    const int plain = thickest(0);
    EXPECT_GT(plain, 0);
    EXPECT_GT(thickest(kLineArrowEnd), plain); // the head, against the far end
    EXPECT_GT(thickest(kLineArrowStart), plain);
    EXPECT_EQ(thickest(kLineArrowEnd | kLineArrowOnlyWhenRoom), plain);
    EXPECT_EQ(thickest(kLineArrowStart | kLineArrowOnlyWhenRoom), plain);
    EXPECT_EQ(thickest(kLineArrowStart | kLineArrowEnd | kLineArrowOnlyWhenRoom), plain);
}

TEST(Lines, FastSqrtAndSegmentMeetings)
{
    SGrafInitSqrtTables();
    EXPECT_EQ(SGrafFastSqrt(4.0), 2.0);
    EXPECT_EQ(SGrafFastSqrt(2.0), 1.4140625);
    EXPECT_EQ(SGrafFastSqrt(0.0), 0.0);
    double x = 0, y = 0;
    EXPECT_EQ(SGrafSegmentIntersect(0, 0, 10, 0, 5, 0, 20, 0, x, y), 4);
    EXPECT_DOUBLE_EQ(x, 7.5);
    EXPECT_EQ(SGrafSegmentIntersect(0, 0, 10, 0, 10, 0, 10, 10, x, y), 2);
    EXPECT_DOUBLE_EQ(x, 10);
    EXPECT_EQ(SGrafSegmentIntersect(0, -5, 0, 5, -5, 0, 5, 0, x, y), 3);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_EQ(SGrafSegmentIntersect(0, 0, 1, 0, 5, 5, 6, 5, x, y), 1);
}

TEST(Lines, OffsetLinesMitreInsideAndBevelOutside)
{
    std::vector<MapPoint> left, right;
    const std::vector<MapPoint> straight{{0, 0}, {100, 0}};
    ASSERT_EQ(SGrafOffsetPolyline(straight, 10, left, right), 2);
    EXPECT_EQ(left, (std::vector<MapPoint>{{0, 5}, {100, 5}}));
    EXPECT_EQ(right, (std::vector<MapPoint>{{0, -5}, {100, -5}}));
    const std::vector<MapPoint> corner{{0, 0}, {100, 0}, {100, 100}};
    ASSERT_EQ(SGrafOffsetPolyline(corner, 10, left, right), 4);
    EXPECT_EQ(left[1], (MapPoint{95, 5})); // inner side: the crossing, twice
    EXPECT_EQ(left[2], (MapPoint{95, 5}));
    EXPECT_EQ(right[1], (MapPoint{100, -5})); // outer side: both segment ends
    EXPECT_EQ(right[2], (MapPoint{105, 0}));
    const std::vector<MapPoint> tiny{{0, 0}, {1, 1}, {2, 0}};
    EXPECT_EQ(SGrafOffsetPolyline(tiny, 10, left, right), 0);
}

/// The distance from a point to a segment, and on which side of it the point lies (positive:
/// left of the direction of travel).
std::pair<double, double> DistanceAndSide(MapPoint a, MapPoint b, MapPoint p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return {std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy), dx * (p.y - a.y) - dy * (p.x - a.x)};
}

TEST(Lines, BothOffsetLinesOfRandomRunsKeepHalfTheDistanceOnTheirOwnSides)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> turn(-1.7, 1.7), length(40, 100);
    for (int n = 0; n < 200; ++n) {
        std::vector<MapPoint> run{{0, 0}};
        double heading = turn(rng) * 2, x = 0, y = 0;
        for (int i = 0; i < 2 + n % 9; ++i) {
            const double l = length(rng);
            x += l * std::cos(heading);
            y += l * std::sin(heading);
            run.push_back(
                {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))});
            heading += turn(rng);
        }
        std::vector<MapPoint> left, right;
        const int count = SGrafOffsetPolyline(run, 20, left, right);
        ASSERT_EQ(count, static_cast<int>(2 * run.size() - 2)) << n; // two points per inner vertex
        ASSERT_EQ(left.size(), right.size());
        // Point 0 starts segment 0; points 2j - 1 and 2j join segments j - 1 and j, the first
        // belonging to the segment before the vertex, the second to the one after it.
        for (std::size_t i = 0; i < left.size(); ++i) {
            const std::size_t segment = i == 0 ? 0 : (i % 2 == 1 ? (i + 1) / 2 - 1 : i / 2);
            const MapPoint a = run[segment], b = run[segment + 1];
            const auto [dl, sl] = DistanceAndSide(a, b, left[i]);
            const auto [dr, sr] = DistanceAndSide(a, b, right[i]);
            EXPECT_NEAR(dl, 10, 1.5) << n << " left " << i;
            EXPECT_NEAR(dr, 10, 1.5) << n << " right " << i;
            EXPECT_GT(sl, 0) << n << " left " << i;
            EXPECT_LT(sr, 0) << n << " right " << i;
        }
    }
    // A closed square: both lines start and end at the joint of the first corner.
    std::vector<MapPoint> left, right;
    const std::vector<MapPoint> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    ASSERT_GT(SGrafOffsetPolyline(square, 20, left, right), 0);
    EXPECT_EQ(left.front(), left.back());
    EXPECT_EQ(right.front(), right.back());
    EXPECT_EQ(left.front(), (MapPoint{10, 10}));  // inside, where the offset sides meet
    EXPECT_EQ(right.front(), (MapPoint{0, -10})); // outside, the bevel's second end
}

} // namespace
