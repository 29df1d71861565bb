/*
 * Exercises the adoption of index files beside a table, the reading of a block that lists them,
 * and the parsing of field codes. The adoption tests build real files in a scratch folder, call
 * the code, then check the returned paths, the error code and what is left on disk. The error code
 * outlives a call, so it is cleared around each fixture test. The field code checks need no files.
 */
#include "qel/error.h"
#include "workspace/sidefile.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class IndexFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("wks-side-" + std::to_string(getpid()));
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "elsewhere");
        table_ = (root_ / "data" / "COUNTY.DBF").string();
        Make(table_, "table");
        ErrSet(ErrorCode{0});
    }
    void TearDown() override
    {
        fs::remove_all(root_);
        ErrSet(ErrorCode{0});
    }

    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the next call looks at it.
    static void Make(const fs::path& path, const std::string& content) { std::ofstream(path) << content; }
    static std::string Content(const fs::path& path)
    {
        std::string text(fs::file_size(path), '\0');
        std::ifstream(path, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }
    fs::path Data(const char* name) const { return root_ / "data" / name; }

    fs::path root_;
    std::string table_;
};

// Gives 1 January 1980, 00:01 local time: tm_year counts from 1900 and tm_mon stays 0. The -1 lets
// mktime work out daylight saving itself.
std::time_t StampTime()
{
    std::tm t{};
    t.tm_year = 80;
    t.tm_mday = 1;
    t.tm_min = 1;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST_F(IndexFiles, FilesTakeTheNextFreeNumbersAndTheOldStamp)
{
    Make(Data("COUNTY.N01"), "taken");
    Make(Data("A.NDX"), "a");
    Make(Data("B.ndx"), "b");
    Make(Data("C.NDX"), "c");
    // N01 is taken, so numbering starts at N02. The missing Z.NDX uses up no number: B.ndx still
    // gets N03, and C.NDX, named with a backslash path, gets N04.
    const std::vector<std::string> adopted =
        WksAdoptIndexFiles(table_, {"A.NDX", "Z.NDX", "B.ndx", ".\\C.NDX"});
    // Must stop the test on failure, since the loop below indexes three elements.
    ASSERT_EQ(adopted.size(), 3u);
    EXPECT_EQ(ErrCodeFull().value, 12491) << "Z.NDX does not exist";
    const char* expected[] = {"COUNTY.N02", "COUNTY.N03", "COUNTY.N04"};
    const char* contents[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(adopted[i], Data(expected[i]).string());
        EXPECT_EQ(Content(Data(expected[i])), contents[i]);
        struct stat info
        {
        };
        ASSERT_EQ(stat(adopted[i].c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, StampTime());
    }
    EXPECT_EQ(Content(Data("COUNTY.N01")), "taken");
    EXPECT_FALSE(fs::exists(Data("A.NDX")));
}

TEST_F(IndexFiles, OnlyRegularIndexFilesInTheTablesFolderAreTouched)
{
    Make(root_ / "elsewhere" / "X.NDX", "x");
    Make(Data("NOTES.TXT"), "notes");
    fs::create_directories(Data("FOLDER.NDX"));
    // The link's target is a regular file, so a check that follows links would accept it.
    fs::create_symlink(root_ / "elsewhere" / "X.NDX", Data("LINK.NDX"));
    fs::create_directories(Data("sub"));
    Make(Data("sub") / "Y.NDX", "y");
    const std::string outside = (root_ / "elsewhere" / "X.NDX").string();
    const std::vector<std::string> refused = {"../elsewhere/X.NDX", outside,    "NOTES.TXT", "COUNTY.DBF",
                                              "FOLDER.NDX",         "LINK.NDX", "sub/Y.NDX"};
    for (const std::string& name : refused) {
        // Without this reset, a code left by the previous name could satisfy the check.
        ErrSet(ErrorCode{0});
        EXPECT_TRUE(WksAdoptIndexFiles(table_, {name}).empty()) << name;
        EXPECT_EQ(ErrCodeFull().value, 13008) << name;
    }
    EXPECT_EQ(Content(root_ / "elsewhere" / "X.NDX"), "x");
    EXPECT_EQ(Content(table_), "table");
    EXPECT_TRUE(fs::is_symlink(Data("LINK.NDX")));
    EXPECT_FALSE(fs::exists(Data("COUNTY.N01")));
}

TEST_F(IndexFiles, WhenEveryNameIsTakenNothingMoves)
{
    for (int n = 1; n <= kWksIndexNumberMax; ++n)
        Make(Data(("COUNTY.N0" + std::to_string(n)).c_str()), "old");
    Make(Data("A.NDX"), "a");
    EXPECT_TRUE(WksAdoptIndexFiles(table_, {"A.NDX"}).empty());
    EXPECT_EQ(ErrCodeFull().value, 12496);
    EXPECT_EQ(Content(Data("A.NDX")), "a");
}

// Ten entries, I0 to I9, meet eight numbers: I7 ends as N08, while I8 stays under its own name.
TEST_F(IndexFiles, TheBlockUsesItsFirstEightEntries)
{
    std::string block = " {\n";
    for (int i = 0; i < 10; ++i) {
        const std::string name = "I" + std::to_string(i) + ".NDX";
        Make(Data(name.c_str()), name);
        block += "  { \"" + name + "\" }\n";
    }
    block += " }\n";
    TokStream in(block);
    ASSERT_TRUE(WksReadIndexFilesBlock(in, table_));
    EXPECT_EQ(Content(Data("COUNTY.N08")), "I7.NDX");
    EXPECT_FALSE(fs::exists(Data("COUNTY.N09")));
    EXPECT_TRUE(fs::exists(Data("I8.NDX")));

    // I9.NDX still exists here, so the refusal comes from the missing opening brace.
    TokStream bad("\"I9.NDX\" }");
    EXPECT_FALSE(WksReadIndexFilesBlock(bad, table_));
}

TEST(FieldCodes, BangAndAtPartsGiveCodesAndName)
{
    // A later name replaces an earlier one, but an empty @ part keeps it; names are cut to ten
    // characters.
    const struct
    {
        const char* text;
        WksFieldCode expected;
    } cases[] = {
        {"", {0, 0, ""}},
        {"!3abc!", {3, 0, "abc"}},
        {"!3abc!@2wxyz@", {3, 2, "wxyz"}},
        {"!5abc", {6, 0, "abc"}},
        {"!3abc!@2@", {3, 2, "abc"}},
        {"@1averyveryverylongname", {0, 1, "averyveryv"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WksParseFieldCode(c.text), c.expected) << c.text;

    const std::uint8_t numbers[5] = {1, 0, 3, 2, 0xFE};
    EXPECT_EQ(WksFieldFlagByte(numbers), 0b100101);
}

} // namespace
