// Pairwise unions of regions, the meeting test and the pieces of buffers.
#include "geometry/overlay.h"

#include "geometry/edgestore.h"
#include "geometry/pip.h"
#include "geometry/sweep.h"

#include <cmath>
#include <numbers>

namespace {

/// Two edge stores created for one overlay and freed with it.
struct StorePair
{
    EdgeStore input, split;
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

int UnitePair(StorePair& stores, const ShapeList& a, const ShapeList& b, ShapeList& out)
{
    if (stores.Split(a, b) < 0)
        return -1;
    ShapeList united;
    if (SwpBuildResultParts(stores.split, SweepMode::Union, united) < 0)
        return -1;
    out = std::move(united);
    return 0;
}

} // namespace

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
    std::vector<ShapeList> level(inputs.begin(), inputs.end());
    while (level.size() > 1) {
        std::vector<ShapeList> next;
        next.reserve((level.size() + 1) / 2);
        for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
            if (cancelled && cancelled())
                return kOverlayCancelled;
            ShapeList united;
            if (UnitePair(stores, level[i], level[i + 1], united) < 0)
                return -1;
            next.push_back(std::move(united));
        }
        if (level.size() % 2 == 1)
            next.push_back(std::move(level.back()));
        level = std::move(next);
    }
    out = std::move(level.front());
    return 0;
}

int CrdRegionsMeet(const ShapeList& a, const ShapeList& b)
{
    StorePair stores;
    if (stores.created < 0 || stores.Split(a, b) < 0)
        return -1;
    return SwpCheckPairing(stores.split);
}

std::vector<MapPoint> CrdSegmentCapsule(MapPoint a, MapPoint b, UnitFactors reachA, UnitFactors reachB, int n)
{
    std::vector<MapPoint> ring;
    if (a == b || n < 2)
        return ring;
    const double theta = std::atan2(static_cast<double>(static_cast<std::int64_t>(b.y) - a.y),
                                    static_cast<double>(static_cast<std::int64_t>(b.x) - a.x));
    const double step = std::numbers::pi / (n - 1);
    auto clamp = [](double v) {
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
        const bool inside = CrdPointInShape(part.points.front(), region) != 0;
        if (inside == keepOutside)
            continue;
        const auto count = static_cast<std::int32_t>(part.points.size());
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
