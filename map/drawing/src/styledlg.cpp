// The drawing style dialogs. See styledlg.h.
//
// Each dialog edits a plain block that holds the parts of the default drawing attributes it
// shows; the samples paint the block as it is edited. OK copies the block into the default
// attributes and applies them to the selection.
#include "drawing/styledlg.h"

#include "display/image.h"
#include "drawing/draw.h"
#include "drawing/find.h"
#include "drawing/store.h"
#include "graf/connect.h"
#include "graf/symbols.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/window.h"
#include "qel/message.h"
#include "sys/undo.h"
#include "workspace/modified.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <messages/drawing.h>
#include <vector>

namespace {

constexpr ColourValue kSampleBackground{0x01FFFFFF};
constexpr ColourValue kSampleNoBox{0x01808080}; // grey
constexpr std::uint16_t kControlChanged = 2716;
constexpr std::int16_t kFullDensity = -1;
constexpr std::int16_t kShadowOffset = 100;

struct ObjectStyleBlock
{
    std::uint32_t lineColour;
    std::int16_t lineStyle;
    std::int16_t lineWidth;
    std::uint32_t fillColour;
    std::uint32_t fillBackground;
    std::int16_t fillPattern;
    std::int16_t radius;
    std::uint8_t rounded;
    std::uint8_t shadow;
    std::uint32_t shadowColour;
};

struct SymbolStyleBlock
{
    std::uint32_t colour;
    std::int16_t number;
    std::uint16_t size;
    std::uint8_t north;
};

struct TextStyleBlock
{
    char face[TextAttr::kMaxFace + 1];
    std::uint16_t points;
    std::uint32_t colour;
    std::uint8_t bold;
    std::uint8_t italic;
    std::uint8_t strikeOut;
    std::uint8_t underline;
    std::uint8_t boxed;
    std::uint32_t boxFill;
};

enum Item : std::uint16_t
{
    kItemLineColour = 101,
    kItemLineStyle = 102,
    kItemLineWidth = 103,
    kItemFillColour = 104,
    kItemFillBackground = 105,
    kItemFillPattern = 106,
    kItemRounded = 107,
    kItemRadius = 108,
    kItemShadow = 109,
    kItemShadowColour = 110,
    kItemRectSample = 117,
    kItemLineSample = 118,
    kItemShapeSample = 119,
    kItemSymbolColour = 101,
    kItemSymbolNumber = 102,
    kItemSymbolSize = 103,
    kItemSymbolNorth = 105,
    kItemSymbolSample = 104,
    kItemFace = 101,
    kItemPoints = 103,
    kItemTextColour = 104,
    kItemBold = 107,
    kItemItalic = 108,
    kItemStrikeOut = 109,
    kItemUnderline = 110,
    kItemBoxed = 111,
    kItemBoxFill = 112,
    kItemFrameSample = 102,
    kItemTextSample = 106,
};

DlgControl Control(std::uint16_t item, const char* name, DlgControlType type, DlgField field = {})
{
    DlgControl control;
    control.item = item;
    control.name = name;
    control.type = type;
    control.field = field;
    if (field.storage != DlgStorage::None)
        control.event = kControlChanged;
    if (type == DlgControlType::Button || type == DlgControlType::Area)
        control.flags = DlgControlFlags::NotSaved;
    return control;
}

void AddButtons(DlgSchema& schema)
{
    schema.controls.push_back(Control(kDlgItemOk, "OK", DlgControlType::Button));
    schema.controls.push_back(Control(kDlgItemCancel, "Cancel", DlgControlType::Button));
}

DlgSchema ObjectSchema()
{
    using T = DlgControlType;
    using B = ObjectStyleBlock;
    DlgSchema s;
    s.templateId = kObjectStyleDialog;
    s.file = "objectstyle.ui";
    s.stateSize = sizeof(B);
    s.controls = {Control(kItemLineColour, "LineColour", T::Colour, DlgBind(&B::lineColour)),
                  Control(kItemLineStyle, "LineStyle", T::Spin, DlgBind(&B::lineStyle)),
                  Control(kItemLineWidth, "LineWidth", T::Spin, DlgBind(&B::lineWidth)),
                  Control(kItemFillColour, "FillColour", T::Colour, DlgBind(&B::fillColour)),
                  Control(kItemFillBackground, "FillBackground", T::Colour, DlgBind(&B::fillBackground)),
                  Control(kItemFillPattern, "FillPattern", T::Spin, DlgBind(&B::fillPattern)),
                  Control(kItemRounded, "Rounded", T::Check, DlgBind(&B::rounded)),
                  Control(kItemRadius, "Radius", T::Spin, DlgBind(&B::radius)),
                  Control(kItemShadow, "Shadow", T::Check, DlgBind(&B::shadow)),
                  Control(kItemShadowColour, "ShadowColour", T::Colour, DlgBind(&B::shadowColour)),
                  Control(kItemRectSample, "RectSample", T::Area),
                  Control(kItemLineSample, "LineSample", T::Area),
                  Control(kItemShapeSample, "ShapeSample", T::Area)};
    AddButtons(s);
    return s;
}

DlgSchema SymbolSchema()
{
    using T = DlgControlType;
    using B = SymbolStyleBlock;
    DlgSchema s;
    s.templateId = kSymbolStyleDialog;
    s.file = "symbolstyle.ui";
    s.stateSize = sizeof(B);
    s.controls = {Control(kItemSymbolColour, "SymbolColour", T::Colour, DlgBind(&B::colour)),
                  Control(kItemSymbolNumber, "SymbolNumber", T::Spin, DlgBind(&B::number)),
                  Control(kItemSymbolSize, "SymbolSize", T::Spin, DlgBind(&B::size)),
                  Control(kItemSymbolSample, "SymbolSample", T::Area),
                  Control(kItemSymbolNorth, "North", T::Check, DlgBind(&B::north))};
    AddButtons(s);
    return s;
}

DlgSchema TextSchema()
{
    using T = DlgControlType;
    using B = TextStyleBlock;
    DlgSchema s;
    s.templateId = kTextStyleDialog;
    s.file = "textstyle.ui";
    s.stateSize = sizeof(B);
    s.controls = {Control(kItemFace, "Face", T::Edit, DlgBind(&B::face)),
                  Control(kItemFrameSample, "FrameSample", T::Area),
                  Control(kItemPoints, "Points", T::Spin, DlgBind(&B::points)),
                  Control(kItemTextColour, "TextColour", T::Colour, DlgBind(&B::colour)),
                  Control(kItemTextSample, "TextSample", T::Area),
                  Control(kItemBold, "Bold", T::Check, DlgBind(&B::bold)),
                  Control(kItemItalic, "Italic", T::Check, DlgBind(&B::italic)),
                  Control(kItemStrikeOut, "StrikeOut", T::Check, DlgBind(&B::strikeOut)),
                  Control(kItemUnderline, "Underline", T::Check, DlgBind(&B::underline)),
                  Control(kItemBoxed, "Boxed", T::Check, DlgBind(&B::boxed)),
                  Control(kItemBoxFill, "BoxFill", T::Colour, DlgBind(&B::boxFill))};
    AddButtons(s);
    return s;
}

// ---- Blocks and the default attributes ------------------------------------------------------

ObjectStyleBlock ObjectBlockOf(const GraphicAttr& a)
{
    ObjectStyleBlock b{};
    b.lineColour = a.line.colour.value;
    b.lineStyle = a.line.style;
    b.lineWidth = a.line.width;
    b.fillColour = a.fill.foreground.value;
    b.fillBackground = a.fill.background.value;
    b.fillPattern = a.fill.pattern;
    b.radius = a.rect.radiusX;
    b.rounded = (a.drawFlags & kDrawRounded) != 0;
    b.shadow = (a.drawFlags & kDrawShadow) != 0;
    b.shadowColour = a.shadow.colour.value;
    return b;
}

/// The control-changed rules: fill and outline always, a full fill, equal roundings, a shadow
/// always offset by (100, -100).
void ApplyObjectBlock(const ObjectStyleBlock& b, GraphicAttr& a)
{
    a.line.colour = ColourValue{b.lineColour};
    a.line.style = b.lineStyle;
    a.line.width = b.lineWidth;
    a.fill.foreground = ColourValue{b.fillColour};
    a.fill.background = ColourValue{b.fillBackground};
    a.fill.pattern = b.fillPattern;
    a.fill.density = kFullDensity;
    a.drawFlags |= kDrawFill | kDrawOutline;
    a.rect.radiusX = b.radius;
    if (b.rounded != 0) {
        a.drawFlags |= kDrawRounded;
        a.rect.radiusY = a.rect.radiusX;
        a.rect.sameRadius = 1;
    } else {
        a.drawFlags &= static_cast<std::uint16_t>(~kDrawRounded);
    }
    a.shadow.colour = ColourValue{b.shadowColour};
    if (b.shadow != 0) {
        a.drawFlags |= kDrawShadow;
        a.shadow.dx = kShadowOffset;
        a.shadow.dy = -kShadowOffset;
    } else {
        a.drawFlags &= static_cast<std::uint16_t>(~kDrawShadow);
    }
}

TextStyleBlock TextBlockOf(const GraphicAttr& a)
{
    TextStyleBlock b{};
    std::strncpy(b.face, a.text.face.c_str(), TextAttr::kMaxFace);
    b.points = static_cast<std::uint16_t>(a.text.size / 100);
    b.colour = a.text.colour;
    b.bold = (a.text.style1 & kTextStyle1Bold) != 0;
    b.italic = (a.text.style1 & kTextStyle1Flag) != 0;
    b.strikeOut = (a.text.style2 & kTextStyle2Flag) != 0;
    b.underline = (a.text.style2 & 0x01) != 0;
    b.boxed = (a.drawFlags & kDrawTextBox) != 0;
    b.boxFill = a.fill.foreground.value;
    return b;
}

void SetBit(std::uint8_t& byte, std::uint8_t bit, bool on)
{
    byte = static_cast<std::uint8_t>(on ? byte | bit : byte & ~bit);
}

void ApplyTextBlock(const TextStyleBlock& b, GraphicAttr& a)
{
    a.text.face.assign(b.face, strnlen(b.face, TextAttr::kMaxFace));
    a.text.size = static_cast<std::uint16_t>(std::clamp<int>(b.points, 1, 650) * 100);
    a.text.colour = b.colour;
    SetBit(a.text.style1, kTextStyle1Bold, b.bold != 0);
    SetBit(a.text.style1, kTextStyle1Flag, b.italic != 0);
    SetBit(a.text.style2, kTextStyle2Flag, b.strikeOut != 0);
    SetBit(a.text.style2, 0x01, b.underline != 0);
    a.drawFlags =
        static_cast<std::uint16_t>(b.boxed != 0 ? a.drawFlags | kDrawTextBox : a.drawFlags & ~kDrawTextBox);
    a.fill.foreground = ColourValue{b.boxFill};
    a.fill.density = kFullDensity;
}

// ---- Samples --------------------------------------------------------------------------------

/// A line of the given width (pixels) from one point to another, drawn with the canvas's lines.
void ThickLine(DlgCanvas& canvas, int x0, int y0, int x1, int y1, int width, ColourValue colour)
{
    for (int i = 0; i < std::max(1, width); ++i)
        canvas.Line(x0, y0 + i, x1, y1 + i, colour);
}

void FramedBox(DlgCanvas& canvas, int x, int y, int w, int h, ColourValue fill, ColourValue line, int width)
{
    canvas.FillRect(x, y, w, h, fill);
    for (int i = 0; i < std::max(1, width); ++i) {
        canvas.Line(x + i, y + i, x + w - 1 - i, y + i, line);
        canvas.Line(x + i, y + h - 1 - i, x + w - 1 - i, y + h - 1 - i, line);
        canvas.Line(x + i, y + i, x + i, y + h - 1 - i, line);
        canvas.Line(x + w - 1 - i, y + i, x + w - 1 - i, y + h - 1 - i, line);
    }
}

int SampleWidth(std::int16_t pageUnits)
{
    return std::clamp(pageUnits / 10, 1, 8); // a pixel for every hundredth of an inch, on screen
}

void PaintRectSample(DlgCanvas& c, const ObjectStyleBlock& b)
{
    c.FillRect(0, 0, c.Width(), c.Height(), kSampleBackground);
    const int inset = 4;
    const int s = b.shadow != 0 ? std::max(3, c.Height() / 10) : 0;
    const int w = c.Width() - 2 * inset - s;
    const int h = c.Height() - 2 * inset - s;
    if (s > 0)
        c.FillRect(inset + s, inset + s, w, h, ColourValue{b.shadowColour});
    FramedBox(c, inset, inset, w, h, ColourValue{b.fillColour}, ColourValue{b.lineColour},
              SampleWidth(b.lineWidth));
}

void PaintLineSample(DlgCanvas& c, const ObjectStyleBlock& b)
{
    c.FillRect(0, 0, c.Width(), c.Height(), kSampleBackground);
    ThickLine(c, 2, c.Height() - 4, c.Width() - 3, 2, SampleWidth(b.lineWidth), ColourValue{b.lineColour});
}

void PaintShapeSample(DlgCanvas& c, const ObjectStyleBlock& b)
{
    c.FillRect(0, 0, c.Width(), c.Height(), kSampleBackground);
    const int w = c.Width();
    const int h = c.Height();
    c.FillRect(w / 4, h / 4, w / 2, h / 2, ColourValue{b.fillColour});
    const ColourValue line{b.lineColour};
    const int width = SampleWidth(b.lineWidth);
    const int points[][2] = {{1, h - 2},     {w / 3, h / 2}, {w / 3, 1},
                             {2 * w / 3, 1}, {w - 2, h / 2}, {w - w / 3, h - 2}};
    for (int i = 0; i < 6; ++i) {
        const auto& p = points[i];
        const auto& q = points[(i + 1) % 6];
        ThickLine(c, p[0], p[1], q[0], q[1], width, line);
    }
}

/// Fills the rings by the even-odd rule, a row at a time.
void FillRings(DlgCanvas& c, const std::vector<std::vector<DevicePoint>>& rings, ColourValue colour)
{
    int top = c.Height();
    int bottom = 0;
    for (const auto& ring : rings)
        for (const DevicePoint p : ring) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    std::vector<double> xs;
    for (int y = std::max(0, top); y <= std::min(bottom, c.Height() - 1); ++y) {
        xs.clear();
        const double row = y + 0.5;
        for (const auto& ring : rings)
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const DevicePoint a = ring[i];
                const DevicePoint e = ring[(i + 1) % ring.size()];
                if ((a.y <= row) != (e.y <= row))
                    xs.push_back(a.x + (row - a.y) * (e.x - a.x) / static_cast<double>(e.y - a.y));
            }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const int x0 = static_cast<int>(std::lround(xs[i]));
            const int x1 = static_cast<int>(std::lround(xs[i + 1]));
            if (x1 > x0)
                c.FillRect(x0, y, x1 - x0, 1, colour);
        }
    }
}

