// Painting polygons straight from their rings, for callers that paint each shape once.
#pragma once

#include "platform/dc.h"

#include <span>
#include <vector>

/// Paints polygons as DcDrawRegion paints the region RegionFromPolygons makes of them (rings of
/// fewer than three points are left out), without making one.
void DcDrawPolygons(DcHandle dc, std::span<const std::vector<DevicePoint>> rings, ShapePartsMode parts);
