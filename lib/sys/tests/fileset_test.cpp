/*
 * Files are copied singly and as sets, where a set is a group of files sharing a base name and
 * differing in extension. The tests work on real files in a temporary directory and compare
 * contents, return values, error codes and the names left on disk. The common thread is that a
 * failed operation must leave the target as it was and no half-written file beside it. Failures
 * are provoked with locks, missing permissions, absent members and a directory standing where a
 * file is expected.
 */
#include "sys/filecopy.h"
#include "sys/fileset.h"
#include "sys/syserror.h"
#include "vmfixture.h"

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An existing file is truncated, and the temporary stream is closed at the end of the statement,
// so the contents are on disk before the next step reads them.
void Write(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

std::string Read(const std::string& path)
{
    return ReadWholeFile(path);
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

/// The members of a geographic file set: two required files and one optional one.
std::vector<FileSetEntry> GeoSet()
{
    // The first flag marks a member as required, the second is the present flag, which starts
    // false and is filled in by the set functions. Tests read it back through the list they
    // passed.
    return {{".gm", true, false}, {".gr", true, false}, {".ndb", false, false}};
}

class FileSetTest : public testing::Test
{
protected:
    // A set is named by the path of its .gm file; the other members are found by exchanging the
    // extension, so "roads.gm" also stands for "roads.gr" and "roads.ndb".
    std::string Base(const std::string& name) const { return dir.File(name + ".gm"); }

    void MakeSet(const std::string& name, const std::string& tag, bool withOptional = true)
    {
        Write(dir.File(name + ".gm"), "main " + tag);
        // The padding makes this member longer than 65536 bytes, so a copy that stopped after one
        // 64 KiB block would show as a shortened file.
        Write(dir.File(name + ".gr"), "records " + tag + std::string(70000, 'r'));
        if (withOptional)
            Write(dir.File(name + ".ndb"), "names " + tag);
    }

    /// Only the files of the set; a staged file left behind would show here.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDirectory dir;
    BoxCatcher catcher;
};

} // namespace

TEST_F(FileSetTest, CopyModes)
{
    Write(dir.File("src"), "NEW");
    struct Case
    {
        FileCopyMode mode;
        const char* before; // nullptr: the target does not exist
        std::int64_t result;
        const char* after;
    };
    // A result of 3 is the number of bytes copied and -1 a failure. Create refuses an existing
    // target and Append a missing one. Replace discards the old contents, while Overwrite writes
    // from the start and keeps what lies beyond: "NEW" over "OLD CONTENT" gives "NEW CONTENT".
    const Case cases[] = {
        {FileCopyMode::Create, nullptr, 3, "NEW"},
        {FileCopyMode::Create, "OLD CONTENT", -1, "OLD CONTENT"},
        {FileCopyMode::Replace, "OLD CONTENT", 3, "NEW"},
        {FileCopyMode::Replace, nullptr, 3, "NEW"},
        {FileCopyMode::Append, "OLD", 3, "OLDNEW"},
        {FileCopyMode::Append, nullptr, -1, nullptr},
        {FileCopyMode::AppendOrCreate, nullptr, 3, "NEW"},
        {FileCopyMode::AppendOrCreate, "OLD", 3, "OLDNEW"},
        {FileCopyMode::Overwrite, "OLD CONTENT", 3, "NEW CONTENT"},
        {FileCopyMode::Overwrite, nullptr, 3, "NEW"},
    };
    for (const Case& c : cases) {
        const std::string target = dir.File("target");
        // Removing the target gives each case its own starting state; remove does not fail when
        // there is nothing to remove.
        std::filesystem::remove(target);
        if (c.before != nullptr)
            Write(target, c.before);
        // An error stays set until it is reset, so without this a failed case would make the next
        // successful one look failed.
        ErrReset();
        EXPECT_EQ(FileCopy(dir.File("src"), target, c.mode), c.result) << static_cast<int>(c.mode);
        EXPECT_EQ(ErrCodeFull().IsError(), c.result < 0) << static_cast<int>(c.mode);
        // A refused Append must not create the target as a side effect.
        if (c.after == nullptr)
            EXPECT_FALSE(Exists(target));
        else
            EXPECT_EQ(Read(target), c.after) << static_cast<int>(c.mode);
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"src", "target"})) << "no staged file is left";
}

