// Line styles, the dash and tick walkers, strokes and the simple-line paths.
#include "graf/lines.h"

#include "geometry/mapgeom.h"
#include "geometry/numeric.h"
#include "graf/connect.h"
#include "graf/primitives.h"
#include "graf/styles.h"
#include "state.h"
#include "surface.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

LineState& Ln()
{
    return Graf().line;
}

// The longest polyline that CollectStroke hands on. At 299 buffered points it adds a midpoint as
// the 300th, draws, and goes on from that midpoint.
constexpr std::size_t kStrokePoints = 300;
constexpr int kSqrtEntries = 1024;

// Ten-bit mantissas of square roots: the first 1024 entries cover arguments in [1, 2), the rest
// [2, 4). Both sets of roots lie in [1, 2), so the leading 1 is implied and no exponent is stored.
std::array<std::uint16_t, 2 * kSqrtEntries> g_sqrt{};
bool g_sqrtReady = false;

std::int32_t Trunc(double v)
{
    return DblToInt32Clamped(v, kCoordMin, kCoordMax);
}

MapPoint RoundPoint(double x, double y)
{
    return {Trunc(x + 0.5), Trunc(y + 0.5)};
}

/// Whether a pattern's total length is zero: such a pattern would never end a dash.
bool EmptyPattern(const std::vector<DashPair>& dashes)
{
    return std::all_of(dashes.begin(), dashes.end(), [](const DashPair& d) { return d.length == 0; });
}

// Whether the pattern needs a DashWalker. An empty list, a list of zero total length and a list
// whose states are all the same count as unbroken. The states are compared whatever their lengths,
// so states 1, 0 vary even if one of the two has length 0.
bool Varies(const std::vector<DashPair>& dashes)
{
    if (dashes.empty() || EmptyPattern(dashes))
        return false;
    std::uint8_t f = dashes.front().state;
    for (const DashPair& d : dashes) {
        if (d.state != f)
            return true;
        if (d.state != 0)
            f = d.state;
    }
    return false;
}

/// Makes the connection's pen the style's stroke: the colour and the stroke width. The
/// connection sends only what changed, and buffered lines keep the pen they were drawn with.
void UsePen()
{
    if (!SGrafHasDC())
        return;
    SGrafSetLineColor(Ln().colour);
    setlnwidth(static_cast<std::int16_t>(Ln().penWidth));
}

using StrokeFn = std::function<int(MapPoint, int)>;

/// Walks a run along a dash pattern, calling back with every point and pen state: state 0 ends a
/// stroke and starts the next at the point, 2 x state marks a pattern boundary.
class DashWalker
{
public:
    // Keeps a reference to the pattern, which must outlive the walker and stay unchanged during a
    // walk. Pattern lengths are multiples of unit; the margin widens the extent so that a wide
    // stroke or a tick still shows when its path runs just outside.
    DashWalker(const std::vector<DashPair>& pattern, double unit, const MapRect& extent, double margin)
        : pattern_(pattern), unit_(unit)
    {
        for (const DashPair& d : pattern)
            period_ += d.length * unit;
        grown_ = {extent.xmin - margin, extent.ymin - margin, extent.xmax + margin, extent.ymax + margin};
        extent_ = extent;
    }

    // The run must not be empty. The pattern starts afresh with each run, and the closing callback
    // with state 0 is what makes CollectStroke draw the stroke still in its buffer. A negative
    // callback result stops the walk and is returned.
    int Walk(std::span<const MapPoint> run, const StrokeFn& callback)
    {
        int r = callback(run.front(), 0);
        px_ = run.front().x;
        py_ = run.front().y;
        j_ = 0;
        walked_ = 0.0;
        limit_ = Length(0);
        for (std::size_t i = 1; i < run.size() && r >= 0; ++i)
            r = Segment(run[i], callback);
        if (r >= 0)
            r = callback(RoundPoint(px_, py_), 0);
        return r;
    }

private:
    double Length(std::size_t j) const { return pattern_[j].length * unit_; }
    int State(std::size_t j) const { return pattern_[j].state; }

