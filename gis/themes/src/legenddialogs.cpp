// The two theme legend dialogs: the legend settings of a ranged theme (template 1261) or of a
// proportional or dot-density theme (template 1251), the frame of the page element that shows the
// legend, and a description per legend row in a grid of the generated "Default" text (or sample
// value) and the user's "Custom" text.
//
// A theme without a legend frame (frame slot outside 7-10) edits no page element: its frame
// controls are hidden and OK leaves every element alone.
#include "dialogs_internal.h"
#include "display/image.h"
#include "display/page.h"
#include "display/ranges.h"
#include "display/themelegend.h"
#include "display/thmstats.h"
#include "display/thmtext.h"
#include "platform/dlggrid.h"
#include "qel/message.h"
#include "sys/helptopics.h"
#include "sys/strbuf.h"
#include "themes/styledialogs.h"
#include "themes/themedialogs.h"
#include "workspace/modified.h"

#include <array>
#include <cstring>
#include <messages/themes.h>

namespace thmdlg {
namespace {

/// Rows a ranged legend's grid can hold, and a proportional one's.
constexpr int kRangedRows = kThmRangeLimit;
// Also the length of a proportional run's value and text vectors, so an entry count must be
// clamped to it before it is used as a row count.
constexpr int kPropRows = kThmEntryLimit;
constexpr std::size_t kDefaultTextSize = 81;
// Stands in for the grid's width when the dialog cannot tell the item's size.
constexpr int kGridWidth = 520;
constexpr int kScrollBarRoom = 22;

// The title, pattern, custom, compact, columns, swatch, ascending and fit items have the same
// numbers in both templates, and AddCommon relies on that by using these names for both dialogs.
enum RangedItem : std::uint16_t
{
    kRItemFrameSample = 104,
    kRItemFramed = 105,
    kRItemPresent = 106,
    kRItemTitleSample = 108,
    kRItemTitle = 110,
    kRItemCustom = 111,
    kRItemCompact = 112,
    kRItemColumns = 113,
    kRItemSwatch = 114,
    kRItemAscending = 115,
    kRItemFit = 116,
    kRItemShowOthers = 117,
    kRItemShowNoData = 118,
    kRItemPattern = 119,
    kRItemRowSample = 120,
    kRItemOthersText = 121,
    kRItemNoDataText = 122,
    kRItemFrameCaption = 155,
    kRItemGrid = 159,
};

// Outside the shared items the same number can mean another control: 105 is the Framed check of
// the ranged template but the frame sample here. Code that serves both dialogs must take such
// numbers from LegendItems or Pick.
enum PropLegendItem : std::uint16_t
{
    kPItemEntries = 100,
    kPItemFrameSample = 105,
    kPItemFramed = 106,
    kPItemPresent = 107,
    kPItemTitleSample = 109,
    kPItemTitle = 110,
    kPItemCustom = 111,
    kPItemCompact = 112,
    kPItemColumns = 113,
    kPItemSwatch = 114,
    kPItemAscending = 115,
    kPItemFit = 116,
    kPItemPattern = 119,
    kPItemRowSample = 121,
    kPItemFrameCaption = 128,
    kPItemGrid = 131,
    kPItemTwoRows = 135,
    kPItemEntriesCaption = 136,
    kPItemDotCaption = 137,
};

bool HasFrame(int frame)
{
    return frame >= kLegendFrameFirst && frame <= kLegendFrameLast;
}

/// The frame of the legend's page element into the record; the present byte cleared without one.
void LoadFrame(LegendRecord& r, int frame)
{
    if (!HasFrame(frame)) {
        // Only this byte is cleared; the other frame fields keep what the record held.
        r.present = 0;
        return;
    }
    const PageElement& e = PageElementAt(frame);
    r.present = e.present;
    r.framed = e.framed;
    r.frameAttr = WksGraphicAttrRecord(e.frameAttr);
}

/// Stores the record's frame into the legend's element; true when it changed.
bool StoreFrame(const LegendRecord& r, int frame)
{
    if (!HasFrame(frame))
        return false;
    PageElement& e = PageElementAt(frame);
    // The edit is made on a copy, so that fields without a control keep their values and the
    // comparison below sees the whole element.
    PageElement edited = e;
    edited.present = r.present;
    edited.framed = r.framed;
    edited.frameAttr = WksGraphicAttrFromRecord(r.frameAttr);
    // An unchanged frame is neither written nor repainted, and does not count as a change that
    // marks the project modified.
    if (edited == e)
        return false;
    e = edited;
    MapInvalidate(e.elementId, std::nullopt, 0);
    return true;
}

/// What both legend dialogs share: the theme, its frame, the rows and the grid.
struct LegendRun
{
    LayerId layer;
    int slot = 0;
    int frame = kLegendFrameNone;
    bool ranged = true;
    bool dots = false;
    int method = 0;
    int rows = 0;    // rows in use
    double low = 0;  // proportional: L with defaults
    double span = 0; // H - L
    // These vectors are sized to the row limit, not to the rows in use, so the row count can grow
    // without resizing them. Get and Put reach only the first `rows` entries.
    std::vector<std::string> defaults;
    std::vector<double> values; // proportional: kThmNoValue computes the sample value
    std::vector<std::string> custom;
    // The pattern that the Default texts were last built from; the record may already hold a newer
    // one while the user is typing.
    std::string pattern;
    Dialog* dialog = nullptr;
    std::uint16_t grid = 0;

