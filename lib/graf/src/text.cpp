// Text and symbols: fonts from text attributes, the layout of a text around its anchor, drawing
// texts of several lines and symbols, and their sizes.
//
// Positions are carried in 64 bits from the page to the device, so a text or symbol far outside
// the window stays outside it instead of wrapping at 16 bits back into view.
#include "graf/text.h"

#include "graf/connect.h"
#include "graf/pagevars.h"
#include "graf/primitives.h"
#include "graf/shapes.h"
#include "graf/symbols.h"
#include "graf/transform.h"
#include "platform/font.h"
#include "state.h"
#include "surface.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Turns text and symbol attributes into a font and sizes, measures and lays out text, and draws
// texts and symbols on the connected DC. SGrafSetTextAttr and SGrafSetSymbolAttr fill a shared
// TextState with the font, its metrics and the symbol size, and mark their part valid or not; the
// drawing functions refuse an invalid part, so the attributes must be set first. SGrafLayoutText
// works in page units around an anchor, and SGrafDrawText takes its positions on to the device.
// SGrafFreeFontObjects drops the font and size, after which the setters build them anew.
constexpr double kDegToRad = 0.017453292519943295;
// Start values for the running minimum and maximum in SGrafLayoutText, far enough out that the
// first line's position and width replace them.
constexpr std::int32_t kLeftStart = 2147483646;
constexpr std::int32_t kWidestStart = -2147483647;

TextState& X()
{
    return Graf().text;
}

// Angles are held as degrees times 65536, so 2949120 is 45 degrees.
double Degrees(std::int32_t fixed)
{
    return fixed / 65536.0;
}

// The result is cut to 16 bits, the range of VDC, whereas VdcToDeviceHeight keeps all 32.
std::int32_t PageToVdcHeight(std::int32_t page)
{
    std::int32_t cell[1] = {page};
    SGrafCvtHeights(cell, 0, kCvtPageToVdc);
    return static_cast<std::int16_t>(cell[0]);
}

std::int32_t VdcToDeviceHeight(std::int32_t vdc)
{
    std::int32_t cell[1] = {vdc};
    SGrafCvtHeights(cell, 0, kCvtVdcToDevice);
    return cell[0];
}

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -2147483647, 2147483647));
}

/// A page point on the device, without the 16-bit wrap of VDC.
std::pair<double, double> PageToDevice(MapPoint p)
{
    const ElementTransform& page = SGrafElement(kElemPageView);
    const ElementTransform& device = SGrafElement(kElemDevice);
    // The 64-bit VDC value is clamped, not wrapped, before the second transform, so a far point
    // stays far away on the same side.
    const std::int64_t vx = SGrafForwardWideX(page, p.x), vy = SGrafForwardWideY(page, p.y);
    return {double(SGrafForwardWideX(device, Clamp32(vx))), double(SGrafForwardWideY(device, Clamp32(vy)))};
}

// Not a test of visibility: it keeps coordinates small enough for the later casts to 32 bits, and
// a NaN fails it as well.
bool OnDevice(double x, double y)
{
    constexpr double kLimit = 1 << 30;
    return std::abs(x) < kLimit && std::abs(y) < kLimit;
}

// Clearing the handle keeps the font from being deleted twice and tells SGrafSetTextAttr that
// there is none.
void DeleteTextFont()
{
    TextState& t = X();
    if (t.textFont)
        FontDelete(t.textFont);
    t.textFont = {};
}

// Tries the requested face, then the fallback face with the same height, weight and angle, and
// takes the default font when both fail.
FontHandle MakeFont(FontSpec spec)
{
    FontHandle font = FontCreate(spec);
    if (!font) {
        spec.face = kTextFallbackFace;
        font = FontCreate(spec);
    }
    return font ? font : FontDefault();
}

/// The line height of the layout ("W") and a line's width, in page units.
MapPoint PageSize(std::string_view text)
{
    return SGrafTextPageSize(text.empty() ? std::string_view{} : text);
}

