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
#include "geometry/numeric.h"
#include "graf/connect.h"
#include "graf/sample.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/window.h"
#include "qel/message.h"
#include "sys/undo.h"
#include "workspace/modified.h"

#include <algorithm>
#include <cstring>
#include <messages/drawing.h>

namespace {

constexpr ColourValue kSampleNoBox{0x01808080}; // grey
// Control sets this event on bound controls, and the filters answer it by repainting the samples.
constexpr std::uint16_t kControlChanged = 2716;
constexpr std::int16_t kFullDensity = -1;
constexpr std::int16_t kShadowOffset = 100;
/// Text sizes the dialog gives, in hundredths of a point: 1 to 650 points.
constexpr std::uint16_t kLeastTextSize = 100;
// 650 points is 65000 hundredths, which still fits the 16-bit size field.
constexpr std::uint16_t kMostTextSize = 65000;

// The dialog reaches these fields by member pointer through ObjectSchema. A new field needs a
// control there and a line in both ObjectBlockOf and ApplyObjectBlock, or its edits are lost.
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

// DobjSymbolStyleDialog fills this by position, so the order of the fields matters. The size is in
// thousandths of an inch.
struct SymbolStyleBlock
{
    std::uint32_t colour;
    std::int16_t number;
    std::uint16_t size;
    std::uint8_t north;
};

struct TextStyleBlock
{
    // One byte more than the longest face, for the closing zero.
    char face[TextAttr::kMaxFace + 1];
    std::uint16_t size; // hundredths of a point
    std::uint32_t colour;
    std::uint8_t bold;
    std::uint8_t italic;
    std::uint8_t strikeOut;
    std::uint8_t underline;
    std::uint8_t boxed;
    std::uint32_t boxFill;
};

// Numbers repeat between the dialogs: 101 is the line colour, the symbol colour and the text face.
// They are unique within one dialog alone, so a schema or filter must keep to the items of its own
// dialog.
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
    // A control bound to a field is given the change event; buttons and sample areas have no field
    // and go without it.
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

// Ties the controls to the fields of the block; stateSize must be the size of that same struct.
// The sample areas have no field and are painted by ObjectFilter. The line width is bound as a
// page length, the radius as a bare number.
DlgSchema ObjectSchema()
{
    using T = DlgControlType;
    using B = ObjectStyleBlock;
    DlgSchema s;
    s.templateId = kObjectStyleDialog;
    s.file = "objectstyle.ui";
    s.stateSize = sizeof(B);
    s.controls = {Control(kItemLineColour, "LineColour", T::Colour, DlgBind(&B::lineColour)),
                  Control(kItemLineStyle, "LineStyle", T::LineStyle, DlgBind(&B::lineStyle)),
                  Control(kItemLineWidth, "LineWidth", T::Spin, DlgBindPageLength(&B::lineWidth)),
                  Control(kItemFillColour, "FillColour", T::Colour, DlgBind(&B::fillColour)),
                  Control(kItemFillBackground, "FillBackground", T::Colour, DlgBind(&B::fillBackground)),
                  Control(kItemFillPattern, "FillPattern", T::FillStyle, DlgBind(&B::fillPattern)),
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
                  Control(kItemSymbolNumber, "SymbolNumber", T::Symbol, DlgBind(&B::number)),
                  Control(kItemSymbolSize, "SymbolSize", T::Spin, DlgBindPageLength(&B::size)),
                  Control(kItemSymbolSample, "SymbolSample", T::Area),
                  Control(kItemSymbolNorth, "North", T::Check, DlgBind(&B::north))};
    AddButtons(s);
    return s;
}

// Points is bound with DlgBindPoints because the block holds hundredths of a point. FrameSample is
// a plain area here, but TextFilter also makes it react to clicks.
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
                  Control(kItemPoints, "Points", T::Spin, DlgBindPoints(&B::size)),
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
    // One radius stands for both axes in the dialog; radiusY is set from it again when a rounded
    // block is applied.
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
    // Clearing the check box drops the flag but keeps the radius, so ticking it again brings the
    // same radius back.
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
    // Zeroing the block first matters: strncpy adds no closing zero when the name fills all
    // kMaxFace bytes, and the extra last byte then provides it.
    TextStyleBlock b{};
    std::strncpy(b.face, a.text.face.c_str(), TextAttr::kMaxFace);
    b.size = a.text.size;
    b.colour = a.text.colour;
    b.bold = (a.text.style1 & kTextStyle1Bold) != 0;
    b.italic = (a.text.style1 & kTextStyle1Flag) != 0;
    b.strikeOut = (a.text.style2 & kTextStyle2Flag) != 0;
    b.underline = (a.text.style2 & 0x01) != 0;
    b.boxed = (a.drawFlags & kDrawTextBox) != 0;
    // Text and shapes share one fill colour in the default style, so the box fill shown here is
    // the fill colour of the object dialog as well.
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
    // A block size of 50 becomes 100, which is 1 point, and 65500 becomes 65000.
    a.text.size = std::clamp(b.size, kLeastTextSize, kMostTextSize);
    a.text.colour = b.colour;
    SetBit(a.text.style1, kTextStyle1Bold, b.bold != 0);
    SetBit(a.text.style1, kTextStyle1Flag, b.italic != 0);
    SetBit(a.text.style2, kTextStyle2Flag, b.strikeOut != 0);
    SetBit(a.text.style2, 0x01, b.underline != 0);
    a.drawFlags =
        static_cast<std::uint16_t>(b.boxed != 0 ? a.drawFlags | kDrawTextBox : a.drawFlags & ~kDrawTextBox);
    // Written even when the text is not boxed, so it changes the default fill of shapes too; the
    // fill's background and pattern are left alone.
    a.fill.foreground = ColourValue{b.boxFill};
    a.fill.density = kFullDensity;
}

