// select-all: selecting every row of a linked table shown through an index order whose keys are
// mostly equal (ten distinct values), as one undoable selection change: the selection saved for
// undo, the rows of the order flagged with their linked features, the change installed and
// announced. 100,000 rows against 10,000: the time must grow at most 15 times for ten times the
// rows, so the "peer" column is our own time for the tenth and the ratio is the growth. Both
// tables are open at once and their runs take turns; each column is the median of many runs.
#include "bench.h"
#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "db/indexes.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/flagorder.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/undo.h"
#include "sitesbench.h"
#include "sys/undo.h"
#include "testsupport/tablestruct.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTextType = kTbsCharacter;
constexpr int kNumberType = kTbsNumber;
constexpr int kGroups = 10;

[[noreturn]] void Die(const char* what)
{
    sites::Die("select-all", what);
}

using sites::KeyOf;

/// The linked table in shuffled order, with a group column of ten values and an order on it.
IndexId MakeTable(MapDatabase& db, const std::string& path, LayerId layer, int n, LayerId& tableLayer)
{
    const TbsHandle tbs = TbsCreate();
    const auto add = [&](const char* name, int type, int width, int decimals = 0) {
        TestAddColumn(tbs, {name, type, width, decimals});
    };
    add("ID", kTextType, 7);
    add("GRP", kNumberType, 4);
    TbsSetProperty(tbs, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
    TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(2));
    TbsSetProperty(tbs, {}, TbsCode::LinkLayer, TbsValue::Text(LyrPeek(db, layer)->settings.name));
    const FileHandle file = DbCreateFile(db, path, nullptr, nullptr, tbs);
    TbsDestroy(tbs);
    if (!file.Valid() || LyrIsLinked(db, layer) != 1)
        Die("cannot create the linked table");
    FileSlot& slot = *DbFileSlotGet(db, file);
    const TableHandle t{static_cast<std::uint16_t>(slot.engine)};
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(4711));
    for (const int i : order) {
        DbfValue v;
        v.number = i % kGroups;
        if (DbfAppendBlank(t) < 0 || DbfPutFieldText(FieldOf(t, 0), KeyOf(i)) != 1 ||
            DbfPutValue(FieldOf(t, 1), v) != 1)
            Die("cannot write a row");
    }
    const int index = IdxCreateIndex(db, slot, FieldOf(t, 1));
    if (index < 0)
        Die("cannot build the order");
    tableLayer = LyrFileLayer(db, file.value);
    return IndexId::Of(file, index);
}

/// Selects every row of the order as one undoable change; the rows selected.
std::int32_t SelectAll(MapDatabase& db, LayerId tableLayer, IndexId index, DlgListHandle list)
{
    SelUndoHandle undo;
    if (SelBeginUndo(db, list, 0, undo) != 1)
        Die("the selection could not be saved");
    const int result = FlgChangeInOrder(db, FlgLayerAndOrder(tableLayer, index), 0, SelectionFlag);
    SelEndUndo(db, result, std::move(undo));
    SelNotifyChange(db, {}, list, LayerId{}, AppEvent::SelectionOfListChanged, -1, -1, 0);
    return FlgCountLayer(db, tableLayer, SelectionFlag, SelectionFlag);
}

/// The two tables, open together in one database, so that their runs can take turns: the machine
/// is shared, and a spell of other work slows what runs in it, so the runs of the two sizes are
/// interleaved and meet the same spells.
struct Fixture
{
    int rows = 0;
    LayerId layer, tableLayer;
    IndexId index;
    DlgListHandle list;
    std::vector<double> times;
};

/// Rounds of one run of 100,000 rows between runs of 10,000, after untimed rounds that warm the
/// caches and the allocator. The fastest of the runs of 10,000 in a round counts: the run of
/// 100,000 before it has pushed the smaller table out of the caches.
constexpr int kWarmUpRounds = 2;
constexpr int kRounds = 21;
constexpr int kTenthRunsPerRound = 3;

void Make(MapDatabase& db, const std::filesystem::path& dir, Fixture& f)
{
    const std::string stem = "sites" + std::to_string(f.rows);
    sites::MakeSites("select-all", db, (dir / (stem + ".zgx")).string(), f.rows, true, f.layer);
    f.index = MakeTable(db, (dir / (stem + ".dbf")).string(), f.layer, f.rows, f.tableLayer);
    f.list = LyrListCreate(db, f.tableLayer, 0);
}

/// One run of selecting all of a table's rows (the selection cleared first, untimed); its time.
double Run(MapDatabase& db, Fixture& f)
{
    UndoDiscard();
    FlgChangeAll(db, SelectionFlag, 0);
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t selected = SelectAll(db, f.tableLayer, f.index, f.list);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::int32_t features = FlgCountLayer(db, f.layer, SelectionFlag, SelectionFlag);
    if (selected != f.rows || features != f.rows) {
        std::fprintf(stderr, "select-all: %d rows and %d features of %d selected\n", selected, features,
                     f.rows);
        Die("not every row and feature was selected");
    }
    return t;
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    ErrSetSilent(ErrSilence::Silent);
    MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
    CrdKitStart(TAVOR_SYSTEM_DIR);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavor-bench-select-all";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto db = DbCreateDatabase(nullptr);
    if (!db)
        Die("no database");
    Fixture tenth, whole;
    tenth.rows = 10000;
    whole.rows = 100000;
    Make(*db, dir, tenth);
    Make(*db, dir, whole);
    for (int round = 0; round < kWarmUpRounds + kRounds; ++round) {
        double fastest = 0;
        for (int i = 0; i < kTenthRunsPerRound; ++i) {
            const double t = Run(*db, tenth);
            fastest = i == 0 ? t : std::min(fastest, t);
        }
        const double t = Run(*db, whole);
        if (round >= kWarmUpRounds) {
            tenth.times.push_back(fastest);
            whole.times.push_back(t);
        }
    }
    UndoDiscard();
    DlgListFree(tenth.list);
    DlgListFree(whole.list);
    DbCloseFiles(*db);
    DbDestroyDatabase(nullptr, std::move(db));
    std::filesystem::remove_all(dir);
    const auto fastest = [](const std::vector<double>& t) { return *std::min_element(t.begin(), t.end()); };
    std::fprintf(stderr, "select-all: fastest %.6f s for 100,000 rows, %.6f s for 10,000 (%.3f)\n",
                 fastest(whole.times), fastest(tenth.times), fastest(whole.times) / fastest(tenth.times));
    const double ours = Median(whole.times);
    const double peer = Median(tenth.times);
    BenchReport("select-all", ours, peer);
    return ours <= 15 * peer ? 0 : 1;
}
