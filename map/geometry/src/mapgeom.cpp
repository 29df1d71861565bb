// Map geometry on points, rectangles and point lists.
#include "geometry/mapgeom.h"

#include "geometry/numeric.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr int kClipStepsMax = 8; // four edges, each at most twice

// True only for a real change; an equal value reports false. The rectangle functions build their
// "changed" result from this.
template <typename T> bool MinUpdate(T& accumulator, T value)
{
    if (value >= accumulator)
        return false;
    accumulator = value;
    return true;
}

template <typename T> bool MaxUpdate(T& accumulator, T value)
{
    if (value <= accumulator)
        return false;
    accumulator = value;
    return true;
}

std::int32_t Coord(double value)
{
    return DblToInt32Clamped(value, kCoordMin, kCoordMax);
}

} // namespace

// Not symmetric: Inside means b lies within a, while a lying within a larger b is Overlapping.
// Borders belong to the rectangle, so {0, 0, 10, 10} and {10, 10, 20, 20} overlap at one corner.
RectRelation CrdRectRelation(const MapRect& a, const MapRect& b)
{
    if (b.xmax < a.xmin || a.xmax < b.xmin || b.ymax < a.ymin || a.ymax < b.ymin)
        return RectRelation::Apart;
    if (b.xmin >= a.xmin && b.xmax <= a.xmax && b.ymin >= a.ymin && b.ymax <= a.ymax)
        return RectRelation::Inside;
    return RectRelation::Overlapping;
}

bool CrdRectUnion(MapRect& a, const MapRect& b)
{
    // The results are joined with |= and not with ||, which would skip the remaining sides after
    // the first change.
    bool changed = MinUpdate(a.xmin, b.xmin);
    changed |= MinUpdate(a.ymin, b.ymin);
    changed |= MaxUpdate(a.xmax, b.xmax);
    changed |= MaxUpdate(a.ymax, b.ymax);
    return changed;
}

bool CrdPointInRect(MapPoint p, const MapRect& r)
{
    return r.xmin <= p.x && p.x <= r.xmax && r.ymin <= p.y && p.y <= r.ymax;
}

bool CrdRectIsReset(const MapRect& r)
{
    return r == kEmptyRect;
}

// Minimum and maximum are tested independently, since a single point may have to move both. An
// empty list changes nothing and returns false.
bool CrdRectAddPoints(MapRect& r, std::span<const MapPoint> points)
{
    bool changed = false;
    for (const MapPoint& p : points) {
        changed |= MinUpdate(r.xmin, p.x);
        changed |= MaxUpdate(r.xmax, p.x);
        changed |= MinUpdate(r.ymin, p.y);
        changed |= MaxUpdate(r.ymax, p.y);
    }
    return changed;
}

bool CrdSmallRectAddPoints(SmallRect& r, std::span<const SmallPoint> points)
{
    bool changed = false;
    for (const SmallPoint& p : points) {
        changed |= MinUpdate(r.xmin, p.x);
        changed |= MaxUpdate(r.xmax, p.x);
        changed |= MinUpdate(r.ymin, p.y);
        changed |= MaxUpdate(r.ymax, p.y);
    }
    return changed;
}

// The ratio is height over width. The rectangle only grows, about its centre: {0, 0, 40, 100} has
// 2.5, so ratio 3 adds 10 above and below for {0, -10, 40, 110}, and ratio 2 adds 5 on each side
// for {-5, 0, 45, 100}.
MapRect& CrdRectFitRatio(MapRect& r, double ratio)
{
    // Written as a negation so that a NaN ratio is turned away as well; the rectangle is then
    // returned unchanged.
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return r;
    // The difference of two 32-bit coordinates may not fit in 32 bits, hence the wider type before
    // subtracting.
    const double w = static_cast<double>(static_cast<std::int64_t>(r.xmax) - r.xmin);
    const double h = static_cast<double>(static_cast<std::int64_t>(r.ymax) - r.ymin);
    // The growth is worked out from the sides themselves: taken from the difference of the sides
    // scaled by the ratio, as a textbook formula has it, a tall rectangle would come out upside
    // down ({0, 0, 40, 100} with ratio 3 as {0, 90, 40, 10}). A zero width counts as infinitely tall.
    const double current = w == 0 ? HUGE_VAL : h / w;
    if (ratio > current) {
        const double d = std::trunc((w * ratio - h) * 0.5);
        r.ymin = Coord(r.ymin - d);
        r.ymax = Coord(r.ymax + d);
    } else {
        const double d = std::trunc((h / ratio - w) * 0.5);
        r.xmin = Coord(r.xmin - d);
        r.xmax = Coord(r.xmax + d);
    }
    return r;
}

