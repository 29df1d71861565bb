// Deleting the selected records with undo.
//
// Invariants: the deletion's bit is on exactly the records it deleted (and their twins) for as long
// as its undo entry lives, and is released with the entry; without an entry it is released before
// SelDeleteSelected returns.
#include "select/delete.h"

#include "db/database.h"
#include "db/partner.h"
#include "db/recedit.h"
#include "lyrnew/current.h"
#include "lyrnew/flagorder.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "messages/select.h"
#include "platform/cursor.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "selint.h"
#include "sys/events.h"
#include "sys/syserror.h"
#include "sys/undo.h"

#include <any>
#include <memory>
#include <vector>

namespace {

inline constexpr ErrorCode kErrNoLayerList{32890};
inline constexpr ErrorCode kErrNoWalk{41687};

/// What a deletion keeps for undo and redo.
struct DeleteState
{
    std::uint16_t bit = 0; // the deleted records' bit
    DlgListHandle layers;  // the caller's layers and their linked layers
    UndoOp op = UndoOp::Undo;
    std::int32_t count = 0;
    FeatureHandle first;     // the first record deleted
    FeatureHandle firstTwin; // its twin, none when it has none
};

/// The twin of a record, none when it has none.
FeatureHandle TwinOf(MapDatabase& db, FeatureHandle record)
{
    const FeatureHandle twin = DbLinkedRecord(db, record);
    return twin.Valid() && twin != record ? twin : FeatureHandle{};
}

/// Deletes (redo) or recalls (undo) one record, with its selection following.
std::int32_t UndoRedoRecord(MapDatabase& db, const DeleteState* state, FeatureHandle record)
{
    if (state == nullptr) {
        ErrSet(kErrNotFound);
        return -1;
    }
    if (state->op == UndoOp::Redo) {
        const int r = DbDeleteRecord(db, record, kPartOwn);
        FlgChangeRecord(db, record, SelectionFlag, 0);
        return r;
    }
    if (state->op == UndoOp::Undo) {
        const int r = DbUndeleteRecord(db, record, kPartOwn);
        FlgChangeRecord(db, record, 0, SelectionFlag);
        return r;
    }
    return -1;
}

/// Runs undo or redo over the deleted records: the one record and its twin, or every record with
/// the deletion's bit, deleted or not.
std::int32_t ReplayDeletion(MapDatabase& db, DeleteState& state)
{
    if (state.count == 1) {
        std::int32_t r = UndoRedoRecord(db, &state, state.first);
        if (r == 0 && state.firstTwin.Valid())
            r = UndoRedoRecord(db, &state, state.firstTwin);
        return r;
    }
    return sel::WalkWithBits(
        db, state.layers, 0, state.bit,
        [&state](MapDatabase& d, FeatureHandle h) { return UndoRedoRecord(d, &state, h); }, true);
}

std::int16_t DeleteUndoHandler(UndoEntry& entry)
{
    auto* held = std::any_cast<std::shared_ptr<DeleteState>>(&entry.data);
    MapDatabase* db = DbCurrentDatabase();
    if (held == nullptr || !*held)
        return -1;
    DeleteState& state = **held;
    if (entry.op == UndoOp::Discard) {
        if (state.layers)
            DlgListFree(state.layers);
        state.layers = {};
        if (db != nullptr && state.bit != 0)
            FlgReleaseBit(*db, state.bit);
        state.bit = 0;
        return 0;
    }
    if (db == nullptr)
        return -1;
    const CursorGuard wait(CursorId::Wait);
    state.op = entry.op;
    const std::int32_t result = ReplayDeletion(*db, state);
    const bool undo = entry.op == UndoOp::Undo;
    if (state.count != 1)
        EvtSend(WindowHandle{}, undo ? AppEvent::RecordsRestored : AppEvent::RecordsDeleted,
                state.layers.value, state.count);
    else
        EvtSend(WindowHandle{}, undo ? AppEvent::RecordAdded : AppEvent::RecordDeleted, state.first.value, 0);
    return static_cast<std::int16_t>(result);
}

/// The selected records to delete: those of the listed layers, or with an order only those of the
/// caller's layers that the order holds. False when a walk failed.
bool CollectSelected(MapDatabase& db, DlgListHandle callerList, DlgListHandle extended, IndexId index,
                     std::vector<FeatureHandle>& out)
{
    auto collect = [&out](MapDatabase&, FeatureHandle h) -> std::int32_t {
        out.push_back(h);
        return 0;
    };
    if (index == kNoIndexOrder)
        return sel::WalkWithBits(db, extended, 0, SelectionFlag, collect) == 0;
    for (LayerId layer : sel::ListLayers(db, callerList, 0))
        if (FlgWalkInOrder(db, layer, index, SelectionFlag, SelectionFlag, kFlagTestEqual, collect) != 0)
            return false;
    return true;
}

/// Deletes the selected records in turn, each with its twin in the linked layer, and marks them
/// with the deletion's bit for its undo. 0, or the failure that stopped it.
std::int32_t DeleteEach(MapDatabase& db, const std::vector<FeatureHandle>& selected, DeleteState& state)
{
    for (const FeatureHandle h : selected) {
        if (FlgTestRecord(db, h, SelectionFlag, SelectionFlag) != 1)
            continue; // deleted already as the twin of an earlier one
        const FeatureHandle twin = TwinOf(db, h);
        if (const int r = DbDeleteRecord(db, h, kPartOwn | kPartLinked); r != 0)
            return r;
        if (state.count++ == 0) {
            state.first = h;
            state.firstTwin = twin;
        }
        FlgChangeRecord(db, h, SelectionFlag, state.bit);
        if (twin.Valid())
            FlgChangeRecord(db, twin, SelectionFlag, state.bit);
    }
    return 0;
}

/// After a deletion that stopped or deleted nothing: puts back what it deleted, where it can be
/// undone, and says so. The failure, or the count still deleted.
std::int32_t TakeBack(MapDatabase& db, DeleteState& state, std::int32_t stopped, bool undoable)
{
    if (undoable && state.count > 0) {
        state.op = UndoOp::Undo;
        if (ReplayDeletion(db, state) == 0) {
            ErrFlush();
            MsgBox(WindowHandle{}, MsgText(kMsgSelRestored), "",
                   MsgBoxStyle::Ok | MsgBoxStyle::IconInformation | MsgBoxStyle::TaskModal);
            stopped = 0;
            state.count = 0;
        }
    }
    return stopped != 0 ? stopped : state.count;
}

} // namespace

