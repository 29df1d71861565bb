// The table window: opening and closing, the layer list, building and releasing the grid, and the
// window's filter. Cells, editing and row selection are in tablecells.cpp; copy, paste and undo in
// tableclip.cpp.
//
// Invariants: a window has a grid only while it shows a layer; the open-window counts rise in the
// Create event and fall in the Destroy event; a build that failed keeps its status, so that its
// message is shown once until a build succeeds or the layer changes.

#include "windows/tablewin.h"

#include "db/database.h"
#include "db/indexes.h"
#include "db/seek.h"
#include "db/tbsaccess.h"
#include "db/values.h"
#include "dbf/tbsdatabase.h"
#include "lyrnew/current.h"
#include "lyrnew/flagorder.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/windows.h"
#include "platform/dlglist.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/events.h"
#include "sys/helptopics.h"
#include "tablestate.h"
#include "windows/layerpick.h"
#include "workspace/modified.h"

#include <algorithm>
#include <memory>

namespace {

/// The window-kind byte of a table window.
constexpr std::uint32_t kTableWindowKind = 3;
constexpr std::int32_t kLayerListWidth = 196;
// The mask drops only the hidden bit from the full set. The layer list of a window and the picker
// of TwCmdOpenTable both use it, so a layer offered in one is offered in the other.
constexpr std::uint16_t kVisibleLayers = LayerMask::kAll & ~LayerMask::kHidden;
constexpr GridPlacement kGridPlacement{4, 32, 4, 4};

// `all` is tested against kTableWindowsMax, while `tables` only sets how far a new table window is
// shifted on the screen. A table window counts in both.
struct WindowCounts
{
    int all = 0;
    int tables = 0;
};

WindowCounts& Counts()
{
    static WindowCounts counts;
    return counts;
}

MapDatabase* Db()
{
    return DbCurrentDatabase();
}

// A layer whose name cannot be had gives an empty text, so titles and list rows can be put
// together without a check.
std::string LayerName(MapDatabase& db, LayerId layer)
{
    return LyrGetNameText(db, layer, 3, kNameWithFile).value_or(std::string());
}

void TwSetTitle(MapDatabase& db, TableWindowState& state)
{
    const std::string title = state.layer.Valid() ? MsgText(kMsgTableTitle) + LayerName(db, state.layer)
                                                  : MsgText(kMsgTableTitleNone);
    WindowSetText(state.window, title);
}

/// The columns of the shown fields, the selection column first; the line length of a copied row.
bool BuildColumns(TableWindowState& state)
{
    // Filled aside and moved into the state at the end, so state.columns is replaced as a whole.
    std::vector<GridColumn> columns;
    GridColumn select;
    select.type = GridColumnType::Check;
    select.kind = CellKind::Logical;
    select.width = 3;
    select.flags = kGridColumnFixed | kGridColumnEditable;
    select.heading = MsgText(kMsgTableSelectHeading);
    select.subheading = MsgText(kMsgTableSelectTip);
    columns.push_back(select);
    std::int32_t lineLength = 0;
    int shown = 0;
    const int fields = TbsFieldCount(state.structure);
    for (int i = 0; i < fields; ++i) {
        const TbsFieldId field = TbsFieldAt(state.structure, i);
        if (TbsGetNumber(state.structure, field, TbsCode::Flag12) == 0)
            continue;
        // A field is counted before its value type is looked at, so a shown field without a column
        // kind still takes one of the places. Past the limit the user is told once, the remaining
        // fields are left out, and the grid is built with the columns gathered so far.
        if (++shown > kTableColumnsMax) {
            MsgBox(state.window, MsgText(kMsgTableTooManyColumns), MsgText(kMsgTableNoteCaption),
                   MsgBoxStyle::Ok);
            break;
        }
        const std::int32_t type = TbsGetNumber(state.structure, field, TbsCode::ValueType);
        const auto kind = TwColumnKindOf(type);
        if (!kind)
            continue;
        GridColumn column;
        column.type = kind->type;
        column.kind = kind->kind;
        column.heading = TbsGetText(state.structure, field, TbsCode::Name);
        if (column.heading.empty())
            column.heading = MsgText(kMsgTableUnnamedColumn);
        column.subheading = TbsGetText(state.structure, field, TbsCode::FirstText);
        // The field's width is capped at 30, but a larger SmallNumber wins over the cap; then a
        // floor of 2 applies, or 4 for a logical column. Width 80 with SmallNumber 10 gives 30,
        // width 5 with 12 gives 12, and width 80 with 40 gives 40.
        const std::int32_t width =
            std::max(TbsGetNumber(state.structure, field, TbsCode::SmallNumber),
                     std::min(TbsGetNumber(state.structure, field, TbsCode::Width), 30));
        column.width = static_cast<std::uint16_t>(std::max(width, column.kind == CellKind::Logical ? 4 : 2));
        column.flags = TbsGetNumber(state.structure, field, TbsCode::ReadOnly) != 0 ? 0 : kGridColumnEditable;
        if (TbsGetNumber(state.structure, field, TbsCode::Flag11) != 0)
            column.flags |= kGridColumnFixed;
        switch (TbsGetNumber(state.structure, field, TbsCode::TwoBit)) {
        case 1:
            column.align = GridAlign::Left;
            break;
        case 2:
            column.align = GridAlign::Right;
            break;
        default:
            break;
        }
        column.data = static_cast<std::uint32_t>(TbsGetNumber(state.structure, field, TbsCode::TargetColumn));
        // The field's id travels with the column because positions do not match: column 0 is the
        // selection column, and fields that are not shown or have no column kind are skipped.
        column.code = field.value;
        columns.push_back(std::move(column));
        const std::int32_t fieldWidth = TbsGetNumber(state.structure, field, TbsCode::Width);
        // One extra character is reckoned per column, and every type but Text is taken as 15 wide.
        // A Text field of width 20 and an Int32 field give 21 + 16 = 37. The selection column adds
        // nothing.
        lineLength += (static_cast<ValueType>(type) == ValueType::Text ? fieldWidth : 15) + 1;
    }
    state.columns = std::move(columns);
    state.lineLength = lineLength;
    return true;
}

// Returns the window to the state of showing no layer. The grid goes first, since its callbacks
// read this state. Each handle is reset once released, so a second call, or a call after a build
// that failed halfway, releases nothing twice. With closing set the title of the vanishing window
// is left alone.
void ReleaseGrid(MapDatabase& db, TableWindowState& state, bool closing)
{
    if (state.grid)
        GridDestroy(state.grid);
    state.grid = {};
    if (state.structure)
        TbsDestroy(state.structure);
    state.structure = {};
    if (state.recordSet.value > 0)
        DbRecordSetFree(db, state.recordSet);
    state.recordSet = RecordSetHandle{-1};
    state.layer = LayerId{};
    state.anchor = -1;
    state.newRecordRow = false;
    state.hasRows = false;
    state.selectedOnly = false;
    state.recordCount = 0;
    state.columns.clear();
    state.rows.Reset(0);
    if (!closing)
        TwSetTitle(db, state);
}

/// Builds the grid over the window's layer; false (the window without a grid) on failure.
bool TwBuildGrid(MapDatabase& db, TableWindowState& state)
{
    // No grid is built in a minimised window. The layer stays set and rebuildPending makes the
    // filter's Layout branch call this again later.
    if ((WindowGetWord(state.window, WindowWord::State) & kWindowStateMinimised) != 0) {
        state.rebuildPending = true;
        return false;
    }
    state.structure = TwLoadFields(db, state.layer);
    if (!state.structure) {
        // The message appears only while buildStatus is 0. A successful build clears it below and
        // SwitchToLayer clears it for a different layer, so rebuilding the same layer does not
        // repeat the box.
        if (state.buildStatus == 0) {
            state.buildStatus = 1;
            MsgBox(state.window, MsgText(kMsgTableNoColumns), MsgText(kMsgTableNoteCaption), MsgBoxStyle::Ok);
        }
        TwSetTitle(db, state);
        return false;
    }
    BuildColumns(state);
    state.recordSet = DbRecordSetCreate(db);
    state.selectedOnly = false;
    // Each build starts with all records shown. The set is made now but reaches the row lookup
    // only once selectedOnly is on.
    DbRecordSetFlags(db, state.recordSet, kSetFlags, 0);
    state.index = LyrCurrentOrder(db, state.layer);
    const std::int32_t count = TwCountInOrder(db, state.layer, state.index);
    // TwCountInOrder may give a negative count when it fails; that is treated as an empty order.
    state.recordCount = std::max(count, 0);
    state.hasRows = state.recordCount > 0;
    state.rows.Reset(state.recordCount);
    state.rowsStale = false;
    // The grid's callbacks keep this plain pointer, so the state must outlive the grid. The window
    // holds the state, and the Destroy branch of the filter releases the grid while the state is
    // still there.
    TableWindowState* self = &state;
    // The grid gets at least one row even for an empty order. TwRowRecord gives an invalid handle
    // for that row, and hasRows tells it apart from a real one.
    state.grid = GridCreate(
        state.window, kGridPlacement, state.columns, std::max(state.recordCount, 1),
        [self](const GridColumn& column, std::int32_t row, GridCell& cell, GridOp op) {
            return TwDataProc(*self, column, row, cell, op);
        },
        [self](const GridNotice& notice) { TwGridNotice(*self, notice); });
    if (!state.grid) {
        // Undoes what this build made but keeps state.layer, so a later request for the same layer
        // tries again.
        TbsDestroy(state.structure);
        state.structure = {};
        DbRecordSetFree(db, state.recordSet);
        state.recordSet = RecordSetHandle{-1};
        return false;
    }
    state.buildStatus = 0;
    TwSetTitle(db, state);
    return true;
}

// Rebuilds from nothing, also when the layer is the one already shown. The layer must be taken by
// value: callers pass state.layer itself, which ReleaseGrid clears before it is stored again.
void ShowLayer(MapDatabase& db, TableWindowState& state, LayerId layer)
{
    ReleaseGrid(db, state, false);
    state.layer = layer;
    if (!layer.Valid())
        return;
    TwBuildGrid(db, state);
}

/// Fills the layer list with the visible layers, the window's layer current.
void TwFillLayerList(MapDatabase& db, TableWindowState& state, LayerId current)
{
    // `listed` and the names are filled in the same order, because the list's callback turns a
    // chosen row back into a layer by indexing `listed`.
    state.listed = TwVisibleLayers(db);
    std::vector<std::string> names;
    // When the current layer is not among the visible ones the first row is marked, and -1 is used
    // for an empty list.
    std::int32_t row = state.listed.empty() ? -1 : 0;
    for (std::size_t i = 0; i < state.listed.size(); ++i) {
        if (state.listed[i] == current)
            row = static_cast<std::int32_t>(i);
        names.push_back(LayerName(db, state.listed[i]));
    }
    ChoiceSetItems(state.layerList, names, row);
}

void SwitchToLayer(MapDatabase& db, TableWindowState& state, LayerId requested)
{
    const LayerId layer = TwGeoLayerOf(requested);
    // The same layer is skipped only when it has a grid. After a failed build a new request tries
    // again, with buildStatus kept so that the message does not return. An id that is not valid
    // resolves to no layer and merely empties the window.
    if (layer == state.layer && state.grid)
        return;
    if (layer != state.layer)
        state.buildStatus = 0;
    ShowLayer(db, state, layer);
}

// The list is refilled even for a window that shows no layer, as the choices may have changed. The
// checks after it go from the gravest change to the least: the layer is gone or hidden, it now
// belongs to a pair, or only its order has vanished.
void LayersChanged(MapDatabase& db, TableWindowState& state)
{
    TwFillLayerList(db, state, state.layer);
    if (!state.layer.Valid())
        return;
    if (LyrIsValid(db, state.layer) == 0 || LyrGetState(db, state.layer, LayerState::kVisible) == 0) {
        // The close is posted as a request and the function returns at once, so nothing below
        // works with a layer that is no longer valid or visible.
        EventPost(state.window, FrameworkEvent::CloseRequest);
        return;
    }
    // A table linked to a geographic file since the window opened is shown as the pair's layer.
    if (const LayerId geo = TwGeoLayerOf(state.layer); geo != state.layer) {
        ShowLayer(db, state, geo);
        TwFillLayerList(db, state, state.layer);
    } else if (!DbIndexExists(db, state.index)) {
        // Only the order was lost, so the grid and its columns stay. The window falls back to the
        // layer's current order, gives up a pending new-record row and maps the rows afresh.
        state.index = LyrCurrentOrder(db, state.layer);
        state.newRecordRow = false;
        TwRefreshRows(db, state);
    }
    TwSetTitle(db, state);
}

FilterResult TABLEWNDFILTER(EventRecord& event)
{
    // Events are handled after the framework has dealt with them, except Destroy, which is let
    // through in every phase and taken below in its Before phase.
    if (event.phase != EventPhase::After && !event.Is(FrameworkEvent::Destroy))
        return FilterResult::Continue;
    MapDatabase* db = Db();
    TableWindowState* state = TwState(event.window);
    if (db == nullptr || state == nullptr)
        return FilterResult::Continue;
    const auto code = static_cast<std::uint16_t>(event.code.value);
    if (event.Is(FrameworkEvent::Destroy)) {
        // Acting in one phase only keeps the open-window counts from falling twice for one window.
        if (event.phase != EventPhase::Before)
            return FilterResult::Continue;
        // The window is unregistered before its list and grid go, so application events stop being
        // addressed to it while it is taken apart.
        EvtUnregister(event.window);
        ChoiceDestroy(state->layerList);
        ReleaseGrid(*db, *state, true);
        TwCountWindow(false, true);
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::Layout)) {
        if (event.p2 != 1 && state->rebuildPending && state->layer.Valid()) {
            // Cleared before the build, because TwBuildGrid sets it again if the window is still
            // minimised; the other order would lose that request.
            state->rebuildPending = false;
            TwBuildGrid(*db, *state);
        }
        return FilterResult::Continue;
    }
    // The clipboard handler is asked first, and the cell handler sees only what it declined. An
    // event that either one takes does not reach the switch below.
    if (TwHandleClipEvent(*db, *state, event) || TwHandleCellEvent(*db, *state, event)) {
        ErrFlush();
        return FilterResult::Continue;
    }
    switch (static_cast<AppEvent>(code)) {
    case AppEvent::Closing:
        GridEndEdit(state->grid);
        break;
    case AppEvent::FrontTableQuery:
        // The window names itself as the answer; TwActiveTableLayer turns the value back into a
        // handle.
        event.answer = static_cast<std::intptr_t>(event.window.value);
        break;
    case AppEvent::TableLayerQuery:
        event.answer = state->layer.value;
        break;
    case AppEvent::TableIndexQuery:
        // Only the low 16 bits of the index are passed on, so the asker gets a value from 0 to
        // 65535.
        event.answer = state->index.value & 0xFFFF;
        break;
    case AppEvent::TableShowLayer:
        SwitchToLayer(*db, *state, LayerId{static_cast<std::int16_t>(event.p1)});
        break;
    case AppEvent::LayerSetChanged:
    case AppEvent::LayersAdded:
        LayersChanged(*db, *state);
        break;
    case AppEvent::LayerAggregated:
    case AppEvent::ColumnOrderChanged:
        // The event may name either part of a linked pair, so its layer is resolved before the
        // comparison. The check for a valid layer is needed too: an unknown id resolves to
        // LayerId{}, which would otherwise match a window that shows nothing.
        if (state->layer.Valid() &&
            TwGeoLayerOf(LayerId{static_cast<std::int16_t>(event.p1)}) == state->layer)
            ShowLayer(*db, *state, state->layer);
        break;
    case AppEvent::SettingsChanged:
        if (state->layer.Valid())
            ShowLayer(*db, *state, state->layer);
        break;
    default:
        return FilterResult::Continue;
    }
    ErrFlush();
    return FilterResult::Continue;
}

} // namespace