TEST_F(FileSetTest, EmptyAndMissingSourcesAndSelfCopies)
{
    Write(dir.File("empty"), "");
    // Copying an empty file succeeds with 0, so callers have to test for a negative result, not
    // for zero.
    EXPECT_EQ(FileCopy(dir.File("empty"), dir.File("copy"), FileCopyMode::Replace), 0);
    EXPECT_TRUE(Exists(dir.File("copy")));
    EXPECT_EQ(FileCopy(dir.File("missing"), dir.File("copy2"), FileCopyMode::Replace), -1);
    EXPECT_EQ(ErrCodeFull(), ErrCodeOfErrno(ENOENT));
    EXPECT_FALSE(Exists(dir.File("copy2")));

    Write(dir.File("self"), "keep me");
    // Copying a file onto itself reports its 7 bytes and must not truncate the source before
    // reading it. Append is refused, since the file would grow with its own contents.
    EXPECT_EQ(FileCopy(dir.File("self"), dir.File("self"), FileCopyMode::Replace), 7);
    EXPECT_EQ(FileCopy(dir.File("self"), dir.File("self"), FileCopyMode::Overwrite), 7);
    EXPECT_EQ(FileCopy(dir.File("self"), dir.File("self"), FileCopyMode::Append), -1);
    EXPECT_EQ(Read(dir.File("self")), "keep me");
}

