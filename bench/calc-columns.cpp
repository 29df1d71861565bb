// calc-columns: Calculate Columns over the 3,107 sample counties, filling a column of their linked
// attribute table with an expression of that column (UNEMP + 1: each feature's row found by key,
// read, and written back, inside the batch the run announces), against SQLite's UPDATE of the same
// column by the same expression over the rows whose keys the features hold, in a database file
// with an index on the key (synchronous writes off: we do not sync either). Both sums of the
// column are compared at the end.
#include "analysisbench.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "select/calccol.h"

#include <cstring>
#include <sqlite3.h>

namespace {

constexpr const char* kName = "calc-columns";

/// The counties' keys and rates as the map database reads them, for the peer's tables.
struct Rows
{
    std::vector<std::string> keys;
    std::vector<double> rates;
};

double Number(AnalysisBench& bench, FeatureHandle h, FieldId field)
{
    std::array<std::uint8_t, 8> bytes{};
    if (DbGetValue(bench.Db(), h, field, bytes, static_cast<int>(ValueType::Double)) < 0)
        bench.Die("a rate did not read");
    double v = 0;
    std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

sqlite3* MakePeer(const std::string& path, const Rows& rows)
{
    sqlite3* peer = nullptr;
    sqlite3_open(path.c_str(), &peer);
    sqlite3_exec(peer,
                 "PRAGMA synchronous = OFF;"
                 "CREATE TABLE features(id TEXT);"
                 "CREATE TABLE attrs(fips TEXT, unemp REAL);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* f = nullptr;
    sqlite3_stmt* a = nullptr;
    sqlite3_prepare_v2(peer, "INSERT INTO features VALUES(?)", -1, &f, nullptr);
    sqlite3_prepare_v2(peer, "INSERT INTO attrs VALUES(?, ?)", -1, &a, nullptr);
    for (std::size_t i = 0; i < rows.keys.size(); ++i) {
        sqlite3_bind_text(f, 1, rows.keys[i].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(f);
        sqlite3_reset(f);
        sqlite3_bind_text(a, 1, rows.keys[i].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(a, 2, rows.rates[i]);
        sqlite3_step(a);
        sqlite3_reset(a);
    }
    sqlite3_finalize(f);
    sqlite3_finalize(a);
    sqlite3_exec(peer, "COMMIT; CREATE INDEX attrs_fips ON attrs(fips);", nullptr, nullptr, nullptr);
    return peer;
}

void PeerRun(sqlite3* peer)
{
    if (sqlite3_exec(
            peer,
            "BEGIN; UPDATE attrs SET unemp = unemp + 1 WHERE fips IN (SELECT id FROM features); COMMIT;",
            nullptr, nullptr, nullptr) != SQLITE_OK)
        std::exit(2);
}

double PeerSum(sqlite3* peer)
{
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(peer, "SELECT SUM(unemp) FROM attrs", -1, &q, nullptr);
    const double sum = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_double(q, 0) : -1;
    sqlite3_finalize(q);
    return sum;
}

} // namespace

int main()
{
    AnalysisBench bench(kName);
    const LayerId counties = bench.OpenSample("us_counties");
    CalcColJob job;
    job.target = counties;
    job.column = DbFindField(bench.Db(), counties, "UNEMP");
    std::strcpy(job.expression, "UNEMP + 1");
    if (!job.column.Valid())
        bench.Die("no rate column");
    const std::vector<FeatureHandle> features = bench.Records(counties);
    Rows rows;
    for (FeatureHandle h : features) {
        rows.keys.push_back(bench.Text(h, FieldId{0}));
        rows.rates.push_back(Number(bench, h, job.column));
    }
    sqlite3* peer = MakePeer((bench.Dir() / "peer.sqlite").string(), rows);

    const double ours = BenchMedianSeconds([&] {
        if (CalcColRun(bench.Db(), job) != 0)
            bench.Die("the run failed");
    });
    const double theirs = BenchMedianSeconds([&] { PeerRun(peer); });
    double ourSum = 0;
    for (FeatureHandle h : features)
        ourSum += Number(bench, h, job.column);
    const double peerSum = PeerSum(peer);
    sqlite3_close(peer);
    if (std::fabs(ourSum - peerSum) > 0.05 * static_cast<double>(features.size())) {
        std::fprintf(stderr, "%s: sums differ: ours %.1f, SQLite %.1f\n", kName, ourSum, peerSum);
        return 1;
    }
    BenchReport(kName, ours, theirs);
}
