// The info window: its grid of one line per field, following the selection, with editing and
// copy.

#include "windows/infowin.h"

#include "db/access.h"
#include "db/database.h"
#include "db/partner.h"
#include "db/values.h"
#include "db/walk.h"
#include "dbf/structure.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "messages/windows.h"
#include "platform/clipboard.h"
#include "platform/grid.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/events.h"
#include "sys/helptopics.h"
#include "tablestate.h"
#include "windowhint.h"
#include "windows/tablewin.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kInfoWindowKind = 4;
constexpr GridPlacement kInfoGridPlacement{4, 4, 4, 4};
constexpr std::uint16_t kMenuCopy = 2;

MapDatabase* Db()
{
    return DbCurrentDatabase();
}

/// The shown fields of a layer's table, memo fields left out; past the most a grid shows, the rest
/// are left out with a note over the window.
std::vector<InfoField> LoadFields(MapDatabase& db, LayerId layer, WindowHandle window)
{
    std::vector<InfoField> fields;
    const TbsHandle structure = TwLoadFields(db, layer);
    if (!structure)
        return fields;
    const int count = TbsFieldCount(structure);
    for (int i = 0; i < count; ++i) {
        const TbsFieldId field = TbsFieldAt(structure, i);
        const std::int32_t type = TbsGetNumber(structure, field, TbsCode::ValueType);
        const auto kind = TwColumnKindOf(type);
        if (TbsGetNumber(structure, field, TbsCode::Flag12) == 0 || !kind ||
            static_cast<ValueType>(type) == ValueType::Memo)
            continue;
        if (static_cast<int>(fields.size()) == kTableColumnsMax) {
            MsgBox(window, MsgText(kMsgTableTooManyColumns), MsgText(kMsgTableNoteCaption), MsgBoxStyle::Ok);
            break;
        }
        TbsValue name;
        TbsGetProperty(structure, field, TbsCode::Name, name);
        fields.push_back(InfoField{name.text.empty() ? MsgText(kMsgTableUnnamedColumn) : name.text,
                                   FieldId{TbsGetNumber(structure, field, TbsCode::TargetColumn)},
                                   static_cast<std::uint8_t>(kind->kind),
                                   TbsGetNumber(structure, field, TbsCode::ReadOnly) == 0});
    }
    TbsDestroy(structure);
    return fields;
}

bool IsNumberKind(CellKind kind)
{
    return kind == CellKind::Double || kind == CellKind::Float || kind == CellKind::Int16 ||
           kind == CellKind::Int32;
}

/// Reads a field of the shown record as text (TwReadType); false when it cannot be read.
bool ReadText(MapDatabase& db, const InfoWindowState& state, const InfoField& field, ValueType type,
              GridCell& cell)
{
    cell.Clear();
    if (DbGetValue(db, state.record, field.field, cell.value, TwReadType(type)) == -1) {
        cell.Clear();
        return false;
    }
    cell.kind = CellKind::Text;
    if (type == ValueType::Text && DbGetStatus(db) != DbStatus::Present)
        cell.SetText({}); // a blank opens an empty editor
    return true;
}

bool WriteText(MapDatabase& db, InfoWindowState& state, const InfoField& field, const GridCell& text)
{
    const bool number = IsNumberKind(static_cast<CellKind>(field.kind));
    std::vector<std::uint8_t> before = TwReadRaw(db, state.record, field.field);
    if (number)
        EvtSend(state.window, AppEvent::FieldChanging, state.record.value, field.field.value);
    const std::string value = text.Text();
    if (DbPutValue(db, state.record, field.field,
                   std::span<const std::uint8_t>(text.value.data(), value.size() + 1),
                   static_cast<std::int32_t>(ValueType::Text)) != 0)
        return false;
    EvtPost({}, AppEvent::RecordEdited, state.record.value, field.field.value);
    TwPushFieldEditUndo(state.record, field.field, number, std::move(before),
                        TwReadRaw(db, state.record, field.field));
    return true;
}

