// The geometric tests of the location engine: whether two shapes come within a reach of each
// other, and how much of a tested feature lies inside a reference region.
//
// A reach is a distance in map units along x and y (dx, dy); in a latitude / longitude map x and y
// units differ in length, so offsets are scaled to the longer unit before they are compared with
// r = max(dx, dy). A segment is near another when the scaled distance between them is at most r:
// the corridor along the segment and the round caps at both of its ends, so an open line's last
// vertex counts as much as its first.
#include "bfnew/gfformat.h"
#include "geometry/edgestore.h"
#include "geometry/mapgeom.h"
#include "geometry/pip.h"
#include "geometry/sweep.h"
#include "locint.h"
#include "select/location.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace loc {
namespace {

__extension__ typedef __int128 Wide;

struct Vec
{
    double x, y;
};

Vec Scaled(const Reach& reach, MapPoint p)
{
    return {static_cast<double>(p.x) * reach.sx, static_cast<double>(p.y) * reach.sy};
}

double PointSegmentSquared(Vec p, Vec a, Vec b)
{
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double len = vx * vx + vy * vy;
    double t = len > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * vx - p.x, ey = a.y + t * vy - p.y;
    return ex * ex + ey * ey;
}

/// Whether the segments cross or touch, by exact integer orientation.
int Orientation(MapPoint o, MapPoint a, MapPoint b)
{
    const Wide v =
        static_cast<Wide>(static_cast<std::int64_t>(a.x) - o.x) * (static_cast<std::int64_t>(b.y) - o.y) -
        static_cast<Wide>(static_cast<std::int64_t>(a.y) - o.y) * (static_cast<std::int64_t>(b.x) - o.x);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool OnSegment(MapPoint p, MapPoint a, MapPoint b)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

bool SegmentsMeet(MapPoint a, MapPoint b, MapPoint c, MapPoint d)
{
    const int o1 = Orientation(a, b, c), o2 = Orientation(a, b, d), o3 = Orientation(c, d, a),
              o4 = Orientation(c, d, b);
    if (o1 != o2 && o3 != o4)
        return true;
    return (o1 == 0 && OnSegment(c, a, b)) || (o2 == 0 && OnSegment(d, a, b)) ||
           (o3 == 0 && OnSegment(a, c, d)) || (o4 == 0 && OnSegment(b, c, d));
}

/// Whether the segments cross in their interiors (not merely touching at an end or along a line).
bool SegmentsCrossProperly(MapPoint a, MapPoint b, MapPoint c, MapPoint d)
{
    const int o1 = Orientation(a, b, c), o2 = Orientation(a, b, d), o3 = Orientation(c, d, a),
              o4 = Orientation(c, d, b);
    return o1 * o2 < 0 && o3 * o4 < 0;
}

} // namespace

std::vector<Segment> Segments(const ShapeList& shape, bool closed)
{
    std::vector<Segment> out;
    for (const ShapePart& part : ShapeParts(shape)) {
        const auto& pts = part.points;
        if (pts.size() == 1)
            out.push_back({pts[0], pts[0]});
        for (std::size_t i = 1; i < pts.size(); ++i)
            out.push_back({pts[i - 1], pts[i]});
        if (closed && pts.size() > 2 && !(pts.front() == pts.back()))
            out.push_back({pts.back(), pts.front()});
    }
    return out;
}

bool SegmentNear(const Reach& reach, const Segment& s, const Segment& t)
{
    if (SegmentsMeet(s.a, s.b, t.a, t.b))
        return true;
    const Vec a = Scaled(reach, s.a), b = Scaled(reach, s.b), c = Scaled(reach, t.a), d = Scaled(reach, t.b);
    const double r2 = static_cast<double>(reach.r) * static_cast<double>(reach.r);
    return PointSegmentSquared(a, c, d) <= r2 || PointSegmentSquared(b, c, d) <= r2 ||
           PointSegmentSquared(c, a, b) <= r2 || PointSegmentSquared(d, a, b) <= r2;
}

bool AnyVertexInside(const ShapeList& of, const ShapeList& region)
{
    for (const ShapePart& part : ShapeParts(of))
        for (MapPoint p : part.points)
            if (CrdPointInShape(p, region) > 0)
                return true;
    return false;
}

bool WhollyInside(const ShapeList& tested, bool testedIsRegion, const ShapeList& region)
{
    for (const ShapePart& part : ShapeParts(tested))
        for (MapPoint p : part.points)
            if (CrdPointInShape(p, region) == 0)
                return false;
    // Every vertex inside is not enough for a concave or holed region: no edge of the feature may
    // cross the region's boundary, and a region may not enclose any of the reference's vertices
    // (a hole, or a notch of the boundary, lying inside it).
    const std::vector<Segment> ts = Segments(tested, testedIsRegion), rs = Segments(region, true);
    for (const Segment& t : ts)
        for (const Segment& r : rs)
            if (SegmentsCrossProperly(t.a, t.b, r.a, r.b))
                return false;
    for (const Segment& t : ts) {
        const MapPoint mid = CrdMidpoint(t.a, t.b);
        if (CrdPointInShape(mid, region) == 0)
            return false;
    }
    if (testedIsRegion)
        for (const ShapePart& part : ShapeParts(region))
            for (MapPoint p : part.points)
                if (CrdPointInParts(p, tested) == kRingInside)
                    return false;
    return true;
}

bool ShapesNear(const Reach& reach, const ShapeList& s, bool sIsRegion, const ShapeList& t, bool tIsRegion,
                bool strict, bool toolRun)
{
    MapRect sr = kEmptyRect, tr = kEmptyRect;
    for (const ShapePart& part : ShapeParts(s))
        CrdRectAddPoints(sr, part.points);
    for (const ShapePart& part : ShapeParts(t))
        CrdRectAddPoints(tr, part.points);
    if (sIsRegion) {
        const RectRelation rel = CrdRectRelation(sr, tr);
        if (strict && toolRun)
            return rel == RectRelation::Inside && WhollyInside(t, tIsRegion, s);
        // A feature with a part inside the region and none of its edges near the boundary (a
        // multi-part feature with one part inside) is found by its vertices.
        if (rel != RectRelation::Apart && AnyVertexInside(t, s))
            return true;
    }
    if (tIsRegion && CrdRectRelation(tr, sr) != RectRelation::Apart && AnyVertexInside(s, t))
        return true;
    const std::vector<Segment> ss = Segments(s, sIsRegion), ts = Segments(t, tIsRegion);
    for (const Segment& a : ss) {
        const MapRect near{std::min(a.a.x, a.b.x) - reach.dx, std::min(a.a.y, a.b.y) - reach.dy,
                           std::max(a.a.x, a.b.x) + reach.dx, std::max(a.a.y, a.b.y) + reach.dy};
        if (CrdRectRelation(near, tr) == RectRelation::Apart)
            continue;
        for (const Segment& b : ts)
            if (SegmentNear(reach, a, b))
                return true;
    }
    return false;
}

} // namespace loc