TEST_F(FileSetTest, ATargetLockedByAnotherHolderIsNotTouched)
{
    Write(dir.File("src"), "NEW");
    Write(dir.File("busy"), "IN USE");
    // flock locks belong to the open file description, so this separate open conflicts with one
    // made by the copy even inside the same process. A shared lock is enough to keep both the copy
    // and the delete away.
    const int holder = open(dir.File("busy").c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    EXPECT_EQ(FileCopy(dir.File("src"), dir.File("busy"), FileCopyMode::Replace), -1);
    EXPECT_EQ(Read(dir.File("busy")), "IN USE");
    // Clears the error of the refused copy, so the code checked below comes from the delete.
    ErrReset();
    std::vector<FileSetEntry> whole{{"", true, false}};
    EXPECT_FALSE(FileSetDelete(dir.File("busy"), whole));
    EXPECT_EQ(ErrCodeFull(), kErrAccessDenied);
    close(holder);
}

TEST_F(FileSetTest, SetSizeCountsPresentMembers)
{
    MakeSet("roads", "a", false);
    auto list = GeoSet();
    std::uint64_t total = 0;
    EXPECT_TRUE(FileSetSize(Base("roads"), total, list));
    EXPECT_EQ(total, std::filesystem::file_size(dir.File("roads.gm")) +
                         std::filesystem::file_size(dir.File("roads.gr")));
    EXPECT_TRUE(list[0].present && list[1].present);
    EXPECT_FALSE(list[2].present);
    // Losing a required member makes the whole call fail, whereas the absent .ndb above was merely
    // marked as not present.
    std::filesystem::remove(dir.File("roads.gr"));
    EXPECT_FALSE(FileSetSize(Base("roads"), total, list));
}

TEST_F(FileSetTest, SetCopyWithAMissingOptionalMemberSucceedsAndDropsAStaleOne)
{
    MakeSet("roads", "new", false);
    // The target set has an .ndb and the source has none, so the copy must remove that file as
    // well as replace the other two.
    MakeSet("copy", "old", true);
    auto list = GeoSet();
    std::int64_t needed = 0;
    std::uint64_t freeBytes = 0;
    ASSERT_TRUE(FileSetCopy(Base("roads"), Base("copy"), needed, freeBytes, list));
    EXPECT_FALSE(ErrCodeFull().IsError());
    EXPECT_GT(freeBytes, 0u);
    // The space needed counts the members that exist, here the .gm and .gr files.
    EXPECT_EQ(needed, static_cast<std::int64_t>(std::filesystem::file_size(dir.File("roads.gm")) +
                                                std::filesystem::file_size(dir.File("roads.gr"))));
    EXPECT_EQ(Read(dir.File("copy.gm")), "main new");
    EXPECT_FALSE(list[2].present);
    EXPECT_FALSE(Exists(dir.File("copy.ndb"))) << "the old set's names file does not belong to the copy";
}

TEST_F(FileSetTest, ASetCopiedOntoItselfStaysWhole)
{
    MakeSet("roads", "a");
    auto list = GeoSet();
    std::int64_t needed = 0;
    std::uint64_t freeBytes = 0;
    ASSERT_TRUE(FileSetCopy(Base("roads"), Base("roads"), needed, freeBytes, list));
    // The same file under another spelling: comparing the path texts would not recognise that
    // source and target are one.
    ASSERT_TRUE(FileSetCopy(Base("roads"), dir.File("./roads.gm"), needed, freeBytes, list));
    EXPECT_EQ(Read(dir.File("roads.gm")), "main a");
    EXPECT_EQ(Read(dir.File("roads.gr")), "records a" + std::string(70000, 'r'));
    EXPECT_EQ(Read(dir.File("roads.ndb")), "names a");
    // A move that copied and then deleted its source would destroy the set here.
    ASSERT_TRUE(FileSetMove(Base("roads"), Base("roads"), needed, freeBytes, list));
    EXPECT_EQ(Read(dir.File("roads.gm")), "main a") << "a set moved onto itself stays";
}

TEST_F(FileSetTest, AFailedSetCopyKeepsTheSetThatWasThereAndLeavesNoNewOne)
{
    MakeSet("roads", "new");
    MakeSet("copy", "old");
    // The failure has to strike the second member, when the first may already be prepared. copy.gm
    // must still read "main old" afterwards, which shows that members are not put in place one at
    // a time as they are copied.
    chmod(dir.File("roads.gr").c_str(), 0); // the second member cannot be read
    const bool root = geteuid() == 0;
    auto list = GeoSet();
    std::int64_t needed = 0;
    std::uint64_t freeBytes = 0;
    if (root) {
        // Root reads any file: make the second member fail by locking its target instead.
        const int holder = open(dir.File("copy.gr").c_str(), O_RDONLY);
        ASSERT_EQ(flock(holder, LOCK_SH), 0);
        EXPECT_FALSE(FileSetCopy(Base("roads"), Base("copy"), needed, freeBytes, list));
        close(holder);
    } else {
        EXPECT_FALSE(FileSetCopy(Base("roads"), Base("copy"), needed, freeBytes, list));
    }
    EXPECT_TRUE(ErrCodeFull().IsError());
    EXPECT_EQ(Read(dir.File("copy.gm")), "main old");
    EXPECT_EQ(Read(dir.File("copy.ndb")), "names old");
    chmod(dir.File("roads.gr").c_str(), 0644);
    EXPECT_EQ(Read(dir.File("copy.gr")), "records old" + std::string(70000, 'r'));

    // Without a set at the target, a failed copy leaves nothing behind.
    std::filesystem::remove(dir.File("copy.gm"));
    std::filesystem::remove(dir.File("copy.gr"));
    std::filesystem::remove(dir.File("copy.ndb"));
    Write(dir.File("roads.ndb"), "");
    std::filesystem::remove(dir.File("roads.gr"));
    // A directory cannot be read as a file even by root, so this failure needs no separate branch
    // for the user running the test.
    std::filesystem::create_directory(dir.File("roads.gr")); // a member that cannot be read
    EXPECT_FALSE(FileSetCopy(Base("roads"), Base("fresh"), needed, freeBytes, list));
    // rfind with position 0 returns 0 exactly when the name starts with "fresh". This also catches
    // staged copies, whose names begin with the target's file name.
    for (const std::string& name : Listing())
        EXPECT_NE(name.rfind("fresh", 0), 0u) << name;
}

TEST_F(FileSetTest, MoveAndDelete)
{
    MakeSet("roads", "a");
    auto list = GeoSet();
    std::int64_t needed = 0;
    std::uint64_t freeBytes = 0;
    ASSERT_TRUE(FileSetMove(Base("roads"), Base("moved"), needed, freeBytes, list));
    EXPECT_EQ(Read(dir.File("moved.gr")), "records a" + std::string(70000, 'r'));
    EXPECT_FALSE(Exists(dir.File("roads.gm")));
    EXPECT_FALSE(Exists(dir.File("roads.ndb")));

    auto all = GeoSet();
    ASSERT_TRUE(FileSetDelete(Base("moved"), all));
    // After a delete the flags tell which members were there beforehand. Deleting again succeeds
    // too, with all three flags false.
    EXPECT_TRUE(all[0].present && all[1].present && all[2].present);
    EXPECT_TRUE(Listing().empty());
    ASSERT_TRUE(FileSetDelete(Base("moved"), all)) << "a set whose members are all missing";
    EXPECT_FALSE(all[0].present || all[1].present || all[2].present);
}

TEST_F(FileSetTest, RenameWithinADirectoryOnlyAndNeverOverAnExistingFile)
{
    MakeSet("roads", "a", false);
    auto list = GeoSet();
    TempDirectory other;
    EXPECT_FALSE(FileSetRename(Base("roads"), other.File("roads.gm"), list));
    EXPECT_EQ(ErrCodeFull(), kErrRenameOtherDirectory);
    ErrReset();

    // The clash is with the second member and taken.gm does not exist, so a check of the first
    // name alone would miss it. roads.gm must still be there after the refusal, not left renamed
    // on its own.
    Write(dir.File("taken.gr"), "someone else's");
    EXPECT_FALSE(FileSetRename(Base("roads"), Base("taken"), list));
    EXPECT_EQ(ErrCodeFull(), kErrFileExists);
    EXPECT_EQ(Read(dir.File("taken.gr")), "someone else's");
    EXPECT_TRUE(Exists(dir.File("roads.gm")));
    ErrReset();

    ASSERT_TRUE(FileSetRename(Base("roads"), Base("streets"), list));
    EXPECT_EQ(Read(dir.File("streets.gm")), "main a");
    EXPECT_FALSE(list[2].present);
    EXPECT_FALSE(Exists(dir.File("roads.gm")));

    // Without its required .gr the set cannot be renamed, in contrast to the missing optional .ndb
    // just before.
    std::filesystem::remove(dir.File("streets.gr"));
    EXPECT_FALSE(FileSetRename(Base("streets"), Base("lanes"), list));
    EXPECT_EQ(ErrCodeFull(), kErrFileNotFound);
}

/// A staged copy is held while it exists; one that no running program holds (a killed copy's) goes
/// at the next stage of the same file, or when asked by the file's extension. Held ones, and files
/// of other names, stay.
TEST_F(FileSetTest, StagedCopiesThatNoRunningProgramHoldsAreRemoved)
{
    Write(dir.File("source.gm"), "source");
    // A staged name is the target's file name, six characters and ".$$x"; the target's extension
    // therefore sits right before the six characters.
    const std::string left = dir.File("copy.gmAb12Cd.$$x");
    const std::string held = dir.File("copy.gmEf34Gh.$$x");
    const std::string otherLeft = dir.File("other.grIj56Kl.$$x");
    const std::string foreign = dir.File("sortrunAb12Cd.$$x"); // no file name with an extension before it
    for (const std::string& path : {left, held, otherLeft, foreign})
        Write(path, "half");
    const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // The lock plays the part of a running copy. It is what tells a stage in use from one left
    // behind.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    // Staging for copy.gm first clears the unheld leftover of the same target; the result 6 is the
    // length of "source".
    ASSERT_EQ(FileCopy(dir.File("source.gm"), dir.File("copy.gm"), FileCopyMode::Replace), 6);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(otherLeft)) << "a stage of another file waits for its own";

    // The one file removed is the .gr leftover. The stage of copy.gm stays because it is locked,
    // and the sortrun file because no extension precedes its six characters.
    EXPECT_EQ(FileStageRemoveLeft(dir.Path(), {".GM", ".gr"}), 1);
    EXPECT_FALSE(std::filesystem::exists(otherLeft));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    // Closing the descriptor drops the lock, so the same file that was spared above now counts as
    // left behind.
    close(holder);
    EXPECT_EQ(FileStageRemoveLeft(dir.Path(), {".gm"}), 1);
    EXPECT_FALSE(std::filesystem::exists(held));
}
