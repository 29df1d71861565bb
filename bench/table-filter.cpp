// table-filter: counting the rows of a 1,000,000-row table of 10 columns (about 100 MB) that match
// a two-column expression, through the table layer and the expression language, against SQLite's
// full scan of the same rows with the same condition.
#include "adl/error.h"
#include "adl/eval.h"
#include "adl/workarea.h"
#include "bench.h"
#include "dbf/expr.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/table.h"
#include "tablebench.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr const char* kExpression = "POP > 50000 .AND. CODE < 5000000";
constexpr const char* kQuery = "SELECT count(*) FROM t WHERE pop > 50000 AND code < 5000000";

/// Walks the table in record order and counts the records for which the expression, compiled once,
/// is true.
std::int64_t CountMatches(TableHandle table)
{
    std::int64_t count = 0;
    AdlWorkArea* area = DbfTableWorkArea(table);
    AdlCompiledExpression expression(kExpression);
    const auto failure = AdlTrap([&] {
        for (std::int32_t r = DbfPosition(table, 0, 0); r >= 0; r = DbfPosition(table, 1, 1)) {
            const AdlValue& value = expression.Evaluate(area);
            count += value.kind == ValueKind::Logical && value.logical == 1;
        }
    });
    return failure ? -1 : count;
}

std::int64_t PeerCount(sqlite3* db)
{
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &query, nullptr);
    std::int64_t count = -1;
    if (sqlite3_step(query) == SQLITE_ROW)
        count = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    return count;
}

} // namespace

int main()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavor-bench-table-filter";
    std::filesystem::create_directories(dir);
    const std::string table = (dir / "Big Table.dbf").string();
    const std::string database = (dir / "peer.sqlite").string();
    std::filesystem::remove(database);
    const std::vector<Row> rows = MakeRows();
    WriteTable(table, rows);
    sqlite3* db = MakeDatabase(database, rows);

    DbfStartup(128);
    std::uint16_t columns = 0;
    const TableHandle handle = DbfOpenTable(1, table, false, columns);
    std::int64_t ours = 0, peer = 0;
    const double ourSeconds = BenchMedianSeconds([&] { ours = CountMatches(handle); });
    const double peerSeconds = BenchMedianSeconds([&] { peer = PeerCount(db); });
    DbfCloseTable(handle);
    DbfShutdown();
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
    if (ours != peer || ours <= 0) {
        std::fprintf(stderr, "table-filter: counts differ: ours %lld, SQLite %lld\n",
                     static_cast<long long>(ours), static_cast<long long>(peer));
        return 1;
    }
    BenchReport("table-filter", ourSeconds, peerSeconds);
}