void PaintSymbolSample(DlgCanvas& c, const SymbolStyleBlock& b)
{
    c.FillRect(0, 0, c.Width(), c.Height(), kSampleBackground);
    const SymbolOutline* outline = SymbolOutlineOrFallback(b.number);
    if (outline == nullptr)
        return;
    // The sample never draws a symbol larger than its window: a pixel a hundredth of an inch.
    const int side = std::min(std::max(4, b.size / 10), c.Height() - 2);
    const PlacedSymbol placed = SymbolPlace(*outline, c.Width() / 2.0, c.Height() / 2.0, side, 0,
                                            DeviceRect{0, 0, c.Width(), c.Height()});
    const ColourValue colour{b.colour};
    for (PlacedSymbolPart part : placed.parts) {
        // Placed symbols grow upward; the canvas's rows grow downward.
        for (auto& ring : part.rings)
            for (DevicePoint& p : ring)
                p.y = c.Height() - p.y;
        if (part.paint == SymbolPaint::Fill) {
            FillRings(c, part.rings, colour);
            continue;
        }
        for (const auto& ring : part.rings)
            for (std::size_t i = 0; i + 1 < ring.size() + (part.closed ? 1 : 0); ++i) {
                const DevicePoint a = ring[i];
                const DevicePoint e = ring[(i + 1) % ring.size()];
                ThickLine(c, a.x, a.y, e.x, e.y, part.strokeWidth, colour);
            }
    }
}

