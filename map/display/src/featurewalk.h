// The walk over the live features of one layer that the theme passes share.
#pragma once

#include "db/database.h"
#include "db/recordset.h"
#include "db/walk.h"

#include <functional>

/// Calls `visit` for every feature of the layer that is not deleted, in record order. 0 when the
/// walk reached the end, the first non-zero result of `visit` (which stops it), or -1 when a step
/// failed.
inline int ThmWalkLayer(MapDatabase& db, LayerId layer, const std::function<int(FeatureHandle)>& visit)
{
    const DbRecordSetGuard live(db);
    DbRecordSetDeleted(db, live.get(), 0);
    RecordIterator it;
    const LayerId layers[] = {layer};
    FeatureHandle h = DbWalkByIndex(db, IndexId{0}, layers, live.get(), it);
    for (; h.Valid(); h = DbNextRecord(db, it))
        if (const int result = visit(h); result != 0)
            return result;
    return h.value == kWalkEnd ? 0 : -1;
}
