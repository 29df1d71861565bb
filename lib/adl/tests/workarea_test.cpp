/*
 * Runs the table engine against real files: tables are created, opened as work areas, positioned,
 * changed and closed, and then checked through a new open or through their raw bytes. An open area
 * belongs to the test and is moved into WaCloseTable, which writes back what is pending and
 * releases the file. Since an open area also holds a lock on its file, the order of opens and
 * closes matters throughout. Expected failures are raised as errors, which CodeOf turns into plain
 * codes, 0 meaning none.
 */
#include "adl/ndx.h"
#include "engine.h"
#include "memo.h"
#include "tablefixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class WorkAreas : public TableTest
{
protected:
    // Record i holds the text "T" with i, and the number i, so a test can tell from the values
    // where it stands. The lower-case name and type and the 3 decimals are given on purpose:
    // creation turns them into NAME, C and 0. A record takes 1 + 8 + 6 = 15 bytes with its
    // deletion mark.
    std::string MakeTable(int records)
    {
        std::string path = Path("Towns.dbf");
        const FieldDescriptor columns[] = {{"name", 'c', 8, 3, 0}, {"POP", 'N', 6, 1, 0}};
        WaCreateTable(path, columns);
        auto area = WaOpenTable(path, 0, false);
        for (int i = 1; i <= records; ++i) {
            WaAppendBlank(*area);
            WaPutField(*area, 0, Text("T" + std::to_string(i)));
            WaPutField(*area, 1, Number(i));
        }
        // Closed before the path is returned, or the writer's lock would refuse the caller's own
        // open.
        WaCloseTable(std::move(area));
        return path;
    }
};

TEST_F(WorkAreas, NewTableHasHeaderOnlyAndOpensAtEndOfFile)
{
    const std::string path = MakeTable(0);
    // The file header takes 32 bytes, each of the two columns another 32, and one byte ends the
    // list: 97, with no record data after it.
    EXPECT_EQ(Bytes(path).size(), 32u * 2 + 33);
    auto area = WaOpenTable(path, 0, true);
    EXPECT_EQ(WaState(*area), PositionState::EndOfFile);
    // End of file is the record number after the last one, which is 1 in an empty table.
    EXPECT_EQ(WaCurrentRecord(*area), 1u);
    EXPECT_EQ(std::string(WaRecordForRead(*area), 14), std::string(14, ' '));
    EXPECT_EQ(WaFieldDescriptor(area.get(), 0).name, "NAME");
    EXPECT_EQ(WaFieldDescriptor(area.get(), 0).decimals, 0); // forced for C columns
    // Offsets count from the first data byte, leaving out the deletion mark; POP follows the 8
    // bytes of NAME.
    EXPECT_EQ(WaFieldDescriptor(area.get(), 1).offset, 8);
    EXPECT_EQ(WaFieldByName(area.get(), "pop"), 1);
    EXPECT_EQ(CodeOf([&] { WaFieldByName(area.get(), "AREA"); }), kAdlErrNoField);
    WaCloseTable(std::move(area));
}

TEST_F(WorkAreas, PositioningFollowsTheBeginningAndEndOfFileRules)
{
    auto area = WaOpenTable(MakeTable(3), 0, false);
    // The first move before record 1 succeeds: it stands on record 1 and sets the
    // beginning-of-file state. Only a repeat from that state is an error, so these steps depend on
    // their order.
    EXPECT_EQ(WaGo(*area, 0, GoMode::Absolute), 1u);
    EXPECT_EQ(WaState(*area), PositionState::BeginningOfFile);
    EXPECT_EQ(CodeOf([&] { WaGo(*area, 0, GoMode::Absolute); }), kAdlErrBeforeFirst);
    EXPECT_EQ(WaGo(*area, 0, GoMode::FromLast), 3u);
    // FromLast counts from the last record: 3 + 0 is record 3, and 3 + 1 is the end of file.
    EXPECT_EQ(WaGo(*area, 1, GoMode::FromLast), 4u);
    EXPECT_EQ(WaState(*area), PositionState::EndOfFile);
    EXPECT_EQ(WaGo(*area, 4, GoMode::Absolute), 4u); // again at end of file: allowed once more
    EXPECT_EQ(CodeOf([&] { WaGo(*area, 8, GoMode::Absolute); }), kAdlErrShortRead);
    EXPECT_EQ(CodeOf([&] { WaRecordForWrite(*area); }), kAdlErrShortRead);
    EXPECT_EQ(CodeOf([&] { WaGo(*area, 1, static_cast<GoMode>(3)); }), kAdlErrBadMode);
    EXPECT_EQ(CodeOf([&] { WaSelectOrder(*area, 10); }), kAdlErrBadOrder);
    // The refused calls above must leave the area usable, so an ordinary move and read still work.
    WaGo(*area, 2, GoMode::Absolute);
    EXPECT_EQ(WaGetField(*area, 0).Chars(), "T2      ");
    EXPECT_DOUBLE_EQ(WaGetField(*area, 1).number, 2);
    WaCloseTable(std::move(area));
}