// The column type says how a value is presented, the cell kind how it is held, and the two need
// not match: a Coord is held as Int32 and a NumericDouble as Double. BuildColumns leaves out a
// field for which this gives none.
std::optional<ColumnKind> TwColumnKindOf(std::int32_t valueType)
{
    switch (static_cast<ValueType>(valueType)) {
    case ValueType::Logical:
        return ColumnKind{GridColumnType::Logical, CellKind::Logical};
    case ValueType::Int16:
        return ColumnKind{GridColumnType::Integer, CellKind::Int16};
    case ValueType::Int32:
    case ValueType::Memo:
        return ColumnKind{GridColumnType::Integer, CellKind::Int32};
    case ValueType::Float:
        return ColumnKind{GridColumnType::Float, CellKind::Float};
    case ValueType::Double:
        return ColumnKind{GridColumnType::Double, CellKind::Double};
    case ValueType::NumericDouble:
        return ColumnKind{GridColumnType::Numeric, CellKind::Double};
    case ValueType::Date:
        return ColumnKind{GridColumnType::Date, CellKind::Date};
    case ValueType::Text:
        return ColumnKind{GridColumnType::Text, CellKind::Text};
    case ValueType::Coord:
        return ColumnKind{GridColumnType::Coord, CellKind::Int32};
    default:
        return std::nullopt;
    }
}

