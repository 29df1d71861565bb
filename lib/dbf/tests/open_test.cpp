/*
 * Checks the life of open tables and their indexes: creating, opening, locking, limits, staleness
 * and closing. Most tests make a table, close it and open it again, because locks, file times and
 * the number of slots show only across that step. Index age is judged from file times, so tests
 * set these times instead of waiting. Later parts let an index write fail by capping the file
 * size, and rebuild an order that was left out of updates. Refusals are checked by their error
 * code, and often by the lock being gone.
 */
#include "adl/workarea.h"
#include "dbf/sidefile.h"
#include "fixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Opening : public DbfTest
{
protected:
    /// True when nobody holds a lock on the file.
    static bool Unlocked(const std::string& path)
    {
        // The probe opens the file anew, so its lock competes with one held by this same process;
        // closing it gives the probe's own lock back.
        const int fd = ::open(path.c_str(), O_RDONLY);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        return free;
    }

    static void Age(const std::string& path, int seconds)
    {
        fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
    }
};

TEST_F(Opening, AFreshTableStandsOnItsFirstRecordInRecordOrder)
{
    const TableHandle table = MakeTable("t.dbf", {{"A", 1}, {"B", 2}});
    DbfCloseTable(table);
    std::uint16_t columns = 0;
    // The path has no extension here, and the table t.dbf is still found.
    const TableHandle again = DbfOpenTable(kFile, Path("t"), true, columns);
    ASSERT_TRUE(again);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(DbfTableSlot(again)->current, 0);
    // With no order selected the table is in record order, which answers like a real order: it has
    // a name, a key type and one key for each record.
    EXPECT_EQ(DbfSelectOrder(again, {}).Order(), kDbfRecordOrder);
    const OrderInfo* info = DbfOrderInfo(DbfOrderHandle(again, kDbfRecordOrder));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileName, "Record Number Order");
    EXPECT_EQ(info->keyType, 1);
    EXPECT_EQ(DbfOrderKeyCount(DbfOrderHandle(again, kDbfRecordOrder)), 2);
    // File number 4 leaves the table still open under the first number alone.
    const TableHandle empty = MakeTable("empty.dbf", {}, 4);
    EXPECT_EQ(DbfTableSlot(empty)->current, kDbfNoRecord);
}

TEST_F(Opening, ATableOf256ColumnsIsRefusedAndLeftUnlocked)
{
    std::vector<FieldDescriptor> columns;
    for (int i = 0; i < 256; ++i)
        columns.push_back({"C" + std::to_string(i), 'C', 1, 0, 0});
    // The table is made by the lower layer, so that the column limit is met on opening. Columns C0
    // to C255 are one more than 255.
    WaCreateTable(Path("wide.dbf"), columns);
    std::uint16_t count = 0;
    EXPECT_FALSE(DbfOpenTable(kFile, Path("wide.dbf"), true, count));
    EXPECT_EQ(ErrCodeFull().value, 45760);
    // After the refusal the file number has no table attached.
    EXPECT_EQ(DbfFileTableWord(kFile), 0);
    EXPECT_TRUE(Unlocked(Path("wide.dbf")));
}

TEST_F(Opening, ASecondWriterIsRefused)
{
    const TableHandle table = MakeTable("t.dbf", {{"A", 1}});
    std::uint16_t count = 0;
    // Another file number is used, so the refusal comes from the lock on the file and not from the
    // number being taken.
    EXPECT_FALSE(DbfOpenTable(kFile + 1, Path("t.dbf"), true, count));
    EXPECT_EQ(ErrCodeFull().value, 12506) << "a file in use, not a matter of access rights";
    // Cleared so that the next check sees the error of the header read itself.
    ErrReset();
    FileAttrRecord header;
    EXPECT_EQ(DbfReadTableHeader(Path("t.dbf"), header), -1);
    EXPECT_EQ(ErrCodeFull().value, 12506);
    DbfCloseTable(table);
    EXPECT_TRUE(Unlocked(Path("t.dbf")));
}

