// The table window's Edit commands: Copy puts the selected records on the clipboard as lines of
// TAB-separated display texts; Paste writes TAB-separated text into the cells from the current
// cell on, appending records where it may; every cell write and every paste registers an undo
// entry.
//
// A paste first resolves the record of every pasted row that exists, and only then writes: a
// write into the sort column moves records in the order, so rows looked up during the paste would
// name other records. Rows past the last record get a new record when the paste reaches them.
// Undo entries hold records and the raw own-form values they replaced, never rows or display
// texts, so an undo after a re-sort restores the same records exactly.

#include "db/access.h"
#include "db/database.h"
#include "db/indexes.h"
#include "db/recedit.h"
#include "db/values.h"
#include "lyrnew/current.h"
#include "lyrnew/flagorder.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "messages/windows.h"
#include "platform/clipboard.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "tablestate.h"
#include "windows/tablewin.h"

#include <algorithm>

namespace {

/// The Edit-menu state record that the frame's menu asks the front window to fill.
struct EditMenuRecord
{
    std::uint16_t flags = 0;
    std::uint16_t cutText = 0;
    std::uint16_t copyText = 0;
    std::uint16_t pasteText = 0;
    std::uint16_t clearText = 0;
};
constexpr std::uint16_t kMenuCopy = 2;
constexpr std::uint16_t kMenuPaste = 4;
constexpr std::uint16_t kMenuClear = 8;

constexpr std::size_t kCellTextMax = 255;

ClipboardFormat TableFormat()
{
    static const ClipboardFormat format = ClipboardRegisterFormat(MsgText(kMsgClipTable));
    return format;
}

/// True when the clipboard offers text that none of the program's grid windows put there.
bool TwClipboardHasForeignText()
{
    if (!ClipboardGetText())
        return false;
    for (const MessageNumber name : {kMsgClipStatistics, kMsgClipInfo, kMsgClipTable})
        if (ClipboardHasData(ClipboardRegisterFormat(MsgText(name))))
            return false;
    return true;
}

/// One saved value of a paste.
struct PastedCell
{
    FeatureHandle record;
    FieldId field;
    bool number = false;
    std::vector<std::uint8_t> before;
};

struct PasteUndo
{
    std::vector<PastedCell> cells;
};

struct FieldEditUndo
{
    FeatureHandle record;
    FieldId field;
    bool number = false;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

std::int16_t TWSFEUNDOHANDLER(UndoEntry& entry)
{
    if (entry.op == UndoOp::Discard)
        return 0;
    auto* saved = std::any_cast<FieldEditUndo>(&entry.data);
    MapDatabase* db = DbCurrentDatabase();
    if (saved == nullptr || db == nullptr)
        return -1;
    const auto& value = entry.op == UndoOp::Undo ? saved->before : saved->after;
    return TwWriteRaw(*db, saved->record, saved->field, value, saved->number) == 0 ? 0 : -1;
}

std::int16_t PasteUndoHandler(UndoEntry& entry)
{
    if (entry.op == UndoOp::Discard)
        return 0;
    if (entry.op == UndoOp::Redo) {
        MsgBox({}, MsgText(kMsgTablePasteNoRedo), MsgText(kMsgTableCaption), MsgBoxStyle::Ok);
        return -1;
    }
    auto* saved = std::any_cast<PasteUndo>(&entry.data);
    MapDatabase* db = DbCurrentDatabase();
    if (saved == nullptr || db == nullptr || saved->cells.empty())
        return -1;
    int failed = 0;
    for (auto it = saved->cells.rbegin(); it != saved->cells.rend(); ++it)
        if (TwWriteRaw(*db, it->record, it->field, it->before, it->number) != 0)
            ++failed;
    return failed == 0 ? 0 : -1;
}

/// The rows of a pasted text, each a list of its cells.
std::vector<std::vector<std::string>> SplitPasteText(std::string_view text)
{
    std::vector<std::vector<std::string>> rows(1);
    rows.back().emplace_back();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            rows.back().emplace_back();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (i + 1 == text.size())
                break; // one final line end ends no further row
            rows.emplace_back(1);
        } else {
            rows.back().back() += c;
        }
    }
    return rows;
}

