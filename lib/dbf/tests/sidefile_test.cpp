/*
 * Exercises the attribute side file kept next to a table and the peek at a table's header by path.
 * The fixture installs a reader and a writer that keep one number in a block, and puts the
 * previous handlers back afterwards, because the handler set outlives a single test. The tests
 * send a number through those handlers and then look at the files on disk and at the table's
 * changed flag.
 */
#include "dbf/sidefile.h"
#include "fixture.h"
#include "messages/dbf.h"
#include "tok/values.h"

#include <ctime>

namespace {

namespace fs = std::filesystem;

/// A file-attribute record of the workspace's kind: one number kept in a block.
struct Attributes
{
    std::int32_t value = 0;
};

// The caller's Attributes arrives as an address packed into b. The number is read into a local
// array first, so a failed read leaves the caller's value as it was.
TokResult ReadAttr(TokStream& in, void*, TokParam, TokParam b, int, void*)
{
    std::int32_t values[1] = {0};
    if (TokReadArray(in, std::span<std::int32_t>(values)) == 0)
        return TokResult::Failed;
    reinterpret_cast<Attributes*>(b)->value = values[0];
    return TokResult::Ok;
}

TokResult WriteAttr(TokStream& out, void*, TokParam, TokParam b, int, void*)
{
    const std::int32_t values[1] = {reinterpret_cast<Attributes*>(b)->value};
    return TokWriteArray(out, std::span<const std::int32_t>(values)) ? TokResult::Ok : TokResult::Failed;
}

class SideFiles : public DbfTest
{
protected:
    void SetUp() override
    {
        DbfTest::SetUp();
        DbfSideFileHandlers handlers;
        handlers.fileAttrReader = ReadAttr;
        handlers.fileAttrWriter = WriteAttr;
        handlers.fileAttrPeekReader = ReadAttr;
        saved_ = DbfSetSideFileHandlers(handlers);
    }
    void TearDown() override
    {
        DbfSetSideFileHandlers(saved_);
        DbfTest::TearDown();
    }

    DbfSideFileHandlers saved_;
};

TEST_F(SideFiles, AMissingSideFileMustBeWrittenOnlyForAWritableTable)
{
    const TableHandle table = MakeTable("t.dbf", {{"A", 1}});
    EXPECT_EQ(DbfReadSideFile(table), 0);
    EXPECT_TRUE(DbfTableSlot(table)->Has(TableFlag::kSideInfoChanged));
    DbfCloseTable(table);
    std::uint16_t count = 0;
    const TableHandle reader = DbfOpenTable(kFile, Path("t.dbf"), false, count);
    // Raised by hand, so that the check below proves the read itself lowers it for a table opened
    // read-only.
    DbfTableSlot(reader)->Set(TableFlag::kSideInfoChanged, true);
    EXPECT_EQ(DbfReadSideFile(reader), 0);
    EXPECT_FALSE(DbfTableSlot(reader)->Has(TableFlag::kSideInfoChanged));
    Attributes attributes{7};
    EXPECT_EQ(DbfWriteFileAttr(reader, &attributes), 0);
    EXPECT_FALSE(fs::exists(DbfSidePath(Path("t.dbf"), kMsgExtAttrSide.value)));
}

TEST_F(SideFiles, AttributesGoThroughTheAttributeSideFile)
{
    const TableHandle table = MakeTable("t.dbf", {{"A", 1}});
    Attributes written{42};
    ASSERT_EQ(DbfWriteFileAttr(table, &written), 0);
    // Starts at 0, so the 42 can only have come from the side file.
    Attributes read;
    EXPECT_EQ(DbfReadFileAttr(table, &read), 1);
    EXPECT_EQ(read.value, 42);
    EXPECT_FALSE(DbfTableSlot(table)->Has(TableFlag::kSideInfoChanged));
}

// Other programs and copies between systems change the case of a name; the side files are still
// the table's, and an update rewrites the one that is there.
TEST_F(SideFiles, ASideFileNamedInAnotherCaseIsTheTables)
{
    const TableHandle table = MakeTable("t.dbf", {{"A", 1}});
    Attributes written{42};
    ASSERT_EQ(DbfWriteFileAttr(table, &written), 0);
    const std::string exact = DbfSidePath(Path("t.dbf"), kMsgExtAttrSide.value);
    const std::string other = Path("T.TAT");
    fs::rename(exact, other);
    Attributes read;
    EXPECT_EQ(DbfReadFileAttr(table, &read), 1);
    EXPECT_EQ(read.value, 42);
    written.value = 43;
    ASSERT_EQ(DbfWriteFileAttr(table, &written), 0);
    // The exact name staying absent shows that the update went into T.TAT and made no second file.
    EXPECT_FALSE(fs::exists(exact));
    EXPECT_EQ(DbfReadFileAttr(table, &read), 1);
    EXPECT_EQ(read.value, 43);
}

TEST_F(SideFiles, TheHeaderPeekReadsCountDateAndMemoBit)
{
    DbfCloseTable(MakeTable("t.dbf", {{"A", 1}, {"B", 2}}));
    std::vector<char> bytes = Bytes(Path("t.dbf"));
    // Bytes 1 to 3 of a DBF header hold the last update as year since 1900, month and day. The
    // table was closed before this, so no open handle writes over the patched bytes.
    bytes[0] = static_cast<char>(0x83);
    bytes[1] = 95;
    bytes[2] = 3;
    bytes[3] = 7;
    WriteBytes(Path("t.dbf"), bytes);
    FileAttrRecord record;
    // The path ends in .txt, yet the count is that of t.dbf: the peek puts in the table's own
    // extension.
    ASSERT_EQ(DbfReadTableHeader(Path("t.txt"), record), 0);
    EXPECT_EQ(record.recordCount, 2u);
    std::tm midnight{};
    midnight.tm_year = 95;
    // struct tm counts months from zero, so the header's 3 becomes 2.
    midnight.tm_mon = 2;
    midnight.tm_mday = 7;
    midnight.tm_isdst = -1;
    EXPECT_EQ(record.updateTimes[0], std::mktime(&midnight));
    EXPECT_EQ(record.updateTimes[1], record.updateTimes[0]);
    EXPECT_TRUE(record.flags & FileAttrFlag::kMemo);
    EXPECT_TRUE(record.flags & FileAttrFlag::kAttributesMissing);
    EXPECT_TRUE(record.flags & FileAttrFlag::kWritable);
    FileAttrRecord missing;
    EXPECT_EQ(DbfReadTableHeader(Path("none"), missing), -1);
    EXPECT_EQ(ErrCodeFull().value, 12491);
}

} // namespace