TEST_F(Opening, The129thTableHasNoSlot)
{
    const TableHandle first = MakeTable("t.dbf", {{"A", 1}});
    DbfCloseTable(first);
    // Starting a started layer returns 0 but keeps its size, so a shutdown must come before the
    // start with two slots. The limit is then reached with three opens.
    ASSERT_EQ(DbfStartup(1), 0); // already started: nothing changes
    DbfShutdown();
    ASSERT_EQ(DbfStartup(2), 0);
    std::uint16_t count = 0;
    EXPECT_TRUE(DbfOpenTable(1, Path("t.dbf"), false, count));
    // Two read-only opens of one table do not exclude each other.
    EXPECT_TRUE(DbfOpenTable(2, Path("t.dbf"), false, count));
    EXPECT_FALSE(DbfOpenTable(5, Path("t.dbf"), false, count));
    EXPECT_EQ(ErrCodeFull().value, 41363);
}

TEST_F(Opening, ANinthOrderIsRefusedAndTheEightStay)
{
    const TableHandle table = MakeTable("t.dbf", {{"A", 1}});
    // Index orders are numbered from 1 in the order they are made.
    for (int i = 1; i <= kDbfMaxIndexOrders; ++i)
        ASSERT_EQ(DbfCreateOrderWorker(Path("o" + std::to_string(i)), "NAME", table).Order(), i)
            << ErrCodeText();
    EXPECT_FALSE(DbfCreateOrderWorker(Path("o9"), "NAME", table));
    EXPECT_EQ(ErrCodeFull().value, 41061);
    ErrReset();
    bool stale = false;
    // With the places full, opening an index that is already open is refused as well, and the
    // orders in place are kept.
    EXPECT_FALSE(DbfOpenOrder(table, Path("o1"), stale));
    for (int i = 1; i <= kDbfMaxIndexOrders; ++i)
        EXPECT_NE(DbfOrderInfo(DbfOrderHandle(table, i)), nullptr) << i;
}

TEST_F(Opening, AnIndexIsStaleWhenMoreThanFiveSecondsOlderThanItsTable)
{
    TableHandle table = MakeTable("t.dbf", {{"A", 1}});
    DbfCreateOrderWorker(Path("name"), "NAME", table);
    DbfCloseTable(table);
    for (const auto& [seconds, expected] : {std::pair{3, false}, std::pair{6, true}}) {
        // The index time is set relative to the table's: 3 seconds older is still current, 6
        // seconds is stale.
        fs::last_write_time(Path("name.NDX"),
                            fs::last_write_time(Path("t.dbf")) - std::chrono::seconds(seconds));
        std::uint16_t count = 0;
        table = DbfOpenTable(kFile, Path("t.dbf"), false, count);
        // Starts as the opposite of the expected answer, so the test fails if the call does not
        // set it.
        bool stale = !expected;
        EXPECT_TRUE(DbfOpenOrder(table, Path("name"), stale));
        EXPECT_EQ(stale, expected) << seconds;
        DbfCloseTable(table);
    }
}

TEST_F(Opening, ClosingAWrittenTableRenewsOnlyTheIndexesThatWereCurrent)
{
    TableHandle table = MakeTable("t.dbf", {{"A", 1}});
    DbfCreateOrderWorker(Path("fresh"), "NAME", table);
    DbfCreateOrderWorker(Path("stale"), "VALUE", table);
    DbfCloseTable(table);
    // The table and the fresh index move back together and stay level, while the other index ends
    // up about 100 seconds older than the table.
    Age(Path("t.dbf"), 100);
    Age(Path("fresh.NDX"), 100);
    Age(Path("stale.NDX"), 200);
    const auto staleTime = fs::last_write_time(Path("stale.NDX"));
    std::uint16_t count = 0;
    table = DbfOpenTable(kFile, Path("t.dbf"), true, count);
    bool stale = false;
    DbfOpenOrder(table, Path("fresh"), stale);
    EXPECT_FALSE(stale);
    DbfOpenOrder(table, Path("stale"), stale);
    EXPECT_TRUE(stale);
    DbfAppendBlank(table);
    DbfPutFieldText(Field(table, 0), "B");
    EXPECT_EQ(DbfCloseTable(table), 0);
    const auto now = fs::file_time_type::clock::now();
    EXPECT_LT(now - fs::last_write_time(Path("t.dbf")), std::chrono::seconds(5));
    EXPECT_LT(now - fs::last_write_time(Path("fresh.NDX")), std::chrono::seconds(5));
    // The time must stay exactly as it was; a renewed time would make the index pass as current on
    // the next open.
    EXPECT_EQ(fs::last_write_time(Path("stale.NDX")), staleTime);
}

