// Flag scans in index order: counting and changing flag bits on exactly the records of a layer that
// pass a flag test and that one of its index orders holds (an index order of a table need not hold
// every row).
//
// A scan reads the order once from its first key to its last and tests each record's cell as it
// passes: no record is sought on its own. Changes go through FlgChangeRecord, so twins follow.
#pragma once

#include "db/indexes.h"
#include "db/walk.h"
#include "sys/ids.h"

#include <cstdint>

struct MapDatabase;

/// A layer and an index order packed into one value: the LayerId in the low word, the index id in
/// the high word.
constexpr std::uint32_t FlgLayerAndOrder(LayerId layer, IndexId index)
{
    return static_cast<std::uint16_t>(layer.value) | (static_cast<std::uint32_t>(index.value) << 16);
}

/// Calls the callback (the protocol of DbForEachRecord) for each live record of the layer that the
/// order holds and whose cell passes the flag test (mask, value, mode 1 to 3 as FlgMatchRecord), in
/// the order's sequence. An order of the other file of a linked pair walks that file's layer. The
/// callback's first non-zero result, 0 at the end, -1 for an index that does not exist, an invalid
/// layer or a failed step of the order.
std::int32_t FlgWalkInOrder(MapDatabase& db, LayerId layer, IndexId index, std::uint16_t mask,
                            std::uint16_t value, int mode, const WalkCallback& callback);

/// The number of such records, or -1; flags kCountStopFirst / kCountStopSecond (flags.h) stop at
/// the first or second.
std::int32_t FlgCountInOrder(MapDatabase& db, std::uint32_t layerAndOrder, std::uint16_t mask,
                             std::uint16_t value, int mode, int flags);

/// Clears and sets bits on the records of the order (a bit in both masks is set), visiting only
/// those that will change. 0 or the failing walk's result.
int FlgChangeInOrder(MapDatabase& db, std::uint32_t layerAndOrder, std::uint16_t clear, std::uint16_t set);