TEST_F(WorkAreas, CreateRefusesBadColumns)
{
    struct Case
    {
        FieldDescriptor column;
        AdlCode code;
    };
    // A numeric column needs room for a digit and the point beside its decimals: width 5 allows 3
    // but not 4. A name of 11 characters would leave no room for the NUL in the 11-byte name of a
    // column descriptor.
    const Case cases[] = {
        {{"A", 'C', 255, 0, 0}, 0}, // the widest character column
        {{"A", 'N', 24, 15, 0}, 0}, // a wide number as other programs write them
        {{"A", 'N', 0, 0, 0}, kAdlErrBadWidth},
        {{"A", 'N', 5, 4, 0}, kAdlErrBadDecimals},
        {{"", 'C', 5, 0, 0}, kAdlErrBadColumnName},
        {{"ABCDEFGHIJK", 'C', 5, 0, 0}, kAdlErrBadColumnName},
        {{"_A", 'C', 5, 0, 0}, kAdlErrBadColumnName},
        {{"1A", 'C', 5, 0, 0}, kAdlErrBadColumnName},
        {{"A", 'X', 5, 0, 0}, kAdlErrBadColumnType},
        {{"name", 'C', 5, 0, 0}, kAdlErrDuplicateColumn},
        {{"A", 'N', 5, 3, 0}, 0},
    };
    for (const Case& c : cases) {
        // The tested column comes second, after NAME, so that "name" collides with it whatever its
        // case. Rows that are accepted leave bad.dbf behind, and later rows create over it.
        const FieldDescriptor columns[] = {{"NAME", 'C', 5, 0, 0}, c.column};
        EXPECT_EQ(CodeOf([&] { WaCreateTable(Path("bad.dbf"), columns); }), c.code) << c.column.name;
    }
}

TEST_F(WorkAreas, ASecondWriterIsRefusedAndReadersShare)
{
    const std::string path = MakeTable(1);
    auto writer = WaOpenTable(path, 0, false);
    EXPECT_EQ(CodeOf([&] { WaOpenTable(path, 0, false); }), kAdlErrFileLocked);
    EXPECT_EQ(CodeOf([&] { WaOpenTable(path, 0, true); }), kAdlErrFileLocked);
    // Creating over an open table must fail as well, since it would replace the file under the
    // writer.
    EXPECT_EQ(CodeOf([&] { WaCreateTable(path, WaFieldDescriptors(*writer)); }), kAdlErrFileLocked);
    WaCloseTable(std::move(writer));
    auto reader = WaOpenTable(path, 0, true);
    auto second = WaOpenTable(path, 0, true);
    // Readers hold a shared lock, which keeps a writer out for as long as one of them is open.
    EXPECT_EQ(CodeOf([&] { WaOpenTable(path, 0, false); }), kAdlErrFileLocked);
    EXPECT_EQ(CodeOf([&] { WaAppendBlank(*reader); }), kAdlErrShareRefused);
}

