// The single undo slot; see undo.h for the protocol.
//
// A handler runs on the entry taken out of the slot: the edits it makes to undo or redo may discard
// the slot as every edit does, and that must neither destroy the running handler nor lose the
// entry. The entry goes back afterwards unless the handler installed a new one.
#include "sys/undo.h"

#include "qel/error.h"

#include <utility>

namespace {

UndoEntry slot;

bool SlotFull()
{
    return slot.kind != UndoKind::None;
}

int Misuse()
{
    ErrSet(ErrorCode{kErrUndoMisuse});
    return -1;
}

} // namespace

std::int16_t UndoDiscard()
{
    if (!SlotFull())
        return 0;
    UndoEntry entry = std::exchange(slot, UndoEntry{});
    entry.op = UndoOp::Discard;
    return entry.handler(entry);
}

int UndoPush(UndoEntry entry)
{
    if (UndoDiscard() != 0)
        return -1;
    if (entry.kind == UndoKind::None || !entry.handler)
        return Misuse();
    entry.op = UndoOp::Undo;
    slot = std::move(entry);
    return 0;
}

std::int16_t UndoRun(UndoOp op)
{
    if (!SlotFull() || !slot.handler || op == UndoOp::Discard || slot.op != op)
        return static_cast<std::int16_t>(Misuse());
    UndoEntry entry = std::exchange(slot, UndoEntry{});
    const std::int16_t result = entry.handler(entry);
    entry.op = op == UndoOp::Undo ? UndoOp::Redo : UndoOp::Undo;
    if (SlotFull()) {
        entry.op = UndoOp::Discard;
        entry.handler(entry);
    } else {
        slot = std::move(entry);
    }
    return result;
}

UndoOp UndoGetOp()
{
    return SlotFull() ? slot.op : UndoOp::Undo;
}

UndoKind UndoGetKind(UndoOp op)
{
    return SlotFull() && slot.op == op ? slot.kind : UndoKind::None;
}

void UndoReset()
{
    slot = UndoEntry{};
}

void UndoShutdown()
{
    UndoDiscard();
}
