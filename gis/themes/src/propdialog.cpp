// The proportional and dot-density dialog: the reference values L and H of a non-ranged theme,
// the sizes at them, the two styles (values at or above 0, values below), the theme field's
// statistics and counts of values inside and outside [L, H], and live samples of the styles.
//
// A reference value stored as no value follows the statistics: the dialog shows the statistics'
// value, and OK stores no value again unless the user made it a value of its own.
#include "dialogs_internal.h"
#include "display/ranges.h"
#include "display/thmstats.h"
#include "graf/sample.h"
#include "qel/message.h"
#include "sys/helptopics.h"
#include "themes/themedialogs.h"

#include <cstring>
#include <messages/themes.h>

namespace thmdlg {
namespace {

/// The width of the line-style samples, in page units.
constexpr std::int16_t kLineSampleWidth = 100;

struct PropRun
{
    LayerId layer;
    int slot = 0;
    ThemeKind kind = ThemeKind::PropFill;
    ThemeStats stats;
    bool lowDefaulted = false;
    double derivedLow = 0; // the statistics' value that a defaulted L shows
    bool highDefaulted = false;
};

ProportionalRecord ToProportional(const PropRecord& r)
{
    ProportionalRecord p;
    p.low = r.low;
    p.clampLow = r.clampLow;
    p.sizeLow = r.sizeLow;
    p.high = r.high;
    p.clampHigh = r.clampHigh;
    p.sizeHigh = r.sizeHigh;
    p.positive = WksGraphicAttrFromRecord(r.positive);
    p.negative = WksGraphicAttrFromRecord(r.negative);
    return p;
}

void FromProportional(const ProportionalRecord& p, PropRecord& r)
{
    r.low = p.low;
    r.clampLow = p.clampLow;
    r.sizeLow = p.sizeLow;
    r.high = p.high;
    r.clampHigh = p.clampHigh;
    r.sizeHigh = p.sizeHigh;
    r.positive = WksGraphicAttrRecord(p.positive);
    r.negative = WksGraphicAttrRecord(p.negative);
}

bool IsDots(const PropRun& run)
{
    return run.kind == ThemeKind::DotDensity;
}

/// The statistics' value for a no-value L: dot density the maximum per dot (a dot count of 0 or
/// less counts as 1), the other kinds the minimum.
double DefaultLow(const PropRun& run, const PropRecord& r)
{
    if (IsDots(run))
        return run.stats.maximum / (r.sizeHigh <= 0 ? 1 : r.sizeHigh);
    return run.stats.minimum;
}

void Recount(PropRun& run, PropRecord& r)
{
    std::span<const double> values;
    if (ThmGetValues(run.layer, run.slot, values) != 0)
        return;
    ThmCountOutside(run.stats, values, r.low, r.high);
    r.inside = run.stats.inside;
    r.above = run.stats.nonNegative;
    r.below = run.stats.negative;
}

/// The captions of the sizes at L and H: what a size is for the kind.
void SizeCaptions(ThemeKind kind, PropRecord& r)
{
    const char* what = kind == ThemeKind::PropFill   ? "fill density, percent"
                       : kind == ThemeKind::PropLine ? "line width, 1/1000 in"
                                                     : "symbol size, 1/1000 in";
    const std::string low = MsgFormat("&Size at L (%s):", what), high = MsgFormat("S&ize at H (%s):", what);
    low.copy(r.sizeLowCaption, sizeof r.sizeLowCaption - 1);
    high.copy(r.sizeHighCaption, sizeof r.sizeHighCaption - 1);
}

int PropDlgLoad(PropRun& run, PropRecord& r, LayerId layer, int slot)
{
    run.layer = layer;
    run.slot = slot;
    if (ThmGetDataChanged(layer, slot) != 0) {
        ThmInvalidateStats(layer, slot);
        ThmSetDataChanged(layer, slot, 0);
    }
    ThemeHeader header;
    ThmGetHeader(layer, header);
    run.kind = header.kind[static_cast<std::size_t>(slot)];
    header.field[static_cast<std::size_t>(slot)].copy(r.field, sizeof r.field - 1);
    ProportionalRecord p;
    if (const int e = ThmGetProportional(layer, slot, false, p); e != 0)
        return e;
    if (const int e = ThmGetStats(layer, slot, run.stats); e != 0)
        return e;
    FromProportional(p, r);
    if (r.low == kThmNoValue) {
        r.low = run.derivedLow = DefaultLow(run, r);
        run.lowDefaulted = true;
    }
    if (r.high == kThmNoValue) {
        r.high = run.stats.maximum;
        run.highDefaulted = true;
    }
    r.total = run.stats.total;
    StatText(r.minimum, run.stats.minimum);
    StatText(r.maximum, run.stats.maximum);
    StatText(r.mean, run.stats.mean);
    SizeCaptions(run.kind, r);
    std::span<const double> values;
    if (const int e = ThmGetValues(layer, slot, values); e != 0)
        return e;
    if (const int e = ThmCountOutside(run.stats, values, r.low, r.high); e != 0 && run.stats.valid > 0)
        return e;
    r.inside = run.stats.inside;
    r.above = run.stats.nonNegative;
    r.below = run.stats.negative;
    return 0;
}

struct SampleArea;
/// The painter of a sample control.
using SampleFilter = void (*)(const PropRun&, Dialog&, const SampleArea&, DlgCanvas&);

/// Which sample an area is, and which filter paints it.
struct SampleArea
{
    std::uint16_t item;
    SampleFilter filter;
    int which; // 0 first style, 1 second style, 2 low, 3 high
};

void SPROPORFILLSAMPLEFILTER(const PropRun& run, Dialog& dialog, const SampleArea& area, DlgCanvas& canvas);
void SPROPORLINESAMPLEFILTER(const PropRun& run, Dialog& dialog, const SampleArea& area, DlgCanvas& canvas);
void SPROPORSYMSAMPLEFILTER(const PropRun& run, Dialog& dialog, const SampleArea& area, DlgCanvas& canvas);

std::vector<SampleArea> SamplesOf(ThemeKind kind)
{
    switch (kind) {
    case ThemeKind::PropFill:
        return {{kPropItemFillLowSample, SPROPORFILLSAMPLEFILTER, 2},
                {kPropItemFillHighSample, SPROPORFILLSAMPLEFILTER, 3},
                {kPropItemFillFirstSample, SPROPORFILLSAMPLEFILTER, 0},
                {kPropItemFillSecondSample, SPROPORFILLSAMPLEFILTER, 1}};
    case ThemeKind::PropLine:
        return {{kPropItemLineFirstSample, SPROPORLINESAMPLEFILTER, 0},
                {kPropItemLineSecondSample, SPROPORLINESAMPLEFILTER, 1}};
    case ThemeKind::PropSymbol:
        return {{kPropItemSymFirstSample, SPROPORSYMSAMPLEFILTER, 0},
                {kPropItemSymSecondSample, SPROPORSYMSAMPLEFILTER, 1}};
    case ThemeKind::DotDensity:
        return {{kPropItemDotFirstSample, SPROPORSYMSAMPLEFILTER, 0},
                {kPropItemDotSecondSample, SPROPORSYMSAMPLEFILTER, 1}};
    default:
        return {};
    }
}

GraphicAttr SampleStyle(const PropRun& run, const PropRecord& r, const SampleArea& area, SampleShape shape)
{
    GraphicAttr style;
    std::int16_t size = 0;
    switch (area.which) {
    case 2:
        style = WksGraphicAttrFromRecord(r.low >= 0 ? r.positive : r.negative);
        size = r.sizeLow;
        break;
    case 3:
        style = WksGraphicAttrFromRecord(r.high >= 0 ? r.positive : r.negative);
        size = r.sizeHigh;
        break;
    default:
        style = WksGraphicAttrFromRecord(area.which == 0 ? r.positive : r.negative);
        size = shape == SampleShape::Box ? kDensityFull : kLineSampleWidth;
        break;
    }
    ThmApplyAspects(run.layer, run.slot, style);
    if (shape == SampleShape::Box) {
        style.fill.density = size;
        style.drawFlags = kDrawFill;
    } else if (shape == SampleShape::Line) {
        style.line.width = size;
        style.drawFlags = kDrawOutline;
    }
    return style;
}

void PaintSample(const PropRun& run, Dialog& dialog, const SampleArea& area, DlgCanvas& canvas,
                 SampleShape shape)
{
    DlgStateLock lock(dialog);
    SGrafPaintCanvasSample(canvas, shape, SampleStyle(run, RecordOf<PropRecord>(lock), area, shape));
}

/// A fill sample: the whole control drawn as a rectangle in the style's fill.
void SPROPORFILLSAMPLEFILTER(const PropRun& run, Dialog& dialog, const SampleArea& area, DlgCanvas& canvas)
{
    PaintSample(run, dialog, area, canvas, SampleShape::Box);
}

/// A line sample: a horizontal line through the middle of the control.
void SPROPORLINESAMPLEFILTER(const PropRun& run, Dialog& dialog, const SampleArea& area, DlgCanvas& canvas)
{
    PaintSample(run, dialog, area, canvas, SampleShape::Line);
}

/// A symbol sample: the style's symbol at the centre, as high as the control.
void SPROPORSYMSAMPLEFILTER(const PropRun& run, Dialog& dialog, const SampleArea& area, DlgCanvas& canvas)
{
    PaintSample(run, dialog, area, canvas, SampleShape::Symbol);
}

void InstallSamples(PropRun& run, Dialog& dialog)
{
    Dialog* d = &dialog;
    PropRun* pr = &run;
    for (const SampleArea& area : SamplesOf(run.kind))
        DlgSetItemPainter(dialog, area.item,
                          [d, pr, area](DlgCanvas& canvas) { area.filter(*pr, *d, area, canvas); });
}

void PropDlgRepaintSamples(const PropRun& run, Dialog& dialog)
{
    for (const SampleArea& area : SamplesOf(run.kind))
        DlgRepaintItem(dialog, area.item);
}

void PropDlgHideAspects(const PropRun& run, Dialog& dialog)
{
    ThemeHeader header;
    ThmGetHeader(run.layer, header);
    if (header.themesInUse <= 1)
        return;
    struct Hidden
    {
        ThemeKind kind;
        std::vector<std::uint16_t> pattern, colour, size;
    };
    const Hidden table[] = {
        {ThemeKind::PropFill,
         {kPropItemFillPositive, kPropItemFillNegative, kPropItemFillPatternRow},
         {kPropItemFillPosColour, kPropItemFillNegBack, kPropItemFillNegColour, kPropItemFillPosBack,
          kPropItemFillColourRow, kPropItemFillBackRow},
         {}},
        {ThemeKind::PropLine,
         {kPropItemLinePositive, kPropItemLineNegative, kPropItemLineStyleRow},
         {kPropItemLinePosColour, kPropItemLineNegColour, kPropItemLineColourRow},
         {}},
        {ThemeKind::PropSymbol,
         {kPropItemSymPositive, kPropItemSymNegative, kPropItemSymbolRow},
         {kPropItemSymPosColour, kPropItemSymNegColour, kPropItemSymColourRow},
         {}},
        {ThemeKind::DotDensity,
         {kPropItemDotPositive, kPropItemDotNegative, kPropItemDotSymbolRow},
         {kPropItemDotPosColour, kPropItemDotNegColour, kPropItemDotColourRow},
         {kPropItemDotPosSize, kPropItemDotNegSize, kPropItemDotSizeRow}},
    };
    for (const Hidden& h : table) {
        if (h.kind != run.kind)
            continue;
        const auto hide = [&dialog](const std::vector<std::uint16_t>& items) {
            for (const std::uint16_t item : items)
                DlgShowItem(dialog, item, false);
        };
        if (header.patternOwner != run.slot)
            hide(h.pattern);
        if (header.colourOwner != run.slot)
            hide(h.colour);
        if (header.sizeOwner != run.slot)
            hide(h.size);
    }
}

void PropDlgInit(PropRun& run, Dialog& dialog)
{
    SetActiveDialog(&dialog);
    struct KindFace
    {
        ThemeKind kind;
        MessageNumber caption;
        HelpContext help;
        std::uint16_t group;
    };
    // Each kind has its caption and its own help topic, in place of the one of all these themes.
    static const KindFace kFaces[] = {
        {ThemeKind::PropFill, kMsgPropFillCaption, HelpContext::ProportionalFillTheme, kPropItemFillGroup},
        {ThemeKind::PropLine, kMsgPropLineCaption, HelpContext::ProportionalLineTheme, kPropItemLineGroup},
        {ThemeKind::PropSymbol, kMsgPropSymbolCaption, HelpContext::ProportionalSymbolTheme,
         kPropItemSymbolGroup},
        {ThemeKind::DotDensity, kMsgDotDensityCaption, HelpContext::DotDensityTheme, kPropItemDotGroup},
    };
    for (const KindFace& face : kFaces) {
        DlgShowItem(dialog, face.group, face.kind == run.kind);
        if (face.kind != run.kind)
            continue;
        WindowSetText(DlgWindow(dialog), MsgText(face.caption));
        AppAddCaptionHelp(DlgWindow(dialog), face.help);
    }
    const bool dots = IsDots(run);
    for (const std::uint16_t item :
         {kPropItemInside, kPropItemAbove, kPropItemBelow, kPropItemLow, kPropItemHigh, kPropItemClampLow,
          kPropItemClampHigh, kPropItemSizeLow, kPropItemSizeHigh})
        DlgShowItem(dialog, item, !dots);
    DlgShowItem(dialog, kPropItemReference, !dots);
    InstallSamples(run, dialog);
    PropDlgHideAspects(run, dialog);
}

/// Leaving a value field: no-value references show the statistics' values again, and the counts
/// follow the new L and H.
void SPROPORFOCUSFILTER(PropRun& run, Dialog& dialog, std::uint16_t item)
{
    DlgStateLock lock(dialog);
    PropRecord& r = RecordOf<PropRecord>(lock);
    if (r.low == kThmNoValue) {
        r.low = run.derivedLow = DefaultLow(run, r);
        run.lowDefaulted = true;
        DlgRefill(dialog, item);
    } else if (IsDots(run) && run.lowDefaulted && r.low == run.derivedLow) {
        // A value per dot still derived from the maximum follows the dot count: fixed here, the
        // count typed would only cap the dots, and a smaller one would give most regions as many.
        r.low = run.derivedLow = DefaultLow(run, r);
        DlgRefill(dialog, kPropItemDotValue);
    } else {
        run.lowDefaulted = false;
    }
    if (r.high == kThmNoValue) {
        r.high = run.stats.maximum;
        run.highDefaulted = true;
        DlgRefill(dialog, item);
    } else {
        run.highDefaulted = false;
    }
    if (IsDots(run))
        return;
    Recount(run, r);
    for (const std::uint16_t shown : {kPropItemInside, kPropItemAbove, kPropItemBelow})
        DlgRefill(dialog, shown);
}

void PropDlgOk(PropRun& run, Dialog& dialog)
{
    // A value typed into a field that still has the focus (Enter takes the default button) has not
    // been judged yet: one that is no longer the statistics' value is the user's own, or OK would
    // store no value over it.
    {
        DlgStateLock lock(dialog);
        const PropRecord& r = RecordOf<PropRecord>(lock);
        if (run.lowDefaulted && r.low != run.derivedLow)
            run.lowDefaulted = false;
        if (run.highDefaulted && r.high != run.stats.maximum)
            run.highDefaulted = false;
    }
    ProportionalRecord stored;
    if (ThmGetProportional(run.layer, run.slot, true, stored) != 0)
        return;
    ProportionalRecord edited;
    {
        DlgStateLock lock(dialog);
        edited = ToProportional(RecordOf<PropRecord>(lock));
    }
    if (!(edited == stored)) {
        if (run.lowDefaulted)
            edited.low = kThmNoValue;
        if (run.highDefaulted)
            edited.high = kThmNoValue;
        ThmSetProportional(run.layer, run.slot, edited);
        StoredChanges(run.layer, run.slot);
    }
    DlgEnd(dialog, kDlgOk);
}

/// The fields whose loss of focus re-reads the reference values.
bool IsValueField(std::uint16_t item)
{
    switch (item) {
    case kPropItemLow:
    case kPropItemHigh:
    case kPropItemSizeLow:
    case kPropItemSizeHigh:
    case kPropItemDotCount:
    case kPropItemDotValue:
        return true;
    default:
        return false;
    }
}

std::intptr_t SPROPORFILTER(PropRun& run, Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit))
        PropDlgInit(run, dialog);
    else if (event.Is(FrameworkEvent::Destroy))
        SetActiveDialog(nullptr);
    else if (event.Is(FrameworkEvent::FocusLost) && IsValueField(static_cast<std::uint16_t>(event.p1)))
        SPROPORFOCUSFILTER(run, dialog, static_cast<std::uint16_t>(event.p1));
    else if (event.code.value == kEvtOk)
        PropDlgOk(run, dialog);
    else if (event.code.value == kEvtRefresh)
        PropDlgRepaintSamples(run, dialog);
    return 1;
}

} // namespace
} // namespace thmdlg

int ThmRunProportionalDialog(LayerId layer, int slot)
{
    using namespace thmdlg;
    PropRun run;
    PropRecord record;
    if (PropDlgLoad(run, record, layer, slot) != 0)
        return 1;
    DlgModal(DialogOwner(), kPropDialogId, record,
             [&run](Dialog& dialog, const DlgEvent& event) { return SPROPORFILTER(run, dialog, event); });
    return 1;
}