TEST_F(WorkAreas, MemoFileIsMadeBesideAndATableWithoutItDoesNotOpen)
{
    const FieldDescriptor columns[] = {{"NOTE", 'M', 3, 0, 0}};
    const std::string path = Path("Notes"); // no extension: the memo file is "Notes.DBT"
    WaCreateTable(path, columns);
    const std::vector<char> memo = Bytes(Path("Notes.DBT"));
    ASSERT_EQ(memo.size(), 512u);
    // The number of the next free block, low byte first: 1, since block 0 is this header.
    EXPECT_EQ(std::vector<char>(memo.begin(), memo.begin() + 4), (std::vector<char>{1, 0, 0, 0}));
    EXPECT_EQ(static_cast<unsigned char>(Bytes(path)[0]), 0x83);
    {
        auto area = WaOpenTable(path, 0, false);
        // A memo column is made 10 wide whatever width was asked for, here 3, because it stores a
        // block number as right-aligned text.
        EXPECT_EQ(WaFieldDescriptor(area.get(), 0).width, 10);
        WaAppendBlank(*area);
        WaPutField(*area, 0, AdlValue::Memo(7));
        EXPECT_EQ(std::string(WaRecordForRead(*area), 10), "         7");
        EXPECT_EQ(WaGetField(*area, 0, 'M').memo, 7u);
        std::uint8_t page[512];
        area->memo->ReadBlocks(3, 1, page); // past the next free block: blanks, no read
        EXPECT_EQ(std::string(reinterpret_cast<char*>(page), 512), std::string(512, ' '));
        WaCloseTable(std::move(area));
    }
    std::filesystem::remove(Path("Notes.DBT"));
    EXPECT_EQ(CodeOf([&] { WaOpenTable(path, 0, true); }), ENOENT);
    const int fd = ::open(path.c_str(), O_RDWR); // and no lock is left behind
    // A flock lock belongs to the open file, not the process, so a lock left by the failed open
    // would conflict even here. LOCK_NB makes that a failure instead of a hang.
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(WorkAreas, AMemoFileWithALowerCaseExtensionIsFound)
{
    const FieldDescriptor columns[] = {{"NOTE", 'M', 10, 0, 0}};
    const std::string path = Path("notes.dbf");
    WaCreateTable(path, columns);
    std::filesystem::rename(Path("notes.DBT"), Path("notes.dbt")); // as other programs name it
    auto area = WaOpenTable(path, 0, true);
    // The area must keep the name actually found on disk, not the one it would have created.
    EXPECT_EQ(area->memo->path, Path("notes.dbt"));
    WaCloseTable(std::move(area));
}

TEST_F(WorkAreas, OnlyAChangedTableGetsANewHeader)
{
    const std::string path = MakeTable(2);
    std::vector<char> bytes = Bytes(path);
    // Byte 1 holds the year of the last update.
    bytes[1] = 80; // an old date that reading must keep
    WriteBytes(path, bytes);
    // Opened for writing but not changed, so closing must not touch a single byte.
    WaCloseTable(WaOpenTable(path, 0, false));
    EXPECT_EQ(Bytes(path), bytes);
    auto area = WaOpenTable(path, 0, false);
    WaAppendBlank(*area);
    WaCloseTable(std::move(area));
    const std::vector<char> after = Bytes(path);
    EXPECT_NE(after[1], 80);
    // The low byte of the record count: the two records made before and the one appended.
    EXPECT_EQ(after[4], 3);
    // One record of 15 bytes is all that the file grows by.
    EXPECT_EQ(after.size(), bytes.size() + 15);
}

} // namespace

namespace {

TEST_F(WorkAreas, RecordsReadByJumpsAreKeptAndFollowEveryWrite)
{
    // Enough records that the window cannot hold them all: reads far apart are jumps.
    constexpr int kRecords = 40000;
    const std::string path = MakeTable(kRecords);
    auto area = WaOpenTable(path, 0, false);
    // Records 30001 and 7 come twice, so that the second visit can be served from a block kept at
    // the first.
    const std::uint32_t jumps[] = {30001, 7, 20002, 30001, 39999, 7};
    for (const std::uint32_t r : jumps) {
        WaGo(*area, static_cast<std::int32_t>(r), GoMode::Absolute);
        // The number padded to the column's 8 characters, as in "T30001  ".
        EXPECT_EQ(WaGetField(*area, 0).Chars(), ("T" + std::to_string(r) + "      ").substr(0, 8)) << r;
    }
    // A record changed after its block was kept reads changed at the next jump, also after the
    // table was written and read through again from the start.
    WaGo(*area, 30001, GoMode::Absolute);
    WaPutField(*area, 1, Number(-5));
    WaGo(*area, 7, GoMode::Absolute);
    WaGo(*area, 30001, GoMode::Absolute);
    EXPECT_DOUBLE_EQ(WaGetField(*area, 1).number, -5);
    // Moves forward through the table in steps of 997, so that the window passes over the changed
    // record's neighbourhood before the next jumps.
    for (std::uint32_t r = 1; r <= kRecords; r += 997)
        WaGo(*area, static_cast<std::int32_t>(r), GoMode::Absolute);
    WaGo(*area, 20002, GoMode::Absolute);
    WaPutField(*area, 1, Number(-6));
    // Writes the change out while the area stays open; the jump away and back must then still find
    // -6 and not an older kept block.
    WaFlushTable(*area, false);
    WaGo(*area, 39999, GoMode::Absolute);
    WaGo(*area, 20002, GoMode::Absolute);
    EXPECT_DOUBLE_EQ(WaGetField(*area, 1).number, -6);
    WaCloseTable(std::move(area));

    // A new area has none of the blocks kept before, so both changes must now come from the file
    // itself.
    auto again = WaOpenTable(path, 0, true);
    WaGo(*again, 20002, GoMode::Absolute);
    EXPECT_DOUBLE_EQ(WaGetField(*again, 1).number, -6);
    WaGo(*again, 30001, GoMode::Absolute);
    EXPECT_DOUBLE_EQ(WaGetField(*again, 1).number, -5);
    WaCloseTable(std::move(again));
}

} // namespace
