// Point in polygon and nearest point.
#include "geometry/pip.h"

#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Coordinate differences can need 33 bits, so their products can overflow 64; the cross product is
// taken in 128.
__extension__ typedef __int128 Wide;

constexpr double kDegenerateSquared = 0.0000001;
// Stops the projection short of the second end, so that this end is reported by the candidate that
// starts there, or by the lone last point of an open line.
constexpr double kNearestMaxT = 0.9995;
constexpr double kFarDistance = 1.0e15;
constexpr std::int32_t kInteriorSteps = 100;

/// The sign of the cross product (b - a) x (p - a): positive when p lies left of a->b.
int Orient(MapPoint a, MapPoint b, MapPoint p)
{
    const Wide c =
        static_cast<Wide>(static_cast<std::int64_t>(b.x) - a.x) * (static_cast<std::int64_t>(p.y) - a.y) -
        static_cast<Wide>(static_cast<std::int64_t>(b.y) - a.y) * (static_cast<std::int64_t>(p.x) - a.x);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

bool OnSegment(MapPoint a, MapPoint b, MapPoint p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y) && Orient(a, b, p) == 0;
}

int Side(std::int32_t vy, std::int32_t y)
{
    return vy < y ? -1 : (vy > y ? 1 : 0);
}

/// The nearest-point search with a chosen distance in miles.
double NearestPart(MapPoint p, const ShapeList& shape, const MapRect& search, bool open, SegmentRef* segment,
                   const std::function<double(MapPoint, MapPoint)>& miles)
{
    const UnitFactors f = CrdDistanceToUnits(1.0, p);
    // Turns an x difference into the y units that span the same distance near p: with fx = 50 and
    // fy = 40, k is 0.8 and 10 units of x count as 8.
    const double k = f.fy / f.fx;
    double best = -1.0;
    const auto parts = ShapeParts(shape);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        MapPoint nearest;
        int next = -1;
        const int at = CrdNearestOnLine(parts[i].points, open, k, p, search, nearest, next);
        if (at < 0)
            continue;
        // Parts compete by the chosen distance, not by the scaled square used inside a part. A
        // final result below 0 means that no part came within the search bound, and segment is
        // then left as it was.
        const double d = miles(p, nearest);
        if (best < 0.0 || d < best) {
            best = d;
            if (segment != nullptr)
                *segment = {i, at};
        }
    }
    return best;
}

} // namespace

int CrdPointInRing(MapPoint p, std::span<const MapPoint> ring)
{
    // Vertices go first, as OnSegment would report them as lying on an edge.
    for (const MapPoint& v : ring)
        if (v == p)
            return kRingOnVertex;
    bool inside = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const MapPoint a = ring[i == 0 ? ring.size() - 1 : i - 1];
        const MapPoint b = ring[i];
        if (OnSegment(a, b, p))
            return kRingOnEdge;
        // An end at p.x counts as left of the ray, so a border passing through a vertex there is
        // counted once. With p.x = 5, the edge from x 0 to 5 is skipped and the one from 5 to 10
        // is tested.
        if ((a.x <= p.x) == (b.x <= p.x))
            continue; // both ends on one side of the ray (vertical edges included)
        const MapPoint l = a.x < b.x ? a : b;
        const MapPoint r = a.x < b.x ? b : a;
        if (Orient(l, r, p) < 0) // p lies right of left->right, so the edge passes above it
            inside = !inside;
    }
    return inside ? kRingInside : kRingOutside;
}

// Even-odd over the rings: a point in an outer ring and also in a hole sums to 2 and is outside. A
// hit on a boundary ends the search at once.
int CrdPointInParts(MapPoint p, const ShapeList& shape)
{
    int sum = 0;
    for (const ShapePart& part : ShapeParts(shape)) {
        const int r = CrdPointInRing(p, part.points);
        if (r == kRingOnVertex || r == kRingOnEdge)
            return r;
        sum += r;
    }
    return sum % 2;
}

int CrdPointInShape(MapPoint p, const ShapeList& shape)
{
    const int r = CrdPointInParts(p, shape);
    return r == kRingOnEdge ? 1 : r;
}

