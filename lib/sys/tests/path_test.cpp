/*
 * Exercises the path helpers in two groups. The first three tests work on strings alone: splitting
 * and rebuilding paths, changing extensions, and turning paths stored in a project into absolute
 * ones and back. The PathFiles tests need a real directory, so the fixture gives each of them an
 * empty one and Make() drops one-byte files into it. Recorded errors and the working directory are
 * state of the whole process, so TearDown and the ChangeDir test put them back for whatever runs
 * next.
 */
#include "qel/error.h"
#include "sys/path.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh directory per test, removed afterwards.
class PathFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart and the test name keeps tests of one run apart.
        // A process id can come round again, hence the removal of leftovers before the directory
        // is made.
        dir = fs::temp_directory_path() / ("tavor-path-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        // StaleAndTouch ends with an error recorded; without this it would still be there in the
        // next test.
        ErrSet(ErrorCode{});
    }
    std::string Make(const std::string& name)
    {
        // The stream is a temporary, closed at the end of this statement, so the byte is in the
        // file before the path is returned.
        std::ofstream(dir / name) << "x";
        return (dir / name).string();
    }
    fs::path dir;
};

} // namespace

TEST(Path, Splits)
{
    struct Case
    {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    };
    // The extension begins at the last dot of the final component. A dot that opens the name does
    // not count: ".profile" has no extension, while ".config.old" splits at its second dot. Dots
    // in the directory are not looked at, as "archive.v2/readme" shows.
    const Case cases[] = {
        {"/data/maps/States.geo", "/data/maps/", "States", ".geo"},
        {"A.B.C", "", "A.B", ".C"},
        {"/data/My Long County Names.dbf", "/data/", "My Long County Names", ".dbf"},
        {"/data/archive.v2/readme", "/data/archive.v2/", "readme", ""},
        {"/home/u/.profile", "/home/u/", ".profile", ""},
        {"/home/u/.config.old", "/home/u/", ".config", ".old"},
        {"trailing.", "", "trailing", "."},
        {"..", "", "..", ""},
        {"/data/", "/data/", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const PathParts parts = PathSplit(c.path);
        EXPECT_EQ(parts.dir, c.dir) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.ext, c.ext) << c.path;
        // Joining the parts must give the input back byte for byte, which is why the directory
        // keeps its slash and the extension its dot, even the lone dot of "trailing.".
        EXPECT_EQ(parts.dir + parts.name + parts.ext, c.path);
    }
}

TEST(Path, ExtensionsAndJoins)
{
    std::string p = "/d/roads.main.dbf";
    // Only the last extension is replaced, so ".main" stays. In the next case the dot of "/d.x"
    // belongs to the directory, and the extension is appended instead.
    EXPECT_EQ(PathSetExt(p, ".ndx"), "/d/roads.main.ndx");
    std::string bare = "/d.x/roads";
    EXPECT_EQ(PathSetExt(bare, ".dbf"), "/d.x/roads.dbf");
    std::string withExt = "a.prj";
    EXPECT_EQ(PathDefaultExt(withExt, ".map"), "a.prj");
    std::string without = "a";
    EXPECT_EQ(PathDefaultExt(without, ".map"), "a.map");

    // The slash and the dot are each added only when missing, and neither appears when its part is
    // empty.
    EXPECT_EQ(PathMake("/data", "X", "dbf"), "/data/X.dbf");
    EXPECT_EQ(PathMake("/data/", "X", ".dbf"), "/data/X.dbf");
    EXPECT_EQ(PathMake("", "X", ""), "X");
    EXPECT_EQ(PathFromStored("C:\\P\\sub\\b.dbf"), "C:/P/sub/b.dbf");
}

TEST(Path, StoredPathsRelativeToTheProject)
{
    EXPECT_EQ(PathRelative("/p/a.prj", "/p/sub/b.dbf"), "./sub/b.dbf");
    EXPECT_EQ(PathRelative("/p/a.prj", "/P/sub/b.dbf"), "/P/sub/b.dbf") << "case is real";
    // "/p" is a textual prefix of "/px", but the match has to end at a slash, so this path stays
    // absolute.
    EXPECT_EQ(PathRelative("/p/a.prj", "/px/b.dbf"), "/px/b.dbf");
    EXPECT_EQ(PathAbsolute("/p/a.prj", "./sub/b.dbf"), "/p/sub/b.dbf");
    // Relative paths start from the directory of the project file: "/p/q/" with one step up gives
    // "/p/".
    EXPECT_EQ(PathAbsolute("/p/q/a.prj", "../b.dbf"), "/p/b.dbf");
    EXPECT_EQ(PathAbsolute("/p/q/a.prj", ".\\sub\\b.dbf"), "/p/q/sub/b.dbf");
    EXPECT_EQ(PathAbsolute("/p/q/a.prj", "/elsewhere/b.dbf"), "/elsewhere/b.dbf");
    const std::string round = PathAbsolute("/p/a.prj", PathRelative("/p/a.prj", "/p/x y/b.dbf"));
    EXPECT_EQ(round, "/p/x y/b.dbf");
}

