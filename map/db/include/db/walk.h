// Record walks: visiting the records of a list of layers one handle at a time, restricted by a
// record set, and positioning through a layer's order.
//
// A step answers a record, or a negative value: kWalkEnd when an index walk has visited every
// layer, -1 when a step failed. A failure is never taken for the end of a layer: an engine error
// during a step leaves its pending error and ends the walk with -1, so a caller that copies what a
// walk yields can tell a short copy from a complete one. A search that finds nothing (-1 with no
// pending error) is an empty layer, not a failure.
//
// Geographic layers and table layers are walked in record order (their position order); every
// row of a table belongs to its one layer.
#pragma once

#include "db/indexes.h"
#include "db/recordset.h"
#include "lyrnew/flags.h"
#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct MapDatabase;

/// The end of an index walk.
inline constexpr std::int32_t kWalkEnd = -4;

/// Flags of DbFirstRecord: which items of the layer list (the list's own filter bits) and whether
/// a key is a wildcard pattern.
inline constexpr int kWalkListFlags = 0x3;
inline constexpr int kWalkPattern = 0x4000;

/// Layers in one list, at most this many.
inline constexpr std::size_t kWalkMaxLayers = 255;

/// The state of one walk, owned by the caller.
struct RecordIterator
{
    int position = -1; // in the layer list; -1 before the first
    IndexId index;
    RecordSetHandle set;
    std::vector<LayerId> layers;
    LayerId layer;        // the layer being walked, none between layers
    RecordNumber current; // the record last handed out in that layer
    bool flagScan = false;
    FlagCursor flags;
};

/// 1 when the record set accepts the record, else 0 (handle 0 accepts all). The tests run in the
/// order flags, deleted mark, expression, callback, and the first rejection decides.
int DbRecordSetTest(MapDatabase& db, RecordSetHandle set, FeatureHandle record);

/// 1 when the record is deleted or cannot be read, else 0.
int DbIsRecordDeleted(MapDatabase& db, FeatureHandle record);

/// 1 when the handle's layer is valid, its record lies within the file and belongs to that layer.
int DbRecordExists(MapDatabase& db, FeatureHandle record);

/// Starts an index walk over the layers (index id low byte 0) and answers its first accepted
/// record; kWalkEnd when there is none, -1 for an empty list, a bad index id, a layer that is not
/// the one file the id names, or a failed step.
FeatureHandle DbWalkByIndex(MapDatabase& db, IndexId index, std::span<const LayerId> layers,
                            RecordSetHandle set, RecordIterator& it);

/// DbWalkByIndex over the items of a layer list that the flags choose. Key-search walks (index id
/// low byte 1 to 12) come with the name index and the table layer: -1.
FeatureHandle DbFirstRecord(MapDatabase& db, const std::string* key, IndexId index, int flags,
                            DlgListHandle list, RecordSetHandle set, RecordIterator& it);

/// The next accepted record; kWalkEnd at the end, -1 when a step failed.
FeatureHandle DbNextRecord(MapDatabase& db, RecordIterator& it);

/// Called for each record: (database, record) -> 0 to go on.
using WalkCallback = std::function<std::int32_t(MapDatabase&, FeatureHandle)>;

/// Walks and calls the callback per record: 0 when the walk ran to its end, the callback's first
/// non-zero result when it stopped it (32769 for Cancel), -1 when the walk could not start or a
/// step failed. A flag test of mode 1 or 3 that no record can pass returns 0 before any record is
/// read.
std::int32_t DbForEachRecord(MapDatabase& db, const std::string* key, IndexId index, int flags,
                             DlgListHandle list, RecordSetHandle set, const WalkCallback& callback);

/// Positions in the layer's order, counting only records the set accepts: mode 0 the first, 2 the
/// last, 1 `count` records from `from` (backwards when negative; a negative `from` starts at the
/// first). The record reached, kWalkEnd when there is none, -1 on failure (message 32877 for
/// another mode).
FeatureHandle DbSeekRecord(MapDatabase& db, LayerId layer, FeatureHandle from, std::int32_t count, int mode,
                           IndexId index, RecordSetHandle set);
