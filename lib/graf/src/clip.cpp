// The clipper.
#include "graf/clip.h"

#include "geometry/mapgeom.h"
#include "graf/primitives.h"
#include "graf/transform.h"
#include "state.h"
#include "surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

constexpr int kClipGrowth = 2; // VDC units added around the element's clip rectangle
constexpr int kStageCount = 4;

/// Rounds a crossing offset: add 0.5, truncate toward zero (also for negative offsets).
std::int64_t RoundOffset(double offset)
{
    // An offset of 2.7 becomes 3.2 and gives 3, but -2.7 becomes -2.2 and gives -2, so negative
    // offsets do not mirror positive ones.
    return static_cast<std::int64_t>(std::trunc(offset + 0.5));
}

std::int32_t Coord(std::int64_t value)
{
    if (value > kCoordMax)
        return kCoordMax;
    if (value < kCoordMin)
        return kCoordMin;
    return static_cast<std::int32_t>(value);
}

/// Twice the area of the triangle fan from the first point, summed as points arrive.
class AreaSum
{
public:
    // Phase 0 ignores points, which is how measuring is switched off. The sum is not cleared here,
    // so it runs on over the parts of one clipping run while each part fans out from its own first
    // point.
    void Start(bool on) { phase_ = on ? 1 : 0; }
    void Add(MapPoint p)
    {
        switch (phase_) {
        case 1:
            a_ = p;
            phase_ = 2;
            break;
        case 2:
            b_ = p;
            phase_ = 3;
            break;
        case 3:
            // For (0,0), (10,0), (10,10) this adds 0 + 10 * 10 = 100, twice the area of 50. The
            // sign follows the direction of the ring, so a hole wound the other way subtracts.
            sum_ += (static_cast<double>(a_.x) - p.x) * (static_cast<double>(b_.y) - a_.y) +
                    (static_cast<double>(b_.x) - a_.x) * (static_cast<double>(p.y) - a_.y);
            b_ = p;
            break;
        default:
            break;
        }
    }
    double Sum() const { return sum_; }

private:
    int phase_ = 0;
    MapPoint a_, b_;
    double sum_ = 0.0;
};

/// The four stages and the output of one clipping run.
class Clipper
{
public:
    Clipper(const MapRect& clip, PointArea& out, bool measure, int fine)
        : clip_(clip), out_(out), measure_(measure)
    {
        out_.Clear();
        out_.fine = fine;
    }

    void BeginPart()
    {
        partStart_ = out_.entries.size();
        // Reserved now because the count is known only at the end; EndPart fills x with the number
        // of points and y with the part's index.
        out_.entries.push_back({0, 0}); // header slot
        area_.Start(measure_);
    }

    void Feed(MapPoint p, bool inside)
    {
        if (inside)
            Output(p);
        else
            Stage(&p, 0);
    }

    void Close(bool inside)
    {
        // The null point tells each stage in turn that the ring has ended. Points fed with inside
        // set never entered the stages, so there is nothing to finish for them.
        if (!inside)
            Stage(nullptr, 0);
    }

    void EndPart()
    {
        const std::size_t first = partStart_ + 1;
        std::size_t count = out_.entries.size() - first;
        // A part clipped away entirely leaves no header and uses up no index.
        if (count == 0) {
            out_.entries.resize(partStart_);
            return;
        }
        // Rings are stored closed: three distinct points are written as four, and the count in the
        // header includes the repeated one.
        if (!(out_.entries.back() == out_.entries[first])) {
            out_.entries.push_back(out_.entries[first]);
            ++count;
        }
        out_.entries[partStart_] = {static_cast<std::int32_t>(count), partIndex_++};
    }

    double Area() const { return area_.Sum(); }

private:
    struct StageState
    {
        MapPoint first, previous;
        bool seen = false;
    };

