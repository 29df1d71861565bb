// draw-counties: the five-class map of the counties' unemployment rates (a ranged fill theme,
// equal counts, with the counties' outlines and the states' borders) at 1600 x 1000, from the
// sample files, as the program draws it: the theme reads each county's UNEMP through the map
// database from the layer's linked table. The peer column paints the same county polygons and
// outlines, and strokes the same states' borders, straight through the drawing context from device
// points prepared beforehand: the cost of painting alone.
#include "bench.h"
#include "db/walk.h"
#include "display/ranges.h"
#include "display/thmstats.h"
#include "lyrnew/props.h"
#include "mapbench.h"

#include <cstdio>
#include <vector>

namespace {

constexpr std::int32_t kCounties = 3107;
constexpr int kClasses = 5;

void FiveClasses(LayerId layer)
{
    ThemeHeader h;
    ThmGetHeader(layer, h);
    h.themesInUse = 1;
    h.field[0] = "UNEMP";
    h.kind[0] = ThemeKind::RangedFill;
    if (ThmSetHeader(layer, h) != 0)
        std::abort();
    RangeSettings s;
    ThmGetRangeSettings(layer, 0, false, s);
    s.count = kClasses;
    s.method = kMethodEqualCounts;
    if (ThmSetRangeSettings(layer, 0, s) != 0)
        std::abort();
    if (const int r = ThmComputeRanges(layer, 0); r != 0) {
        std::fprintf(stderr, "draw-counties: the ranges failed (%d, error %d)\n", r, ErrCodeFull().value);
        std::abort();
    }
    // Every county has its rate or a blank: the values came through the linked table.
    ThemeStats stats;
    if (ThmGetStats(layer, 0, stats) != 0 || stats.total != kCounties ||
        stats.valid + stats.missing != kCounties || stats.valid < kCounties - 10) {
        std::fprintf(stderr, "draw-counties: %d of %d counties with a rate, %d blank\n", stats.valid,
                     stats.total, stats.missing);
        std::abort();
    }
}

/// A layer's rings in device points under the map element, for the peer.
std::vector<std::vector<std::vector<DevicePoint>>> DeviceShapes(MapDatabase& db, LayerId layer)
{
    std::vector<std::vector<std::vector<DevicePoint>>> shapes;
    const ElementTransform& t = SGrafElement(kElemMap);
    MapWalkLayerArea(db, layer, kWidestRect, [&](FeatureHandle h, const MapRect&) {
        ShapeList shape;
        MapRect rect;
        if (MapFeatureLocation(db, h, shape, rect) < 0)
            return 1;
        auto& rings = shapes.emplace_back();
        for (const ShapePart& part : ShapeParts(shape)) {
            auto& ring = rings.emplace_back();
            for (const MapPoint& p : part.points)
                ring.push_back({static_cast<std::int32_t>(SGrafForwardWideX(t, p.x)),
                                static_cast<std::int32_t>(SGrafForwardWideY(t, p.y))});
        }
        return 0;
    });
    return shapes;
}

using DeviceRings = std::vector<std::vector<std::vector<DevicePoint>>>;

/// Fills and outlines the counties as the map's classes would, then strokes the states' rings.
void PaintAlone(const DeviceRings& counties, const DeviceRings& states)
{
    const DcHandle dc = DcOpenBitmap({}, kBenchWidth, kBenchHeight);
    DcSetPen(dc, Pen{PenStyle::Solid, Rgb{120, 120, 120}, 1});
    for (std::size_t i = 0; i < counties.size(); ++i) {
        DcSetBrush(dc, SolidBrush(Rgb{static_cast<std::uint8_t>(40 * (i % kClasses)), 120, 200}));
        const RegionHandle region = RegionFromPolygons(counties[i]);
        DcDrawRegion(dc, region, ShapePartsMode::Fill | ShapePartsMode::Outline);
        RegionDelete(region);
    }
    DcSetPen(dc, Pen{PenStyle::Solid, kRgbBlack, 1});
    for (const auto& shape : states)
        for (const auto& ring : shape)
            DcPolyline(dc, ring);
    BitmapDelete(DcCloseBitmap(dc));
}

/// Closes every ring by its first point, as a border is stroked.
DeviceRings Closed(DeviceRings shapes)
{
    for (auto& shape : shapes)
        for (auto& ring : shape)
            if (!ring.empty() && !(ring.front() == ring.back()))
                ring.push_back(ring.front());
    return shapes;
}

} // namespace

int main(int argc, char** argv)
{
    MapBench bench(argc, argv);
    const LayerId counties = bench.OpenSample("us_counties");
    const LayerId states = bench.OpenSample("us_states");
    FiveClasses(counties);
    const LineAttr grey{ClrExplicit(120, 120, 120), 1, 0, 0};
    const LineAttr black{kColourBlack, 1, 20, 0};
    const FillAttr none{kColourNone, kColourNone, 0, 0};
    LyrSetLineAttr(bench.Db(), counties, kStyleAll, grey);
    LyrSetFillAttr(bench.Db(), states, kStyleAll, none);
    LyrSetLineAttr(bench.Db(), states, kStyleAll, black);
    MapRect world;
    LyrGetExtentByMask(bench.Db(), 1007, world);
    std::int32_t drawn = 0;
    drawn = bench.Draw(world);
    bench.SaveLast("draw-counties");
    bench.DropLast();
    const double ours = BenchMedianSeconds([&] {
        drawn = bench.Draw(world);
        bench.DropLast();
    });
    const auto countyRings = DeviceShapes(bench.Db(), counties);
    const auto borders = Closed(DeviceShapes(bench.Db(), states));
    const double peer = BenchMedianSeconds([&] { PaintAlone(countyRings, borders); });
    if (drawn < kCounties)
        std::fprintf(stderr, "draw-counties: %d features drawn\n", drawn);
    BenchReport("draw-counties", ours, peer);
}