    /// Moves the pattern on by a distance without walking it.
    void Advance(double distance)
    {
        // With lengths 6 and 4, unit 1, 2 already walked in the first element and a distance of
        // 27: 29 less 6 is 23, which fmod by the period of 10 brings to 3, so the walker stands 3
        // into the second element.
        double rest = walked_ + distance;
        if (rest < limit_) {
            walked_ = rest;
            return;
        }
        rest -= limit_;
        j_ = (j_ + 1) % pattern_.size();
        if (period_ > 0)
            rest = std::fmod(rest, period_);
        // After the fmod the rest is shorter than one period, so this loop ends within one round
        // of the pattern.
        while (rest >= Length(j_) && period_ > 0) {
            rest -= Length(j_);
            j_ = (j_ + 1) % pattern_.size();
        }
        walked_ = rest;
        limit_ = Length(j_);
    }

    // A cheap test, made against the extent without its margin, that both ends lie beyond the same
    // side.
    bool SameOuterSide(MapPoint q) const
    {
        const MapPoint p{Trunc(px_), Trunc(py_)};
        return (p.x < extent_.xmin && q.x < extent_.xmin) || (p.x > extent_.xmax && q.x > extent_.xmax) ||
               (p.y < extent_.ymin && q.y < extent_.ymin) || (p.y > extent_.ymax && q.y > extent_.ymax);
    }

