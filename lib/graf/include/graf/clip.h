// Clipping: the clip rectangle, the polygon clipper that turns shapes into closed VDC rings, the
// twice-area of shapes, and clipped plain lines.
//
// Device coordinates are 16-bit, so nothing reaches the drawing context before it is clipped: a
// feature far outside the window would wrap when converted. The clipper is a Sutherland-Hodgman
// pipeline of four stages (xmin, ymin, xmax, ymax) through which every point travels at once;
// only the output is stored. Its output, a PointArea, belongs to the caller: every user of the
// clipper has its own, and it grows as needed, so no point is ever dropped.
#pragma once

#include "geometry/types.h"
#include "platform/dc.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// Clipped output: for each part a header entry {point count, part index} followed by that many
/// VDC points (fine VDC, `fine` units to a VDC unit), the last repeating the first. Parts that
/// stored nothing leave no trace.
struct PointArea
{
    std::vector<MapPoint> entries;
    int fine = 1;

    std::size_t Count() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    void Clear() { entries.clear(); }
    /// The VDC rings, one per part, each closed.
    std::vector<std::span<const MapPoint>> Rings() const;
};

/// Clip edges in the order the stages run.
enum class ClipEdge : int
{
    XMin = 0,
    YMin = 1,
    XMax = 2,
    YMax = 3,
};

/// The clip rectangle in current units: the current element's VDC clip rectangle grown by 2 on
/// every side and converted back. None when there is no canvas or no usable rectangle.
std::optional<MapRect> SGrafClipRect();

/// The clip rectangle of a fill that strokes its rings with the pen: grown beyond the pen's reach
/// as well, for the rings of a cut shape run along the clip's edges, which are no part of its
/// outline and must stay out of sight of the device's clip (a printed sheet's edge).
std::optional<MapRect> SGrafFramedClipRect();

/// Whether a point lies inside an edge of a rectangle (on the edge counts as inside).
bool SGrafClipEdgeInside(const MapRect& clip, MapPoint point, ClipEdge edge);

/// The crossing of segment s-p with an edge's line, computed from s towards p; offsets from s are
/// rounded by adding 0.5 and truncating toward zero.
MapPoint SGrafClipEdgeCross(const MapRect& clip, MapPoint s, MapPoint p, ClipEdge edge);

/// What clipping a shape gives besides its rings.
struct ClipResult
{
    double clippedArea2 = 0.0; // twice the signed area of the clipped rings, when measured
};

/// Clips the parts of a shape (points in current units) against a rectangle into VDC rings of
/// `out` (fine VDC at `fine`, 1 or the connection's fine scale), which is cleared first. With
/// `inside` the points go to the output unclipped. With `measure` the twice-area of what survived
/// is summed. Needs the installed canvas for the VDC conversion; without one nothing is stored.
ClipResult SGrafClipShape(const ShapeList& shape, const MapRect& clip, bool inside, bool measure,
                          PointArea& out, int fine = 1);

/// The same for one polygon given as a point list.
void SGrafClipPoints(std::span<const MapPoint> points, const MapRect& clip, bool inside, PointArea& out,
                     int fine = 1);

/// Twice the signed area of all parts of a shape; parts of opposite orientation subtract.
double SGrafShapeArea2(const ShapeList& shape);

/// Clipped plain lines against the current extent: a move remembers the point; a line draws the
/// visible part of the segment from the remembered point (through the pen path), returns whether
/// any part was drawn, and remembers its point whether or not.
int SGrafClipMoveTo(MapPoint point);
int SGrafClipLineTo(MapPoint point);
/// The shared body of SGrafClipLineTo.
int SGrafClipLineSeg(MapPoint start, unsigned startCode, MapPoint end, unsigned endCode);