DlgListHandle SelListWithLinked(MapDatabase& db, DlgListHandle layers)
{
    DlgListGuard copy(DlgListCopy(layers));
    if (!copy.get())
        return {};
    for (LayerId layer : sel::ListLayers(db, layers, 0)) {
        const LayerId linked = LyrGetLinked(db, layer);
        if (linked.Valid() && LyrListAddRow(db, copy.get(), linked) < 0)
            return {};
    }
    return copy.release();
}

std::int32_t SelDeleteSelected(MapDatabase& db, DlgListHandle layers, IndexId index)
{
    if (!layers) {
        ErrSet(kErrNoLayerList);
        return -1;
    }
    const CursorGuard wait(CursorId::Wait);
    DlgListGuard extended(SelListWithLinked(db, layers));
    if (!extended.get()) {
        ErrSet(kErrNone);
        ErrSet(kErrNoWalk);
        return -1;
    }
    auto state = std::make_shared<DeleteState>();
    sel::BitGuard bit(db);
    const bool undoable = bit.get() != 0;
    if (!undoable) {
        ErrSet(kErrNone);
        ErrSet(kErrOutOfMemory, MsgText(kMsgSelUndoMemory), ErrArgKind::Text);
        if (ErrFlush() == ErrBoxAnswer::Cancel)
            return -1;
        UndoDiscard();
    } else {
        FlgChangeAll(db, bit.get(), 0);
    }
    state->bit = bit.get();
    state->layers = extended.get();

    std::vector<FeatureHandle> selected;
    std::int32_t stopped = CollectSelected(db, layers, extended.get(), index, selected) ? 0 : -1;
    if (stopped == 0)
        stopped = DeleteEach(db, selected, *state);
    if (stopped != 0 || state->count == 0)
        return TakeBack(db, *state, stopped, undoable);
    if (undoable) {
        UndoEntry entry;
        entry.kind = UndoKind::FeatureDelete;
        entry.handler = DeleteUndoHandler;
        entry.data = state;
        extended.release();
        bit.release();
        UndoPush(std::move(entry));
    }
    return state->count;
}

std::int32_t SelDeleteLayerSelected(MapDatabase& db, std::uint32_t layerAndOrder)
{
    const LayerId layer{static_cast<std::int16_t>(layerAndOrder & 0xFFFF)};
    const std::uint16_t high = static_cast<std::uint16_t>(layerAndOrder >> 16);
    const IndexId index = high == 0xFFFF ? kNoIndexOrder : IndexId{high};
    const DlgListGuard list(LyrListCreate(db, layer, 0));
    if (!list.get())
        return -1;
    return SelDeleteSelected(db, list.get(), index);
}
