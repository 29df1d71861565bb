// The map database's notification hook and its batch state.
#include "shell/dbhook.h"

#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dlglist.h"
#include "sys/events.h"

namespace {

/// What a batch has seen, replayed at its end.
enum DeferredBits : std::uint16_t
{
    kDeferLayerSet = 1,
    kDeferLayerData = 2,
    kDeferColumns = 8,
    kDeferAdded = 16,
};

struct BatchState
{
    // Depth of open batches; only the outermost begin clears the collected data, and only its end
    // replays it.
    int nesting = 0;
    std::uint16_t deferred = 0;
    LayerId featureLayer; // the last changed Region, Line or Point layer
    LayerId tableLayer;   // the last changed Dpoint or Notype layer
    DlgListHandle columns;
    std::intptr_t columnsValue = 0;
    DlgListHandle added;
    // Needed because nesting is already 0 during the replay; AppIsNotifyBatchOpen would otherwise
    // report no batch.
    bool replayingAdded = false; // the batch's added layers are being announced
};

BatchState& State()
{
    static BatchState state;
    return state;
}

void FreeList(DlgListHandle& list)
{
    if (list)
        DlgListFree(list);
    // Clearing the handle makes a repeated call do nothing.
    list = {};
}

void ClearBatch(BatchState& state)
{
    // Leaves nesting alone; callers that start afresh set it themselves.
    state.deferred = 0;
    state.featureLayer = kNoLayer;
    state.tableLayer = kNoLayer;
    FreeList(state.columns);
    state.columnsValue = 0;
    FreeList(state.added);
}

LayerId LayerOf(std::intptr_t p1)
{
    // The low 16 bits are read as signed, so 0xFFFF gives layer -1.
    return LayerId{static_cast<std::int16_t>(p1 & 0xFFFF)};
}

/// Keeps the layer in the slot of its class; layers of other types are dropped.
void DeferLayerData(MapDatabase& db, BatchState& state, LayerId layer)
{
    // Each slot keeps only the latest layer: changes to Region layers 3 and then 5 replay as 5
    // alone. The bit is set even when the type fits neither slot, so Replay also tests each slot
    // with Valid.
    state.deferred |= kDeferLayerData;
    switch (LyrGetType(db, layer)) {
    case static_cast<int>(LayerType::Region):
    case static_cast<int>(LayerType::Line):
    case static_cast<int>(LayerType::Point):
        state.featureLayer = layer;
        break;
    case static_cast<int>(LayerType::Dpoint):
    case static_cast<int>(LayerType::Notype):
        state.tableLayer = layer;
        break;
    default:
        break;
    }
}

/// Merges the layers of a list into the added-layers list; stops when a list cannot be made.
void MergeAdded(MapDatabase& db, BatchState& state, DlgListHandle layers)
{
    for (int row = LyrListNextItem(db, layers, -1, 0); row >= 0; row = LyrListNextItem(db, layers, row, 0)) {
        const LayerId layer = LyrListItemLayer(db, layers, row);
        if (!state.added) {
            state.added = LyrListCreate(db, layer, 0);
            if (!state.added)
                return;
            // Set only once the list exists, so Replay can rely on a list whenever the bit is on.
            state.deferred |= kDeferAdded;
        } else if (LyrListFindLayer(db, state.added, layer, 0) < 0) {
            LyrListAddRow(db, state.added, layer);
        }
    }
}

/// Layers removed during a batch: those added in it are forgotten, the others reported at once.
void RemoveDuringBatch(MapDatabase& db, BatchState& state, DlgListHandle layers, std::intptr_t p2)
{
    for (int row = LyrListNextItem(db, layers, -1, 0); row >= 0; row = LyrListNextItem(db, layers, row, 0)) {
        const LayerId layer = LyrListItemLayer(db, layers, row);
        // Without a list, -2 stands in for a row; any negative value means the layer was not added
        // in this batch.
        const int addedRow = state.added ? LyrListFindLayer(db, state.added, layer, 0) : -2;
        // An add and a removal within one batch cancel out and neither is reported. With 4 and 7
        // added, removing 4 leaves 7 for the replay, while removing 9 is reported at once.
        if (addedRow >= 0) {
            DlgListDeleteRow(state.added, addedRow);
            const std::optional<DlgListSize> size = DlgListCounts(state.added);
            // Once the last row is gone the bit goes too, so no empty list is announced.
            if (!size || size->rows == 0) {
                FreeList(state.added);
                state.deferred &= static_cast<std::uint16_t>(~kDeferAdded);
            }
            continue;
        }
        DlgListHandle one = LyrListCreate(db, layer, 0);
        if (!one)
            return;
        EvtSend({}, AppEvent::LayersRemoved, static_cast<std::intptr_t>(one.value), p2);
        // The list lives only for the send, so a receiver must copy what it wants to keep.
        DlgListFree(one);
    }
}

/// Sends what the outermost batch collected, then posts the batch-over event.
void Replay(MapDatabase& db, BatchState& state, std::intptr_t p3)
{
    // The batch is closed by now, so the calls back into SSDBNOTIFYCALLBACK take the branches that
    // send events instead of deferring again. The order is layer data, columns, layer set, then
    // added layers.
    if (state.deferred & kDeferLayerData) {
        for (const LayerId layer : {state.featureLayer, state.tableLayer})
            if (layer.Valid())
                SSDBNOTIFYCALLBACK(db, NotifyKind::LayerLink, layer.value, 0, p3);
    }
    if (state.deferred & kDeferColumns) {
        SSDBNOTIFYCALLBACK(db, NotifyKind::FileLayers, static_cast<std::intptr_t>(state.columns.value),
                           state.columnsValue, p3);
        FreeList(state.columns);
    }
    // Sent after every batch, whatever it collected.
    SSDBNOTIFYCALLBACK(db, NotifyKind::LinksChanged, 0, 0, p3);
    if (state.deferred & kDeferAdded) {
        // The layers a batch added are announced after it as part of it: whoever keeps its own
        // choice of layers (the active layers) made it at the layer-set change above.
        state.replayingAdded = true;
        SSDBNOTIFYCALLBACK(db, NotifyKind::LayerCreated, static_cast<std::intptr_t>(state.added.value), 0,
                           p3);
        state.replayingAdded = false;
        FreeList(state.added);
    }
    state.deferred = 0;
    // The frame filter in the command code refreshes all menu items on this event.
    EvtPost({}, AppEvent::BatchOver);
}

DlgListHandle ListOf(std::intptr_t p)
{
    return DlgListHandle{static_cast<std::uint32_t>(p)};
}

} // namespace