/// True when a paste may append records for its rows past the last one: the window's table part
/// is writable, the window of a pair is in an order of its table, and no target column is a field
/// of a region, line or point file (a geographic layer's records come from its shapes).
bool AppendAllowed(MapDatabase& db, const TableWindowState& state, std::int32_t firstColumn,
                   std::int32_t endColumn)
{
    const LayerId table = LyrTablePart(db, state.layer);
    if (!table.Valid() || LyrGetState(db, table, LayerState::kReadOnly) != 0)
        return false;
    // A table's own window may be in record order, which has no index to describe.
    IndexInfo info;
    if (table != state.layer &&
        (DbGetIndexInfo(db, state.index, &info) != 0 || info.kind == IndexInfoClass::Geographic))
        return false;
    for (std::int32_t c = firstColumn; c < endColumn; ++c) {
        const FieldId field{static_cast<std::int32_t>(state.columns[static_cast<std::size_t>(c)].data)};
        switch (LyrGetTypeCode(db, LyrFileLayer(db, field.FileId()))) {
        case static_cast<int>(LayerType::Region):
        case static_cast<int>(LayerType::Line):
        case static_cast<int>(LayerType::Point):
            return false;
        default:
            break;
        }
    }
    return true;
}

void Note(const TableWindowState& state, MessageNumber text, MessageNumber caption)
{
    MsgBox(state.window, MsgText(text), MsgText(caption), MsgBoxStyle::Ok);
}

std::string DisplayText(MapDatabase& db, FeatureHandle record, const GridColumn& column)
{
    if (column.kind == CellKind::Logical)
        return {};
    GridCell cell;
    if (DbGetValue(db, record, FieldId{static_cast<std::int32_t>(column.data)}, cell.value,
                   static_cast<std::int32_t>(ValueType::Text16)) == -1)
        return {};
    cell.kind = CellKind::Text;
    return cell.Text();
}

} // namespace

std::pair<std::int32_t, std::int32_t> TwCountPasteText(std::string_view text)
{
    const auto rows = SplitPasteText(text);
    return {static_cast<std::int32_t>(rows.size()), static_cast<std::int32_t>(rows.front().size())};
}

void TwPushFieldEditUndo(FeatureHandle record, FieldId field, bool number, std::vector<std::uint8_t> before,
                         std::vector<std::uint8_t> after)
{
    if (!record.Valid() || before.empty() || after.empty())
        return;
    UndoEntry entry;
    entry.op = UndoOp::Undo;
    entry.kind = UndoKind::FieldEdit;
    entry.data = FieldEditUndo{record, field, number, std::move(before), std::move(after)};
    entry.handler = TWSFEUNDOHANDLER;
    UndoPush(std::move(entry));
}

int TwCopySelected(WindowHandle window)
{
    TableWindowState* state = TwState(window);
    MapDatabase* db = DbCurrentDatabase();
    if (state == nullptr || db == nullptr || !state->layer.Valid())
        return 0;
    std::string text;
    bool first = true;
    const std::int32_t walked = FlgWalkInOrder(*db, state->layer, state->index, SelectionFlag, SelectionFlag,
                                               kFlagTestEqual, [&](MapDatabase& base, FeatureHandle record) {
                                                   if (!first)
                                                       text += "\r\n";
                                                   first = false;
                                                   for (std::size_t c = 1; c < state->columns.size(); ++c) {
                                                       if (c > 1)
                                                           text += '\t';
                                                       text += DisplayText(base, record, state->columns[c]);
                                                   }
                                                   return 0;
                                               });
    if (walked != 0 || first)
        return 0;
    std::string name = LyrGetNameText(*db, state->layer, 3, kNameWithFile).value_or(std::string());
    std::vector<std::uint8_t> item(32, 0);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), item.size() - 1), item.begin());
    return ClipboardSetTextAndData(text, TableFormat(), item) ? 1 : 0;
}

