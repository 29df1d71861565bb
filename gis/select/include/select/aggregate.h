// Aggregation by location: summaries of a source layer's columns written into the columns of a
// target layer, for each target feature from the source features that lie in it or near it (by
// each source's representative point), or from the share of each source region's area that lies
// inside a target region.
//
// Distances are miles; the dialog converts the user's unit once. A run discards the undo slot
// before it writes, since an undo entry made earlier would restore stale values.
#pragma once

#include "select/aggmap.h"
#include "sys/ids.h"

#include <cstdint>
#include <memory>

struct MapDatabase;

/// The relation of the two layer types: regions in regions, points in regions, points near points
/// or lines, or none.
enum class AggRelation : std::int16_t
{
    None = 0,
    RegionsInRegions = 102,
    PointsInRegions = 103,
    PointsNear = 104,
};

/// The settings of a run (the dialog's remembered state).
struct AggByLocationJob
{
    LayerId source;
    LayerId target;
    double displayDistance = 0;   // as typed, in the user's distance unit
    double distance = 0;          // miles (from displayDistance when checked), for points near targets
    std::int16_t byArea = 0;      // share by area (both layers regions)
    std::int16_t nearestOnly = 0; // each source to its nearest matching target only
    std::int16_t sourceSelectedOnly = 0;
    std::int16_t targetSelectedOnly = 0;
    FieldId countColumn;       // receives the number of sources; none: invalid
    std::int16_t relation = 0; // AggRelation
    char unitName[16] = {};    // the distance unit's name, shown beside the distance
};

AggRelation AggRelationOf(int sourceType, int targetType);

/// The checks of OK, in order, with the map they build: 0 and the map, or the message number that
/// refuses the settings (relation, selections, no memory, no column and no count column).
int AggValidate(MapDatabase& db, AggByLocationJob& job, std::unique_ptr<AggColumnMap>& map);

/// The worker: matches, accumulates and writes. 0, 32769 when cancelled, or a failure code. No
/// match by position shows "There were no matching features to aggregate from." and writes
/// nothing.
int AggRunJob(MapDatabase& db, const AggByLocationJob& job, AggColumnMap& map);

/// A whole run without the dialog (for scripts): validates (a refusal records its message as the
/// pending error and returns -1), runs the worker under the progress dialog and reports the
/// columns that refused a write.
int AggRunByLocation(MapDatabase& db, AggByLocationJob& job);

/// Menu command: the dialog on its remembered settings, then the run.
int AggRunByLocationDialog(MapDatabase& db);