std::int32_t SSDBNOTIFYCALLBACK(MapDatabase& db, NotifyKind kind, std::intptr_t p1, std::intptr_t p2,
                                std::intptr_t p3)
{
    BatchState& state = State();
    // Taken before the switch; the two batch cases change nesting and test it directly.
    const bool inBatch = state.nesting > 0;
    switch (kind) {
    case NotifyKind::BatchBegin:
        if (++state.nesting == 1) {
            // Old data is cleared before BatchBegins goes out, so anything deferred while it is
            // handled is kept.
            ClearBatch(state);
            EvtSend({}, AppEvent::BatchBegins);
        }
        return 0;
    case NotifyKind::BatchEnd:
        // An inner end only lowers the depth: from 2 to 1 it returns here, from 1 to 0 it goes on
        // to the replay.
        if (state.nesting > 0 && --state.nesting > 0)
            return 0;
        Replay(db, state, p3);
        return 0;
    case NotifyKind::LinksChanged:
    case NotifyKind::TableRole:
        if (inBatch)
            state.deferred |= kDeferLayerSet;
        else
            EvtSend({}, AppEvent::LayerSetChanged);
        return 0;
    case NotifyKind::LayerLink:
        if (inBatch)
            DeferLayerData(db, state, LayerOf(p1));
        else if (LyrIsValid(db, LayerOf(p1)))
            EvtSend({}, AppEvent::LayerAggregated, LayerOf(p1).value, 0);
        return 0;
    case NotifyKind::FileLayers:
        if (!inBatch) {
            EvtSend({}, AppEvent::RecordsRestored, p1, p2);
            return 0;
        }
        // Only the last list of a batch survives. It is copied because it has to last until the
        // replay, beyond this call.
        FreeList(state.columns);
        state.columns = DlgListCopy(ListOf(p1));
        state.columnsValue = p2;
        state.deferred |= kDeferColumns;
        return 0;
    case NotifyKind::LayerCreated:
        if (inBatch)
            MergeAdded(db, state, ListOf(p1));
        else
            EvtSend({}, AppEvent::LayersAdded, p1, p2);
        return 0;
    case NotifyKind::LayerDeleting:
        if (inBatch)
            RemoveDuringBatch(db, state, ListOf(p1), p2);
        else
            EvtSend({}, AppEvent::LayersRemoved, p1, p2);
        return 0;
    case NotifyKind::StructureApplied:
        // Inside a batch nothing is sent or kept for the replay.
        if (!inBatch)
            EvtSend({}, AppEvent::ColumnOrderChanged, p1, p2);
        return 0;
    }
    // Kinds without a case give -1; the handled ones return 0, whether sent or deferred.
    return -1;
}

int AppInstallDbHook(MapDatabase& db)
{
    BatchState& state = State();
    // Starts with no batch open, so a depth left from earlier use cannot make new notifications
    // wait.
    state.nesting = 0;
    ClearBatch(state);
    return DbSetNotifyHook(
        db,
        [](MapDatabase& database, NotifyKind kind, std::intptr_t p1, std::intptr_t p2, std::intptr_t p3) {
            return SSDBNOTIFYCALLBACK(database, kind, p1, p2, p3);
        },
        0);
}

int AppRemoveDbHook(MapDatabase&)
{
    BatchState& state = State();
    state.nesting = 0;
    ClearBatch(state);
    return 0;
}

bool AppIsNotifyBatchOpen()
{
    // Stays true while a finished batch's added layers are announced, so receivers treat them as
    // part of the batch.
    return State().nesting > 0 || State().replayingAdded;
}
