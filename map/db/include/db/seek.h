// Positioning through an index: the first or the last record of a layer in the order of one of its
// file's indexes, or the record so many steps from another one.
//
// A geographic file steps in the order of the engine's key type of the index slot (0 the position
// order, 1 ID, 2 name, 3 second name, 4 and 6 to 8 phonetic keys); a table in the slot's index
// order (slot 0 the record-number order). The record reached becomes the current record of the
// layer's part, which stands on it. Running off an end is no failure: it answers kWalkEnd, and -1
// is kept for a bad request or an engine error (its error pending).
#pragma once

#include "db/indexes.h"
#include "sys/ids.h"

#include <cstdint>

struct MapDatabase;

/// Modes of RecSeek: the first record, a count of records from a given one, the last record.
inline constexpr int kSeekFirst = 0;
inline constexpr int kSeekFrom = 1;
inline constexpr int kSeekLast = 2;

/// Positions the layer's own part through the index: the first record (mode 0) or the last (2),
/// each then moved on by `count` records, or `count` records from `from` (mode 1; backwards when
/// negative; a negative `from` starts as mode 0). Index slot 0 of a geographic file stands for its
/// current index slot. An index of the file of the layer's linked partner orders the layer by its
/// partner: the partner's records in that order, each as its twin, those without a twin passed
/// over. The handle of the record reached, kWalkEnd past an end, -1 for a layer that cannot be
/// made current, another mode, an index of a file neither the layer nor its partner shows, a slot that
/// holds no order, or a failed step; an index that is missing or marked for rebuilding fails with
/// error 59136.
FeatureHandle RecSeek(MapDatabase& db, LayerId layer, IndexId index, std::int32_t count, int mode,
                      FeatureHandle from);
