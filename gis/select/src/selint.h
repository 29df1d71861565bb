// Guards and small helpers shared by the selection routines.
#pragma once

#include "db/access.h"
#include "db/recordset.h"
#include "db/walk.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dlglist.h"
#include "qel/error.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

/// The entry is not complete: a field is still empty.
inline constexpr ErrorCode kErrIncomplete{29186};

namespace sel {

/// Layers of the highlight, extent and delete walks: visible Region, Line, Point and Dpoint layers.
inline constexpr std::uint16_t kVisibleFeatureLayers =
    LayerMask::kRegion | LayerMask::kLine | LayerMask::kPoint | LayerMask::kDpoint | LayerMask::kLinked |
    LayerMask::kNotLinked | LayerMask::kReadOnly | LayerMask::kWritable | LayerMask::kVisible;

/// Announces a batch of changes to the layer's file and ends it (rebuilding the indexes whose
/// upkeep it suspended) at End or at the end of the scope.
class LayerBatch
{
public:
    LayerBatch(MapDatabase& db, LayerId layer, std::int32_t records, int flag) : db_(db), layer_(layer)
    {
        begun_ = LyrBeginBatch(db, layer, records, flag) == 0;
    }
    ~LayerBatch() { End(); }
    LayerBatch(const LayerBatch&) = delete;
    LayerBatch& operator=(const LayerBatch&) = delete;

    /// Ends the batch once; false when the indexes could not be rebuilt (the error is pending).
    bool End()
    {
        if (!begun_)
            return true;
        begun_ = false;
        return LyrEndBatch(db_, layer_, 0) == 0;
    }

private:
    MapDatabase& db_;
    LayerId layer_;
    bool begun_ = false;
};

/// A reserved flag bit given back at the end of the scope unless released to an owner.
class BitGuard
{
public:
    explicit BitGuard(MapDatabase& db) : db_(db), bit_(FlgReserveBit(db)) {}
    ~BitGuard()
    {
        if (bit_ != 0)
            FlgReleaseBit(db_, bit_);
    }
    BitGuard(const BitGuard&) = delete;
    BitGuard& operator=(const BitGuard&) = delete;
    std::uint16_t get() const { return bit_; }
    std::uint16_t release()
    {
        const std::uint16_t b = bit_;
        bit_ = 0;
        return b;
    }

private:
    MapDatabase& db_;
    std::uint16_t bit_;
};

/// The layers of the rows of a list that the iterator flags pass, in row order.
inline std::vector<LayerId> ListLayers(MapDatabase& db, DlgListHandle list, int flags)
{
    std::vector<LayerId> out;
    for (int row = LyrListNextItem(db, list, -1, flags); row >= 0;
         row = LyrListNextItem(db, list, row, flags))
        out.push_back(LyrListItemLayer(db, list, row));
    return out;
}

/// As WalkWithBits below, in the order of an index (record order for an index id of slot 0), by a
/// key for an index that searches one (DbForEachRecord).
inline std::int32_t WalkWithBits(MapDatabase& db, const WalkKey& key, IndexId index, DlgListHandle list,
                                 int flags, std::uint16_t bits, const WalkCallback& callback,
                                 bool withDeleted = false)
{
    const DbRecordSetGuard set(db);
    if (!withDeleted)
        DbRecordSetDeleted(db, set.get(), 0);
    else
        DbRecordSetDeleted(db, set.get(), kDeletedAccepted);
    DbRecordSetFlagTest(db, set.get(), bits, bits, kFlagTestEqual);
    return DbForEachRecord(db, key, index, flags, list, set.get(), callback);
}

/// Walks the records of the listed layers (the rows the flags choose) that have every bit of
/// `bits`, in record order; deleted records are skipped unless `withDeleted`.
inline std::int32_t WalkWithBits(MapDatabase& db, DlgListHandle list, int flags, std::uint16_t bits,
                                 const WalkCallback& callback, bool withDeleted = false)
{
    return WalkWithBits(db, WalkKey{}, IndexId{0}, list, flags, bits, callback, withDeleted);
}

/// The generic record properties read here.
inline constexpr FieldId kPropRect{22};

/// Reads a record's bounding rectangle: 0, -2 when it has none (blank), -1 when it cannot be read.
inline int ReadRect(MapDatabase& db, FeatureHandle record, MapRect& out)
{
    std::array<std::uint8_t, 16> bytes{};
    const int r = DbGetValue(db, record, kPropRect, bytes, 0);
    if (r != 0)
        return r;
    auto word = [&](int i) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[i * 4]) |
                                         static_cast<std::uint32_t>(bytes[i * 4 + 1]) << 8 |
                                         static_cast<std::uint32_t>(bytes[i * 4 + 2]) << 16 |
                                         static_cast<std::uint32_t>(bytes[i * 4 + 3]) << 24);
    };
    out = {word(0), word(1), word(2), word(3)};
    return 0;
}

/// Packs the two caller words of a selection event into its second parameter.
inline std::intptr_t EventWords(std::int16_t w1, std::int16_t w2)
{
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(w1)) |
                                      static_cast<std::uint32_t>(static_cast<std::uint16_t>(w2)) << 16);
}

} // namespace sel
