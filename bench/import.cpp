// import: a comma-separated file of 100,000 rows (a key, a name, a population, coordinates and a
// ZIP code) made into a table by the import, against GDAL's ogr2ogr writing the same file as a
// .dbf table (its process start included). Both read the whole text and write every row.
#include "windows/import.h"

#include "bench.h"
#include "db/database.h"
#include "db/files.h"
#include "platform/numparse.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Read once, before main runs; an unset variable and text that does not parse as a number both
// give 100000 rows.
const int kRows = std::getenv("TAVOR_BENCH_ROWS") != nullptr
                      ? NumParse<int>(std::getenv("TAVOR_BENCH_ROWS")).value_or(100000)
                      : 100000;

void WriteCsv(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "ID,Name,Pop 1990,Lat,Lon,Zip\n";
    for (int i = 0; i < kRows; ++i) {
        char line[160];
        // Every value follows from i, so a given row count yields the same file each time. Row
        // 30000 has the population 1000 + 1110000 % 900000 = 211000; latitudes stay within 25.00
        // to 48.99 and longitudes within -124.00 to -67.01, and ZIP codes keep their leading
        // zeros, as 00007 in row 7.
        std::snprintf(line, sizeof line, "K%06d,Place number %d,%d,%.6f,%.6f,%05d\n", i, i,
                      1000 + i * 37 % 900000, 25.0 + (i % 2400) / 100.0, -124.0 + (i % 5700) / 100.0,
                      i % 99999);
        out << line;
    }
}

double Ours(MapDatabase& db, const std::string& csv, const std::string& table)
{
    return BenchMedianSeconds([&] {
        ImpSource source;
        source.kind = FdlgKind::CommaText;
        source.path = csv;
        if (ImpImportDataFile(db, source, {table, "Places"}) != 0) {
            std::fprintf(stderr, "import failed: %s\n", ErrGetInfo().mainText.c_str());
            std::exit(1);
        }
        // Deleted inside the timed work, so the next run creates its table afresh; Peer removes
        // its output within the timing too.
        DbDeleteFiles(db, table);
    });
}

double Peer(const std::filesystem::path& dir, const std::string& csv)
{
    const std::string out = (dir / "peer.dbf").string();
    const std::string command = "ogr2ogr -f 'ESRI Shapefile' '" + out + "' '" + csv + "' >/dev/null 2>&1";
    return BenchMedianSeconds([&] {
        // The shell also returns non-zero when it cannot find ogr2ogr, so a missing tool ends the
        // benchmark instead of being timed.
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "ogr2ogr failed\n");
            std::exit(1);
        }
        std::filesystem::remove(out);
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform plugin when constructed; the final 0
    // keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavor-bench-import";
    std::filesystem::create_directories(dir);
    const std::string csv = (dir / "places.csv").string();
    // Written before any timing starts, so neither side pays for generating the text.
    WriteCsv(csv);
    MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
    ErrSetSilent(ErrSilence::Silent);
    std::unique_ptr<MapDatabase> db = DbCreateDatabase(nullptr);
    const double ours = Ours(*db, csv, (dir / "places.dbf").string());
    const double peer = Peer(dir, csv);
    DbDestroyDatabase(nullptr, std::move(db));
    std::filesystem::remove_all(dir);
    BenchReport("import", ours, peer);
}