void DrawDeviceDot(double x, double y, Rgb colour)
{
    // Rounding down rather than towards zero keeps positions just left of or below the origin off
    // pixel 0: -0.5 becomes -1.
    DcDot(SGrafGetDC(), {static_cast<std::int32_t>(std::floor(x)), static_cast<std::int32_t>(std::floor(y))},
          colour, SGrafCurrentPen().raster);
}

/// A symbol as a filled disc of its cell.
} // namespace

int SGrafSetTextAttr(const TextAttr& text)
{
    GraphicAttr& current = Graf().attr.current;
    // The font must exist as well as the attributes match, so that the same attributes build a new
    // font after SGrafFreeFontObjects.
    if (text == current.text && X().textFont)
        return 1;
    current.text = text;
    if (!SGrafNeedDC("SGrafSetTextAttr")) {
        SGrafSetPartValid(kPartText, false);
        return 0;
    }
    const ColourValue colour{text.colour};
    if (!SGrafColorVisible(colour)) {
        SGrafSetPartValid(kPartText, false);
        return 0;
    }
    // The old font goes before the height is checked, so a text too small to show leaves no font
    // behind, and a repeated call does not take the early return above.
    DeleteTextFont();
    const std::int32_t height = PageToVdcHeight(PointsToPage(text.size));
    if (height <= 0) {
        SGrafSetPartValid(kPartText, false);
        return 0;
    }
    FontSpec spec;
    spec.face = text.face;
    // A height of at least one VDC unit can still shrink to 0 on the device, so one device unit is
    // the least asked for.
    spec.height = std::max(1, VdcToDeviceHeight(height));
    spec.weight = (text.style1 & kTextStyle1Bold) != 0 ? 700 : 400;
    spec.italic = (text.style1 & kTextStyle1Flag) != 0;
    spec.underline = (text.style2 & 0x01) != 0;
    spec.strikeOut = (text.style2 & kTextStyle2Flag) != 0;
    // The font takes its angle in tenths of a degree: 30 degrees becomes 300.
    spec.angle = static_cast<int>(std::lround(Degrees(text.rotation) * 10));
    TextState& t = X();
    t.textFont = MakeFont(spec);
    t.textHeight = height;
    const auto info = FontGetInfo(t.textFont);
    // Without font metrics the whole height counts as ascent and the descent as 0, which
    // SGrafDrawText uses to find the top of a line.
    t.ascent = info ? info->ascent : spec.height;
    t.descent = info ? info->descent : 0;
    DcSetFont(SGrafGetDC(), t.textFont);
    SGrafSetTextColor(colour);
    t.symbolLast = false;
    SGrafSetPartValid(kPartText, true);
    return 1;
}

int SGrafSetSymbolAttr(const SymbolAttr& symbol)
{
    GraphicAttr& current = Graf().attr.current;
    // SGrafFreeFontObjects sets the size to -1, so equal attributes are then worked through again
    // instead of returning here.
    if (symbol == current.symbol && X().symbolSize >= 0)
        return 1;
    current.symbol = symbol;
    TextState& t = X();
    if (!SGrafColorVisible(symbol.colour)) {
        SGrafSetPartValid(kPartSymbol, false);
        return 0;
    }
    if (!SGrafNeedDC("SGrafSetSymbolAttr")) {
        SGrafSetPartValid(kPartSymbol, false);
        return 0;
    }
    std::int32_t size = PageToVdcHeight(symbol.size);
    if (symbol.number < 0 || symbol.number > 255) {
        SGrafSetPartValid(kPartSymbol, false);
        return 0;
    }
    if (size < 1)
        size = 1;
    // A symbol of one unit is drawn as a dot. This branch also replaces the current line
    // attributes with the symbol's colour and a thin line, so a caller that needs its own line
    // must set it again.
    if (size == 1) {
        SGrafSetLineAttr(LineAttr{symbol.colour, 1, 1, 0});
        setlnwidth(1);
        SGrafSetLineColor(symbol.colour);
    }
    t.symbolSize = size;
    t.symbolLast = true;
    SGrafSetPartValid(kPartSymbol, true);
    return 1;
}

