// The label, frame and description style dialogs and their samples.
//
// Each dialog works on a record of its own: the style in its plain record form, the check boxes
// that stand for bits of it, and the text size in points. Every edit applies the check boxes to
// the style at once and repaints the dialog's own sample, which shows the working copy.
#include "themes/styledialogs.h"

#include "dialogs_internal.h"
#include "geometry/numeric.h"
#include "graf/sample.h"
#include "workspace/grafattr.h"

#include <cmath>
#include <cstddef>

namespace thmdlg {
namespace {

// The one code that the editing controls of all three style dialogs raise. The filters do not ask
// which control changed: they apply all the choices of the record again, so a new control needs no
// new branch.
constexpr std::uint16_t kEvtStyleChanged = 2716;
/// Hundredths of a point in one point.
constexpr double kHundredths = 100.0;
/// A page unit (a thousandth of an inch) in hundredths of a point.
constexpr double kPageUnitHundredths = 7.2;
/// Page units in a screen pixel, as near as the outline inset needs.
constexpr double kPageUnitsPerPixel = 1000.0 / 96;
/// The shadow offsets of a framed style, in page units.
constexpr std::int16_t kShadowOffset = 100;

// The checks and the point size stand beside the attr they describe and win over it: ApplyLabel
// writes them into attr on each change and once more after OK. Code that changes those parts of
// attr directly loses its change at the next apply.
struct LabelRecord
{
    GraphicAttrRecord attr;
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeout = 0;
    std::uint8_t box = 0;
    double points = 0;
};

struct FrameRecord
{
    GraphicAttrRecord attr;
    std::uint8_t rounded = 0;
    std::uint8_t shadow = 0;
};

// The check and size members must keep the same names as in LabelRecord, because AddTextControls
// binds them by name for either record.
struct DescRecord
{
    TextAttrRecord text;
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeout = 0;
    double points = 0;
};

// The enum is unscoped and has a fixed 16-bit type so that its values pass without a cast as item
// numbers and as the kSample argument of SampleStyleFilter.
enum StyleItem : std::uint16_t
{
    kItemFrameSample = 102,
    kItemDescSample = 104,
    kItemLabelSample = 106,
    kItemFrameOwnSample = 117,
    kItemFace = 120,
    kItemSize = 121,
    kItemTextColour = 122,
    kItemBold = 123,
    kItemItalic = 124,
    kItemUnderline = 125,
    kItemStrikeout = 126,
    kItemBox = 127,
    kItemLineColour = 130,
    kItemLineStyle = 131,
    kItemLineWidth = 132,
    kItemFillColour = 133,
    kItemFillPattern = 134,
    kItemRounded = 135,
    kItemShadow = 136,
    kItemShadowColour = 137,
};

// The byte holds one whole value, not a mask. Switching off clears it only if it holds exactly
// this value, so with bold off a style1 of kTextStyle1Flag stays as it is instead of being wiped.
void SetBit(std::uint8_t& byte, std::uint8_t value, bool on)
{
    if (on)
        byte = value;
    else if (byte == value)
        byte = 0;
}

// The whole byte is compared, so a byte that holds neither known value leaves both of its boxes
// clear. ChecksToText with both clear then leaves that byte alone, and an unknown value survives
// the dialog.
void ChecksFromText(const TextAttrRecord& t, std::uint8_t& bold, std::uint8_t& italic,
                    std::uint8_t& underline, std::uint8_t& strikeout)
{
    bold = t.style1 == kTextStyle1Bold;
    italic = t.style1 == kTextStyle1Flag;
    underline = t.style2 == kTextStyle2Flag;
    strikeout = t.style2 == 1;
}

void ChecksToText(TextAttrRecord& t, std::uint8_t bold, std::uint8_t italic, std::uint8_t underline,
                  std::uint8_t strikeout)
{
    SetBit(t.style1, kTextStyle1Bold, bold != 0);
    SetBit(t.style1, kTextStyle1Flag, italic != 0);
    SetBit(t.style2, kTextStyle2Flag, underline != 0);
    SetBit(t.style2, 1, strikeout != 0);
}

// Rounding comes first because decimal sizes are not exact in binary: 8.2 * 100 comes out just
// below 820. The clamp keeps the result within 16 bits, so 9.5 points gives 950, a negative size
// 0, and 700 points 65535 instead of a wrapped number.
std::uint16_t HundredthsOf(double points)
{
    return static_cast<std::uint16_t>(DblToInt32Clamped(std::round(points * kHundredths), 0, 65535));
}

/// The text style as a sample shows it: as high as the area, centred.
TextAttr SampleText(TextAttr text, int heightPixels)
{
    // The style's own size is replaced so that the sample fills its area. At 96 pixels to the
    // inch, 24 pixels are 250 page units, and 250 * 7.2 gives 1800 hundredths, or 18 points.
    const std::int32_t page = SGrafScreenPixelsToPage(heightPixels);
    text.size = static_cast<std::uint16_t>(DblToInt32Clamped(page * kPageUnitHundredths, 0, 65535));
    text.horizontal = kTextCentred;
    text.vertical = kTextMiddle;
    // Margins, rotation, offset and line spacing would move or turn the text out of a small area,
    // so the sample drops them. What remains of the style is its face, colour and the like.
    text.marginLeft = text.marginTop = text.marginRight = text.marginBottom = 0;
    text.rotation = 0;
    text.offset = 0;
    text.lineSpacing = 0;
    return text;
}

// The style comes by value: the size, flags and shadow set below are for the picture alone and
// never reach the caller's style.
void PaintLabel(DlgCanvas& canvas, GraphicAttr style)
{
    const int h = canvas.Height();
    // A boxed text gets less of the height, to leave room for its box: in an area 24 pixels high
    // it is 16 pixels with a box and 18 without.
    style.text = SampleText(style.text, (style.drawFlags & kDrawTextBox) != 0 ? h * 2 / 3 : h * 3 / 4);
    style.drawFlags |= kDrawFill | kDrawOutline;
    // The shadow is scaled to the area only when there is a box as well. It is a tenth of the
    // height but at least 3 pixels, so 24 pixels of height give 3 and 50 give 5, converted to page
    // units. The negative dy makes it fall below, as y grows upward.
    if ((style.drawFlags & kDrawShadow) != 0 && (style.drawFlags & kDrawTextBox) != 0) {
        const auto t = static_cast<std::int16_t>(SGrafScreenPixelsToPage(std::max(3, h / 10)));
        style.shadow.dx = t;
        style.shadow.dy = static_cast<std::int16_t>(-t);
    }
    SGrafPaintCanvasSample(canvas, SampleShape::Text, style);
}

void PaintFrame(DlgCanvas& canvas, GraphicAttr style)
{
    const int h = canvas.Height();
    // The offsets are in the units of the shape drawn: pixels.
    const int shadow = (style.drawFlags & kDrawShadow) != 0 ? std::max(3, h / 10) : 0;
    // Both offsets are set even without a shadow, when they become 0, so the page-unit offsets
    // stored in the style are never taken for pixels. The same number is passed on below to keep
    // room for the shadow.
    style.shadow.dx = static_cast<std::int16_t>(shadow);
    style.shadow.dy = static_cast<std::int16_t>(-shadow);
    style.drawFlags |= kDrawFill | kDrawOutline | kDrawWithinBox;
    // Inside by half the outline and two pixels, so that the whole outline shows.
    const int half = static_cast<int>(style.line.width / kPageUnitsPerPixel / 2);
    // For an outline of 50 page units, half is 50 / 10.42 / 2 = 2.4, cut to 2, and the inset is 4
    // pixels.
    SGrafPaintCanvasSample(canvas, SampleShape::Box, style, half + 2, shadow);
}

// The painter takes a whole GraphicAttr, so the text is put into a fresh one. Zero draw flags keep
// fill, outline, box and shadow out of the sample.
void PaintDesc(DlgCanvas& canvas, const TextAttr& text)
{
    GraphicAttr style;
    style.text = SampleText(text, canvas.Height() * 3 / 4);
    style.drawFlags = 0;
    SGrafPaintCanvasSample(canvas, SampleShape::Text, style);
}

template <typename T, typename Paint, typename Run>
bool InstallSample(Dialog& dialog, std::uint16_t item, StyleRef<T> style, Paint paint, Run run)
{
    // Without a window for the item nothing is installed, and false tells the caller so.
    if (!DlgItemWindow(dialog, item))
        return false;
    // The painter and the click handler outlive this call and need the same accessors, so they
    // share ownership of one StyleRef, which goes when the last of them does.
    auto shared = std::make_shared<StyleRef<T>>(std::move(style));
    DlgSetItemPainter(dialog, item, [shared, paint](DlgCanvas& canvas) {
        if (shared->get)
            paint(canvas, shared->get());
    });
    // The click handler keeps a plain pointer, so the dialog must still exist whenever a click is
    // delivered.
    Dialog* d = &dialog;
    DlgSetItemClick(dialog, item, [shared, run, d, item](int, int) {
        if (!shared->get || !shared->set)
            return;
        // The dialog works on a copy and the setter is called only when it returns true, so
        // cancelling leaves the owner's style unchanged. A click needs both accessors, while
        // painting needs only the getter.
        T value = shared->get();
        if (run(value))
            shared->set(value);
        DlgRepaintItem(*d, item);
    });
    return true;
}

// Applying twice gives the same result as applying once, so it can run on each change and again
// after OK. The members of attr that are bound directly to controls, such as the face and the
// colours, need no step here.
void ApplyLabel(LabelRecord& r)
{
    ChecksToText(r.attr.text, r.bold, r.italic, r.underline, r.strikeout);
    r.attr.text.size = HundredthsOf(r.points);
    // The bit is cleared as well as set, since attr still carries the flag from the previous
    // apply. The cast takes the complement, which the language computes as an int, back to 16
    // bits.
    if (r.box != 0)
        r.attr.drawFlags |= kDrawTextBox;
    else
        r.attr.drawFlags &= static_cast<std::uint16_t>(~kDrawTextBox);
}

// Fill, outline and full density are forced because the dialog has no controls for them; without
// them the colours chosen there might not show.
void ApplyFrame(FrameRecord& r)
{
    r.attr.drawFlags |= kDrawFill | kDrawOutline;
    r.attr.fill.density = kDensityFull;
    if (r.rounded != 0) {
        r.attr.drawFlags |= kDrawRounded;
        // The horizontal radius is taken for both directions. Clearing the check removes only the
        // flag and leaves the radii in the record, so a later tick finds them again.
        r.attr.rect.radiusY = r.attr.rect.radiusX;
        r.attr.rect.sameRadius = 1;
    } else {
        r.attr.drawFlags &= static_cast<std::uint16_t>(~kDrawRounded);
    }
    if (r.shadow != 0) {
        r.attr.drawFlags |= kDrawShadow;
        // Whatever offsets the style had are replaced by a tenth of an inch to the right and
        // below. PaintFrame puts pixel offsets in their place for the sample, so these count only
        // in the finished style.
        r.attr.shadow.dx = kShadowOffset;
        r.attr.shadow.dy = -kShadowOffset;
    } else {
        r.attr.drawFlags &= static_cast<std::uint16_t>(~kDrawShadow);
    }
}

void ApplyDesc(DescRecord& r)
{
    ChecksToText(r.text, r.bold, r.italic, r.underline, r.strikeout);
    r.text.size = HundredthsOf(r.points);
}

// Here the event defaults to kEvtStyleChanged, so an editing control is live without saying so,
// and buttons and sample areas must pass 0 to opt out.
DlgControl Control(std::uint16_t item, const char* name, DlgControlType type, DlgField field = {},
                   std::uint16_t event = kEvtStyleChanged)
{
    return DlgMakeControl(item, name, type, field, event);
}

// DlgBind takes a member of the record itself. Parts nested deeper, such as the line colour within
// attr, are reached by adding up offsets and giving size and storage by hand.
DlgField At(std::size_t offset, std::uint32_t size, DlgStorage storage)
{
    return {static_cast<std::uint32_t>(offset), size, storage};
}

// The argument is the byte offset of the TextAttrRecord within R, since the two records hold it at
// different depths. R must also have the points and check members bound here.
template <typename R> void AddTextControls(std::vector<DlgControl>& c, std::size_t text)
{
    using T = DlgControlType;
    c.push_back(Control(kItemFace, "Face", T::Edit,
                        At(text + offsetof(TextAttrRecord, face), TextAttr::kMaxFace + 1, DlgStorage::Text)));
    // The edit works on points, not on the stored size, so a typed size reaches the text style
    // only through the record's Apply function.
    c.push_back(Control(kItemSize, "Size", T::Edit, DlgBind(&R::points)));
    c.push_back(Control(kItemTextColour, "TextColour", T::Colour,
                        At(text + offsetof(TextAttrRecord, colour), 4, DlgStorage::U32)));
    c.push_back(Control(kItemBold, "Bold", T::Check, DlgBind(&R::bold)));
    c.push_back(Control(kItemItalic, "Italic", T::Check, DlgBind(&R::italic)));
    c.push_back(Control(kItemUnderline, "Underline", T::Check, DlgBind(&R::underline)));
    c.push_back(Control(kItemStrikeout, "Strikeout", T::Check, DlgBind(&R::strikeout)));
}

void AddFrameControls(std::vector<DlgControl>& c, std::size_t attr)
{
    using T = DlgControlType;
    const std::size_t line = attr + offsetof(GraphicAttrRecord, line);
    const std::size_t fill = attr + offsetof(GraphicAttrRecord, fill);
    c.push_back(Control(kItemLineColour, "LineColour", T::Colour,
                        At(line + offsetof(LineAttr, colour), 4, DlgStorage::U32)));
    c.push_back(Control(kItemLineStyle, "LineStyle", T::LineStyle,
                        At(line + offsetof(LineAttr, style), 2, DlgStorage::I16)));
    // The measure marks the number as a length on the page, which sets it apart from the line
    // style, also a signed 16-bit number but no length.
    DlgField width = At(line + offsetof(LineAttr, width), 2, DlgStorage::I16);
    width.measure = DlgMeasure::PageLength;
    c.push_back(Control(kItemLineWidth, "LineWidth", T::Spin, width));
    c.push_back(Control(kItemFillColour, "FillColour", T::Colour,
                        At(fill + offsetof(FillAttr, foreground), 4, DlgStorage::U32)));
    c.push_back(Control(kItemFillPattern, "FillPattern", T::FillStyle,
                        At(fill + offsetof(FillAttr, pattern), 2, DlgStorage::I16)));
}

void AddButtons(std::vector<DlgControl>& c)
{
    c.push_back(Control(kDlgItemOk, "OK", DlgControlType::Button, {}, 0));
    c.push_back(Control(kDlgItemCancel, "Cancel", DlgControlType::Button, {}, 0));
}

DlgSchema LabelSchema()
{
    DlgSchema s;
    s.templateId = kLabelStyleDialogId;
    s.file = "labelstyle.ui";
    s.stateSize = sizeof(LabelRecord);
    auto& c = s.controls;
    // The text lies inside attr here, so two offsets are added; DescSchema passes the offset of
    // its text member alone.
    AddTextControls<LabelRecord>(c, offsetof(LabelRecord, attr) + offsetof(GraphicAttrRecord, text));
    c.push_back(Control(kItemBox, "Box", DlgControlType::Check, DlgBind(&LabelRecord::box)));
    AddFrameControls(c, offsetof(LabelRecord, attr));
    c.push_back(Control(kItemLabelSample, "LabelSample", DlgControlType::Area, {}, 0));
    c.push_back(Control(kItemFrameSample, "BoxSample", DlgControlType::Area, {}, 0));
    AddButtons(c);
    return s;
}

DlgSchema FrameSchema()
{
    DlgSchema s;
    s.templateId = kFrameStyleDialogId;
    s.file = "framestyle.ui";
    s.stateSize = sizeof(FrameRecord);
    auto& c = s.controls;
    AddFrameControls(c, offsetof(FrameRecord, attr));
    c.push_back(Control(kItemRounded, "Rounded", DlgControlType::Check, DlgBind(&FrameRecord::rounded)));
    c.push_back(Control(kItemShadow, "Shadow", DlgControlType::Check, DlgBind(&FrameRecord::shadow)));
    c.push_back(Control(
        kItemShadowColour, "ShadowColour", DlgControlType::Colour,
        At(offsetof(FrameRecord, attr) + offsetof(GraphicAttrRecord, shadow) + offsetof(ShadowAttr, colour),
           4, DlgStorage::U32)));
    c.push_back(Control(kItemFrameOwnSample, "FrameSample", DlgControlType::Area, {}, 0));
    AddButtons(c);
    return s;
}

DlgSchema DescSchema()
{
    DlgSchema s;
    s.templateId = kDescStyleDialogId;
    s.file = "descstyle.ui";
    s.stateSize = sizeof(DescRecord);
    auto& c = s.controls;
    AddTextControls<DescRecord>(c, offsetof(DescRecord, text));
    c.push_back(Control(kItemDescSample, "DescSample", DlgControlType::Area, {}, 0));
    AddButtons(c);
    return s;
}

} // namespace
} // namespace thmdlg

