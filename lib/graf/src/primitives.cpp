// Plain primitives and the polyline buffer.
//
// The buffer holds fine VDC (VDC times the connection's fine scale), so that a line keeps the
// half pixel of a screen at pixel ratio 2 until it reaches the context; at a fine scale of 1 it is
// VDC. Its join tolerance is the pen width, which is in the same units.
#include "graf/primitives.h"

#include "graf/connect.h"
#include "graf/transform.h"
#include "platform/dcfine.h"
#include "state.h"
#include "surface.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The capacities count bytes in the scheme of Used, not the memory of the vectors.
constexpr std::size_t kBufferBytes = 3984;
constexpr std::size_t kLargeBufferBytes = 4096;
// Room for one more segment in a run of its own: a header of 2 and two points of 4 each.
constexpr std::size_t kMinFree = 10;
constexpr std::size_t kLastPointBytes = 4;
constexpr std::size_t kRunHeaderBytes = 2;
constexpr std::size_t kPointBytes = 4;

PolylineState& P()
{
    return Graf().polyline;
}

std::size_t Capacity()
{
    return P().mode == kBufferLarge ? kLargeBufferBytes : kBufferBytes;
}

// One run of 992 points counts 4 + 2 + 3968 = 3974, which leaves exactly 10 of 3984; with 993
// points the next segment causes a flush first.
std::size_t Used()
{
    const PolylineState& p = P();
    return kLastPointBytes + kRunHeaderBytes * p.runStarts.size() + kPointBytes * p.runs.size();
}

std::size_t RunLength()
{
    const PolylineState& p = P();
    return p.runStarts.empty() ? 0 : p.runs.size() - p.runStarts.back();
}

// Each entry of runStarts is the index in runs where a run begins; a run ends where the next one
// starts or at the end of runs.
void NewRun(MapPoint a, MapPoint b)
{
    PolylineState& p = P();
    p.runStarts.push_back(p.runs.size());
    p.runs.push_back(a);
    p.runs.push_back(b);
    p.breakRun = false;
}

// With an empty buffer the end of the last painted run counts, so orientation carries on across a
// flush.
MapPoint LastPoint()
{
    const PolylineState& p = P();
    return p.runs.empty() ? p.lastFlushed : p.runs.back();
}

bool Near(MapPoint a, MapPoint b, int tolerance)
{
    // Compares each axis by itself, in 64 bits so that the difference cannot overflow. With a
    // tolerance of 2, (0,0) and (2,2) are near, (0,0) and (3,0) are not.
    return std::abs(std::int64_t{a.x} - b.x) <= tolerance && std::abs(std::int64_t{a.y} - b.y) <= tolerance;
}

std::uint64_t Distance2(MapPoint a, MapPoint b)
{
    const std::int64_t dx = std::int64_t{a.x} - b.x, dy = std::int64_t{a.y} - b.y;
    return static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy);
}

void StartNearer(MapPoint a, MapPoint b)
{
    const MapPoint last = LastPoint();
    // With the last point at (10,0), the segment (50,0)-(12,0) is stored as (12,0)-(50,0). On a
    // tie the given direction stays.
    if (P().joinMode == kJoinOrient && Distance2(b, last) < Distance2(a, last))
        NewRun(b, a);
    else
        NewRun(a, b);
}

/// Appends A-B to the open run where it joins; false when it starts no part of the run.
bool TryAppend(MapPoint a, MapPoint b)
{
    PolylineState& p = P();
    std::vector<MapPoint>& runs = p.runs;
    // Needs a run that is not empty; AddSegment sees to that.
    const MapPoint last = runs.back();
    if (a == last) {
        runs.push_back(b);
        return true;
    }
    // The segment touches with its far end, so it is taken backwards.
    if (b == last) {
        runs.push_back(a);
        return true;
    }
    return false;
}

