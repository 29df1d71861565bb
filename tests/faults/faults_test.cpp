// What a failed or killed operation leaves on disk. Each operation of the table (project save,
// compress, restructure, re-projection, merge, import) runs on small copies of the sample files;
// first every file change it makes is failed in turn, then the operation is run in a child
// process that is killed at seeded random moments. Afterwards the files are what they were before
// or what a complete run makes of them, byte for byte, and a failure says so: never a short or
// mixed file that opens as if whole, never success after a refused write.
//
// To look at one case: TAVOR_FAULTS_OPERATION names the operation, TAVOR_FAULTS_ONLY the change to
// fail (its error is printed), TAVOR_FAULTS_KILL_RUNS the kills per operation (12); the seeds of the
// kills are fixed.
#include "db/database.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/unfinished.h"
#include "dbf/structure.h"
#include "fileops/merge.h"
#include "fileops/reproject.h"
#include "fileops/restructure.h"
#include "fileops/rewrite.h"
#include "geometry/coordsys.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/store.h"
#include "platform/dlglist.h"
#include "platform/numparse.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "qel/error.h"
#include "sys/progress.h"
#include "testsupport/filefaults.h"
#include "testsupport/project.h"
#include "testsupport/tempdir.h"
#include "windows/import.h"
#include "workspace/modified.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <messages/db.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// A directory's files by name, with their bytes.
using Snapshot = std::map<std::string, std::string>;

/// The bytes of a file as the comparisons see them: the creation and change times in the header of
/// a geographic file's main and record parts read as zero, since a run that ends a second later
/// makes the same file with other times.
std::string Contents(const fs::path& path)
{
    constexpr std::size_t kStamps = 124;
    constexpr std::size_t kStampsEnd = 160;
    std::string bytes = TestReadFile(path.string());
    const std::string ext = path.extension().string();
    if ((ext == ".zgx" || ext == ".zgr") && bytes.size() >= kStampsEnd)
        std::fill(bytes.begin() + kStamps, bytes.begin() + kStampsEnd, '\0');
    return bytes;
}

Snapshot Snap(const fs::path& dir)
{
    Snapshot files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = Contents(entry.path());
    return files;
}

/// True when `now` holds the data files of `reference` whole and only indexes differ, each of them
/// either missing (a table's index, which the next open finds missing) or belonging to a geographic
/// file whose header says its indexes are not current (the next open rebuilds them).
bool OnlyIndexesToRebuild(const Snapshot& now, const Snapshot& reference)
{
    constexpr std::size_t kKindWord = 114;
    constexpr std::uint16_t kStaleBit = 8;
    constexpr std::uint16_t kChangedFirst = 62001;
    const auto isIndex = [](const std::string& name) {
        const std::string ext = fs::path(name).extension().string();
        return ext == ".zgi" || ext == ".NDB" || ext == ".ndx";
    };
    const auto kind = [&](const Snapshot& files, const std::string& main) -> int {
        const auto it = files.find(main);
        if (it == files.end() || it->second.size() < kKindWord + 2)
            return -1;
        return static_cast<std::uint8_t>(it->second[kKindWord]) |
               (static_cast<std::uint8_t>(it->second[kKindWord + 1]) << 8);
    };
    std::set<std::string> names;
    for (const auto& [name, bytes] : now)
        names.insert(name);
    for (const auto& [name, bytes] : reference)
        names.insert(name);
    for (const std::string& name : names) {
        const auto a = now.find(name);
        const auto b = reference.find(name);
        const bool same = a != now.end() && b != reference.end() && a->second == b->second;
        if (same)
            continue;
        const std::string stem = fs::path(name).stem().string();
        if (fs::path(name).extension() == ".zgx" && a != now.end() && b != reference.end()) {
            std::string x = a->second;
            std::string y = b->second;
            x[kKindWord] = x[kKindWord + 1] = y[kKindWord] = y[kKindWord + 1] = '\0';
            const int word = kind(now, name);
            if (x == y && ((word & kStaleBit) != 0 || word >= kChangedFirst))
                continue;
            return false;
        }
        if (!isIndex(name))
            return false;
        if (a == now.end() && fs::path(name).extension() == ".ndx")
            continue;
        const int word = kind(now, stem + ".zgx");
        if (word < 0 || ((word & kStaleBit) == 0 && word < kChangedFirst))
            return false;
    }
    return true;
}

