// The working side of the table window: the grid's data procedure (reading, writing and
// converting cells), row selection, the new-record row, deleting selected records, and the
// refreshes made when records or selections change elsewhere.
//
// A cell is read in its field's own form and shown in the display form; an edit takes the edit
// form and writes the field from its text. Every write saves the raw values before and after it
// for undo. While a map-database batch is open the procedure reads nothing and only marks the
// window refresh-pending.

#include "db/access.h"
#include "db/database.h"
#include "db/partner.h"
#include "db/recedit.h"
#include "db/tbsaccess.h"
#include "db/values.h"
#include "db/walk.h"
#include "dbf/tbsdatabase.h"
#include "lyrnew/current.h"
#include "lyrnew/flagorder.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/windows.h"
#include "platform/desktop.h"
#include "platform/dlglist.h"
#include "platform/event.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/message.h"
#include "select/delete.h"
#include "select/undo.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "tablestate.h"
#include "windows/tablewin.h"
#include "workspace/modified.h"

#include <algorithm>

namespace {

/// Commands the table window posts to the frame.
constexpr std::uint16_t kCmdDefineColumns = 1158;

// Tells WriteCell whether to announce a change before it is written. The statistics window depends
// on that announcement to take the old number out of its totals; text, date and logical columns
// have none.
bool IsNumberKind(CellKind kind)
{
    return kind == CellKind::Double || kind == CellKind::Float || kind == CellKind::Int16 ||
           kind == CellKind::Int32;
}

// The grid column's data carries the database field id, which is how the data procedure gets from
// a column to its field.
FieldId FieldOf(const GridColumn& column)
{
    return FieldId{static_cast<std::int32_t>(column.data)};
}

bool Selected(MapDatabase& db, FeatureHandle record)
{
    // An invalid record, such as that of a row without one, counts as not selected.
    return record.Valid() && FlgTestRecord(db, record, SelectionFlag, SelectionFlag) == 1;
}

/// Reads a field in a form into the cell (TwReadType): 0 present, -2 blank, -1 failed.
int ReadAs(MapDatabase& db, FeatureHandle record, const GridColumn& column, ValueType type, GridCell& cell)
{
    cell.Clear();
    const int status = DbGetValue(db, record, FieldOf(column), cell.value, TwReadType(type));
    // Only -1 is a failure. A blank (-2) goes on and gets its kind like a present value, so a
    // blank cell can still be shown and edited.
    if (status == -1) {
        cell.Clear();
        return -1;
    }
    // The two text forms make a text cell whatever the column holds; other forms keep the column's
    // kind so that the grid reads the bytes correctly.
    cell.kind = type == ValueType::Text || type == ValueType::Text16 ? CellKind::Text : column.kind;
    return status;
}

/// Writes a cell (a text, or a value of the column's kind) into a record's field, with the events
/// around the write and the undo entry. True when written.
bool WriteCell(MapDatabase& db, TableWindowState& state, const GridColumn& column, std::int32_t row,
               FeatureHandle record, const GridCell& cell)
{
    // A text cell is written as text even into a number or date column, leaving the conversion to
    // the database. Otherwise the column's kind decides, and a column without a kind is refused
    // below.
    const std::int32_t type =
        cell.kind == CellKind::Text ? static_cast<std::int32_t>(ValueType::Text) : TwColumnValueType(column);
    if (type < 0)
        return false;
    const FieldId field = FieldOf(column);
    // Read before the write, since the old value cannot be had afterwards; it becomes one half of
    // the undo entry.
    std::vector<std::uint8_t> before = TwReadRaw(db, record, field);
    const bool number = IsNumberKind(column.kind);
    // Sent, not posted, and placed before DbPutValue: a receiver that reads the field now still
    // finds the old number.
    if (number)
        EvtSend(state.window, AppEvent::FieldChanging, record.value, field.value);
    // A text's size includes its ending zero, so "abc" is written with 4 bytes. Other kinds have
    // the fixed size of their type.
    const std::size_t size = cell.kind == CellKind::Text ? cell.Text().size() + 1
                                                         : static_cast<std::size_t>(DbTypeValueSize(type, 0));
    if (DbPutValue(db, record, field, std::span<const std::uint8_t>(cell.value.data(), size), type) != 0)
        return false;
    EvtPost({}, AppEvent::RecordEdited, record.value, field.value);
    state.rowsStale = true; // the write may move the record in the order
    // TwWriteText passes -1 because it knows no row, and the whole grid is drawn again then.
    if (row >= 0)
        GridRepaintRows(state.grid, row, row);
    else
        GridRepaint(state.grid);
    // While pasting, single cells push no undo entry.
    if (!state.pasting)
        TwPushFieldEditUndo(record, field, number, std::move(before), TwReadRaw(db, record, field));
    return true;
}

// Serves the check column, whose cells hold no field but the record's selection flag. Get and Put
// are its only operations.
bool SelectionCellOp(MapDatabase& db, TableWindowState& state, std::int32_t row, FeatureHandle record,
                     GridCell& cell, GridOp op)
{
    switch (op) {
    case GridOp::Get:
        if (!record.Valid())
            return false;
        cell.SetLogical(Selected(db, record) ? 1 : 0);
        return true;
    case GridOp::Put: {
        if (!record.Valid() || cell.kind != CellKind::Logical)
            return false;
        const bool on = cell.Logical() != 0;
        if (FlgChangeRecord(db, record, SelectionFlag, on ? SelectionFlag : 0) != 0)
            return false;
        // A ticked or unticked row becomes the anchor from which a later range is measured.
        state.anchor = row;
        EvtPost(state.window, AppEvent::FeatureSelected, record.value, on ? 1 : 0);
        GridRepaintRows(state.grid, row, row);
        return true;
    }
    default:
        return false;
    }
}

// Declared ahead because TwGridNotice calls it before its definition further down.
void TwAddRecord(MapDatabase& db, TableWindowState& state);

} // namespace