// Returns 0 on every path, so the result does not tell whether anything was drawn. Once the checks
// have passed, `point` is overwritten with its VDC position.
int SGrafDrawSymbol(MapPoint& point)
{
    if (!SGrafNeedDC("SGrafDrawSymbol"))
        return 0;
    const SymbolAttr& symbol = SGrafCurrentAttr().symbol;
    if (symbol.number > 255 || !SGrafSymbolValid())
        return 0;
    TextState& t = X();
    t.symbolLast = true;
    const ElementTransform& e = SGrafCurrentTransform();
    const std::int64_t vx = SGrafForwardWideX(e, point.x), vy = SGrafForwardWideY(e, point.y);
    // The caller gets the position cut to 16 bits while the drawing goes on with the wide values:
    // a vx of 70000 is reported as 4464 but drawn at 70000, outside the window.
    point = {static_cast<std::int16_t>(vx), static_cast<std::int16_t>(vy)};
    const ElementTransform& device = SGrafElement(kElemDevice);
    const double dx = double(SGrafForwardWideX(device, Clamp32(vx)));
    const double dy = double(SGrafForwardWideY(device, Clamp32(vy)));
    if (!OnDevice(dx, dy))
        return 0;
    const Rgb colour = ClrToRgb(symbol.colour);
    // The size is in VDC units, so a dot is chosen by the size on the page view and not by the
    // pixels it would cover.
    if (t.symbolSize <= 1) {
        DrawDeviceDot(dx, dy, colour);
        return 0;
    }
    const double size = VdcToDeviceHeight(t.symbolSize);
    GrafPaintSymbol(symbol.number, {static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)},
                    std::max(1.0, size), Degrees(symbol.rotation), colour);
    return 0;
}

// Measures with the text font, selected again first so that the result does not depend on the font
// the DC holds at the time. On false, `width` and `height` are left as they were, which is why the
// callers here start them at 0.
bool TextStrVDCSize(std::string_view text, std::int32_t& width, std::int32_t& height)
{
    if (!SGrafNeedDC("TextStrVDCSize"))
        return false;
    if (X().textFont)
        DcSetFont(SGrafGetDC(), X().textFont);
    const TextExtent extent = DcGetTextExtent(SGrafGetDC(), text);
    std::int32_t cells[2] = {extent.width, extent.height};
    // Each converter gets a span of one cell, so that the width goes through the x scale and the
    // height through the y scale.
    SGrafCvtWidths(std::span(cells, 1), 0, kCvtDeviceToVdc);
    SGrafCvtHeights(std::span(cells + 1, 1), 0, kCvtDeviceToVdc);
    width = static_cast<std::int16_t>(cells[0]);
    height = static_cast<std::int16_t>(cells[1]);
    return true;
}

// The cell is a square with the current symbol size as its side, so `number` only decides between
// that size and 0. A number outside 0 to 255 still returns true.
bool SymbolVDCSize(int number, std::int32_t& width, std::int32_t& height)
{
    if (!SGrafNeedDC("SymbolVDCSize"))
        return false;
    if (number < 0 || number > 255) {
        width = height = 0;
        return true;
    }
    width = height = std::max(1, X().symbolSize);
    return true;
}

MapPoint SGrafSymbolWorldSize(int number)
{
    std::int32_t w = 0, h = 0;
    if (!SGrafHasDC()) {
        SGrafMisuse("Called SGrafSymbolWorldSize while no DC");
        return {};
    }
    SymbolVDCSize(number, w, h);
    std::int32_t cw[1] = {w}, ch[1] = {h};
    SGrafCvtWidths(cw, 0, kCvtVdcToWorld);
    SGrafCvtHeights(ch, 0, kCvtVdcToWorld);
    return {cw[0], ch[0]};
}