using namespace thmdlg;

bool LblInstallSample(Dialog& dialog, std::uint16_t item, StyleRef<GraphicAttr> style)
{
    return InstallSample(dialog, item, std::move(style), PaintLabel,
                         [](GraphicAttr& s) { return LblStyleDialog(s); });
}

bool PageInstallFrameSample(Dialog& dialog, std::uint16_t item, StyleRef<GraphicAttr> style)
{
    return InstallSample(dialog, item, std::move(style), PaintFrame,
                         [](GraphicAttr& s) { return PageFrameStyleDialog(s); });
}

bool PageInstallDescSample(Dialog& dialog, std::uint16_t item, StyleRef<TextAttr> style)
{
    return InstallSample(dialog, item, std::move(style), PaintDesc,
                         [](TextAttr& s) { return PageDescStyleDialog(s); });
}

namespace {

/// The label style dialog's filter: its two samples show the working record, and a change of style
/// applies the check boxes and paints them again.
std::intptr_t SLABELFILTER(Dialog& dialog, const DlgEvent& event)
{
    Dialog* d = &dialog;
    if (event.Is(FrameworkEvent::Destroy)) {
        SetActiveDialog(nullptr);
    } else if (event.Is(FrameworkEvent::DialogInit)) {
        SetActiveDialog(&dialog);
        // Both samples show the working record whenever they paint.
        const StyleRef<GraphicAttr> working{[d] {
                                                // The getter returns a converted copy, so the state
                                                // is locked only for the conversion and is free
                                                // again when the sample is drawn.
                                                DlgStateLock lock(*d);
                                                return WksGraphicAttrFromRecord(
                                                    RecordOf<LabelRecord>(lock).attr);
                                            },
                                            [d](const GraphicAttr& a) {
                                                DlgStateLock lock(*d);
                                                RecordOf<LabelRecord>(lock).attr = WksGraphicAttrRecord(a);
                                                DlgRefill(*d, 0);
                                            }};
        LblInstallSample(dialog, kItemLabelSample, working);
        PageInstallFrameSample(dialog, kItemFrameSample, working);
    } else if (event.code.value == kEvtStyleChanged) {
        {
            // The inner block ends the lock before the repaints below, because the painters lock
            // the state themselves through the getter. The apply must come first, or the samples
            // would show the style from before the edit.
            DlgStateLock lock(dialog);
            ApplyLabel(RecordOf<LabelRecord>(lock));
        }
        DlgRepaintItem(dialog, kItemLabelSample);
        DlgRepaintItem(dialog, kItemFrameSample);
    }
    return 1;
}

} // namespace

