// The style samples of the pickers and previews, drawn through the graphics layer.
#include "shell/stylesamples.h"

#include "graf/sample.h"
#include "graf/styles.h"
#include "platform/colour.h"
#include "platform/stylepicker.h"
#include "qel/message.h"
#include "sys/stylelib.h"

namespace {

// Lists, names and draws the sample fills, lines and symbols that a style picker offers.
// StyleSamplesInstall hands the picker four callbacks, and each of them turns the picker's kind
// into a number and calls the matching function here. The draw callback packs its arguments into a
// StyleSampleRecord for StyleDrawSample, where DrawFirst chooses the drawing from the record's
// flags and a frame may follow. Counts and names come from the current style tables and library at
// the time of the call, so nothing is cached here.
constexpr int kFirstSymbol = 32;
constexpr int kSkippedSymbol = 127;
/// The default colours of plain samples.
constexpr ColourValue kSampleForeground = kColourBlack;
constexpr ColourValue kSampleBackground = kColourWhite;
constexpr std::int16_t kSampleLineWidth = 2;
constexpr int kFillOutlineInset = 8;
constexpr int kSymbolMargin = 5;

// Works in device coordinates with y growing upward, so ymin is the bottom edge. Nothing is
// clamped: a rectangle narrower than the two insets together comes out with xmin beyond xmax.
DeviceRect Inset(const DeviceRect& r, int left, int bottom, int right, int top)
{
    return {r.xmin + left, r.ymin + bottom, r.xmax - right, r.ymax - top};
}

void Frame(DcHandle dc, const DeviceRect& r)
{
    // The hollow brush matters because the sample is already on the screen when the frame is
    // drawn; a filled rectangle would cover it.
    DcSetPen(dc, Pen{PenStyle::Solid, kRgbBlack, 1});
    Brush hollow;
    hollow.style = BrushStyle::Hollow;
    DcSetBrush(dc, hollow);
    DcRectangle(dc, Inset(r, 2, 2, 2, 2), ShapePartsMode::Outline);
}

// Tests the flags in a fixed order and returns at the first match, so a record with both
// kSampleFill and kSampleLine gets just the box. The result is that of the graphics layer; the
// numbers text and a record with none of these flags give 0.
int DrawFirst(const StyleSampleRecord& r)
{
    GraphicAttr style;
    if ((r.flags & kSampleFill) != 0) {
        style.drawFlags = kDrawFill;
        style.fill = {kSampleForeground, kSampleBackground, static_cast<std::int16_t>(r.fillStyle),
                      kDensityFull};
        // Device y grows upward: 2 pixels inside at the top, 4 at the bottom.
        return SGrafDrawSample(r.dc, Inset(r.item, 3, 4, 3, 2), SampleShape::Box, style);
    }
    if ((r.flags & kSampleLine) != 0) {
        // The width is a fixed number of pixels turned into page units for this DC. The
        // kSampleLineRecord branch below passes the record's size on unconverted, so there it must
        // already be in the unit of the line attribute.
        style.line = {kSampleForeground, static_cast<std::int16_t>(r.style),
                      static_cast<std::int16_t>(SGrafPixelsToPage(r.dc, kSampleLineWidth)), 0};
        return SGrafDrawSample(r.dc, Inset(r.item, 2, 0, 2, 0), SampleShape::Line, style);
    }
    if ((r.flags & kSampleSymbol) != 0) {
        style.symbol = {kSampleForeground, 0, static_cast<std::int16_t>(r.style), 0};
        const DeviceRect box = r.item;
        // Leaves 5 pixels of the height free: a box 20 high gives a symbol of 15. A box 4 high
        // would give -1, which would wrap to a huge number in the unsigned size, hence the lower
        // limit of 1.
        const int h = std::max(1, box.ymax - box.ymin - kSymbolMargin);
        style.symbol.size = static_cast<std::uint16_t>(SGrafPixelsToPage(r.dc, h));
        return SGrafDrawSample(r.dc, box, SampleShape::SymbolSize, style);
    }
    if ((r.flags & kSampleFillOutline) != 0) {
        style.drawFlags = kDrawFill | kDrawOutline;
        style.line = {ColourValue{r.colour}, static_cast<std::int16_t>(r.style),
                      static_cast<std::int16_t>(r.size), static_cast<std::uint16_t>(r.lineFlags)};
        style.fill = {ColourValue{r.fillFore}, ColourValue{r.fillBack},
                      static_cast<std::int16_t>(r.fillStyle), kDensityFull};
        // The samples made from a record's own colours and size use the control rectangle, not the
        // item one. With 8 pixels off each side, a control of 100 by 40 leaves a box of 84 by 24.
        const DeviceRect box =
            Inset(r.control, kFillOutlineInset, kFillOutlineInset, kFillOutlineInset, kFillOutlineInset);
        return SGrafDrawSample(r.dc, box, SampleShape::Box, style);
    }
    if ((r.flags & kSampleLineRecord) != 0) {
        style.line = {ColourValue{r.colour}, static_cast<std::int16_t>(r.style),
                      static_cast<std::int16_t>(r.size), static_cast<std::uint16_t>(r.lineFlags)};
        return SGrafDrawSample(r.dc, Inset(r.control, 2, 0, 2, 0), SampleShape::Line, style);
    }
    if ((r.flags & kSampleNumbers) != 0) {
        const std::string text = MsgFormat("c=%ld / s=%ld / z=%ld", static_cast<long>(r.colour),
                                           static_cast<long>(r.style), static_cast<long>(r.size));
        DcSetTextColour(r.dc, kRgbBlack);
        // Two pixels in from the left and two below the top, as ymax is the upper edge.
        DcMoveTo(r.dc, {r.item.xmin + 2, r.item.ymax - 2});
        DcTextOut(r.dc, text);
        return 0;
    }
    return 0;
}

// The plain cast holds as long as the DlgStyleKind values equal the kStyleKind numbers, which the
// functions below compare against.
std::uint16_t KindOf(DlgStyleKind kind)
{
    return static_cast<std::uint16_t>(kind);
}

} // namespace