    // Answers the grid's request for a cell: column 1 is the custom text, any other column the
    // default text or the sample value.
    std::optional<DlgGridValue> Get(int row, int column)
    {
        if (row < 0 || row >= rows)
            return std::nullopt;
        DlgGridValue v;
        const auto r = static_cast<std::size_t>(row);
        if (column == 1) {
            v.text = custom[r];
        } else if (ranged) {
            v.text = defaults[r];
        } else {
            v.real = values[r];
            // Sample values are spread evenly from the low to the high end, and are worked out on
            // each read so that they follow the row count. With low 10 and span 40, five rows show
            // 10, 20, 30, 40 and 50. A single row shows the middle, 30, which also avoids dividing
            // by zero.
            if (v.real == kThmNoValue)
                v.real = rows > 1 ? low + row * span / (rows - 1) : low + span / 2;
        }
        return v;
    }

    // Keeps an edit in the run only; the theme store sees it on OK. Custom text is cut to the
    // length limit. A write to a ranged theme's Default column is accepted but changes nothing,
    // since that text is generated.
    bool Put(int row, int column, const DlgGridValue& value)
    {
        if (row < 0 || row >= rows)
            return false;
        const auto r = static_cast<std::size_t>(row);
        if (column == 1)
            custom[r] = value.text.substr(0, kThmTextMax);
        else if (!ranged && column == 0)
            values[r] = value.real;
        return true;
    }
};

// Rebuilds the texts for the full row limit, so `defaults` must already have that length.
// Value-list themes show their list and ignore the label pattern; other methods format the two
// bounds with it.
void FillRangedDefaults(LegendRun& run)
{
    for (int i = 0; i < kRangedRows; ++i) {
        RangeRecord range;
        ThmGetRange(run.layer, run.slot, i, range);
        std::string text;
        if (run.method == kMethodValueLists)
            ThmFormatValueList(range.valueList, text, kDefaultTextSize);
        else
            text = ThmFormatRange(range.minimum, range.maximum, run.pattern, kDefaultTextSize);
        run.defaults[static_cast<std::size_t>(i)] = text;
    }
}

/// The dialog's fields of the settings that every legend kind shares.
void FromLegend(const LegendSettings& s, LegendRecord& r)
{
    StrCopyField(r.title, s.title);
    r.titleStyle = WksTextAttrRecord(s.titleStyle);
    // Any nonzero switch becomes 1 in the record.
    r.customRowTexts = s.customRowTexts != 0;
    StrCopyField(r.pattern, s.pattern);
    r.rowStyle = WksTextAttrRecord(s.rowStyle);
    r.compactRows = s.compactRows != 0;
    r.columns = s.columns;
    r.swatchSize = s.swatchSize;
    r.ascending = s.ascending;
    r.fitText = s.fitText;
}

/// The shared settings from the dialog's fields.
void ToLegend(const LegendRecord& r, LegendSettings& s)
{
    s.title = r.title;
    s.titleStyle = WksTextAttrFromRecord(r.titleStyle);
    s.customRowTexts = r.customRowTexts;
    s.pattern = r.pattern;
    s.rowStyle = WksTextAttrFromRecord(r.rowStyle);
    s.compactRows = r.compactRows;
    s.columns = r.columns;
    s.swatchSize = r.swatchSize;
    s.ascending = r.ascending;
    s.fitText = r.fitText;
}

void FromRanged(const RangedLegendSettings& s, LegendRecord& r)
{
    FromLegend(s, r);
    r.showOthers = s.showOthers;
    r.showNoData = s.showNoData;
    // An empty text shows what the legend draws in its place, so the field says what the page says.
    StrCopyField(r.othersText, s.othersText.empty() ? MsgText(kMsgThemeOthersRow) : s.othersText);
    StrCopyField(r.noDataText, s.noDataText.empty() ? MsgText(kMsgThemeNoDataRow) : s.noDataText);
}

/// The text of the others or no-data field as stored: the default wording stays unstored, so the
/// row keeps following it.
std::string SpecialRowText(const char* field, MessageNumber wording)
{
    // The comparison is exact: the default wording gives an empty string, while a text that
    // differs by one letter is stored as typed. A field that the user empties is stored empty too,
    // so the default wording is back at the next opening.
    return field == MsgText(wording) ? std::string{} : std::string{field};
}

// The stored settings come in by value and only the fields that the dialog edits are replaced, so
// anything else in them survives an OK.
RangedLegendSettings ToRanged(const LegendRecord& r, RangedLegendSettings s)
{
    ToLegend(r, s);
    s.showOthers = r.showOthers;
    s.showNoData = r.showNoData;
    s.othersText = SpecialRowText(r.othersText, kMsgThemeOthersRow);
    s.noDataText = SpecialRowText(r.noDataText, kMsgThemeNoDataRow);
    return s;
}

void FromProp(const PropLegendSettings& s, LegendRecord& r)
{
    FromLegend(s, r);
    r.entryCount = s.entryCount;
}

// Works on a copy of the stored settings, as ToRanged does.
PropLegendSettings ToProp(const LegendRecord& r, PropLegendSettings s)
{
    ToLegend(r, s);
    s.entryCount = r.entryCount;
    return s;
}

/// Two columns of half the grid's width, less room for its vertical scroll bar and frame.
std::vector<DlgGridColumn> GridColumns(Dialog& dialog, std::uint16_t grid, bool ranged)
{
    const auto size = DlgItemSize(dialog, grid);
    // With the fallback width this gives 520 - 22 = 498, so 249 for each column.
    const int width = (size ? size->first : kGridWidth) - kScrollBarRoom;
    DlgGridColumn first;
    first.title = "Default";
    first.description = ranged ? "The default description for the range" : "Sample value";
    first.kind = ranged ? DlgGridCell::Text : DlgGridCell::Real;
    first.width = width / 2;
    first.bold = true;
    DlgGridColumn second;
    second.title = "Custom";
    second.description = "The user description for the range";
    second.kind = DlgGridCell::Text;
    second.width = width / 2;
    second.editable = true;
    return {first, second};
}

// The callbacks hold a reference to the run, so the run must outlive the grid. The row count is
// read live: after changing `rows`, a reload of the grid is enough.
DlgGridSource GridSource(LegendRun& run)
{
    DlgGridSource source;
    source.rowCount = [&run] { return run.rows; };
    source.get = [&run](int row, int column) { return run.Get(row, column); };
    source.put = [&run](int row, int column, const DlgGridValue& value) {
        return run.Put(row, column, value);
    };
    return source;
}

DlgGridLook GridLook()
{
    DlgGridLook look;
    look.rowHandles = false;
    look.cells = true;
    look.fill = true; // each column half of the grid
    return look;
}

/// The frame and description samples, or the frame controls hidden without a legend frame.
void InstallSamples(LegendRun& run, Dialog& dialog, std::uint16_t present, std::uint16_t frameSample,
                    std::uint16_t framed, std::uint16_t frameCaption, std::uint16_t titleSample,
                    std::uint16_t rowSample)
{
    // The callbacks below outlive this call, so they capture this pointer by value, not the local
    // reference.
    Dialog* d = &dialog;
    // Builds the getter and setter for one text style of the record. The member pointer lets the
    // title and the rows share the code.
    const auto text = [d](TextAttrRecord LegendRecord::*member) {
        return StyleRef<TextAttr>{[d, member] {
                                      // The lock is taken for a single read or write and the
                                      // record is looked up again each time, so no lock or
                                      // reference is kept between calls.
                                      DlgStateLock lock(*d);
                                      return WksTextAttrFromRecord(RecordOf<LegendRecord>(lock).*member);
                                  },
                                  [d, member](const TextAttr& t) {
                                      DlgStateLock lock(*d);
                                      RecordOf<LegendRecord>(lock).*member = WksTextAttrRecord(t);
                                  }};
    };
    PageInstallDescSample(dialog, titleSample, text(&LegendRecord::titleStyle));
    PageInstallDescSample(dialog, rowSample, text(&LegendRecord::rowStyle));
    if (HasFrame(run.frame)) {
        PageInstallFrameSample(dialog, frameSample,
                               {[d] {
                                    DlgStateLock lock(*d);
                                    return WksGraphicAttrFromRecord(RecordOf<LegendRecord>(lock).frameAttr);
                                },
                                [d](const GraphicAttr& a) {
                                    DlgStateLock lock(*d);
                                    RecordOf<LegendRecord>(lock).frameAttr = WksGraphicAttrRecord(a);
                                }});
        return;
    }
    // Reached only without a legend frame: the two checks stay visible but disabled, while the
    // caption and the sample are hidden.
    DlgEnableItem(dialog, framed, false);
    DlgEnableItem(dialog, present, false);
    DlgShowItem(dialog, frameCaption, false);
    DlgShowItem(dialog, frameSample, false);
}

// The ranged legend.

int LoadRanged(LegendRun& run, LegendRecord& r, LayerId layer, int slot)
{
    run.layer = layer;
    run.slot = slot;
    run.ranged = true;
    run.frame = ThmGetLegendFrame(layer, slot);
    LoadFrame(r, run.frame);
    RangedLegendSettings s;
    if (const int e = ThmGetRangedLegend(layer, slot, s); e != 0)
        return e;
    // Runs before the range settings and the ranges are read below, so the rows show its result.
    if (const int e = ThmComputeRanges(layer, slot); e != 0)
        return e;
    FromRanged(s, r);
    // FillRangedDefaults formats with this copy, so it must be set before that call.
    run.pattern = s.pattern;
    // The rows exist even when the range settings cannot be read: the dialog then shows none, and
    // a later refresh of the Default column still has its rows to write.
    run.defaults.assign(kRangedRows, {});
    run.custom.assign(kRangedRows, {});
    RangeSettings ranges;
    if (ThmGetRangeSettings(layer, slot, true, ranges) != 0)
        return 0;
    // Keeps the rows in use within the vectors, whatever count the theme holds.
    run.rows = std::clamp<int>(ranges.count, 0, kRangedRows);
    run.method = ranges.method;
    FillRangedDefaults(run);
    for (int i = 0; i < kRangedRows; ++i)
        ThmGetRowText(layer, slot, i, run.custom[static_cast<std::size_t>(i)]);
    return 0;
}

// Stores the whole dialog and tells whether anything differed from before. The lock is held to the
// end because `r` refers into the dialog's record.
bool OkRanged(LegendRun& run, Dialog& dialog)
{
    DlgStateLock lock(dialog);
    const LegendRecord& r = RecordOf<LegendRecord>(lock);
    RangedLegendSettings before;
    // Read before anything is stored: it is both the base for the new settings and the side they
    // are compared with.
    ThmGetRangedLegend(run.layer, run.slot, before);
    const RangedLegendSettings after = ToRanged(r, before);
    bool changed = !(after == before);
    ThmSetRangedLegend(run.layer, run.slot, after);
    // Only the rows in use are written, so when the range settings could not be read, and `rows`
    // is 0, no row text is touched.
    for (int i = 0; i < run.rows; ++i) {
        std::string stored;
        ThmGetRowText(run.layer, run.slot, i, stored);
        changed = changed || stored != run.custom[static_cast<std::size_t>(i)];
        ThmSetRowText(run.layer, run.slot, i, run.custom[static_cast<std::size_t>(i)]);
    }
    // StoreFrame stands on the left so that it runs in any case. With the operands swapped, an
    // earlier change would skip it and the frame edit would be lost.
    changed = StoreFrame(r, run.frame) || changed;
    return changed;
}

/// The items in which the two legend dialogs differ, and which of the two it is.
struct LegendItems
{
    // The two constants below fill these fields by position. The numbers all have one type, so
    // swapping two of them would still compile and address the wrong control.
    std::uint16_t present, frameSample, framed, frameCaption, titleSample, rowSample, grid;
    bool ranged;
};

constexpr LegendItems kRangedItems{kRItemPresent,     kRItemFrameSample, kRItemFramed, kRItemFrameCaption,
                                   kRItemTitleSample, kRItemRowSample,   kRItemGrid,   true};
constexpr LegendItems kPropItems{kPItemPresent,     kPItemFrameSample, kPItemFramed, kPItemFrameCaption,
                                 kPItemTitleSample, kPItemRowSample,   kPItemGrid,   false};

/// Opens a legend dialog: its samples, the frame's controls (the legend shown when it has no frame
/// yet) and the grid of rows.
void OpenLegendDialog(LegendRun& run, Dialog& dialog, const LegendItems& items)
{
    run.dialog = &dialog;
    // Paired with the null call in CloseLegendDialog, which gives back the dialog that was active
    // before.
    SetActiveDialog(&dialog);
    InstallSamples(run, dialog, items.present, items.frameSample, items.framed, items.frameCaption,
                   items.titleSample, items.rowSample);
    if (!HasFrame(run.frame))
        DlgRefill(dialog, items.present);
    DlgSetItemGrid(dialog, items.grid, GridColumns(dialog, items.grid, items.ranged), GridSource(run),
                   GridLook());
}

/// Closes a legend dialog: its grid goes, and it is no longer the active dialog.
void CloseLegendDialog(Dialog& dialog, const LegendItems& items)
{
    // The grid's callbacks refer to the run, so it is removed while the run still exists.
    DlgGridRemove(dialog, items.grid);
    SetActiveDialog(nullptr);
}

/// Ends a legend dialog on OK, telling the windows when its settings changed.
void EndLegendDialog(const LegendRun& run, Dialog& dialog, bool changed)
{
    // An OK without a change closes the dialog without marking the project modified or repainting.
    if (changed)
        StoredChanges(run.layer, run.slot);
    DlgEnd(dialog, kDlgOk);
}

/// Leaving the label pattern: the Default texts follow it.
void STRLEGENDFOCUSFILTER(LegendRun& run, Dialog& dialog)
{
    {
        // The lock covers only the copying of the pattern and is released before the grid reloads.
        DlgStateLock lock(dialog);
        run.pattern = RecordOf<LegendRecord>(lock).pattern;
    }
    FillRangedDefaults(run);
    DlgGridReload(dialog, kRItemGrid);
}

// Set-up and clean-up hang on DialogInit and Destroy, so the grid and the active dialog are
// released however the dialog ends. Only the OK event reaches the store.
std::intptr_t STRLEGENDFILTER(LegendRun& run, Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        OpenLegendDialog(run, dialog, kRangedItems);
    } else if (event.Is(FrameworkEvent::Destroy)) {
        CloseLegendDialog(dialog, kRangedItems);
    } else if (event.Is(FrameworkEvent::FocusLost) && event.p1 == kRItemPattern) {
        STRLEGENDFOCUSFILTER(run, dialog);
    } else if (event.code.value == kEvtOk) {
        // OkRanged finishes first, as an argument, so its lock on the record is released before
        // the windows are told and the dialog ends.
        EndLegendDialog(run, dialog, OkRanged(run, dialog));
    }
    return 1;
}

// The proportional legend.

int LoadProp(LegendRun& run, LegendRecord& r, LayerId layer, int slot)
{
    run.layer = layer;
    run.slot = slot;
    run.ranged = false;
    ThemeHeader header;
    ThmGetHeader(layer, header);
    // One dialog serves both kinds; this flag decides which controls, captions and values it uses.
    run.dots = header.kind[static_cast<std::size_t>(slot)] == ThemeKind::DotDensity;
    run.frame = ThmGetLegendFrame(layer, slot);
    LoadFrame(r, run.frame);
    PropLegendSettings s;
    if (const int e = ThmGetPropLegend(layer, slot, s); e != 0)
        return e;
    ProportionalRecord p;
    if (const int e = ThmGetProportional(layer, slot, true, p); e != 0)
        return e;
    FromProp(s, r);
    // Get spreads the sample values over this span, starting from the low value.
    run.span = p.high - p.low;
    run.low = p.low;
    if (run.dots) {
        // A dot-density legend has one or two rows, so its count is folded into the switch: a
        // stored count of 5 becomes two rows, and 1 stays one row.
        r.twoRows = r.entryCount > 1;
        r.entryCount = r.twoRows != 0 ? 2 : 1;
    }
    // At least one row remains, and never more than the vectors below can hold. A stored 0 becomes
    // 1.
    r.entryCount = static_cast<std::int16_t>(std::clamp<int>(r.entryCount, 1, kPropRows));
    run.rows = r.entryCount;
    run.values.assign(kPropRows, kThmNoValue);
    run.custom.assign(kPropRows, {});
    // Loads the rows beyond the entry count too, so raising the count in the dialog brings up
    // their stored values and texts.
    for (int i = 0; i < kPropRows; ++i) {
        double value = 0;
        std::uint8_t computed = 0;
        ThmGetEntryValue(layer, slot, i, value, computed);
        // A computed value is kept as the marker, not as its number, so that Get works it out
        // again when the row count changes. Dot-density rows keep the stored number.
        run.values[static_cast<std::size_t>(i)] = computed != 0 && !run.dots ? kThmNoValue : value;
        ThmGetRowText(layer, slot, i, run.custom[static_cast<std::size_t>(i)]);
    }
    return 0;
}

// Brings the entry count and the grid into step after an edit of either control; both the refresh
// event and OK come through here.
void PropRowCount(LegendRun& run, Dialog& dialog)
{
    DlgStateLock lock(dialog);
    LegendRecord& r = RecordOf<LegendRecord>(lock);
    // DlgChanged stands first so that it is called for both kinds; only a dot-density theme then
    // takes its count from the switch.
    if (DlgChanged(dialog, kPItemTwoRows) && run.dots)
        r.entryCount = r.twoRows != 0 ? 2 : 1;
    DlgChanged(dialog, kPItemEntries);
    r.entryCount = static_cast<std::int16_t>(std::clamp<int>(r.entryCount, 1, kPropRows));
    // The grid is reloaded only when the clamped count differs from the rows shown.
    if (r.entryCount != run.rows) {
        run.rows = r.entryCount;
        DlgGridReload(dialog, kPItemGrid);
    }
}

bool OkProp(LegendRun& run, Dialog& dialog)
{
    // Runs before the record is read, so the count that is stored is the clamped one and matches
    // the grid.
    PropRowCount(run, dialog);
    DlgStateLock lock(dialog);
    const LegendRecord& r = RecordOf<LegendRecord>(lock);
    PropLegendSettings before;
    ThmGetPropLegend(run.layer, run.slot, before);
    const PropLegendSettings after = ToProp(r, before);
    bool changed = !(after == before);
    ThmSetPropLegend(run.layer, run.slot, after);
    // Goes through the full row limit, unlike the ranged dialog: rows hidden by a lower entry
    // count are stored too and come back when the count is raised.
    for (int i = 0; i < kPropRows; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The values of dot-density rows are neither compared nor written; only their custom texts
        // are.
        if (!run.dots) {
            double value = 0;
            std::uint8_t computed = 0;
            ThmGetEntryValue(run.layer, run.slot, i, value, computed);
            // Uses the same marker as LoadProp. A value that was computed and left alone therefore
            // compares equal and is not taken for a change.
            const double was = computed != 0 ? kThmNoValue : value;
            changed = changed || was != run.values[k];
            ThmSetEntryValue(run.layer, run.slot, i, run.values[k]);
        }
        std::string stored;
        ThmGetRowText(run.layer, run.slot, i, stored);
        changed = changed || stored != run.custom[k];
        ThmSetRowText(run.layer, run.slot, i, run.custom[k]);
    }
    // The call comes first here as well, so the frame is stored whatever changed before it.
    changed = StoreFrame(r, run.frame) || changed;
    return changed;
}

std::intptr_t STPLEGENDFILTER(LegendRun& run, Dialog& dialog, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::DialogInit)) {
        OpenLegendDialog(run, dialog, kPropItems);
        // The template is shared, so the caption and help topic for the theme's kind are set when
        // the dialog opens.
        WindowSetText(DlgWindow(dialog), MsgText(run.dots ? kMsgDotLegendCaption : kMsgPropLegendCaption));
        AppAddCaptionHelp(DlgWindow(dialog),
                          run.dots ? HelpContext::DotDensityLegend : HelpContext::ProportionalLegend);
        // Dot-density themes get the two-rows switch and its caption, others the entry count and
        // its caption; one pair is always hidden.
        DlgShowItem(dialog, kPItemDotCaption, run.dots);
        DlgShowItem(dialog, kPItemTwoRows, run.dots);
        DlgShowItem(dialog, kPItemEntriesCaption, !run.dots);
        DlgShowItem(dialog, kPItemEntries, !run.dots);
    } else if (event.Is(FrameworkEvent::Destroy)) {
        CloseLegendDialog(dialog, kPropItems);
    } else if (event.code.value == kEvtRefresh) {
        // Both the entry count and the two-rows switch raise this event.
        PropRowCount(run, dialog);
    } else if (event.code.value == kEvtOk) {
        // As in the ranged dialog, OkProp has released its lock before the dialog is ended.
        EndLegendDialog(run, dialog, OkProp(run, dialog));
    }
    return 1;
}

