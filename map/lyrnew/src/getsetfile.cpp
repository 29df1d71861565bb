// The layer properties that ask the layer's file: record counts, the current index and batches.
#include "bfnew/gfengine.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "lyrint.h"
#include "lyrnew/props.h"
#include "sys/syserror.h"

using namespace lyr;

namespace {

// Resolves a layer to the file behind it and answers from there. The engine counts the records of
// a geographic file; for other files the count comes from the file attributes and the key index.
// LyrCurrentOrder builds on LyrGetIndex and turns its failure into index 0, while the batch calls
// first look up the layer's file number.
constexpr const char* kModule = "f_getset";

GeoFileHandle GeoHandle(const FileSlot& slot)
{
    return GeoFileHandle{slot.engine};
}

} // namespace

int LyrCountRecords(MapDatabase& db, LayerId id, std::int32_t& total, std::int32_t* deleted)
{
    LOCK_OR_WARN(layer, db, id, Access::Read, kDbFailed);
    total = 0;
    if (deleted)
        *deleted = 0;
    if (!layer->file)
        return kDbFailed;
    FileSlot& slot = *layer->file;
    if (SlotKind(slot) == kKindGeo) {
        // The engine writes both counts, so a local takes the deleted one in case the caller
        // passed no pointer.
        std::int32_t gone = 0;
        if (!db.geo || BfRecordCounts(*db.geo, GeoHandle(slot), id, total, gone) < 0) {
            ErrSet(kErrTableNotOpen, slot.engine, ErrArgKind::Long);
            return kDbFailed;
        }
        if (deleted)
            *deleted = gone;
        return kDbOk;
    }
    FileProp records;
    if (DbGetFileProp(db, slot.Handle(), FileAttribute::Records, records, sizeof(std::int32_t)) < 0)
        return kDbFailed;
    total = records.number;
    if (deleted) {
        // Deleted records are those without an entry in the key index: 100 records with 97 keys
        // give 3. If the index cannot be counted, 0 is reported and the call still succeeds.
        const std::int32_t keys = DbCountByIndex(db, id, IndexId::Of(slot.Handle(), kIdxSlotKey));
        *deleted = keys >= 0 ? total - keys : 0;
    }
    return kDbOk;
}

int LyrGetIndex(MapDatabase& db, LayerId id)
{
    const LayerLock layer(db, id, Access::Read);
    if (!layer)
        return kDbFailed;
    const IndexId index{layer->currentIndex};
    // The stored index number is checked on each call, so one whose index is gone gives kDbFailed.
    return DbIndexExists(db, index) ? index.value : kDbFailed;
}

IndexId LyrCurrentOrder(MapDatabase& db, LayerId id)
{
    const int index = LyrGetIndex(db, id);
    return index >= 0 ? IndexId{index} : IndexId{0};
}

int LyrBeginBatch(MapDatabase& db, LayerId id, std::int32_t count, int flag)
{
    if (count < 0 || count > kBatchCountMax) {
        ErrSet(kErrBadArgument, count, ErrArgKind::Long);
        return kDbFailed;
    }
    const int file = LyrGetFileNo(db, id);
    return static_cast<int>(DbBeginBatch(db, FileHandle{file}, count, flag));
}

int LyrEndBatch(MapDatabase& db, LayerId id, int flags)
{
    const int file = LyrGetFileNo(db, id);
    return static_cast<int>(DbEndBatch(db, FileHandle{file}, flags));
}
