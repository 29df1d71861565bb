// The style sheet: every fill, line style and symbol of the library, and rotated, boxed and
// multi-line text, all drawn through the graphics layer (its part setters, shapes, styled lines,
// symbols and texts) into build/style-sheet.png for the guide.
#include "drawsheet.h"
#include "fixture.h"
#include "geometry/mapgeom.h"
#include "graf/attr.h"
#include "graf/fill.h"
#include "graf/lines.h"
#include "graf/shapes.h"
#include "graf/styles.h"
#include "graf/symbols.h"
#include "graf/text.h"
#include "sys/stylelib.h"

#include <string>
#include <vector>

namespace {

// The sheet's size in pixels. Positions below are worked out from kHeight downward, because y
// grows upward; a change of height moves all sections together.
constexpr int kWidth = 1600;
constexpr int kHeight = 1630;
constexpr int kPagePerPixel = 10; // a hundred pixels to the inch
const ColourValue kInk = ClrExplicit(30, 60, 110);
const ColourValue kFillInk = ClrExplicit(40, 110, 60);
const ColourValue kPaper = ClrExplicit(250, 247, 235);
const ColourValue kLabelBox = ClrExplicit(255, 250, 210);
constexpr std::uint16_t kSmall = 900; // hundredths of a point
constexpr std::uint16_t kHeading = 1400;
constexpr std::uint16_t kSymbolSize = 300; // page units: 30 pixels

// The rotation is in 65536ths of a degree, so 30 degrees become 1966080.
TextAttr Text(std::uint16_t size, const char* face = "DejaVu Sans", int degrees = 0)
{
    TextAttr t;
    t.face = face;
    t.colour = kColourBlack.value;
    t.size = size;
    t.rotation = degrees * 65536;
    t.vertical = 2; // the anchor is the top left
    return t;
}

void Label(const TextAttr& attr, int x, int y, const std::string& text)
{
    // Draw flags stay set between calls. Without this, a label drawn after BoxedLabel or a filled
    // shape would take over its flags.
    SGrafSetDrawFlags(0);
    SGrafSetTextAttr(attr);
    SGrafDrawText(text, {x, y});
}

// The corners are moved a little so that no edge is level or upright: a 170 by 80 cell at the
// origin gives (0, 0), (170, 8), (160, 80) and (6, 76).
ShapeList Box(int x0, int y0, int x1, int y1)
{
    return ShapeFromParts(
        std::vector<std::vector<MapPoint>>{{{x0, y0}, {x1, y0 + 8}, {x1 - 10, y1}, {x0 + 6, y1 - 4}}});
}

/// A text in a box: filled and framed, optionally rounded with a shadow.
void BoxedLabel(TextAttr attr, int x, int y, const std::string& text, bool rounded)
{
    // attr is a copy, so the margins do not reach the caller's heading style, which is used again
    // for plain labels.
    attr.marginLeft = attr.marginRight = 80;
    attr.marginTop = attr.marginBottom = 50;
    GraphicAttr g;
    g.drawFlags = kDrawTextBox | kDrawFill | kDrawOutline | (rounded ? kDrawRounded | kDrawShadow : 0);
    // Looking up "Solid" needs the style tables, so the configuration must be loaded before this
    // is called.
    g.line = {kInk, static_cast<std::int16_t>(*StyleFindLine("Solid")), 20, 0};
    g.fill = {kLabelBox, kColourNone, static_cast<std::int16_t>(*StyleFindFill("Solid")), 100};
    // Shadow and corner values are always filled in, but the flags above switch them on only for a
    // rounded box.
    g.shadow = {ClrExplicit(150, 150, 150), 40, -40};
    g.rect = {20, 40, 1};
    g.text = attr;
    // The symbol part is left out because g holds only defaults for it.
    SGrafSetAttr(g, kPartAll & ~kPartSymbol);
    SGrafDrawText(text, {x, y});
}

class StyleSheet : public GrafTest
{
};

TEST_F(StyleSheet, DrawsEveryFillLineStyleAndSymbol)
{
    ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
    const StyleTables& t = StyleTablesCurrent();
    DrawSheet sheet(kWidth, kHeight, std::nullopt, kPagePerPixel);
    const TextAttr small = Text(kSmall), heading = Text(kHeading);
    // Found by name, so the sheet does not depend on the position of the style in the
    // configuration.
    const std::int16_t solid = static_cast<std::int16_t>(*StyleFindLine("Solid"));
    int inkedFills = 0;

    Label(heading, 20, kHeight - 14, "Fills");
    // Eight fills to a row, in cells of 196 by 110 pixels. Fill 10 is in column 2 of row 1, at x =
    // 20 + 2 * 196 = 412 and y = 1630 - 140 - 110 = 1380.
    for (int i = 0; i < t.UserFillCount(); ++i) {
        const int col = i % 8, row = i / 8;
        const int x = 20 + col * 196, y = kHeight - 140 - row * 110;
        // The fill and outline of a style record, drawn as a shape.
        GraphicAttr g;
        g.drawFlags = kDrawFill | kDrawOutline;
        g.fill = {kFillInk, kPaper, static_cast<std::int16_t>(i), 100};
        g.line = {kInk, solid, 10, 0};
        // A fill counts only if its attributes were accepted and the resulting fill is valid.
        inkedFills += SGrafSetAttr(g, kPartFill | kPartLine) != 0 && SGrafFillValid() ? 1 : 0;
        SGrafDrawShape(Box(x, y, x + 170, y + 80), nullptr);
        // The label hangs below its cell because text is anchored at the top left. User styles
        // follow the built-in ones in the table, so the name needs the offset while the attribute
        // takes i itself.
        Label(small, x, y - 4,
              std::to_string(i) + " " + t.fills[static_cast<std::size_t>(i + kBuiltinFills)].name);
    }
    EXPECT_GE(inkedFills, t.UserFillCount() - 1); // all but "None"

    // Leaves room for four rows, or 32 fills; a 33rd would run into the heading of the line
    // styles.
    const int linesTop = kHeight - 140 - 4 * 110 - 20;
    Label(heading, 20, linesTop + 20, "Line styles");
    for (int i = 0; i < t.UserLineCount(); ++i) {
        const int col = i % 4, row = i / 4;
        const int x = 20 + col * 395, y = linesTop - 40 - row * 62;
        const std::vector<MapPoint> zig{{x, y}, {x + 90, y + 18}, {x + 200, y - 4}, {x + 340, y + 14}};
        SGrafSetLineAttr({kInk, static_cast<std::int16_t>(i), 20, 0});
        SGrafStyledLines(ShapeFromParts(std::span<const std::vector<MapPoint>>(&zig, 1)), false);
        Label(small, x, y - 12,
              std::to_string(i) + " " + t.lines[static_cast<std::size_t>(i + kBuiltinLines)].name);
    }
    // Six rows of four line styles fit above; a 25th style would be drawn over the arrow line.
    const int arrowY = linesTop - 40 - 6 * 62;
    ASSERT_EQ(SGrafSetLineAttr({ClrExplicit(170, 30, 30), solid, 20, kLineArrowEnd | kLineArrowStart}), 1);
    SGrafLine({20, arrowY}, {360, arrowY + 10});
    Label(small, 20, arrowY - 12, "Solid with arrowheads");

    const int symbolsTop = arrowY - 40;
    Label(heading, 20, symbolsTop, "Symbols (codes 33 to 212)");
    std::vector<MapPoint> centres;
    // 30 symbols to a row; the 180 codes named in the heading fill six rows, the same six that
    // textY allows for.
    for (int code = kSymbolFirstCode; code <= kSymbolLastCode; ++code) {
        const int i = code - kSymbolFirstCode, col = i % 30, row = i / 30;
        const int cx = 40 + col * 52, cy = symbolsTop - 40 - row * 56;
        ASSERT_EQ(SGrafSetSymbolAttr({kInk, 0, static_cast<std::int16_t>(code), kSymbolSize}), 1);
        MapPoint at{cx, cy};
        SGrafDrawSymbol(at);
        centres.push_back({cx, cy});
        // The label starts 19 pixels below the centre. The check further down looks only 15 pixels
        // around it, so a label cannot pass for the ink of a missing symbol.
        Label(small, cx - 10, cy - 19, std::to_string(code));
    }

    // Text: rotated, boxed (plain, and rounded with a shadow), on several lines, and all at once.
    const int textY = symbolsTop - 40 - 6 * 56 - 10;
    Label(heading, 20, textY, "Text");
    Label(Text(1800, "DejaVu Serif", 30), 40, textY - 170, "Rotated thirty degrees");
    BoxedLabel(heading, 450, textY - 50, "Boxed label", false);
    BoxedLabel(heading, 450, textY - 140, "Rounded, with a shadow", true);
    Label(heading, 820, textY - 50, "A text of\nthree lines,\nleft aligned");
    BoxedLabel(Text(kHeading, "DejaVu Sans", 15), 1120, textY - 90, "Turned with its box,\non two lines",
               false);

    // Every symbol inked its cell, and only there.
    const BitmapHandle bitmap = sheet.Close();
    // Each window is 31 pixels square, the symbol's 30 pixels around its centre, and centres are
    // 52 and 56 pixels apart, so neighbouring windows never overlap.
    for (std::size_t i = 0; i < centres.size(); ++i) {
        int inked = 0;
        for (int dy = -15; dy <= 15; ++dy)
            for (int dx = -15; dx <= 15; ++dx)
                inked += sheet.Inked(centres[i].x + dx, centres[i].y + dy) ? 1 : 0;
        EXPECT_GT(inked, 4) << "code " << i + kSymbolFirstCode;
    }
    EXPECT_TRUE(BitmapSavePng(bitmap, std::string(TAVOR_SYSTEM_DIR) + "/../../style-sheet.png"));
}

} // namespace
