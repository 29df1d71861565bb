// Positioning through an index (see seek.h).
#include "db/seek.h"

#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/partner.h"
#include "db/walk.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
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
    ErrSet(ErrorCode{kErrIndexMissing}, file.path, ErrArgKind::FileName);
    return false;
}

/// The geographic engine's stepping by the key type of the slot.
Found RecGeoSeekKey(MapDatabase& db, LayerId layer, const FileSlot& file, int slot, std::int32_t count,
                    int mode, std::int32_t& record)
{
    if (slot == kIdxSlotOrder)
        slot = file.currentIndex < 0 ? kIdxSlotOrder : file.currentIndex;
    const IndexSlot& ix = file.indexes[static_cast<std::size_t>(slot)];
    const int type = slot == kIdxSlotOrder ? kGeoKeyPosition : ix.handle & 0xFF;
    if (ix.handle < 0 || type == kGeoKeyRectangle || type > kLastGeoKeyType)
        return Found::Failed;
    if (!OrderSound(file, slot))
        return Found::Failed;
    const bool errorBefore = ErrCodeFull().IsError();
    const std::int32_t r = BfFindByKey(*db.geo, GeoFileHandle{file.engine}, type, layer, count, mode);
    record = r >= 0 ? (r & ~kGeoSecondNameBit) : r;
    return DbFoundOfEngine(r, errorBefore);
}

/// The table's stepping in the slot's order, which stays selected only for the step.
Found RecSeekTable(const FileSlot& file, int slot, std::int32_t count, int mode, std::int32_t& record)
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
    const bool errorBefore = ErrCodeFull().IsError();
    // A skip past an end answers kDbfMoveFailed as a failure does, but leaves no error.
    const std::int32_t r = DbfPosition(table, count, static_cast<std::int16_t>(mode));
    DbfSelectOrder(table, OrderHandle{static_cast<std::uint16_t>(table.value | before.Order())});
    if (r >= 0) {
        record = r;
        return Found::Record;
    }
    return r == kDbfMoveFailed ? DbFoundOfEngine(r, errorBefore) : Found::End;
}

} // namespace

namespace {

/// The twin in the other part of a record of a linked pair: kNoTwin when it has none, kNoFeature
/// when it cannot be read (its error pending).
FeatureHandle TwinOf(MapDatabase& db, FeatureHandle record, bool& failed)
{
    const bool errorBefore = ErrCodeFull().IsError();
    const FeatureHandle twin = DbLinkedRecord(db, record);
    failed = !twin.Valid() && !errorBefore && ErrCodeFull().IsError();
    return twin;
}

/// A layer in the order of an index of its linked partner's file: the partner's records in that
/// order, each answered as its twin in this layer. Partner records without a twin are passed over,
/// as a walk of the layer would never reach them.
FeatureHandle SeekThroughPartner(MapDatabase& db, LayerId partner, IndexId index, std::int32_t count,
                                 int mode, FeatureHandle from)
{
    bool failed = false;
    FeatureHandle at, mine;
    if (mode == kSeekFrom) {
        at = TwinOf(db, from, failed);
        if (!at.Valid())
            return kNoFeature;
        mine = from;
    } else {
        // The first (or last) partner record with a twin.
        at = RecSeek(db, partner, index, 0, mode, kNoFeature);
        const int inward = mode == kSeekFirst ? 1 : -1;
        while (at.Valid() && !(mine = TwinOf(db, at, failed)).Valid()) {
            if (failed)
                return kNoFeature;
            at = RecSeek(db, partner, index, inward, kSeekFrom, at);
        }
        if (!at.Valid())
            return at;
    }
    const int direction = count < 0 ? -1 : 1;
    for (std::int32_t owed = count < 0 ? -count : count; owed > 0;) {
        at = RecSeek(db, partner, index, direction, kSeekFrom, at);
        if (!at.Valid())
            return at;
        mine = TwinOf(db, at, failed);
        if (failed)
            return kNoFeature;
        if (mine.Valid())
            --owed;
    }
    // The layer's part stands on the record answered.
    return RecGotoHandle(db, mine) == 0 ? mine : kNoFeature;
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
    if (!file || slot >= kDbIndexSlots)
        return kNoFeature;
    if (index.FileId() != 0 && index.FileId() != file->number) {
        const LayerId partner = LyrGetLinked(db, layer);
        const FileSlot* partnerFile = partner.Valid() ? OwnFile(db, partner) : nullptr;
        if (partnerFile == nullptr || partnerFile->number != index.FileId())
            return kNoFeature;
        return SeekThroughPartner(db, partner, index, count, mode, from);
    }
    // Stepping from a record starts on it.
    if (mode == kSeekFrom && (LyrHandleLayer(db, from) != layer || RecGotoHandle(db, from) != 0))
        return kNoFeature;
    std::int32_t record = -1;
    Found found = Found::Failed;
    if (file->kind == FileKind::Geographic)
        found = RecGeoSeekKey(db, layer, *file, slot, count, mode, record);
    else if (file->kind == FileKind::Table)
        found = RecSeekTable(*file, slot, count, mode, record);
    if (found == Found::Failed)
        return kNoFeature;
    if (found == Found::End)
        return FeatureHandle{kWalkEnd};
    // The record reached becomes the current record of the layer's part.
    const FeatureHandle h = LyrPackHandle(db, layer, RecordNumber{record});
    return h.Valid() && RecGotoHandle(db, h) == 0 ? h : kNoFeature;
}