    /// The part of the segment from the walker's position to (qx, qy) inside the grown extent.
    bool Visible(double qx, double qy, double& t0, double& t1) const
    {
        // Clips parametrically: t0 is the fraction at which the segment enters the grown extent
        // and t1 the one at which it leaves. From x = 0 to 100 with sides at 20 and 50, t0 is 0.2
        // and t1 is 0.5.
        t0 = 0.0;
        t1 = 1.0;
        const double dx = qx - px_, dy = qy - py_;
        const std::array<std::pair<double, double>, 4> sides{
            {{-dx, px_ - grown_[0]}, {dx, grown_[2] - px_}, {-dy, py_ - grown_[1]}, {dy, grown_[3] - py_}}};
        for (auto [p, q] : sides) {
            // The segment is parallel to this side: it is either wholly beyond it or not limited
            // by it. The division below needs a non-zero p.
            if (p == 0) {
                if (q < 0)
                    return false;
                continue;
            }
            const double t = q / p;
            if (p < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        return t0 <= t1;
    }

    int Segment(MapPoint q, const StrokeFn& callback)
    {
        // Such a segment leaves the pattern where it was, while the invisible stretches further
        // down move it on by their length.
        if (SameOuterSide(q)) {
            px_ = q.x;
            py_ = q.y;
            return callback(q, 0);
        }
        const double qx = q.x, qy = q.y;
        const double total = std::hypot(qx - px_, qy - py_);
        double t0 = 0, t1 = 1;
        if (!Visible(qx, qy, t0, t1)) {
            Advance(total);
            px_ = qx;
            py_ = qy;
            return callback(q, 0);
        }
        int r = 0;
        // The stretch before the entry moves the pattern on unseen, and state 0 at the entry point
        // starts a new stroke there. The pattern is therefore in the same phase as if the stretch
        // had been walked.
        if (t0 > 0) {
            const double ex = px_ + (qx - px_) * t0, ey = py_ + (qy - py_) * t0;
            Advance(total * t0);
            px_ = ex;
            py_ = ey;
            r = callback(RoundPoint(ex, ey), 0);
            if (r < 0)
                return r;
        }
        if (t1 < 1) {
            // The position may now be the entry point, so the exit is re-expressed as a fraction
            // of what remains. With t0 = 0.2 and t1 = 0.5 on 0 to 100 it is 0.3 / 0.8 = 0.375, and
            // 20 + 80 x 0.375 = 50. As t0 <= t1 < 1 here, the divisor is not zero.
            const double xx = px_ + (qx - px_) * ((t1 - t0) / (1 - t0)),
                         xy = py_ + (qy - py_) * ((t1 - t0) / (1 - t0));
            r = Walk(xx, xy, RoundPoint(xx, xy), callback);
            if (r < 0)
                return r;
            // The tail beyond the exit is again skipped in pattern length, and the state 0 at its
            // end draws what was collected up to the exit.
            Advance(std::hypot(qx - px_, qy - py_));
            px_ = qx;
            py_ = qy;
            return callback(q, 0);
        }
        return Walk(qx, qy, q, callback);
    }

    /// Walks the pattern from the position to a visible point.
    int Walk(double qx, double qy, MapPoint q, const StrokeFn& callback)
    {
        int r = 0;
        for (;;) {
            const double d = SGrafFastSqrt((qx - px_) * (qx - px_) + (qy - py_) * (qy - py_));
            const double e = walked_ + d;
            // Strictly greater, so an element that ends exactly at q is closed at the start of the
            // next segment, with t = 0. For lengths 6 and 4 over a segment of 10, the boundary is
            // called at 6, the loop goes round with d = 4, and q is reached with the second
            // element used up but still current.
            if (e > limit_ && d > 0) {
                const double t = static_cast<float>((limit_ - walked_) / d);
                px_ += (qx - px_) * t;
                py_ += (qy - py_) * t;
                // The state is that of the element just finished, so this call must come before j_
                // moves on. A gap has state 0 and gives 0 here too, which is how the next dash
                // gets its starting point.
                r = callback(RoundPoint(px_, py_), 2 * State(j_));
                j_ = (j_ + 1) % pattern_.size();
                limit_ = Length(j_);
                walked_ = 0;
                if (r < 0)
                    return r;
                continue;
            }
            r = callback(q, State(j_));
            walked_ = e;
            px_ = qx;
            py_ = qy;
            return r;
        }
    }

    const std::vector<DashPair>& pattern_;
    double unit_;
    double period_ = 0;
    std::array<double, 4> grown_{};
    MapRect extent_{};
    double px_ = 0, py_ = 0;
    std::size_t j_ = 0;
    double walked_ = 0, limit_ = 0;
};

// Strokes one polyline with the current pen through the clipping calls, from the last point to the
// first if backwards. Returns the first negative result, otherwise the results of the line calls
// or-ed together; the flush happens in both cases.
int ClippedRun(std::span<const MapPoint> points, bool backwards)
{
    if (points.empty())
        return 0;
    UsePen();
    const auto at = [&](std::size_t i) { return backwards ? points[points.size() - 1 - i] : points[i]; };
    int r = SGrafClipMoveTo(at(0));
    int drawn = 0;
    for (std::size_t i = 1; i < points.size() && r >= 0; ++i) {
        r = SGrafClipLineTo(at(i));
        drawn |= r;
    }
    SGrafFlush();
    return r < 0 ? r : drawn;
}

// Draws one collected stroke as the style's parallel strokes, in pairs from the outside in, with
// an odd one left over running along the points themselves.
int DrawStroke(std::span<const MapPoint> points)
{
    const LineState& s = Ln();
    int r = 0;
    const int pairs = s.entry.strokes / 2;
    // The distance between the centre lines of the outermost pair, in VDC. With 4 strokes of width
    // 3 and spacing 2, t is 21, so d is 18 for the outer pair and 18 - 12 = 6 for the inner one.
    double d = s.t - s.w;
    for (int i = 0; i < pairs && r >= 0; ++i) {
        const int c = SGrafOffsetPolyline(points, d * s.u, Ln().left, Ln().right);
        if (c > 0) {
            r = ClippedRun(Ln().left, false);
            if (r >= 0)
                r = ClippedRun(Ln().right, true);
        }
        d -= s.entry.spacing * s.w * 2.0;
    }
    if (r >= 0 && s.entry.strokes % 2 == 1)
        r = ClippedRun(points, false);
    return r;
}

// The DashWalker and WalkPlain callback for strokes. State 0 draws the buffered points, if there
// are at least two, and begins again at the given point; any other state appends the point, so
// corners inside a dash stay in one polyline.
int CollectStroke(MapPoint point, int flag)
{
    std::vector<MapPoint>& buf = Ln().stroke;
    int r = 0;
    if (flag == 0) {
        if (buf.size() > 1)
            r = DrawStroke(buf);
        buf.clear();
        buf.push_back(point);
        return r;
    }
    if (buf.size() == kStrokePoints - 1) {
        // A full buffer is cut halfway along the coming segment and not at a vertex: the two
        // pieces then meet on a straight stretch, and no corner loses its join.
        const MapPoint last = buf.back();
        const MapPoint mid = CrdMidpoint(last, point);
        buf.push_back(mid);
        r = DrawStroke(buf);
        buf.clear();
        buf.push_back(mid);
    }
    buf.push_back(point);
    return r;
}

// The callback for the tick walk. It draws at flag 2, the end of an element of state 1, and at
// other points just keeps tickP0 and tickP1 up to date, from which the line's direction is taken.
int DrawTick(MapPoint point, int flag)
{
    LineState& s = Ln();
    const double h = s.bigW / 2;
    int r = 0;
    if (flag == 2) {
        // A previous point nearer than half the line's width gives a poor direction, so the older
        // tickP0 is used instead.
        const MapPoint base = h <= CrdPlaneDistance(s.tickP1, point) ? s.tickP1 : s.tickP0;
        const double dx = static_cast<double>(point.x) - base.x, dy = static_cast<double>(point.y) - base.y;
        const double len = SGrafFastSqrt(dx * dx + dy * dy);
        if (len == 0)
            return 0;
        const double ux = dx / len, uy = dy / len, l = s.tickL;
        // The ends lie at right angles to the direction, tickL to either side. For a line running
        // towards greater x through (100, 50) with tickL 10, a is (100, 60) and b is (100, 40); a
        // one-sided tick replaces one of them with the point on the line.
        MapPoint a{Trunc(point.x - l * uy + 0.5), Trunc(point.y + l * ux + 0.5)};
        MapPoint b{Trunc(point.x + std::trunc(l * uy + 0.5)), Trunc(point.y - std::trunc(l * ux + 0.5))};
        if (s.entry.tickSide == kTickOneSide)
            a = point;
        else if (s.entry.tickSide == kTickOtherSide)
            b = point;
        UsePen();
        SGrafClipMoveTo(a);
        r = SGrafClipLineTo(b);
        SGrafFlush();
    }
    if (flag != 0) {
        // tickP0 moves up only when tickP1 is far enough from the new point, so a cluster of close
        // points does not use up the older reference. State 0 sets both to the point, which
        // prepares them at the start of a walk.
        if (h <= CrdPlaneDistance(s.tickP1, point))
            s.tickP0 = s.tickP1;
    } else {
        s.tickP0 = point;
    }
    s.tickP1 = point;
    return r;
}

// Feeds an unbroken run through the callback as one stroke. A single stroke 1 VDC wide needs
// neither offsets nor buffering and goes straight to the clipped drawing.
int WalkPlain(std::span<const MapPoint> run, const StrokeFn& callback)
{
    if (Ln().entry.strokes == 1 && Ln().w == 1)
        return ClippedRun(run, false);
    int r = callback(run.front(), 0);
    for (std::size_t i = 1; i < run.size() && r >= 0; ++i)
        r = callback(run[i], 1);
    if (r >= 0)
        r = callback(run.back(), 0);
    return r;
}

// Fills the arrow head in the line's colour and leaves it in head, whose moved index tells
// OutlinePart where the line itself is to begin or end. With no head it returns 0 and draws
// nothing.
int SGrafDrawArrowHead(std::span<MapPoint> run, std::uint16_t flags, std::optional<ArrowHead>& head)
{
    head = SGrafArrowHead(run, flags, Ln().bigW);
    if (!head)
        return 0;
    const std::vector<std::vector<MapPoint>> ring{{head->triangle.begin(), head->triangle.end()}};
    GrafPaintVdcRegion(ring, head->fine, SolidBrush(ClrToRgb(Ln().colour)), SGrafCurrentBackground(),
                       ShapePartsMode::Fill);
    return 1;
}

/// Where a ring is best started for clipping: at a vertex outside the clip extent, so that clipping
/// cuts it only where it crosses the edge of the clip. Cut at a vertex inside, the ring would lose
/// its join there and end twice in place of a corner, which a drawing of the whole ring does not.
/// 0 for a ring wholly inside or already starting outside.
std::size_t OutsideStart(std::span<const MapPoint> ring)
{
    const MapRect& extent = SGrafCurrentExtent();
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (CrdOutcode(ring[i], extent) != 0)
            return i;
    return 0;
}

/// A closed ring (its last point its first) turned to start at OutsideStart.
void StartOutsideClip(std::vector<MapPoint>& ring)
{
    if (ring.size() < 3 || ring.front() != ring.back())
        return;
    // The closing point is left out of the search and dropped before turning, or it would end up
    // as a doubled vertex inside the ring. A B C A started at C becomes C A B C.
    const std::size_t start = OutsideStart(std::span<const MapPoint>(ring).first(ring.size() - 1));
    if (start == 0)
        return;
    ring.pop_back();
    std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(start), ring.end());
    ring.push_back(ring.front());
}

// Draws one part: the arrow heads first, then the line between them, then the ticks. The run is
// taken by value because it may be turned and is handed to the arrow code as modifiable points.
int OutlinePart(std::vector<MapPoint> run)
{
    LineState& s = Ln();
    // Only a single plain stroke may start elsewhere: dashes, ticks, arrows and parallel strokes
    // are laid out from the ring's first point.
    if (!s.varies && s.entry.tickInterval == 0 && s.entry.strokes == 1 &&
        (s.flags & (kLineArrowStart | kLineArrowEnd)) == 0)
        StartOutsideClip(run);
    std::optional<ArrowHead> start, end;
    // The line's points are the half-open range from first to last, hence the + 1 where the end's
    // head sets last.
    std::size_t first = 0, last = run.size();
    // Each end's head takes the line's flags, so that "only when there is room" holds for both;
    // the start's are given without the end's bit, which would turn the head round.
    if (s.flags & kLineArrowStart) {
        SGrafDrawArrowHead(run, static_cast<std::uint16_t>(s.flags & ~kLineArrowEnd), start);
        if (start)
            first = start->moved;
    }
    if (s.flags & kLineArrowEnd) {
        SGrafDrawArrowHead(run, s.flags, end);
        if (end)
            last = end->moved + 1;
    }
    if (last <= first + 1 && !(last == first + 1 && run.size() == 1))
        return 0;
    const std::span<const MapPoint> span(run.data() + first, last - first);
    if (span.size() < 2)
        return 0;
    const double margin = s.bigW * (2.0 + s.entry.tickLength);
    int r = 0;
    // A walk stopped by an error can leave points behind, and the first state 0 of this walk would
    // draw them.
    s.stroke.clear();
    if (s.varies) {
        DashWalker walker(s.entry.dashes, s.bigW, SGrafCurrentExtent(), margin);
        r = walker.Walk(span, CollectStroke);
    } else {
        r = WalkPlain(span, CollectStroke);
    }
    if (r >= 0 && s.entry.tickInterval != 0) {
        // Ticks have their own walk over the same trimmed span, so their spacing does not depend
        // on the dashes.
        DashWalker ticks(s.tickPattern, s.bigW, SGrafCurrentExtent(), margin);
        r = ticks.Walk(span, DrawTick);
    }
    return r;
}

} // namespace

