// The bounding rectangle of everything selected on the visible layers of the map, with point
// symbols counted at their drawn size: what the map display draws its handles around and drags.
#pragma once

#include "geometry/types.h"
#include "sys/ids.h"

#include <cstdint>
#include <functional>

struct MapDatabase;

/// The smallest symbol size a point's extent is measured at (thousandths of an inch).
inline constexpr std::uint16_t kSelExtentSymbolFloor = 69;

/// Measures a point layer's symbol, its size raised to kSelExtentSymbolFloor: its width and
/// height in the world units of the current drawing element. The graphics layer provides it inside
/// a drawing; false when it cannot measure.
using DbSymbolMeasure = std::function<bool(MapDatabase& db, LayerId layer, std::int32_t& w, std::int32_t& h)>;

/// The union of the rectangles of the selected records of the visible Region, Line, Point and
/// Dpoint layers; point layers' rectangles grown by half their symbol's world size on each side
/// when a measure is given. 1 when a selected record was found, 0 when none (out kEmptyRect), -1
/// when the layer list cannot be made, or the walk's own non-zero result (a rectangle that could
/// not be read: out stays kEmptyRect).
std::int32_t DbSelectionExtent(MapDatabase& db, MapRect& out, const DbSymbolMeasure& measure = {});

/// Grows the rectangle by half the layer's measured symbol on each side (32-bit halves, truncated).
void DbMbrAddSymbol(MapDatabase& db, MapRect& rect, LayerId layer, const DbSymbolMeasure& measure);