// The table part is tried first; the layer's own geographic columns are loaded when there is no
// table or its load yields nothing. The caller owns the returned structure and must destroy it.
// One without fields is destroyed here, so a valid handle has at least one field.
TbsHandle TwLoadFields(MapDatabase& db, LayerId layer)
{
    const LayerId table = LyrTablePart(db, layer);
    TbsHandle structure = TbsCreate();
    DbTbsAccess access(db);
    bool loaded = table.Valid() && TbsLoadFromTable(access, structure, table.value,
                                                    kTbsLoadAppend | kTbsLoadTable | kTbsLoadSort) > 0;
    if (!loaded)
        loaded = TbsLoadFromTable(access, structure, layer.value,
                                  kTbsLoadAppend | kTbsLoadGeographic | kTbsLoadSort) > 0;
    if (!loaded || TbsFieldCount(structure) == 0) {
        TbsDestroy(structure);
        return {};
    }
    return structure;
}

std::string TwLayerName(MapDatabase& db, LayerId layer)
{
    return LayerName(db, layer);
}

std::vector<LayerId> TwVisibleLayers(MapDatabase& db)
{
    std::vector<LayerId> layers;
    // An invalid id starts the walk, each layer found leads to the next, and an invalid id ends
    // it.
    for (LayerId layer = LyrNextByMask(db, kVisibleLayers, LayerId{}); layer.Valid();
         layer = LyrNextByMask(db, kVisibleLayers, layer))
        layers.push_back(layer);
    return layers;
}