namespace {

using PasteRows = std::vector<std::vector<std::string>>;

/// The column past the last one the text's fields reach from the anchor, or nothing when one of
/// those columns is read-only: a read-only column further right is no reason to refuse.
std::optional<std::int32_t> PasteTargetEnd(const TableWindowState& state, const GridCellPos& anchor,
                                           const PasteRows& rows)
{
    std::size_t fields = 0;
    for (const auto& row : rows)
        fields = std::max(fields, row.size());
    const auto columns = static_cast<std::int64_t>(state.columns.size());
    const auto lastTarget = static_cast<std::int32_t>(
        std::min<std::int64_t>(columns, std::int64_t{anchor.column} + static_cast<std::int64_t>(fields)));
    for (std::int32_t c = anchor.column; c < lastTarget; ++c)
        if ((state.columns[static_cast<std::size_t>(c)].flags & kGridColumnEditable) == 0)
            return std::nullopt;
    return lastTarget;
}

/// The records of the rows the paste reaches, from the anchor's row, as far as records exist.
std::vector<FeatureHandle> ExistingRecords(MapDatabase& db, TableWindowState& state, std::int32_t firstRow,
                                           std::size_t rowCount)
{
    std::vector<FeatureHandle> records;
    for (std::size_t i = 0; i < rowCount; ++i) {
        const FeatureHandle record = TwRowRecord(db, state, firstRow + static_cast<std::int32_t>(i));
        if (!record.Valid())
            break;
        records.push_back(record);
    }
    return records;
}

/// What a paste did: the values it replaced, the records it appended and why it stopped.
struct PasteOutcome
{
    PasteUndo saved;
    int appended = 0;
    FeatureHandle lastAppended;
    bool cut = false;     // fields fell past the last column
    bool refused = false; // a text did not fit or was refused by its column
    bool failed = false;  // a read or write failed, its error pending
    bool complete = true; // every row had a record
};

/// Writes one row's fields into the record's cells from the anchor's column, saving the values
/// they replace. False when a cell refuses its text or its old value cannot be read, which stops
/// the paste.
bool PasteRow(MapDatabase& db, TableWindowState& state, std::int32_t firstColumn, FeatureHandle record,
              const std::vector<std::string>& fields, PasteOutcome& outcome)
{
    const auto columns = static_cast<std::int32_t>(state.columns.size());
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::int32_t c = firstColumn + static_cast<std::int32_t>(k);
        if (c >= columns) {
            outcome.cut = true;
            continue;
        }
        GridCell cell;
        if (fields[k].size() > kCellTextMax || !cell.SetText(fields[k]))
            return false;
        const GridColumn& column = state.columns[static_cast<std::size_t>(c)];
        const FieldId field{static_cast<std::int32_t>(column.data)};
        const bool hadError = ErrCodeFull().IsError();
        PastedCell old{record, field,
                       column.kind != CellKind::Text && column.kind != CellKind::Date &&
                           column.kind != CellKind::Logical,
                       TwReadRaw(db, record, field)};
        // Moving to the record writes back the one changed before it: when that write fails, the
        // paste stops with its error rather than go on and report the rows done.
        if (!hadError && ErrCodeFull().IsError()) {
            outcome.failed = true;
            return false;
        }
        if (!TwWriteText(db, state, column, record, cell))
            return false;
        outcome.saved.cells.push_back(std::move(old));
    }
    return true;
}

/// Writes the rows from the anchor on, appending a record for each row past the last one when
/// `mayAdd` allows it and stopping at the first row without a record.
PasteOutcome TwPasteCells(MapDatabase& db, TableWindowState& state, const GridCellPos& anchor,
                          const PasteRows& rows, std::vector<FeatureHandle>& records, bool mayAdd)
{
    const LayerId table = LyrTablePart(db, state.layer);
    PasteOutcome outcome;
    state.pasting = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == records.size()) {
            const FeatureHandle record = mayAdd ? DbAddRecord(db, table, {}, kPartOwn) : FeatureHandle{};
            if (!record.Valid()) {
                outcome.complete = false;
                break;
            }
            records.push_back(record);
            outcome.lastAppended = record;
            ++outcome.appended;
        }
        if (!PasteRow(db, state, anchor.column, records[i], rows[i], outcome)) {
            outcome.refused = true;
            break;
        }
    }
    state.pasting = false;
    return outcome;
}

/// Registers the undo of a paste that changed at least one cell.
void PushPasteUndo(WindowHandle window, PasteUndo saved)
{
    if (saved.cells.empty())
        return;
    UndoEntry entry;
    entry.op = UndoOp::Undo;
    entry.kind = UndoKind::TablePaste;
    entry.owner = window.value;
    entry.data = std::move(saved);
    entry.handler = PasteUndoHandler;
    UndoPush(std::move(entry));
}

