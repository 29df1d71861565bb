// Pairwise unions of regions, the meeting test and the pieces of buffers.
#include "geometry/overlay.h"

#include "geometry/edgestore.h"
#include "geometry/pip.h"
#include "geometry/sweep.h"
#include "geometry_messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

/// Two edge stores created for one overlay and freed with it.
struct StorePair
{
    EdgeStore input, split;
    // Both entry points test this before they touch the stores.
    int created = -1;
    StorePair() { created = SwpEdgeStoreCreate(input) < 0 || SwpEdgeStoreCreate(split) < 0 ? -1 : 0; }
    ~StorePair()
    {
        SwpEdgeStoreFree(input);
        SwpEdgeStoreFree(split);
    }
    StorePair(const StorePair&) = delete;
    StorePair& operator=(const StorePair&) = delete;

    /// Loads a as input 0 and b as input 1, sorted and split.
    int Split(const ShapeList& a, const ShapeList& b)
    {
        SwpEdgeStoreClear(input);
        SwpEdgeStoreClear(split);
        if (SwpAddFeature(input, a, false, 0) < 0 || SwpAddFeature(input, b, false, 1) < 0)
            return -1;
        SwpSortEdges(input);
        return SwpSplitEdges(input, split);
    }
};

/// The edges of one region, or of a union built so far: input 0, its edges meeting only at ends.
using EdgeList = std::vector<EdgeRecord>;

/// The region's edges; false (error 4197) when they do not fit a store.
bool EdgesOf(const ShapeList& shape, EdgeList& out)
{
    EdgeStore store;
    // This store does not come from SwpEdgeStoreCreate, so its capacity is set by hand;
    // SwpAddFeature can then refuse a region that is too large.
    store.capacity = kEdgeStoreCapacity;
    if (SwpAddFeature(store, shape, false, 0) < 0)
        return false;
    out = std::move(store.edges);
    return true;
}

/// Unites two edge lists: both into one store as inputs 0 and 1, split, and the union's edges
/// copied out as input 0. -1 when the two do not fit one store (error 4197) or the sweep fails.
int UniteEdges(StorePair& stores, const EdgeList& a, const EdgeList& b, EdgeList& out)
{
    SwpEdgeStoreClear(stores.input);
    SwpEdgeStoreClear(stores.split);
    // The edges are pushed straight into the vector below, past SwpAddFeature, so the limit is
    // checked here first. A sum equal to the capacity still fits.
    if (a.size() + b.size() > stores.input.capacity) {
        ErrSet(kErrGeometry, MsgText(kMsgEdgeStoreFull), ErrArgKind::Text);
        return -1;
    }
    stores.input.lineFlag = {0, 0};
    for (const EdgeList* list : {&a, &b})
        for (EdgeRecord e : *list) {
            e.input = list == &a ? 0 : 1;
            // Keeps the bits that describe the edge itself; marks such as kEdgeResult or
            // kEdgeTaken belong to one sweep and would be wrong in the next.
            e.flags = static_cast<std::uint8_t>(e.flags & (kEdgeReversed | kEdgeVertical));
            stores.input.edges.push_back(e);
        }
    SwpSortEdges(stores.input);
    if (SwpSplitEdges(stores.input, stores.split) < 0)
        return -1;
    EdgeStore united;
    united.capacity = kEdgeStoreCapacity;
    // Tag 0 on the copies makes the result a plain edge list again, which can serve as either
    // operand of the next round.
    if (SwpCopyResultEdges(stores.split, united, SweepMode::Union, 0) < 0)
        return -1;
    out = std::move(united.edges);
    return 0;
}

/// Spreads the low 16 bits of v to the even bits of the result.
std::uint32_t Spread(std::uint32_t v)
{
    // Each step halves the groups of bits and moves them apart. For 5 (binary 101) the four masks
    // leave 5, 5, 17 and 17, so the result is binary 10001: bits 0 and 2 have moved to 0 and 4.
    v &= 0xFFFF;
    v = (v | (v << 8)) & 0x00FF00FF;
    v = (v | (v << 4)) & 0x0F0F0F0F;
    v = (v | (v << 2)) & 0x33333333;
    v = (v | (v << 1)) & 0x55555555;
    return v;
}

MapRect ShapeRect(const ShapeList& shape)
{
    MapRect r = kEmptyRect;
    for (const ShapePart& part : ShapeParts(shape))
        for (MapPoint p : part.points) {
            r.xmin = std::min(r.xmin, p.x);
            r.ymin = std::min(r.ymin, p.y);
            r.xmax = std::max(r.xmax, p.x);
            r.ymax = std::max(r.ymax, p.y);
        }
    return r;
}

/// The inputs in Z order of their rectangles' centres, so that the pairs united are neighbours.
std::vector<std::size_t> SpatialOrder(std::span<const ShapeList> inputs)
{
    std::vector<std::array<double, 2>> centres(inputs.size());
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const MapRect r = ShapeRect(inputs[i]);
        // The sum is formed in double, as two 32-bit coordinates can overflow an int.
        centres[i] = {(static_cast<double>(r.xmin) + r.xmax) / 2, (static_cast<double>(r.ymin) + r.ymax) / 2};
        x0 = i == 0 ? centres[i][0] : std::min(x0, centres[i][0]);
        y0 = i == 0 ? centres[i][1] : std::min(y0, centres[i][1]);
        x1 = i == 0 ? centres[i][0] : std::max(x1, centres[i][0]);
        y1 = i == 0 ? centres[i][1] : std::max(y1, centres[i][1]);
    }
    // At least 1, so that centres sharing an x or a y do not cause a division by zero.
    const double w = std::max(1.0, x1 - x0), h = std::max(1.0, y1 - y0);
    std::vector<std::uint32_t> keys(inputs.size());
    // Centres are scaled to 0..65535 on both axes; x takes the even bits of the key and y the odd
    // ones. A centre in column 3 and row 1 gets 5 | 2 = 7.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        keys[i] = Spread(static_cast<std::uint32_t>((centres[i][0] - x0) / w * 65535)) |
                  Spread(static_cast<std::uint32_t>((centres[i][1] - y0) / h * 65535)) << 1;
    std::vector<std::size_t> order(inputs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

} // namespace

