// The sort orders dialog. See sortorders.h.
//
// Invariants while the dialog runs: every row of the shown orders is either an order of the
// layer's file or of its linked file (tagged with its index id), or an order added in this run
// (tagged kSortNewOrderTag, and listed among the orders to create); the pending count is the number
// of orders to create less the number of existing orders to remove.
#include "select/sortorders.h"

#include "db/database.h"
#include "db/expr.h"
#include "db/indexes.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/db.h"
#include "messages/select.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/events.h"
#include "sys/syserror.h"
#include "sys/undo.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

inline constexpr ErrorCode kErrNoOrderSlot{41375};
inline constexpr ErrorCode kErrCreateOrder{45473};
inline constexpr ErrorCode kErrRemoveOrder{45474};
inline constexpr ErrorCode kErrNoFile{13010};
inline constexpr ErrorCode kErrNoLinkedFile{8914};
/// The events of the dialog's controls.
inline constexpr std::uint16_t kEventAdd = 2716;
inline constexpr std::uint16_t kEventRemove = 2717;
inline constexpr std::uint16_t kEventOk = 2718;
inline constexpr std::uint16_t kEventEdited = 2719;
inline constexpr std::uint16_t kEventChosen = 2720;
/// Layer types that can be chosen: every layer.
inline constexpr std::uint16_t kAnyLayer = 1023;
/// Index classes of the lists: the record order and key expressions.
inline constexpr int kOrderClasses = 3;

SortLayerPrompt layerPrompt;

/// What the dialog works on besides its record.
struct SortContext
{
    MapDatabase& db;
    LayerId layer;
    LayerId tableLayer;
    int pending = 0;
    std::vector<std::string> toCreate;
    std::vector<std::pair<std::string, IndexId>> toRemove;
};

FileHandle FileOf(MapDatabase& db, LayerId layer)
{
    const LayerRecord* r = layer.Valid() ? LyrPeek(db, layer) : nullptr;
    return r != nullptr && r->file != nullptr ? r->file->Handle() : FileHandle{};
}

