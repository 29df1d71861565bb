// draw-zoomed: a layer of 200,000 small regions drawn whole at 1600 x 1000, against the same map
// zoomed to 1% of its area (the peer column is the whole map): the spatial index must keep the
// zoomed drawing to a small share of the whole one. The file is built here through the
// geographic engine, its indexes rebuilt once, then opened through the map database.
#include "bench.h"
#include "bfnew/gfengine.h"
#include "db/fileslot.h"
#include "lyrnew/props.h"
#include "mapbench.h"

namespace {

constexpr int kColumns = 500;
constexpr int kRows = 400;
constexpr std::int32_t kCell = 100'000; // a tenth of a degree
constexpr std::int32_t kSide = 80'000;
constexpr std::int32_t kLeft = -120'000'000;
constexpr std::int32_t kBottom = 10'000'000;

/// Writes the grid of squares as a region file set through the map database (index upkeep off,
/// then one rebuild); its main file's path.
std::filesystem::path BuildGrid(MapDatabase& db, const std::filesystem::path& dir)
{
    std::filesystem::path path = dir / "grid.zgx";
    const std::string description = "grid", coordSys = "LL";
    const FileHandle file = DbCreateFile(db, path.string(), &description, &coordSys, TbsHandle{});
    FileSlot* slot = file.Valid() ? DbFileSlotGet(db, file) : nullptr;
    if (slot == nullptr)
        std::abort();
    GeoFileEngine& engine = *db.geo;
    const GeoFileHandle h{slot->engine};
    const LayerId layer = BfAddSubLayer(engine, h, "Cells", LayerType::Region);
    BfSetIndexUpdate(engine, h, false);
    const GeoFieldId layerColumn = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Layer));
    const std::array<std::uint8_t, 2> id{static_cast<std::uint8_t>(layer.value), 0};
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const std::int32_t x = kLeft + column * kCell, y = kBottom + row * kCell;
            BfAppendFeature(engine, h);
            BfPutColumnValue(engine, layerColumn, id);
            ShapeList shape{{{1, 5}, {x, y}, {x, y + kSide}, {x + kSide, y + kSide}, {x + kSide, y}, {x, y}}};
            if (BfPutShape(engine, h, &shape) < 0)
                std::abort();
        }
    if (BfRebuildIndexes(engine, h, 1) < 0 || DbFailed(DbCloseFile(db, file)))
        std::abort();
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    MapBench bench(argc, argv);
    const LayerId grid = bench.Open(BuildGrid(bench.Db(), bench.Dir()));
    const FillAttr fill{ClrExplicit(120, 170, 220), ClrExplicit(120, 170, 220), 1, kDensityFull};
    const LineAttr line{ClrExplicit(40, 60, 90), 1, 0, 0};
    LyrSetFillAttr(bench.Db(), grid, kStyleAll, fill);
    LyrSetLineAttr(bench.Db(), grid, kStyleAll, line);
    const std::int32_t width = kColumns * kCell, height = kRows * kCell;
    const MapRect all{kLeft, kBottom, kLeft + width, kBottom + height};
    // A tenth of the width and of the height about the centre: 1% of the area.
    const MapRect zoomed{kLeft + width * 9 / 20, kBottom + height * 9 / 20, kLeft + width * 11 / 20,
                         kBottom + height * 11 / 20};
    std::int32_t drawnAll = 0, drawnZoomed = 0;
    const double whole = BenchMedianSeconds([&] {
        drawnAll = bench.Draw(all);
        bench.DropLast();
    });
    const double part = BenchMedianSeconds([&] {
        drawnZoomed = bench.Draw(zoomed);
        bench.DropLast();
    });
    std::fprintf(stderr, "draw-zoomed: %d features whole, %d zoomed\n", drawnAll, drawnZoomed);
    if (drawnAll != kColumns * kRows || drawnZoomed <= 0 || drawnZoomed > drawnAll / 50)
        std::fprintf(stderr, "draw-zoomed: unexpected feature counts\n");
    BenchReport("draw-zoomed", part, whole);
}
