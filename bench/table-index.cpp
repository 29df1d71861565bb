// table-index: building an order on a 20-character column of a 1,000,000-row table of 10 columns
// (about 100 MB), against SQLite's CREATE INDEX on the same rows.
#include "adl/ndx.h"
#include "adl/ndxbuild.h"
#include "adl/workarea.h"
#include "bench.h"
#include "tablebench.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

// Writes the same rows to a table file and a SQLite database, then times building an index on the
// name column in each. The rows are loaded before timing starts, and table and database stay open
// across the runs.
int main()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavor-bench-table-index";
    std::filesystem::create_directories(dir);
    const std::string table = (dir / "Big Table.dbf").string(), index = (dir / "by name.ndx").string();
    const std::string database = (dir / "peer.sqlite").string();
    std::filesystem::remove(database);
    const std::vector<Row> rows = MakeRows();
    WriteTable(table, rows);
    sqlite3* db = MakeDatabase(database, rows);

    WorkAreaPtr area = WaOpenTable(table, 0, false);
    const double ours = BenchMedianSeconds([&] {
        const int slot = NdxBuild(*area, index, "NAME", kAnySlot, nullptr);
        // Closing is timed too, and the next run builds without this order still open.
        NdxCloseOrder(*area, slot);
    });
    WaCloseTable(std::move(area));
    bool first = true;
    const double peer = BenchMedianSeconds([&] {
        // The first run has no index to drop; later ones must, since SQLite refuses a second index
        // of the same name.
        if (!first)
            Exec(db, "DROP INDEX idx");
        first = false;
        Exec(db, "CREATE INDEX idx ON t(name)");
    });
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
    BenchReport("table-index", ours, peer);
}