std::string Upper(std::string text)
{
    CaseUpperStr(text);
    return text;
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

/// Free order slots of the layer's file and of its linked file; errors 13010 and 8914 when a
/// file cannot be found.
int FreeSlots(SortContext& c)
{
    int free = DbFreeIndexSlots(c.db, FileOf(c.db, c.layer));
    if (free < 0) {
        ErrSet(kErrNoFile);
        free = 0;
    }
    const LayerId linked = LyrGetLinked(c.db, c.layer);
    if (linked.Valid()) {
        const int more = DbFreeIndexSlots(c.db, FileOf(c.db, linked));
        if (more < 0)
            ErrSet(kErrNoLinkedFile);
        else
            free += more;
    }
    return free;
}

/// The orders of the layer's file and of its linked file, without their record orders.
DlgListHandle OrderList(MapDatabase& db, LayerId layer)
{
    const DlgListHandle list =
        LyrIndexList(db, layer, {}, kOrderClasses, PartRequest::kOwn | PartRequest::kLinked);
    if (!list)
        return {};
    // Record orders are not sort orders, and an index the database cannot describe is no order to
    // choose either.
    const std::string unknown = MsgText(kMsgIndexUnknownName);
    for (int row = DlgListCounts(list)->rows - 1; row >= 0; --row)
        if ((DlgListGetTag(list, row, 0).value_or(0) & 0xFF) == kIdxSlotOrder ||
            DlgListGetText(list, row, 0).value_or("") == unknown)
            DlgListDeleteRow(list, row);
    return list;
}

int SelectedRow(DlgListHandle list)
{
    const auto counts = DlgListCounts(list);
    for (int row = 0; counts && row < counts->rows; ++row)
        if (DlgListRowState(list, row, DlgRowOp::IsSelected) == 1)
            return row;
    return -1;
}

/// The key order of a file (index slot 1) is what links use.
bool IsKeyOrder(std::uint32_t tag)
{
    return tag != kSortNewOrderTag && (tag & 0xFF) == kIdxSlotKey;
}

/// Whether a row of the shown orders can be removed: an order added in this run, or a table's
/// order on a key expression other than its key order. A geographic file's own indexes and the
/// record orders belong to their files.
bool IsRemovable(DlgListHandle list, int row)
{
    const std::uint32_t tag = DlgListGetTag(list, row, 0).value_or(0);
    if (tag == kSortNewOrderTag)
        return true;
    const auto kind = static_cast<IndexInfoClass>(DlgListGetTag(list, row, 1).value_or(0));
    return !IsKeyOrder(tag) && kind != IndexInfoClass::Geographic && kind != IndexInfoClass::RecordOrder;
}

void Refresh(Dialog& dialog, SortContext& c, const SortOrdersState& s)
{
    const DlgListHandle list{s.orders};
    const int row = SelectedRow(list);
    DlgEnableItem(dialog, kSortItemRemove, row >= 0 && IsRemovable(list, row));
    const bool room = FreeSlots(c) - c.pending > 0;
    DlgEnableItem(dialog, kSortItemExpression, room);
    DlgEnableItem(dialog, kSortItemAdd, room && !Trimmed(s.expression).empty());
}

/// Adds the typed expression as a new order: true when added, or when there was nothing to add.
bool AddExpression(SortContext& c, SortOrdersState& s)
{
    std::string expression = Trimmed(s.expression);
    if (expression.empty())
        return true;
    if (FreeSlots(c) - c.pending <= 0) {
        ErrSet(kErrNoOrderSlot);
        return false;
    }
    expression = Upper(expression);
    const ExprType type = DbEvalLayerType(c.db, c.layer, expression, 260);
    if (type == ExprType::Logical || type == ExprType::Memo) {
        MsgBox(WindowFrame(), MsgText(kMsgSortBadType), MsgText(kMsgSortCaption),
               MsgBoxStyle::Ok | MsgBoxStyle::IconStop);
    }
    if (type != ExprType::Number && type != ExprType::Date && type != ExprType::Character) {
        ErrSet(kErrNone);
        ErrSet(kErrExpressionNotUsable, "'" + expression + "'", ErrArgKind::Text);
        return false;
    }
    const DlgListHandle list{s.orders};
    const auto counts = DlgListCounts(list);
    for (int row = 0; counts && row < counts->rows; ++row)
        if (Upper(Trimmed(DlgListGetText(list, row, 0).value_or(""))) == expression) {
            ErrSet(kErrExpressionNotUsable, MsgFormat(kMsgSortDuplicate, expression), ErrArgKind::Text);
            return false;
        }
    const int row = DlgListAppendRow(list);
    DlgListSetCell(list, row, 0, expression, kSortNewOrderTag);
    DlgListSetCell(list, row, 1, MsgText(kMsgTableIndexDesc), 3);
    DlgListRowState(list, row, DlgRowOp::Mark);
    c.toCreate.push_back(expression);
    ++c.pending;
    return true;
}

void RemoveSelected(SortContext& c, SortOrdersState& s)
{
    const DlgListHandle list{s.orders};
    const int row = SelectedRow(list);
    if (row < 0) {
        MsgBox(WindowFrame(), MsgText(kMsgSortNoOrder), MsgText(kMsgSortCaption), MsgBoxStyle::Ok);
        return;
    }
    const std::uint32_t tag = DlgListGetTag(list, row, 0).value_or(0);
    const std::string text = DlgListGetText(list, row, 0).value_or("");
    if (IsKeyOrder(tag)) {
        MsgBox(WindowFrame(), MsgText(kMsgSortKeyOrder), MsgText(kMsgSortCaption), MsgBoxStyle::Ok);
        return;
    }
    if (!IsRemovable(list, row))
        return; // Remove is disabled for it
    if (tag == kSortNewOrderTag) {
        std::erase(c.toCreate, text);
    } else {
        c.toRemove.push_back({text, IndexId{static_cast<std::int32_t>(tag)}});
    }
    DlgListDeleteRow(list, row);
    DlgListRowState(list, 0, DlgRowOp::Mark);
    --c.pending;
}

/// Makes the order current for the layer and its linked layer.
int MakeCurrent(SortContext& c, IndexId index)
{
    if (LyrSetIndex(c.db, c.layer, static_cast<std::uint16_t>(index.value)) < 0)
        return -1;
    const LayerId linked = LyrGetLinked(c.db, c.layer);
    if (linked.Valid() && LyrSetIndex(c.db, linked, static_cast<std::uint16_t>(index.value)) < 0)
        return -1;
    return 0;
}

/// Creates and removes the orders and makes the chosen one current; false when any step failed.
bool Apply(SortContext& c, const SortOrdersState& s)
{
    const CursorGuard wait(CursorId::Wait);
    const DlgListHandle list{s.orders};
    const int chosen = SelectedRow(list);
    const std::string chosenText = chosen >= 0 ? DlgListGetText(list, chosen, 0).value_or("") : std::string();
    const std::uint32_t chosenTag = chosen >= 0 ? DlgListGetTag(list, chosen, 0).value_or(0) : 0;
    bool ok = true;
    for (const auto& [text, index] : c.toRemove)
        if (DbDropIndex(c.db, index) != 0) {
            ErrSet(kErrRemoveOrder, text, ErrArgKind::Text);
            ErrFlush();
            ok = false;
        }
    bool madeCurrent = false, lastCreated = true;
    const FileHandle file = FileOf(c.db, c.tableLayer);
    for (const std::string& expression : c.toCreate) {
        const IndexId index = DbAddIndex(c.db, file, expression);
        lastCreated = index.value >= 0;
        if (!lastCreated) {
            ErrSet(kErrNone);
            ErrSet(kErrCreateOrder, expression, ErrArgKind::Text);
            ErrFlush();
            ok = false;
            continue;
        }
        if (expression == chosenText) {
            madeCurrent = true;
            ok = MakeCurrent(c, index) == 0 && ok;
        }
    }
    if (!madeCurrent && lastCreated && chosen >= 0 && chosenTag != kSortNewOrderTag)
        ok = MakeCurrent(c, IndexId{static_cast<std::int32_t>(chosenTag)}) == 0 && ok;
    if (const std::intptr_t window = EvtSendFirst({}, AppEvent::FrontTableQuery); window != 0)
        EventPost(WindowHandle{static_cast<std::uint32_t>(window)}, EvtCode(AppEvent::TableIndexChanged),
                  c.layer.value, LyrGetIndex(c.db, c.layer));
    return ok;
}

std::intptr_t SSORTFILTER(Dialog& dialog, const DlgEvent& event, SortContext& c)
{
    const DlgStateLock lock(dialog);
    SortOrdersState* s = lock.As<SortOrdersState>();
    if (s == nullptr)
        return 1;
    const std::uint16_t code = event.code.value;
    if (code == kEventAdd) {
        if (AddExpression(c, *s)) {
            s->expression[0] = '\0';
            DlgSetItemText(dialog, kSortItemExpression, "");
            DlgRefill(dialog, kSortItemOrders);
            DlgFocusItem(dialog, kSortItemExpression);
        }
    } else if (code == kEventRemove) {
        RemoveSelected(c, *s);
        DlgRefill(dialog, kSortItemOrders);
    } else if (code == kEventOk) {
        if (AddExpression(c, *s)) {
            DlgEnd(dialog, kDlgOk); // the changes are applied once the dialog is gone
            return 1;
        }
    } else if (!event.Is(FrameworkEvent::DialogInit) && code != kEventEdited && code != kEventChosen) {
        return 1;
    }
    Refresh(dialog, c, *s);
    ErrFlush();
    return 1;
}

/// The layer of the frontmost table window when it is a shown layer, else one the user picks;
/// none.
LayerId ChooseLayer(MapDatabase& db)
{
    const DlgListHandle layers = LyrListCreate(db, LayerId{}, kAnyLayer);
    if (const std::intptr_t window = EvtSendFirst({}, AppEvent::FrontTableQuery); window != 0) {
        const LayerId shown{static_cast<std::int16_t>(
            EventSend(WindowHandle{static_cast<std::uint32_t>(window)}, EvtCode(AppEvent::TableLayerQuery)))};
        if (shown.Valid() && layers && LyrListFindLayer(db, layers, shown, 0) >= 0) {
            DlgListFree(layers);
            return shown;
        }
    }
    LayerId chosen;
    if (layerPrompt) {
        chosen = layerPrompt(MsgText(kMsgSortPickTitle), layers, HelpContext::SortOrdersLayer);
    } else {
        // Without a prompt, the first layer that has a table to order.
        const auto counts = DlgListCounts(layers);
        for (int row = 0; counts && row < counts->rows && !chosen.Valid(); ++row) {
            const LayerId layer = LyrListItemLayer(db, layers, row);
            if (LyrTablePart(db, layer).Valid())
                chosen = layer;
        }
    }
    if (layers)
        DlgListFree(layers);
    return chosen;
}

/// Marks the row of the order the frontmost table window shows, else the first.
void MarkShownOrder(DlgListHandle list)
{
    int row = 0;
    if (const std::intptr_t window = EvtSendFirst({}, AppEvent::FrontTableQuery); window != 0) {
        const auto index = static_cast<std::uint32_t>(
            EventSend(WindowHandle{static_cast<std::uint32_t>(window)}, EvtCode(AppEvent::TableIndexQuery)));
        row = std::max(0, DlgListFind(list, DlgFind::ByTag, DlgFindKey{index, {}}));
    }
    DlgListRowState(list, row, DlgRowOp::Mark);
}

} // namespace