// ---- Samples --------------------------------------------------------------------------------
//
// The graphics layer paints each sample with the style the block makes of the default drawing
// attributes, as the objects are drawn, in device pixels of the sample's area.

/// Text sizes are hundredths of a point: 7.2 to a page unit (a thousandth of an inch).
constexpr double kHundredthsPerPageUnit = 7.2;
constexpr int kSampleInset = 2;

void PaintRectSample(DlgCanvas& c, const ObjectStyleBlock& b)
{
    GraphicAttr style = DobjDefaultAttr();
    ApplyObjectBlock(b, style);
    // The shadow's offsets and the outline's inset are in the units of the shape drawn: pixels.
    const int shadow = b.shadow != 0 ? std::max(3, c.Height() / 10) : 0;
    // Replaces the offsets of 100 from ApplyObjectBlock: an area 80 pixels high gives a shadow of
    // 8 pixels, one 20 high gives the least, 3.
    style.shadow.dx = static_cast<std::int16_t>(shadow);
    style.shadow.dy = static_cast<std::int16_t>(-shadow);
    // A radius outside 0 to 50 is painted with the default style's radius instead. Only the sample
    // is affected; the block keeps the value entered.
    if (style.rect.radiusX < 0 || style.rect.radiusX > 50)
        style.rect.radiusX = DobjDefaultAttr().rect.radiusX;
    style.rect.radiusY = style.rect.radiusX;
    style.drawFlags |= kDrawFill | kDrawOutline | kDrawWithinBox;
    const std::int32_t perPixel = std::max<std::int32_t>(1, SGrafScreenPixelsToPage(1));
    // Half the line's width in pixels is added to the inset so that a thick outline stays inside
    // the area. With 10 page units to a pixel, a width of 40 gives 40 / 10 / 2 = 2 and an inset of
    // 2 + 2 = 4. The least of 1 for perPixel keeps the division defined.
    const int halfLine = std::max<int>(0, style.line.width) / perPixel / 2;
    SGrafPaintCanvasSample(c, SampleShape::Box, style, halfLine + kSampleInset, shadow);
}

void PaintLineSample(DlgCanvas& c, const ObjectStyleBlock& b)
{
    GraphicAttr style = DobjDefaultAttr();
    ApplyObjectBlock(b, style);
    SGrafPaintCanvasSample(c, SampleShape::Line, style, kSampleInset);
}