/// The size at which a sample shows the style's text: its own, made smaller only as far as a line
/// must to fit the sample.
int SamplePoints(const DlgCanvas& c, int points)
{
    constexpr int kMargin = 4;
    int size = std::max(1, points);
    while (size > 1 && c.LineHeight(size) > c.Height() - kMargin)
        size = size * 9 / 10;
    return std::max(1, size);
}

void PaintTextSample(DlgCanvas& c, const TextStyleBlock& b)
{
    c.FillRect(0, 0, c.Width(), c.Height(), kSampleBackground);
    if (b.boxed != 0)
        FramedBox(c, 2, 2, c.Width() - 4, c.Height() - 4, ColourValue{b.boxFill}, kColourBlack, 1);
    c.TextIn(0, 0, c.Width(), c.Height(), "Aa", ColourValue{b.colour}, SamplePoints(c, b.points));
}

/// The box alone, as it frames the text; without one, a grey outline that says so.
void PaintFrameSample(DlgCanvas& c, const TextStyleBlock& b)
{
    c.FillRect(0, 0, c.Width(), c.Height(), kSampleBackground);
    if (b.boxed != 0) {
        FramedBox(c, 4, 4, c.Width() - 8, c.Height() - 8, ColourValue{b.boxFill}, kColourBlack, 1);
        return;
    }
    constexpr int kDash = 4;
    const int right = c.Width() - 5, bottom = c.Height() - 5;
    for (int x = 4; x < right; x += 2 * kDash) {
        c.Line(x, 4, std::min(x + kDash, right), 4, kSampleNoBox);
        c.Line(x, bottom, std::min(x + kDash, right), bottom, kSampleNoBox);
    }
    for (int y = 4; y < bottom; y += 2 * kDash) {
        c.Line(4, y, 4, std::min(y + kDash, bottom), kSampleNoBox);
        c.Line(right, y, right, std::min(y + kDash, bottom), kSampleNoBox);
    }
    c.TextIn(0, 0, c.Width(), c.Height(), TextToUtf8(MsgText(kMsgSampleNoBox)), kSampleNoBox);
}