// The caller's style is written only after OK, when true is returned; on any other result it stays
// untouched.
bool LblStyleDialog(GraphicAttr& style)
{
    LabelRecord r;
    r.attr = WksGraphicAttrRecord(style);
    // The checks and the points must be filled before the dialog opens: ApplyLabel writes them
    // back into attr, so boxes left at 0 would strip the style at the first edit. A stored size of
    // 1050 becomes 10.5 points.
    ChecksFromText(r.attr.text, r.bold, r.italic, r.underline, r.strikeout);
    r.box = (style.drawFlags & kDrawTextBox) != 0;
    r.points = r.attr.text.size / kHundredths;
    if (DlgModal(DialogOwner(), kLabelStyleDialogId, r, SLABELFILTER) != kDlgOk)
        return false;
    ApplyLabel(r);
    style = WksGraphicAttrFromRecord(r.attr);
    return true;
}

namespace {

// SampleStyleFilter takes its painter as a template argument of the form Paint(canvas, record), so
// this one and PaintDescRecord turn the record into the style that the shared painters expect.
void PaintFrameRecord(DlgCanvas& canvas, const FrameRecord& r)
{
    PaintFrame(canvas, WksGraphicAttrFromRecord(r.attr));
}

void PaintDescRecord(DlgCanvas& canvas, const DescRecord& r)
{
    PaintDesc(canvas, WksTextAttrFromRecord(r.text));
}

/// The filter of a style dialog with a sample of its own: the sample is painted from the record,
/// and a change of style applies the record's choices (`Apply`) and paints the sample again.
template <typename Record, std::uint16_t kSample, void (*Paint)(DlgCanvas&, const Record&),
          void (*Apply)(Record&)>
std::intptr_t SampleStyleFilter(Dialog& dialog, const DlgEvent& event)
{
    Dialog* d = &dialog;
    if (event.Is(FrameworkEvent::Destroy)) {
        SetActiveDialog(nullptr);
    } else if (event.Is(FrameworkEvent::DialogInit)) {
        SetActiveDialog(&dialog);
        // The lock is held for the whole painting because the painter gets a reference into the
        // dialog's state, not a copy. No click handler is set, so this sample opens nothing.
        DlgSetItemPainter(dialog, kSample, [d](DlgCanvas& canvas) {
            DlgStateLock lock(*d);
            Paint(canvas, RecordOf<Record>(lock));
        });
    } else if (event.code.value == kEvtStyleChanged) {
        {
            // The lock ends with this block, since the repaint that follows runs a painter that
            // takes the lock again.
            DlgStateLock lock(dialog);
            Apply(RecordOf<Record>(lock));
        }
        DlgRepaintItem(dialog, kSample);
    }
    return 1;
}

/// The frame and description style dialogs' filters.
constexpr auto SFRAMEFILTER =
    SampleStyleFilter<FrameRecord, kItemFrameOwnSample, PaintFrameRecord, ApplyFrame>;
constexpr auto SDESCFILTER = SampleStyleFilter<DescRecord, kItemDescSample, PaintDescRecord, ApplyDesc>;

} // namespace