    // Clips against one edge and passes the result to stage e + 1; the step after the last edge
    // writes the output. Each segment sends on its start if that is inside, then the crossing if
    // its ends lie on different sides. With xmin 0, going from x -10 to x 10 sends just the
    // crossing; the end follows as the start of the next segment.
    void Stage(const MapPoint* p, int e)
    {
        if (e == kStageCount) {
            if (p != nullptr)
                Output(*p);
            return;
        }
        StageState& st = stages_[e];
        const auto edge = static_cast<ClipEdge>(e);
        if (p == nullptr) {
            // Feeding the first point again forms the closing segment and releases the last point,
            // which was still held as previous. The end signal may move on only after that, and
            // seen must be cleared so the next part starts afresh.
            if (st.seen) {
                const MapPoint first = st.first;
                Stage(&first, e);
            }
            Stage(nullptr, e + 1);
            st.seen = false;
            return;
        }
        if (st.seen) {
            const MapPoint s = st.previous;
            const bool sIn = SGrafClipEdgeInside(clip_, s, edge);
            const bool pIn = SGrafClipEdgeInside(clip_, *p, edge);
            if (sIn) {
                Stage(&s, e + 1);
                if (!pIn) {
                    const MapPoint c = SGrafClipEdgeCross(clip_, s, *p, edge);
                    Stage(&c, e + 1);
                }
            } else if (pIn) {
                const MapPoint c = SGrafClipEdgeCross(clip_, s, *p, edge);
                Stage(&c, e + 1);
            }
        } else {
            st.first = *p;
            st.seen = true;
        }
        st.previous = *p;
    }

    void Output(MapPoint p)
    {
        // The area is measured in the units of the input, before the conversion to fine device
        // units.
        area_.Add(p);
        const MapPoint v = GrafToFineVdc(p, out_.fine);
        const std::size_t stored = out_.entries.size() - partStart_ - 1;
        // A repeated point is kept while the part holds fewer than 3 points.
        if (stored >= 3 && out_.entries.back() == v)
            return;
        out_.entries.push_back(v);
    }

    MapRect clip_;
    PointArea& out_;
    bool measure_;
    std::array<StageState, kStageCount> stages_{};
    AreaSum area_;
    std::size_t partStart_ = 0;
    std::int32_t partIndex_ = 0;
};

struct ClippedLine
{
    MapPoint point;
    unsigned code = 0;
};

// Shared between SGrafClipMoveTo and SGrafClipLineTo, so a move has to come before the first line.
ClippedLine g_line;

} // namespace

std::vector<std::span<const MapPoint>> PointArea::Rings() const
{
    // The spans point into entries and hold only until that vector changes. The walk goes from
    // header to header: a count of 4 at index 0 puts the next header at index 5.
    std::vector<std::span<const MapPoint>> rings;
    std::size_t i = 0;
    while (i < entries.size()) {
        const auto count = static_cast<std::size_t>(entries[i].x);
        const std::size_t end = std::min(entries.size(), i + 1 + count);
        rings.emplace_back(entries.data() + i + 1, end - i - 1);
        i = end;
    }
    return rings;
}

namespace {

/// The current element's VDC clip rectangle grown by `growth` VDC units, in current units. A map
/// asks for it shape after shape under one transform: the last answer is kept with what it was
/// made of (the VDC rectangle, the growth, the mode's transform).
std::optional<MapRect> GrownClipRect(int growth)
{
    struct Grown
    {
        MapRect vdc;
        int growth;
        bool withMode;
        ElementTransform mode;
        MapRect rect;
    };
    static std::optional<Grown> last;
    const std::optional<MapRect> vdc = GrafVdcClip();
    if (!vdc)
        return std::nullopt;
    const ElementTransform* mode = GrafModeTransform();
    if (last && last->vdc == *vdc && last->growth == growth && last->withMode == (mode != nullptr) &&
        (mode == nullptr || GrafSameAxes(*mode, last->mode)))
        return last->rect;
    const MapPoint low = GrafFromVdc({vdc->xmin - growth, vdc->ymin - growth});
    const MapPoint high = GrafFromVdc({vdc->xmax + growth, vdc->ymax + growth});
    MapRect r{low.x, low.y, high.x, high.y};
    // The y axis can run the other way in current units, so low may come back with the larger y.
    if (r.ymin > r.ymax)
        std::swap(r.ymin, r.ymax);
    last = Grown{*vdc, growth, mode != nullptr, mode != nullptr ? *mode : ElementTransform{}, r};
    return r;
}

} // namespace

std::optional<MapRect> SGrafClipRect()
{
    return GrownClipRect(kClipGrowth);
}