TEST_F(Opening, BuildingAnOrderKeepsTheCurrentRecord)
{
    const TableHandle table = MakeTable("t.dbf", {{"C", 1}, {"A", 2}, {"B", 3}});
    bool out = false;
    DbfGoto(table, 1, out);
    const OrderHandle order = DbfCreateOrderWorker(Path("name"), "NAME", table);
    ASSERT_TRUE(order);
    EXPECT_EQ(DbfTableSlot(table)->current, 1);
    EXPECT_EQ(Text(table, 0), "A         ");
    DbfValue v;
    v.number = 9;
    // Written to the current record, so it lands on A only if building the order came back to
    // record 1; the last line reads it there.
    EXPECT_EQ(DbfPutValue(Field(table, 1), v), 1);
    DbfSelectOrder(table, order);
    // In key order the records are 1, 2, 0, so one step from the first gives record 2 and one more
    // gives record 0.
    EXPECT_EQ(DbfPosition(table, 1, 0), 2); // A, then B
    EXPECT_EQ(DbfPosition(table, 1, 1), 0); // then C
    DbfGoto(table, 1, out);
    EXPECT_EQ(Text(table, 1), "    9.0000");
}

TEST_F(Opening, CreateWithApplyStoresTheSideValues)
{
    std::vector<ExtFieldDesc> columns = {Column("NAME", 'C', 10), Column("VALUE", 'N', 8, 2)};
    columns[0].firstText = "The name";
    columns[1].displayWidth = 12;
    // The last argument asks for the side values, such as texts and display widths, to be stored
    // with the new table.
    const TableHandle table = DbfCreateTable(kFile, Path("t.dbf"), columns, true);
    ASSERT_TRUE(table);
    EXPECT_EQ(DbfFieldInfo(Field(table, 0))->firstText, "The name");
    EXPECT_EQ(DbfFieldInfo(Field(table, 1))->displayWidth, 12);
    EXPECT_TRUE(DbfTableSlot(table)->Has(TableFlag::kSideInfoChanged));
}

TEST_F(Opening, FieldInfoMarksSideChangesAndKeepsTheTextAreaWithinItsLimit)
{
    const TableHandle table = MakeTable("t.dbf", {{"A", 1}});
    TableSlot* slot = DbfTableSlot(table);
    // Cleared first, so that the flag checked below can come only from the change of field info.
    slot->Set(TableFlag::kSideInfoChanged, false);
    // A copy is changed and handed back, since the setter takes a whole description.
    ExtFieldDesc desc = *DbfFieldInfo(Field(table, 0));
    desc.relatedName = "VALUE";
    ASSERT_EQ(DbfSetFieldInfo(Field(table, 0), desc), 1);
    EXPECT_TRUE(slot->Has(TableFlag::kSideInfoChanged));
    EXPECT_EQ(DbfFieldInfo(Field(table, 0))->relatedName, "VALUE");
    desc = *DbfFieldInfo(Field(table, 1));
    desc.secondText = "kept";
    DbfSetFieldInfo(Field(table, 1), desc);
    desc = *DbfFieldInfo(Field(table, 0));
    // This text alone is more than the area holds. It is cut so that the area is exactly full,
    // while the second text of this column and that of the other column survive.
    desc.firstText = std::string(20000, 'x');
    desc.secondText = "second";
    DbfSetFieldInfo(Field(table, 0), desc);
    EXPECT_EQ(slot->textBytesUsed, kDbfTextArea);
    EXPECT_EQ(DbfFieldInfo(Field(table, 0))->secondText, "second");
    EXPECT_EQ(DbfFieldInfo(Field(table, 1))->secondText, "kept");
    EXPECT_EQ(DbfSetFieldInfo(Field(table, 7), desc), 0);
    EXPECT_EQ(ErrCodeFull().value, 32880);
}