int TwOpenWindowCount()
{
    return Counts().all;
}

// Opening and closing must be reported with the same `table` value, or the two counts drift apart.
// Neither count goes below 0.
void TwCountWindow(bool opened, bool table)
{
    WindowCounts& counts = Counts();
    const int step = opened ? 1 : -1;
    counts.all = std::max(0, counts.all + step);
    if (table)
        counts.tables = std::max(0, counts.tables + step);
}

TableWindowState* TwState(WindowHandle window)
{
    return WindowData<TableWindowState>(window);
}

// Windows hold the geographic part of a linked pair, so ids are passed through here before they
// are compared with state.layer. A layer without a geographic part stands for itself; an id that
// is not valid, or no open database, gives LayerId{}.
LayerId TwGeoLayerOf(LayerId layer)
{
    MapDatabase* db = Db();
    if (db == nullptr || LyrIsValid(*db, layer) == 0)
        return LayerId{};
    const LayerId geo = LyrGeoPart(*db, layer);
    return geo.Valid() ? geo : layer;
}

// No list means no restriction, so the answer is true. Otherwise the layer counts as listed when
// either it or the layer linked to it is found.
bool TwLayerInList(MapDatabase& db, std::intptr_t list, LayerId layer)
{
    const DlgListHandle handle{static_cast<std::uint32_t>(list)};
    if (!handle)
        return true;
    if (LyrListFindLayer(db, handle, layer, 0) >= 0)
        return true;
    const LayerId linked = LyrGetLinked(db, layer);
    return linked.Valid() && LyrListFindLayer(db, handle, linked, 0) >= 0;
}

