// feature-append: 100,000 features appended in sorted order with index upkeep off, then one
// rebuild of both indexes, against the same for 10,000 features (the peer column); the ratio shows how the
// cost grows with the count.
#include "bench.h"
#include "bfnew/gfengine.h"
#include "qel/error.h"
#include "qel/message.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Each call starts the index stores and the engine from nothing and shuts them down again, so a
// timed run includes start-up, file creation and deletion besides the appends and the rebuild.
void AppendAndRebuild(int count)
{
    auto gix = GixStartup();
    IndexStores stores;
    if (CdxStartup(stores) != 0 || NdbStartup(stores) != 0)
        std::abort();
    auto engine = BfStartup(*gix, stores);
    const std::string base =
        (std::filesystem::temp_directory_path() / ("feature-append-" + std::to_string(::getpid()))).string();
    const GeoFileHandle h = BfCreateFileSet(*engine, 1, base + ".zgx");
    const LayerId layer = BfAddSubLayer(*engine, h, "Roads", LayerType::Line);
    // Switched off before the first append, so the loop leaves the index work to the single
    // BfRebuildIndexes call after it.
    BfSetIndexUpdate(*engine, h, false);
    const GeoFieldId layerColumn = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Layer));
    const GeoFieldId nameColumn = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Name));
    std::array<std::uint8_t, 2> id{static_cast<std::uint8_t>(layer.value), 0};
    for (int i = 0; i < count; ++i) {
        BfAppendFeature(*engine, h);
        // The puts name no feature: they go to the one just appended, so the append has to come
        // first.
        BfPutColumnValue(*engine, layerColumn, id);
        BfPutColumnText(*engine, nameColumn, "Road " + std::to_string(i));
        const int x = i * 10;
        // The first pair gives one part of three points. For i = 2 the line runs (20,0), (25,7),
        // (29,3) and the next starts at x = 30, which keeps the features sorted.
        ShapeList shape{{{1, 3}, {x, 0}, {x + 5, 7}, {x + 9, 3}}};
        if (BfPutShape(*engine, h, &shape) < 0)
            std::abort();
    }
    if (BfRebuildIndexes(*engine, h, 1) < 0 || BfCloseFileSet(*engine, h) < 0)
        std::abort();
    BfDeleteFileSet(*engine, base + ".zgx");
    BfShutdown(*engine);
    NdbShutdown(stores);
    CdxShutdown(stores);
}

} // namespace

int main()
{
    ErrSetSilent(ErrSilence::Silent);
    MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
    // Cost growing linearly would give a ratio near 10, as this run has ten times the features.
    const double large = BenchMedianSeconds([] { AppendAndRebuild(100000); });
    const double small = BenchMedianSeconds([] { AppendAndRebuild(10000); });
    BenchReport("feature-append", large, small);
}