std::optional<MapRect> SGrafFramedClipRect()
{
    // The pen's half width in VDC units (the DC's logical pixels), rounded up, and one more: the
    // pen is kept in fine units, and the device may draw it wider.
    const ConnectState& c = Graf().connect;
    // A penWidth of 30 at fineScale 10 is 3 VDC units; half of that rounds up to 2, reach becomes
    // 3 and the rectangle grows by 5. A thinnestStroke above 3 would take over.
    const double width = std::max(double(c.penWidth) / std::max(1, c.fineScale), c.thinnestStroke);
    const int reach = static_cast<int>(std::ceil(width / 2)) + 1;
    return GrownClipRect(kClipGrowth + reach);
}

bool SGrafClipEdgeInside(const MapRect& clip, MapPoint point, ClipEdge edge)
{
    switch (edge) {
    case ClipEdge::XMin:
        // The boundary itself counts as inside, for all four edges.
        return point.x >= clip.xmin;
    case ClipEdge::YMin:
        return point.y >= clip.ymin;
    case ClipEdge::XMax:
        return point.x <= clip.xmax;
    case ClipEdge::YMax:
        return point.y <= clip.ymax;
    }
    return false;
}

MapPoint SGrafClipEdgeCross(const MapRect& clip, MapPoint s, MapPoint p, ClipEdge edge)
{
    // The value 1.0 merely stands in for a vertical segment, which cannot cross an x edge and is
    // answered for y edges before the division by m. That division also relies on s and p lying on
    // opposite sides of the edge, since a horizontal segment has m = 0.
    double m = 1.0;
    if (s.x != p.x)
        m = (static_cast<double>(p.y) - s.y) / (static_cast<double>(p.x) - s.x);
    if (edge == ClipEdge::XMin || edge == ClipEdge::XMax) {
        const std::int32_t c = edge == ClipEdge::XMin ? clip.xmin : clip.xmax;
        // From (0,0) to (10,5) with c = 4, m is 0.5 and y becomes 2.
        return {c, Coord(s.y + RoundOffset((static_cast<double>(c) - s.x) * m))};
    }
    const std::int32_t c = edge == ClipEdge::YMin ? clip.ymin : clip.ymax;
    if (s.x == p.x)
        return {s.x, c};
    return {Coord(s.x + RoundOffset((static_cast<double>(c) - s.y) / m)), c};
}

ClipResult SGrafClipShape(const ShapeList& shape, const MapRect& clip, bool inside, bool measure,
                          PointArea& out, int fine)
{
    Clipper clipper(clip, out, measure, fine);
    for (const ShapePart& part : ShapeParts(shape)) {
        clipper.BeginPart();
        for (MapPoint p : part.points)
            clipper.Feed(p, inside);
        clipper.Close(inside);
        clipper.EndPart();
    }
    return {clipper.Area()};
}

void SGrafClipPoints(std::span<const MapPoint> points, const MapRect& clip, bool inside, PointArea& out,
                     int fine)
{
    Clipper clipper(clip, out, false, fine);
    clipper.BeginPart();
    for (MapPoint p : points)
        clipper.Feed(p, inside);
    clipper.Close(inside);
    clipper.EndPart();
}

double SGrafShapeArea2(const ShapeList& shape)
{
    double sum = 0.0;
    for (const ShapePart& part : ShapeParts(shape)) {
        AreaSum area;
        area.Start(true);
        for (MapPoint p : part.points)
            area.Add(p);
        sum += area.Sum();
    }
    return sum;
}

int SGrafClipMoveTo(MapPoint point)
{
    g_line.point = point;
    g_line.code = CrdOutcode(point, SGrafCurrentExtent());
    return 0;
}

int SGrafClipLineTo(MapPoint point)
{
    const unsigned code = CrdOutcode(point, SGrafCurrentExtent());
    const int drawn = SGrafClipLineSeg(g_line.point, g_line.code, point, code);
    // The unclipped point is kept, so the next segment starts from the true position even when
    // this one was cut or dropped.
    g_line.point = point;
    g_line.code = code;
    return drawn;
}

int SGrafClipLineSeg(MapPoint start, unsigned startCode, MapPoint end, unsigned endCode)
{
    if (!CrdClipSegment(SGrafCurrentExtent(), start, startCode, end, endCode))
        return 0;
    SGrafPlainMoveTo(start.x, start.y);
    SGrafPlainLineTo(end.x, end.y);
    return 1;
}
