// The geometric tests of the location engine, shared by the engine and its tests.
#pragma once

#include "geometry/types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace loc {

/// A distance in map units along x and y, with the scale that makes x and y offsets comparable.
struct Reach
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t r = 0; // the larger of dx and dy
    double sx = 1.0;
    double sy = 1.0;
};

/// In a latitude / longitude map the shorter unit's offsets are stretched to the longer one.
inline Reach MakeReach(std::int32_t dx, std::int32_t dy, bool latLon)
{
    Reach reach{dx, dy, std::max(dx, dy), 1.0, 1.0};
    if (latLon && dx > 0 && dy > 0) {
        if (dy >= dx)
            reach.sx = static_cast<double>(dy) / dx;
        else
            reach.sy = static_cast<double>(dx) / dy;
    }
    return reach;
}

struct Segment
{
    MapPoint a;
    MapPoint b;
};

/// The segments of every part, each part of a region closed back to its own first point; a lone
/// point is a segment of no length.
std::vector<Segment> Segments(const ShapeList& shape, bool closed);
/// Whether the segments meet or come within the reach of each other.
bool SegmentNear(const Reach& reach, const Segment& s, const Segment& t);
/// Whether any vertex of `of` lies inside or on the region.
bool AnyVertexInside(const ShapeList& of, const ShapeList& region);
/// Whether the feature lies wholly inside (or on the boundary of) the region.
bool WhollyInside(const ShapeList& tested, bool testedIsRegion, const ShapeList& region);
/// The "shapes near" test of the area search; s is the reference (a region or a line).
bool ShapesNear(const Reach& reach, const ShapeList& s, bool sIsRegion, const ShapeList& t, bool tIsRegion,
                bool strict, bool toolRun);

} // namespace loc