// The borders count as inside, in agreement with CrdPointInRect. A corner region sets two bits,
// for instance kOutAbove and kOutRight.
unsigned CrdOutcode(MapPoint p, const MapRect& r)
{
    unsigned code = 0;
    if (p.y > r.ymax)
        code |= kOutAbove;
    if (p.y < r.ymin)
        code |= kOutBelow;
    if (p.x > r.xmax)
        code |= kOutRight;
    if (p.x < r.xmin)
        code |= kOutLeft;
    return code;
}

// Cohen-Sutherland clipping. The codes passed in must be those of CrdOutcode for the same points
// and rectangle. On true the points hold the visible piece in its original direction; on false
// they may already have been moved or exchanged, so the caller must not go on using them as the
// original segment.
bool CrdClipSegment(const MapRect& r, MapPoint& p1, unsigned code1, MapPoint& p2, unsigned code2)
{
    bool swapped = false;
    for (int step = 0; step <= kClipStepsMax; ++step) {
        // A shared bit means both ends lie beyond the same side, so nothing can be visible.
        if ((code1 & code2) != 0)
            return false;
        if ((code1 | code2) == 0) {
            if (swapped)
                std::swap(p1, p2);
            return true;
        }
        if (step == kClipStepsMax)
            return false; // rounding keeps a point outside: nothing visible worth drawing
        // The step below moves p1 only, so the outside end is brought there. The flag remembers
        // whether the ends must change back on success.
        if (code1 == 0) {
            std::swap(p1, p2);
            std::swap(code1, code2);
            swapped = !swapped;
        }
        // The zero slope of a vertical segment is never used: an end beyond the left or right side
        // would share that bit with the other end and be rejected above. In the same way a
        // horizontal segment never reaches the division by slope.
        const bool vertical = p2.x == p1.x;
        const double slope = vertical ? 0.0
                                      : static_cast<double>(static_cast<std::int64_t>(p2.y) - p1.y) /
                                            static_cast<double>(static_cast<std::int64_t>(p2.x) - p1.x);
        // For {0, 0, 10, 10} and the segment (0,20)-(10,0) the slope is -2; the top edge gives (10
        // - 20) / -2 = 5, so p1 becomes (5,10).
        if (code1 & (kOutAbove | kOutBelow)) {
            const std::int32_t edge = (code1 & kOutAbove) ? r.ymax : r.ymin;
            if (!vertical)
                p1.x = Coord(
                    p1.x +
                    std::trunc(static_cast<double>(static_cast<std::int64_t>(edge) - p1.y) / slope + 0.5));
            p1.y = edge;
        } else {
            const std::int32_t edge = (code1 & kOutRight) ? r.xmax : r.xmin;
            p1.y = Coord(
                p1.y + std::trunc(static_cast<double>(static_cast<std::int64_t>(edge) - p1.x) * slope + 0.5));
            p1.x = edge;
        }
        // Moving to one edge can leave the point beyond another, so its code is worked out afresh.
        code1 = CrdOutcode(p1, r);
    }
    return false;
}

bool CrdPointsEqual(MapPoint a, MapPoint b)
{
    return a == b;
}

// The sum is formed in 64 bits to avoid overflow. Halves are cut towards zero: -3 and 0 give -1.
MapPoint CrdMidpoint(MapPoint a, MapPoint b)
{
    return {static_cast<std::int32_t>((static_cast<std::int64_t>(a.x) + b.x) / 2),
            static_cast<std::int32_t>((static_cast<std::int64_t>(a.y) + b.y) / 2)};
}