// Unites the inputs in rounds that halve the list: 5 regions become 3, then 2, then 1. The result
// is 0, -1 or kOverlayCancelled, and out is written only on success.
int CrdUnionRegions(std::span<const ShapeList> inputs, ShapeList& out, const OverlayCancel& cancelled)
{
    if (inputs.empty()) {
        out = ShapeFromParts({});
        return 0;
    }
    if (inputs.size() == 1) {
        out = inputs.front();
        return 0;
    }
    StorePair stores;
    if (stores.created < 0)
        return -1;
    std::vector<EdgeList> level(inputs.size());
    const std::vector<std::size_t> order = SpatialOrder(inputs);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (!EdgesOf(inputs[order[i]], level[i]))
            return -1;
    while (level.size() > 1) {
        std::vector<EdgeList> next;
        next.reserve((level.size() + 1) / 2);
        for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
            // An empty function means that nobody can cancel; otherwise it is asked before each
            // pair, so a cancel takes effect between two sweeps.
            if (cancelled && cancelled())
                return kOverlayCancelled;
            EdgeList united;
            if (UniteEdges(stores, level[i], level[i + 1], united) < 0)
                return -1;
            next.push_back(std::move(united));
        }
        if (level.size() % 2 == 1)
            next.push_back(std::move(level.back()));
        level = std::move(next);
    }
    // The union's edges become rings.
    SwpEdgeStoreClear(stores.input);
    // These edges are already the union, split and tagged 0, so mode Input0 takes them as they
    // are; the cleared line flags make the builder demand closed rings.
    stores.input.edges = std::move(level.front());
    stores.input.lineFlag = {0, 0};
    SwpSortEdges(stores.input);
    ShapeList rings;
    if (SwpBuildResultParts(stores.input, SweepMode::Input0, rings) < 0)
        return -1;
    out = std::move(rings);
    return 0;
}

// Gives 1 when the regions meet, 0 when they lie apart and -1 on failure, judged by how the split
// edges pair up by input.
int CrdRegionsMeet(const ShapeList& a, const ShapeList& b)
{
    StorePair stores;
    if (stores.created < 0 || stores.Split(a, b) < 0)
        return -1;
    return SwpCheckPairing(stores.split);
}

// Half circles of n points around b and then around a, joined by the ring's straight sides. With a
// = (0,0), b = (100,0), both reaches 10 and n = 3 the ring is (100,-10), (110,0), (100,10),
// (0,10), (-10,0), (0,-10).
std::vector<MapPoint> CrdSegmentCapsule(MapPoint a, MapPoint b, UnitFactors reachA, UnitFactors reachB, int n)
{
    std::vector<MapPoint> ring;
    // Equal ends give no direction, and n = 1 would divide by zero in step; both answer with an
    // empty ring.
    if (a == b || n < 2)
        return ring;
    const double theta = std::atan2(static_cast<double>(static_cast<std::int64_t>(b.y) - a.y),
                                    static_cast<double>(static_cast<std::int64_t>(b.x) - a.x));
    const double step = std::numbers::pi / (n - 1);
    auto clamp = [](double v) {
        // Clamped before the cast, since converting a double outside the int32 range is undefined.
        return static_cast<std::int32_t>(
            std::clamp(std::trunc(v), static_cast<double>(kCoordMin), static_cast<double>(kCoordMax)));
    };
    auto arc = [&](MapPoint centre, UnitFactors reach, double start) {
        const std::size_t first = ring.size();
        for (int i = 0; i < n; ++i) {
            const double angle = start + i * step;
            const MapPoint p{clamp(centre.x + std::trunc(std::cos(angle) * reach.fx)),
                             clamp(centre.y + std::trunc(std::sin(angle) * reach.fy))};
            if (ring.size() > first && ring.back() == p)
                continue;
            ring.push_back(p);
        }
    };
    arc(b, reachB, theta - std::numbers::pi / 2);
    arc(a, reachA, theta + std::numbers::pi / 2);
    return ring;
}

ShapeList CrdRingsBySide(const ShapeList& rings, const ShapeList& region, bool keepOutside)
{
    ShapeList out;
    out.cells.push_back({0, 0});
    std::int32_t kept = 0;
    for (const ShapePart& part : ShapeParts(rings)) {
        if (part.points.empty())
            continue;
        // The first point speaks for the whole ring, so the rings must not cross the region's
        // border. A point on an edge counts as inside.
        const bool inside = CrdPointInShape(part.points.front(), region) != 0;
        if (inside == keepOutside)
            continue;
        const auto count = static_cast<std::int32_t>(part.points.size());
        // The first header is cell 0, shared with the part count; later parts bring a header of
        // their own. Keeping rings of 4 and 5 points gives {2,4}, 4 points, a header with y = 5
        // and 5 points, 11 cells together.
        if (kept == 0)
            out.cells[0].y = count;
        else
            out.cells.push_back({rings.cells[part.header].x, count});
        out.cells.insert(out.cells.end(), part.points.begin(), part.points.end());
        ++kept;
    }
    out.cells[0].x = kept;
    return out;
}