WindowHandle TwOpenTableWindow(LayerId layer, bool show)
{
    MapDatabase* db = Db();
    if (Counts().all >= kTableWindowsMax) {
        ErrSet(ErrorCode{kErrTooManyTableWindows});
        ErrFlush();
        return {};
    }
    if (db == nullptr || !layer.Valid() || LyrIsValid(*db, layer) == 0)
        return {};
    const int n = Counts().tables;
    WindowClass windowClass;
    windowClass.title = MsgText(kMsgTableTitleNone);
    windowClass.filter = TABLEWNDFILTER;
    windowClass.userWord = kTableWindowKind;
    auto state = std::make_shared<TableWindowState>();
    WindowPlacement placement;
    // Each open table window shifts the next by 10 in both directions at an unchanged size of 600
    // by 350. With two open, the third gets 270, 70, 870, 420.
    placement.rect = ScreenRect{250 + 10 * n, 50 + 10 * n, 850 + 10 * n, 400 + 10 * n};
    placement.visible = show;
    const WindowHandle window = WindowCreate(WindowFrame(), windowClass, placement);
    if (!window)
        return {};
    HelpSetWindowTopic(window, kHelpTableWindowTopic);
    // The filter finds its state through the window and ignores events until it is attached, so
    // this must come before the registration for application events.
    WindowSetData(window, state);
    if (!EvtRegister(window)) {
        WindowDestroy(window);
        return {};
    }
    state->window = window;
    // From here on the Destroy event takes the window off the counts again, which also covers the
    // failure to create the layer list below.
    TwCountWindow(true, true);
    TableWindowState* self = state.get();
    // A choice goes out as the same event that other code uses to show a layer, so both take the
    // filter's path through SwitchToLayer. The range check covers the row -1 of an empty list.
    state->layerList = ChoiceCreate(window, 4, 4, kLayerListWidth, [self](std::int32_t row) {
        if (row >= 0 && static_cast<std::size_t>(row) < self->listed.size())
            EventSend(self->window, EvtCode(AppEvent::TableShowLayer),
                      self->listed[static_cast<std::size_t>(row)].value);
    });
    if (!state->layerList) {
        WindowDestroy(window);
        return {};
    }
    TwSetTitle(*db, *state);
    TwFillLayerList(*db, *state, TwGeoLayerOf(layer));
    // The result is the window even if no grid could be built; it then stays open, and another
    // layer can be chosen from its list.
    SwitchToLayer(*db, *state, layer);
    WksSetModified();
    return window;
}

