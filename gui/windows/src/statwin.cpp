// The statistics window: its accumulators, their single-record updates and recomputations, the
// five-column grid and the window's filter.
//
// Invariant: `counted` holds exactly the records whose values are in the totals. A record enters
// it only when it is selected and not counted yet, and leaves it only when it is counted, so no
// order or repetition of notifications counts a record twice or removes one never added. Totals
// are doubles from the read to the display.

#include "windows/statwin.h"

#include "db/access.h"
#include "db/database.h"
#include "db/values.h"
#include "dbf/structure.h"
#include "lyrnew/current.h"
#include "lyrnew/flagorder.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/windows.h"
#include "platform/choice.h"
#include "platform/clipboard.h"
#include "platform/grid.h"
#include "platform/help.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/events.h"
#include "sys/helptopics.h"
#include "tablestate.h"
#include "windowhint.h"
#include "windows/layerpick.h"
#include "windows/tablewin.h"
#include "workspace/modified.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

namespace {

// Keeps a count, a sum and a weighted sum for each totalled column of one layer and shows them in
// a grid that takes no edits. Showing a layer clears the state, loads its columns, collects the
// selected records and creates the grid, or leaves a hint when no column qualifies. Later events
// adjust the totals by one record, recollect them or rebuild everything, depending on how much has
// changed. Cell texts are computed from the accumulators when the grid asks, so changed totals
// need just a repaint. A field edit needs two events in order: one before the write removes the
// old values, one after it adds the new.
constexpr std::uint32_t kStatWindowKind = 2;
// PaintHint uses the top of this placement too, so the hint appears where the grid would have
// started.
constexpr GridPlacement kStatGridPlacement{4, 32, 4, 4};

// One display column. The width, in characters, sizes the grid column and is also the limit that
// FittedNumber shortens a number to.
struct StatColumnSpec
{
    MessageNumber heading;
    std::uint16_t width;
};
// The position in this table is the column number that Rebuild stores in the grid column's data
// and CellText switches on, so a reordering here needs the same change there.
constexpr StatColumnSpec kStatColumns[] = {
    {kMsgStatHeadingColumn, 13},  {kMsgStatHeadingCount, 6},     {kMsgStatHeadingSum, 12},
    {kMsgStatHeadingAverage, 12}, {kMsgStatHeadingWeighted, 12},
};

constexpr int kStatSignificantDigits = 13; // as DbNumberText writes a double without decimals
constexpr std::size_t kStatDigitSlack = 3;

// Number of open statistics windows, kept for the whole process. SwOpenStatWindow shifts each new
// window by it, and the Destroy branch of the filter lowers it again.
int& StatWindowCount()
{
    static int count = 0;
    return count;
}

// Decides which columns get an accumulator. ReadNumber asks for all of these types as a double, so
// the totals need no case for each type.
bool IsNumberType(std::int32_t type)
{
    switch (static_cast<ValueType>(type)) {
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Float:
    case ValueType::Double:
    case ValueType::NumericDouble:
    case ValueType::Coord:
        return true;
    default:
        return false;
    }
}

/// A field's value as a double; false when it cannot be read or is the missing or overflow mark.
bool ReadNumber(MapDatabase& db, FeatureHandle record, FieldId field, double& out)
{
    // The buffer has the size of a double because that is the form requested. The bytes are copied
    // out with memcpy, which avoids reading a byte array through a double pointer.
    std::uint8_t bytes[8] = {};
    if (DbGetValue(db, record, field, bytes, static_cast<std::int32_t>(ValueType::Double)) != 0)
        return false;
    std::memcpy(&out, bytes, sizeof out);
    // Blank and overflow marks arrive as ordinary doubles after a successful read, so they must be
    // filtered here or they would enter the sums.
    return !DbNumberIsBlank(out) && !DbNumberIsOverflow(out);
}

/// Adds (sign 1) or removes (-1) one record's values.
void Apply(MapDatabase& db, StatWindowState& state, FeatureHandle record, int sign)
{
    // The values are read from the database again on removal too. A removal therefore has to run
    // while the record still holds the values that were added, otherwise the totals drift.
    for (StatAccumulator& a : state.accumulators) {
        double value = 0;
        // A record without a readable value is skipped for this column alone, so the counts of two
        // columns may differ for the same selection.
        if (!ReadNumber(db, record, a.field, value))
            continue;
        a.count += sign;
        a.sum += sign * value;
        double weight = 0;
        if (!a.weightField.Valid()) {
            a.weightedSum += sign * value;
        } else if (ReadNumber(db, record, a.weightField, weight)) {
            // Weighted example: values 10 and 20 with weights 1 and 3 give weightedSum 10 + 60 =
            // 70 and weightSum 4. A record whose weight is blank adds to the count and the plain
            // sum but to neither of these.
            a.weightedSum += sign * value * weight;
            a.weightSum += sign * weight;
        }
    }
}

bool IsSelected(MapDatabase& db, FeatureHandle record)
{
    // Any result other than 1 is taken as not selected, so a test that fails keeps the record out
    // of the totals.
    return FlgTestRecord(db, record, SelectionFlag, SelectionFlag) == 1;
}

/// Puts a record in the totals when it is selected and not counted yet.
void SwAddRecord(MapDatabase& db, StatWindowState& state, FeatureHandle record)
{
    // The insert comes last on purpose: it marks the record as counted, so it may run only once
    // the other two tests have passed. Its second member is false for a record already in the set,
    // which stops a second Apply.
    if (record.Valid() && IsSelected(db, record) && state.counted.insert(record.value).second)
        Apply(db, state, record, 1);
}

/// Takes a counted record out of the totals.
void RemoveRecord(MapDatabase& db, StatWindowState& state, FeatureHandle record)
{
    // The erase count doubles as the test: it is 0 for a record that was never added, and nothing
    // is subtracted then.
    if (state.counted.erase(record.value) != 0)
        Apply(db, state, record, -1);
}

// Recomputes the totals from nothing. Used for changes that name no single record, and by Rebuild
// once the accumulators exist.
void SwCollect(MapDatabase& db, StatWindowState& state)
{
    // Zeroes the four running numbers and keeps the name and the two field ids. The values are
    // given by position, so this line depends on the member order of StatAccumulator.
    for (StatAccumulator& a : state.accumulators)
        a = StatAccumulator{0, 0, 0, 0, a.weightField, a.field, a.name};
    // Must be emptied together with the totals; a record left in the set would be refused by
    // SwAddRecord and be missing from the new sums.
    state.counted.clear();
    if (!state.layer.Valid())
        return;
    FlgWalkInOrder(db, state.layer, LyrCurrentOrder(db, state.layer), SelectionFlag, SelectionFlag,
                   kFlagTestEqual, [&state](MapDatabase& base, FeatureHandle record) {
                       SwAddRecord(base, state, record);
                       return 0;
                   });
}

// Makes one accumulator, and so one grid row, for each qualifying column in structure order.
// Qualifying columns beyond kStatColumnsMax are left out.
void BuildAccumulators(StatWindowState& state, TbsHandle structure)
{
    state.accumulators.clear();
    const int fields = TbsFieldCount(structure);
    for (int i = 0; i < fields && static_cast<int>(state.accumulators.size()) < kStatColumnsMax; ++i) {
        const TbsFieldId field = TbsFieldAt(structure, i);
        // Both conditions must hold: a nonzero Flag12 and a numeric value type.
        if (TbsGetNumber(structure, field, TbsCode::Flag12) == 0 ||
            !IsNumberType(TbsGetNumber(structure, field, TbsCode::ValueType)))
            continue;
        StatAccumulator a;
        a.name = TbsGetText(structure, field, TbsCode::Name);
        if (a.name.empty())
            a.name = MsgText(kMsgTableUnnamedColumn);
        a.field = FieldId{TbsGetNumber(structure, field, TbsCode::TargetColumn)};
        // The weight is stored as a column name and is looked up in the same structure. An empty
        // or unknown name leaves weightField invalid, which Apply tests for.
        const std::string weight = TbsGetText(structure, field, TbsCode::RelatedName);
        if (const TbsFieldId w = weight.empty() ? TbsFieldId{} : TbsFindField(structure, weight))
            a.weightField = FieldId{TbsGetNumber(structure, w, TbsCode::TargetColumn)};
        state.accumulators.push_back(std::move(a));
    }
}

void SwSetTitle(MapDatabase& db, StatWindowState& state)
{
    WindowSetText(state.window, state.layer.Valid() ? MsgText(kMsgStatTitle) + TwLayerName(db, state.layer)
                                                    : MsgText(kMsgStatTitle) + MsgText(kMsgTableTitleNone));
}

/// A statistic's text within its column's width in characters: the significant digits that
/// "%.13g" gives, fewer when they would not fit (an average such as 6.14405228758 is shown as
/// 6.144052, not cut off by the grid).
std::string FittedNumber(double value, std::size_t width)
{
    // Grid widths count average characters, and digits are wider: three fewer fit with the margins.
    const std::size_t room = width > kStatDigitSlack ? width - kStatDigitSlack : 1;
    // Example for width 12, which leaves room for 9 characters: 1234.56789012 is shortened to 8
    // digits, 1234.5679. The whole number 123456789012 has 12 characters and turns to exponent
    // form, ending as 1.235e+11.
    std::string text = DbNumberText(value, 0, false, kCellValueSize);
    // Starts at 12 digits because the first text already has up to 13. Each pass formats the
    // original value again, so rounding errors do not build up.
    for (int digits = kStatSignificantDigits - 1; text.size() > room && digits > 0; --digits)
        text = fmt::format("{:.{}g}", value, digits);
    return text;
}

std::string CellText(const StatWindowState& state, std::int32_t column, std::int32_t row)
{
    // Rows are accumulators. A row outside the list gives an empty text, and the sign is tested
    // before the cast to an unsigned index.
    if (row < 0 || static_cast<std::size_t>(row) >= state.accumulators.size())
        return {};
    const StatAccumulator& a = state.accumulators[static_cast<std::size_t>(row)];
    switch (column) {
    case 0:
        return a.name;
    case 1:
        return fmt::format("{}", a.count);
    case 2:
        return FittedNumber(a.sum, kStatColumns[2].width);
    case 3:
        return FittedNumber(SwAverage(a), kStatColumns[3].width);
    case 4:
        return FittedNumber(SwWeightedAverage(a), kStatColumns[4].width);
    default:
        return {};
    }
}

// The grid's data procedure. It answers the two reading operations and refuses the others, so no
// edit reaches the totals.
bool SWDATAPROC(StatWindowState& state, const GridColumn& column, std::int32_t row, GridCell& cell, GridOp op)
{
    if (op != GridOp::Get && op != GridOp::DisplayText)
        return false;
    if (row < 0 || static_cast<std::size_t>(row) >= state.accumulators.size())
        return false;
    return cell.SetText(CellText(state, static_cast<std::int32_t>(column.data), row));
}

// Fills a state that Clear has just emptied; SwShowLayer calls the two in that order. Without
// that, a grid still standing would lose its handle when the new one is stored.
void Rebuild(MapDatabase& db, StatWindowState& state)
{
    // A minimised window keeps its layer id and puts the work off; the Layout branch of
    // STATWNDFILTER shows the layer again later.
    if ((WindowGetWord(state.window, WindowWord::State) & kWindowStateMinimised) != 0) {
        state.rebuildPending = true;
        return;
    }
    const TbsHandle structure = TwLoadFields(db, state.layer);
    if (structure) {
        BuildAccumulators(state, structure);
        TbsDestroy(structure);
    }
    // Reached both when the structure could not be loaded and when no column qualifies, since
    // Clear left the list empty.
    if (state.accumulators.empty()) {
        // The name is taken before the layer id is reset, as PaintHint still needs it to say which
        // layer has nothing to total.
        state.untotalled = TwLayerName(db, state.layer);
        state.layer = LayerId{};
        SwSetTitle(db, state);
        WindowInvalidateAll(state.window); // the hint says why the window is empty
        return;
    }
    SwCollect(db, state);
    std::vector<GridColumn> columns;
    for (std::size_t i = 0; i < std::size(kStatColumns); ++i) {
        GridColumn c;
        c.type = i == 0 ? GridColumnType::Text : GridColumnType::Double;
        c.kind = i == 0 ? CellKind::Text : CellKind::Double;
        c.width = kStatColumns[i].width;
        c.heading = MsgText(kStatColumns[i].heading);
        c.data = static_cast<std::uint32_t>(i);
        columns.push_back(std::move(c));
    }
    // The grid keeps a plain pointer to the state. The window owns the state, and its Destroy
    // handling destroys the grid, so the pointer must not be used after that.
    StatWindowState* self = &state;
    const GridHandle grid = GridCreate(state.window, kStatGridPlacement, std::move(columns),
                                       static_cast<std::int32_t>(state.accumulators.size()),
                                       [self](const GridColumn& column, std::int32_t row, GridCell& cell,
                                              GridOp op) { return SWDATAPROC(*self, column, row, cell, op); },
                                       {});
    state.grid = grid.value;
    SwSetTitle(db, state);
}

void Clear(StatWindowState& state)
{
    // The grid goes first because its data procedure reads the accumulators that are emptied
    // below.
    if (state.grid != 0)
        GridDestroy(GridHandle{state.grid});
    state.grid = 0;
    state.untotalled.clear();
    state.layer = LayerId{};
    state.accumulators.clear();
    state.counted.clear();
}

// Shows a layer, or none for an invalid id, from a clean state. The layer is passed by value
// because callers hand in state.layer itself, which Clear resets before it is used here.
void SwShowLayer(MapDatabase& db, StatWindowState& state, LayerId layer)
{
    Clear(state);
    state.layer = TwGeoLayerOf(layer);
    if (state.layer.Valid()) {
        Rebuild(db, state);
    } else {
        SwSetTitle(db, state);
        WindowInvalidateAll(state.window);
    }
}

/// Paints, while there are no totals, why not and what to do, below the layer list.
void PaintHint(const StatWindowState& state)
{
    if (state.grid != 0 || state.closing)
        return;
    const std::string hint = state.untotalled.empty() ? MsgText(kMsgStatHintNoLayer)
                                                      : MsgFormat(kMsgStatHintNoNumbers, state.untotalled);
    PaintWindowHint(state.window, hint, kStatGridPlacement.top);
}

void FillLayerList(MapDatabase& db, StatWindowState& state)
{
    // The row numbers of the list control index this vector, so names and ids are filled in the
    // same order.
    state.listed = TwVisibleLayers(db);
    std::vector<std::string> names;
    // With no match the first entry is chosen, and -1 stands for an empty list.
    std::int32_t row = state.listed.empty() ? -1 : 0;
    for (std::size_t i = 0; i < state.listed.size(); ++i) {
        if (state.listed[i] == state.layer)
            row = static_cast<std::int32_t>(i);
        names.push_back(TwLayerName(db, state.listed[i]));
    }
    ChoiceSetItems(ChoiceHandle{state.layerList}, names, row);
}

bool IsShownLayer(MapDatabase& db, const StatWindowState& state, FeatureHandle record)
{
    // The record's layer is mapped by TwGeoLayerOf because state.layer holds the result of the
    // same mapping; comparing the raw id could miss a record of the paired table.
    return state.layer.Valid() && record.Valid() && TwGeoLayerOf(LyrHandleLayer(db, record)) == state.layer;
}

bool IsTotalledField(const StatWindowState& state, FieldId field)
{
    // Weight fields count as well: a changed weight alters the weighted sums even though the
    // totalled value stays the same.
    return std::any_of(
        state.accumulators.begin(), state.accumulators.end(),
        [field](const StatAccumulator& a) { return a.field == field || a.weightField == field; });
}

void Copy(MapDatabase& db, const StatWindowState& state)
{
    // Builds tab-separated lines, the headings first. The line break is put before each row, so
    // the text ends without one: two accumulators give three lines.
    std::string text;
    for (std::size_t i = 0; i < std::size(kStatColumns); ++i)
        text += (i > 0 ? "\t" : "") + MsgText(kStatColumns[i].heading);
    for (std::size_t row = 0; row < state.accumulators.size(); ++row) {
        text += "\r\n";
        for (std::int32_t column = 0; column < static_cast<std::int32_t>(std::size(kStatColumns)); ++column)
            text += (column > 0 ? "\t" : "") + CellText(state, column, static_cast<std::int32_t>(row));
    }
    std::vector<std::uint8_t> name(32, 0);
    const std::string layer = TwLayerName(db, state.layer);
    // Copies at most 31 bytes of the layer name, so the last of the 32 zeroed bytes always ends
    // it.
    std::copy_n(layer.begin(), std::min<std::size_t>(layer.size(), name.size() - 1), name.begin());
    ClipboardSetTextAndData(text, ClipboardRegisterFormat(MsgText(kMsgClipStatistics)), name);
}

void Repaint(const StatWindowState& state)
{
    GridRepaint(GridHandle{state.grid});
}

/// A record of the shown layer was selected, added, deleted or edited: its values join or leave the
/// totals.
void OnRecordEvent(MapDatabase& db, StatWindowState& state, const EventRecord& event)
{
    const FeatureHandle record{static_cast<std::int32_t>(event.p1)};
    if (!IsShownLayer(db, state, record))
        return;
    switch (static_cast<AppEvent>(event.code.value)) {
    case AppEvent::FeatureSelected:
    case AppEvent::RecordAdded:
        // The record's present flag decides, not the event's own parameters, so a late
        // notification still leads to the right state.
        if (IsSelected(db, record))
            SwAddRecord(db, state, record);
        else
            RemoveRecord(db, state, record);
        break;
    case AppEvent::RecordDeleted:
        RemoveRecord(db, state, record);
        break;
    case AppEvent::FieldChanging:
        // The values must leave the totals before the write replaces them. Changing a value from
        // 10 to 15 in a sum of 30 takes it to 20 here, and RecordEdited then brings it to 35.
        if (!IsTotalledField(state, FieldId{static_cast<std::int32_t>(event.p2)}))
            return;
        RemoveRecord(db, state, record);
        break;
    case AppEvent::RecordEdited:
        if (!IsTotalledField(state, FieldId{static_cast<std::int32_t>(event.p2)}))
            return;
        SwAddRecord(db, state, record);
        break;
    default:
        return;
    }
    Repaint(state);
}

/// The application's events; false for one that the window does not take.
bool OnAppEvent(MapDatabase& db, StatWindowState& state, EventRecord& event)
{
    switch (static_cast<AppEvent>(event.code.value)) {
    case AppEvent::EditMenuQuery:
        if (auto* menu = EventPointer<std::uint16_t>(event.p1); menu != nullptr && state.layer.Valid()) {
            menu[0] |= 2; // Copy
            menu[2] = kMsgStatCopyText.value;
        }
        break;
    case AppEvent::EditCopy:
        if (state.layer.Valid())
            Copy(db, state);
        break;
    case AppEvent::FeatureSelected:
    case AppEvent::RecordAdded:
    case AppEvent::RecordDeleted:
    case AppEvent::FieldChanging:
    case AppEvent::RecordEdited:
        OnRecordEvent(db, state, event);
        break;
    case AppEvent::SelectionOfListChanged:
    case AppEvent::RecordsDeleted:
    case AppEvent::RecordsRestored:
        // For these events p1 is a list of layers, and no single record is named, so the totals
        // are collected anew.
        if (state.layer.Valid() && TwLayerInList(db, event.p1, state.layer)) {
            SwCollect(db, state);
            Repaint(state);
        }
        break;
    case AppEvent::SelectionOfLayerChanged:
    case AppEvent::ColumnCalculated:
        if (state.layer.Valid() &&
            TwGeoLayerOf(LayerId{static_cast<std::int16_t>(event.p1)}) == state.layer) {
            SwCollect(db, state);
            Repaint(state);
        }
        break;
    case AppEvent::TableLayerQuery:
        event.answer = state.layer.value;
        break;
    case AppEvent::TableShowLayer:
        SwShowLayer(db, state, LayerId{static_cast<std::int16_t>(event.p1)});
        break;
    case AppEvent::LayerSetChanged:
    case AppEvent::LayersAdded:
        FillLayerList(db, state);
        // A layer that exists but was hidden closes the window through a posted request, which
        // lets this handler finish first. A layer that is gone leaves the window open without one.
        if (state.layer.Valid() && LyrIsValid(db, state.layer) != 0 &&
            LyrGetState(db, state.layer, LayerState::kVisible) == 0)
            EventPost(state.window, FrameworkEvent::CloseRequest);
        else if (state.layer.Valid() && LyrIsValid(db, state.layer) == 0)
            SwShowLayer(db, state, LayerId{});
        break;
    case AppEvent::LayerAggregated:
    case AppEvent::ColumnOrderChanged:
        // The columns themselves may have changed, so the accumulators and the grid are rebuilt,
        // not just the totals.
        if (state.layer.Valid() && TwGeoLayerOf(LayerId{static_cast<std::int16_t>(event.p1)}) == state.layer)
            SwShowLayer(db, state, state.layer);
        break;
    case AppEvent::SettingsChanged:
        if (state.layer.Valid())
            SwShowLayer(db, state, state.layer);
        break;
    default:
        return false;
    }
    return true;
}

FilterResult STATWNDFILTER(EventRecord& event)
{
    // Events are handled after the framework has done its part. Destroy is let through in both
    // phases because its clean-up below belongs to the earlier one.
    if (event.phase != EventPhase::After && !event.Is(FrameworkEvent::Destroy))
        return FilterResult::Continue;
    MapDatabase* db = DbCurrentDatabase();
    StatWindowState* state = SwState(event.window);
    if (db == nullptr || state == nullptr)
        return FilterResult::Continue;
    if (event.Is(FrameworkEvent::Destroy)) {
        if (event.phase == EventPhase::Before) {
            // Unregistering comes first, so application events stop before the state is taken
            // apart. The closing mark has to precede Clear: with the grid gone, PaintHint would
            // otherwise draw the hint.
            EvtUnregister(event.window);
            state->closing = true;
            Clear(*state);
            ChoiceDestroy(ChoiceHandle{state->layerList});
            TwCountWindow(false, false);
            StatWindowCount() = std::max(0, StatWindowCount() - 1);
        }
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::Layout)) {
        if (event.p2 != 1 && state->rebuildPending && state->layer.Valid()) {
            // Reset before the rebuild, since Rebuild sets it again if the window turns out to be
            // minimised still.
            state->rebuildPending = false;
            SwShowLayer(*db, *state, state->layer);
        }
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::Paint)) {
        PaintHint(*state);
        return FilterResult::Continue;
    }
    if (OnAppEvent(*db, *state, event))
        ErrFlush();
    return FilterResult::Continue;
}

} // namespace

