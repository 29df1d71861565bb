// The flag operations that walk records: bulk changes, combines, counts and the synchronisation of
// a linked table, over lists of layers (see flags.h).
//
// Every walk carries a record-set flag test, so that it visits only the records whose cells can
// matter (the flag store's scan, not a read of every record), and changes go through
// FlgChangeRecord so that twins follow.
#include "db/recordset.h"
#include "db/walk.h"
#include "lyrint.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "platform/numparse.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <messages/flags.h>

using namespace lyr;

namespace {

/// False (error 32887) when the database has no flag store.
bool HaveStore(MapDatabase& db)
{
    if (!db.flags)
        ErrSet(kErrNoFlagStore);
    return db.flags != nullptr;
}

/// Every layer a list of all layers takes.
constexpr std::uint16_t kAllLayersMask = static_cast<std::uint16_t>(~LayerKindMask::kOneLayer);
constexpr int kIteratorFlagBits = kWalkListFlags;

/// A layer list made here and freed with the scope; a caller's list is only borrowed.
class ListScope
{
public:
    ListScope(DlgListHandle list, bool owned) : list_(list), owned_(owned) {}
    ~ListScope()
    {
        if (owned_ && list_)
            DlgListFree(list_);
    }
    ListScope(const ListScope&) = delete;
    ListScope& operator=(const ListScope&) = delete;
    DlgListHandle get() const { return list_; }

private:
    DlgListHandle list_;
    bool owned_;
};

/// Walks the live records of the list that pass the flag test and calls the callback on each.
std::int32_t WalkFlagged(MapDatabase& db, DlgListHandle list, std::uint16_t mask, std::uint16_t value,
                         int mode, int iteratorFlags, const WalkCallback& callback)
{
    DbRecordSetGuard set(db);
    DbRecordSetDeleted(db, set.get(), 0);
    if (mask != 0 && DbRecordSetFlagTest(db, set.get(), mask, value, static_cast<std::int16_t>(mode)) != 0)
        return kDbFailed;
    return DbForEachRecord(db, nullptr, IndexId{0}, iteratorFlags & kIteratorFlagBits, list, set.get(),
                           callback);
}

std::uint16_t Cell(MapDatabase& db, FeatureHandle h)
{
    std::uint16_t cell = 0;
    FlgGetRecord(db, h, 0xFFFF, cell);
    return cell;
}

bool Apply(int op, bool target, bool source, bool& out)
{
    switch (op) {
    case kCombineCopy:
        out = source;
        return true;
    case kCombineNot:
        out = !source;
        return true;
    case kCombineAnd:
        out = target && source;
        return true;
    case kCombineOr:
        out = target || source;
        return true;
    case kCombineXor:
        out = target != source;
        return true;
    case kCombineAndNot:
        out = target && !source;
        return true;
    default:
        return false;
    }
}

/// Combines one record's source bit into its target bit; -1 for an unknown op.
std::int32_t CombineRecord(MapDatabase& db, FeatureHandle h, std::uint16_t target, int op,
                           std::uint16_t source)
{
    const std::uint16_t cell = Cell(db, h);
    bool result = false;
    if (!Apply(op, (cell & target) != 0, (cell & source) != 0, result))
        return kDbFailed;
    FlgChangeRecord(db, h, target, result ? target : 0);
    return kDbOk;
}

std::int32_t SyncThreshold()
{
    return NumParsePrefix<std::int32_t>(MsgText(kMsgFlagSyncThreshold)).value_or(0);
}

/// The largest counter of the bits in the layer's own file.
std::int32_t LargestCounter(MapDatabase& db, LayerId layer, std::uint16_t bits)
{
    const LayerRecord* r = LyrPeek(db, layer);
    const FlagArray* a = r && r->file ? FlgArrayOf(db, SlotNumber(*r->file)) : nullptr;
    std::int32_t largest = 0;
    for (int i = 0; a && i < kFlagBits; ++i)
        if (bits & (1u << i))
            largest = std::max(largest, a->counters[static_cast<std::size_t>(i)]);
    return largest;
}

} // namespace

int FlgChangeAll(MapDatabase& db, DlgListHandle layers, std::uint16_t clear, std::uint16_t set,
                 int iteratorFlags)
{
    if (!HaveStore(db))
        return kDbFailed;
    if (!layers)
        return FlgChangeAll(db, clear, set);
    const std::uint16_t mask = clear | set;
    return WalkFlagged(db, layers, mask, set, kFlagTestDiffers, iteratorFlags,
                       [clear, set](MapDatabase& d, FeatureHandle h) {
                           FlgChangeRecord(d, h, clear, set);
                           return 0;
                       });
}