/// Empties the directory and writes the snapshot's files into it.
void Restore(const fs::path& dir, const Snapshot& files)
{
    for (const auto& entry : fs::directory_iterator(dir))
        fs::remove_all(entry.path());
    for (const auto& [name, bytes] : files)
        TestWriteFile((dir / name).string(), bytes);
}

/// The files in which two snapshots differ, for messages.
std::string Differences(const Snapshot& a, const Snapshot& b)
{
    std::string out;
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        if (other == b.end())
            out += " -" + name;
        else if (other->second != bytes)
            out += " ~" + name + "(" + std::to_string(bytes.size()) + "/" +
                   std::to_string(other->second.size()) + ")";
    }
    for (const auto& [name, bytes] : b)
        if (a.count(name) == 0)
            out += " +" + name;
    return out;
}

void CopySamples(const fs::path& dir, const std::string& sample, std::initializer_list<const char*> exts,
                 const std::string& as)
{
    for (const char* ext : exts)
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/" + sample + ext, dir / (as + ext),
                      fs::copy_options::overwrite_existing);
}

constexpr std::initializer_list<const char*> kGeoFamily = {".zgx", ".zgr", ".zgi", ".NDB", ".zgl"};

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

/// One operation: what it starts from (made once, in the test's database) and the run itself,
/// which opens what it needs and closes everything again; true when it reports success.
struct Operation
{
    const char* name;
    /// The file whose next open finds a change that was cut short (none: the operation replaces
    /// one file in one step).
    const char* main;
    std::function<void(MapDatabase&, const fs::path&)> prepare;
    std::function<bool(MapDatabase&, const fs::path&)> run;
    /// The next open of an operation without a main file, which clears what a killed run left.
    std::function<void(const fs::path&)> reopen = {};
};

/// Opens a file for writing; none (with the error pending) when it cannot.
FileHandle OpenWritable(MapDatabase& db, const fs::path& path)
{
    return DbOpenFile(db, path.string(), 1);
}

/// Closes every file; false when a close failed.
bool CloseAll(MapDatabase& db)
{
    return DbCountFilesByMask(db, kMaskAllFiles) == 0 || !DbFailed(DbCloseFiles(db));
}

/// A run's result: the operation's and every close's.
bool Finish(MapDatabase& db, bool ok)
{
    return CloseAll(db) && ok;
}

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> operations = {
        {"project save", nullptr,
         [](MapDatabase&, const fs::path& dir) {
             for (const char* name : {"population.zpr", "world_countries.zgx", "world_countries.zgr",
                                      "world_countries.zgi", "world_countries.NDB", "world_countries.zgl",
                                      "world_countries.dbf", "world_countries.ndx", "world_countries.tat"})
                 fs::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/world/" + name, dir / name);
         },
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
         [](const fs::path& dir) {
             std::string path = (dir / "population.zpr").string();
             EXPECT_TRUE(WksOpenProject(path));
             WksResetProject();
         }},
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
             CopySamples(dir, "us_states", {".dbf", ".ndx", ".tat"}, "states");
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

/// The environment that makes this program the child of a kill run: the operation and its folder.
constexpr const char* kChildOperation = "TAVOR_FAULTS_CHILD_OPERATION";
constexpr const char* kChildDir = "TAVOR_FAULTS_CHILD_DIR";

class Faults : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ProgRegisterDialogs();
        LyrInstallGeoHost(*db_);
    }

    /// Runs the operation on the folder as it stands, from a clean map and error state.
    bool Run(const Operation& op, const fs::path& dir)
    {
        ErrReset();
        CrdKitStart(TAVOR_SYSTEM_DIR);
        const bool ok = op.run(*db_, dir);
        CloseAll(*db_);
        return ok;
    }

    /// The folder before the operation and after a complete run; the run's count of file changes.
    struct States
    {
        Snapshot before;
        Snapshot after;
        int changes = 0;
        std::vector<FileIoCall> calls; // the kind of each change, in order
    };
    States Prepare(const Operation& op, const fs::path& dir)
    {
        States states;
        op.prepare(*db_, dir);
        CloseAll(*db_);
        states.before = Snap(dir);
        {
            const TestFileFaults counter;
            EXPECT_TRUE(Run(op, dir)) << op.name << ": " << PendingText();
            states.changes = counter.Calls();
            states.calls = counter.Log();
        }
        states.after = Snap(dir);
        // A second complete run from the same start makes the same bytes, or the comparisons below
        // would mean nothing.
        Restore(dir, states.before);
        EXPECT_TRUE(Run(op, dir));
        EXPECT_EQ(Differences(states.after, Snap(dir)), "") << op.name << " is not reproducible";
        return states;
    }
};