bool IWDATAPROC(InfoWindowState& state, const GridColumn& column, std::int32_t row, GridCell& cell, GridOp op)
{
    MapDatabase* db = Db();
    if (db == nullptr || row < 0 || static_cast<std::size_t>(row) >= state.fields.size() ||
        !state.record.Valid())
        return false;
    // Within a batch of changes nothing is read or written: the window repaints when it ends.
    if ((WindowGetState(state.window) & kWindowStateUpdatesHeldBit) != 0) {
        WindowSetState(state.window, WindowGetState(state.window) | kWindowStateRefreshPendingBit);
        return false;
    }
    const InfoField& field = state.fields[static_cast<std::size_t>(row)];
    const bool logical = static_cast<CellKind>(field.kind) == CellKind::Logical;
    if (column.data == 0) // the field's name
        return (op == GridOp::Get || op == GridOp::DisplayText) && cell.SetText(field.name);
    switch (op) {
    case GridOp::Get:
    case GridOp::DisplayText:
        return ReadText(*db, state, field, ValueType::Text16, cell);
    case GridOp::EditBegin:
        return !logical && ReadText(*db, state, field, ValueType::Text, cell);
    case GridOp::EditEnd:
        return cell.kind == CellKind::Text && field.editable && WriteText(*db, state, field, cell);
    case GridOp::Unavailable:
        return !field.editable;
    default:
        return false;
    }
}

void DestroyGrid(InfoWindowState& state)
{
    if (state.grid != 0)
        GridDestroy(GridHandle{state.grid});
    state.grid = 0;
    // The hint shows through where the grid was.
    WindowInvalidateAll(state.window);
}

/// Paints what to do while no record is shown: an empty window would say nothing.
void PaintHint(const InfoWindowState& state)
{
    if (state.grid != 0)
        return;
    PaintWindowHint(state.window,
                    MsgText(state.layer.Valid() || !state.record.Valid() ? kMsgInfoHint : kMsgInfoNoFields),
                    0);
}

void IwClear(InfoWindowState& state)
{
    DestroyGrid(state);
    state.record = FeatureHandle{};
    state.layer = LayerId{};
    state.fields.clear();
}

/// What the grid tells the window: a cell's text to be run (Ctrl+double-click).
void InfoGridNotice(InfoWindowState& state, const GridNotice& notice)
{
    if (notice.code == GridNoticeCode::RunCell)
        TwRunCellText(state.window, GridHandle{state.grid}, notice.column, notice.row);
}

void BuildGrid(MapDatabase& db, InfoWindowState& state)
{
    if ((WindowGetWord(state.window, WindowWord::State) & kWindowStateMinimised) != 0) {
        state.rebuildPending = true;
        return;
    }
    state.fields = LoadFields(db, state.layer, state.window);
    if (state.fields.empty()) {
        state.layer = LayerId{};
        return;
    }
    std::vector<GridColumn> columns(2);
    columns[0].type = GridColumnType::Text;
    columns[0].kind = CellKind::Text;
    // Both columns fit the window's first size (200 wide); the values take what it grows by.
    columns[0].width = 10;
    columns[0].heading = MsgText(kMsgStatHeadingColumn);
    columns[0].data = 0;
    columns[1].type = GridColumnType::Text;
    columns[1].kind = CellKind::Text;
    columns[1].width = 13;
    // The values take the width the window has: they are what the window is for.
    columns[1].flags = kGridColumnEditable | kGridColumnStretch;
    columns[1].heading = MsgText(kMsgInfoValueHeading);
    columns[1].align = GridAlign::Left;
    columns[1].data = 1;
    InfoWindowState* self = &state;
    state.grid = GridCreate(
                     state.window, kInfoGridPlacement, std::move(columns),
                     static_cast<std::int32_t>(state.fields.size()),
                     [self](const GridColumn& column, std::int32_t row, GridCell& cell, GridOp op) {
                         return IWDATAPROC(*self, column, row, cell, op);
                     },
                     [self](const GridNotice& notice) { InfoGridNotice(*self, notice); })
                     .value;
    if (state.grid == 0) {
        state.layer = LayerId{};
        state.fields.clear();
    }
}

/// True when the second record is the first or its twin.
bool IwSameRecord(MapDatabase& db, FeatureHandle a, FeatureHandle b)
{
    if (!a.Valid() || !b.Valid() || DbRecordExists(db, a) != 1 || DbRecordExists(db, b) != 1)
        return false;
    return a == b || DbLinkedRecord(db, a) == b;
}

void Show(MapDatabase& db, InfoWindowState& state, FeatureHandle record)
{
    if (!record.Valid())
        return;
    const LayerId layer = TwGeoLayerOf(LyrHandleLayer(db, record));
    if (state.layer.Valid() && layer == state.layer && state.grid != 0) {
        state.record = record;
        GridRepaint(GridHandle{state.grid});
        return;
    }
    IwClear(state);
    state.record = record;
    state.layer = layer;
    if (state.layer.Valid())
        BuildGrid(db, state);
}

