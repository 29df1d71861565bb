// Selection undo, change notification and the extent of flagged records.
//
// Invariants: the live selection never leaves SelectionFlag; a saved bit is reserved for exactly
// as long as its undo block exists (in an undo entry or between SelBeginUndo and SelEndUndo).
#include "select/undo.h"

#include "db/database.h"
#include "db/values.h"
#include "display/layers.h"
#include "geometry/mapgeom.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "messages/select.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/query.h"
#include "selint.h"
#include "sys/syserror.h"
#include "sys/undo.h"

#include <any>
#include <memory>

namespace {

/// Reports that the selection could not be saved for undo: error 41364 with message 24576, shown
/// at once. True when the user cancelled.
bool ReportNoUndo()
{
    // Setting kErrNone first drops an error that was pending, so the flush shows the failed save
    // and not an earlier fault.
    ErrSet(kErrNone);
    ErrSet(kErrOutOfMemory, MsgText(kMsgSelUndoMemory), ErrArgKind::Text);
    return ErrFlush() == ErrBoxAnswer::Cancel;
}

/// The undo slot's handler of selection changes: undo and redo exchange the live and the saved
/// selection, discard gives the saved bit back.
std::int16_t SSELECTUNDOHANDLER(UndoEntry& entry)
{
    // The pointer form of any_cast gives null for another type instead of throwing, so the test
    // below catches both a foreign payload and an empty block.
    auto* block = std::any_cast<std::shared_ptr<SelUndoBlock>>(&entry.data);
    MapDatabase* db = DbCurrentDatabase();
    if (block == nullptr || !*block) {
        ErrSet(kErrInternal, std::string("seldel"), ErrArgKind::Text);
        return -1;
    }
    SelUndoBlock& b = **block;
    // Discard is handled before the database is required: the layer list must be freed even when
    // no database is open, and then just the bit's release is skipped.
    if (entry.op == UndoOp::Discard) {
        if (b.layers)
            DlgListFree(b.layers);
        // Clearing the handle here and the bit below makes a second discard of the same block do
        // nothing.
        b.layers = {};
        if (db != nullptr && b.saved != 0)
            FlgReleaseBit(*db, b.saved);
        b.saved = 0;
        return 0;
    }
    if (db == nullptr)
        return -1;
    // A swap is its own inverse. After an undo the saved bit holds the selection that was undone,
    // so the next call, a redo, brings it back with the same line.
    FlgSwapBits(*db, SelectionFlag, b.saved);
    // The page's highlight follows the exchanged selection, as it follows every other change.
    SelShowChangedSelection(*db);
    SelNotifyChange(*db, WindowHandle{}, b.layers, LayerId{}, AppEvent::SelectionOfListChanged, -1, -1, 0);
    return 0;
}

} // namespace

// Returns 1 when the change may go on and 0 when it may not. A result of 1 with an empty `out`
// means that the user agreed to go on without undo.
int SelBeginUndo(MapDatabase& db, DlgListHandle layers, int listFlags, SelUndoHandle& out)
{
    out.reset();
    if (!layers)
        return 0;
    auto block = std::make_unique<SelUndoBlock>();
    block->layers = LyrListCopy(db, layers, listFlags);
    // The bit is requested only after the list was copied, so a zero in `saved` stands for either
    // failure and one test below handles both.
    block->saved = block->layers ? FlgAllocBit(db) : 0;
    block->live = SelectionFlag;
    if (block->saved == 0) {
        if (block->layers)
            DlgListFree(block->layers);
        if (ReportNoUndo())
            return 0;
        // The change goes ahead unsaved, so the existing undo entry is dropped. `out` stays empty,
        // which SelEndUndo takes as nothing to push or restore.
        UndoDiscard();
        return 1;
    }
    // From here the saved bit holds the selection as it was, while the caller changes the live
    // one.
    FlgCombineAll(db, block->saved, kCombineCopy, SelectionFlag);
    out = std::move(block);
    return 1;
}