void SGrafInitSqrtTables()
{
    for (int i = 0; i < kSqrtEntries; ++i) {
        // Entry i stands for 1 + i/1024 in the first half and 2 + 2i/1024 in the second. Entry 576
        // is the root of 1.5625, 1.25, stored as 256; entry 128 of the second half is the root of
        // 2.25, 1.5, stored as 512.
        const float a = std::sqrt(1.0f + static_cast<float>(i) / kSqrtEntries);
        const float b = std::sqrt(2.0f + 2.0f * static_cast<float>(i) / kSqrtEntries);
        g_sqrt[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>((std::bit_cast<std::uint32_t>(a) >> 13) & 0x3FF);
        g_sqrt[static_cast<std::size_t>(i + kSqrtEntries)] =
            static_cast<std::uint16_t>((std::bit_cast<std::uint32_t>(b) >> 13) & 0x3FF);
    }
    g_sqrtReady = true;
}

double SGrafFastSqrt(double x)
{
    if (!(x > 0))
        return 0.0;
    if (!g_sqrtReady)
        SGrafInitSqrtTables();
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    // Sends subnormals and infinity, whose exponent fields do not fit the scheme below, to the
    // library's root.
    if (e < -1000 || e > 1000)
        return std::sqrt(x);
    const auto m10 = static_cast<std::size_t>((bits >> 42) & 0x3FF);
    // An odd exponent lends one factor of 2 to the mantissa, which selects the second half. The
    // shift below rounds down, so 0.5 with exponent -1 becomes the root of 2 times 2^-1.
    const std::size_t index = m10 + ((e & 1) != 0 ? kSqrtEntries : 0);
    const std::uint64_t v = g_sqrt[index];
    const int half = e >> 1;
    return std::bit_cast<double>((static_cast<std::uint64_t>(half + 1023) << 52) | (v << 42));
}

// A style shows if it exists, has strokes or ticks, and the colour is visible. No dashes means a
// solid line; a pattern made of gaps alone shows only through its ticks.
bool SGrafLineStyleVisible(ColourValue colour, int style)
{
    const LineStyleEntry* e = StyleTablesCurrent().Line(style);
    if (e == nullptr || (e->strokes == 0 && e->tickInterval == 0))
        return false;
    std::uint8_t last = e->dashes.empty() ? 1 : e->dashes.front().state;
    for (const DashPair& d : e->dashes)
        if (d.state != 0)
            last = d.state;
    return (last != 0 || e->tickInterval != 0) && SGrafColorVisible(colour);
}

// Prepares the state that the drawing calls use until the next style is set. Returns 0 for an
// invisible style, and valid = false then makes the styled drawing calls do nothing.
int SGrafSetLineStyle(int style, int width, ColourValue colour, std::uint16_t flags)
{
    LineState& s = Ln();
    if (!SGrafLineStyleVisible(colour, style)) {
        s.valid = false;
        return 0;
    }
    s.colour = colour;
    s.flags = flags;
    // A copy, so the spacing can be altered here without touching the style table, and the walkers
    // can refer to its dashes.
    s.entry = *StyleTablesCurrent().Line(style);
    if (s.entry.strokes == 1)
        s.entry.spacing = 1;
    s.varies = Varies(s.entry.dashes);
    s.w = std::max(1, GrafPageWidthToVdc(width));
    s.penWidth = std::max(1, GrafPageWidthToVdc(width, GrafFineScale()));
    // Strokes and the gaps between them count as equally wide: 3 strokes of width 2 make 10. A
    // style with ticks but no strokes would come out negative and is raised to 1.
    s.t = std::max(1, (2 * s.entry.strokes - 1) * s.w);
    s.legend = GrafInLayerLegend();
    s.u = GrafUnitsPerVdc(s.legend);
    s.bigW = s.t * s.u;
    s.tickL = s.entry.tickLength * s.bigW;
    // Two elements of one interval each, with a tick at the end of the first. At interval 4 and
    // bigW 5 the ticks fall at 20, 60, 100 and so on along the line.
    s.tickPattern = {{1, s.entry.tickInterval}, {0, s.entry.tickInterval}};
    s.simple = flags == 0 && !s.varies && s.entry.strokes == 1 && s.entry.tickInterval == 0;
    s.simpleOne = s.simple && s.w == 1;
    s.valid = true;
    UsePen();
    return 1;
}

bool SGrafSimpleLineActive()
{
    return Ln().valid && Ln().simpleOne;
}

int SGrafLineWidthVdc()
{
    return Ln().valid ? Ln().t : 0;
}

int SGrafStyledOutline(const ShapeList& shape, bool open)
{
    if (!Ln().valid)
        return 0;
    if (Ln().simple)
        return SGrafSimpleLines(shape, open);
    ShapeList local;
    const ShapeList* list = &shape;
    if (Ln().legend) {
        // The caller's shape is const, so the conversion to page units works on a copy.
        local = shape;
        GrafBeginPageUnits(local.cells);
        list = &local;
    }
    int r = 0;
    for (const ShapePart& part : ShapeParts(*list)) {
        // Leaves the loop without returning, so that the page units begun above are ended after an
        // error too.
        if (r < 0)
            break;
        if (part.points.empty())
            continue;
        std::vector<MapPoint> run(part.points.begin(), part.points.end());
        if (!open)
            run.push_back(run.front());
        r = OutlinePart(std::move(run));
    }
    if (Ln().legend)
        GrafEndPageUnits();
    return r;
}

int SGrafLineSegment(MapPoint from, MapPoint to)
{
    const std::vector<MapPoint> ring{from, to};
    return SGrafStyledOutline(ShapeFromParts(std::span<const std::vector<MapPoint>>(&ring, 1)), true);
}

int SGrafClippedPolyline(std::span<const MapPoint> points, bool backwards)
{
    return ClippedRun(points, backwards);
}

// Draws with a single pen stroke per part, without the walkers. It does not look at valid, so a
// style must have been set.
int SGrafSimpleLines(const ShapeList& shape, bool open)
{
    UsePen();
    int r = 0;
    for (const ShapePart& part : ShapeParts(shape)) {
        const std::span<const MapPoint> points = part.points;
        if (points.empty())
            continue;
        const std::size_t n = points.size();
        const std::size_t start = open ? 0 : OutsideStart(points);
        r = SGrafClipMoveTo(points[start]);
        // With 4 points and start 2 the order is 2, 3, 0, 1, and the closing line returns to 2.
        for (std::size_t i = 1; i < n && r >= 0; ++i)
            r = SGrafClipLineTo(points[(start + i) % n]);
        if (!open && r >= 0)
            r = SGrafClipLineTo(points[start]);
        if (r < 0)
            break;
    }
    SGrafFlush();
    return r;
}

// Draws straight in fine VDC when the extent lies inside the clip, the style is simple and there
// is a DC; otherwise the styled path does the clipping. The result is 1 even when nothing is
// drawn.
int SGrafDrawPolylines(const ShapeList& shape, bool open, const MapRect& extent)
{
    const std::optional<MapRect> clip = SGrafClipRect();
    if (!clip || !Ln().valid)
        return 1;
    const RectRelation relation = CrdRectRelation(*clip, extent);
    if (relation == RectRelation::Apart)
        return 1;
    if (relation != RectRelation::Inside || !Ln().simple || !SGrafHasDC()) {
        SGrafStyledOutline(shape, open);
        return 1;
    }
    UsePen();
    SGrafFlushPolylines();
    std::vector<MapPoint>& line = Graf().polyline.line;
    // The shape lies inside the clip, so that its points fit VDC's 16 bits: the prepared axes
    // give what the wrapping conversion of single points gives.
    const GrafModeAxes toVdc = GrafPrepareModeAxes(GrafFineScale());
    std::vector<ShapePart>& parts = Graf().polyline.parts;
    ShapePartsInto(shape, parts);
    for (const ShapePart& part : parts) {
        line.clear();
        for (MapPoint p : part.points) {
            const MapPoint v = toVdc(p);
            // Neighbouring points that fall on the same VDC position are merged.
            if (line.empty() || !(line.back() == v))
                line.push_back(v);
        }
        // Closing after the merge gives a ring that shrank to one position two equal points, so it
        // is still drawn, whereas an open line shrunk to one point is left out.
        if (!open && !line.empty())
            line.push_back(line.front());
        if (line.size() >= 2)
            GrafFineVdcPolyline(line);
    }
    return 1;
}
