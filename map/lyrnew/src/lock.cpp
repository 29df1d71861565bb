// Counted locks on layer records. The count keeps a record in place while it is used and tells
// deletion that someone holds it; it is no mutual exclusion (one thread). While a file rewrite
// pairs a layer's slot with a partner, the outermost lock points the record at the partner and
// the matching unlock points it back.
#include "lyrint.h"
#include "qel/message.h"

#include <messages/lyrnew.h>

using namespace lyr;

LayerRecord* LyrLock(MapDatabase& db, LayerId id, Access access)
{
    LayerStore* store = LyrStore(db);
    if (!store || id.value < 0 || id.value >= kLayerSlots)
        return nullptr;
    LayerRecord* record = Record(*store, id);
    if (!record) {
        ErrSet(kErrNoLayer, MsgText(kMsgNoSuchLayer), ErrArgKind::Text);
        return nullptr;
    }
    if (record->file && SlotPartner(*record->file)) {
        if (record->partnerDepth == 0)
            record->file = SlotPartner(*record->file);
        ++record->partnerDepth;
    }
    ++record->lockCount;
    if (access == Access::Write) {
        record->dirty = 1;
        if (record->file)
            SlotMarkDirty(*record->file);
    }
    return record;
}

int LyrUnlock(MapDatabase& db, LayerId id)
{
    LayerRecord* record = LyrPeek(db, id);
    if (!record)
        return kDbOk;
    if (record->file && SlotPartner(*record->file) && record->partnerDepth > 0) {
        if (--record->partnerDepth == 0)
            record->file = SlotPartner(*record->file);
    }
    if (record->lockCount > 0)
        --record->lockCount;
    return kDbOk;
}

LayerLock::LayerLock(MapDatabase& db, LayerId id, Access access)
    : db_(db), id_(id), record_(LyrLock(db, id, access))
{
}

LayerLock::~LayerLock()
{
    if (record_)
        LyrUnlock(db_, id_);
}