void PaintShapeSample(DlgCanvas& c, const ObjectStyleBlock& b)
{
    GraphicAttr style = DobjDefaultAttr();
    ApplyObjectBlock(b, style);
    SGrafPaintCanvasSample(c, SampleShape::Figure, style);
}

/// The symbol at its own size, but never larger than the sample's area.
void PaintSymbolSample(DlgCanvas& c, const SymbolStyleBlock& b)
{
    GraphicAttr style = DobjDefaultAttr();
    style.symbol.colour = ColourValue{b.colour};
    style.symbol.number = b.number;
    style.symbol.rotation = 0;
    // The limit is the height less 2 pixels, at least 1, in page units. The smaller of it and the
    // 16-bit size is used, so the cast back cannot overflow.
    const std::int32_t most = SGrafScreenPixelsToPage(std::max(1, c.Height() - 2));
    style.symbol.size = static_cast<std::uint16_t>(std::min<std::int32_t>(b.size, most));
    SGrafPaintCanvasSample(c, SampleShape::SymbolSize, style);
}

/// The text style that the dialog's block makes of the working style.
GraphicAttr TextStyleOf(const GraphicAttr& working, const TextStyleBlock& b)
{
    GraphicAttr style = working;
    ApplyTextBlock(b, style);
    return style;
}

/// "Aa" in the style's face, weight and colour, as high as the area allows, in its box when boxed.
void PaintTextSample(DlgCanvas& c, GraphicAttr style)
{
    // The sample ignores the chosen point size and fills the height: 60 pixels at 10 page units
    // each are 600 units, and times 7.2 that makes 4320, or 43.2 points.
    const double size = SGrafScreenPixelsToPage(c.Height()) * kHundredthsPerPageUnit;
    style.text.size = static_cast<std::uint16_t>(DblToInt32Clamped(size, 100, 65000));
    style.text.rotation = 0;
    // Margins and offsets of the default style could push the letters out of the small area, so
    // they are set to 0.
    style.text.marginLeft = style.text.marginTop = style.text.marginRight = style.text.marginBottom = 0;
    style.text.offset = style.text.lineSpacing = 0;
    style.text.horizontal = kTextCentred;
    style.text.vertical = kTextMiddle;
    style.drawFlags |= kDrawFill | kDrawOutline;
    SGrafPaintCanvasSample(c, SampleShape::Text, style, kSampleInset);
}

/// The box alone, as it frames the text (with its shadow and rounded corners); without one, a grey
/// outline that says so.
void PaintFrameSample(DlgCanvas& c, GraphicAttr style, bool boxed)
{
    if (!boxed) {
        c.FillRect(0, 0, c.Width(), c.Height(), ColourValue{kColourNumberedFlag | kSysColourWindow});
        constexpr int kDash = 4;
        const int right = c.Width() - 5, bottom = c.Height() - 5;
        // Dashes are 4 long with gaps of 4, hence the step of 8. The last one is cut at the
        // corner: with a width of 43, right is 38 and the dash starting at 36 ends there.
        for (int x = 4; x < right; x += 2 * kDash) {
            c.Line(x, 4, std::min(x + kDash, right), 4, kSampleNoBox);
            c.Line(x, bottom, std::min(x + kDash, right), bottom, kSampleNoBox);
        }
        for (int y = 4; y < bottom; y += 2 * kDash) {
            c.Line(4, y, 4, std::min(y + kDash, bottom), kSampleNoBox);
            c.Line(right, y, right, std::min(y + kDash, bottom), kSampleNoBox);
        }
        c.TextIn(0, 0, c.Width(), c.Height(), TextToUtf8(MsgText(kMsgSampleNoBox)), kSampleNoBox);
        return;
    }
    // The shadow's offsets are in the units of the shape drawn: pixels.
    const int shadow = (style.drawFlags & kDrawShadow) != 0 ? std::max(3, c.Height() / 10) : 0;
    style.shadow.dx = static_cast<std::int16_t>(shadow);
    style.shadow.dy = static_cast<std::int16_t>(-shadow);
    // Shadow and rounding are all that is taken from the text style's flags; fill and outline are
    // forced on so that the box itself shows.
    style.drawFlags = static_cast<std::uint16_t>(kDrawFill | kDrawOutline | kDrawWithinBox |
                                                 (style.drawFlags & (kDrawShadow | kDrawRounded)));
    SGrafPaintCanvasSample(c, SampleShape::Box, style, 2 * kSampleInset, shadow);
}

