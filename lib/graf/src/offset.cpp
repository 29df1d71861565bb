// Parallel lines with mitre and bevel joins, the segment classification they rely on, and
// arrowheads.
#include "geometry/mapgeom.h"
#include "geometry/numeric.h"
#include "graf/lines.h"
#include "graf/transform.h"
#include "surface.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Builds the two parallel lines of a polyline and the triangle of an arrowhead.
// SGrafOffsetPolyline shifts each kept segment to both sides with OffsetPair and links neighbours
// with Join, which asks SGrafSegmentIntersect whether the shifted segments meet. That function
// classifies each segment against the line of the other and looks up in two tables what to return
// and which point to give. SGrafArrowHead works on its own and changes one vertex of the caller's
// run. The arithmetic is in doubles, and points are clamped to the coordinate range when stored.
constexpr double kSame = 0.001; // points closer than this in both coordinates are one point
constexpr double kEps = 1e-7;
constexpr double kArrowLength = 1.5;
constexpr double kArrowExtent = 0.01;
// Half of a 45 degree tip, so tan 22.5 degrees or about 0.4142.
const double kTanHalfTip = std::tan(45.0 * 3.14159265358979323846 / 360.0);

struct P
{
    double x = 0, y = 0;
};

std::int32_t Trunc(double v)
{
    return DblToInt32Clamped(v, kCoordMin, kCoordMax);
}

MapPoint ToPoint(P p)
{
    return {Trunc(p.x), Trunc(p.y)};
}

