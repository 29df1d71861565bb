/*
 * Checks how support files are looked up in a user and a system directory, and how a file found
 * only in the system directory is copied for the user. The fixture builds both directories under a
 * temporary root and registers them through SupSetDirectories, so later lookups depend on that
 * call. Tests place files with Put and compare the returned paths with In. One test first counts
 * the file changes of a good copy and then makes each of them fail.
 */
#include "qel/error.h"
#include "sys/support.h"
#include "testsupport/filefaults.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Support : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directories.
        root_ = fs::temp_directory_path() / ("support-" + std::to_string(::getpid()));
        // An earlier process with the same id may have left files that would change what is found.
        fs::remove_all(root_);
        fs::create_directories(root_ / "user");
        fs::create_directories(root_ / "system");
        SupSetDirectories((root_ / "user").string() + "/", (root_ / "system").string() + "/");
    }
    void TearDown() override { fs::remove_all(root_); }

    void Put(const char* dir, const char* name, const char* text)
    {
        std::ofstream(root_ / dir / name) << text;
    }
    std::string In(const char* dir, const char* name) const { return (root_ / dir / name).string(); }

    fs::path root_;
};

TEST_F(Support, UserCopyWinsAndNothingIsCopied)
{
    Put("user", "INSTALL.PAL", "mine");
    Put("system", "INSTALL.PAL", "shipped");
    EXPECT_EQ(SupFind("INSTALL.PAL", SupFlags::User | SupFlags::System | SupFlags::CopyToUser),
              In("user", "INSTALL.PAL"));
    // Without the User flag the user's copy is passed over, although it exists.
    EXPECT_EQ(SupFind("INSTALL.PAL", SupFlags::System), In("system", "INSTALL.PAL"));
    EXPECT_EQ(SupFind("absent.pal", SupFlags::User | SupFlags::System), std::nullopt);
}

TEST_F(Support, FileOnlyInTheSystemDirectoryIsCopiedForTheUser)
{
    Put("system", "DEFAULT.MAP", "defaults");
    const auto flags = SupFlags::User | SupFlags::System | SupFlags::CopyToUser;
    // The path returned is that of the new copy, not of the system file it came from.
    EXPECT_EQ(SupFind("DEFAULT.MAP", flags), In("user", "DEFAULT.MAP"));
    std::ifstream copy(In("user", "DEFAULT.MAP"));
    std::string text;
    copy >> text;
    EXPECT_EQ(text, "defaults");
    Put("user", "DEFAULT.MAP", "changed");
    EXPECT_EQ(SupFind("DEFAULT.MAP", flags), In("user", "DEFAULT.MAP"));
    // A single entry shows that no helper file of the copying stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "user"), fs::directory_iterator()), 1);

    // One directory for both: the file is found where it is and not copied onto itself.
    SupSetDirectories((root_ / "system").string() + "/", (root_ / "system").string());
    EXPECT_EQ(SupFind("DEFAULT.MAP", flags | SupFlags::Required), In("system", "DEFAULT.MAP"));
    // Reading the text again would show a file emptied by being opened as its own copy target.
    std::ifstream same(In("system", "DEFAULT.MAP"));
    same >> text;
    EXPECT_EQ(text, "defaults");
}

// The copy goes through a new file beside its place: each of its file changes failed in turn
// leaves no file in the user directory, half or whole, and no error pending.
TEST_F(Support, ACopyForTheUserThatFailsLeavesNothingBehind)
{
    Put("system", "DEFAULT.MAP", std::string(100000, 'd').c_str());
    const auto flags = SupFlags::User | SupFlags::System | SupFlags::CopyToUser;
    int changes = 0;
    {
        // This run succeeds and only counts the file changes, which gives the loop below its upper
        // limit.
        const TestFileFaults counter;
        ASSERT_EQ(SupFind("DEFAULT.MAP", flags), In("user", "DEFAULT.MAP"));
        changes = counter.Calls();
    }
    ASSERT_GT(changes, 1);
    for (int n = 1; n <= changes; ++n) {
        SCOPED_TRACE(n);
        // A copy left from an earlier run would be found at once, and no copying would take place
        // to fail.
        fs::remove_all(root_ / "user");
        fs::create_directories(root_ / "user");
        ErrReset();
        const TestFileFaults fault(n);
        EXPECT_EQ(SupFind("DEFAULT.MAP", flags), std::nullopt);
        // Without this check a pass whose fault was never reached could be mistaken for a handled
        // failure.
        EXPECT_TRUE(fault.Fired());
        EXPECT_TRUE(fs::is_empty(root_ / "user"));
        EXPECT_EQ(ErrCode(), 0);
    }
}

TEST_F(Support, NamesMatchIgnoringCaseAfterTheExactOne)
{
    Put("system", "Mero.Cfg", "cfg");
    Put("user", "settings.ini", "ini");
    fs::create_directories(root_ / "user" / "ZIPCENT.DAT"); // a folder is no support file
    const SupPath system = SupSysPath("MERO.CFG", SupMode::Test);
    EXPECT_TRUE(system.found);
    EXPECT_EQ(system.path, In("system", "Mero.Cfg"));
    EXPECT_EQ(SupUserPath("SETTINGS.INI", SupMode::Test).path, In("user", "settings.ini"));
    EXPECT_FALSE(SupUserPath("ZIPCENT.DAT", SupMode::Test).found);
    // Build mode returns the path with the name as given even though no such file exists, and
    // found tells the caller so.
    const SupPath built = SupUserPath("New File.ini", SupMode::Build);
    EXPECT_EQ(built.path, In("user", "New File.ini"));
    EXPECT_FALSE(built.found);
}

TEST_F(Support, MissingRequiredFileEndsTheProgram)
{
    // The call ends the process, so the macro runs it in a child process and matches the text
    // against its error output.
    EXPECT_EXIT(SupFind("MERO.LTX", SupFlags::Required | SupFlags::System), testing::ExitedWithCode(1),
                "Fatal Error: System File 'MERO.LTX' not found.");
    EXPECT_EXIT(SupUserPath("TAVORERR.LOG", SupMode::Required), testing::ExitedWithCode(1),
                "Fatal Error: User File 'TAVORERR.LOG' not found.");
}

} // namespace
