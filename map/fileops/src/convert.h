// Converting one feature of an open geographic file, or the point of a point table's row, from
// one coordinate system to another in place: the per-record step of re-projection and of merging
// a file from another system.
#pragma once

#include "db/fileslot.h"
#include "geometry/coordsys.h"
#include "geometry/types.h"

#include <cstdint>

struct MapDatabase;

namespace fops {

/// What a conversion of one record did.
enum class Converted
{
    Done,      // written in the new system
    PointLost, // a point could not be converted: nothing of the record was written
    Failed,    // a read or write failed (the pending error tells why)
};

/// Converts the coordinates and the label point of a feature; `shape` is the caller's buffer.
Converted ConvertFeature(MapDatabase& db, FileSlot& slot, std::int32_t record, const ProjectionObject& from,
                         const ProjectionObject& to, ShapeList& shape);

/// Converts the point of the current row of a point table, read with `fromScale` and written with
/// `toScale`; a blank point stays blank.
Converted ConvertTablePoint(const FileSlot& slot, const ProjectionObject& from, double fromScale,
                            const ProjectionObject& to, double toScale);

} // namespace fops