int CrdPartInShape(std::span<const MapPoint> part, const MapRect& partRect, const ShapeList& shape,
                   const MapRect& shapeRect)
{
    if (CrdRectRelation(shapeRect, partRect) != RectRelation::Inside)
        return 0;
    // A vertex that coincides with one of the shape's decides nothing and the next is tried; the
    // first answer below kRingOnVertex settles the whole part. If no vertex decides, the part
    // counts as inside.
    for (const MapPoint& p : part) {
        const int r = CrdPointInParts(p, shape);
        if (r < kRingOnVertex)
            return r;
    }
    return 1;
}

// Collects where the horizontal at y crosses the shape, sorted, so that consecutive pairs bound
// the inside stretches. On overflow xs keeps its old content, and capacity limits the crossings
// before equal ones cancel.
int CrdScanLine(std::int32_t y, const ShapeList& shape, std::vector<std::int32_t>& xs, std::size_t capacity)
{
    std::vector<std::int32_t> found;
    int flags = 0;
    for (const ShapePart& part : ShapeParts(shape)) {
        const auto pts = part.points;
        if (pts.empty())
            continue;
        MapPoint q = pts.back();
        for (const MapPoint& p : pts) {
            const int sq = Side(q.y, y), sp = Side(p.y, y);
            if (sp == 0) {
                flags |= kScanVertexOnLine;
                if (sq == 0)
                    flags |= kScanEdgeOnLine;
            }
            // An edge counts when exactly one end lies strictly below y. A peak touching y from
            // below yields its x twice, which cancels later; a valley touching from above yields
            // nothing; a border passing through yields one. The ends thus differ in y, and the
            // division below has no zero divisor.
            if ((sq == -1 && sp != -1) || (sq != -1 && sp == -1)) {
                if (found.size() >= capacity)
                    return flags | kScanOverflow;
                std::int32_t x = p.x;
                if (q.x != p.x) {
                    const long double t = static_cast<long double>(static_cast<std::int64_t>(y) - q.y) /
                                          static_cast<long double>(static_cast<std::int64_t>(p.y) - q.y);
                    x = DblToInt32Clamped(
                        static_cast<double>(q.x + t * (static_cast<long double>(p.x) - q.x)), kCoordMin,
                        kCoordMax);
                }
                found.push_back(x);
            }
            q = p;
        }
    }
    std::sort(found.begin(), found.end());
    xs.clear();
    // Equal neighbours cancel in pairs: 10, 20, 20, 30 leaves 10, 30, and three equal values leave
    // one.
    for (std::size_t i = 0; i < found.size();) {
        if (i + 1 < found.size() && found[i] == found[i + 1]) {
            i += 2;
            continue;
        }
        xs.push_back(found[i++]);
    }
    return flags;
}

// Returns 0 when the given point is already inside, 1 after moving it, and -1 with the point
// unchanged when the scan leaves the rectangle.
int CrdInteriorPoint(const ShapeList& shape, const MapRect& rect, MapPoint& point)
{
    if (CrdPointInParts(point, shape) == kRingInside)
        return 0;
    const std::int64_t step =
        std::max<std::int64_t>((static_cast<std::int64_t>(rect.ymax) - rect.ymin) / kInteriorSteps, 1);
    std::vector<std::int32_t> xs;
    // The offsets swing to both sides with growing size: with step 5 they are 0, -5, 10, -15, 20.
    // The first line outside rect ends the search.
    for (std::int64_t offset = 0;; offset = offset >= 0 ? -(offset + step) : -(offset - step)) {
        const std::int64_t y = point.y + offset;
        if (y < rect.ymin || y > rect.ymax)
            return -1;
        const int flags = CrdScanLine(static_cast<std::int32_t>(y), shape, xs, kInteriorScanCapacity);
        if ((flags & kScanOverflow) || xs.empty() || xs.size() % 2 != 0)
            continue;
        struct Span
        {
            std::int32_t mid;
            std::int64_t width;
        };
        std::vector<Span> spans;
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            spans.push_back(
                {CrdMidpoint({xs[i], 0}, {xs[i + 1], 0}).x, static_cast<std::int64_t>(xs[i + 1]) - xs[i]});
        // The widest stretch goes first, as its middle is farthest from the border along the line;
        // equal widths stay left to right.
        std::stable_sort(spans.begin(), spans.end(),
                         [](const Span& a, const Span& b) { return a.width > b.width; });
        for (const Span& s : spans) {
            const MapPoint candidate{s.mid, static_cast<std::int32_t>(y)};
            // Rounding can put the middle of a narrow stretch on the border, so the candidate is
            // tested again.
            if (CrdPointInParts(candidate, shape) == kRingInside) {
                point = candidate;
                return 1;
            }
        }
    }
}