double SwAverage(const StatAccumulator& a)
{
    // For values 10 and 20 this is 30 / 2 = 15. An empty selection gives 0.
    return a.count != 0 ? a.sum / a.count : 0.0;
}

double SwWeightedAverage(const StatAccumulator& a)
{
    // With sums 70 and 4 the result is 17.5. The test avoids a division by zero, for instance when
    // no weight was read.
    return a.weightSum != 0 ? a.weightedSum / a.weightSum : 0.0;
}

StatWindowState* SwState(WindowHandle window)
{
    return WindowData<StatWindowState>(window);
}

WindowHandle SwOpenStatWindow(LayerId layer, bool show)
{
    MapDatabase* db = DbCurrentDatabase();
    // The limit is shared with the table windows, which are counted by the same functions.
    if (TwOpenWindowCount() >= kTableWindowsMax) {
        ErrSet(ErrorCode{kErrTooManyTableWindows});
        ErrFlush();
        return {};
    }
    if (db == nullptr || !layer.Valid() || LyrIsValid(*db, layer) == 0)
        return {};
    // The count before this window is the offset: with two already open, the window stands at 110,
    // 50 and ends at 630, 290.
    const int n = StatWindowCount();
    WindowClass windowClass;
    windowClass.title = MsgText(kMsgStatTitle) + MsgText(kMsgTableTitleNone);
    windowClass.filter = STATWNDFILTER;
    windowClass.userWord = kStatWindowKind;
    WindowPlacement placement;
    // 520 by 240 rather than 410 by 200: the five columns show whole with their headings.
    placement.rect = ScreenRect{100 + 5 * n, 40 + 5 * n, 100 + 5 * n + 520, 40 + 5 * n + 240};
    placement.visible = show;
    const WindowHandle window = WindowCreate(WindowFrame(), windowClass, placement);
    if (!window)
        return {};
    HelpSetWindowTopic(window, kHelpStatisticsWindowTopic);
    auto state = std::make_shared<StatWindowState>();
    state->window = window;
    // Must come before events can arrive, as STATWNDFILTER ignores them until the window has its
    // state.
    WindowSetData(window, state);
    if (!EvtRegister(window)) {
        WindowDestroy(window);
        return {};
    }
    TwCountWindow(true, false);
    ++StatWindowCount();
    StatWindowState* self = state.get();
    state->layerList = ChoiceCreate(window, 4, 4, 200, [self](std::int32_t row) {
                           if (row >= 0 && static_cast<std::size_t>(row) < self->listed.size())
                               EventSend(self->window, EvtCode(AppEvent::TableShowLayer),
                                         self->listed[static_cast<std::size_t>(row)].value);
                       }).value;
    state->label =
        ChoiceCreateLabel(window, ChoiceHandle{state->layerList}, 4, 4, 0, MsgText(kMsgStatLayerLabel));
    // Destroying the window runs the Destroy branch of the filter, which takes back the counts
    // raised above.
    if (state->layerList == 0 || !state->label) {
        WindowDestroy(window);
        return {};
    }
    // Set ahead of FillLayerList so that the list opens with this layer chosen. SwShowLayer then
    // clears the state and sets the layer once more.
    state->layer = TwGeoLayerOf(layer);
    FillLayerList(*db, *state);
    SwShowLayer(*db, *state, layer);
    WksSetModified();
    return window;
}

int SwCmdStatistics()
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return 0;
    // Tested here as well as in SwOpenStatWindow, so the user is not asked for a layer when no
    // window can open.
    if (TwOpenWindowCount() >= kTableWindowsMax) {
        ErrSet(ErrorCode{kErrTooManyTableWindows});
        ErrFlush();
        return 0;
    }
    const DlgListHandle list = LyrListCreate(*db, LayerId{}, LayerMask::kAll & ~LayerMask::kHidden);
    const LayerId layer =
        LpickRunSelectLayer(MsgText(kMsgStatChooseLayer), list, HelpContext::StatisticsLayer);
    // The list is freed before the result is examined, which covers a cancelled choice too.
    if (list)
        DlgListFree(list);
    if (!layer.Valid())
        return 0;
    return SwOpenStatWindow(layer, true) ? 1 : 0;
}