int TwCmdOpenTable()
{
    MapDatabase* db = Db();
    // Checked before the dialog, so that the user is not asked for a layer that could not be
    // opened. TwOpenTableWindow makes the same check for its other callers.
    if (Counts().all >= kTableWindowsMax) {
        ErrSet(ErrorCode{kErrTooManyTableWindows});
        ErrFlush();
        return 0;
    }
    if (db == nullptr)
        return 0;
    const DlgListHandle list = LyrListCreate(*db, LayerId{}, kVisibleLayers);
    const LayerId layer = LpickRunSelectLayer(MsgText(kMsgTableChooseLayer), list, HelpContext::TableLayer);
    // The list is freed before the choice is examined, so a cancelled dialog releases it as well.
    if (list)
        DlgListFree(list);
    if (!layer.Valid())
        return 0;
    return TwOpenTableWindow(layer, true) ? 1 : 0;
}

LayerId TwActiveTableLayer()
{
    const std::intptr_t window = EvtSendFirst({}, AppEvent::FrontTableQuery);
    if (window == 0)
        return {};
    return TwLayer(WindowHandle{static_cast<std::uint32_t>(window)});
}

GridHandle TwGrid(WindowHandle window)
{
    TableWindowState* state = TwState(window);
    return state != nullptr ? state->grid : GridHandle{};
}