// Writes a text without a grid row, through the same path as a cell edit, and so with the same
// events and undo rules. Other kinds of cell are refused.
bool TwWriteText(MapDatabase& db, TableWindowState& state, const GridColumn& column, FeatureHandle record,
                 const GridCell& text)
{
    return text.kind == CellKind::Text && WriteCell(db, state, column, -1, record, text);
}

// Maps a column's cell kind to the value type used for writing. -1 marks a column without a kind,
// which WriteCell treats as not writable.
std::int32_t TwColumnValueType(const GridColumn& column)
{
    switch (column.kind) {
    case CellKind::Text:
        return static_cast<std::int32_t>(ValueType::Text);
    case CellKind::Date:
        return static_cast<std::int32_t>(ValueType::Date);
    case CellKind::Double:
        return static_cast<std::int32_t>(ValueType::Double);
    case CellKind::Float:
        return static_cast<std::int32_t>(ValueType::Float);
    case CellKind::Int32:
        // Coordinates share the Int32 cell kind, so the column type has to tell them from plain
        // integers.
        return static_cast<std::int32_t>(column.type == GridColumnType::Coord ? ValueType::Coord
                                                                              : ValueType::Int32);
    case CellKind::Int16:
        return static_cast<std::int32_t>(ValueType::Int16);
    case CellKind::Logical:
        return static_cast<std::int32_t>(ValueType::Logical);
    case CellKind::None:
        break;
    }
    return -1;
}

// Takes a field's value in its own type, cut to its real length, for undo. An empty result means
// it could not be read, and TwWriteRaw refuses that. A blank value is returned like any other.
std::vector<std::uint8_t> TwReadRaw(MapDatabase& db, FeatureHandle record, FieldId field)
{
    std::vector<std::uint8_t> value(kValueBufferSize);
    if (DbGetValue(db, record, field, value, static_cast<std::int32_t>(ValueType::Own)) == -1)
        return {};
    // A field of the other part of a pair has its type on the record's twin.
    std::int32_t own = DbFieldOwnType(db, record, field);
    if (own < 0)
        own = DbFieldOwnType(db, DbLinkedRecord(db, record), field);
    if (own < 0)
        return {};
    if (own == static_cast<std::int32_t>(ValueType::Text)) {
        // Keeps the text and one ending zero: "abc" becomes 4 bytes. If the buffer holds no zero
        // at all, the resize adds one at the end.
        const auto end = std::find(value.begin(), value.end(), std::uint8_t{0});
        value.resize(static_cast<std::size_t>(end - value.begin()) + 1, 0);
    } else if (const int size = DbTypeValueSize(own, 0); size > 0) {
        value.resize(static_cast<std::size_t>(size));
    }
    return value;
}

