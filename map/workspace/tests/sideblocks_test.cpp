// The field side file of a table read through the table layer with the workspace's handlers.
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/sidefile.h"
#include "dbf/table.h"
#include "qel/error.h"
#include "qel/message.h"
#include "tok/header.h"
#include "workspace/sidefile.h"
#include "workspace/start.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <messages/dbf.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kFile = 3;

ExtFieldDesc Column(const std::string& name, char type, int width)
{
    ExtFieldDesc d;
    d.name = name;
    d.type = type;
    d.width = static_cast<std::uint8_t>(width);
    return d;
}

// Builds a two-column table in a directory of its own. The message file is opened before anything
// can raise an error, and errors are silenced because the tests provoke them on purpose.
class SideBlocks : public testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok);
        ErrSetSilent(ErrSilence::Silent);
        // The process id keeps test processes that run at the same time apart; anything left by an
        // earlier process with the same id is removed first.
        dir_ = fs::temp_directory_path() / ("wks-sideblocks-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_EQ(DbfStartup(128), 0);
        const std::vector<ExtFieldDesc> columns = {Column("NAME", 'C', 10), Column("POP", 'N', 10)};
        path_ = (dir_ / "COUNTY.DBF").string();
        table_ = DbfCreateTable(kFile, path_, columns, false);
        ASSERT_TRUE(table_) << ErrCodeText();
        WksStart();
    }
    void TearDown() override
    {
        WksStop();
        DbfShutdown();
        fs::remove_all(dir_);
        MsgFileClose();
        ErrReset();
    }

    // Packs the number of the table handle into the pointer that the handlers expect. It is not an
    // address and must not be dereferenced.
    void* Data() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(table_.value)); }
    const ExtFieldDesc& Info(int column) const { return *DbfFieldInfo(FieldOf(table_, column)); }

    fs::path dir_;
    std::string path_;
    TableHandle table_;
};

TEST_F(SideBlocks, ColumnEntriesSetTheirColumnsAndPassOverMissingOnes)
{
    // The table has no column GONE, so the reader must still consume all three of its groups to
    // arrive at POP. The comma in "Population, 1990" is inside quotes and does not split the text.
    TokStream in(" {\n"
                 "  GONE { \"Not here\", \"!3abc!\" } { 1, 2 } { 1, 1, 1, 1, 3 }\n"
                 "  POP { \"Population, 1990\", \"!5cnt!@2people@\" } { 7, 9 } { 1, 0, 1, 0, 0 }\n"
                 " }\n");
    ASSERT_EQ(TOKBLK_RFED(in, Data(), 0, 0, 0, nullptr), TokResult::Ok);
    const ExtFieldDesc& pop = Info(1);
    EXPECT_EQ(pop.firstText, "Population, 1990");
    // The second string holds nothing but marks, which go into fields of their own and leave no
    // text: "@2people@" supplies code18 2 and the related name "people".
    EXPECT_EQ(pop.secondText, "");
    EXPECT_EQ(pop.property8, 7);
    EXPECT_EQ(pop.property13, 9);
    // The numbers 1, 0, 1, 0 fill the flags from the lowest bit up, giving 0b0101.
    EXPECT_EQ(pop.flags & FieldFlag::kTakenOver, 0b0101);
    EXPECT_EQ(pop.code17, 6);
    EXPECT_EQ(pop.code18, 2);
    EXPECT_EQ(pop.relatedName, "people");
    EXPECT_EQ(Info(0).firstText, "");

    TokStream broken(" { POP { \"only one\" } }");
    EXPECT_EQ(TOKBLK_RFED(broken, Data(), 0, 0, 0, nullptr), TokResult::Failed)
        << "an entry without its numbers";
    TokStream noOpen("POP { \"x\", \"\" } { 1, 2 } { 0, 0, 0, 0, 0 } }");
    EXPECT_EQ(TOKBLK_RFED(noOpen, Data(), 0, 0, 0, nullptr), TokResult::Failed);
    // The group is well formed and empty, so the failure comes from the handle, which belongs to
    // no open table.
    TokStream closed(" { }");
    EXPECT_EQ(TOKBLK_RFED(closed, reinterpret_cast<void*>(std::uintptr_t{0x4200}), 0, 0, 0, nullptr),
              TokResult::Failed);
}

TEST_F(SideBlocks, TheSideFileHandsItsIndexFilesOverWhenTheTableReadsIt)
{
    std::ofstream(dir_ / "OLD.NDX") << "index";
    // Lies in the parent of the test directory, outside the table's own folder.
    std::ofstream(dir_ / ".." / "ELSEWHERE.NDX") << "not ours";
    {
        std::ofstream side(DbfSidePath(path_, kMsgExtFieldSide.value));
        side << *TokHeaderLine(TokKindMask(TokKind::TableSide));
        side << "NdxFiles { { \"OLD.NDX\" } { \"../ELSEWHERE.NDX\" } }\n";
    }
    // Reports success although one of the two listed index files is not taken.
    ASSERT_EQ(DbfReadSideFile(table_), 1) << ErrCodeText();
    // The index is renamed after the table with a running number, not copied. The file outside the
    // folder stays where it is and uses up no number, hence no COUNTY.N02.
    EXPECT_TRUE(fs::exists(dir_ / "COUNTY.N01"));
    EXPECT_FALSE(fs::exists(dir_ / "OLD.NDX"));
    EXPECT_TRUE(fs::exists(dir_ / ".." / "ELSEWHERE.NDX"));
    EXPECT_FALSE(fs::exists(dir_ / "COUNTY.N02"));
    // TearDown removes only the test directory, so this file has to be deleted here.
    fs::remove(dir_ / ".." / "ELSEWHERE.NDX");

    std::string text;
    TokStream out(&text);
    // Both writers refuse before any output, so not even an opening brace reaches the stream.
    EXPECT_EQ(TOKBLK_WFED(out, Data(), 0, 0, 0, nullptr), TokResult::Failed);
    EXPECT_EQ(TOKBLK_WFEDI(out, Data(), 0, 0, 0, nullptr), TokResult::Failed);
    EXPECT_EQ(text, "");
}

} // namespace