double CrdSquaredDistance(MapPoint a, MapPoint b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

double CrdPlaneDistance(MapPoint a, MapPoint b)
{
    return std::sqrt(CrdSquaredDistance(a, b));
}

// The angle runs counter-clockwise from the positive x axis, from 0 up to but not including 360.
// atan2 with x first gives the clockwise bearing from the y axis; subtracting it from 450 keeps
// the value positive for fmod. Straight up is 450 - 0, so 90; two equal points also give 90.
double CrdPointAngle(MapPoint from, MapPoint to)
{
    const double bearing =
        std::atan2(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y) *
        kRadiansToDegrees;
    return std::fmod(450.0 - bearing, 360.0);
}

double CrdPolylineLength(std::span<const MapPoint> points)
{
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += CrdPlaneDistance(points[i - 1], points[i]);
    return total;
}

// Returns the index of the segment's first point. The first of equally long segments wins, and
// there is no result when all points coincide or fewer than two are given.
std::optional<std::size_t> CrdLongestSegment(std::span<const MapPoint> points)
{
    std::optional<std::size_t> longest;
    double best = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = CrdSquaredDistance(points[i - 1], points[i]);
        if (d > best) {
            best = d;
            longest = i - 1;
        }
    }
    return longest;
}

// Returns the index of the segment's start. On (0,0), (10,0), (10,10) a distance of 15 lands
// halfway along the second segment: (10,5), index 1. Beyond the end there is no result and out
// stays as it was.
std::optional<std::size_t> CrdPointAlongLine(std::span<const MapPoint> points, double distance, MapPoint& out)
{
    double walked = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const MapPoint p = points[i - 1], q = points[i];
        const double length = CrdPlaneDistance(p, q);
        if (walked + length >= distance) {
            // A zero-length segment can be reached when the distance is already used up, for
            // instance with repeated points at the start; it must not be divided by.
            const double f = length == 0.0 ? 0.0 : (distance - walked) / length;
            out = {Coord(p.x + f * (static_cast<double>(q.x) - p.x)),
                   Coord(p.y + f * (static_cast<double>(q.y) - p.y))};
            return i - 1;
        }
        walked += length;
    }
    return std::nullopt;
}

// The returned length covers all parts, but half, label and angle come from the first part alone.
// Each pointer may be null. When the first part has fewer than two points, nothing is written
// through them.
double CrdLineSummary(const ShapeList& shape, MapPoint* half, MapPoint* label, double* angle)
{
    const auto parts = ShapeParts(shape);
    if (parts.empty())
        return 0.0;
    const auto first = parts.front().points;
    const double firstLength = CrdPolylineLength(first);
    double total = firstLength;
    for (std::size_t i = 1; i < parts.size(); ++i)
        total += CrdPolylineLength(parts[i].points);
    if (first.size() < 2)
        return total;
    if (half != nullptr)
        CrdPointAlongLine(first, firstLength / 2.0, *half);
    if (label != nullptr || angle != nullptr) {
        // The line's end is the last point of its last part that has points: a part may be empty.
        const auto last =
            std::find_if(parts.rbegin(), parts.rend(), [](const ShapePart& p) { return !p.points.empty(); });
        // The search above always finds a part, because the first one has at least two points
        // here. A closed line is labelled at its first point with angle 0; an open one at the
        // middle of its longest segment.
        const bool closed = first.front() == first.back() || first.front() == last->points.back();
        MapPoint where = first.front();
        double direction = 0.0;
        if (const auto longest = CrdLongestSegment(first); !closed && longest) {
            where = CrdMidpoint(first[*longest], first[*longest + 1]);
            direction = CrdPointAngle(first[*longest], first[*longest + 1]);
        }
        if (label != nullptr)
            *label = where;
        if (angle != nullptr)
            *angle = direction;
    }
    return total;
}

// The coefficients a, b, c make x and d, e, f make y, with c and f as the shifts. The results are
// clamped to the coordinate range.
MapPoint CrdAffinePoint(MapPoint in, const AffineCoeffs& c)
{
    const long double x = in.x, y = in.y;
    const long double rx = static_cast<long double>(c.a) * x + static_cast<long double>(c.b) * y + c.c;
    const long double ry = static_cast<long double>(c.d) * x + static_cast<long double>(c.e) * y + c.f;
    return {Coord(static_cast<double>(rx)), Coord(static_cast<double>(ry))};
}
