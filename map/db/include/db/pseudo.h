// The pseudo-fields of point-table rows and the point of a row read from its coordinate columns.
//
// A point table has no geometry of its own: its record properties are computed from the row's
// point. A point read from the columns is blank when a column is blank and also when it is one of
// the three points that stand for "no point": (0, 0), (-1, -1) and (-1000000, -1000000).
#pragma once

#include "db/fields.h"
#include "db/values.h"
#include "geometry/types.h"
#include "sys/ids.h"

#include <optional>
#include <span>

/// The pseudo-field descriptor of a record property; null for ids without one (a table maps 0, 20
/// and 21 to its columns, and has nothing for 2 to 14, 16, 17 and 35 to 53).
const ColumnDescriptor* RecPseudoField(std::int32_t id);

/// The pseudo-field of a name (exact, as the names are stored); -1 when none.
std::int32_t RecPseudoFieldByName(std::string_view name);

/// Reads a pseudo-field of a point-table row with the given point into `out`: the bytes written,
/// or -1 for an id without a value or a buffer too small. `status` receives the value's status:
/// area and perimeter read as blank, the point-derived ids take `pointStatus`, the rest present.
int RecPointPseudoRead(std::int32_t id, LayerId layer, MapPoint point, DbStatus pointStatus,
                       std::span<std::uint8_t> out, DbStatus& status);

/// The point to which a write of a pseudo-field moves the row: the point (19), the first corner
/// of the rectangle (22), the first point behind the two counts of a coordinate list (30).
/// Nothing for the refused ids and for a value too short.
std::optional<MapPoint> RecPointPseudoWrite(std::int32_t id, std::span<const std::uint8_t> value);

/// The stand-in point of a failed read.
inline constexpr MapPoint kFailedPoint{-1000000, -1000000};

/// The outcome of reading a row's point from its X and Y columns.
struct TablePoint
{
    MapPoint point;
    DbStatus status = DbStatus::Error;
    int result = -1; // 1 a point, 0 blank, -1 failed
};

/// A coordinate column as read: its read result (0 present, -2 blank or partly blank, -1 failed)
/// and value.
struct CoordRead
{
    int result = -1;
    double value = 0;
};

/// The point of a row from its columns (Y is only looked at when X was present), scaled into map
/// units. A coordinate that does not fit 32 bits counts as a failed read.
TablePoint RecTablePointFrom(CoordRead x, CoordRead y, double scale);

/// True for the points that stand for "no point".
bool RecIsBlankPoint(MapPoint p);