int FlgChangeLayer(MapDatabase& db, LayerId layer, std::uint16_t clear, std::uint16_t set)
{
    const ListScope list(LyrListCreate(db, layer, 0), true);
    if (!list.get())
        return kDbFailed;
    return FlgChangeAll(db, list.get(), clear, set, 0);
}

int FlgCombineLayers(MapDatabase& db, DlgListHandle layers, std::uint16_t target, int op,
                     std::uint16_t source, int iteratorFlags)
{
    if (!layers)
        return FlgCombineAll(db, target, op, source);
    if (op == kCombineCopy) {
        if (const int r = FlgChangeAll(db, layers, target, 0, iteratorFlags); r != 0)
            return r;
        op = kCombineOr;
    } else if (op == kCombineNot && source != target) {
        if (const int r = FlgChangeAll(db, layers, 0, target, iteratorFlags); r != 0)
            return r;
        op = kCombineAndNot;
    }
    // Every record of the list is offered, unchanged ones too, so that their twins follow.
    return WalkFlagged(db, layers, 0, 0, 0, iteratorFlags, [=](MapDatabase& d, FeatureHandle h) {
        return CombineRecord(d, h, target, op, source);
    });
}

std::int32_t FlgCountRecords(MapDatabase& db, DlgListHandle layers, std::uint16_t mask, std::uint16_t value,
                             int flags)
{
    if (!HaveStore(db))
        return kDbFailed;
    const std::int32_t limit = (flags & kCountStopFirst) ? 1 : (flags & kCountStopSecond) ? 2 : 0;
    if (!layers && (mask & value) == mask) {
        if (std::has_single_bit(mask)) {
            const std::int32_t n = FlgCountBit(db, kFlagKindAll, mask);
            return limit > 0 ? std::min(n, limit) : n;
        }
        if (FlgMayMatch(db, mask, value, kFlagTestEqual) == 0)
            return 0;
    }
    const ListScope list(layers ? layers : LyrListCreate(db, kNoLayer, kAllLayersMask), !layers);
    if (!list.get())
        return kDbFailed;
    std::int32_t count = 0;
    const std::int32_t r =
        WalkFlagged(db, list.get(), mask, value, kFlagTestEqual, flags, [&](MapDatabase&, FeatureHandle) {
            ++count;
            return limit > 0 && count >= limit ? 1 : 0;
        });
    return r < 0 ? kDbFailed : count;
}

std::int32_t FlgCountLayer(MapDatabase& db, LayerId layer, std::uint16_t mask, std::uint16_t value)
{
    const ListScope list(LyrListCreate(db, layer, 0), true);
    if (!list.get())
        return kDbFailed;
    return FlgCountRecords(db, list.get(), mask, value, 0);
}

int FlgSyncLayers(MapDatabase& db, DlgListHandle layers)
{
    if (!HaveStore(db))
        return kDbFailed;
    const std::uint16_t m = db.flags->syncMask & db.flags->inUse;
    if (m == 0)
        return kDbOk;
    std::int32_t total = 0;
    for (int row = LyrListNextItem(db, layers, -1, 0); row >= 0; row = LyrListNextItem(db, layers, row, 0)) {
        const LayerId layer = LyrListItemLayer(db, layers, row);
        const LayerId table = LyrTablePart(db, layer);
        if (const LayerRecord* t = table.Valid() ? LyrPeek(db, table) : nullptr; t && t->file)
            FlgFileFill(db, SlotNumber(*t->file), m, false);
        total += LargestCounter(db, layer, m);
    }
    if (total <= 0)
        return kDbOk;
    const auto walk = [&db, layers, m] {
        return WalkFlagged(db, layers, m, 0, kFlagTestDiffers, 0, [m](MapDatabase& d, FeatureHandle h) {
            const std::uint16_t own = Cell(d, h) & m;
            FlgChangeRecord(d, h, static_cast<std::uint16_t>(m & ~own), own);
            return 0;
        });
    };
    if (total < SyncThreshold())
        return walk();
    return ProgRunTitled(MsgText(kMsgFlagSyncTitle), 0, ProgFlags::None, [&] { return RunResult{walk()}; })
        .value;
}

int FlgSyncLayer(MapDatabase& db, LayerId layer)
{
    const ListScope list(LyrListCreate(db, layer, 0), true);
    if (!list.get())
        return kDbFailed;
    return FlgSyncLayers(db, list.get());
}