// Tries the joins from strict to loose: an exact match with the end of the run, then with the
// start of a run of one segment, then a match within the pen width. What fits none of them starts
// a new run.
void AddSegment(MapPoint a, MapPoint b)
{
    PolylineState& p = P();
    // The min keeps the unsigned difference from wrapping when Used has passed the capacity.
    if (Capacity() - std::min(Capacity(), Used()) < kMinFree)
        SGrafFlush();
    if (Capacity() - std::min(Capacity(), Used()) < kMinFree) // a held flush: make room all the same
        SGrafFlushPolylines();
    if (!p.open) {
        p.open = true;
        // The flush paints with the mode and width of this moment, even if the pen has changed by
        // then.
        p.savedRubberBand = SGrafGetRubberBandMode();
        p.savedWidth = SGrafPenWidth();
        StartNearer(a, b);
        return;
    }
    if (p.breakRun || RunLength() == 0) {
        NewRun(a, b);
        return;
    }
    const std::size_t start = p.runStarts.back();
    const MapPoint last = p.runs.back();
    const bool degenerate = a == b;
    if (degenerate) {
        // A dot on either of the last two points adds nothing; elsewhere it can join within the
        // tolerance or becomes a run of two equal points.
        if (a == last || (RunLength() >= 2 && a == p.runs[p.runs.size() - 2]))
            return;
    } else {
        if (TryAppend(a, b))
            return;
        // A run of one segment can still be turned round: with (0,0)-(10,0) stored, the segment
        // (0,0)-(0,5) gives (10,0), (0,0), (0,5). A longer run keeps its direction.
        if (RunLength() == 2 && (a == p.runs[start] || b == p.runs[start])) {
            std::swap(p.runs[start], p.runs[start + 1]);
            if (TryAppend(a, b))
                return;
        }
    }
    if (p.joinMode != kJoinExact) {
        const int tolerance = SGrafPenWidth();
        if (Near(a, last, tolerance) || (!degenerate && Near(b, last, tolerance))) {
            // Puts the near end first. Both ends are stored, so the small gap is bridged by a
            // short line no longer than the pen width on either axis.
            if (!Near(a, last, tolerance))
                std::swap(a, b);
            p.runs.push_back(a);
            if (!degenerate)
                p.runs.push_back(b);
            return;
        }
    }
    StartNearer(a, b);
}

/// Strokes fine VDC points with the pen, in the context's fine units.
void SendPolyline(std::span<const MapPoint> points)
{
    if (points.empty() || !SGrafHasDC())
        return;
    const int fine = GrafFineScale();
    // A buffer kept in the state and reused, so that a stroke need not allocate each time.
    std::vector<DevicePoint>& device = P().device;
    device.resize(points.size());
    GrafFineVdcToDevicePoints(points, fine, device);
    DcFinePolyline(SGrafGetDC(), device);
}

SmallPoint ModePoint(std::int32_t x, std::int32_t y)
{
    return {SGrafModeToVdcX(x), SGrafModeToVdcY(y)};
}

/// A point of the current mode in fine VDC. At a fine scale of 1 it is ModePoint, wrap included.
MapPoint FineModePoint(std::int32_t x, std::int32_t y)
{
    const int fine = GrafFineScale();
    if (fine == 1) {
        const SmallPoint v = ModePoint(x, y);
        return {v.x, v.y};
    }
    // Cut to 16 bits before scaling, as VDC wraps: 65537 at a fine scale of 2 gives 2.
    if (SGrafGetCoordMode() == kCoordVdc)
        return {static_cast<std::int16_t>(x) * fine, static_cast<std::int16_t>(y) * fine};
    // Goes directly to fine VDC, because whole VDC from ModePoint would lose the fraction.
    return GrafToFineVdc({x, y}, fine);
}

