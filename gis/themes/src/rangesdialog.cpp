// The Ranges dialog: the method, number and bounds of a ranged theme's ranges, every range in the
// range table and the others and no-data rows in a second table under it.
//
// Invariants: the changed mark goes from 0 to 1 on any edit and never back; "out of date" is set
// by edits that move bounds or counts and cleared only by a recompute that succeeded; OK stores
// only when something changed and recomputes first when the ranges are out of date.
#include "dialogs_internal.h"
#include "display/image.h"
#include "display/ranges.h"
#include "display/themelegend.h"
#include "display/thmstats.h"
#include "qel/message.h"
#include "rangetable.h"
#include "sys/helptopics.h"
#include "themes/themedialogs.h"

#include <memory>
#include <messages/themes.h>

namespace thmdlg {
namespace {

// Background of the status line while RangesRun::outOfDate is set; PaintOutOfDate uses the
// dialog's face colour otherwise.
constexpr ColourValue kOutOfDateColour = ClrExplicit(255, 255, 0);

/// One run of the dialog: the state beside the dialog's own record.
struct RangesRun
{
    // The layer and slot stay fixed for the run: RngDlgLoad sets them once, and every fetch and
    // store of settings, statistics and ranges goes by this pair.
    LayerId layer;
    int slot = 0;
    ThemeKind kind = ThemeKind::RangedFill;
    ExprType valueType = ExprType::Number;
    // Working copy of the stored settings. ApplyMethod and Recompute bring it up to date from the
    // dialog's record, and nothing is written back until OK.
    RangeSettings settings;
    ThemeStats stats;
    // Rows the range table really holds. It can differ from the record's count, which the user may
    // have edited since the last recompute, so loops over the rows go by this number.
    int rowsInTable = 0;
    bool outOfDate = false;
    bool changed = false;
    // Set when a bound had no stored value and the statistics' value is shown in its place; Ok
    // uses it to put the no-value mark back.
    bool minDefaulted = false;
    bool maxDefaulted = false;
    // Non-null only between Init and the Destroy event. SetOutOfDate tests it before it asks for a
    // repaint.
    Dialog* dialog = nullptr;
    // Both tables hold a reference to the dialog, so they are released on Destroy and not left to
    // the end of the run.
    std::unique_ptr<RngTable> table;
    std::unique_ptr<RngTable> special;
    // Created in Init and freed by ThmRunRangesDialog once the dialog has ended.
    DlgListHandle methods;
};

using Code = RngColumnCode;

// Row 0 is the others row and row 1 the no-data row, as Init fills them and Ok reads them back.
// With 200 features, 12 outside and 8 missing, inside becomes 180 and the two rows get 12 and 8
// with their shares of 200. When the total is zero, or the second table does not exist yet, only
// the inside count is set and the rows keep what they had.
void CountSpecialRows(RangesRun& run)
{
    run.stats.inside = run.stats.total - run.stats.outside - run.stats.missing;
    if (run.stats.total <= 0 || !run.special)
        return;
    RangeRecord& others = run.special->Row(0);
    RangeRecord& noData = run.special->Row(1);
    others.actualCount = run.stats.outside;
    others.actualShare = ThmShare(run.stats.outside, run.stats.total);
    noData.actualCount = run.stats.missing;
    noData.actualShare = ThmShare(run.stats.missing, run.stats.total);
}

// Fills the dialog record's statistics, the values as text. The inside count is worked out here
// again from the other three, so the result does not depend on CountSpecialRows having run first.
void CopyStats(const ThemeStats& s, RangesRecord& r)
{
    r.inside = s.total - s.outside - s.missing;
    r.outside = s.outside;
    r.missing = s.missing;
    r.total = s.total;
    StatText(r.minimum, s.minimum);
    StatText(r.maximum, s.maximum);
    StatText(r.mean, s.mean);
    StatText(r.median, s.median);
    StatText(r.deviation, s.deviation);
    StatText(r.sum, s.sum);
}

/// Adds a column to the table's list.
void AddColumn(RngColumns& c, Code code, bool editable)
{
    c.codes.push_back(code);
    c.editable.push_back(editable);
}

/// The range table's columns of bounds and requests for the method: the bounds that the user sets
/// are editable, those the method computes are not.
void AddBoundColumns(RngColumns& c, int method)
{
    // Value lists have no bounds at all, so they get one column of text in place of Min and Max.
    // The editable requests, and any editable bound or list, are the cells for which
    // RngDlgCellChanged marks the ranges out of date.
    switch (method) {
    case kMethodUpperBounds:
        AddColumn(c, Code::Minimum, false);
        AddColumn(c, Code::Maximum, true);
        break;
    case kMethodAsGiven:
        AddColumn(c, Code::Minimum, true);
        AddColumn(c, Code::Maximum, true);
        break;
    case kMethodEqualRanges:
    case kMethodDeviation:
    case kMethodAsGivenToo:
    case kMethodEqualCounts:
        AddColumn(c, Code::Minimum, false);
        AddColumn(c, Code::Maximum, false);
        break;
    case kMethodShares:
        AddColumn(c, Code::Minimum, false);
        AddColumn(c, Code::Maximum, false);
        AddColumn(c, Code::RequestedShare, true);
        break;
    case kMethodCounts:
        AddColumn(c, Code::Minimum, false);
        AddColumn(c, Code::Maximum, false);
        AddColumn(c, Code::RequestedCount, true);
        break;
    case kMethodValueLists:
        AddColumn(c, Code::Values, true);
        break;
    default:
        break;
    }
}

/// The style columns of the theme's kind, for the aspects (pattern, size, colour) the slot owns,
/// and the sample.
void AddStyleColumns(RngColumns& c, ThemeKind kind, bool pattern, bool size, bool colour)
{
    // The sample comes last in each ranged kind, and that order matters: RngTable redraws its last
    // column after a style edit and sizes its pictures by that column. A new column must go before
    // the sample.
    switch (kind) {
    case ThemeKind::RangedFill:
        if (pattern)
            AddColumn(c, Code::FillPattern, true);
        if (colour) {
            AddColumn(c, Code::FillColour, true);
            AddColumn(c, Code::BackColour, true);
        }
        AddColumn(c, Code::FillSample, false);
        break;
    case ThemeKind::RangedLine:
        if (pattern)
            AddColumn(c, Code::LineStyle, true);
        if (size)
            AddColumn(c, Code::LineWidth, true);
        if (colour)
            AddColumn(c, Code::LineColour, true);
        AddColumn(c, Code::LineSample, false);
        break;
    case ThemeKind::RangedSymbol:
        if (pattern)
            AddColumn(c, Code::Symbol, true);
        if (size)
            AddColumn(c, Code::SymbolSize, true);
        if (colour)
            AddColumn(c, Code::SymbolColour, true);
        AddColumn(c, Code::SymbolSample, false);
        break;
    default:
        break;
    }
}

/// The columns of a table for the method and kind, with the aspects the slot owns: the range
/// table (first) or the table of the others and no-data rows.
RngColumns ChooseColumns(const RangesRun& run, bool first)
{
    // With a single theme in use the slot owns every aspect. With two, an aspect gets a column
    // only in the dialog of its owner: a symbol theme that owns just the size shows Size and
    // Sample, without Symbol or Color.
    ThemeHeader header;
    ThmGetHeader(run.layer, header);
    const bool two = header.themesInUse > 1;
    RngColumns c;
    const int method = run.settings.method;
    if (first) {
        AddColumn(c, Code::Number, false);
        AddBoundColumns(c, method);
    } else {
        AddColumn(c, Code::RowLabel, false);
        // The blank column stands under the request column so that the counts line up in both
        // tables. For requested shares the upper table has 3 + 14 + 14 + 7 = 38 characters before
        // the actual count, and the lower one 31 + 7 = 38.
        if (method == kMethodShares || method == kMethodCounts || method == kMethodValueLists)
            AddColumn(c, Code::Blank, false);
    }
    AddColumn(c, Code::ActualCount, false);
    AddColumn(c, Code::ActualShare, false);
    AddStyleColumns(c, run.kind, !two || header.patternOwner == run.slot,
                    !two || header.sizeOwner == run.slot, !two || header.colourOwner == run.slot);
    return c;
}

// Does nothing when the state stays the same, which saves a repaint on each further cell edit.
void SetOutOfDate(RangesRun& run, bool on)
{
    if (run.outOfDate == on)
        return;
    run.outOfDate = on;
    if (run.dialog != nullptr)
        DlgRepaintItem(*run.dialog, kRngItemOutOfDate);
}

// Called by both tables with the code of the edited column. Bounds, requests and value lists
// decide which features fall in a range, so they need a recompute; a pattern, size or colour only
// needs storing, so it sets the changed mark alone.
void RngDlgCellChanged(RangesRun& run, Code code)
{
    if (code == Code::Minimum || code == Code::Maximum || code == Code::RequestedCount ||
        code == Code::RequestedShare || code == Code::Values)
        SetOutOfDate(run, true);
    run.changed = true;
}

/// 0, or the first failing store operation's result.
int RngDlgLoad(RangesRun& run, RangesRecord& record, LayerId layer, int slot)
{
    run.layer = layer;
    run.slot = slot;
    // When the data has changed, the old statistics are thrown away before the ranges are
    // computed, so that the computation does not start from them. Clearing the flag keeps the next
    // opening from doing this again.
    if (ThmGetDataChanged(layer, slot) != 0) {
        ThmInvalidateStats(layer, slot);
        ThmSetDataChanged(layer, slot, 0);
    }
    // The ranges are computed before the settings and statistics are read, since both are to
    // describe the result of that computation. Any failure ends the load and the dialog is not
    // opened.
    if (const int r = ThmComputeRanges(layer, slot); r != 0)
        return r;
    if (const int r = ThmGetRangeSettings(layer, slot, false, run.settings); r != 0)
        return r;
    run.rowsInTable = run.settings.count;
    if (const int r = ThmGetStats(layer, slot, run.stats); r != 0)
        return r;
    // A bound without a value is shown as the data's own minimum or maximum. If the statistics
    // start at 3, the field shows 3 and the flag remembers that the user did not type it.
    if (run.settings.requestedMin == kThmNoValue) {
        run.settings.requestedMin = run.stats.minimum;
        run.minDefaulted = true;
    }
    if (run.settings.requestedMax == kThmNoValue) {
        run.settings.requestedMax = run.stats.maximum;
        run.maxDefaulted = true;
    }
    run.stats.inside = run.stats.total - run.stats.outside - run.stats.missing;
    ThemeHeader header;
    ThmGetHeader(layer, header);
    run.kind = header.kind[static_cast<std::size_t>(slot)];
    run.valueType = header.valueType[static_cast<std::size_t>(slot)];
    // Text has no numeric bounds, so whatever method is stored gives way to value lists, the one
    // entry that MethodList offers for such a field. This must happen before the record takes the
    // method.
    if (run.valueType == ExprType::Character)
        run.settings.method = kMethodValueLists;
    record.count = run.settings.count;
    record.method = run.settings.method;
    record.requestedMin = run.settings.requestedMin;
    record.requestedMax = run.settings.requestedMax;
    CopyStats(run.stats, record);
    const std::string& field = header.field[static_cast<std::size_t>(slot)];
    // At most one character less than the array is copied. std::string::copy writes no terminator,
    // so the zero that ends the text must already be in the record.
    field.copy(record.field, sizeof record.field - 1);
    return 0;
}

/// The method list: the nine methods, or value lists alone for a character field.
DlgListHandle MethodList(bool character)
{
    // The position of a name is also the method number stored with its list row, so the names must
    // stay in the numeric order of the method constants, with kMethodCount entries.
    static constexpr std::array<const char*, kMethodCount> kNames{
        "Upper bounds as given", "Ranges as they stand", "Equal ranges",
        "Standard deviation",    "Ranges as typed",      "Equal counts",
        "Percent of features",   "Counts of features",   "Value lists"};
    if (character) {
        const DlgListHandle list = DlgListCreate(1, 1, 0);
        // The single row carries the method's own number and not its row index 0, so the record
        // holds the same number whichever list was used.
        DlgListSetCell(list, 0, 0, MsgText(kMsgRangesValueListMethod), kMethodValueLists);
        return list;
    }
    const DlgListHandle list = DlgListCreate(kMethodCount, 1, 0);
    for (int i = 0; i < kMethodCount; ++i)
        DlgListSetCell(list, i, 0, kNames[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(i));
    return list;
}

// Brings the tables and bound fields in line with the method now in the record. Init calls it for
// the first layout and the method event for each later one.
void ApplyMethod(RangesRun& run, Dialog& dialog)
{
    {
        DlgStateLock lock(dialog);
        // The method must reach the settings first, because ChooseColumns reads it from there. The
        // lock is held only for this copy and is released before the grids are rebuilt.
        run.settings.method = RecordOf<RangesRecord>(lock).method;
    }
    run.table->SetColumns(ChooseColumns(run, true));
    run.special->SetColumns(ChooseColumns(run, false));
    // SetColumns may have dropped the pictures because the cell size changed, and the new columns
    // may include some not drawn before, so all rows of both tables are drawn again.
    for (int i = 0; i < run.rowsInTable; ++i)
        run.table->DrawRow(i);
    run.special->DrawRow(0);
    run.special->DrawRow(1);
    const int method = run.settings.method;
    // The bound fields appear only for methods that leave them to the user here. Upper bounds
    // keeps the minimum alone, since each maximum is typed in the table; equal ranges, for one,
    // shows both.
    const bool showMin =
        method != kMethodAsGiven && method != kMethodDeviation && method != kMethodValueLists;
    const bool showMax = showMin && method != kMethodUpperBounds;
    DlgShowItem(dialog, kRngItemMin, showMin);
    DlgShowItem(dialog, kRngItemMinLabel, showMin);
    DlgShowItem(dialog, kRngItemMax, showMax);
    DlgShowItem(dialog, kRngItemMaxLabel, showMax);
}

// Painter of the status item. It keeps no state of its own and reads the mark at each paint, so
// SetOutOfDate has only to ask for a repaint.
void PaintOutOfDate(const RangesRun& run, DlgCanvas& canvas)
{
    const ColourValue face{kColourNumberedFlag | kSysColourButtonFace};
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), run.outOfDate ? kOutOfDateColour : face);
    canvas.TextCentred(run.outOfDate
                           ? "The ranges are out of date: Recompute them, or OK recomputes and stores them"
                           : "The ranges match the settings",
                       kColourBlack);
}

// Builds the tables, fills their rows and only then applies the method, since ApplyMethod draws
// pictures from the rows' styles and needs both tables to exist.
void Init(RangesRun& run, Dialog& dialog)
{
    run.dialog = &dialog;
    SetActiveDialog(&dialog);
    const bool character = run.valueType == ExprType::Character;
    run.methods = MethodList(character);
    DlgAttachList(dialog, kRngItemMethod, run.methods);
    // The callbacks and the painter keep this pointer for as long as the dialog lives, so the run
    // must stay at the same address until DlgModal returns.
    RangesRun* r = &run;
    run.table = std::make_unique<RngTable>(dialog, kRngItemTable, run.layer, run.slot, run.valueType, true,
                                           [r](Code code) { RngDlgCellChanged(*r, code); });
    run.special = std::make_unique<RngTable>(dialog, kRngItemSpecial, run.layer, run.slot, run.valueType,
                                             false, [r](Code code) { RngDlgCellChanged(*r, code); });
    run.table->SetRows(run.rowsInTable);
    // The rows must exist before they are filled: ThmGetRange writes straight into the table's
    // record.
    for (int i = 0; i < run.rowsInTable; ++i)
        ThmGetRange(run.layer, run.slot, i, run.table->Row(i));
    run.special->SetRows(2);
    // The whole records are copied first and the counts set afterwards by CountSpecialRows; the
    // other way round the copies would overwrite the counts.
    run.special->Row(0) = run.settings.others;
    run.special->Row(1) = run.settings.noData;
    run.special->SetLabel(0, MsgText(kMsgRangesOthersLabel));
    run.special->SetLabel(1, MsgText(kMsgRangesNoDataLabel));
    CountSpecialRows(run);
    DlgRefill(dialog, 0);
    DlgSetItemPainter(dialog, kRngItemOutOfDate, [r](DlgCanvas& canvas) { PaintOutOfDate(*r, canvas); });
    ApplyMethod(run, dialog);
    // Each kind has its caption and its own help topic, in place of the one of all ranged themes.
    struct KindLook
    {
        MessageNumber caption;
        HelpContext help;
    };
    static constexpr std::array<KindLook, 3> kLooks{
        KindLook{kMsgRangedFillCaption, HelpContext::RangedFillTheme},
        KindLook{kMsgRangedLineCaption, HelpContext::RangedLineTheme},
        KindLook{kMsgRangedSymbolCaption, HelpContext::RangedSymbolTheme}};
    // Turns the kind into an index, which works only while the enum values of the three ranged
    // kinds halve to 0, 1 and 2 in the table's order; 4 and 5, for example, both give 2. An index
    // past the table leaves the caption and help as they are.
    const auto k = static_cast<std::size_t>(run.kind) / 2;
    if (k < kLooks.size()) {
        WindowSetText(DlgWindow(dialog), MsgText(kLooks[k].caption));
        AppAddCaptionHelp(DlgWindow(dialog), kLooks[k].help);
    }
}

/// Recomputes the ranges with the number, method and bounds now in the dialog: the method's result.
int Recompute(RangesRun& run, Dialog& dialog)
{
    DlgStateLock lock(dialog);
    RangesRecord* record = &RecordOf<RangesRecord>(lock);
    // The count is kept between 1 and kThmRangeLimit, and the corrected number goes back to the
    // record: a typed 0 becomes 1, and the refill of the count field below shows it.
    const int n = std::clamp<int>(record->count, 1, kThmRangeLimit);
    record->count = static_cast<std::int16_t>(n);
    run.settings.count = record->count;
    run.settings.method = record->method;
    run.settings.requestedMin = record->requestedMin;
    run.settings.requestedMax = record->requestedMax;
    run.table->SetRows(n);
    // Only rows added now are read from the store; those already in the table keep their edits.
    // Going from 5 ranges to 3 and back to 5 therefore brings rows 4 and 5 back as stored, without
    // edits made to them in the dialog.
    for (int i = run.rowsInTable; i < n; ++i) {
        ThmGetRange(run.layer, run.slot, i, run.table->Row(i));
        run.table->DrawRow(i);
    }
    run.rowsInTable = n;
    // The method works directly on the table's rows and the run's statistics, so both are shown
    // again afterwards, even when it reports a failure.
    const int result = ThmRunMethod(run.layer, run.slot, record->method, record->requestedMin,
                                    record->requestedMax, n, run.table->RowsData(), run.stats);
    run.table->Repaint();
    CountSpecialRows(run);
    CopyStats(run.stats, *record);
    DlgRefill(dialog, kRngItemInside);
    DlgRefill(dialog, kRngItemOutside);
    DlgRefill(dialog, kRngItemCount);
    run.special->Repaint();
    // Only a result of 0 stores the statistics and clears the out-of-date mark. After a failure
    // the mark stays, so OK will try to recompute again.
    if (result == 0) {
        ThmSetStats(run.layer, run.slot, run.stats);
        SetOutOfDate(run, false);
    }
    return result;
}

// Each kind keeps its colour in a different part of the style, so the lambda tells ClrRamp which
// field to use. Colours do not move bounds, so only the changed mark is set; a kind without ranges
// leaves before that.
void ColourRamp(RangesRun& run)
{
    // The span is cut to the rows in use, because the table keeps one spare record even when it
    // has no rows.
    std::span<RangeRecord> rows(run.table->RowsData().data(), static_cast<std::size_t>(run.rowsInTable));
    switch (run.kind) {
    case ThemeKind::RangedFill:
        ClrRamp(rows, [](RangeRecord& r) -> ColourValue& { return r.style.fill.foreground; });
        break;
    case ThemeKind::RangedLine:
        ClrRamp(rows, [](RangeRecord& r) -> ColourValue& { return r.style.line.colour; });
        break;
    case ThemeKind::RangedSymbol:
        ClrRamp(rows, [](RangeRecord& r) -> ColourValue& { return r.style.symbol.colour; });
        break;
    default:
        return;
    }
    for (int i = 0; i < run.rowsInTable; ++i)
        run.table->DrawRow(i);
    run.table->Repaint();
    run.changed = true;
}

void Ok(RangesRun& run, Dialog& dialog)
{
    if (run.changed) {
        // A failed recompute returns before anything is stored and before DlgEnd, so the dialog
        // stays open with the edits still in it.
        if (run.outOfDate && Recompute(run, dialog) != 0)
            return;
        {
            DlgStateLock lock(dialog);
            const RangesRecord& record = RecordOf<RangesRecord>(lock);
            // The count comes from the table and not from the record, so that the loop that stores
            // the ranges stays within the rows that exist.
            run.settings.count = static_cast<std::int16_t>(run.rowsInTable);
            run.settings.method = record.method;
            run.settings.requestedMin = record.requestedMin;
            run.settings.requestedMax = record.requestedMax;
        }
        run.settings.others = run.special->Row(0);
        run.settings.noData = run.special->Row(1);
        // An untouched field still marked as defaulted is stored as no value and not as the number
        // shown. The next load then takes the minimum from the statistics of that time, which may
        // have moved with the data.
        if (!DlgChanged(dialog, kRngItemMin) && run.minDefaulted)
            run.settings.requestedMin = kThmNoValue;
        if (!DlgChanged(dialog, kRngItemMax) && run.maxDefaulted)
            run.settings.requestedMax = kThmNoValue;
        ThmSetRangeSettings(run.layer, run.slot, run.settings);
        for (int i = 0; i < run.settings.count; ++i)
            ThmSetRange(run.layer, run.slot, i, run.table->Row(i));
        // The stored ranges are the ones shown: what the dialog computed needs no second pass.
        StoredChanges(run.layer, run.slot);
    }
    DlgEnd(dialog, kDlgOk);
}

/// Leaving the minimum or maximum field: a no-value bound shows the statistics' value again.
void SRANGESFOCUSFILTER(RangesRun& run, Dialog& dialog, std::uint16_t item)
{
    DlgStateLock lock(dialog);
    RangesRecord& record = RecordOf<RangesRecord>(lock);
    if (record.requestedMin == kThmNoValue) {
        record.requestedMin = run.stats.minimum;
        run.minDefaulted = true;
        DlgRefill(dialog, item);
    } else {
        run.minDefaulted = false;
    }
    if (record.requestedMax == kThmNoValue) {
        record.requestedMax = run.stats.maximum;
        run.maxDefaulted = true;
        DlgRefill(dialog, item);
    } else {
        run.maxDefaulted = false;
    }
}

// Handler for every event of the dialog. Recompute's result is not needed in its branch, since the
// status line shows whether the ranges are still out of date.
std::intptr_t SRANGESFILTER(RangesRun& run, Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        Init(run, dialog);
    } else if (event.Is(FrameworkEvent::Destroy)) {
        // The tables' destructors detach their grids from the dialog, so they must run while the
        // dialog still exists. Clearing the pointer afterwards stops SetOutOfDate from repainting
        // an item that is gone.
        run.table.reset();
        run.special.reset();
        SetActiveDialog(nullptr);
        run.dialog = nullptr;
    } else if (event.Is(FrameworkEvent::FocusLost)) {
        if (event.p1 == kRngItemMin || event.p1 == kRngItemMax)
            SRANGESFOCUSFILTER(run, dialog, static_cast<std::uint16_t>(event.p1));
    } else if (event.code.value == kEvtOk) {
        Ok(run, dialog);
    } else if (event.code.value == kEvtColourRamp) {
        ColourRamp(run);
    } else if (event.code.value == kEvtRecompute) {
        Recompute(run, dialog);
    } else if (event.code.value == kEvtOutOfDate) {
        SetOutOfDate(run, true);
        run.changed = true;
    } else if (event.code.value == kEvtMethod) {
        // A new method changes the columns and makes the bounds out of date alike.
        ApplyMethod(run, dialog);
        SetOutOfDate(run, true);
        run.changed = true;
    }
    return 1;
}

} // namespace
} // namespace thmdlg

// The run and the record live on this function's stack for the whole modal loop. The result is 1
// whether the load failed or the dialog ran to its end.
int ThmRunRangesDialog(LayerId layer, int slot)
{
    using namespace thmdlg;
    RangesRun run;
    RangesRecord record;
    if (RngDlgLoad(run, record, layer, slot) != 0)
        return 1;
    DlgModal(DialogOwner(), kRangesDialogId, record,
             [&run](Dialog& dialog, const DlgEvent& event) { return SRANGESFILTER(run, dialog, event); });
    // The list is attached to the method item, so it is freed only after the modal call has
    // returned. The test covers a run in which Init never created it.
    if (run.methods)
        DlgListFree(run.methods);
    return 1;
}
