// Positioning through an index (see seek.h).
#include "db/seek.h"

#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/walk.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "messages/walks.h"
#include "qel/error.h"
#include "searchstate.h"

namespace {

constexpr int kLastGeoKeyType = kGeoKeyPhonetic2Alt;

/// The file the layer shows; null when it has none open.
FileSlot* OwnFile(MapDatabase& db, LayerId layer)
{
    LayerLock lock(db, layer);
    if (!lock || !lock->file || lock->file->engine <= 0)
        return nullptr;
    return lock->file;
}

/// Fails with error 59136 when a slot other than the built-in order is missing or stale.
bool OrderSound(const FileSlot& file, int slot)
{
    if (slot == kIdxSlotOrder)
        return true;
    const IndexSlot& ix = file.indexes[static_cast<std::size_t>(slot)];
    if (ix.Has(kIdxPresent) && !ix.Has(kIdxMissing))
        return true;
    ErrSet(ErrorCode{kMsgWalkIndexMissing.value}, file.path, ErrArgKind::FileName);
    return false;
}

/// The geographic engine's stepping by the key type of the slot.
Found SeekGeo(MapDatabase& db, LayerId layer, const FileSlot& file, int slot, std::int32_t count, int mode,
              FeatureHandle from, std::int32_t& record)
{
    if (slot == kIdxSlotOrder)
        slot = file.currentIndex < 0 ? kIdxSlotOrder : file.currentIndex;
    const IndexSlot& ix = file.indexes[static_cast<std::size_t>(slot)];
    const int type = slot == kIdxSlotOrder ? kGeoKeyPosition : ix.handle & 0xFF;
    if (ix.handle < 0 || type == kGeoKeyRectangle || type > kLastGeoKeyType)
        return Found::Failed;
    if (!OrderSound(file, slot))
        return Found::Failed;
    // Stepping from a record starts on it.
    if (mode == kSeekFrom && RecGotoHandle(db, from) != 0)
        return Found::Failed;
    const bool errorBefore = ErrCodeFull().IsError();
    const std::int32_t r = BfFindByKey(*db.geo, GeoFileHandle{file.engine}, type, layer, count, mode);
    record = r >= 0 ? (r & ~kGeoSecondNameBit) : r;
    return DbFoundOfEngine(r, errorBefore);
}

/// The table's stepping in the slot's order, which stays selected only for the step.
Found SeekTable(const FileSlot& file, int slot, std::int32_t count, int mode, FeatureHandle from,
                MapDatabase& db, std::int32_t& record)
{
    const TableHandle table{static_cast<std::uint16_t>(file.engine)};
    OrderHandle order = DbfOrderHandle(table, kDbfRecordOrder);
    if (slot != kIdxSlotOrder) {
        const IndexSlot& ix = file.indexes[static_cast<std::size_t>(slot)];
        if (slot == kIdxSlotSpatial || ix.handle <= 0)
            return Found::Failed;
        if (!OrderSound(file, slot))
            return Found::Failed;
        order = OrderHandle{static_cast<std::uint16_t>(ix.handle)};
    }
    const OrderHandle before = DbfSelectOrder(table, order);
    bool out = false;
    const bool reached =
        mode != kSeekFrom || (DbfGoto(table, LyrHandleRecord(db, from).value, out) != kDbfMoveFailed && !out);
    const bool errorBefore = ErrCodeFull().IsError();
    // A skip past an end answers kDbfMoveFailed as a failure does, but leaves no error.
    const std::int32_t r =
        reached ? DbfPosition(table, count, static_cast<std::int16_t>(mode)) : kDbfMoveFailed;
    DbfSelectOrder(table, OrderHandle{static_cast<std::uint16_t>(table.value | before.Order())});
    if (!reached)
        return Found::Failed;
    if (r >= 0) {
        record = r;
        return Found::Record;
    }
    return r == kDbfMoveFailed ? DbFoundOfEngine(r, errorBefore) : Found::End;
}

} // namespace

FeatureHandle RecSeek(MapDatabase& db, LayerId layer, IndexId index, std::int32_t count, int mode,
                      FeatureHandle from)
{
    if (mode == kSeekFrom && !from.Valid())
        mode = kSeekFirst;
    if (mode < kSeekFirst || mode > kSeekLast || LyrSetCurrent(db, layer) < 0)
        return kNoFeature;
    FileSlot* file = OwnFile(db, layer);
    const int slot = index.Slot();
    if (!file || slot >= kDbIndexSlots || (index.FileId() != 0 && index.FileId() != file->number))
        return kNoFeature;
    if (mode == kSeekFrom && LyrHandleLayer(db, from) != layer)
        return kNoFeature;
    std::int32_t record = -1;
    Found found = Found::Failed;
    if (file->kind == FileKind::Geographic)
        found = SeekGeo(db, layer, *file, slot, count, mode, from, record);
    else if (file->kind == FileKind::Table)
        found = SeekTable(*file, slot, count, mode, from, db, record);
    if (found == Found::Failed)
        return kNoFeature;
    if (found == Found::End)
        return FeatureHandle{kWalkEnd};
    RecSetPartCurrent(db, file->kind == FileKind::Geographic, record);
    return LyrPackHandle(db, layer, RecordNumber{record});
}