MapPoint SGrafTextWorldSize(std::string_view text)
{
    // Sizes the text as it will be drawn, after expansion, whereas SGrafTextPageSize measures what
    // it is given.
    const std::string expanded = PvExpandString(text);
    std::int32_t w = 0, h = 0;
    TextStrVDCSize(expanded, w, h);
    std::int32_t cw[1] = {w}, ch[1] = {h};
    SGrafCvtWidths(cw, 0, kCvtVdcToWorld);
    SGrafCvtHeights(ch, 0, kCvtVdcToWorld);
    return {cw[0], ch[0]};
}

// Does not expand the text: the layout calls this for lines that SGrafDrawText and
// SGrafTextBoxCorners have already expanded.
MapPoint SGrafTextPageSize(std::string_view text)
{
    std::int32_t w = 0, h = 0;
    TextStrVDCSize(text, w, h);
    std::int32_t cw[1] = {w}, ch[1] = {h};
    SGrafCvtWidths(cw, 0, kCvtVdcToPage);
    SGrafCvtHeights(ch, 0, kCvtVdcToPage);
    return {cw[0], ch[0]};
}

void SGrafSymbolHalfExtent(int number, std::array<std::int32_t, 2>& xs, std::array<std::int32_t, 2>& ys)
{
    std::int32_t w = 0, h = 0;
    SymbolVDCSize(number, w, h);
    // Both halves are negative, which makes the first entry of each result the low side and the
    // second the high side.
    double a = -w / 2.0, b = -h / 2.0;
    const std::int32_t rotation = SGrafCurrentAttr().symbol.rotation;
    if (rotation != 0) {
        // The half extents of the turned cell. The turned offset of the cell's corner, which a
        // glyph drawn from its corner would start at, is no extent: at 45 degrees its x is 0, and
        // a turned symbol's box (a drawing object's bounds) had no width.
        const double theta = Degrees(rotation) * kDegToRad;
        const double c = std::abs(std::cos(theta)), s = std::abs(std::sin(theta));
        // With the absolute sine and cosine both terms have the same sign and add up. A cell of 10
        // by 10 at 45 degrees has a half extent of 7.07, against 5 unturned.
        const double turnedA = a * c + b * s, turnedB = a * s + b * c;
        a = turnedA;
        b = turnedB;
    }
    // Subtracting 0.5 and truncating rounds a negative value to the nearest whole, halves away
    // from zero: -5 stays -5, -7.07 gives -7 and -4.5 gives -5.
    const auto x = static_cast<std::int32_t>(std::trunc(a - 0.5));
    const auto y = static_cast<std::int32_t>(std::trunc(b - 0.5));
    xs = {x, -x};
    ys = {y, -y};
    SGrafCvtWidths(xs, 0, kCvtVdcToPage);
    SGrafCvtHeights(ys, 0, kCvtVdcToPage);
}

// Returns the text before the next newline and moves the cursor past it. A closing newline adds no
// empty line: "a\n" gives one line, while "\na" gives an empty one and then "a". The lines are
// views into the caller's text, which must outlive them.
std::optional<std::string_view> SGrafNextLine(std::string_view& cursor)
{
    if (cursor.empty())
        return std::nullopt;
    const std::size_t end = cursor.find('\n');
    const std::string_view line = cursor.substr(0, end);
    cursor = end == std::string_view::npos ? cursor.substr(cursor.size()) : cursor.substr(end + 1);
    return line;
}

