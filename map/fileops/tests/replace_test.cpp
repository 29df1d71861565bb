// Replacing an open geographic file by its copy through the real map database and engines, with
// failures injected into the family on disk.
#include "db/db.h"
#include "dbfixture.h"
#include "fileops/replace.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "qel/message.h"
#include "testsupport/tempdir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Lists the names of the entries directly in the folder, folders included, without descending into
// them.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The iteration order of a directory is unspecified, so the names are sorted to make results
    // and failure messages repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Both helpers use EXPECT rather than ASSERT, because they return a value and a fatal assertion
// needs a void function. A failed open therefore comes back as a handle, and the tests check it
// with value >= 1 before they go on.
class Replace : public DbFixture
{
protected:
    /// The original, closed once so that everything it writes at a close is on disk, and open
    /// again for writing.
    FileHandle SettledOriginal()
    {
        const FileHandle f = Create("roads.zgx", "Original");
        EXPECT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
        // An open for writing followed by a close is run once here, before the caller takes a
        // snapshot. Whatever such a cycle writes is then already in the "before" state, and a
        // later byte comparison shows the effect of the replacement alone.
        const FileHandle g = DbOpenFile(*db_, Path("roads.zgx"), 1);
        EXPECT_GE(g.value, 1);
        EXPECT_EQ(DbCloseFile(*db_, g), DbResult::Ok);
        return DbOpenFile(*db_, Path("roads.zgx"), 1);
    }

    std::string Description(FileHandle f)
    {
        FileProp p;
        EXPECT_GE(DbGetFileProp(*db_, f, FileAttribute::Description, p, 256), 0);
        return p.text;
    }
};

// Afterwards the original's handle stands for the copy's contents at the original's path, while
// the copy's handle is closed. Code that kept the original's handle can go on using it, but the
// copy's handle must be dropped.
TEST_F(Replace, TheCopyTakesTheOriginalsPlaceHandleAndSlot)
{
    const FileHandle original = Create("roads.zgx", "Original");
    const FileHandle copy = Create("copy.zgx", "Copy");
    ASSERT_EQ(SdbReplaceFile(*db_, original, copy, kReplaceDeleteBackup), DbResult::Ok)
        << ErrCodeFull().value;
    EXPECT_TRUE(DbIsFileOpen(*db_, original));
    EXPECT_FALSE(DbIsFileOpen(*db_, copy));
    EXPECT_EQ(Description(original), "Copy");
    EXPECT_EQ(DbFileSlotGet(*db_, original)->path, Path("roads.zgx"));
    // A result of 0 from rfind(..., 0) is a prefix test: "roads.zgx" gives 0, while a leftover
    // "copy.zgx" or a backup under another name gives npos and fails.
    for (const std::string& name : Names(dir_))
        EXPECT_EQ(name.rfind("roads.", 0), 0u) << name << ": only the original's family remains";
}

TEST_F(Replace, WithoutDeletingTheBackupTheOriginalStaysBeside)
{
    const FileHandle original = Create("roads.zgx", "Original");
    const FileHandle copy = Create("copy.zgx", "Copy");
    ASSERT_EQ(SdbReplaceFile(*db_, original, copy, 0), DbResult::Ok);
    // The backup's name is not assumed: each main file whose name does not begin with "roads."
    // counts as one. A "copy.zgx" left behind would be counted too, and its description "Copy"
    // would fail the check below.
    int backups = 0;
    for (const std::string& name : Names(dir_))
        if (name.rfind("roads.", 0) != 0 && fs::path(name).extension() == ".zgx") {
            ++backups;
            FileInfo info;
            // The description is read by path, so the backup does not need a handle of its own.
            ASSERT_EQ(DbGetFileInfo(*db_, Path(name), info), DbResult::Ok);
            EXPECT_EQ(info.description, "Original");
        }
    EXPECT_EQ(backups, 1);
}

TEST_F(Replace, ACopyThatCannotBeMovedLeavesTheOriginalAsItWas)
{
    const FileHandle original = SettledOriginal();
    ASSERT_GE(original.value, 1);
    const FileHandle copy = Create("copy.zgx", "Copy");
    // Used only for its size at the end, where it proves that the loop below really removed files
    // and that the failure was provoked.
    const auto before = TestSnapshot(dir_);
    // The copy's files vanish from under it: its family cannot be moved.
    for (const std::string& name : Names(dir_))
        if (name.rfind("copy.", 0) == 0)
            fs::remove(dir_ / name);
    // Taken after the removal, so equality later means two things: the original's family has its
    // old bytes, and no backup or part of the copy was left in the folder.
    const auto originalBefore = TestSnapshot(dir_);

    EXPECT_EQ(SdbReplaceFile(*db_, original, copy, kReplaceDeleteBackup), DbResult::Failed);
    EXPECT_NE(ErrCodeFull().value, 0);
    // A failure at this stage leaves the original closed, unlike the refusals tested further down.
    // Its handle is no longer usable and the file has to be opened again by path.
    EXPECT_FALSE(DbIsFileOpen(*db_, original));
    EXPECT_TRUE(TestSnapshot(dir_) == originalBefore) << testing::PrintToString(Names(dir_));
    EXPECT_LT(originalBefore.size(), before.size());

    const FileHandle again = DbOpenFile(*db_, Path("roads.zgx"), 1);
    ASSERT_GE(again.value, 1);
    EXPECT_EQ(Description(again), "Original");
}