// An unknown kind gives -1, while a negative count from the tables becomes 0; StyleCodes returns
// an empty list for both.
int StyleCount(std::uint16_t kind)
{
    switch (kind) {
    case kStyleKindFill:
        return std::max(StyleTablesCurrent().UserFillCount(), 0);
    case kStyleKindLine:
        return std::max(StyleTablesCurrent().UserLineCount(), 0);
    case kStyleKindSymbol:
        return kStyleSymbolCount;
    default:
        return -1;
    }
}

std::string StyleName(std::uint16_t kind, std::int32_t number)
{
    const char* format = kind == kStyleKindFill   ? "Fill%ld"
                         : kind == kStyleKindLine ? "Line%ld"
                                                  : "Symbol%ld";
    return MsgFormat(format, static_cast<long>(number));
}

namespace {

/// The library's name of the symbol drawn by a character; empty when no symbol of the library is.
std::string SymbolTitle(std::int32_t code)
{
    const int count = StyleCurrentLibrary().symbols.UserCount();
    for (int i = 0; i < count; ++i) {
        if (StyleSymbolCode(i) != code)
            continue;
        // The first symbol with the code wins, even if its name is empty; StyleTitle then falls
        // back to the numbered name. The test for empty must come before name[0] is looked at.
        std::string name = StyleSymbolName(i);
        if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
        return name;
    }
    return {};
}

} // namespace

// For fills and lines the number is an index, for symbols a character code. Without a library
// name, fill 3 is titled "Fill3".
std::string StyleTitle(std::uint16_t kind, std::int32_t number)
{
    const int i = static_cast<int>(number);
    const std::string title = kind == kStyleKindFill   ? StyleFillName(i)
                              : kind == kStyleKindLine ? StyleLineName(i)
                                                       : SymbolTitle(number);
    return title.empty() ? StyleName(kind, number) : title;
}

std::vector<std::int32_t> StyleCodes(std::uint16_t kind)
{
    const int count = StyleCount(kind);
    std::vector<std::int32_t> codes;
    if (count <= 0)
        return codes;
    codes.reserve(static_cast<std::size_t>(count));
    if (kind != kStyleKindSymbol) {
        for (int i = 0; i < count; ++i)
            codes.push_back(i);
        return codes;
    }
    // The loop runs on the length of the list, not on the code, so the skipped character costs no
    // entry: the 95th code is 126 and the 96th is 128.
    for (int code = kFirstSymbol; static_cast<int>(codes.size()) < count; ++code)
        if (code != kSkippedSymbol)
            codes.push_back(code);
    return codes;
}

int StyleDrawSample(const StyleSampleRecord& record)
{
    const int result = DrawFirst(record);
    // Drawn after the sample so that the frame lies on top, and just for the three samples placed
    // in the item rectangle. The result stays that of the sample.
    if ((record.flags & kSampleFrame) != 0 &&
        (record.flags & (kSampleFill | kSampleLine | kSampleSymbol)) != 0)
        Frame(record.dc, record.item);
    return result;
}

void StyleSamplesInstall()
{
    DlgStyleSampler sampler;
    sampler.codes = [](DlgStyleKind kind) { return StyleCodes(KindOf(kind)); };
    sampler.name = [](DlgStyleKind kind, std::int32_t code) { return StyleName(KindOf(kind), code); };
    sampler.title = [](DlgStyleKind kind, std::int32_t code) { return StyleTitle(KindOf(kind), code); };
    sampler.draw = [](DlgStyleKind kind, std::int32_t code, DcHandle dc, const DeviceRect& rect) {
        StyleSampleRecord record;
        record.dc = dc;
        record.item = rect;
        record.control = rect;
        // The code goes into both fields because DrawFirst reads fillStyle for a fill and style
        // for a line or symbol. kSampleFrame is not set, so samples drawn this way have no frame.
        record.style = code;
        record.fillStyle = code;
        record.flags = kind == DlgStyleKind::Fill   ? kSampleFill
                       : kind == DlgStyleKind::Line ? kSampleLine
                                                    : kSampleSymbol;
        StyleDrawSample(record);
    };
    DlgSetStyleSampler(std::move(sampler));
}