SmallRect Ordered(SmallPoint a, SmallPoint b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, ShapePartsMode parts,
               const char* name)
{
    if (!SGrafNeedDC(name))
        return;
    // Corners may come in any order. The margins are added in VDC, before the conversion to device
    // units.
    SmallRect r = Ordered(ModePoint(x1, y1), ModePoint(x2, y2));
    SGrafGrowByDCMargins(r);
    DcFineRectangle(SGrafGetDC(), GrafInFineUnits(SGrafVdcRectToDevice(r)), parts);
}

/// Writes the thinned form of a constant-x (or constant-y) run of points.
template <typename Point> int WriteRun(std::span<Point> p, int r, int length, bool constantX, int w)
{
    using Coord = decltype(Point::x);
    auto value = [&](int i) { return constantX ? p[i].y : p[i].x; };
    const Coord fixed = constantX ? p[r].x : p[r].y;
    const Coord first = value(r), last = value(r + length - 1);
    Coord lo = first, hi = first;
    for (int i = r; i < r + length; ++i) {
        lo = std::min(lo, value(i));
        hi = std::max(hi, value(i));
    }
    // Holds the first, lowest, highest and last value, which cover the same stretch of the line.
    // The values 3, 9, 1, 5 become 3, 1, 9, 5.
    Coord out[4];
    int n = 0;
    out[n++] = first;
    if (lo != first && lo != last)
        out[n++] = lo;
    if (hi != first && hi != last)
        out[n++] = hi;
    // All values are equal, so a single point remains.
    if (n == 1 && first == last)
        n = 0;
    out[n++] = last;
    // Writes into the span it was read from. This works because w never passes r and no more
    // points come out than the run had.
    for (int i = 0; i < n; ++i)
        p[w++] = constantX ? Point{fixed, out[i]} : Point{out[i], fixed};
    return w;
}

/// SGrafThinRun over points of either width.
template <typename Point> int ThinRun(std::span<Point> p, int m)
{
    const int n = static_cast<int>(p.size());
    // Runs of up to m points are returned unchanged, without looking for repeats.
    if (n <= m)
        return n;
    int r = 0, w = 0;
    while (r < n) {
        const Point start = p[r];
        const int remaining = n - r;
        // A step that changes both axes, or a rest of fewer than three points, has nothing to
        // thin.
        if (remaining < 3 || (p[r + 1].x != start.x && p[r + 1].y != start.y)) {
            p[w++] = p[r++];
            continue;
        }
        // Offsets of the first point with another x and another y; -1 means there is none up to
        // the end.
        int xd = -1, yd = -1, k = 1;
        for (; k < remaining; ++k) {
            if (xd < 0 && p[r + k].x != start.x)
                xd = k;
            if (yd < 0 && p[r + k].y != start.y)
                yd = k;
            if (xd >= 0 && yd >= 0)
                break;
        }
        // Both axes have changed by the second step, so no three points share a line along an
        // axis.
        if (k == 2) {
            p[w++] = p[r++];
            continue;
        }
        // Points equal to the start, up to the end or to a step that changes both axes, shrink to
        // one.
        if ((xd < 0 && yd < 0) || xd == yd) {
            p[w++] = start;
            r += k;
            continue;
        }
        bool constantX = false;
        int length = 0;
        if (xd < 0) {
            constantX = true;
            length = remaining;
        } else if (yd < 0) {
            length = remaining;
        } else if (xd > yd) {
            // The axis that changes later is the constant one. For (0,0), (0,5), (0,9), (4,9) y
            // changes at 1 and x at 3, so three points have constant x and become (0,0), (0,9).
            constantX = true;
            length = xd;
        } else {
            length = yd;
        }
        w = WriteRun(p, r, length, constantX, w);
        r += length;
    }
    // Repeats the last point until m are there, so ten equal points with m = 2 still give a line
    // of two points.
    while (w < m) {
        p[w] = p[w - 1];
        ++w;
    }
    return w;
}

} // namespace

DevicePoint SGrafVdcToDevice(SmallPoint p)
{
    return GrafVdcPointToDevice({p.x, p.y});
}

