/*
 * Checks how keys are read, written and deleted in a profile file, comparing the whole text on
 * disk where the layout matters. Each test starts with an empty directory and no profile, so a
 * test that needs content first writes it through a stream or through ProfileWrite. Several checks
 * count or name the directory's entries, so nothing else may be put there. The last test first
 * counts the file changes of one write, then makes them fail one at a time.
 */
#include "platform/profile.h"
#include "testsupport/filefaults.h"

#include <clocale>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at once apart. Tests within one process get
        // the same name again, which works because TearDown removes the directory.
        dir = std::filesystem::temp_directory_path() / ("profile_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "kvo.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Line ends come back as they are stored, so a carriage return left in the file would show up
    // in a comparison. A file that cannot be opened gives an empty string.
    std::string Contents() const
    {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir;
    std::string path;
};

} // namespace

TEST_F(ProfileTest, KeysRoundTripWithoutCaseAndKeepTheRestOfTheFile)
{
    {
        std::ofstream out(path);
        out << "; settings\r\n[KVOCommon]\r\nTmpPath = /tmp;/var/tmp \r\n\r\n[Mero]\r\nLastOpen1=a.prj\r\n";
    }
    // The semicolon inside the value starts no comment, and the blank before the line end is not
    // part of the value.
    EXPECT_EQ(ProfileRead(path, "kvocommon", "TMPPATH"), "/tmp;/var/tmp");
    EXPECT_EQ(ProfileRead(path, "Mero", "LastOpen2", "none"), "none");
    EXPECT_EQ(ProfileRead(path, "Nowhere", "TmpPath", "x"), "x");
    ASSERT_TRUE(ProfileWrite(path, "KVOCOMMON", "UserID", "ada"));
    ASSERT_TRUE(ProfileWrite(path, "mero", "lastopen1", "b.prj"));
    ASSERT_TRUE(ProfileWrite(path, "New Section", "Key", "v = w"));
    // The rewrite turns CRLF into LF but keeps the blank after the untouched TmpPath value. UserID
    // goes behind the section's last key, before the blank line, and a replaced key takes the
    // caller's spelling, here lastopen1.
    EXPECT_EQ(Contents(),
              "; settings\n[KVOCommon]\nTmpPath = /tmp;/var/tmp \nUserID=ada\n\n[Mero]\nlastopen1=b.prj\n"
              "\n[New Section]\nKey=v = w\n");
    // Only the first equals sign divides key from value.
    EXPECT_EQ(ProfileRead(path, "New Section", "key"), "v = w");
    ASSERT_TRUE(ProfileDelete(path, "Mero", "LASTOPEN1"));
    EXPECT_EQ(ProfileRead(path, "Mero", "LastOpen1", "gone"), "gone");
    EXPECT_FALSE(ProfileWrite(path, "Mero", "Bad", "two\nlines"));
    for (const auto& entry : std::filesystem::directory_iterator(dir)) // nothing left beside it
        EXPECT_EQ(entry.path().filename(), "kvo.ini");
}

TEST_F(ProfileTest, NumbersAndNamesDoNotDependOnTheLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    const bool german = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    // With German digit grouping this number would be written as -1.234.567.
    ASSERT_TRUE(ProfileWriteInt(path, "Mero", "Level", -1234567));
    ASSERT_TRUE(ProfileWrite(path, "Mero", "Ratio", "1.5"));
    EXPECT_EQ(ProfileRead(path, "Mero", "Level"), "-1234567");
    EXPECT_EQ(ProfileReadInt(path, "MERO", "level", 0), -1234567);
    EXPECT_EQ(ProfileReadInt(path, "Mero", "Ratio", 9), 9); // not an integer
    EXPECT_EQ(ProfileRead(path, "mero", "RATIO"), "1.5");
    // The locale belongs to the whole process, so it is restored before the skip, which leaves the
    // test at once.
    std::setlocale(LC_ALL, saved.c_str());
    if (!german)
        GTEST_SKIP() << "de_DE.utf8 is not installed; the C locale was used";
}

TEST_F(ProfileTest, AMissingFileReadsAsEmptyAndIsCreatedOnWrite)
{
    EXPECT_EQ(ProfileRead(path, "Mero", "UserDir", "fallback"), "fallback");
    EXPECT_TRUE(ProfileWrite(path, "Mero", "UserDir", "/home/ada/maps"));
    EXPECT_EQ(Contents(), "[Mero]\nUserDir=/home/ada/maps\n");
    // Missing directories are not created on the way to the file.
    EXPECT_FALSE(ProfileWrite((dir / "no/such/dir/x.ini").string(), "A", "B", "C"));
}

// A key is written into a new file beside the old, renamed over it: each file change of the write
// failed in turn reports failure and leaves the file as it was, with nothing beside it.
TEST_F(ProfileTest, AWriteThatFailsLeavesTheFileAsItWas)
{
    ASSERT_TRUE(ProfileWrite(path, "Mero", "UserDir", "/home/ada/maps"));
    const std::string before = Contents();
    int changes = 0;
    {
        // Without a number the object only counts, so this write succeeds and gives the loop its
        // upper bound.
        const TestFileFaults counter;
        ASSERT_TRUE(ProfileWrite(path, "Mero", "SwapDir", "/tmp"));
        changes = counter.Calls();
    }
    ASSERT_GE(changes, 4); // write, flush, close, rename
    for (int n = 1; n <= changes; ++n) {
        SCOPED_TRACE(n);
        // Brings the file back to `before` while no fault is set. In the first round it removes
        // the key that the counting write left; in later rounds the key is already absent, and the
        // deletion must still succeed.
        ASSERT_TRUE(ProfileDelete(path, "Mero", "SwapDir"));
        const TestFileFaults fault(n);
        EXPECT_FALSE(ProfileWrite(path, "Mero", "SwapDir", "/tmp"));
        EXPECT_TRUE(fault.Fired());
        EXPECT_EQ(Contents(), before);
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            1);
    }
}