LayerId TwLayer(WindowHandle window)
{
    TableWindowState* state = TwState(window);
    return state != nullptr ? state->layer : LayerId{};
}

// Tries the cheapest source first: the count kept for the index, then for the record order (index
// 0) the layer's totals, and last a count through the order by flags. With 120 records of which 5
// are deleted, the totals give 115.
std::int32_t TwCountInOrder(MapDatabase& db, LayerId layer, IndexId index)
{
    const std::int32_t count = DbCountByIndex(db, layer, index);
    if (count >= 0)
        return count;
    // The record order holds every live record: the counts say how many without a walk.
    std::int32_t total = 0, deleted = 0;
    if (index.value == 0 && LyrCountRecords(db, layer, total, &deleted) == 0)
        return total - deleted;
    return FlgCountInOrder(db, FlgLayerAndOrder(layer, index), 0, 0, kFlagTestEqual, 0);
}

std::int32_t TwRecordCount(WindowHandle window)
{
    TableWindowState* state = TwState(window);
    return state != nullptr ? state->recordCount : 0;
}

FeatureHandle TwRecordAt(WindowHandle window, std::int32_t row)
{
    TableWindowState* state = TwState(window);
    MapDatabase* db = Db();
    if (state == nullptr || db == nullptr)
        return {};
    return TwRowRecord(*db, *state, row);
}

FeatureHandle TwRowRecord(MapDatabase& db, TableWindowState& state, std::int32_t row)
{
    // Writes only mark the mapping stale; it is dropped here at the next ask. The count is kept,
    // so a change in the number of records needs TwSetRowCount instead.
    if (state.rowsStale) {
        state.rowsStale = false;
        state.rows.Reset(state.recordCount);
    }
    // The new-record row lies just past the records and has none: with 10 records it is row 10 and
    // gives an invalid handle.
    if (row < 0 || row >= state.recordCount)
        return {};
    return state.rows.Lookup(db, state.layer, state.index,
                             state.selectedOnly ? state.recordSet : kNoRecordSet, row);
}

// recordCount and the mapping cover records only; the new-record row is added just for the grid.
// Ten records and a new row give recordCount 10 and 11 grid rows. With neither, the grid still
// gets one row, but hasRows is false.
void TwSetRowCount(MapDatabase& db, TableWindowState& state)
{
    std::int32_t count = 0;
    // With selectedOnly on, the rows are the records of this order that carry the selection flag,
    // counted in the flag store.
    if (state.selectedOnly)
        count = std::max(0, FlgCountInOrder(db, FlgLayerAndOrder(state.layer, state.index), SelectionFlag,
                                            SelectionFlag, kFlagTestEqual, 0));
    else
        count = std::max(0, TwCountInOrder(db, state.layer, state.index));
    state.recordCount = count;
    state.rows.Reset(count);
    state.rowsStale = false;
    std::int32_t total = count + (state.newRecordRow ? 1 : 0);
    state.hasRows = total > 0;
    if (total <= 0)
        total = 1;
    GridSetRowCount(state.grid, total);
}

void TwRefreshRows(MapDatabase& db, TableWindowState& state)
{
    // The mapping is dropped even when there is no grid, so a later lookup cannot return records
    // from before the change.
    state.rows.Reset(state.recordCount);
    if (!state.grid)
        return;
    TwSetRowCount(db, state);
    // The repaint is needed even if the count is unchanged, since the rows may now stand for other
    // records.
    GridRepaint(state.grid);
}