// The maxima of a SmallRect are inclusive, so 1 is added to reach the outer edge: x from 0 to 9 is
// transformed as 0 and 10.
DeviceRect SGrafVdcRectToDevice(const SmallRect& rect)
{
    const ElementTransform& d = SGrafElement(kElemDevice);
    return {static_cast<std::int32_t>(SGrafForwardWideX(d, rect.xmin)),
            static_cast<std::int32_t>(SGrafForwardWideY(d, rect.ymin)),
            static_cast<std::int32_t>(SGrafForwardWideX(d, rect.xmax + 1)),
            static_cast<std::int32_t>(SGrafForwardWideY(d, rect.ymax + 1))};
}

void bar(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    Rectangle(x1, y1, x2, y2, ShapePartsMode::Fill, "bar");
}

void box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    Rectangle(x1, y1, x2, y2, ShapePartsMode::Outline, "box");
}

void clr()
{
    if (!SGrafNeedDC("clr"))
        return;
    DcRectangle(SGrafGetDC(), DcClientRect(SGrafGetDC()), ShapePartsMode::FillBackground);
}

void SGrafEraseWindow()
{
    SGrafSession session(SGrafDefaultWindow(), DcHandle{});
    SGrafSetBackColor(ClrNumbered(2));
    clr();
}

int gssfill(std::span<const SmallPoint> points)
{
    if (!SGrafNeedDC("gssfill"))
        return -1;
    // Thinning writes in place, so it works on a copy of the caller's points.
    std::vector<SmallPoint> p(points.begin(), points.end());
    int n = SGrafThinRun(p, 3);
    // A last point that repeats the first is dropped from the outline.
    if (n > 1 && p[n - 1] == p[0])
        --n;
    std::vector<DevicePoint> device(n);
    std::transform(p.begin(), p.begin() + n, device.begin(), SGrafVdcToDevice);
    const RegionHandle region = RegionFromPolygon(device);
    if (region) {
        DcDrawRegion(SGrafGetDC(), region, ShapePartsMode::Fill);
        RegionDelete(region);
    }
    return 0;
}

void SGrafGrowByDCMargins(SmallRect& rect)
{
    if (!SGrafHasDC())
        return;
    const DcMargins m = DcGetMargins(SGrafGetDC());
    rect.xmin = static_cast<std::int16_t>(rect.xmin - m.left);
    // VDC y grows upwards, so the bottom margin lowers ymin and the top margin raises ymax.
    rect.ymin = static_cast<std::int16_t>(rect.ymin - m.bottom);
    rect.xmax = static_cast<std::int16_t>(rect.xmax + m.right);
    rect.ymax = static_cast<std::int16_t>(rect.ymax + m.top);
}

int SGrafThinRun(std::span<SmallPoint> p, int m)
{
    return ThinRun(p, m);
}

void SGrafSetBuffering(std::int16_t mode)
{
    if (mode == P().mode)
        return;
    // Pending lines must be painted before the mode changes, as with buffering off later lines go
    // straight to the context. This flush ignores a hold.
    SGrafFlushPolylines();
    P().mode = mode;
}

std::int16_t SGrafBuffering()
{
    return P().mode;
}

void SGrafBreakRun()
{
    PolylineState& p = P();
    if (Capacity() - std::min(Capacity(), Used()) < kMinFree)
        SGrafFlush();
    // Only sets a mark; the next segment then starts a new run even if it touches the last one.
    if (p.open && RunLength() != 0)
        p.breakRun = true;
}

void SGrafFlush()
{
    if (!P().flushEnabled)
        return;
    SGrafFlushPolylines();
}