template <typename Block> std::intptr_t WithBlock(Dialog& dialog, auto action)
{
    DlgStateLock lock(dialog);
    if (Block* block = lock.As<Block>())
        action(*block);
    return 0;
}

std::intptr_t ObjectFilter(Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        for (const std::uint16_t item : {kItemRectSample, kItemLineSample, kItemShapeSample})
            DlgSetItemPainter(dialog, item, [&dialog, item](DlgCanvas& canvas) {
                WithBlock<ObjectStyleBlock>(dialog, [&](const ObjectStyleBlock& b) {
                    if (item == kItemRectSample)
                        PaintRectSample(canvas, b);
                    else if (item == kItemLineSample)
                        PaintLineSample(canvas, b);
                    else
                        PaintShapeSample(canvas, b);
                });
            });
    } else if (event.code == EventCode{kControlChanged}) {
        for (const std::uint16_t item : {kItemRectSample, kItemLineSample, kItemShapeSample})
            DlgRepaintItem(dialog, item);
    }
    return 0;
}

std::intptr_t SymbolFilter(Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit))
        DlgSetItemPainter(dialog, kItemSymbolSample, [&dialog](DlgCanvas& canvas) {
            WithBlock<SymbolStyleBlock>(dialog,
                                        [&](const SymbolStyleBlock& b) { PaintSymbolSample(canvas, b); });
        });
    else if (event.code == EventCode{kControlChanged})
        DlgRepaintItem(dialog, kItemSymbolSample);
    return 0;
}