/// Puts a shown info window back in front of the other children without taking the focus. A click
/// on a map activates the page window, which fills the document area and would otherwise bury the
/// record the click just selected.
void BringToFront(const InfoWindowState& state)
{
    if (WindowIsVisible(state.window))
        EventSend(state.window, FrameworkEvent::Show, 1);
}

/// The framework's own events: the window going away, a new size, a repaint. True when the event
/// was one of them.
bool HandleWindowEvent(MapDatabase& db, InfoWindowState& state, const EventRecord& event)
{
    if (event.Is(FrameworkEvent::Destroy)) {
        if (event.phase == EventPhase::Before) {
            EvtUnregister(event.window);
            IwClear(state);
        }
        return true;
    }
    if (event.Is(FrameworkEvent::Layout)) {
        if (event.p2 != 1 && state.rebuildPending && state.layer.Valid()) {
            state.rebuildPending = false;
            BuildGrid(db, state);
        }
        if (state.grid == 0)
            WindowInvalidateAll(state.window);
        return true;
    }
    if (event.Is(FrameworkEvent::Paint)) {
        PaintHint(state);
        return true;
    }
    return false;
}

/// The Edit menu and the window's closing: a cell being typed in is ended first. False when the
/// event is none of these.
bool HandleEditEvent(InfoWindowState& state, const EventRecord& event)
{
    switch (static_cast<AppEvent>(event.code.value)) {
    case AppEvent::EditMenuQuery:
        if (auto* menu = EventPointer<std::uint16_t>(event.p1); menu != nullptr && state.record.Valid()) {
            menu[0] |= kMenuCopy;
            menu[2] = kMsgInfoCopyText.value;
        }
        return true;
    case AppEvent::EditCut:
    case AppEvent::EditPaste:
    case AppEvent::EditClear:
    case AppEvent::Closing:
        GridEndEdit(GridHandle{state.grid});
        return true;
    case AppEvent::EditCopy:
        GridEndEdit(GridHandle{state.grid});
        if (state.record.Valid())
            IwCopyRecord(state.window);
        return true;
    default:
        return false;
    }
}

/// Records selected, added, changed or deleted elsewhere: the window follows the record it shows.
/// False when the event is none of these.
bool HandleRecordEvent(MapDatabase& db, InfoWindowState& state, const EventRecord& event)
{
    const FeatureHandle record{static_cast<std::int32_t>(event.p1)};
    switch (static_cast<AppEvent>(event.code.value)) {
    case AppEvent::FeatureSelected:
        if (record.Valid() && FlgTestRecord(db, record, SelectionFlag, SelectionFlag) == 1) {
            Show(db, state, record);
            BringToFront(state);
        }
        return true;
    case AppEvent::SelectionOfListChanged: {
        // The record is the second parameter here: the last one marked, or none (-1).
        const FeatureHandle marked{static_cast<std::int32_t>(static_cast<std::uint32_t>(event.p2))};
        if (marked.Valid() && FlgTestRecord(db, marked, SelectionFlag, SelectionFlag) == 1)
            Show(db, state, marked);
        return true;
    }
    case AppEvent::RecordAdded:
        Show(db, state, record);
        return true;
    case AppEvent::RecordDeleted:
        if (state.grid != 0 && IwSameRecord(db, state.record, record))
            IwClear(state);
        return true;
    case AppEvent::RecordWritten:
    case AppEvent::RecordEdited:
        if (state.grid != 0 && (record == state.record || IwSameRecord(db, state.record, record)))
            GridRepaint(GridHandle{state.grid});
        return true;
    case AppEvent::RecordsDeleted:
    case AppEvent::RecordsRestored:
        if (state.grid != 0 &&
            (DbRecordExists(db, state.record) != 1 || DbIsRecordDeleted(db, state.record) == 1))
            IwClear(state);
        return true;
    default:
        return false;
    }
}

/// Layers closed, aggregated or given another column order, and changed settings: the grid is made
/// again for the record it showed. False when the event is none of these.
bool HandleLayerEvent(MapDatabase& db, InfoWindowState& state, const EventRecord& event)
{
    const auto code = static_cast<AppEvent>(event.code.value);
    switch (code) {
    case AppEvent::LayerSetChanged:
        if (state.layer.Valid() && LyrIsValid(db, state.layer) == 0)
            IwClear(state);
        return true;
    case AppEvent::LayerAggregated:
    case AppEvent::ColumnOrderChanged:
    case AppEvent::SettingsChanged:
        if (state.layer.Valid() &&
            (code == AppEvent::SettingsChanged ||
             TwGeoLayerOf(LayerId{static_cast<std::int16_t>(event.p1)}) == state.layer)) {
            const FeatureHandle shown = state.record;
            IwClear(state);
            Show(db, state, shown);
        }
        return true;
    default:
        return false;
    }
}

