// linked-walk: reading one table column through each of 100,000 features of a geographic layer
// linked by key to its attribute table (a walk of the layer, each feature's row found in the
// table's key index), against SQLite's join of the same two tables, held in a database file like
// ours, through an index on the key.
// The rows are stored in another order than the features, so every lookup is a real search; each
// walk writes its first value back unchanged, a change of the table after which no value that the
// map database kept from the walk before is used.
#include "bench.h"
#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/walk.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sitesbench.h"
#include "testsupport/tablestruct.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int kFeatures = 100000;
constexpr int kTextType = kTbsCharacter;
constexpr int kNumberType = kTbsNumber;

double ValueOf(int i)
{
    return (i % 997) * 0.25;
}

[[noreturn]] void Die(const char* what)
{
    sites::Die("linked-walk", what);
}

using sites::KeyOf;

/// The rows' order: every key once, shuffled.
std::vector<int> RowOrder()
{
    std::vector<int> order(kFeatures);
    for (int i = 0; i < kFeatures; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::mt19937 random(4711);
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

/// The linked table: a key and a value, one row per feature in the shuffled order.
FieldId MakeTable(MapDatabase& db, const std::string& path, LayerId layer, const std::vector<int>& order)
{
    const TbsHandle tbs = TbsCreate();
    const auto add = [&](const char* name, int type, int width, int decimals = 0) {
        TestAddColumn(tbs, {name, type, width, decimals});
    };
    add("ID", kTextType, 7, 0);
    add("VALUE", kNumberType, 10, 2);
    TbsSetProperty(tbs, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
    TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(2));
    TbsSetProperty(tbs, {}, TbsCode::LinkLayer, TbsValue::Text(LyrPeek(db, layer)->settings.name));
    const FileHandle file = DbCreateFile(db, path, nullptr, nullptr, tbs);
    TbsDestroy(tbs);
    if (!file.Valid() || LyrIsLinked(db, layer) != 1)
        Die("cannot create the linked table");
    const TableHandle t{static_cast<std::uint16_t>(DbFileSlotGet(db, file)->engine)};
    for (const int i : order) {
        DbfValue v;
        v.number = ValueOf(i);
        if (DbfAppendBlank(t) < 0 || DbfPutFieldText(FieldOf(t, 0), KeyOf(i)) != 1 ||
            DbfPutValue(FieldOf(t, 1), v) != 1)
            Die("cannot write a row");
    }
    return FieldId::Of(file.value, 1);
}

/// Walks the layer and reads the linked column of every feature; the sum of the values.
double OurSum(MapDatabase& db, LayerId layer, FieldId column, int& count)
{
    double sum = 0;
    count = 0;
    RecordIterator it;
    const LayerId layers[] = {layer};
    for (FeatureHandle h = DbWalkByIndex(db, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
         h = DbNextRecord(db, it)) {
        std::array<std::uint8_t, 8> bytes{};
        if (DbGetValue(db, h, column, bytes, 0) != 0)
            Die("a linked value did not read");
        if (count == 0 && DbPutValue(db, h, column, bytes, 0) != 0)
            Die("the first linked value did not write back");
        double v = 0;
        std::memcpy(&v, bytes.data(), sizeof v);
        sum += v;
        ++count;
    }
    return sum;
}

sqlite3* MakePeer(const std::string& path, const std::vector<int>& order)
{
    sqlite3* peer = nullptr;
    sqlite3_open(path.c_str(), &peer);
    sqlite3_exec(peer,
                 "CREATE TABLE features(id TEXT, x INTEGER, y INTEGER);"
                 "CREATE TABLE attrs(id TEXT, value REAL);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* f = nullptr;
    sqlite3_stmt* a = nullptr;
    sqlite3_prepare_v2(peer, "INSERT INTO features VALUES(?, ?, ?)", -1, &f, nullptr);
    sqlite3_prepare_v2(peer, "INSERT INTO attrs VALUES(?, ?)", -1, &a, nullptr);
    for (int i = 0; i < kFeatures; ++i) {
        const std::string key = KeyOf(i);
        sqlite3_bind_text(f, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(f, 2, (i % 1000) * 1000);
        sqlite3_bind_int(f, 3, (i / 1000) * 1000);
        sqlite3_step(f);
        sqlite3_reset(f);
    }
    for (const int i : order) {
        const std::string key = KeyOf(i);
        sqlite3_bind_text(a, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(a, 2, ValueOf(i));
        sqlite3_step(a);
        sqlite3_reset(a);
    }
    sqlite3_finalize(f);
    sqlite3_finalize(a);
    sqlite3_exec(peer, "COMMIT; CREATE INDEX attrs_id ON attrs(id);", nullptr, nullptr, nullptr);
    return peer;
}

/// The same reading through SQLite: every feature joined to its row by the index, values summed.
double PeerSum(sqlite3* peer, int& count)
{
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(peer, "SELECT a.value FROM features f LEFT JOIN attrs a ON a.id = f.id", -1, &q,
                       nullptr);
    double sum = 0;
    count = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        sum += sqlite3_column_double(q, 0);
        ++count;
    }
    sqlite3_finalize(q);
    return sum;
}

} // namespace

int main()
{
    ErrSetSilent(ErrSilence::Silent);
    MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
    CrdKitStart(TAVOR_SYSTEM_DIR);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavor-bench-linked-walk";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto db = DbCreateDatabase(nullptr);
    if (!db)
        return 1;
    const std::vector<int> order = RowOrder();
    LayerId layer;
    sites::MakeSites("linked-walk", *db, (dir / "sites.zgx").string(), kFeatures, false, layer);
    const FieldId column = MakeTable(*db, (dir / "sites.dbf").string(), layer, order);
    sqlite3* peer = MakePeer((dir / "peer.sqlite").string(), order);

    int ourCount = 0, peerCount = 0;
    double ourSum = 0, peerSum = 0;
    const double ours = BenchMedianSeconds([&] { ourSum = OurSum(*db, layer, column, ourCount); });
    const double theirs = BenchMedianSeconds([&] { peerSum = PeerSum(peer, peerCount); });
    sqlite3_close(peer);
    DbCloseFiles(*db);
    DbDestroyDatabase(nullptr, std::move(db));
    std::filesystem::remove_all(dir);
    if (ourCount != kFeatures || peerCount != kFeatures || ourSum != peerSum) {
        std::fprintf(stderr, "linked-walk: results differ: ours %d rows sum %.2f, SQLite %d rows sum %.2f\n",
                     ourCount, ourSum, peerCount, peerSum);
        return 1;
    }
    BenchReport("linked-walk", ours, theirs);
}
