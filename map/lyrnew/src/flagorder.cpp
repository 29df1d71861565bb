// Flag scans in index order (see flagorder.h).
//
// A table's index order is read key by key through the table layer; every other order (the
// generic orders and the fixed indexes of a geographic file, which hold every feature of the layer)
// is the layer's record order, walked through the flag store's own scan. Deleted records are in
// no order, as a walk's record set rejects them.
#include "lyrnew/flagorder.h"

#include "db/fileslot.h"
#include "db/walk.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "lyrint.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "qel/error.h"

#include <vector>

using namespace lyr;

namespace {

constexpr std::int32_t kGenericIndexLimit = 256;
constexpr int kSpatialSlot = 5;

std::uint32_t Packed(std::uint16_t mask, std::uint16_t value)
{
    return mask | (static_cast<std::uint32_t>(value) << 16);
}

/// The table order of an index of a table file; none for every other index.
OrderHandle TableOrderOf(MapDatabase& db, LayerId layer, IndexId index)
{
    const LayerRecord* r = LyrPeek(db, layer);
    if (index.value < kGenericIndexLimit || index.Slot() == kSpatialSlot || !r || !r->file ||
        r->file->kind != FileKind::Table || r->file->engine <= 0)
        return {};
    const IndexSlot& slot = r->file->indexes[static_cast<std::size_t>(index.Slot())];
    return slot.handle > 0 ? OrderHandle{static_cast<std::uint16_t>(slot.handle)} : OrderHandle{};
}

/// The rows of the table order that pass the flag test, in key order; false when a step failed.
bool CollectFromOrder(MapDatabase& db, LayerId layer, OrderHandle order, std::uint32_t test, int mode,
                      std::vector<FeatureHandle>& out)
{
    const TableHandle table = order.Table();
    const std::int32_t keys = DbfOrderKeyCount(order);
    if (keys < 0)
        return false;
    const OrderHandle before = DbfSelectOrder(table, order);
    const bool errorBefore = ErrCodeFull().IsError();
    std::int32_t row = DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::First));
    for (std::int32_t visited = 0; row >= 0 && visited < keys; ++visited) {
        const FeatureHandle h = LyrPackHandle(db, layer, RecordNumber{row});
        if (FlgMatchRecord(db, h, test, mode) == 1 && DbfIsDeleted(table) == 0)
            out.push_back(h);
        row = DbfPosition(table, 1, static_cast<std::int16_t>(DbfStart::Current));
    }
    // Running past the last key ends the order; only a move that left an error failed.
    const bool sound = errorBefore || !ErrCodeFull().IsError();
    DbfSelectOrder(table, OrderHandle{static_cast<std::uint16_t>(table.value | before.Order())});
    // The table part no longer stands where record access left it.
    LyrResetCurrentRecord(db, layer);
    return sound;
}

/// The layer's live records that pass the flag test, in record order, from the flag store's scan.
/// A layer without deleted records is not asked about each record.
void CollectInRecordOrder(MapDatabase& db, LayerId layer, std::uint16_t mask, std::uint16_t value, int mode,
                          std::vector<FeatureHandle>& out)
{
    std::int32_t total = 0, deleted = 0;
    const bool mayBeDeleted = LyrCountRecords(db, layer, total, &deleted) < 0 || deleted != 0;
    const char test = mode == kFlagTestEqual ? '=' : mode == kFlagTestDiffers ? '!' : '^';
    FlagCursor cursor;
    for (FeatureHandle h = FlgFindFirst(db, layer, mask, value, test, cursor); h.Valid();
         h = FlgFindNext(db, cursor))
        if (!mayBeDeleted || DbIsRecordDeleted(db, h) == 0)
            out.push_back(h);
}

struct CountBlock
{
    std::int32_t count = 0;
    std::int32_t limit = 0;
};

} // namespace

std::int32_t FlgWalkInOrder(MapDatabase& db, LayerId layer, IndexId index, std::uint16_t mask,
                            std::uint16_t value, int mode, const WalkCallback& callback)
{
    if (!DbIndexExists(db, index) || mode < kFlagTestEqual || mode > kFlagTestOneOf)
        return kDbFailed;
    if (index.value >= kGenericIndexLimit) {
        const LayerRecord* r = LyrPeek(db, layer);
        if (r && r->file && SlotNumber(*r->file) != index.FileId())
            layer = LyrGetLinked(db, layer);
    }
    if (!layer.Valid() || LyrIsValid(db, layer) != 1)
        return kDbFailed;
    std::vector<FeatureHandle> records;
    const std::uint32_t test = Packed(mask, value);
    if (const OrderHandle order = TableOrderOf(db, layer, index)) {
        if (!CollectFromOrder(db, layer, order, test, mode, records))
            return kDbFailed;
    } else {
        CollectInRecordOrder(db, layer, mask, value, mode, records);
    }
    for (const FeatureHandle h : records) {
        // An earlier callback may have changed this record through its twin.
        if (FlgMatchRecord(db, h, test, mode) != 1)
            continue;
        if (const std::int32_t r = callback(db, h); r != 0)
            return r;
    }
    return kDbOk;
}

std::int32_t FlgCountInOrder(MapDatabase& db, std::uint32_t layerAndOrder, std::uint16_t mask,
                             std::uint16_t value, int mode, int flags)
{
    const LayerId layer{static_cast<std::int16_t>(layerAndOrder & 0xFFFF)};
    const IndexId index{static_cast<std::int32_t>(layerAndOrder >> 16)};
    CountBlock block;
    block.limit = (flags & kCountStopFirst) ? 1 : (flags & kCountStopSecond) ? 2 : 0;
    const std::int32_t r =
        FlgWalkInOrder(db, layer, index, mask, value, mode, [&block](MapDatabase&, FeatureHandle) {
            ++block.count;
            return block.limit > 0 && block.count >= block.limit ? 1 : 0;
        });
    return r < 0 ? kDbFailed : block.count;
}

int FlgChangeInOrder(MapDatabase& db, std::uint32_t layerAndOrder, std::uint16_t clear, std::uint16_t set)
{
    const LayerId layer{static_cast<std::int16_t>(layerAndOrder & 0xFFFF)};
    const IndexId index{static_cast<std::int32_t>(layerAndOrder >> 16)};
    // The records of one walk are of one layer and their twins of another, so no change reaches a
    // record still to come: the walk collects them and the change goes to all of them at once.
    std::vector<FeatureHandle> records;
    const auto collect = [&records](MapDatabase&, FeatureHandle h) {
        records.push_back(h);
        return 0;
    };
    const auto change = [&](std::uint16_t mask, std::uint16_t value) {
        records.clear();
        const std::int32_t r = FlgWalkInOrder(db, layer, index, mask, value, kFlagTestDiffers, collect);
        if (r == 0)
            FlgChangeRecords(db, records, clear, set);
        return r;
    };
    const std::uint16_t cleared = clear & static_cast<std::uint16_t>(~set);
    std::int32_t result = 0;
    if (cleared != 0)
        result = change(cleared, 0);
    if (result == 0 && set != 0)
        result = change(set, set);
    return result;
}