// Paints each run and empties the buffer, whether or not flushing is held. The pen width and
// rubber band mode are switched to those saved when the buffer opened and put back afterwards.
void SGrafFlushPolylines()
{
    PolylineState& p = P();
    if (!p.open || p.flushing)
        return;
    // A nested call made while the buffer is being painted returns at once; the flag is cleared
    // last so that this also covers restoring the pen.
    p.flushing = true;
    const bool rubberBand = SGrafGetRubberBandMode();
    const std::int16_t width = SGrafPenWidth();
    SGrafSetRubberBandMode(p.savedRubberBand);
    setlnwidth(p.savedWidth);
    for (std::size_t i = 0; i < p.runStarts.size(); ++i) {
        const std::size_t begin = p.runStarts[i];
        const std::size_t end = i + 1 < p.runStarts.size() ? p.runStarts[i + 1] : p.runs.size();
        if (end == begin)
            continue;
        std::span<MapPoint> run(p.runs.data() + begin, end - begin);
        // Thins within the buffer itself; the minimum of 2 keeps a dot paintable as a line.
        const int n = ThinRun(run, 2);
        SendPolyline(run.first(n));
        p.lastFlushed = run[n - 1];
    }
    p.runs.clear();
    p.runStarts.clear();
    p.open = false;
    p.breakRun = false;
    setlnwidth(width);
    SGrafSetRubberBandMode(rubberBand);
    p.flushing = false;
}

bool SGrafPolylinesOpen()
{
    return P().open;
}

void SGrafHoldFlush()
{
    P().flushEnabled = false;
}

// Also paints at once what gathered during the hold.
void SGrafReleaseFlush()
{
    P().flushEnabled = true;
    SGrafFlush();
}

std::uint8_t SGrafJoinMode()
{
    return P().joinMode;
}

void SGrafSetJoinMode(std::uint8_t mode)
{
    P().joinMode = mode;
}

void SGrafPlainMoveTo(std::int32_t x, std::int32_t y)
{
    // Leaves the buffer alone: whether the next line joins is decided by comparing points, so a
    // move to the end of a run does not break it.
    P().penLast = FineModePoint(x, y);
}

void SGrafPlainLineTo(std::int32_t x, std::int32_t y)
{
    PolylineState& p = P();
    const MapPoint a = p.penLast, b = FineModePoint(x, y);
    // The position moves on even when the line itself is not painted.
    p.penLast = b;
    if (p.mode != kBufferOff) {
        AddSegment(a, b);
        return;
    }
    const MapPoint line[2] = {a, b};
    SendPolyline(line);
}

void SGrafPlainDot(std::int32_t x, std::int32_t y)
{
    // A dot is one device pixel, never a stroke: pending lines go first to keep the order.
    const SmallPoint v = ModePoint(x, y);
    if (!SGrafHasDC())
        return;
    SGrafFlushPolylines();
    DcDot(SGrafGetDC(), SGrafVdcToDevice(v), SGrafCurrentPen().colour, SGrafCurrentPen().raster);
}

// Goes straight to the context and does not flush the buffer, so a caller who needs the drawing
// order must flush pending lines first.
void SGrafVdcPolyline(std::span<const SmallPoint> points)
{
    const int fine = GrafFineScale();
    std::vector<MapPoint>& p = P().thinned;
    p.clear();
    for (SmallPoint v : points)
        p.push_back({v.x * fine, v.y * fine});
    const int n = ThinRun(std::span<MapPoint>(p), 2);
    SendPolyline(std::span<const MapPoint>(p.data(), n));
}

void GrafFineVdcPolyline(std::span<const MapPoint> points)
{
    std::vector<MapPoint>& p = P().thinned;
    // The scratch vector is overwritten here, so points must not be a view of it.
    p.assign(points.begin(), points.end());
    const int n = ThinRun(std::span<MapPoint>(p), 2);
    SendPolyline(std::span<const MapPoint>(p.data(), n));
}

void SGrafResetPolylineBuffer()
{
    // Pending segments are dropped unpainted, and the buffering mode, join mode and hold return to
    // their initial values.
    P() = PolylineState{};
}