TEST_F(Faults, EachFailedFileChangeLeavesTheOldFilesAndSaysSo)
{
    for (const Operation& op : Operations()) {
        if (const char* only = std::getenv("TAVOR_FAULTS_OPERATION");
            only != nullptr && only != std::string(op.name))
            continue;
        SCOPED_TRACE(op.name);
        const fs::path dir = dir_ / op.name;
        fs::create_directories(dir);
        const States states = Prepare(op, dir);
        ASSERT_GT(states.changes, 0);
        int rebuilds = 0;
        for (int n = 1; n <= states.changes; ++n) {
            if (const char* only = std::getenv("TAVOR_FAULTS_ONLY");
                only != nullptr && NumParse<int>(only) != n)
                continue;
            Restore(dir, states.before);
            bool ok = false;
            bool fired = false;
            FileIoCall call{};
            {
                const TestFileFaults fault(n, n % 2 == 0 ? ENOSPC : EIO);
                ok = Run(op, dir);
                fired = fault.Fired();
                call = fault.FiredCall();
            }
            const std::string where = "change " + std::to_string(n) + " (a " + TestFileCallName(call) + ")";
            ASSERT_TRUE(fired) << where;
            const Snapshot now = Snap(dir);
            // Success is right only where the refused change went into a file that was then
            // discarded: the files are all new.
            if (ok)
                EXPECT_EQ(Differences(states.after, now), "")
                    << where << " failed, yet the operation reported success";
            else
                EXPECT_NE(ErrCodeFull().value, 0) << where << ": no error pending";
            if (std::getenv("TAVOR_FAULTS_ONLY") != nullptr)
                std::printf("%s: %s\n", where.c_str(), PendingText().c_str());
            const bool whole = now == states.before || now == states.after;
            if (!whole && OnlyIndexesToRebuild(now, states.after))
                ++rebuilds;
            else if (!whole)
                ADD_FAILURE() << where << " left neither the old nor the new files: before"
                              << Differences(states.before, now) << "; after"
                              << Differences(states.after, now);
        }
        std::printf("%-14s %3d file changes failed in turn; %d left new data with indexes to rebuild\n",
                    op.name, states.changes, rebuilds);
    }
}

