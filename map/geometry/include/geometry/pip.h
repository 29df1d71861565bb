// Point in polygon, scan lines, interior points and nearest points of whole shapes.
//
// The ring tests are exact: they use integer arithmetic only, with 128-bit cross products, so a
// point on an edge or a vertex is found for any 32-bit coordinates.
#pragma once

#include "geometry/types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

enum RingTest : int
{
    kRingOutside = 0,
    kRingInside = 1,
    kRingOnVertex = 2,
    kRingOnEdge = 3,
};

/// Scan-line flags.
enum ScanFlag : int
{
    kScanEdgeOnLine = 1,
    kScanVertexOnLine = 2,
    kScanOverflow = 4,
};

inline constexpr std::size_t kInteriorScanCapacity = 40;

/// Where a point lies against one ring (closed implicitly).
int CrdPointInRing(MapPoint p, std::span<const MapPoint> ring);

/// Even-odd over all parts; kRingOnVertex or kRingOnEdge as soon as one part says so.
int CrdPointInParts(MapPoint p, const ShapeList& shape);

/// 0 outside, 1 inside or on an edge, 2 on a vertex.
int CrdPointInShape(MapPoint p, const ShapeList& shape);

/// A shape prepared for many point tests: its edges sorted into vertical strips, so that a test
/// reads only the edges that reach the point's column. Test answers as CrdPointInShape. The strips
/// lie in one array (each edge copied into every strip it reaches), so that preparing a shape
/// costs two allocations and a test reads one run of memory.
class CrdPreparedShape
{
public:
    explicit CrdPreparedShape(const ShapeList& shape);
    int Test(MapPoint p) const;

private:
    /// An edge with its ends ordered by x (left first).
    struct Edge
    {
        MapPoint left, right;
    };

    std::size_t Strip(std::int32_t x) const;

    std::vector<Edge> edges_;          // strip by strip, each in the shape's edge order
    std::vector<std::uint32_t> start_; // strip s holds edges_[start_[s]] up to edges_[start_[s + 1]]
    MapRect rect_{};
    double perUnit_ = 1; // strips per coordinate unit
    std::size_t lastStrip_ = 0;
};

/// 1 when every point of the part not on the shape's boundary lies inside the shape (and the part's
/// rectangle inside the shape's), else 0.
int CrdPartInShape(std::span<const MapPoint> part, const MapRect& partRect, const ShapeList& shape,
                   const MapRect& shapeRect);

/// The crossings of the line at height y with the shape's rings, sorted, with pairs of equal
/// values removed; kScanOverflow (xs then unchanged) when there are more than capacity.
int CrdScanLine(std::int32_t y, const ShapeList& shape, std::vector<std::int32_t>& xs, std::size_t capacity);

/// 0 when the point is inside already, 1 when a new interior point was found, -1 when none was.
int CrdInteriorPoint(const ShapeList& shape, const MapRect& rect, MapPoint& point);

/// The nearest point of a line or ring to p within the search rectangle, with x differences scaled
/// by xScale. Returns the index of the nearest segment's first point (or of the lone end point), or
/// -1 when nothing lies within reach; nextIndex gets the segment's other point, -1 for a lone end.
int CrdNearestOnLine(std::span<const MapPoint> points, bool open, double xScale, MapPoint p,
                     const MapRect& search, MapPoint& nearest, int& nextIndex);

/// As CrdNearestOnLine with scale 1; distance (coordinate units) and nearest are written only when
/// a segment was found.
int CrdDistanceToLine(std::span<const MapPoint> points, MapPoint p, const MapRect& search, bool open,
                      double& distance, int& nextIndex, MapPoint& nearest);

/// Where the nearest segment of a shape lies: its part and the index of its first point.
struct SegmentRef
{
    std::size_t part = 0;
    int point = -1;
};

/// The smallest planar distance in miles from p to the shape's parts within reach; -1.0 when none.
double CrdNearestPart(MapPoint p, const ShapeList& shape, const MapRect& search, bool open,
                      SegmentRef* segment);
double CrdNearestPartDistance(MapPoint p, const ShapeList& shape, const MapRect& search, bool open);

/// The distance in miles (great circle where the map calls for it) to the shape within reach, else
/// to its nearest vertex.
double CrdDistanceToShape(MapPoint p, const ShapeList& shape, const MapRect& search, bool open);