/// Tells the windows of a single appended record and the user why the paste stopped or was cut.
void ReportPaste(TableWindowState& state, const PasteOutcome& outcome)
{
    if (outcome.appended == 1)
        EvtSend(state.window, AppEvent::RecordAdded, outcome.lastAppended.value);
    if (outcome.refused && !outcome.failed)
        Note(state, kMsgTablePasteRefused, kMsgTableCaption);
    else if (!outcome.complete)
        Note(state, kMsgTablePasteNoRows, kMsgTableCaption);
    if (outcome.cut)
        Note(state, kMsgTablePasteCut, kMsgTableNoteCaption);
}

} // namespace

int TwPaste(WindowHandle window)
{
    TableWindowState* state = TwState(window);
    MapDatabase* db = DbCurrentDatabase();
    if (state == nullptr || db == nullptr || !state->layer.Valid())
        return 0;
    const auto anchor = GridCurrentCell(state->grid);
    if (!anchor || anchor->column <= 0) {
        Note(*state, kMsgTablePasteNoCell, kMsgTableCaption);
        return 0;
    }
    const std::optional<std::string> text = ClipboardGetText();
    if (!text) {
        Note(*state, kMsgTablePasteNoText, kMsgTableCaption);
        return 0;
    }
    const PasteRows rows = SplitPasteText(*text);
    const std::optional<std::int32_t> lastTarget = PasteTargetEnd(*state, *anchor, rows);
    if (!lastTarget) {
        Note(*state, kMsgTablePasteRefused, kMsgTableCaption);
        return 0;
    }
    // Resolve the record of every existing row before anything is written; the rows past the last
    // record get theirs appended when the paste reaches them, so that a paste stopped earlier
    // leaves no empty records behind.
    std::vector<FeatureHandle> records = ExistingRecords(*db, *state, anchor->row, rows.size());
    const bool mayAdd =
        records.size() < rows.size() && AppendAllowed(*db, *state, anchor->column, *lastTarget);

    UndoDiscard();
    const bool hadError = ErrCodeFull().IsError();
    PasteOutcome outcome = TwPasteCells(*db, *state, *anchor, rows, records, mayAdd);
    TwSetRowCount(*db, *state);
    // Counting the rows writes back the record changed last: a write that failed there, or any
    // read or write on the way, fails the paste with its error pending.
    outcome.failed = outcome.failed || (!hadError && ErrCodeFull().IsError());
    GridRepaint(state->grid);
    PushPasteUndo(window, std::move(outcome.saved));
    ReportPaste(*state, outcome);
    return outcome.complete && !outcome.refused && !outcome.failed ? 1 : 0;
}

bool TwHandleClipEvent(MapDatabase& db, TableWindowState& state, EventRecord& event)
{
    switch (static_cast<AppEvent>(event.code.value)) {
    case AppEvent::EditMenuQuery: {
        auto* menu = EventPointer<EditMenuRecord>(event.p1);
        if (menu == nullptr || !state.layer.Valid() || !state.grid)
            return true;
        const std::int32_t selected =
            FlgCountInOrder(db, FlgLayerAndOrder(state.layer, state.index), SelectionFlag, SelectionFlag,
                            kFlagTestEqual, kCountStopSecond);
        if (selected > 0) {
            const MessageNumber text = selected == 1 ? kMsgTableCopyRecord : kMsgTableCopyRecords;
            menu->flags |= kMenuCopy;
            menu->copyText = text.value;
            if (LyrGetState(db, state.layer, LayerState::kReadOnly) == 0) {
                menu->flags |= kMenuClear;
                menu->clearText = text.value;
            }
        }
        const auto cell = GridCurrentCell(state.grid);
        if (cell && cell->column > 0 && TwClipboardHasForeignText()) {
            menu->flags |= kMenuPaste;
            menu->pasteText = kMsgTablePasteCells.value;
        }
        return true;
    }
    case AppEvent::EditCopy:
        GridEndEdit(state.grid);
        if (state.layer.Valid())
            TwCopySelected(state.window);
        return true;
    case AppEvent::EditPaste:
        GridEndEdit(state.grid);
        if (state.layer.Valid())
            TwPaste(state.window);
        return true;
    case AppEvent::EditCut:
        return true;
    default:
        return false;
    }
}