TEST_F(Replace, ACopyThatDoesNotReopenIsMovedOutAndTheOriginalComesBack)
{
    const FileHandle original = SettledOriginal();
    ASSERT_GE(original.value, 1);
    const FileHandle copy = Create("copy.zgx", "Copy");
    ASSERT_EQ(DbCloseFile(*db_, copy), DbResult::Ok);
    // From here on the copy is known by this new handle; the one from Create was closed above and
    // must not be passed on.
    const FileHandle reopened = DbOpenFile(*db_, Path("copy.zgx"), 1);
    ASSERT_GE(reopened.value, 1);
    // Drops only the names that begin with "copy.", so a backup under any other name stays in the
    // comparison and would make it fail.
    const auto originalBefore = [&] {
        auto all = TestSnapshot(dir_);
        std::erase_if(all, [](const auto& entry) { return entry.first.rfind("copy.", 0) == 0; });
        return all;
    }();
    // The copy's main file turns into a folder under it: the family still moves, but the file
    // at the original's path no longer opens.
    fs::remove(dir_ / "copy.zgx");
    // The name can be removed while the file is open, as POSIX allows. The folder then takes the
    // same name, so a rename succeeds where an open as a file cannot.
    fs::create_directory(dir_ / "copy.zgx");

    EXPECT_EQ(SdbReplaceFile(*db_, original, reopened, kReplaceDeleteBackup), DbResult::Failed);
    EXPECT_FALSE(DbIsFileOpen(*db_, original));
    // What is left of the copy stays under the copy's name (its folder cannot be deleted as a
    // file); the original is back under its own name, and no backup remains.
    auto after = TestSnapshot(dir_);
    std::erase_if(after, [](const auto& entry) { return entry.first.rfind("copy.", 0) == 0; });
    EXPECT_TRUE(after == originalBefore) << testing::PrintToString(Names(dir_));

    const FileHandle again = DbOpenFile(*db_, Path("roads.zgx"), 1);
    ASSERT_GE(again.value, 1);
    EXPECT_EQ(Description(again), "Original");
}

// Arguments that are turned down before any file is touched leave both handles open, in contrast
// to the failures midway above, which close the original.
TEST_F(Replace, RefusalsLeaveBothFilesOpen)
{
    const FileHandle original = Create("roads.zgx", "Original");
    const FileHandle copy = Create("copy.zgx", "Copy");
    // No file in the test has handle 77, so the copy is unknown; the original must survive the
    // refusal, since the steps below still use it.
    EXPECT_EQ(SdbReplaceFile(*db_, original, FileHandle{77}, 0), DbResult::Failed);
    EXPECT_EQ(ErrCodeFull().value, 41373);

    // Pairing links the two slots through their partner pointers. While the link stands, a second
    // pairing and a replacement are both refused, and the refused calls must leave the link as it
    // is.
    ASSERT_EQ(SdbPairSlots(*db_, original, copy), DbResult::Ok);
    EXPECT_EQ(SdbPairSlots(*db_, original, copy), DbResult::Failed); // already paired
    EXPECT_EQ(SdbReplaceFile(*db_, original, copy, 0), DbResult::Failed);
    EXPECT_TRUE(DbIsFileOpen(*db_, original));
    EXPECT_TRUE(DbIsFileOpen(*db_, copy));
    EXPECT_EQ(DbFileSlotGet(*db_, copy)->partner, DbFileSlotGet(*db_, original));
    ASSERT_EQ(SdbUnpairSlots(*db_, original, copy), DbResult::Ok);
    // Unpairing needs an existing pair: the first call clears the partner pointers, so the second
    // has nothing to undo and fails.
    EXPECT_EQ(SdbUnpairSlots(*db_, original, copy), DbResult::Failed);
    EXPECT_EQ(DbFileSlotGet(*db_, original)->partner, nullptr);
}

TEST_F(Replace, OnlyFilesOpenForWritingAreWritable)
{
    const FileHandle f = Create("roads.zgx", "Original");
    EXPECT_TRUE(SdbCheckWritable(*db_, f));
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    EXPECT_FALSE(SdbCheckWritable(*db_, f));
    EXPECT_EQ(ErrCodeFull().value, 0) << "a handle that is not open is refused quietly";
    const FileHandle g = DbOpenFile(*db_, Path("roads.zgx"), 0);
    // The quiet check comes before the plain one on purpose. Both refuse the read-only file, but
    // only the plain one sets 12505, and a code already set would hide whether the quiet call had
    // raised one.
    EXPECT_FALSE(SdbCheckWritable(*db_, g, kCheckQuiet));
    EXPECT_EQ(ErrCodeFull().value, 0);
    EXPECT_FALSE(SdbCheckWritable(*db_, g));
    EXPECT_EQ(ErrCodeFull().value, 12505);
}

} // namespace
