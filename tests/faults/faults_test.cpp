// What a failed or killed operation leaves on disk. Each operation (operations.h: project save,
// compress, restructure, re-projection, merge, import, the change of projection with a project
// open and closed unsaved, the copy of a sample and its refresh, Calculate Columns into a linked column
// that adds rows, a paste that appends rows) runs on small copies of the sample files;
// the folders are compared as snapshot.h says;
// first every file change it makes is failed in turn, then the operation is run in a child
// process that is killed at seeded random moments. Afterwards the files are what they were before
// or what a complete run makes of them, byte for byte (the layers' settings files, written as
// the files close, each whole; a table changed record by record with each record old or new),
// and a failure says so: never a short or mixed file that opens as if whole, never success after
// a refused write.
//
// To look at one case: TAVOR_FAULTS_OPERATION names the operation, TAVOR_FAULTS_ONLY the change to
// fail (its error is printed), TAVOR_FAULTS_KILL_RUNS the kills per operation (12); the seeds of the
// kills are fixed.
#include "db/database.h"
#include "db/files.h"
#include "db/unfinished.h"
#include "geometry/coordsys.h"
#include "lyrnew/store.h"
#include "operations.h"
#include "platform/numparse.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "qel/error.h"
#include "snapshot.h"
#include "testsupport/filefaults.h"
#include "testsupport/project.h"
#include "testsupport/tempdir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <messages/db.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using namespace faults;

namespace {

/// The environment that makes this program the child of a kill run: the operation and its folder.
constexpr const char* kChildOperation = "TAVOR_FAULTS_CHILD_OPERATION";
constexpr const char* kChildDir = "TAVOR_FAULTS_CHILD_DIR";

class Faults : public WholeProjectTest
{
protected:
    void SetUp() override
    {
        WholeProjectTest::SetUp();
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
        EXPECT_EQ(Differences(Comparable(states.after), Comparable(Snap(dir))), "")
            << op.name << " is not reproducible";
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
        int partial = 0;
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
            // A change that keeps a record of itself, or changes a table record by record, leaves
            // nothing pending for the next call to report when it succeeds.
            if (ok) {
                EXPECT_EQ(Differences(Comparable(states.after), Comparable(now)), "")
                    << where << " failed, yet the operation reported success";
                if (op.main != nullptr || op.byRecord) {
                    EXPECT_EQ(ErrCodeFull().value, 0) << where << ": success with an error pending";
                }
            } else
                EXPECT_NE(ErrCodeFull().value, 0) << where << ": no error pending";
            if (std::getenv("TAVOR_FAULTS_ONLY") != nullptr)
                std::printf("%s: %s\n", where.c_str(), PendingText().c_str());
            EXPECT_EQ(BrokenSettings(now), "") << where << ": settings files cut short";
            const Snapshot data = Comparable(now);
            const Snapshot before = Comparable(states.before);
            const Snapshot after = Comparable(states.after);
            const bool whole = data == before || data == after;
            if (!whole && OnlyIndexesToRebuild(data, after))
                ++rebuilds;
            else if (!whole && op.byRecord && OnlyRecordsDoneOrUndone(dir, data, before, after))
                ++partial;
            else if (!whole)
                ADD_FAILURE() << where << " left neither the old nor the new files: before"
                              << Differences(before, data) << "; after" << Differences(after, data);
        }
        std::printf(
            "%-14s %3d file changes failed in turn; %d left new data with indexes to rebuild, %d records "
            "done and others not\n",
            op.name, states.changes, rebuilds, partial);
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

/// A record names the families beside the file by their names alone: a folder moved or copied
/// after a run was killed recovers from its own backup, and the copy's recovery leaves the other
/// folder alone.
TEST_F(Faults, AKilledChangeIsPutBackInAFolderMovedOrCopiedSince)
{
    const fs::path first = dir_ / "first";
    fs::create_directories(first);
    CopySamples(first, "us_states", kGeoFamily, "states");
    CopySamples(first, "us_rivers", kGeoFamily, "4242003"); // the backup the killed change took
    const std::string states = (first / "states.zgx").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool begun = DbBeginUnfinished(*db_, states, (first / "4242003.zgx").string()) == DbResult::Ok;
        ::_exit(begun ? 0 : 1); // killed: the record stays, held by nobody
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Contents(states + MsgText(kMsgExtUnfinished)).find(dir_.string()), std::string::npos)
        << "the record names no folder";