// Schemas.

DlgControl Control(std::uint16_t item, const char* name, DlgControlType type, DlgField field = {},
                   std::uint16_t event = 0)
{
    // The controls of both schemas are made here, so all of them carry NotSaved; their contents
    // are loaded from the theme at each opening.
    return DlgMakeControl(item, name, type, field, event, DlgControlFlags::NotSaved);
}

std::uint16_t Pick(bool ranged, std::uint16_t ifRanged, std::uint16_t ifProp)
{
    return ranged ? ifRanged : ifProp;
}

// Adds the controls that both dialogs have. Pick chooses where the templates number a control
// differently; the plain ranged names are used where the numbers agree, such as 110 for the title.
void AddCommon(std::vector<DlgControl>& c, bool ranged)
{
    using T = DlgControlType;
    using L = LegendRecord;
    c.push_back(
        Control(Pick(ranged, kRItemPresent, kPItemPresent), "Present", T::Check, DlgBind(&L::present)));
    c.push_back(Control(Pick(ranged, kRItemFramed, kPItemFramed), "Framed", T::Check, DlgBind(&L::framed)));
    c.push_back(Control(Pick(ranged, kRItemFrameCaption, kPItemFrameCaption), "FrameCaption", T::Label));
    // The samples are bound to no field: they reach the record through the getters and setters
    // from InstallSamples.
    c.push_back(Control(Pick(ranged, kRItemFrameSample, kPItemFrameSample), "FrameSample", T::Area));
    c.push_back(Control(kRItemTitle, "Title", T::Edit, DlgBind(&L::title)));
    c.push_back(Control(Pick(ranged, kRItemTitleSample, kPItemTitleSample), "TitleSample", T::Area));
    c.push_back(Control(Pick(ranged, kRItemRowSample, kPItemRowSample), "RowSample", T::Area));
    c.push_back(Control(kRItemPattern, "Pattern", T::Edit, DlgBind(&L::pattern)));
    c.push_back(Control(kRItemCustom, "CustomRowTexts", T::Check, DlgBind(&L::customRowTexts)));
    c.push_back(Control(kRItemCompact, "CompactRows", T::Check, DlgBind(&L::compactRows)));
    c.push_back(Control(kRItemColumns, "Columns", T::Spin, DlgBind(&L::columns)));
    c.push_back(Control(kRItemSwatch, "SwatchSize", T::Spin, DlgBind(&L::swatchSize)));
    c.push_back(Control(kRItemAscending, "Ascending", T::Check, DlgBind(&L::ascending)));
    c.push_back(Control(kRItemFit, "FitText", T::Check, DlgBind(&L::fitText)));
}

