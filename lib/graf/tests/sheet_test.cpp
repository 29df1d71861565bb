// The style sheet: every fill, line style and symbol of the library, and rotated, boxed and
// multi-line text, drawn through the graphics layer into build/style-sheet.png for the guide.
#include "drawsheet.h"
#include "geometry/mapgeom.h"
#include "graf/fill.h"
#include "graf/lines.h"
#include "graf/styles.h"
#include "graf/symbols.h"
#include "platform/font.h"
#include "sys/stylelib.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1560;
const ColourValue kInk = ClrExplicit(30, 60, 110);
const ColourValue kFillInk = ClrExplicit(40, 110, 60);
const ColourValue kPaper = ClrExplicit(250, 247, 235);

void Label(DcHandle dc, FontHandle font, int x, int y, const std::string& text)
{
    DcSetFont(dc, font);
    DcSetTextColour(dc, kRgbBlack);
    DcSetBackground(dc, Background{});
    DcMoveTo(dc, {x, y});
    DcTextOut(dc, text);
}

ShapeList Box(int x0, int y0, int x1, int y1)
{
    return ShapeFromParts(
        std::vector<std::vector<MapPoint>>{{{x0, y0}, {x1, y0 + 8}, {x1 - 10, y1}, {x0 + 6, y1 - 4}}});
}

TEST(StyleSheet, DrawsEveryFillLineStyleAndSymbol)
{
    ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
    const StyleTables& t = StyleTablesCurrent();
    DrawSheet sheet(kWidth, kHeight);
    const DcHandle dc = sheet.Canvas().Dc();
    const FontHandle small = FontCreate(FontOf("DejaVu Sans", 11));
    const FontHandle heading = FontCreate(FontOf("DejaVu Sans", 18));
    int inkedFills = 0;

    Label(dc, heading, 20, kHeight - 14, "Fills");
    for (int i = 0; i < t.UserFillCount(); ++i) {
        const int col = i % 8, row = i / 8;
        const int x = 20 + col * 196, y = kHeight - 140 - row * 110;
        SGrafSetFillValues(kFillInk, kPaper, i, 100);
        const ShapeList box = Box(x, y, x + 170, y + 80);
        MapRect bounds = kEmptyRect;
        for (const ShapePart& p : ShapeParts(box))
            CrdRectAddPoints(bounds, p.points);
        inkedFills += SGrafFillShape(box, bounds, FillMode::Current) > 0 ? 1 : 0;
        SGrafSetLineStyle(*StyleFindLine("Solid"), 1, kInk, 0);
        SGrafStyledOutline(box, false);
        Label(dc, small, x, y - 4,
              std::to_string(i) + " " + t.fills[static_cast<std::size_t>(i + kBuiltinFills)].name);
    }
    EXPECT_GE(inkedFills, t.UserFillCount() - 1); // all but "None"

    const int linesTop = kHeight - 140 - 4 * 110 - 20;
    Label(dc, heading, 20, linesTop + 20, "Line styles");
    for (int i = 0; i < t.UserLineCount(); ++i) {
        const int col = i % 4, row = i / 4;
        const int x = 20 + col * 395, y = linesTop - 40 - row * 62;
        const std::vector<MapPoint> zig{{x, y}, {x + 90, y + 18}, {x + 200, y - 4}, {x + 340, y + 14}};
        ASSERT_GE(SGrafSetLineStyle(i, 2, kInk, 0), 0);
        SGrafStyledOutline(ShapeFromParts(std::span<const std::vector<MapPoint>>(&zig, 1)), true);
        Label(dc, small, x, y - 12,
              std::to_string(i) + " " + t.lines[static_cast<std::size_t>(i + kBuiltinLines)].name);
    }
    const int arrowY = linesTop - 40 - 6 * 62;
    SGrafSetLineStyle(*StyleFindLine("Solid"), 2, ClrExplicit(170, 30, 30), kLineArrowEnd | kLineArrowStart);
    SGrafLineSegment({20, arrowY}, {360, arrowY + 10});
    Label(dc, small, 20, arrowY - 12, "Solid with arrowheads");

    const int symbolsTop = arrowY - 40;
    Label(dc, heading, 20, symbolsTop, "Symbols (codes 33 to 212)");
    int drawn = 0;
    for (int code = kSymbolFirstCode; code <= kSymbolLastCode; ++code) {
        const int i = code - kSymbolFirstCode, col = i % 30, row = i / 30;
        const int cx = 40 + col * 52, cy = symbolsTop - 40 - row * 56;
        drawn += SymbolPaint(dc, SymbolPlace(*SymbolOutlineOf(code), cx, cy, 30, 0, {0, 0, kWidth, kHeight}),
                             {30, 60, 110}) > 0;
        Label(dc, small, cx - 10, cy - 19, std::to_string(code));
    }
    EXPECT_EQ(drawn, kSymbolCount);

    // Text: rotated, boxed and on several lines.
    const int textY = symbolsTop - 40 - 6 * 56 - 30;
    FontSpec turned = FontOf("DejaVu Serif", 20);
    turned.angle = 300;
    const FontHandle rotated = FontCreate(turned);
    Label(dc, rotated, 40, textY - 60, "Rotated thirty degrees");
    DcSetPen(dc, Pen{PenStyle::Solid, {30, 60, 110}, 2, RasterCode::Copy});
    DcSetBrush(dc, SolidBrush({255, 250, 210}));
    DcRectangle(dc, {420, textY - 70, 660, textY - 30}, ShapeParts::Fill | ShapeParts::Outline);
    Label(dc, heading, 434, textY - 36, "Boxed label");
    const char* lines[] = {"A text of", "three lines,", "left aligned"};
    for (int i = 0; i < 3; ++i)
        Label(dc, heading, 720, textY - 30 - i * 24, lines[i]);

    FontDelete(small);
    FontDelete(heading);
    FontDelete(rotated);
    const BitmapHandle bitmap = sheet.Close();
    EXPECT_TRUE(BitmapSavePng(bitmap, std::string(TAVOR_SYSTEM_DIR) + "/../../style-sheet.png"));
}

} // namespace