template <typename Block> std::intptr_t WithBlock(Dialog& dialog, auto action)
{
    // The lock is held while the action runs. When the block cannot be had as this type the action
    // is skipped, so a painter then draws nothing.
    DlgStateLock lock(dialog);
    if (Block* block = lock.As<Block>())
        action(*block);
    return 0;
}

std::intptr_t ObjectFilter(Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        // The painters are set once, at init, and fetch the block when they paint, so a repaint is
        // enough to show an edit. The item is captured by value because the loop variable ends
        // with the loop.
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
        // All three samples are repainted whichever control changed, since each is painted from
        // the whole block.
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

DobjBoxStyleDialog& BoxStyleDialog()
{
    // Until DobjSetBoxStyleDialog supplies a dialog this is empty, and a click on the frame sample
    // does nothing.
    static DobjBoxStyleDialog run;
    return run;
}

/// A click on the box sample edits the box's outline, fill, shadow and corners in the frame style
/// dialog; its fill colour is the block's box fill.
void EditTextBox(Dialog& dialog, GraphicAttr& working)
{
    const DobjBoxStyleDialog& run = BoxStyleDialog();
    if (!run)
        return;
    GraphicAttr style;
    {
        // The inner scope releases the lock before the other dialog runs, so the block is not held
        // locked while the user works there.
        DlgStateLock lock(dialog);
        const TextStyleBlock* b = lock.As<TextStyleBlock>();
        if (b == nullptr)
            return;
        style = TextStyleOf(working, *b);
    }
    // The parts that frame the text are taken into the working style. Its text attributes stay as
    // they were, and whether the text is boxed stays with the check box.
    if (run(style)) {
        working.line = style.line;
        working.fill = style.fill;
        working.shadow = style.shadow;
        working.rect = style.rect;
        constexpr std::uint16_t kBoxFlags = kDrawShadow | kDrawRounded;
        working.drawFlags =
            static_cast<std::uint16_t>((working.drawFlags & ~kBoxFlags) | (style.drawFlags & kBoxFlags));
        // The new colour must reach the block too: on OK, ApplyTextBlock writes boxFill over the
        // fill's foreground, so without this step the old colour would come back.
        DlgStateLock lock(dialog);
        if (TextStyleBlock* b = lock.As<TextStyleBlock>())
            b->boxFill = style.fill.foreground.value;
    }
    DlgRefill(dialog, 0);
    DlgRepaintItem(dialog, kItemTextSample);
    DlgRepaintItem(dialog, kItemFrameSample);
}

// The painters and the click handler keep a reference to working, so it must live as long as the
// dialog. DobjTextStyleDialog meets this by holding it as a local during the modal run.
std::intptr_t TextFilter(Dialog& dialog, const DlgEvent& event, GraphicAttr& working)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        for (const std::uint16_t item : {kItemTextSample, kItemFrameSample})
            DlgSetItemPainter(dialog, item, [&dialog, &working, item](DlgCanvas& canvas) {
                WithBlock<TextStyleBlock>(dialog, [&](const TextStyleBlock& b) {
                    if (item == kItemTextSample)
                        PaintTextSample(canvas, TextStyleOf(working, b));
                    else
                        PaintFrameSample(canvas, TextStyleOf(working, b), b.boxed != 0);
                });
            });
        DlgSetItemClick(dialog, kItemFrameSample,
                        [&dialog, &working](int, int) { EditTextBox(dialog, working); });
    } else if (event.code == EventCode{kControlChanged}) {
        DlgRepaintItem(dialog, kItemTextSample);
        DlgRepaintItem(dialog, kItemFrameSample);
    }
    return 0;
}