/// Runs the operation of the environment in the folder of the environment: the child of a kill run,
/// which says on its standard output when the operation starts.
TEST_F(Faults, TheNextOpenPutsBackWhatARecordNamesBesideTheFileAndNothingElse)
{
    CopySamples(dir_, "us_states", kGeoFamily, "states");
    CopySamples(dir_, "us_rivers", kGeoFamily, "backup");
    fs::create_directories(dir_ / "elsewhere");
    CopySamples(dir_ / "elsewhere", "us_rivers", kGeoFamily, "victim");
    const Snapshot rivers = Snap(dir_ / "elsewhere");
    const std::string record = Path("states.zgx") + MsgText(kMsgExtUnfinished);
    const struct
    {
        std::string backup;
        bool restored;
    } cases[] = {
        {(dir_ / "elsewhere" / "victim.zgx").string(), false}, // another folder: not followed
        {Path("states.zgx"), false},                           // the family itself
        {Path("backup.zgx"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backup);
        TestWriteFile(record, "backup\t" + c.backup + "\ncopy\t" +
                                  (dir_ / "elsewhere" / "victim.zgx").string() +
                                  "\nmember\t.zgx\nmember\t.zgr\n");
        const std::string before = Contents(Path("states.zgx"));
        ErrReset();
        const FileHandle opened = DbOpenFile(*db_, Path("states.zgx"), 0);
        ASSERT_TRUE(opened.Valid()) << PendingText();
        CloseAll(*db_);
        EXPECT_NE(PendingText().find(c.restored ? "back as it was" : "touched the file"), std::string::npos)
            << PendingText();
        EXPECT_FALSE(fs::exists(record));
        EXPECT_EQ(Differences(rivers, Snap(dir_ / "elsewhere")), "");
        EXPECT_EQ(Contents(Path("states.zgx")) ==
                      Contents(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_rivers.zgx"),
                  c.restored);
        EXPECT_EQ(Contents(Path("states.zgx")) == before, !c.restored);
        EXPECT_FALSE(fs::exists(Path("backup.zgx")) && c.restored);
    }
}

/// A record's leftovers go at the next open only where they are temporary families beside the
/// file: a user's family of another name, or a numbered one in another folder, stays; so do the
/// files being written by a running program. A change that was done removes them without a word.
TEST_F(Faults, TheNextOpenRemovesOnlyLeftoversThatAreProvablyItsOwn)
{
    CopySamples(dir_, "us_states", kGeoFamily, "states");
    CopySamples(dir_, "us_rivers", kGeoFamily, "rivers");
    CopySamples(dir_, "us_rivers", kGeoFamily, "4242001");
    fs::create_directories(dir_ / "elsewhere");
    CopySamples(dir_ / "elsewhere", "us_rivers", kGeoFamily, "4242002");
    const std::string record = Path("states.zgx") + MsgText(kMsgExtUnfinished);
    const std::string staged = record + "~";
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "done" : "before");
        TestWriteFile(record, std::string(done ? "done\n" : "") + "leftover\t" + Path("rivers.zgx") +
                                  "\nleftover\t" + (dir_ / "elsewhere" / "4242002.zgx").string() +
                                  "\nleftover\t" + Path("4242001.zgx") + "\n");
        TestWriteFile(staged, "backup\t");
        TestWriteFile(Path("states.zgl") + "abcdef.$$x", "half");
        TestWriteFile(Path(".states.zgl.abcdefgh.tok~"), "half");
        ErrReset();
        ASSERT_TRUE(DbOpenFile(*db_, Path("states.zgx"), 0).Valid()) << PendingText();
        CloseAll(*db_);
        EXPECT_EQ(PendingText().find("did not finish") != std::string::npos, !done) << PendingText();
        for (const char* gone :
             {"4242001.zgx", "4242001.zgr", "states.zgx.unfinished", "states.zgx.unfinished~",
              "states.zglabcdef.$$x", ".states.zgl.abcdefgh.tok~"})
            EXPECT_FALSE(fs::exists(Path(gone))) << gone;
        EXPECT_TRUE(fs::exists(Path("rivers.zgx")));
        EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / "4242002.zgx"));
        CopySamples(dir_, "us_rivers", kGeoFamily, "4242001");
    }
    // A staged record that a running program holds stays.
    const int held = ::open(staged.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ErrReset();
        const bool opened = DbOpenFile(*db_, Path("states.zgx"), 0).Valid();
        ::_exit(opened && fs::exists(staged) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(held);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

/// A record stays with its change while that change runs in another process: the open there is
/// refused and the files stay as they are; once the process is gone (killed mid-change) the next
/// open recovers. This process's own record is its own change going on, not a leftover.
TEST_F(Faults, ARecordThatARunningChangeHoldsIsLeftAlone)
{
    CopySamples(dir_, "us_states", kGeoFamily, "states");
    CopySamples(dir_, "us_rivers", kGeoFamily, "backup");
    const std::string states = Path("states.zgx");
    const std::string record = states + MsgText(kMsgExtUnfinished);
    const std::string before = Contents(states);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool begun = DbBeginUnfinished(*db_, states, Path("backup.zgx")) == DbResult::Ok;
        const char said = begun ? '1' : '0';
        (void)!::write(ready[1], &said, 1);
        ::pause(); // the change "runs" until the parent kills it
        ::_exit(0);
    }
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(said, '1');

    ErrReset();
    EXPECT_FALSE(DbOpenFile(*db_, states, 0).Valid());
    EXPECT_NE(PendingText().find("Another running copy of the program is changing"), std::string::npos)
        << PendingText();
    EXPECT_NE(PendingText().find("states.zgx"), std::string::npos) << PendingText();
    EXPECT_TRUE(fs::exists(record));
    EXPECT_EQ(Contents(states), before);
    EXPECT_TRUE(fs::exists(Path("backup.zgx")));

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ErrReset();
    const FileHandle opened = DbOpenFile(*db_, states, 0);
    ASSERT_TRUE(opened.Valid()) << PendingText();
    CloseAll(*db_);
    EXPECT_NE(PendingText().find("back as it was"), std::string::npos) << PendingText();
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(Contents(states), Contents(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_rivers.zgx"));

    // This program's own record: its open goes on and the record stays until the change ends.
    CopySamples(dir_, "us_states", kGeoFamily, "backup");
    ASSERT_EQ(DbBeginUnfinished(*db_, states, Path("backup.zgx")), DbResult::Ok);
    ErrReset();
    EXPECT_TRUE(DbOpenFile(*db_, states, 0).Valid()) << PendingText();
    CloseAll(*db_);
    EXPECT_TRUE(fs::exists(record));
    EXPECT_EQ(DbEndUnfinished(*db_, states), DbResult::Ok);
    EXPECT_FALSE(fs::exists(record));
}

/// The environment of a child that kills itself just before its n-th file change.
constexpr const char* kChildKillAt = "TAVOR_FAULTS_CHILD_KILL_AT";

/// Kills the process just before the file change it counts to.
struct KillAt
{
    int at = 0;
    int calls = 0;
    static int Decide(FileIoCall, void* context)
    {
        auto& self = *static_cast<KillAt*>(context);
        if (++self.calls == self.at)
            ::raise(SIGKILL);
        return 0;
    }
};

TEST_F(Faults, ChildOfAKillRun)
{
    const char* name = std::getenv(kChildOperation);
    const char* dir = std::getenv(kChildDir);
    if (name == nullptr || dir == nullptr)
        GTEST_SKIP() << "runs only as the child of a kill run";
    const Operation* op = FindOperation(name);
    ASSERT_NE(op, nullptr);
    KillAt kill;
    if (const char* at = std::getenv(kChildKillAt))
        kill.at = NumParse<int>(at).value_or(0);
    FileFaultSetHook(&KillAt::Decide, &kill);
    std::fputs("start\n", stdout);
    std::fflush(stdout);
    EXPECT_TRUE(Run(*op, dir)) << PendingText();
    FileFaultSetHook(nullptr, nullptr);
}

/// Starts this program as the child that runs the operation in the folder (killing itself just
/// before change killAt, unless 0); its process and the read end of its output.
std::pair<pid_t, int> StartChild(const std::string& operation, const fs::path& dir, int killAt = 0)
{
    int out[2];
    if (::pipe(out) != 0)
        return {-1, -1};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv(kChildOperation, operation.c_str(), 1);
        ::setenv(kChildDir, dir.c_str(), 1);
        ::setenv(kChildKillAt, std::to_string(killAt).c_str(), 1);
        // The link, not its target's name: it runs this program even when a build replaced it.
        ::execl("/proc/self/exe", "test_faults", "--gtest_filter=Faults.ChildOfAKillRun", "--gtest_brief=1",
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    return {child, out[0]};
}

/// Waits until the child says it starts the operation (false when it ends first).
bool AwaitStart(int out)
{
    std::string seen;
    char c = 0;
    while (::read(out, &c, 1) == 1) {
        seen.push_back(c);
        if (seen.find("start\n") != std::string::npos)
            return true;
    }
    return false;
}

/// Removes the folders that a killed child made for itself and could not remove.
void RemoveChildFolders(pid_t child)
{
    const std::string mark = " " + std::to_string(child) + ".";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("map tests") && name.find(mark) != std::string::npos)
            fs::remove_all(entry.path(), ignored);
    }
}

/// What the kills of one operation left.
struct KillTally
{
    int kills = 0;
    int old = 0;
    int complete = 0;
    int rebuilds = 0;
    int recovered = 0;
    int strays = 0;

    void Print(const char* operation, const char* how) const
    {
        std::printf("%-14s %3d kills %s: %d old, %d new, %d new with indexes to rebuild; %d put back by the "
                    "next open; %d stray files\n",
                    operation, kills, how, old, complete, rebuilds, recovered, strays);
    }
};

class KillRuns : public Faults
{
protected:
    /// The next open after a kill, then the files: the old ones, the new ones, or the new data with
    /// indexes to make again. `label` says which kill it was.
    void Judge(const Operation& op, const fs::path& dir, const States& states, const std::string& label,
               KillTally& tally)
    {
        ++tally.kills;
        // The next open of a family whose change was cut short puts it back and says so; one
        // whose change was done but for removing its leftovers removes them without a word.
        bool said = false;
        if (op.main != nullptr) {
            ErrReset();
            const FileHandle opened = DbOpenFile(*db_, (dir / op.main).string(), 0);
            EXPECT_TRUE(opened.Valid()) << label << ": " << PendingText();
            said = PendingText().find("did not finish") != std::string::npos;
            CloseAll(*db_);
            tally.recovered += said ? 1 : 0;
        } else if (op.reopen) {
            ErrReset();
            op.reopen(dir);
        }
        // The open leaves nothing that the run made under other names (staged copies, backups,
        // records) beside the operation's own files.
        Snapshot now;
        std::string strays;
        for (const auto& [name, bytes] : Snap(dir)) {
            if (states.before.count(name) != 0 || states.after.count(name) != 0)
                now[name] = bytes;
            else
                strays += " " + name;
        }
        EXPECT_EQ(strays, "") << label << ": files left beside the user's";
        tally.strays += strays.empty() ? 0 : 1;
        EXPECT_FALSE(said && now == states.after) << label << ": a finished change reported as cut short";
        if (now == states.before)
            ++tally.old;
        else if (now == states.after)
            ++tally.complete;
        else if (OnlyIndexesToRebuild(now, states.after))
            ++tally.rebuilds;
        else
            ADD_FAILURE() << label << ": neither the old nor the new files: before"
                          << Differences(states.before, now) << "; after" << Differences(states.after, now);
    }

    /// Runs the operation in a child killed just before change n, or after the delay.
    void KillOnce(const Operation& op, const fs::path& dir, const States& states, int killAt,
                  std::chrono::microseconds delay, const std::string& label, KillTally& tally)
    {
        Restore(dir, states.before);
        auto [child, out] = StartChild(op.name, dir, killAt);
        ASSERT_GT(child, 0);
        if (!AwaitStart(out)) {
            int status = 0;
            ::waitpid(child, &status, 0);
            ::close(out);
            FAIL() << label << ": the child ended before the operation, status " << status;
        }
        if (killAt == 0) {
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(out);
        RemoveChildFolders(child);
        if (killAt != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << label << ": the child was not killed";
        }
        Judge(op, dir, states, label, tally);
    }
};

/// How long the operation takes in a child, measured once unkilled.
std::chrono::microseconds UnkilledSpan(const Operation& op, const fs::path& dir)
{
    auto [child, out] = StartChild(op.name, dir);
    if (child <= 0 || !AwaitStart(out))
        return {};
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unkilled child failed";
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
}

TEST_F(KillRuns, AKilledOperationLeavesTheOldFilesOrTheNew)
{
    const char* runsText = std::getenv("TAVOR_FAULTS_KILL_RUNS");
    const int runs = runsText != nullptr ? NumParse<int>(runsText).value_or(12) : 12;
    for (const Operation& op : Operations()) {
        if (const char* only = std::getenv("TAVOR_FAULTS_OPERATION");
            only != nullptr && only != std::string(op.name))
            continue;
        SCOPED_TRACE(op.name);
        const fs::path dir = dir_ / op.name;
        fs::create_directories(dir);
        const States states = Prepare(op, dir);
        Restore(dir, states.before);
        const std::chrono::microseconds span = UnkilledSpan(op, dir);
        EXPECT_EQ(Differences(states.after, Snap(dir)), "") << "the child's run differs from the test's";

        // Just before every rename (the steps that put files in their places) and before a few
        // other changes chosen by seed; then at random moments.
        KillTally exact;
        std::mt19937 pick(static_cast<unsigned>(states.changes));
        for (int n = 1; n <= states.changes; ++n) {
            const bool rename = states.calls[static_cast<std::size_t>(n - 1)] == FileIoCall::Rename;
            if (rename || std::uniform_int_distribution<int>(0, states.changes)(pick) < 4)
                KillOnce(op, dir, states, n, {}, "killed before change " + std::to_string(n), exact);
        }
        exact.Print(op.name, "before a change");
        KillTally timed;
        for (int run = 0; run < runs; ++run) {
            const unsigned seed = static_cast<unsigned>(run * 7919 + 17);
            std::mt19937 random(seed);
            const auto delay = std::chrono::microseconds(
                std::uniform_int_distribution<std::int64_t>(0, span.count())(random));
            KillOnce(op, dir, states, 0, delay,
                     "seed " + std::to_string(seed) + ", killed after " + std::to_string(delay.count()) +
                         " us",
                     timed);
        }
        timed.Print(op.name, "in time");
    }
}

} // namespace