// Returns the index of the first point of the nearest segment, with nextIndex its second point or
// -1 for a lone end. When nothing lies near enough it returns -1 and leaves nearest and nextIndex
// unchanged.
int CrdNearestOnLine(std::span<const MapPoint> points, bool open, double xScale, MapPoint p,
                     const MapRect& search, MapPoint& nearest, int& nextIndex)
{
    const std::size_t n = points.size();
    if (n == 0)
        return -1;
    const double hx =
        static_cast<double>(static_cast<std::int64_t>(search.xmax) - search.xmin) * xScale / 2.0;
    // The vertical half is a whole number of units; the horizontal one is scaled, so it is not.
    const std::int64_t wholeHalfHeight = (static_cast<std::int64_t>(search.ymax) - search.ymin) / 2;
    const double hy = static_cast<double>(wholeHalfHeight);
    // The search reaches as far as half the rectangle's diagonal: 600 by 800 with xScale 1 gives
    // 300 and 400, so a candidate must be nearer than 500.
    double best = hx * hx + hy * hy;
    int result = -1;
    // Candidates as (first point, second point, lone end): an open line tests its first point, its
    // segments and its last point; a ring tests its closing segment first, then the others.
    auto test = [&](std::size_t ia, std::size_t ib, bool lone) {
        const MapPoint a = points[ia], b = points[ib];
        // Both ends lie beyond the same side of the rectangle, so the segment cannot enter it.
        if (!(a == b) && (CrdOutcode(a, search) & CrdOutcode(b, search)) != 0)
            return;
        const double ax = (static_cast<double>(a.x) - p.x) * xScale, ay = static_cast<double>(a.y) - p.y;
        const double dx = (static_cast<double>(b.x) - a.x) * xScale, dy = static_cast<double>(b.y) - a.y;
        const double length = dx * dx + dy * dy;
        double t = 0.0, d2 = ax * ax + ay * ay;
        if (length >= kDegenerateSquared) {
            // For a = (0,0), b = (100,0), p = (40,30) and xScale 1, t = 4000 / 10000 = 0.4 and d2
            // = 900, which gives nearest = (40,0).
            t = std::clamp(-(ax * dx + ay * dy) / length, 0.0, kNearestMaxT);
            const double ex = ax + t * dx, ey = ay + t * dy;
            d2 = ex * ex + ey * ey;
        }
        if (d2 < best) {
            best = d2;
            nearest = {DblToInt32Clamped(a.x + t * dx / xScale, kCoordMin, kCoordMax),
                       DblToInt32Clamped(a.y + t * dy, kCoordMin, kCoordMax)};
            result = static_cast<int>(ia);
            nextIndex = lone ? -1 : static_cast<int>(ib);
        }
    };
    if (open) {
        test(0, 0, true);
        for (std::size_t i = 1; i < n; ++i)
            test(i - 1, i, false);
        test(n - 1, n - 1, true);
    } else {
        test(n - 1, 0, false);
        for (std::size_t i = 1; i < n; ++i)
            test(i - 1, i, false);
    }
    return result;
}

int CrdDistanceToLine(std::span<const MapPoint> points, MapPoint p, const MapRect& search, bool open,
                      double& distance, int& nextIndex, MapPoint& nearest)
{
    MapPoint found;
    const int at = CrdNearestOnLine(points, open, 1.0, p, search, found, nextIndex);
    if (at >= 0) {
        nearest = found;
        distance = CrdPlaneDistance(p, found);
    }
    return at;
}

double CrdNearestPart(MapPoint p, const ShapeList& shape, const MapRect& search, bool open,
                      SegmentRef* segment)
{
    return NearestPart(p, shape, search, open, segment, CrdPlanarDistance);
}

double CrdNearestPartDistance(MapPoint p, const ShapeList& shape, const MapRect& search, bool open)
{
    return CrdNearestPart(p, shape, search, open, nullptr);
}

