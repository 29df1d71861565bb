// The operations of the fault and kill tests; see operations.h.
#include "operations.h"

#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/recedit.h"
#include "dbf/structure.h"
#include "fileops/merge.h"
#include "fileops/reproject.h"
#include "fileops/restructure.h"
#include "fileops/rewrite.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "platform/clipboard.h"
#include "platform/dlglist.h"
#include "platform/grid.h"
#include "platform/sysdir.h"
#include "platform/window.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "project/samples.h"
#include "qel/error.h"
#include "select/calccol.h"
#include "testsupport/tablestruct.h"
#include "testsupport/tempdir.h"
#include "windows/import.h"
#include "windows/tablewin.h"
#include "workspace/modified.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace faults {

void CopySamples(const fs::path& dir, const std::string& sample, std::initializer_list<const char*> exts,
                 const std::string& as)
{
    for (const char* ext : exts)
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/" + sample + ext, dir / (as + ext),
                      fs::copy_options::overwrite_existing);
}

/// Closes every file; false when a close failed.
bool CloseAll(MapDatabase& db)
{
    return DbCountFilesByMask(db, kMaskAllFiles) == 0 || !DbFailed(DbCloseFiles(db));
}

namespace {

/// The first lines of the sample cities as a comma-separated file.
void WriteCities(const fs::path& path, int lines)
{
    std::ifstream in(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_cities.csv", std::ios::binary);
    std::string text;
    std::string line;
    for (int i = 0; i < lines && std::getline(in, line); ++i)
        text += line + "\n";
    TestWriteFile(path.string(), text);
}

int ImportCities(MapDatabase& db, const fs::path& csv, const fs::path& table)
{
    ImpSource source;
    source.kind = FdlgKind::CommaText;
    source.path = csv.string();
    source.askRange = false;
    return ImpImportDataFile(db, source, {table.string(), "Cities"});
}
/// Opens a file for writing; none (with the error pending) when it cannot.
FileHandle OpenWritable(MapDatabase& db, const fs::path& path)
{
    return DbOpenFile(db, path.string(), 1);
}

/// A run's result: the operation's and every close's.
bool Finish(MapDatabase& db, bool ok)
{
    return CloseAll(db) && ok;
}

/// The sample project of the world's countries, with its files.
void CopyWorld(MapDatabase&, const fs::path& dir)
{
    for (const char* name : {"population.zpr", "world_countries.zgx", "world_countries.zgr",
                             "world_countries.zgi", "world_countries.NDB", "world_countries.zgl",
                             "world_countries.dbf", "world_countries.ndx", "world_countries.tat"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/world/" + name, dir / name);
}

/// The next open of the world project.
void ReopenWorld(MapDatabase&, const fs::path& dir)
{
    std::string path = (dir / "population.zpr").string();
    EXPECT_TRUE(WksOpenProject(path)) << ErrGetInfo().mainText;
    WksResetProject();
}

/// The change of the map's projection with a project open: every open geographic file and point
/// table re-projected into the new system, one after the other, and the project marked changed;
/// then the project closed without saving it, which the next open must follow.
bool ReprojectOpenProject(MapDatabase& db, const fs::path& dir)
{
    std::string path = (dir / "population.zpr").string();
    if (!WksOpenProject(path))
        return false;
    bool ok = true;
    for (FileHandle file = DbNextFileByMask(db, FileHandle{-1}, kMaskGeoAndPointTables); file.Valid();) {
        const FileHandle next = DbNextFileByMask(db, file, kMaskGeoAndPointTables);
        if (SdbReprojectFile(db, file, "MILLER", kReprojectSetMap | kReprojectNoCancelPoll, {}) !=
            DbResult::Ok) {
            ok = false;
            // The command closes a file that it could not re-project.
            if (DbIsFileOpen(db, file))
                DbCloseFile(db, file);
        }
        file = next;
    }
    WksSetModified();
    // Closed without saving: the files close (writing their settings), then the project goes.
    const bool closed = CloseAll(db);
    WksResetProject();
    return ok && closed;
}

/// A shipped system folder and a data folder of the user's inside the folder, the program's own
/// while the object lives.
class SampleHomes
{
public:
    explicit SampleHomes(const fs::path& dir)
    {
        ::setenv(kSystemDirVariable, (dir / "system").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    ~SampleHomes()
    {
        ::setenv(kSystemDirVariable, TAVOR_SYSTEM_DIR, 1);
        TestRestoreHomes();
    }
    SampleHomes(const SampleHomes&) = delete;
    SampleHomes& operator=(const SampleHomes&) = delete;
};

fs::path ShippedDemo(const fs::path& dir)
{
    return dir / "system" / "samples" / "demo";
}

/// Opening a shipped sample: its copy in the user's data folder is made or brought up to date.
/// The project's path in the copy; none when it fails.
std::optional<std::string> OpenDemoCopy(const fs::path& dir)
{
    const SampleHomes homes(dir);
    return WksWritableSample((ShippedDemo(dir) / "demo.zpr").string());
}

/// A shipped sample folder: a project and a map file in a folder of its own, and notes.
void ShipDemo(MapDatabase&, const fs::path& dir)
{
    const fs::path shipped = ShippedDemo(dir);
    const std::string samples = std::string(TAVOR_SYSTEM_DIR) + "/samples/";
    fs::create_directories(shipped / "maps");
    TestWriteFile((shipped / "demo.zpr").string(), TestReadFile(samples + "world/population.zpr"));
    TestWriteFile((shipped / "maps" / "roads.zgx").string(), TestReadFile(samples + "us_rivers.zgx"));
    TestWriteFile((shipped / "notes.txt").string(), "notes 1\n");
    // The folder of the copies, which the first copy makes, is there as the user's data folder is.
    const SampleHomes homes(dir);
    fs::create_directories(WksUserSamplesDir());
}

/// The shipped sample folder, its copy made by an open and given a file of the user's own, and then
/// a newer shipped folder: new versions of two files and two new files, one in a new folder.
void ShipNewerDemo(MapDatabase& db, const fs::path& dir)
{
    ShipDemo(db, dir);
    const fs::path shipped = ShippedDemo(dir);
    const std::string samples = std::string(TAVOR_SYSTEM_DIR) + "/samples/";
    const std::optional<std::string> copy = OpenDemoCopy(dir);
    ASSERT_TRUE(copy) << ErrGetInfo().mainText;
    TestWriteFile((fs::path(*copy).parent_path() / "mine.txt").string(), "mine\n");
    TestWriteFile((shipped / "demo.zpr").string(), TestReadFile(samples + "world/population.zpr") + "\n");
    TestWriteFile((shipped / "maps" / "roads.zgx").string(), TestReadFile(samples + "us_states.zgx"));
    TestWriteFile((shipped / "maps" / "rivers.zgr").string(), TestReadFile(samples + "us_rivers.zgr"));
    fs::create_directories(shipped / "extra");
    TestWriteFile((shipped / "extra" / "legend.txt").string(), "legend\n");
}

/// The states' rates: a table linked to the states by FIPS, with rows for the first ten states only.
void MakeRates(MapDatabase& db, const fs::path& dir)
{
    CopySamples(dir, "us_states", kGeoFamily, "states");
    CopySamples(dir, "us_states", {".dbf", ".ndx", ".tat"}, "states");
    const FileHandle states = DbOpenFile(db, (dir / "states.dbf").string(), 0);
    ASSERT_TRUE(states.Valid()) << ErrGetInfo().mainText;
    TestTableStructure s({{"FIPS", kTbsCharacter, 2}, {"RATE", kTbsFloat, 5, 1}});
    s.Key("FIPS");
    const FileHandle rates = DbCreateFile(db, (dir / "rates.dbf").string(), nullptr, nullptr, s);
    ASSERT_TRUE(rates.Valid()) << ErrGetInfo().mainText;
    const LayerId from = LyrFileLayer(db, states.value);
    const LayerId to = LyrFileLayer(db, rates.value);
    const FieldId fips = DbFindField(db, from, "FIPS");
    int rows = 0;
    for (std::int32_t record = 0; rows < 10; ++record) {
        std::array<std::uint8_t, 8> key{};
        ASSERT_EQ(DbGetValue(db, LyrPackHandle(db, from, RecordNumber{record}), fips, key,
                             static_cast<int>(ValueType::Text)),
                  0);
        ASSERT_TRUE(DbAddRecord(db, to, reinterpret_cast<const char*>(key.data()), kPartOwn).Valid())
            << ErrGetInfo().mainText;
        ++rows;
    }
    ASSERT_FALSE(DbFailed(DbCommitFile(db, rates)));
    ASSERT_EQ(DbCloseFile(db, states), DbResult::Ok);
    ASSERT_TRUE(CloseAll(db));
    fs::remove(dir / "states.dbf");
    fs::remove(dir / "states.ndx");
    fs::remove(dir / "states.tat");
}

/// Opens the states and their rates as a linked pair; the states' layer, or none.
LayerId OpenRates(MapDatabase& db, const fs::path& dir)
{
    const FileHandle states = OpenWritable(db, dir / "states.zgx");
    const FileHandle rates = OpenWritable(db, dir / "rates.dbf");
    if (!states.Valid() || !rates.Valid() || DbFailed(DbCommitFile(db, rates)))
        return {};
    const LayerId layer = LyrFileLayer(db, states.value);
    const LayerId table = LyrFileLayer(db, rates.value);
    if (LyrGetLinked(db, layer) != table) {
        LyrUnlinkTable(db, layer);
        if (LyrLinkTable(db, layer, table) != 0)
            return {};
    }
    return layer;
}

/// Calculate Columns into the linked RATE column of every state: the rows there are written, the
/// states without one get a row each.
bool CalculateRates(MapDatabase& db, const fs::path& dir)
{
    const LayerId states = OpenRates(db, dir);
    if (!states.Valid())
        return Finish(db, false);
    CalcColJob job;
    job.target = states;
    job.column = DbFindField(db, states, "RATE");
    job.strict = 1;
    std::strcpy(job.expression, "1.5");
    return Finish(db, CalcColRunJob(db, job) == 0);
}

/// Paste into a table window: new names for every state, from the first row on, and forty rows more,
/// which append records.
bool PasteNames(MapDatabase& db, const fs::path& dir)
{
    constexpr std::int32_t kNameColumn = 2; // after the selection column and FIPS
    constexpr int kAppended = 40;
    const FileHandle file = OpenWritable(db, dir / "states.dbf");
    if (!file.Valid())
        return false;
    const WindowHandle frame = WindowFrame() ? WindowHandle{} : WindowCreate({}, WindowClass{});
    const WindowHandle window = TwOpenTableWindow(LyrFileLayer(db, file.value), false);
    bool ok = false;
    if (window) {
        std::string text;
        for (int row = 0; row < DbFileRecordCount(db, file) + kAppended; ++row)
            text += "Pasted " + std::to_string(row) + "\n";
        GridSetCurrentCell(TwGrid(window), {kNameColumn, 0});
        ClipboardSetText(text);
        ok = TwPaste(window) == 1;
        WindowDestroy(window);
    }
    if (frame)
        WindowDestroy(frame);
    return Finish(db, ok);
}

/// Opens a table and closes it again: the next open after a run.
void ReopenTables(MapDatabase& db, const fs::path& dir, std::initializer_list<const char*> tables)
{
    for (const char* table : tables)
        EXPECT_TRUE(DbOpenFile(db, (dir / table).string(), 0).Valid())
            << table << ": " << ErrGetInfo().mainText;
    EXPECT_TRUE(CloseAll(db));
}

} // namespace

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> operations = {
        {"project save", nullptr, CopyWorld,
         [](MapDatabase&, const fs::path& dir) {
             std::string path = (dir / "population.zpr").string();
             if (!WksOpenProject(path))
                 return false;
             WksZoom().map[0] += 1000;
             WksSetModified();
             const bool saved = WksSaveProject();
             WksResetProject();
             return saved;
         },
         ReopenWorld},
        {"compress", "states.zgx",
         [](MapDatabase& db, const fs::path& dir) {
             CopySamples(dir, "us_states", kGeoFamily, "states");
             const FileHandle f = OpenWritable(db, dir / "states.zgx");
             ASSERT_TRUE(f.Valid()) << ErrCodeFull().value;
             const LayerId layer = LyrFileLayer(db, f.value);
             for (const std::int32_t record : {0, 7, 20, 33})
                 ASSERT_EQ(DbDeleteRecord(db, LyrPackHandle(db, layer, RecordNumber{record}), kPartOwn), 0);
             ASSERT_EQ(DbCloseFile(db, f), DbResult::Ok);
         },
         [](MapDatabase& db, const fs::path& dir) {
             const FileHandle f = OpenWritable(db, dir / "states.zgx");
             const bool ok =
                 f.Valid() && SdbRewriteWithCallback(db, f, kRewriteNoCancelPoll, {}) == DbResult::Ok;
             return Finish(db, ok);
         }},
        {"restructure", "states.dbf",
         [](MapDatabase&, const fs::path& dir) {
             // The table alone: its settings would link it to the states' map file.
             CopySamples(dir, "us_states", {".dbf", ".ndx"}, "states");
         },
         [](MapDatabase& db, const fs::path& dir) {
             const FileHandle f = OpenWritable(db, dir / "states.dbf");
             if (!f.Valid())
                 return false;
             const TbsHandle s = SdbTableStructure(db, f);
             const TbsFieldId note = TbsAppendField(s);
             TbsSetProperty(s, note, TbsCode::Name, TbsValue::Text("NOTE"));
             TbsSetProperty(s, note, TbsCode::ValueType, TbsValue::Number(9));
             TbsSetProperty(s, note, TbsCode::Width, TbsValue::Number(12));
             const bool ok = SdbRestructureFile(db, f, s, 0, {}) == DbResult::Ok;
             TbsDestroy(s);
             return Finish(db, ok);
         }},
        {"re-projection", "states.zgx",
         [](MapDatabase&, const fs::path& dir) { CopySamples(dir, "us_states", kGeoFamily, "states"); },
         [](MapDatabase& db, const fs::path& dir) {
             const FileHandle f = OpenWritable(db, dir / "states.zgx");
             const bool ok =
                 f.Valid() && SdbReprojectFile(db, f, "UTM16N", kReprojectSetMap | kReprojectNoCancelPoll,
                                               {}) == DbResult::Ok;
             return Finish(db, ok);
         }},
        {"merge", "target.zgx",
         [](MapDatabase&, const fs::path& dir) {
             CopySamples(dir, "us_states", kGeoFamily, "target");
             CopySamples(dir, "us_states", kGeoFamily, "source");
         },
         [](MapDatabase& db, const fs::path& dir) {
             const FileHandle target = OpenWritable(db, dir / "target.zgx");
             if (!target.Valid())
                 return false;
             const DlgListHandle sources = DlgListCreate(1, 1, 0);
             DlgListSetCell(sources, 0, 0, (dir / "source.zgx").string(), 0);
             const bool ok = SdbMergeFiles(db, sources, target, TbsHandle{},
                                           kMergeAppend | kMergeNoCancelPoll, {}) == DbResult::Ok;
             DlgListFree(sources);
             return Finish(db, ok);
         }},
        {"import", "cities.dbf",
         [](MapDatabase& db, const fs::path& dir) {
             WriteCities(dir / "old.csv", 12);
             ASSERT_EQ(ImportCities(db, dir / "old.csv", dir / "cities.dbf"), 0) << ErrCodeFull().value;
             fs::remove(dir / "old.csv");
             WriteCities(dir / "cities.csv", 40);
         },
         [](MapDatabase& db, const fs::path& dir) {
             const bool ok = ImportCities(db, dir / "cities.csv", dir / "cities.dbf") == 0;
             return Finish(db, ok);
         }},
        {"re-projection, project open", nullptr, CopyWorld, ReprojectOpenProject, ReopenWorld},
        {"sample copy", nullptr, ShipDemo,
         [](MapDatabase&, const fs::path& dir) { return OpenDemoCopy(dir).has_value(); },
         [](MapDatabase&, const fs::path& dir) { EXPECT_TRUE(OpenDemoCopy(dir)) << ErrGetInfo().mainText; },
         true},
        {"sample refresh", nullptr, ShipNewerDemo,
         [](MapDatabase&, const fs::path& dir) { return OpenDemoCopy(dir).has_value(); },
         [](MapDatabase&, const fs::path& dir) { EXPECT_TRUE(OpenDemoCopy(dir)) << ErrGetInfo().mainText; },
         true},
        // Changes of tables in place, record by record, keep the records done when they stop (a
        // cancel keeps them by design): each record is the old or the new one, and an index lists
        // the table as it is or is left for the next open to make again.
        {"calculate columns", nullptr, MakeRates, CalculateRates,
         [](MapDatabase& db, const fs::path& dir) {
             ReopenTables(db, dir, {"states.zgx", "rates.dbf"});
         },
         false, true},
        {"paste", nullptr,
         [](MapDatabase&, const fs::path& dir) {
             CopySamples(dir, "us_states", {".dbf", ".ndx", ".tat"}, "states");
         },
         PasteNames, [](MapDatabase& db, const fs::path& dir) { ReopenTables(db, dir, {"states.dbf"}); },
         false, true},
    };
    return operations;
}

const Operation* FindOperation(const std::string& name)
{
    for (const Operation& op : Operations())
        if (name == op.name)
            return &op;
    return nullptr;
}

} // namespace faults
