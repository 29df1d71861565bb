// rewrite: compressing a geographic file of 100,000 line features in place (copy, replace,
// index rebuild at the commit), against the same for 10,000 features (the peer column); the
// ratio shows how the cost grows with the count.
#include "fileops/rewrite.h"

#include "bench.h"
#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/files.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "qel/error.h"
#include "qel/message.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

/// Makes a geographic file of `count` line features through the map database and its engine.
std::string MakeFile(MapDatabase& db, int count)
{
    // The process id keeps runs side by side apart, and the count keeps the two files of one run
    // apart.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("rewrite-" + std::to_string(::getpid()) + "-" + std::to_string(count) + ".zgx"))
                           .string();
    const std::string description = "Road network";
    const std::string ll = "LL";
    const FileHandle file = DbCreateFile(db, path, &description, &ll, TbsHandle{});
    if (!file.Valid()) {
        std::fprintf(stderr, "cannot create %s: error %d\n", path.c_str(), ErrCodeFull().value);
        std::exit(1);
    }
    GeoFileEngine& engine = *db.geo;
    // The features are written through the engine's own handle, taken from the file's slot, while
    // create, commit and close go through the map database with its handle.
    const GeoFileHandle h{DbFileSlotGet(db, file)->engine};
    const LayerId layer = BfAddSubLayer(engine, h, "Roads", LayerType::Line);
    // This is set before the first append so that it holds for the whole load.
    BfSetIndexUpdate(engine, h, false);
    const GeoFieldId layerColumn = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Layer));
    const GeoFieldId nameColumn = GeoFieldId::Of(h, static_cast<int>(GeoColumn::Name));
    // The layer id goes out as one byte followed by a zero; the cast keeps the low eight bits, so
    // the id must stay below 256.
    std::array<std::uint8_t, 2> id{static_cast<std::uint8_t>(layer.value), 0};
    for (int i = 0; i < count; ++i) {
        // The column writes below name no feature, so the append has to come first.
        BfAppendFeature(engine, h);
        BfPutColumnValue(engine, layerColumn, id);
        BfPutColumnText(engine, nameColumn, "Road " + std::to_string(i));
        // Features lie on a grid, 1000 to a row and 1000 units apart: feature 2345 starts at x =
        // 345000, y = 2000. Each line spans 900 by 700 units, so it stays inside its own cell.
        const int x = (i % 1000) * 1000;
        const int y = (i / 1000) * 1000;
        ShapeList shape{{{1, 3}, {x, y}, {x + 500, y + 700}, {x + 900, y + 300}}};
        if (BfPutShape(engine, h, &shape) < 0) {
            std::fprintf(stderr, "feature %d: error %d, layer %d\n", i, ErrCodeFull().value, layer.value);
            std::exit(1);
        }
    }
    // The commit runs first, and the close only if it succeeded. MeasureCompress opens the file
    // again by its path.
    if (DbFailed(DbCommitFile(db, file)) || DbFailed(DbCloseFile(db, file))) {
        std::fprintf(stderr, "cannot commit %s: error %d\n", path.c_str(), ErrCodeFull().value);
        std::exit(1);
    }
    return path;
}

double MeasureCompress(MapDatabase& db, const std::string& path)
{
    const FileHandle file = DbOpenFile(db, path, 1);
    if (!file.Valid()) {
        std::fprintf(stderr, "cannot open %s: error %d %s\n", path.c_str(), ErrCodeFull().value,
                     ErrGetInfo().detailText.c_str());
        std::exit(1);
    }
    // Opening and closing stay outside the timed call. A repeated run works on the file as the run
    // before left it, through the same handle.
    const double seconds = BenchMedianSeconds([&] {
        if (SdbRewriteFile(db, file, nullptr, nullptr, kNoRecordSet, kRewriteNoCancelPoll, {}) !=
            DbResult::Ok) {
            std::fprintf(stderr, "cannot rewrite %s: error %d\n", path.c_str(), ErrCodeFull().value);
            std::exit(1);
        }
    });
    // Nothing else here removes the temporary file, so the close asks for its deletion.
    DbCloseFile(db, file, kCloseDelete);
    return seconds;
}

} // namespace

int main()
{
    ErrSetSilent(ErrSilence::Silent);
    MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
    CrdKitStart(TAVOR_SYSTEM_DIR);
    auto db = DbCreateDatabase(nullptr);
    if (!db)
        return 1;
    const std::string largePath = MakeFile(*db, 100000);
    const std::string smallPath = MakeFile(*db, 10000);
    const double large = MeasureCompress(*db, largePath);
    const double small = MeasureCompress(*db, smallPath);
    // The large file has ten times the features, so a cost that grows evenly with the count gives
    // a ratio near 10. The ratio does not affect the exit status.
    BenchReport("rewrite", large, small);
    DbDestroyDatabase(nullptr, std::move(db));
}