std::intptr_t TextFilter(Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        for (const std::uint16_t item : {kItemTextSample, kItemFrameSample})
            DlgSetItemPainter(dialog, item, [&dialog, item](DlgCanvas& canvas) {
                WithBlock<TextStyleBlock>(dialog, [&](const TextStyleBlock& b) {
                    if (item == kItemTextSample)
                        PaintTextSample(canvas, b);
                    else
                        PaintFrameSample(canvas, b);
                });
            });
    } else if (event.code == EventCode{kControlChanged}) {
        DlgRepaintItem(dialog, kItemTextSample);
        DlgRepaintItem(dialog, kItemFrameSample);
    }
    return 0;
}

/// The dialogs belong to the page window, whose drawings they restyle.
WindowHandle Owner()
{
    return SGrafDefaultWindow();
}

} // namespace

void DobjRegisterStyleDialogs()
{
    DlgRegister(ObjectSchema());
    DlgRegister(SymbolSchema());
    DlgRegister(TextSchema());
}

void DobjApplyDefaultToSelection(std::uint8_t kinds)
{
    WksSetModified();
    if (DobjCountKind(kinds) <= 0)
        return;
    const DobjId root = DobjRootOf(DobjCurrentDrawing());
    for (DobjId id = DobjFindFirst(root, kDobjEmptyBox, kinds, kDobjStateSet, kDobjStateClear); id;
         id = DobjFindNext()) {
        if (DobjIsGroup(id)) {
            DobjApplyStyleToGroup(id);
            DobjResetGroupBoxes(id);
        } else {
            DobjApplyStyle(id);
        }
        DobjUpdateBounds(id);
    }
    MapInvalidate(kElemVirtualPage, std::nullopt, 0);
    UndoDiscard();
}

