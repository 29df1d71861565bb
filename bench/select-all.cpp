// select-all: selecting every row of a linked table shown through an index order whose keys are
// mostly equal (ten distinct values), as one undoable selection change: the selection saved for
// undo, the rows of the order flagged with their linked features, the change installed and
// announced. 100,000 rows against 10,000: the time must grow at most 15 times for ten times the
// rows, so the "peer" column is our own time for the tenth and the ratio is the growth.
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

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTextType = 9;
constexpr int kNumberType = 6;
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
    const auto add = [&](const char* name, int type, int width) {
        const TbsFieldId f = TbsAppendField(tbs);
        TbsSetProperty(tbs, f, TbsCode::Name, TbsValue::Text(name));
        TbsSetProperty(tbs, f, TbsCode::ValueType, TbsValue::Number(type));
        TbsSetProperty(tbs, f, TbsCode::Width, TbsValue::Number(width));
        TbsSetProperty(tbs, f, TbsCode::Decimals, TbsValue::Number(0));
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

/// The median time of selecting all of n rows (the selection cleared between runs, untimed).
double Measure(int n)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tavor-bench-select-all-" + std::to_string(n));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto db = DbCreateDatabase(nullptr);
    if (!db)
        Die("no database");
    LayerId layer, tableLayer;
    sites::MakeSites("select-all", *db, (dir / "sites.zgx").string(), n, true, layer);
    const IndexId index = MakeTable(*db, (dir / "sites.dbf").string(), layer, n, tableLayer);
    const DlgListHandle list = LyrListCreate(*db, tableLayer, 0);
    std::array<double, 5> times{};
    for (double& t : times) {
        UndoDiscard();
        FlgChangeAll(*db, SelectionFlag, 0);
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t selected = SelectAll(*db, tableLayer, index, list);
        t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::int32_t features = FlgCountLayer(*db, layer, SelectionFlag, SelectionFlag);
        if (selected != n || features != n) {
            std::fprintf(stderr, "select-all: %d rows and %d features of %d selected\n", selected, features,
                         n);
            Die("not every row and feature was selected");
        }
    }
    UndoDiscard();
    DlgListFree(list);
    DbCloseFiles(*db);
    DbDestroyDatabase(nullptr, std::move(db));
    std::filesystem::remove_all(dir);
    std::sort(times.begin(), times.end());
    return times[2];
}

} // namespace

int main()
{
    ErrSetSilent(ErrSilence::Silent);
    MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
    CrdKitStart(TAVOR_SYSTEM_DIR);
    const double tenth = Measure(10000);
    const double whole = Measure(100000);
    BenchReport("select-all", whole, tenth);
    return whole <= 15 * tenth ? 0 : 1;
}