// Puts back a value saved by TwReadRaw, with the same order of events as WriteCell: the change of
// a number is announced before the write and the edit after it. It adds no undo entry. The number
// flag must be the one that belonged to the original edit.
int TwWriteRaw(MapDatabase& db, FeatureHandle record, FieldId field, const std::vector<std::uint8_t>& value,
               bool number)
{
    if (value.empty())
        return -1;
    if (number)
        EvtSend({}, AppEvent::FieldChanging, record.value, field.value);
    if (DbPutValue(db, record, field, value, static_cast<std::int32_t>(ValueType::Own)) != 0)
        return -1;
    EvtPost({}, AppEvent::RecordEdited, record.value, field.value);
    return 0;
}

// Answers the grid's requests for one cell. Checks on the window and the row come first, then
// requests about the row, then the check column, and last the operations that need a valid record.
bool TwDataProc(TableWindowState& state, const GridColumn& column, std::int32_t row, GridCell& cell,
                GridOp op)
{
    MapDatabase* db = DbCurrentDatabase();
    // A row equal to recordCount is let through here because it may be the new-record row. With 5
    // records, rows 0 to 4 are records, row 5 is that extra row and row 6 is refused.
    if (db == nullptr || !state.layer.Valid() || row > state.recordCount)
        return false;
    // With no records at all, row 0 passes this test even without the new-record row; the checks
    // on the record below then decide.
    if (row == state.recordCount && state.recordCount > 0 && !state.newRecordRow)
        return false;
    // During a batch no record is read. The pending mark makes the later Refresh event bring the
    // rows up to date.
    if ((WindowGetState(state.window) & kWindowStateUpdatesHeldBit) != 0) {
        WindowSetState(state.window, WindowGetState(state.window) | kWindowStateRefreshPendingBit);
        return false;
    }
    const FeatureHandle record = TwRowRecord(*db, state, row);
    switch (op) {
    case GridOp::RowState:
        // In the selected-only mode no row is reported as marked.
        return !state.selectedOnly && Selected(*db, record);
    case GridOp::Unavailable:
        return !record.Valid();
    case GridOp::CellFlags:
        cell.Clear();
        // Check and Logical columns get 7; the others get 7 | 0x38, which is 0x3F.
        cell.value[0] = static_cast<std::uint8_t>(
            7 | (column.type != GridColumnType::Check && column.type != GridColumnType::Logical ? 0x38 : 0));
        return true;
    default:
        break;
    }
    // Handled before the test for a valid record, because SelectionCellOp makes that test itself.
    if (column.type == GridColumnType::Check)
        return SelectionCellOp(*db, state, row, record, cell, op);
    if (!record.Valid())
        return false;
    switch (op) {
    case GridOp::Get:
        return ReadAs(*db, record, column, ValueType::Own, cell) != -1;
    case GridOp::DisplayText:
        // Logical cells have no text form here, so both the display and the editing requests
        // decline them.
        if (column.kind == CellKind::Logical)
            return false;
        return ReadAs(*db, record, column, ValueType::Text16, cell) != -1;
    case GridOp::EditBegin:
        if (column.kind == CellKind::Logical)
            return false;
        // Editing reads the Text form, while display above reads Text16, so the two may differ for
        // the same value.
        if (ReadAs(*db, record, column, ValueType::Text, cell) == -1)
            return false;
        // The status belongs to the read just made, so no other database read may come between the
        // two.
        if (DbGetStatus(*db) != DbStatus::Present)
            cell.SetText({}); // a blank opens an empty editor
        return true;
    case GridOp::EditEnd:
        // An editor delivers text, and anything else is refused. Put has no such test and also
        // takes a value of the column's own kind.
        if (cell.kind != CellKind::Text || column.kind == CellKind::Logical)
            return false;
        return WriteCell(*db, state, column, row, record, cell);
    case GridOp::Put:
        return WriteCell(*db, state, column, row, record, cell);
    default:
        return false;
    }
}

namespace {

/// Saves the selection of the window's layer for undo. False to stop (the user cancelled); true
/// with an empty block when the change runs without undo.
bool BeginSelectionUndo(MapDatabase& db, const TableWindowState& state, SelUndoHandle& block)
{
    const DlgListHandle list = LyrListCreate(db, state.layer, 0);
    if (!list)
        return true; // the change is made without an undo entry
    const int go = SelBeginUndo(db, list, 0, block);
    // The list is needed just for this call and is freed whether the user goes on or stops.
    DlgListFree(list);
    return go != 0;
}

void TwSetRowSelected(MapDatabase& db, FeatureHandle record, bool on)
{
    // The result is not passed on, so a range goes on past a record whose flag could not be
    // changed.
    FlgChangeRecord(db, record, SelectionFlag, on ? SelectionFlag : 0);
}

} // namespace