/// The batches of changes, as the table window follows them: updates held while one runs, one
/// repaint after it. False for other events.
bool HandleBatchEvent(InfoWindowState& state, const EventRecord& event)
{
    const WindowHandle window = state.window;
    switch (static_cast<AppEvent>(event.code.value)) {
    case AppEvent::BatchBegins:
        WindowSetState(window, WindowGetState(window) | kWindowStateUpdatesHeldBit);
        return true;
    case AppEvent::BatchEnds:
        WindowSetState(window, WindowGetState(window) & ~kWindowStateUpdatesHeldBit);
        return true;
    case AppEvent::Refresh:
        if ((WindowGetState(window) & kWindowStateRefreshPendingBit) != 0) {
            WindowSetState(window, WindowGetState(window) & ~kWindowStateRefreshPendingBit);
            if (state.grid != 0)
                GridRepaint(GridHandle{state.grid});
        }
        return true;
    case AppEvent::BatchOver:
        EventSend(window, EvtCode(AppEvent::BatchEnds));
        EventSend(window, EvtCode(AppEvent::Refresh));
        return true;
    default:
        return false;
    }
}

FilterResult INFOWNDFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::After && !event.Is(FrameworkEvent::Destroy))
        return FilterResult::Continue;
    MapDatabase* db = Db();
    InfoWindowState* state = IwState(event.window);
    if (db == nullptr || state == nullptr || HandleWindowEvent(*db, *state, event))
        return FilterResult::Continue;
    // What the application's events left pending is shown once they are handled.
    if (HandleBatchEvent(*state, event) || HandleEditEvent(*state, event) ||
        HandleRecordEvent(*db, *state, event) || HandleLayerEvent(*db, *state, event))
        ErrFlush();
    return FilterResult::Continue;
}

} // namespace

InfoWindowState* IwState(WindowHandle window)
{
    return WindowData<InfoWindowState>(window);
}

WindowHandle IwOpenInfoWindow()
{
    WindowClass windowClass;
    windowClass.title = MsgText(kMsgInfoTitle);
    windowClass.filter = INFOWNDFILTER;
    windowClass.userWord = kInfoWindowKind;
    WindowPlacement placement;
    placement.rect = ScreenRect{0, 50, 200, 260};
    placement.visible = false;
    const WindowHandle window = WindowCreate(WindowFrame(), windowClass, placement);
    if (!window)
        return {};
    HelpSetWindowTopic(window, kHelpInfoWindowTopic);
    auto state = std::make_shared<InfoWindowState>();
    state->window = window;
    WindowSetData(window, state);
    if (!EvtRegister(window)) {
        WindowDestroy(window);
        return {};
    }
    return window;
}

void IwShowRecord(WindowHandle window, FeatureHandle record)
{
    InfoWindowState* state = IwState(window);
    MapDatabase* db = Db();
    if (state == nullptr || db == nullptr)
        return;
    if (!record.Valid()) {
        IwClear(*state);
        return;
    }
    Show(*db, *state, record);
}

std::string IwRecordText(WindowHandle window)
{
    InfoWindowState* state = IwState(window);
    MapDatabase* db = Db();
    if (state == nullptr || db == nullptr || !state->record.Valid())
        return {};
    std::string text;
    for (std::size_t i = 0; i < state->fields.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += state->fields[i].name + '\t';
        GridCell cell;
        if (ReadText(*db, *state, state->fields[i], ValueType::Text16, cell))
            text += cell.Text();
    }
    return text;
}

int IwCopyRecord(WindowHandle window)
{
    InfoWindowState* state = IwState(window);
    if (state == nullptr || !state->record.Valid())
        return 0;
    const std::string marker = MsgText(kMsgInfoTitle);
    std::vector<std::uint8_t> item(40, 0);
    std::copy_n(marker.begin(), std::min<std::size_t>(marker.size(), item.size() - 1), item.begin());
    return ClipboardSetTextAndData(IwRecordText(window), ClipboardRegisterFormat(MsgText(kMsgClipInfo)), item)
               ? 1
               : 0;
}