// Takes over the block. Status 0 hands it to the undo slot and returns 1; another status puts the
// old selection back, frees list and bit, and returns 0.
int SelEndUndo(MapDatabase& db, int status, SelUndoHandle block)
{
    if (!block)
        return 1;
    if (status == 0) {
        UndoEntry entry;
        entry.kind = UndoKind::SelectionChange;
        // std::any needs a copyable value, so the block passes from unique to shared ownership.
        // The type must match the handler's any_cast exactly.
        entry.data = std::shared_ptr<SelUndoBlock>(block.release());
        entry.handler = SSELECTUNDOHANDLER;
        UndoPush(std::move(entry));
        return 1;
    }
    // The copy back must precede the release of the bit, because a released bit may be reserved
    // again and overwritten.
    FlgCombineAll(db, SelectionFlag, kCombineCopy, block->saved);
    if (block->layers)
        DlgListFree(block->layers);
    FlgReleaseBit(db, block->saved);
    block.reset();
    // With kSelStatusReported neither the pending error nor the message about the restored
    // selection is shown.
    if (status != kSelStatusReported) {
        ErrFlush();
        MsgBox(WindowHandle{}, MsgText(kMsgSelRestored), "",
               MsgBoxStyle::Ok | MsgBoxStyle::IconInformation | MsgBoxStyle::TaskModal);
    }
    return 0;
}

void SelNotifyChange(MapDatabase& db, WindowHandle sender, DlgListHandle layers, LayerId layer,
                     AppEvent event, std::int16_t w1, std::int16_t w2, int listFlags)
{
    if (!layers && !layer.Valid())
        return;
    const std::intptr_t words = sel::EventWords(w1, w2);
    switch (event) {
    case AppEvent::SelectionOfListChanged:
    case AppEvent::RecordsDeleted:
    case AppEvent::RecordsRestored: {
        if (layer.Valid()) {
            // The temporary list is freed when the guard leaves scope, so receivers can rely on
            // the handle just for the duration of the send.
            const DlgListGuard one(LyrListCreate(db, layer, 0));
            if (one.get())
                EvtSend(sender, event, one.get().value, words);
        } else if (listFlags != 0) {
            const DlgListGuard copy(LyrListCopy(db, layers, listFlags));
            if (copy.get())
                EvtSend(sender, event, copy.get().value, words);
        } else {
            EvtSend(sender, event, layers.value, words);
        }
        return;
    }
    case AppEvent::SelectionOfLayerChanged:
        if (layer.Valid()) {
            EvtSend(sender, event, layer.value, words);
            return;
        }
        // Without a single layer the event goes out once per layer of the list, since its
        // parameter holds one layer and not a list.
        for (LayerId each : sel::ListLayers(db, layers, listFlags))
            EvtSend(sender, event, each.value, words);
        return;
    default:
        return;
    }
}

std::int32_t SelGetFlagExtent(MapDatabase& db, MapRect& out, std::uint16_t bit, DlgListHandle layers)
{
    out = kEmptyRect;
    // The guard owns a list only when the caller passed none, so a caller's list is not freed
    // here.
    DlgListGuard own(layers ? DlgListHandle{} : LyrListCreate(db, LayerId{}, sel::kVisibleFeatureLayers));
    const DlgListHandle list = layers ? layers : own.get();
    if (!list)
        return -1;
    MapRect running = kEmptyRect;
    std::int32_t count = 0;
    const std::int32_t result =
        sel::WalkWithBits(db, list, 0, bit, [&](MapDatabase& d, FeatureHandle h) -> std::int32_t {
            MapRect rect;
            const int read = sel::ReadRect(d, h, rect);
            // A blank location is skipped and not counted; another nonzero status stops the walk
            // and makes the result -1, with `out` left at kEmptyRect.
            if (read == kValueBlank)
                return 0;
            if (read != 0)
                return -1;
            CrdRectUnion(running, rect);
            ++count;
            return 0;
        });
    if (result != 0)
        return -1;
    out = running;
    return count;
}

std::int32_t SelGetSelectedExtent(MapDatabase& db, MapRect& out)
{
    return SelGetFlagExtent(db, out, SelectionFlag, {});
}