int DobjObjectStyleDialog()
{
    GraphicAttr& style = DobjDefaultAttr();
    style.drawFlags |= kDrawFill | kDrawOutline;
    ObjectStyleBlock block = ObjectBlockOf(style);
    if (DlgModal(Owner(), kObjectStyleDialog, block, ObjectFilter) > 0) {
        ApplyObjectBlock(block, style);
        DobjApplyDefaultToSelection(kObjectStyleKinds);
    }
    return 1;
}

int DobjSymbolStyleDialog()
{
    SymbolAttr& symbol = DobjDefaultAttr().symbol;
    SymbolStyleBlock block{symbol.colour.value, symbol.number, symbol.size,
                           static_cast<std::uint8_t>(DobjDefaultNorth() != 0)};
    if (DlgModal(Owner(), kSymbolStyleDialog, block, SymbolFilter) > 0) {
        symbol.colour = ColourValue{block.colour};
        symbol.number = block.number;
        symbol.size = block.size;
        DobjDefaultNorth() = block.north;
        DobjApplyDefaultToSelection(kSymbolStyleKinds);
    }
    return 1;
}

int DobjTextStyleDialog()
{
    GraphicAttr& style = DobjDefaultAttr();
    TextStyleBlock block = TextBlockOf(style);
    if (DlgModal(Owner(), kTextStyleDialog, block, TextFilter) == kDlgOk) {
        ApplyTextBlock(block, style);
        DobjApplyDefaultToSelection(kObjectStyleKinds);
    }
    return 1;
}