double CrdDistanceToShape(MapPoint p, const ShapeList& shape, const MapRect& search, bool open)
{
    const double d = NearestPart(p, shape, search, open, nullptr, CrdDistance);
    if (d >= 0.0)
        return d;
    // Nothing lies within the search bound, so the nearest vertex stands in, and the value can
    // exceed the true distance to a segment. Without vertices kFarDistance is returned.
    double best = kFarDistance;
    for (const ShapePart& part : ShapeParts(shape))
        for (const MapPoint& v : part.points)
            best = std::min(best, CrdDistance(p, v));
    return best;
}

// Sorts the edges into vertical strips so that Test reads one strip instead of the whole shape.
CrdPreparedShape::CrdPreparedShape(const ShapeList& shape)
{
    rect_ = kEmptyRect;
    std::vector<Edge> edges;
    for (const ShapePart& part : ShapeParts(shape)) {
        const auto pts = part.points;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const MapPoint a = pts[i == 0 ? pts.size() - 1 : i - 1], b = pts[i];
            // Left end first, so that Test can use the edge without swapping; the ring's direction
            // is lost, which even-odd counting does not need.
            edges.push_back(a.x <= b.x ? Edge{a, b} : Edge{b, a});
            rect_.xmin = std::min(rect_.xmin, b.x);
            rect_.ymin = std::min(rect_.ymin, b.y);
            rect_.xmax = std::max(rect_.xmax, b.x);
            rect_.ymax = std::max(rect_.ymax, b.y);
        }
    }
    if (edges.empty())
        return;
    const std::size_t strips = std::clamp<std::size_t>(edges.size() / 4, 1, 4096);
    // The added 1 keeps xmax in the last strip: 100 edges over x 100 to 199 give 25 strips,
    // perUnit_ is 0.25 and 199 falls in strip 24.
    perUnit_ = static_cast<double>(strips) / (static_cast<double>(rect_.xmax) - rect_.xmin + 1);
    lastStrip_ = strips - 1;
    // Count the edges of each strip, then place them: a counting sort that keeps the edge order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(edges.size());
    start_.assign(strips + 1, 0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        spans[i] = {static_cast<std::uint32_t>(Strip(edges[i].left.x)),
                    static_cast<std::uint32_t>(Strip(edges[i].right.x))};
        // An edge is counted in each strip it spans, one place further on, so that the running sum
        // turns counts into starts: 2, 0, 3 becomes 0, 2, 2, 5.
        for (std::uint32_t s = spans[i].first; s <= spans[i].second; ++s)
            ++start_[s + 1];
    }
    for (std::size_t s = 0; s < strips; ++s)
        start_[s + 1] += start_[s];
    edges_.resize(start_[strips]);
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::uint32_t s = spans[i].first; s <= spans[i].second; ++s)
            edges_[next[s]++] = edges[i];
}

std::size_t CrdPreparedShape::Strip(std::int32_t x) const
{
    // x lies inside the shape's rectangle, or the result is clamped to the first or last strip.
    const auto s = static_cast<std::int64_t>((static_cast<double>(x) - rect_.xmin) * perUnit_);
    return static_cast<std::size_t>(std::clamp<std::int64_t>(s, 0, static_cast<std::int64_t>(lastStrip_)));
}

int CrdPreparedShape::Test(MapPoint p) const
{
    if (start_.empty() || !CrdPointInRect(p, rect_))
        return kRingOutside;
    const std::size_t s = Strip(p.x);
    bool inside = false;
    // Strip grows with x, so an edge whose x range holds p.x was placed in this strip too. Edges
    // of different rings lie together here, and one parity covers outer rings and holes.
    for (std::uint32_t i = start_[s]; i < start_[s + 1]; ++i) {
        const Edge& e = edges_[i];
        if (p.x < e.left.x || p.x > e.right.x || (p.y > e.left.y && p.y > e.right.y))
            continue; // the edge neither touches nor crosses the vertical through p above it
        if (e.left == p || e.right == p)
            return kRingOnVertex;
        const int o = Orient(e.left, e.right, p);
        if (o == 0 && std::min(e.left.y, e.right.y) <= p.y && p.y <= std::max(e.left.y, e.right.y))
            return kRingInside; // on an edge
        // The edge crosses the vertical above p: its ends lie on either side of the half-open
        // column (left at or before p, right after it) and p lies right of left -> right.
        if (p.x < e.right.x && o < 0)
            inside = !inside;
    }
    return inside ? kRingInside : kRingOutside;
}
