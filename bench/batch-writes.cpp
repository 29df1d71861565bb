// batch-writes: writing one column of the linked attribute table through each of the 3,107 sample
// counties inside a batch that suspends the table's index upkeep (each feature's row found by key
// while the key index is not kept; the indexes rebuilt at the end), against the same writes
// without a batch. The "peer" column is our own unbatched time, so the ratio is what the batch
// costs: the lookups must stay as cheap as through a kept index. Both runs' values are checked.
#include "bench.h"
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/walk.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "qel/error.h"
#include "qel/message.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kName = "batch-writes";
constexpr int kRateColumn = 3;

[[noreturn]] void Die(const char* what)
{
    std::fprintf(stderr, "%s: %s: error %d\n", kName, what, ErrCodeFull().value);
    std::exit(2);
}

double RateOf(std::size_t i, int run)
{
    return static_cast<double>((i + static_cast<std::size_t>(run)) % 50) * 0.5;
}

/// Writes every feature's rate, inside a batch or not; then checks a sample of them.
void Run(MapDatabase& db, FileHandle table, const std::vector<FeatureHandle>& features, FieldId column,
         bool batch, int run)
{
    if (batch && DbBeginBatch(db, table, static_cast<std::int32_t>(features.size()), 8) != DbResult::Ok)
        Die("no batch");
    for (std::size_t i = 0; i < features.size(); ++i) {
        const double rate = RateOf(i, run);
        std::array<std::uint8_t, sizeof rate> bytes{};
        std::memcpy(bytes.data(), &rate, sizeof rate);
        if (DbPutValue(db, features[i], column, bytes, 0) != 0)
            Die("a write failed");
    }
    if (batch && DbEndBatch(db, table, 0) != DbResult::Ok)
        Die("the indexes were not rebuilt");
    for (std::size_t i = 0; i < features.size(); i += 97) {
        std::array<std::uint8_t, 8> bytes{};
        double rate = -1;
        if (DbGetValue(db, features[i], column, bytes, 0) == 0)
            std::memcpy(&rate, bytes.data(), sizeof rate);
        if (rate != RateOf(i, run))
            Die("a value did not read back");
    }
}

} // namespace

int main()
{
    ErrSetSilent(ErrSilence::Silent);
    MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
    CrdKitStart(TAVOR_SYSTEM_DIR);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("tavor-bench-" + std::string(kName) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB", ".dbf", ".ndx", ".tat"})
        std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_counties" + ext,
                                   dir / (std::string("us_counties") + ext));
    auto db = DbCreateDatabase(nullptr);
    if (!db)
        return 1;
    const FileHandle geo = DbOpenFile(*db, (dir / "us_counties.zgx").string(), 1);
    const FileHandle table = DbOpenFile(*db, (dir / "us_counties.dbf").string(), 1);
    if (!geo.Valid() || !table.Valid())
        Die("cannot open the sample");
    const LayerId counties = LyrFileLayer(*db, geo.value);
    if (LyrIsLinked(*db, counties) != 1 && LyrLinkTable(*db, counties, LyrFileLayer(*db, table.value)) != 0)
        Die("cannot link the table");
    std::vector<FeatureHandle> features;
    RecordIterator it;
    const LayerId layers[] = {counties};
    for (FeatureHandle h = DbWalkByIndex(*db, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
         h = DbNextRecord(*db, it))
        features.push_back(h);
    const FieldId column = FieldId::Of(table.value, kRateColumn);

    int run = 0;
    const double batched = BenchMedianSeconds([&] { Run(*db, table, features, column, true, ++run); });
    const double unbatched = BenchMedianSeconds([&] { Run(*db, table, features, column, false, ++run); });
    DbCloseFiles(*db);
    DbDestroyDatabase(nullptr, std::move(db));
    std::filesystem::remove_all(dir);
    BenchReport(kName, batched, unbatched);
}