// Returns one position per line in page units, each at the left end of its line, and fills `box`,
// when given, with the corners left bottom, left top, right top, right bottom. The source must
// already be expanded, and whatever lies beyond kTextLayoutMax is ignored.
std::vector<MapPoint> SGrafLayoutText(std::string_view source, MapPoint anchor, TextBox* box)
{
    const std::string_view text = source.substr(0, std::min(source.size(), kTextLayoutMax));
    const TextAttr& attr = SGrafCurrentAttr().text;
    const bool multi = text.find('\n') != std::string_view::npos;
    std::vector<std::string_view> lines;
    std::int32_t h = 0;
    if (multi) {
        // Lines of a multi-line text share the height of "W", so that they are evenly spaced
        // whatever they contain.
        h = PageSize("W").y;
        std::string_view cursor = text;
        while (auto line = SGrafNextLine(cursor))
            lines.push_back(*line);
    } else {
        lines.push_back(text);
        h = PageSize(text).y;
    }
    const auto n = static_cast<std::int32_t>(std::max<std::size_t>(lines.size(), 1));
    // Offset and spacing are in hundredths of a point, and 7200 of them (72 points) make 1000 page
    // units; the division truncates.
    const std::int32_t r = attr.offset * 10 / 72;
    const std::int32_t s = attr.lineSpacing * 10 / 72;
    // Shift of the first line from the anchor: up by the offset by default, down by it for top
    // alignment. For middle, three lines with h 100 and s 20 start at 120 and follow at 0 and
    // -120, while a single line sits at -50.
    std::int32_t v = r;
    if (attr.vertical == kTextMiddle)
        v = multi ? static_cast<std::int16_t>(n / 2) * (h + s) : -h / 2;
    else if (attr.vertical == kTextTop)
        v = -r;
    std::vector<MapPoint> positions;
    std::int32_t left = kLeftStart, widest = kWidestStart;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string_view line =
            i < static_cast<std::int32_t>(lines.size()) ? lines[i] : std::string_view{};
        // An empty line among several counts as wide as a "W", so it also takes part in the left
        // edge and the widest line.
        const std::int32_t w = PageSize(multi && line.empty() ? std::string_view("W") : line).x;
        std::int32_t dx = r;
        if (attr.horizontal == kTextCentred)
            dx = -w / 2;
        else if (attr.horizontal == kTextBeforeAnchor)
            dx = -r - w;
        // Page y grows upwards, so each further line lies one height and one spacing lower.
        const MapPoint p{anchor.x + dx, anchor.y + v - (s + h) * i};
        positions.push_back(p);
        left = std::min(left, p.x);
        widest = std::max(widest, w);
    }
    if (box != nullptr) {
        const std::int32_t padX = h * 20 / 100, padY = h * 5 / 100;
        const std::int32_t firstY = positions.front().y, lastY = positions.back().y;
        // By default positions are baselines, and the box takes 20 percent of the height below the
        // last and 80 percent above the first. The cases below shift it for positions that are a
        // line's bottom or top.
        std::int32_t bottom = lastY - h * 20 / 100, top = firstY + h * 80 / 100;
        if (attr.vertical == kTextMiddle || attr.vertical == kTextBottom) {
            bottom = lastY;
            top = firstY + h;
        } else if (attr.vertical == kTextTop) {
            bottom = lastY - h;
            top = firstY;
        }
        const std::int32_t l = left - padX - attr.marginLeft;
        // Lines either start together or the widest starts furthest left, so the leftmost start
        // plus the greatest width is the right edge in every alignment.
        const std::int32_t rr = left + widest + padX + attr.marginRight;
        const std::int32_t b = bottom - attr.marginBottom - padY;
        const std::int32_t t = top + padY + attr.marginTop;
        *box = {MapPoint{l, b}, MapPoint{l, t}, MapPoint{rr, t}, MapPoint{rr, b}};
    }
    // Everything is laid out level and then turned about the anchor, so the box keeps its fit
    // around the lines but its corners no longer form an upright rectangle.
    if (attr.rotation != 0) {
        const double theta = Degrees(attr.rotation) * kDegToRad;
        SGrafRotatePoints(positions, theta, anchor);
        if (box != nullptr)
            SGrafRotatePoints(*box, theta, anchor);
    }
    return positions;
}