// Changes the selection for a click, a range or all rows. Each path opens the undo block before
// the first flag changes, closes it after the last one, and then tells the other windows. If the
// user cancels at the undo step, nothing is changed.
void TwSelectRows(MapDatabase& db, TableWindowState& state, int mode, std::int32_t row)
{
    if (row == kTwEveryRow) {
        // An empty order ends here, before an undo block is opened.
        if (TwCountInOrder(db, state.layer, state.index) <= 0)
            return;
        SelUndoHandle block;
        if (!BeginSelectionUndo(db, state, block))
            return;
        // For all rows, the toggle mode clears the selection and any other mode sets it; single
        // flags are not inverted.
        FlgChangeInOrder(db, FlgLayerAndOrder(state.layer, state.index), SelectionFlag,
                         mode == kTwToggle ? 0 : SelectionFlag);
        // No single row was clicked, so there is no anchor for a following range.
        state.anchor = -1;
        SelEndUndo(db, 0, std::move(block));
        SelNotifyChange(db, {}, {}, state.layer, AppEvent::SelectionOfLayerChanged, mode == kTwToggle ? 0 : 1,
                        0, 0);
        GridRepaint(state.grid);
        return;
    }
    const FeatureHandle record = TwRowRecord(db, state, row);
    if (!record.Valid() || mode < kTwSelectOnly || mode > kTwToggleRange)
        return;
    // Without an anchor there is nothing to extend from, so the click selects its row alone. This
    // comes before the undo block and the clearing below because both go by the final mode.
    if (mode == kTwAddRange && state.anchor < 0)
        mode = kTwSelectOnly;
    SelUndoHandle block;
    if (!BeginSelectionUndo(db, state, block))
        return;
    // The two replacing modes first clear the flag in the whole order; the others keep what is
    // selected.
    if (mode == kTwSelectOnly || mode == kTwRangeOnly)
        FlgChangeInOrder(db, FlgLayerAndOrder(state.layer, state.index), SelectionFlag, 0);
    if (mode == kTwSelectOnly || mode == kTwToggle) {
        const bool on = mode == kTwSelectOnly || !Selected(db, record);
        TwSetRowSelected(db, record, on);
        state.anchor = row;
        SelEndUndo(db, 0, std::move(block));
        GridRepaint(state.grid);
        // Selecting one row also cleared others, so the whole layer is announced. A toggle touched
        // one record, and the event after this one is enough.
        if (mode == kTwSelectOnly)
            SelNotifyChange(db, {}, {}, state.layer, AppEvent::SelectionOfLayerChanged, 0, 0, 0);
        EvtPost({}, AppEvent::FeatureSelected, record.value, on ? 1 : 0);
        return;
    }
    const std::int32_t anchor = state.anchor < 0 ? row : state.anchor;
    // The walk runs from the clicked row back to the anchor. With row 7 and anchor 3 the step is
    // -1 and rows 7, 6, 5, 4 and 3 are marked.
    const std::int32_t step = row > anchor ? -1 : 1;
    FeatureHandle last;
    for (std::int32_t r = row;; r += step) {
        const FeatureHandle marked = TwRowRecord(db, state, r);
        // Rows without a record are passed over, so last ends as the valid record nearest the
        // anchor.
        if (marked.Valid()) {
            TwSetRowSelected(db, marked, mode == kTwToggleRange ? !Selected(db, marked) : true);
            last = marked;
        }
        // Tested after the row was handled, so both ends are included and a range of one row is
        // handled once.
        if (r == anchor)
            break;
    }
    // The anchor stays where it was, so another range click measures from the same row.
    state.anchor = anchor;
    SelEndUndo(db, 0, std::move(block));
    GridRepaint(state.grid);
    // The announcement carries the last record marked (low word, high word), which the info
    // window shows.
    const auto word = [&last](int shift) {
        // The handle is split into two 16-bit halves: 0x00012345 gives 0x2345 for shift 0 and 1
        // for shift 16. The unsigned cast makes the shift bring in zeros.
        return static_cast<std::int16_t>(static_cast<std::uint32_t>(last.value) >> shift & 0xFFFF);
    };
    const DlgListHandle list = LyrListCreate(db, state.layer, 0);
    SelNotifyChange(db, {}, list, {}, AppEvent::SelectionOfListChanged, word(0), word(16), 0);
    if (list)
        DlgListFree(list);
}