void SortRegisterDialogs()
{
    DlgSchema schema{kSortDialog, "sortorders.ui", sizeof(SortOrdersState), {}};
    const auto notSaved = DlgControlFlags::NotSaved;
    schema.controls = {
        {kSortItemOrders, "Orders", DlgControlType::List, DlgBind(&SortOrdersState::orders), notSaved,
         kEventChosen, 0},
        {kSortItemExpression, "Expression", DlgControlType::Edit, DlgBind(&SortOrdersState::expression),
         notSaved, kEventEdited, 0},
        {kSortItemAdd, "Add", DlgControlType::Button, {}, notSaved, kEventAdd, 0},
        {kSortItemRemove, "Remove", DlgControlType::Button, {}, notSaved, kEventRemove, 0},
        {kDlgItemOk, "OK", DlgControlType::Button, {}, notSaved, kEventOk, 0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(schema));
}

void SortSetLayerPrompt(SortLayerPrompt prompt)
{
    layerPrompt = std::move(prompt);
}

int SortOrdersDialog(MapDatabase& db)
{
    ErrFlush();
    const LayerId layer = ChooseLayer(db);
    return layer.Valid() ? SortOrdersDialogOn(db, layer) : 0;
}

int SortOrdersDialogOn(MapDatabase& db, LayerId layer)
{
    if (DlgFindSchema(kSortDialog) == nullptr)
        SortRegisterDialogs();
    SortContext c{db, layer, LyrTablePart(db, layer), 0, {}, {}};
    SortOrdersState state;
    state.orders = OrderList(db, layer).value;
    if (state.orders == 0) {
        ErrSet(kErrOutOfMemory);
        ErrFlush();
        return 0;
    }
    MarkShownOrder(DlgListHandle{state.orders});
    const int result =
        DlgModal(WindowFrame(), kSortDialog, state,
                 [&](Dialog& dialog, const DlgEvent& event) { return SSORTFILTER(dialog, event, c); });
    const bool applied = result == kDlgOk && Apply(c, state);
    UndoDiscard();
    DlgListFree(DlgListHandle{state.orders});
    ErrFlush();
    return applied ? 1 : 0;
}