// Returns 0 on every path, drawn or not. The text is drawn line by line at the positions from
// SGrafLayoutText, over its box when one is wanted.
int SGrafDrawText(std::string_view text, MapPoint anchor)
{
    if (!SGrafNeedDC("SGrafDrawText"))
        return 0;
    TextState& t = X();
    if (t.textFont)
        DcSetFont(SGrafGetDC(), t.textFont);
    t.symbolLast = false;
    if (!SGrafTextValid())
        return 0;
    const MapPoint page = SGrafWindowToViewport(anchor);
    SGrafCoordModeScope mode(kCoordPage);
    // Cut to the limit that the layout uses, so that the loop below splits the same text and each
    // line meets its own position.
    const std::string expanded = PvExpandString(text).substr(0, kTextLayoutMax);
    const bool boxed =
        SGrafTextBoxOn() && (SGrafOutlineOn() || SGrafRoundedOn() || SGrafFillOn() || SGrafShadowOn());
    TextBox box{};
    const std::vector<MapPoint> positions = SGrafLayoutText(expanded, page, boxed ? &box : nullptr);
    // The box comes first, since its fill would otherwise cover the text.
    if (boxed)
        SGrafDrawRect(box);
    const TextAttr& attr = SGrafCurrentAttr().text;
    const double theta = Degrees(attr.rotation) * kDegToRad;
    // The layout gives each line's baseline, bottom or top; the device draws from the top left.
    double up = t.ascent;
    if (attr.vertical == kTextMiddle || attr.vertical == kTextBottom)
        up = t.ascent + t.descent;
    else if (attr.vertical == kTextTop)
        up = 0;
    std::string_view cursor = expanded;
    std::size_t i = 0;
    while (auto line = SGrafNextLine(cursor)) {
        if (i >= positions.size())
            break;
        auto [x, y] = PageToDevice(positions[i++]);
        // The step follows the turned text's own upward direction: at 0 degrees it only raises y,
        // at 90 degrees it only moves x to the left.
        x += -up * std::sin(theta);
        y += up * std::cos(theta);
        // The position has already been used up at this point, so a skipped line still keeps its
        // place and the next ones do not move up.
        if (!OnDevice(x, y) || line->empty())
            continue;
        DcMoveTo(SGrafGetDC(),
                 {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))});
        DcTextOut(SGrafGetDC(), *line);
    }
    return 0;
}

// The missing font and the size of -1 defeat the early returns of the two attribute setters, so
// the next call to each builds its state again.
void SGrafFreeFontObjects()
{
    DeleteTextFont();
    X().symbolSize = -1;
}

int SGrafFacadeReady()
{
    return 1;
}

// Sets up a text together with its box: it replaces the current line and fill attributes as the
// box colours require, sets the draw flags, and returns what SGrafSetTextAttr returns for the
// font.
int SGrafMakeTextAttr(double points, ColourValue textColour, ColourValue boxFill, ColourValue boxLine,
                      bool styleA, bool styleB, std::uint8_t horizontal, std::uint8_t vertical,
                      double rotationDegrees, double offsetPoints)
{
    TextAttr text;
    text.style1 = styleA ? kTextStyle1Flag : 0;
    text.style2 = styleB ? kTextStyle2Flag : 0;
    text.face = kFacadeFace;
    text.colour = textColour.value;
    text.rotation = static_cast<std::int32_t>(std::trunc(65536 * rotationDegrees));
    // Points become hundredths, 12.5 giving 1250. Size and offset are stored in 16 unsigned bits,
    // so both must lie between 0 and 655.35 points.
    text.size = static_cast<std::uint16_t>(std::trunc(100 * points));
    text.offset = static_cast<std::uint16_t>(std::trunc(100 * offsetPoints));
    text.horizontal = horizontal;
    text.vertical = vertical;
    std::uint16_t flags = 0;
    if (SGrafColorVisible(boxLine) || SGrafColorVisible(boxFill)) {
        // A visible line alone gives an outline, a visible fill alone gives a fill without one,
        // and both give both.
        if (!SGrafColorVisible(boxFill)) {
            SGrafSetLineAttr(LineAttr{boxLine, 1, 10, 0});
            flags = kDrawOutline;
        } else {
            flags = kDrawFill;
            if (SGrafColorVisible(boxLine)) {
                SGrafSetLineAttr(LineAttr{boxLine, 1, 10, 0});
                flags = kDrawFill | kDrawOutline;
            }
            SGrafSetFillAttr(FillAttr{boxFill, boxFill, 1, kDensityFull});
        }
    }
    // Set even when both colours are invisible, so that the flags of an earlier boxed text do not
    // carry over.
    SGrafSetDrawFlags(flags);
    return SGrafSetTextAttr(text);
}