DlgSchema RangedLegendSchema()
{
    using T = DlgControlType;
    using L = LegendRecord;
    DlgSchema s;
    s.templateId = kRangedLegendDialogId;
    s.file = "rangedlegend.ui";
    // Must match the record passed to DlgModal, since RecordOf hands out a blank record when the
    // size does not fit.
    s.stateSize = sizeof(L);
    auto& c = s.controls;
    AddCommon(c, true);
    c.push_back(Control(kRItemShowOthers, "ShowOthers", T::Check, DlgBind(&L::showOthers)));
    c.push_back(Control(kRItemOthersText, "OthersText", T::Edit, DlgBind(&L::othersText)));
    c.push_back(Control(kRItemShowNoData, "ShowNoData", T::Check, DlgBind(&L::showNoData)));
    c.push_back(Control(kRItemNoDataText, "NoDataText", T::Edit, DlgBind(&L::noDataText)));
    c.push_back(Control(kRItemGrid, "Rows", T::Area));
    // OK carries an event for the filter to store on. Cancel has none, so that way out stores
    // nothing.
    c.push_back(Control(kDlgItemOk, "OK", T::Button, {}, kEvtOk));
    c.push_back(Control(kDlgItemCancel, "Cancel", T::Button));
    return s;
}

DlgSchema PropLegendSchema()
{
    using T = DlgControlType;
    using L = LegendRecord;
    DlgSchema s;
    s.templateId = kPropLegendDialogId;
    s.file = "proplegend.ui";
    s.stateSize = sizeof(L);
    auto& c = s.controls;
    AddCommon(c, false);
    c.push_back(Control(kPItemEntriesCaption, "EntriesCaption", T::Label));
    // This control and the two-rows switch raise the refresh event, which lets the grid follow an
    // edit while the dialog is open.
    c.push_back(Control(kPItemEntries, "Entries", T::Spin, DlgBind(&L::entryCount), kEvtRefresh));
    c.push_back(Control(kPItemDotCaption, "DotCaption", T::Label));
    c.push_back(Control(kPItemTwoRows, "TwoRows", T::Check, DlgBind(&L::twoRows), kEvtRefresh));
    c.push_back(Control(kPItemGrid, "Rows", T::Area));
    c.push_back(Control(kDlgItemOk, "OK", T::Button, {}, kEvtOk));
    c.push_back(Control(kDlgItemCancel, "Cancel", T::Button));
    return s;
}

} // namespace