P ToP(MapPoint p)
{
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

double Dist(P a, P b)
{
    return SGrafFastSqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

struct Seg
{
    P a, b;
};

/// The offset segments of a -> b at h on the left and the right.
void OffsetPair(P a, P b, double h, Seg& left, Seg& right)
{
    const double len = Dist(a, b);
    // A segment without length gets a zero direction instead of a division by zero, and both
    // shifted segments then lie on the original.
    const double ux = len > 0 ? (b.x - a.x) / len : 0, uy = len > 0 ? (b.y - a.y) / len : 0;
    // For (0,0) to (10,0) with h = 2, left runs at y = 2 and right at y = -2.
    left = {{a.x - h * uy, a.y + h * ux}, {b.x - h * uy, b.y + h * ux}};
    right = {{a.x + h * uy, a.y - h * ux}, {b.x + h * uy, b.y - h * ux}};
}

void Join(const Seg& previous, const Seg& next, std::vector<MapPoint>& out)
{
    double x = 0, y = 0;
    const int r = SGrafSegmentIntersect(previous.a.x, previous.a.y, previous.b.x, previous.b.y, next.a.x,
                                        next.a.y, next.b.x, next.b.y, x, y);
    // Either way a join adds two points, so left and right stay equally long and match index by
    // index. A mitre stores its one point twice; a bevel stores the end of one segment and the
    // start of the next.
    if (r == 2 || r == 3) {
        out.push_back(ToPoint({x, y}));
        out.push_back(ToPoint({x, y}));
    } else {
        out.push_back(ToPoint(previous.b));
        out.push_back(ToPoint(next.a));
    }
}

/// Where a point lies against a line: 1 start on it, 2 both on it, 3 end on it, 4 on opposite
/// sides, 5 the line has no length; 0 both on one side.
int Classify(P a1, P a2, P b1, P b2)
{
    // Dividing by the length turns r and s into signed distances from the line, so kEps is a
    // distance whatever the length of the segment.
    const double k = SGrafFastSqrt((a2.y - a1.y) * (a2.y - a1.y) + (a1.x - a2.x) * (a1.x - a2.x));
    if (k <= kEps)
        return 5;
    const double c = a2.x * a1.y - a1.x * a2.y;
    const double r = ((a2.y - a1.y) * b1.x + (a1.x - a2.x) * b1.y + c) / k;
    const double s = ((a2.y - a1.y) * b2.x + (a1.x - a2.x) * b2.y + c) / k;
    if (r > kEps) {
        if (s > kEps)
            return 0;
        return std::fabs(s) > kEps ? 4 : 3;
    }
    if (r >= -kEps)
        return std::fabs(s) >= kEps ? 1 : 2;
    if (s < -kEps)
        return 0;
    return std::fabs(s) > kEps ? 4 : 3;
}

// Rows are the class of the first segment against the second's line, columns that of the second
// against the first's, both less one. Row 4, column 4 is a true crossing and gives 3; row 2,
// column 2 is a collinear overlap and gives 4. kAction is indexed in the same way, so the two must
// change together.
constexpr std::array<std::array<int, 5>, 5> kResult{{
    {2, 2, 2, 2, 2},
    {2, 4, 2, 2, 4},
    {2, 2, 2, 2, 2},
    {2, 2, 2, 3, 4},
    {2, 4, 2, 4, 1},
}};

enum Action
{
    A1,
    A2,
    A3,
    A4,
    A5,
    A6,
    A7,
    A8,
    A9
};

constexpr std::array<std::array<Action, 5>, 5> kAction{{
    {A1, A1, A1, A1, A1},
    {A2, A3, A4, A5, A1},
    {A2, A6, A6, A6, A6},
    {A2, A7, A4, A8, A5},
    {A2, A2, A4, A7, A9},
}};

double SGrafMin4(double a, double b, double c, double d)
{
    return std::min({a, b, c, d});
}

double SGrafMax4(double a, double b, double c, double d)
{
    return std::max({a, b, c, d});
}

/// The middle of two overlapping collinear segments along one axis: the two inner values of four.
double Middle4(double a, double b, double c, double d)
{
    // For 0, 10, 6 and 20 the sum is 36; without 20 and 0 that leaves 16, and half of it is 8, the
    // middle of the overlap from 6 to 10.
    return (a + b + c + d - SGrafMax4(a, b, c, d) - SGrafMin4(a, b, c, d)) / 2;
}

} // namespace

int SGrafSegmentIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                          double y4, double& x, double& y)
{
    // Classify measures against endless lines, so two separate segments on one line would pass as
    // overlapping without this box test. On a return of 1 from here x and y are not written.
    if (std::max(x3, x4) + kEps < std::min(x1, x2) - kEps ||
        std::min(x3, x4) - kEps > std::max(x1, x2) + kEps ||
        std::max(y3, y4) + kEps < std::min(y1, y2) - kEps ||
        std::min(y3, y4) - kEps > std::max(y1, y2) + kEps)
        return 1;
    const int q = Classify({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4});
    if (q == 0)
        return 1;
    const int u = Classify({x3, y3}, {x4, y4}, {x1, y1}, {x2, y2});
    if (u == 0)
        return 1;
    // Class 0 has returned above, so both classes are 1 to 5 and the indices 0 to 4.
    const int result = kResult[static_cast<std::size_t>(u - 1)][static_cast<std::size_t>(q - 1)];
    Action action = kAction[static_cast<std::size_t>(u - 1)][static_cast<std::size_t>(q - 1)];
    if (action == A8) {
        // Solves the two line equations by determinants. For (0,2)-(10,2) and (8,0)-(8,10), p =
        // 20, qq = -80 and v = 100, which gives x = 8 and y = 2.
        const double p = x2 * y1 - x1 * y2, qq = x4 * y3 - x3 * y4;
        const double v = (y2 - y1) * (x3 - x4) - (x1 - x2) * (y4 - y3);
        // Nearly parallel lines would divide by almost zero, so the middle of the four ends stands
        // in for the crossing.
        if (std::fabs(v) < kEps) {
            action = A3;
        } else {
            x = ((x1 - x2) * qq - p * (x3 - x4)) / v;
            y = (p * (y4 - y3) - (y2 - y1) * qq) / v;
            return result;
        }
    }
    switch (action) {
    case A1:
        x = x1, y = y1;
        break;
    case A2:
        x = x3, y = y3;
        break;
    case A3:
        x = Middle4(x1, x2, x3, x4), y = Middle4(y1, y2, y3, y4);
        break;
    case A4:
        x = x4, y = y4;
        break;
    case A5:
        x = (x1 + x2) / 2, y = (y1 + y2) / 2;
        break;
    case A6:
        x = x2, y = y2;
        break;
    case A7:
        x = (x3 + x4) / 2, y = (y3 + y4) / 2;
        break;
    case A9:
        if (std::fabs(x1 - x3) <= kEps || std::fabs(y1 - y3) <= kEps)
            x = x1, y = y1;
        break;
    default:
        break;
    }
    return result;
}