int SGrafDrawTextAt(std::string_view text, MapPoint point)
{
    return SGrafDrawText(text, point);
}

// Counts only lines with text in them, unlike the layout, which also gives empty lines a place:
// "a\n\nb" counts as 2. The widest line is copied into `info`, so it outlives `text`.
int SGrafCountTextLines(TextBlockInfo& info, std::string_view text)
{
    info = TextBlockInfo{};
    std::int32_t widest = -1;
    std::size_t start = 0;
    // The last line ends at the text's size, which puts the next start one past it and ends the
    // loop; an empty text is looked at once and counts nothing.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty()) {
            ++info.lines;
            std::int32_t w = 0, h = 0;
            TextStrVDCSize(line, w, h);
            // Starting from -1 lets a line of zero width be recorded, and among equally wide lines
            // the first is kept.
            if (w > widest) {
                widest = w;
                info.widest = std::string(line);
            }
        }
        start = end + 1;
    }
    return info.lines;
}

MapPoint SGrafTextBlockSize(std::string_view text)
{
    if (text.find('\n') == std::string_view::npos)
        return SGrafTextWorldSize(text);
    TextBlockInfo info;
    SGrafCountTextLines(info, text.substr(0, std::min(text.size(), kTextLayoutMax)));
    MapPoint size = SGrafTextWorldSize(info.widest);
    // The height is that of one line times the count, so three lines of 20 give 60; line spacing
    // and empty lines add nothing.
    size.y *= info.lines;
    return size;
}

std::int32_t SGrafTextBoxCorners(std::string_view text, MapPoint anchor, std::array<MapPoint, 4>& corners)
{
    const std::string expanded = PvExpandString(text);
    TextBox box{};
    SGrafLayoutText(expanded, SGrafWindowToViewport(anchor), &box);
    // The layout's corners start at the left bottom, these at the left top, followed by right top,
    // right bottom and left bottom. The result is the y of that last corner, in page units and
    // after any rotation.
    corners = {box[1], box[2], box[3], box[0]};
    return corners[3].y;
}

int SGrafMakeSymbolAttr(int number, double points, ColourValue colour, double rotationDegrees)
{
    SymbolAttr symbol;
    symbol.colour = colour;
    symbol.rotation = static_cast<std::int32_t>(std::trunc(rotationDegrees * 65536));
    symbol.number = static_cast<std::int16_t>(number);
    // Points are cut to whole ones before the conversion to page units: 12.9 becomes 12, and 12000
    // / 72 gives 166.
    symbol.size = static_cast<std::uint16_t>(static_cast<std::int32_t>(std::trunc(points)) * 1000 / 72);
    return SGrafSetSymbolAttr(symbol);
}

// Takes the point by value, so the caller's copy survives the overwriting that SGrafDrawSymbol
// does.
int SGrafDrawSymbolAt(MapPoint point)
{
    return SGrafDrawSymbol(point);
}

ColourValue SGrafDefaultColor()
{
    return ColourValue{0x1000044F};
}