namespace {

/// Writes the display properties of the shown fields back to the layer's table.
void StoreColumnProps(MapDatabase& db, TableWindowState& state)
{
    // A layer without a separate table part stores the properties under its own id.
    const LayerId table = LyrTablePart(db, state.layer);
    DbTbsAccess access(db);
    TbsApplyChangedColumnProps(access, state.structure, table.Valid() ? table.value : state.layer.value);
}

} // namespace

// Opens the text of a cell through the desktop. Returns 1 when it was opened, and 0 after showing
// a message that says why not.
int TwRunCellText(WindowHandle window, GridHandle grid, std::int32_t column, std::int32_t row)
{
    GridCell cell;
    std::string text;
    if (GridCellText(grid, {column, row}, cell))
        text = cell.Text();
    // Strips spaces at both ends, but no other blanks. In "  a.txt " the first character kept is
    // at 2 and the last at 6, which gives 5 characters. A text of spaces alone becomes empty.
    const auto first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Zero means no problem. The tests form one chain, so DesktopOpen is tried just for a text
    // that is neither empty nor too long.
    MessageNumber problem{};
    if (text.empty())
        problem = kMsgRunCellNoText;
    else if (text.size() > kRunCellTextMax)
        problem = kMsgRunCellTooLong;
    else if (!DesktopOpen(text))
        problem = kMsgRunCellFailed;
    if (problem.value == 0)
        return 1;
    MsgBox(window, MsgText(problem), MsgText(kMsgTableNoteCaption), MsgBoxStyle::Ok);
    return 0;
}

// Carries out what the user did in the grid. Column changes are made in the loaded structure
// first, then stored with the layer's table, and then announced to the other windows.
void TwGridNotice(TableWindowState& state, const GridNotice& notice)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr || !state.layer.Valid())
        return;
    switch (notice.code) {
    case GridNoticeCode::SelectRows:
        TwSelectRows(*db, state, notice.mode, notice.row);
        break;
    case GridNoticeCode::SelectRange:
        // A range added from no anchor selects only its row (TwSelectRows); the other kinds start
        // at the clicked row when no anchor stands.
        if (notice.mode != 0 && state.anchor < 0)
            state.anchor = notice.row;
        // The grid's range modes count from 0, so the kTw range modes must stay consecutive,
        // beginning with kTwAddRange.
        TwSelectRows(*db, state, kTwAddRange + notice.mode, notice.row);
        WksSetModified();
        break;
    case GridNoticeCode::DefineColumns:
        // Columns can be defined just for a layer with a table part; otherwise the user hears a
        // beep.
        if (LyrTablePart(*db, state.layer).Valid())
            EventPost(WindowFrame(), FrameworkEvent::MenuCommand, kCmdDefineColumns);
        else
            PlatformBeep();
        break;
    case GridNoticeCode::RowEntered:
        // Entering the row after the last record is what creates a record, and this needs the
        // new-record row to be on.
        if (state.newRecordRow && notice.row == state.recordCount)
            TwAddRecord(*db, state);
        break;
    case GridNoticeCode::ColumnResized:
        // The new display width is the column's own: stored with the table, kept by later builds.
        if (notice.column > 0 && static_cast<std::size_t>(notice.column) < state.columns.size()) {
            const TbsFieldId field{state.columns[static_cast<std::size_t>(notice.column)].code};
            TbsSetProperty(state.structure, field, TbsCode::SmallNumber, TbsValue::Number(notice.value));
            // Stored before the event below is posted, because receivers such as the statistics
            // window load the fields again.
            StoreColumnProps(*db, state);
            EvtPost({}, AppEvent::ColumnOrderChanged, state.layer.value);
            WksSetModified();
        }
        break;
    case GridNoticeCode::ColumnMoved:
        if (notice.column > 0 && static_cast<std::size_t>(notice.column) < state.columns.size()) {
            const TbsFieldId moved{state.columns[static_cast<std::size_t>(notice.column)].code};
            // A target below 1 or past the last column sends the field to the end. With 5 columns,
            // target 5 makes it the last, and target 2 puts it before the field of column 2.
            const bool toEnd =
                notice.target < 1 || static_cast<std::size_t>(notice.target) >= state.columns.size();
            const TbsFieldId before =
                toEnd ? TbsFieldId{}
                      : TbsFieldId{state.columns[static_cast<std::size_t>(notice.target)].code};
            TbsMoveField(state.structure, moved, before, toEnd ? kTbsLast : kTbsBefore);
            StoreColumnProps(*db, state);
            EvtPost({}, AppEvent::ColumnOrderChanged, state.layer.value);
        }
        break;
    case GridNoticeCode::RunCell:
        TwRunCellText(state.window, state.grid, notice.column, notice.row);
        break;
    }
}

