// The schemas of the theme dialogs. Control names are keys of saved dialog states and script
// paths: they stay as they are.
#include "dialogs_internal.h"
#include "themes/styledialogs.h"
#include "themes/themedialogs.h"

#include <cstddef>

namespace thmdlg {
namespace {

/// The significant digits of a typed bound or reference value, as the range table shows its Min
/// and Max: a round figure reads as typed (100000, not 1e+05), and the store keeps every digit.
constexpr std::uint8_t kShownDigits = 10;

// The default flag is NotSaved, so a control takes part in the saved dialog state only where its
// line passes DlgControlFlags::None. Statistics, captions, areas and buttons stay out of it
// without saying so. The other defaults bind the control to nothing in the record and name no
// event.
DlgControl Control(std::uint16_t item, const char* name, DlgControlType type, DlgField field = {},
                   std::uint16_t event = 0, DlgControlFlags flags = DlgControlFlags::NotSaved)
{
    return DlgMakeControl(item, name, type, field, event, flags);
}

// The four controls that the user sets here (method, count and the two bounds) are saved and carry
// an event. The figures are labels bound to the record, so they show whatever was last put there
// and are neither saved nor a source of events.
DlgSchema RangesSchema()
{
    using T = DlgControlType;
    using R = RangesRecord;
    DlgSchema s;
    s.templateId = kRangesDialogId;
    s.file = "ranges.ui";
    // The bound fields are places inside a RangesRecord, so the size has to come from the same
    // type, and the dialog has to be opened on a record of that type.
    s.stateSize = sizeof(R);
    auto& c = s.controls;
    c.push_back(Control(kRngItemField, "Field", T::Label, DlgBind(&R::field)));
    c.push_back(
        Control(kRngItemMethod, "Method", T::Combo, DlgBind(&R::method), kEvtMethod, DlgControlFlags::None));
    // Count, Min and Max share kEvtOutOfDate while Method has an event of its own, so a handler
    // can tell a change of method from a change of the other inputs.
    c.push_back(
        Control(kRngItemCount, "Count", T::Spin, DlgBind(&R::count), kEvtOutOfDate, DlgControlFlags::None));
    c.push_back(Control(kRngItemMinLabel, "MinLabel", T::Label));
    // The edit is bound to requestedMin and the Minimum label further down to minimum. The bound
    // asked for and the figure shown are separate members, so typing here leaves the figure as it
    // is; Max and Maximum are split the same way.
    c.push_back(Control(kRngItemMin, "Min", T::Edit, DlgBindReal(&R::requestedMin, kShownDigits),
                        kEvtOutOfDate, DlgControlFlags::None));
    c.push_back(Control(kRngItemMaxLabel, "MaxLabel", T::Label));
    c.push_back(Control(kRngItemMax, "Max", T::Edit, DlgBindReal(&R::requestedMax, kShownDigits),
                        kEvtOutOfDate, DlgControlFlags::None));
    c.push_back(Control(kRngItemTotal, "Total", T::Label, DlgBind(&R::total)));
    c.push_back(Control(kRngItemInside, "Inside", T::Label, DlgBind(&R::inside)));
    c.push_back(Control(kRngItemOutside, "Outside", T::Label, DlgBind(&R::outside)));
    c.push_back(Control(kRngItemMissing, "Missing", T::Label, DlgBind(&R::missing)));
    c.push_back(Control(kRngItemMinimum, "Minimum", T::Label, DlgBind(&R::minimum)));
    c.push_back(Control(kRngItemMaximum, "Maximum", T::Label, DlgBind(&R::maximum)));
    c.push_back(Control(kRngItemMean, "Mean", T::Label, DlgBind(&R::mean)));
    c.push_back(Control(kRngItemMedian, "Median", T::Label, DlgBind(&R::median)));
    c.push_back(Control(kRngItemDeviation, "Deviation", T::Label, DlgBind(&R::deviation)));
    c.push_back(Control(kRngItemSum, "Sum", T::Label, DlgBind(&R::sum)));
    // The areas have no field and no event, so nothing in the record reaches them by itself: what
    // they show has to be supplied by code that finds them by their item number.
    c.push_back(Control(kRngItemTable, "RangeTable", T::Area));
    c.push_back(Control(kRngItemSpecial, "SpecialRows", T::Area));
    c.push_back(Control(kRngItemOutOfDate, "OutOfDate", T::Area));
    c.push_back(Control(kRngItemRecompute, "Recompute", T::Button, {}, kEvtRecompute));
    c.push_back(Control(kRngItemRamp, "ColourRamp", T::Button, {}, kEvtColourRamp));
    // OK names an event for a handler to act on, while Cancel keeps the default of 0.
    c.push_back(Control(kDlgItemOk, "OK", T::Button, {}, kEvtOk));
    c.push_back(Control(kDlgItemCancel, "Cancel", T::Button));
    return s;
}

/// The field of a part of one of the proportional record's two styles.
DlgField StylePart(bool second, std::size_t partOffset, std::uint32_t size, DlgStorage storage)
{
    // Both styles have the same layout, so one part offset serves either and only the start
    // differs. If negative began at byte 200 of the record, a part at byte 12 of the style would
    // give a field at byte 212.
    const std::size_t style = second ? offsetof(PropRecord, negative) : offsetof(PropRecord, positive);
    return {static_cast<std::uint32_t>(style + partOffset), size, storage};
}

// The two flags together give the four colour controls of the fill group: (false, false) is
// FillColour1, (true, false) FillColour2, (false, true) FillBack1 and (true, true) FillBack2. The
// part offset is the place of the fill in the style plus the place of the colour in the fill.
DlgField FillColour(bool second, bool back)
{
    return StylePart(second,
                     offsetof(GraphicAttrRecord, fill) +
                         (back ? offsetof(FillAttr, background) : offsetof(FillAttr, foreground)),
                     sizeof(ColourValue), DlgStorage::U32);
}

DlgField LineColour(bool second)
{
    return StylePart(second, offsetof(GraphicAttrRecord, line) + offsetof(LineAttr, colour),
                     sizeof(ColourValue), DlgStorage::U32);
}

// The symbol group and the dot group both bind to this field, as they do to SymbolNumber, so a
// colour set through one group is the colour of the other as well.
DlgField SymbolColour(bool second)
{
    return StylePart(second, offsetof(GraphicAttrRecord, symbol) + offsetof(SymbolAttr, colour),
                     sizeof(ColourValue), DlgStorage::U32);
}

// A field made this way is only bytes at an offset, and the compiler does not compare it with the
// member. The size and the storage kind must be kept in step with the member's type by hand, here
// and in the functions around it.
DlgField FillPattern(bool second)
{
    return StylePart(second, offsetof(GraphicAttrRecord, fill) + offsetof(FillAttr, pattern),
                     sizeof(std::int16_t), DlgStorage::I16);
}

DlgField LineStyle(bool second)
{
    return StylePart(second, offsetof(GraphicAttrRecord, line) + offsetof(LineAttr, style),
                     sizeof(std::int16_t), DlgStorage::I16);
}

DlgField SymbolNumber(bool second)
{
    return StylePart(second, offsetof(GraphicAttrRecord, symbol) + offsetof(SymbolAttr, number),
                     sizeof(std::int16_t), DlgStorage::I16);
}

// The size is read as unsigned, unlike the pattern, line style and symbol number: through I16 a
// stored 40000 would come out as -25536.
DlgField SymbolSize(bool second)
{
    return StylePart(second, offsetof(GraphicAttrRecord, symbol) + offsetof(SymbolAttr, size),
                     sizeof(std::uint16_t), DlgStorage::U16);
}

/// The proportional dialog's statistics of the field, its range and the sizes at its ends.
void AddPropRangeControls(std::vector<DlgControl>& c)
{
    using T = DlgControlType;
    using P = PropRecord;
    // None here means the absence of NotSaved. Controls that pass this constant are kept in the
    // saved state; those that leave the flags out are not.
    const auto saved = DlgControlFlags::None;
    c.push_back(Control(kPropItemField, "Field", T::Label, DlgBind(&P::field)));
    c.push_back(Control(kPropItemTotal, "Total", T::Label, DlgBind(&P::total)));
    c.push_back(Control(kPropItemMinimum, "Minimum", T::Label, DlgBind(&P::minimum)));
    c.push_back(Control(kPropItemMaximum, "Maximum", T::Label, DlgBind(&P::maximum)));
    c.push_back(Control(kPropItemMean, "Mean", T::Label, DlgBind(&P::mean)));
    c.push_back(Control(kPropItemReference, "ReferenceGroup", T::Area));
    c.push_back(
        Control(kPropItemLow, "Low", T::Edit, DlgBindReal(&P::low, kShownDigits), kEvtRefresh, saved));
    // The clamp checks pass 0 as their event, unlike the edits beside them: a tick changes the
    // record and is saved, but asks for no refresh. The 0 has to be written out because the flags
    // are the parameter after it.
    c.push_back(Control(kPropItemClampLow, "ClampLow", T::Check, DlgBind(&P::clampLow), 0, saved));
    c.push_back(
        Control(kPropItemHigh, "High", T::Edit, DlgBindReal(&P::high, kShownDigits), kEvtRefresh, saved));
    c.push_back(Control(kPropItemClampHigh, "ClampHigh", T::Check, DlgBind(&P::clampHigh), 0, saved));
    // The two captions are bound to the record instead of being fixed texts of the template, so
    // code can reword them while the dialog is in use.
    c.push_back(Control(kPropItemSizeLowCaption, "SizeLowLabel", T::Label, DlgBind(&P::sizeLowCaption)));
    c.push_back(Control(kPropItemSizeHighCaption, "SizeHighLabel", T::Label, DlgBind(&P::sizeHighCaption)));
    c.push_back(Control(kPropItemSizeLow, "SizeLow", T::Edit, DlgBind(&P::sizeLow), kEvtRefresh, saved));
    // The DotCount edit of the dot group is bound to sizeHigh too. A change to the type or the
    // meaning of that member touches both controls.
    c.push_back(Control(kPropItemSizeHigh, "SizeHigh", T::Edit, DlgBind(&P::sizeHigh), kEvtRefresh, saved));
    c.push_back(Control(kPropItemInside, "Inside", T::Label, DlgBind(&P::inside)));
    c.push_back(Control(kPropItemAbove, "Above", T::Label, DlgBind(&P::above)));
    c.push_back(Control(kPropItemBelow, "Below", T::Label, DlgBind(&P::below)));
}

/// The two fills of a proportional fill theme, their colours and samples.
void AddPropFillControls(std::vector<DlgControl>& c)
{
    using T = DlgControlType;
    const auto saved = DlgControlFlags::None;
    c.push_back(Control(kPropItemFillGroup, "FillGroup", T::Area));
    c.push_back(Control(kPropItemFillPatternRow, "FillGroupRow0", T::Label));
    c.push_back(Control(kPropItemFillColourRow, "FillGroupRow1", T::Label));
    c.push_back(Control(kPropItemFillBackRow, "FillGroupRow2", T::Label));
    // In this group and in the line, symbol and dot groups, false selects the record's positive
    // style and goes with the suffix 1 in the control names; true selects negative and goes with
    // 2. Swapping the flags would make a control edit the other style.
    c.push_back(
        Control(kPropItemFillPositive, "FillPattern1", T::FillStyle, FillPattern(false), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemFillNegative, "FillPattern2", T::FillStyle, FillPattern(true), kEvtRefresh, saved));
    c.push_back(Control(kPropItemFillPosColour, "FillColour1", T::Colour, FillColour(false, false),
                        kEvtRefresh, saved));
    c.push_back(Control(kPropItemFillNegColour, "FillColour2", T::Colour, FillColour(true, false),
                        kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemFillPosBack, "FillBack1", T::Colour, FillColour(false, true), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemFillNegBack, "FillBack2", T::Colour, FillColour(true, true), kEvtRefresh, saved));
    // The samples have neither field nor event. They follow the style controls only because those
    // carry kEvtRefresh, on which a handler can paint them again.
    c.push_back(Control(kPropItemFillFirstSample, "FillSample1", T::Area));
    c.push_back(Control(kPropItemFillSecondSample, "FillSample2", T::Area));
    c.push_back(Control(kPropItemFillLowSample, "FillLowSample", T::Area));
    c.push_back(Control(kPropItemFillHighSample, "FillHighSample", T::Area));
}

/// The two line styles of a proportional line theme, their colours and samples.
void AddPropLineControls(std::vector<DlgControl>& c)
{
    using T = DlgControlType;
    const auto saved = DlgControlFlags::None;
    c.push_back(Control(kPropItemLineGroup, "LineGroup", T::Area));
    c.push_back(Control(kPropItemLineStyleRow, "LineGroupRow0", T::Label));
    c.push_back(Control(kPropItemLineColourRow, "LineGroupRow1", T::Label));
    // Line width has no control in this group: only the style number and the colour of each line
    // are bound to the style records.
    c.push_back(
        Control(kPropItemLinePositive, "LineStyle1", T::LineStyle, LineStyle(false), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemLineNegative, "LineStyle2", T::LineStyle, LineStyle(true), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemLinePosColour, "LineColour1", T::Colour, LineColour(false), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemLineNegColour, "LineColour2", T::Colour, LineColour(true), kEvtRefresh, saved));
    c.push_back(Control(kPropItemLineFirstSample, "LineSample1", T::Area));
    c.push_back(Control(kPropItemLineSecondSample, "LineSample2", T::Area));
}

/// The two symbols of a proportional symbol theme, their colours and samples.
void AddPropSymbolControls(std::vector<DlgControl>& c)
{
    using T = DlgControlType;
    const auto saved = DlgControlFlags::None;
    c.push_back(Control(kPropItemSymbolGroup, "SymbolGroup", T::Area));
    c.push_back(Control(kPropItemSymbolRow, "SymbolGroupRow0", T::Label));
    c.push_back(Control(kPropItemSymColourRow, "SymbolGroupRow1", T::Label));
    c.push_back(Control(kPropItemSymPositive, "Symbol1", T::Symbol, SymbolNumber(false), kEvtRefresh, saved));
    c.push_back(Control(kPropItemSymNegative, "Symbol2", T::Symbol, SymbolNumber(true), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemSymPosColour, "SymbolColour1", T::Colour, SymbolColour(false), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemSymNegColour, "SymbolColour2", T::Colour, SymbolColour(true), kEvtRefresh, saved));
    c.push_back(Control(kPropItemSymFirstSample, "SymbolSample1", T::Area));
    c.push_back(Control(kPropItemSymSecondSample, "SymbolSample2", T::Area));
}

/// The two dot symbols of a dot-density theme, their colours, sizes and samples, the dot count and the value
/// of a dot.
void AddPropDotControls(std::vector<DlgControl>& c)
{
    using T = DlgControlType;
    using P = PropRecord;
    const auto saved = DlgControlFlags::None;
    c.push_back(Control(kPropItemDotGroup, "DotGroup", T::Area));
    c.push_back(Control(kPropItemDotSymbolRow, "DotGroupRow0", T::Label));
    c.push_back(Control(kPropItemDotColourRow, "DotGroupRow1", T::Label));
    c.push_back(Control(kPropItemDotSizeRow, "DotGroupRow2", T::Label));
    // These controls edit the same symbol members as Symbol1 and Symbol2. They need item numbers
    // and names of their own because both groups stand in one schema.
    c.push_back(
        Control(kPropItemDotPositive, "DotSymbol1", T::Symbol, SymbolNumber(false), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemDotNegative, "DotSymbol2", T::Symbol, SymbolNumber(true), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemDotPosColour, "DotColour1", T::Colour, SymbolColour(false), kEvtRefresh, saved));
    c.push_back(
        Control(kPropItemDotNegColour, "DotColour2", T::Colour, SymbolColour(true), kEvtRefresh, saved));
    // The sizes are plain unsigned 16-bit numbers in the record, edited without a conversion to
    // points or pixels. The symbol group has no such edits.
    c.push_back(Control(kPropItemDotPosSize, "DotSize1", T::Edit, SymbolSize(false), kEvtRefresh, saved));
    c.push_back(Control(kPropItemDotNegSize, "DotSize2", T::Edit, SymbolSize(true), kEvtRefresh, saved));
    c.push_back(Control(kPropItemDotFirstSample, "DotSample1", T::Area));
    c.push_back(Control(kPropItemDotSecondSample, "DotSample2", T::Area));
    c.push_back(Control(kPropItemDotCount, "DotCount", T::Edit, DlgBind(&P::sizeHigh), kEvtRefresh, saved));
    // The value of a dot is kept in low, the member behind the Low edit, with the same number of
    // shown digits, so both controls show the same figure alike.
    c.push_back(Control(kPropItemDotValue, "DotValue", T::Edit, DlgBindReal(&P::low, kShownDigits),
                        kEvtRefresh, saved));
}

// One schema carries the fill, line, symbol and dot groups together, whichever kind of theme is
// being edited. The choice of the group to show is not made here, and controls of different groups
// may share a field.
DlgSchema PropSchema()
{
    using T = DlgControlType;
    DlgSchema s;
    s.templateId = kPropDialogId;
    s.file = "proportional.ui";
    s.stateSize = sizeof(PropRecord);
    auto& c = s.controls;
    AddPropRangeControls(c);
    AddPropFillControls(c);
    AddPropLineControls(c);
    AddPropSymbolControls(c);
    AddPropDotControls(c);
    c.push_back(Control(kDlgItemOk, "OK", T::Button, {}, kEvtOk));
    c.push_back(Control(kDlgItemCancel, "Cancel", T::Button));
    return s;
}

} // namespace
} // namespace thmdlg

// Dialogs are opened by their ids, as DlgModal is in the style dialogs, so this has to run before
// the first of them is opened. It also registers the legend and style dialogs, so a caller needs
// no second call for those.
void ThmRegisterThemeDialogs()
{
    DlgRegister(thmdlg::RangesSchema());
    DlgRegister(thmdlg::PropSchema());
    thmdlg::RegisterLegendDialogs();
    StyleRegisterDialogs();
}