bool PageFrameStyleDialog(GraphicAttr& style)
{
    FrameRecord r;
    r.attr = WksGraphicAttrRecord(style);
    // ApplyFrame sets these too, but not before the first edit; setting them here makes the sample
    // right from its first painting.
    r.attr.drawFlags |= kDrawFill | kDrawOutline;
    r.attr.fill.density = kDensityFull;
    r.rounded = (style.drawFlags & kDrawRounded) != 0;
    r.shadow = (style.drawFlags & kDrawShadow) != 0;
    if (DlgModal(DialogOwner(), kFrameStyleDialogId, r, SFRAMEFILTER) != kDlgOk)
        return false;
    // This runs even if nothing was edited, so OK also gives a shadowed style the fixed offsets
    // and a rounded one equal radii.
    ApplyFrame(r);
    style = WksGraphicAttrFromRecord(r.attr);
    return true;
}

bool PageDescStyleDialog(TextAttr& style)
{
    DescRecord r;
    r.text = WksTextAttrRecord(style);
    ChecksFromText(r.text, r.bold, r.italic, r.underline, r.strikeout);
    // A size of 1200 opens as 12 points, and ApplyDesc turns it back into 1200 after OK.
    r.points = r.text.size / kHundredths;
    if (DlgModal(DialogOwner(), kDescStyleDialogId, r, SDESCFILTER) != kDlgOk)
        return false;
    ApplyDesc(r);
    style = WksTextAttrFromRecord(r.text);
    return true;
}

// ThmRegisterThemeDialogs calls this, so the style dialogs are registered along with the theme
// dialogs.
void StyleRegisterDialogs()
{
    DlgRegister(LabelSchema());
    DlgRegister(FrameSchema());
    DlgRegister(DescSchema());
}