void RegisterLegendDialogs()
{
    DlgRegister(RangedLegendSchema());
    DlgRegister(PropLegendSchema());
}

} // namespace thmdlg

// Loads everything first and opens the dialog only if that worked; the result is 1 either way, so
// it does not tell whether the user pressed OK.
int ThmRunRangedLegendDialog(LayerId layer, int slot)
{
    using namespace thmdlg;
    LegendRun run;
    LegendRecord record;
    if (LoadRanged(run, record, layer, slot) != 0)
        return 1;
    // The run and the record are locals that the dialog uses by reference, which works because
    // this call returns only after the dialog has closed.
    DlgModal(DialogOwner(), kRangedLegendDialogId, record,
             [&run](Dialog& dialog, const DlgEvent& event) { return STRLEGENDFILTER(run, dialog, event); });
    return 1;
}

// Serves proportional and dot-density themes alike; LoadProp tells them apart by the theme's kind.
int ThmRunPropLegendDialog(LayerId layer, int slot)
{
    using namespace thmdlg;
    LegendRun run;
    LegendRecord record;
    if (LoadProp(run, record, layer, slot) != 0)
        return 1;
    DlgModal(DialogOwner(), kPropLegendDialogId, record,
             [&run](Dialog& dialog, const DlgEvent& event) { return STPLEGENDFILTER(run, dialog, event); });
    return 1;
}