TEST_F(PathFiles, FileTests)
{
    const std::string file = Make("Roads.DBF");
    EXPECT_TRUE(PathIsFile(file));
    EXPECT_FALSE(PathIsFile(dir.string()));
    EXPECT_FALSE(PathIsFile((dir / "none").string()));
    // The device exists but is not a regular file, so existence alone is not enough.
    EXPECT_FALSE(PathIsFile("/dev/null"));
    EXPECT_TRUE(PathDirExists(dir.string() + "/"));
    EXPECT_FALSE(PathDirExists(file));
    EXPECT_GT(PathDiskFree(file), 0u);
    // Other programs write to the same file system between the two calls, so the two figures
    // agree only roughly; a path on no file system would give 0.
    const double pending = static_cast<double>(PathDiskFree((dir / "not" / "yet.$$v").string()));
    const double existing = static_cast<double>(PathDiskFree(dir.string()));
    EXPECT_NEAR(pending, existing, 0.01 * existing) << "a path still to be made counts on its file system";
}

TEST_F(PathFiles, CompanionsByExactNameThenIgnoringCase)
{
    const std::string exact = Make("roads.dbf");
    Make("Roads.NDX");
    EXPECT_EQ(PathResolveCase(exact), exact);
    // The answer carries the spelling found on disk, not the one asked for, so that the caller can
    // open the file where case matters.
    EXPECT_EQ(PathResolveCase((dir / "roads.ndx").string()), (dir / "Roads.NDX").string());
    EXPECT_EQ(PathResolveCase((dir / "roads.dbt").string()), std::nullopt);
}

TEST_F(PathFiles, TempNamesAvoidEveryExtensionOfAStem)
{
    const std::string model = (dir / "work.$$x").string();
    const std::string first = PathTempName(model);
    EXPECT_EQ(PathSplit(first).dir, dir.string() + "/");
    // The directory and extension come from the model; its stem "work" gives way to a number,
    // which the next lines rely on when they parse it.
    EXPECT_EQ(PathSplit(first).ext, ".$$x");
    // Occupy the next stem under another extension: it must be skipped.
    const std::string nextStem = std::to_string(std::stoul(PathSplit(first).name) + 1);
    Make(nextStem + ".dbf");
    const std::string second = PathTempName(model);
    EXPECT_NE(PathSplit(second).name, nextStem);
    EXPECT_NE(second, first);
}

TEST_F(PathFiles, StaleAndTouch)
{
    const std::string a = Make("a.geo");
    const std::string b = Make("a.gix");
    // The result is 0 for up to date, 1 for stale and -1 for an error. The second file was written
    // after the first, and equal times count as up to date too. A missing second file is stale,
    // while a missing first file is an error.
    EXPECT_EQ(PathIsStale(a, b), 0);
    EXPECT_EQ(PathIsStale(a, (dir / "missing").string()), 1);
    // Access and modification time are both set to 1000 seconds after the epoch, which is far
    // older than the other file however coarse the file system's clock is.
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, b.c_str(), old, 0), 0);
    EXPECT_EQ(PathIsStale(a, b), 1);
    EXPECT_EQ(PathTouch(b), 0);
    EXPECT_EQ(PathIsStale(a, b), 0);
    EXPECT_EQ(PathIsStale((dir / "missing").string(), b), -1);
    EXPECT_NE(ErrCode(), 0) << "the system error is recorded";
    // Cleared so that the last check can only pass on an error recorded by PathTouch itself.
    ErrSet(ErrorCode{});
    EXPECT_EQ(PathTouch((dir / "missing").string()), -1);
    EXPECT_NE(ErrCode(), 0);
}

TEST_F(PathFiles, ChangeDir)
{
    // The working directory belongs to the process. It is restored before TearDown removes the
    // directory the test moved into.
    const fs::path before = fs::current_path();
    EXPECT_EQ(PathChangeDir(""), 0);
    EXPECT_EQ(PathChangeDir(dir.string()), 0);
    EXPECT_EQ(fs::current_path(), dir);
    EXPECT_EQ(PathChangeDir((dir / "none").string()), 1);
    fs::current_path(before);
}