    const fs::path moved = dir_ / "moved";
    fs::rename(first, moved);
    const fs::path copied = dir_ / "copied";
    fs::copy(moved, copied);
    const std::string rivers = Contents(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_rivers.zgx");
    for (const fs::path& folder : {moved, copied}) {
        SCOPED_TRACE(folder.filename().string());
        ErrReset();
        ASSERT_TRUE(DbOpenFile(*db_, (folder / "states.zgx").string(), 0).Valid()) << PendingText();
        CloseAll(*db_);
        EXPECT_NE(PendingText().find("back as it was"), std::string::npos) << PendingText();
        EXPECT_EQ(Contents(folder / "states.zgx"), rivers);
        EXPECT_FALSE(fs::exists(folder / "4242003.zgx"));
    }
}

/// A killed Save As leaves its staged copies beside the new name; the next open of a file in that
/// folder removes those that no running program holds.
TEST_F(Faults, StagedCopiesOfAKilledSaveAreRemovedAtTheNextOpen)
{
    CopySamples(dir_, "us_states", kGeoFamily, "states");
    const std::string left = Path("copy.zgxAb12Cd.$$x");
    const std::string held = Path("copy.zgrEf34Gh.$$x");
    TestWriteFile(left, std::string(4096, 'c'));
    TestWriteFile(held, std::string(4096, 'c'));
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(DbOpenFile(*db_, Path("states.zgx"), 0).Valid()) << PendingText();
    CloseAll(*db_);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(held)) << "a running program's copy stays";
    ::close(holder);
}

/// After a project save that failed, closing the project leaves the files' layer-settings files as
/// the project last saved them; after one that worked they are written as every close writes them.
TEST_F(Faults, ALayerSettingsFileIsNotWrittenAtCloseAfterAFailedProjectSave)
{
    for (const char* name : {"population.zpr", "world_countries.zgx", "world_countries.zgr",
                             "world_countries.zgi", "world_countries.NDB", "world_countries.zgl",
                             "world_countries.dbf", "world_countries.ndx", "world_countries.tat"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/world/" + name, dir_ / name);
    const fs::path settings = dir_ / "world_countries.zgl";
    const auto inode = [&] {
        struct stat info
        {
        };
        return ::stat(settings.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "save failed" : "saved");
        const auto before = inode();
        std::string path = (dir_ / "population.zpr").string();
        ASSERT_TRUE(WksOpenProject(path)) << PendingText();
        WksZoom().map[0] += 1000;
        WksSetModified();
        {
            const TestFileFaults fault(fail ? 1 : 0, ENOSPC);
            EXPECT_EQ(WksSaveProject(), !fail);
        }
        WksResetProject();
        EXPECT_EQ(inode() == before, fail);
    }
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
    int partial = 0;

    void Print(const char* operation, const char* how) const
    {
        std::printf("%-14s %3d kills %s: %d old, %d new, %d new with indexes to rebuild, %d records done and "
                    "others not; %d put back by the next open; %d stray files\n",
                    operation, kills, how, old, complete, rebuilds, partial, recovered, strays);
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
        if (op.wholeUnopened) {
            Snapshot unopened;
            for (const auto& [name, bytes] : Snap(dir).files)
                if (states.before.count(name) != 0 || states.after.count(name) != 0)
                    unopened.files[name] = bytes;
            const Snapshot data = Comparable(unopened);
            const Snapshot before = Comparable(states.before);
            const Snapshot after = Comparable(states.after);
            EXPECT_TRUE(data == before || data == after)
                << label << ": before the next open, neither the old nor the new files: before"
                << Differences(before, data) << "; after" << Differences(after, data);
        }
        if (op.main != nullptr) {
            ErrReset();
            const FileHandle opened = DbOpenFile(*db_, (dir / op.main).string(), 0);
            EXPECT_TRUE(opened.Valid()) << label << ": " << PendingText();
            said = PendingText().find("did not finish") != std::string::npos;
            CloseAll(*db_);
            tally.recovered += said ? 1 : 0;
        } else if (op.reopen) {
            ErrReset();
            op.reopen(*db_, dir);
            said = PendingText().find("did not finish") != std::string::npos;
            tally.recovered += said ? 1 : 0;
        }
        // The open leaves nothing that the run made under other names (staged copies, backups,
        // records) beside the operation's own files.
        Snapshot now;
        std::string strays;
        for (const auto& [name, bytes] : Snap(dir).files) {
            if (states.before.count(name) != 0 || states.after.count(name) != 0)
                now.files[name] = bytes;
            else
                strays += " " + name;
        }
        EXPECT_EQ(strays, "") << label << ": files left beside the user's";
        tally.strays += strays.empty() ? 0 : 1;
        EXPECT_FALSE(said && now == states.after) << label << ": a finished change reported as cut short";
        EXPECT_EQ(BrokenSettings(now), "") << label << ": settings files cut short";
        const Snapshot data = Comparable(now);
        const Snapshot before = Comparable(states.before);
        const Snapshot after = Comparable(states.after);
        if (data == before)
            ++tally.old;
        else if (data == after)
            ++tally.complete;
        else if (OnlyIndexesToRebuild(data, after))
            ++tally.rebuilds;
        else if (op.byRecord && OnlyRecordsDoneOrUndone(dir, data, before, after))
            ++tally.partial;
        else
            ADD_FAILURE() << label << ": neither the old nor the new files: before"
                          << Differences(before, data) << "; after" << Differences(after, data);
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
        EXPECT_EQ(Differences(Comparable(states.after), Comparable(Snap(dir))), "")
            << "the child's run differs from the test's";

        // Just before every rename (the steps that put files in their places) and before a few
        // other changes chosen by seed, or before each change of a short operation; then at random
        // moments.
        constexpr int kKillBeforeEachChangeUpTo = 64;
        KillTally exact;
        std::mt19937 pick(static_cast<unsigned>(states.changes));
        for (int n = 1; n <= states.changes; ++n) {
            const bool rename = states.calls[static_cast<std::size_t>(n - 1)] == FileIoCall::Rename;
            if (rename || states.changes <= kKillBeforeEachChangeUpTo ||
                std::uniform_int_distribution<int>(0, states.changes)(pick) < 4)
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