int SGrafOffsetPolyline(std::span<const MapPoint> run, double distance, std::vector<MapPoint>& left,
                        std::vector<MapPoint>& right)
{
    left.clear();
    right.clear();
    // The distance is the full gap between the two lines; each lies half of it from the run.
    const double h = distance / 2;
    const std::size_t n = run.size();
    if (n < 2)
        return 0;
    // Vertices no farther than h from the last kept one are skipped, since such short segments
    // would make the shifted lines fold back.
    const auto far = [&](P from, std::size_t i) { return Dist(from, ToP(run[i])) > h; };
    P p = ToP(run[0]);
    std::size_t k = 1;
    while (k < n && !far(p, k))
        ++k;
    // The whole run lies within h of its start, so there is no direction to shift along and both
    // lines stay empty.
    if (k == n)
        return 0;
    const bool closed =
        std::fabs(run[n - 1].x - run[0].x) <= kSame && std::fabs(run[n - 1].y - run[0].y) <= kSame;
    Seg prevL, prevR, curL, curR;
    if (closed) {
        std::size_t r = n - 1;
        while (r > 0 && !far(p, r - 1))
            --r;
        if (r == 0)
            return 0;
        // A closed run starts with a join at its first vertex, so the segment before it is the one
        // that arrives from the last vertex far enough away.
        OffsetPair(ToP(run[r - 1]), p, h, prevL, prevR);
    } else {
        OffsetPair(p, ToP(run[k]), h, prevL, prevR);
        left.push_back(ToPoint(prevL.a));
        right.push_back(ToPoint(prevR.a));
    }
    const std::size_t firstK = k;
    bool firstJoin = true;
    std::size_t next = k;
    for (;;) {
        const P q = ToP(run[next]);
        OffsetPair(p, q, h, curL, curR);
        // In an open run the first segment has no predecessor, and prevL and prevR already hold
        // that same segment. For (0,0), (10,0), (10,10) and h = 2 the left line is (0,2), (8,2),
        // (8,2), (8,10) and the right one (0,-2), (10,-2), (12,0), (12,10).
        if (!(firstJoin && !closed)) {
            Join(prevL, curL, left);
            Join(prevR, curR, right);
        }
        firstJoin = false;
        prevL = curL;
        prevR = curR;
        p = q;
        std::size_t m = next + 1;
        while (m < n && !far(p, m))
            ++m;
        // Remaining vertices too close to the last kept one are dropped, so an open line ends
        // beside that vertex.
        if (m >= n)
            break;
        next = m;
    }
    if (closed) {
        // Join the last segment with the first again so both lines end at the first vertex.
        OffsetPair(ToP(run[0]), ToP(run[firstK]), h, curL, curR);
        Join(prevL, curL, left);
        Join(prevR, curR, right);
        if (left.size() >= 2) {
            // The first point gives way to the last, so the count stays the same and each line
            // starts and ends on one point.
            left.erase(left.begin());
            right.erase(right.begin());
            left.insert(left.begin(), left.back());
            right.insert(right.begin(), right.back());
        }
    } else {
        left.push_back(ToPoint(prevL.b));
        right.push_back(ToPoint(prevR.b));
    }
    return static_cast<int>(left.size());
}

std::optional<ArrowHead> SGrafArrowHead(std::span<MapPoint> run, std::uint16_t flags, double w)
{
    const std::size_t n = run.size();
    if (n <= 1)
        return std::nullopt;
    const bool atEnd = (flags & kLineArrowEnd) != 0;
    const std::ptrdiff_t step = atEnd ? -1 : 1;
    const std::size_t tipIndex = atEnd ? n - 1 : 0;
    const MapRect extent = SGrafCurrentExtent();
    // Width of the base: 1.5 line widths plus one hundredth of the extent's width. With w = 10 and
    // an extent 1000 wide, r is 25 and the length b about 30.2.
    const double r = kArrowLength * w + kArrowExtent * (static_cast<double>(extent.xmax) - extent.xmin);
    const double b = r / (2 * kTanHalfTip);
    const MapPoint tip = run[tipIndex];
    std::ptrdiff_t s = static_cast<std::ptrdiff_t>(tipIndex) + step;
    const std::ptrdiff_t other = atEnd ? 0 : static_cast<std::ptrdiff_t>(n - 1);
    // Walks from the tip to the first vertex at least w + b away, so that short end segments do
    // not set the direction. It stops at the other end of the run even if that is nearer.
    while (s != other && CrdPlaneDistance(tip, run[static_cast<std::size_t>(s)]) < w + b)
        s += step;
    if (CrdPlaneDistance(tip, run[static_cast<std::size_t>(s)]) < w + b && (flags & kLineArrowOnlyWhenRoom))
        return std::nullopt;
    const MapPoint sp = run[static_cast<std::size_t>(s)];
    const double len = CrdPlaneDistance(tip, sp);
    // A run whose reference vertex lies on the tip has no direction, and the division below would
    // fail.
    if (len == 0)
        return std::nullopt;
    const double tx = (tip.x - static_cast<double>(sp.x)) / len,
                 ty = (tip.y - static_cast<double>(sp.y)) / len;
    const double back = 0.5 / kTanHalfTip;
    ArrowHead head;
    head.fine = GrafFineScale();
    // The tip, then the two base corners, half of r to either side and r * back behind it, which
    // equals b.
    const std::array<P, 3> tri{P{static_cast<double>(tip.x), static_cast<double>(tip.y)},
                               P{tip.x + r * (-0.5 * ty - back * tx), tip.y + r * (0.5 * tx - back * ty)},
                               P{tip.x + r * (0.5 * ty - back * tx), tip.y + r * (-0.5 * tx - back * ty)}};
    for (std::size_t i = 0; i < 3; ++i)
        head.triangle[i] = GrafToFineVdc(ToPoint(tri[i]), head.fine);
    // The vertex next to the reference on the tip's side is pulled back to the base of the head so
    // that the line ends there. Its index and old value go into the result, because the caller's
    // run is changed in place. If the line is no longer than the head, the vertex collapses onto
    // the reference.
    const std::size_t m = static_cast<std::size_t>(s - step);
    head.moved = m;
    head.saved = run[m];
    if (len > b)
        run[m] = {Trunc(tip.x - b * tx), Trunc(tip.y - b * ty)};
    else
        run[m] = sp;
    return head;
}