namespace {

// A record can be added when all rows are shown and the layer has a table part that is not
// read-only. If that part is a separate table, the current order must also be readable and not
// geographic.
bool TwCanAddRecord(MapDatabase& db, const TableWindowState& state)
{
    if (!state.layer.Valid() || state.selectedOnly)
        return false;
    const LayerId table = LyrTablePart(db, state.layer);
    if (!table.Valid() || LyrGetState(db, table, LayerState::kReadOnly) != 0)
        return false;
    if (table == state.layer)
        return true;
    IndexInfo info;
    return DbGetIndexInfo(db, state.index, &info) == 0 && info.kind != IndexInfoClass::Geographic;
}

void TwAddRecord(MapDatabase& db, TableWindowState& state)
{
    // The record is made in the table part, which TwCanAddRecord has found to exist when the
    // new-record row was turned on.
    const FeatureHandle record = DbAddRecord(db, LyrTablePart(db, state.layer), {}, kPartOwn);
    if (!record.Valid())
        return;
    EvtSend(state.window, AppEvent::RecordAdded, record.value);
    // The new record is selected at once, and this is announced separately after its addition.
    if (FlgChangeRecord(db, record, 0, SelectionFlag) == 0)
        EvtSend(state.window, AppEvent::FeatureSelected, record.value, 1);
    // The old count is the row the cursor stands on, and it is saved before TwSetRowCount works
    // out the count again. With 5 records the new one is bound to row 5, and rows 5 and 6 are
    // drawn.
    const std::int32_t row = state.recordCount;
    TwSetRowCount(db, state);
    state.rows.Bind(row, record);
    GridRepaintRows(state.grid, row, row + 1);
    // Earlier undo entries are dropped, and the addition has none of its own.
    UndoDiscard();
}

/// The record as the window's order sees it: itself, or its twin of the other file of the pair.
FeatureHandle TwRecordForLayer(MapDatabase& db, const TableWindowState& state, FeatureHandle record)
{
    if (LyrHandleLayer(db, record) == state.layer ||
        LyrHandleLayer(db, record) == LyrTablePart(db, state.layer))
        return record;
    const FeatureHandle twin = DbLinkedRecord(db, record);
    return twin.Valid() ? twin : FeatureHandle{};
}

bool RecordIsWindows(MapDatabase& db, const TableWindowState& state, std::intptr_t p1)
{
    const FeatureHandle record{static_cast<std::int32_t>(p1)};
    if (!record.Valid())
        return false;
    // The record's layer is mapped first, so a record from the table part of a pair matches a
    // window that shows the geographic layer.
    return TwGeoLayerOf(LyrHandleLayer(db, record)) == state.layer;
}

void DeleteSelected(MapDatabase& db, TableWindowState& state)
{
    // An open editor is closed first, because its row may be among those deleted.
    GridEndEdit(state.grid);
    const std::int32_t deleted = SelDeleteLayerSelected(db, FlgLayerAndOrder(state.layer, state.index));
    if (deleted <= 0)
        return;
    state.newRecordRow = false;
    TwRefreshRows(db, state);
    const DlgListHandle list = LyrListCreate(db, state.layer, 0);
    SelNotifyChange(db, {}, list, {}, AppEvent::RecordsDeleted,
                    static_cast<std::int16_t>(std::min(deleted, 0x7FFF)), 0, 0);
    if (list)
        DlgListFree(list);
}

/// A record was selected, written or edited: its row is drawn again (all rows when it has none).
void OnRecordChanged(MapDatabase& db, TableWindowState& state, AppEvent code, const EventRecord& event)
{
    if (!state.layer.Valid() || !RecordIsWindows(db, state, event.p1))
        return;
    // Here a changed selection alters which rows exist, so redrawing one row would not do.
    if (code == AppEvent::FeatureSelected && state.selectedOnly) {
        TwRefreshRows(db, state);
        return;
    }
    const FeatureHandle record =
        TwRecordForLayer(db, state, FeatureHandle{static_cast<std::int32_t>(event.p1)});
    // Marked before the lookup, as the edited value may have changed the record's place in the
    // order.
    if (code == AppEvent::RecordEdited)
        state.rowsStale = true;
    const std::int32_t row = state.rows.FindRecord(record);
    if (row >= 0)
        GridRepaintRows(state.grid, row, row);
    else
        GridRepaint(state.grid);
}

/// The window's layer changed as a whole: its selection, a calculated column or its order.
void OnLayerChanged(MapDatabase& db, TableWindowState& state, AppEvent code, const EventRecord& event)
{
    if (!state.layer.Valid() || TwGeoLayerOf(LayerId{static_cast<std::int16_t>(event.p1)}) != state.layer)
        return;
    GridEndEdit(state.grid);
    // For this event p2 is the new order. It has to be stored before the refresh, which lists the
    // rows by it.
    if (code == AppEvent::TableIndexChanged) {
        state.index = IndexId{static_cast<std::int32_t>(event.p2)};
        state.newRecordRow = false;
        TwRefreshRows(db, state);
    } else if (code == AppEvent::ColumnCalculated) {
        state.newRecordRow = false;
        TwRefreshRows(db, state);
    } else if (state.selectedOnly) {
        TwRefreshRows(db, state);
    } else {
        GridRepaint(state.grid);
    }
}

/// Turns the selected-only mode on or off.
void ToggleSelectedOnly(MapDatabase& db, TableWindowState& state)
{
    state.selectedOnly = !state.selectedOnly;
    state.newRecordRow = false;
    // Without a grid just the mode is kept and no rows are touched.
    if (!state.grid)
        return;
    DbRecordSetFlagTest(db, state.recordSet, SelectionFlag, SelectionFlag, kFlagTestEqual);
    // Turns the flag test of the record set on or off. This must be done before TwRefreshRows,
    // which would otherwise list the rows of the old mode.
    DbRecordSetFlags(db, state.recordSet, kSetFlags, state.selectedOnly ? kSetFlags : 0);
    GridEndEdit(state.grid);
    TwRefreshRows(db, state);
    WksSetModified();
}

/// Turns the new-record row on or off; on, typing goes straight into it.
void ToggleNewRecordRow(MapDatabase& db, TableWindowState& state)
{
    state.newRecordRow = !state.newRecordRow && TwCanAddRecord(db, state);
    if (state.selectedOnly) {
        state.selectedOnly = false;
        DbRecordSetFlags(db, state.recordSet, kSetFlags, 0);
    }
    if (!state.grid)
        return;
    GridEndEdit(state.grid);
    TwSetRowCount(db, state);
    if (!state.newRecordRow)
        return;
    // Entering the row adds its record; a cursor that stands on it already enters nothing, so the
    // record is added here.
    const auto current = GridCurrentCell(state.grid);
    // Must be found out before the cursor is moved below; afterwards it would stand on the new row
    // in every case.
    const bool standing = current && current->row == state.recordCount;
    GridSetCurrentCell(state.grid, GridCellPos{1, state.recordCount});
    GridFocus(state.grid);
    if (standing)
        TwAddRecord(db, state);
}

/// The changes of records, selections and layers that the window follows; false for other events.
bool FollowRecordEvent(MapDatabase& db, TableWindowState& state, AppEvent code, EventRecord& event)
{
    switch (code) {
    case AppEvent::EditClear:
        // The event counts as handled even when the layer is read-only and nothing is deleted.
        if (state.layer.Valid() && LyrGetState(db, state.layer, LayerState::kReadOnly) == 0)
            DeleteSelected(db, state);
        return true;
    case AppEvent::FeatureSelected:
    case AppEvent::RecordWritten:
    case AppEvent::RecordEdited:
        OnRecordChanged(db, state, code, event);
        return true;
    case AppEvent::RecordDeleted:
    case AppEvent::RecordAdded:
        if (state.layer.Valid() && RecordIsWindows(db, state, event.p1)) {
            // The editor is closed before the rows change, since the row it belongs to may move or
            // vanish.
            GridEndEdit(state.grid);
            TwRefreshRows(db, state);
        }
        return true;
    case AppEvent::RecordsDeleted:
    case AppEvent::RecordsRestored:
    case AppEvent::SelectionOfListChanged:
        if (state.layer.Valid() && TwLayerInList(db, event.p1, state.layer)) {
            GridEndEdit(state.grid);
            // Deleting and restoring change the number of rows. A changed selection does so just
            // in the selected-only mode, and elsewhere a redraw is enough.
            if (code != AppEvent::SelectionOfListChanged || state.selectedOnly)
                TwRefreshRows(db, state);
            else
                GridRepaint(state.grid);
        }
        return true;
    case AppEvent::SelectionOfLayerChanged:
    case AppEvent::ColumnCalculated:
    case AppEvent::TableIndexChanged:
        OnLayerChanged(db, state, code, event);
        return true;
    default:
        return false;
    }
}

/// The edit-target requests and the current-cell query; false for other events.
bool AnswerRequest(MapDatabase& db, TableWindowState& state, AppEvent code, EventRecord& event)
{
    switch (code) {
    case AppEvent::EditTargetCommit:
        // The answer holds this window's handle value, so the sender can tell which window took
        // the request.
        event.answer = static_cast<std::intptr_t>(state.window.value);
        ToggleSelectedOnly(db, state);
        return true;
    case AppEvent::EditTargetToggle:
        event.answer = static_cast<std::intptr_t>(state.window.value);
        if (state.layer.Valid())
            ToggleNewRecordRow(db, state);
        return true;
    case AppEvent::EditTargetState:
        event.answer = static_cast<std::intptr_t>((state.selectedOnly ? 0 : kEditTargetAllRecords) |
                                                  (TwCanAddRecord(db, state) ? kEditTargetCanAdd : 0) |
                                                  (state.newRecordRow ? kEditTargetNewRowOn : 0));
        return true;
    case AppEvent::TableCellQuery: {
        const auto cell = GridCurrentCell(state.grid);
        // The position is written just when the sender gave a place for it and a current cell
        // exists; the answer is set either way.
        if (auto* out = EventPointer<std::int32_t>(event.p1); out != nullptr && cell) {
            out[0] = cell->column;
            out[1] = cell->row;
        }
        // -1 says that the cursor is on no field column; column 0 counts as such.
        event.answer = -1;
        if (cell && cell->column > 0 && static_cast<std::size_t>(cell->column) < state.columns.size())
            event.answer = state.columns[static_cast<std::size_t>(cell->column)].code;
        return true;
    }
    default:
        return false;
    }
}

/// The batches of changes: updates held while one runs, one refresh after it; false for other
/// events.
bool FollowBatch(MapDatabase& db, TableWindowState& state, AppEvent code)
{
    switch (code) {
    case AppEvent::BatchBegins:
        // The refresh is marked as pending from the start, so it takes place even if the grid asks
        // for no cell during the batch.
        WindowSetState(state.window, WindowGetState(state.window) | kWindowStateUpdatesHeldBit |
                                         kWindowStateRefreshPendingBit);
        return true;
    case AppEvent::BatchEnds:
        // Just the hold is lifted here; the pending mark stays for the Refresh event.
        WindowSetState(state.window, WindowGetState(state.window) & ~kWindowStateUpdatesHeldBit);
        return true;
    case AppEvent::Refresh:
        if ((WindowGetState(state.window) & kWindowStateRefreshPendingBit) != 0) {
            // Cleared before the rows are read again, so a mark set during the refresh is not
            // lost.
            WindowSetState(state.window, WindowGetState(state.window) & ~kWindowStateRefreshPendingBit);
            TwRefreshRows(db, state);
        }
        return true;
    case AppEvent::BatchOver:
        // The order matters: with the hold still on, the grid's requests after a refresh would be
        // refused and marked pending again.
        EventSend(state.window, EvtCode(AppEvent::BatchEnds));
        EventSend(state.window, EvtCode(AppEvent::Refresh));
        return true;
    default:
        return false;
    }
}

} // namespace

// Offers an event to three groups in turn and stops at the first that takes it. Their event codes
// do not overlap, so the order has no effect on the result. False tells the caller that the event
// is still open.
bool TwHandleCellEvent(MapDatabase& db, TableWindowState& state, EventRecord& event)
{
    const auto code = static_cast<AppEvent>(event.code.value);
    return FollowRecordEvent(db, state, code, event) || AnswerRequest(db, state, code, event) ||
           FollowBatch(db, state, code);
}