TEST_F(Opening, SelectingAnotherTablesOrderChangesNothing)
{
    const TableHandle a = MakeTable("a.dbf", {{"A", 1}});
    const TableHandle b = MakeTable("b.dbf", {{"B", 1}}, kFile + 1);
    const OrderHandle order = DbfCreateOrderWorker(Path("b"), "NAME", b);
    // An order of table b is ignored by a; the second call shows that a is still in record order.
    EXPECT_EQ(DbfSelectOrder(a, order), DbfOrderHandle(a, kDbfRecordOrder));
    EXPECT_EQ(DbfSelectOrder(a, {}).Order(), kDbfRecordOrder);
}

} // namespace

namespace {

/// Caps the size of files this process writes, and lets writes beyond it fail instead of
/// ending the process, for the lifetime of the guard.
class FileSizeCap
{
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default this signal ends the process when a write passes the limit; ignored, the
        // write fails with an error the engine can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        // Lowering only the soft limit lets the destructor raise it again without special rights.
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, SIG_DFL);
    }
    // A copy would restore the limit a second time, perhaps while another guard is still in force.
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit saved_{};
};

TEST_F(Opening, AnIndexThatCannotBeWrittenBackFailsTheClose)
{
    // Wide keys make the index outgrow its first size after a few rows.
    const std::vector<ExtFieldDesc> columns = {Column("NAME", 'C', 100)};
    const TableHandle table = DbfCreateTable(kFile, Path("t.dbf"), columns, false);
    ASSERT_TRUE(DbfCreateOrderWorker(Path("name"), "NAME", table));
    const auto indexSize = fs::file_size(Path("name.NDX"));
    {
        // The block ends the cap before the checks and the clean-up run.
        const FileSizeCap cap(indexSize);
        for (int i = 0; i < 8; ++i) {
            DbfAppendBlank(table);
            DbfPutFieldText(Field(table, 0), std::string(1, static_cast<char>('A' + i)));
        }
        EXPECT_EQ(DbfCloseTable(table), -1);
    }
    EXPECT_NE(ErrCode(), 0);
    // The table stayed below the cap, so the failed close came from the index and not from the
    // table.
    EXPECT_LT(fs::file_size(Path("t.dbf")), indexSize);
}

} // namespace

namespace {

TEST(EngineErrors, TheEnginesInternalErrorIsAnError)
{
    ErrReset();
    ErrSetTable(0x1000, std::string("t.dbf"), ErrArgKind::FileName);
    EXPECT_NE(ErrCode(), 0);
    EXPECT_TRUE(ErrCodeFull().IsError());
    ErrReset();
}

} // namespace

namespace {

class Reindexing : public DbfTest
{
};

TEST_F(Reindexing, AnOrderLeftOutOfUpdatesIsRebuiltByReindex)
{
    const TableHandle table = MakeTable("t.dbf", {{"B", 1}, {"A", 2}});
    const OrderHandle order = DbfCreateOrderWorker(Path("name"), "NAME", table);
    // An empty mask leaves the order out of updates, so the row appended next is in the table but
    // not in the index, and the seek misses it.
    ASSERT_EQ(DbfSetOrderUpdateMask(table, 0), 1);
    DbfAppendBlank(table);
    DbfPutFieldText(Field(table, 0), "C");
    DbfSelectOrder(table, order);
    bool out = false;
    DbfSeek(table, DbfSeekKey::Text("C"), out);
    EXPECT_TRUE(out);
    // The order is put back into upkeep before the rebuild. Record 1 is then made current to show
    // that reindexing returns to it.
    DbfSetOrderUpdateMask(table, 0xFFFF);
    DbfGoto(table, 1, out);
    ASSERT_EQ(DbfReindexWorker(table), 1);
    EXPECT_EQ(DbfTableSlot(table)->current, 1);
    EXPECT_EQ(DbfSeek(table, DbfSeekKey::Text("C"), out), 2);
    EXPECT_FALSE(out);
}

} // namespace