DobjPageElementStyler& PageElementStyler()
{
    static DobjPageElementStyler styler;
    return styler;
}

/// The dialogs belong to the page window, whose drawings they restyle.
WindowHandle Owner()
{
    return SGrafDefaultWindow();
}

} // namespace

// The schemas carry the same ids that the dialog functions below pass to DlgModal.
void DobjRegisterStyleDialogs()
{
    DlgRegister(ObjectSchema());
    DlgRegister(SymbolSchema());
    DlgRegister(TextSchema());
}

void DobjApplyDefaultToSelection(std::uint8_t kinds)
{
    // The project counts as modified even with nothing selected, because the default style has
    // already changed by then.
    WksSetModified();
    if (DobjCountKind(kinds) <= 0)
        return;
    const DobjId root = DobjRootOf(DobjCurrentDrawing());
    // The search keeps its position between calls, as DobjFindNext takes no arguments, so the loop
    // body must not start another search.
    for (DobjId id = DobjFindFirst(root, kDobjEmptyBox, kinds, kDobjStateSet, kDobjStateClear); id;
         id = DobjFindNext()) {
        if (DobjIsGroup(id)) {
            // Members are restyled first and the group's boxes reset after, since new text or
            // symbol sizes can change the extents.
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

void DobjSetPageElementStyler(DobjPageElementStyler styler)
{
    PageElementStyler() = std::move(styler);
}

int DobjObjectStyleDialog()
{
    GraphicAttr edited = DobjDefaultAttr();
    edited.drawFlags |= kDrawFill | kDrawOutline;
    ObjectStyleBlock block = ObjectBlockOf(edited);
    if (DlgModal(Owner(), kObjectStyleDialog, block, ObjectFilter) > 0) {
        ApplyObjectBlock(block, edited);
        // The default must be in place before the selection is restyled, because DobjApplyStyle
        // reads it from the store.
        DobjDefaultAttr() = edited;
        DobjApplyDefaultToSelection(kObjectStyleKinds);
        const DobjPageElementStyler& styler = PageElementStyler();
        // The styler is called only while the page is the current drawing; undo is discarded here
        // as well if it returns true.
        if (DobjCurrentDrawing() == DobjDrawing::Page && styler && styler(edited))
            UndoDiscard();
    }
    return 1;
}

int DobjSymbolStyleDialog()
{
    // This refers to the live default style, but the dialog edits the block, so nothing is written
    // unless the dialog is accepted.
    SymbolAttr& symbol = DobjDefaultAttr().symbol;
    SymbolStyleBlock block{symbol.colour.value, symbol.number, symbol.size,
                           static_cast<std::uint8_t>(DobjDefaultNorth() != 0)};
    if (DlgModal(Owner(), kSymbolStyleDialog, block, SymbolFilter) > 0) {
        symbol.colour = ColourValue{block.colour};
        symbol.number = block.number;
        symbol.size = block.size;
        // The north setting is held apart from GraphicAttr, so it is stored separately;
        // DobjApplyStyle gives it to symbols together with the style.
        DobjDefaultNorth() = block.north;
        DobjApplyDefaultToSelection(kSymbolStyleKinds);
    }
    return 1;
}

void DobjSetBoxStyleDialog(DobjBoxStyleDialog run)
{
    BoxStyleDialog() = std::move(run);
}

int DobjTextStyleDialog()
{
    // A click on the frame sample changes this copy while the dialog is open, which is why OK
    // applies the block to it and not to a fresh copy of the default. Cancel drops both.
    GraphicAttr working = DobjDefaultAttr();
    TextStyleBlock block = TextBlockOf(working);
    const auto filter = [&working](Dialog& dialog, const DlgEvent& event) {
        return TextFilter(dialog, event, working);
    };
    if (DlgModal(Owner(), kTextStyleDialog, block, filter) == kDlgOk) {
        ApplyTextBlock(block, working);
        DobjDefaultAttr() = working;
        DobjApplyDefaultToSelection(kObjectStyleKinds);
    }
    return 1;
}