double LocOverlapShare(const ShapeList& tested, int type, const ShapeList& reference)
{
    if (type == static_cast<int>(LayerType::Point) || type == static_cast<int>(LayerType::Dpoint)) {
        const auto parts = ShapeParts(tested);
        if (parts.empty() || parts[0].points.empty())
            return 0;
        return CrdPointInShape(parts[0].points[0], reference) > 0 ? 1.0 : 0.0;
    }
    const bool line = type == static_cast<int>(LayerType::Line);
    EdgeStore input, split;
    if (SwpEdgeStoreCreate(input) < 0 || SwpEdgeStoreCreate(split) < 0)
        return -1;
    struct Free
    {
        EdgeStore& a;
        EdgeStore& b;
        ~Free()
        {
            SwpEdgeStoreFree(a);
            SwpEdgeStoreFree(b);
        }
    } free{input, split};
    // The measured feature is input 0: the line modes measure input 0 inside input 1's region, and
    // the whole is input 0's own area or length.
    if (SwpAddFeature(input, tested, line, 0) < 0 || SwpAddFeature(input, reference, false, 1) < 0)
        return -1;
    SwpSortEdges(input);
    if (SwpSplitEdges(input, split) < 0)
        return -1;
    double overlap = 0, whole = 0;
    const int a = line ? SwpResultLength(split, SweepMode::LineInside, overlap)
                       : SwpResultArea(split, SweepMode::Intersection, overlap);
    if (a < 0)
        return -1;
    if (overlap <= 0.0)
        return 0;
    const int b = line ? SwpResultLength(split, SweepMode::Input0, whole)
                       : SwpResultArea(split, SweepMode::Input0, whole);
    if (b < 0)
        return -1;
    return whole > 0.0 ? overlap / whole : 0;
}

bool LocShapesNear(const ShapeList& reference, int referenceType, const ShapeList& tested, int testedType,
                   std::int32_t dx, std::int32_t dy, bool strict, bool toolRun)
{
    const loc::Reach reach = loc::MakeReach(dx, dy, false);
    return loc::ShapesNear(reach, reference, referenceType == 0, tested, testedType == 0, strict, toolRun);
}
