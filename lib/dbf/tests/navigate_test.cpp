#include "dbf/open.h"
#include "fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kFirst = 0, kCurrent = 1, kLast = 2;

class Navigation : public DbfTest
{
protected:
    TableHandle Five() { return MakeTable("five.dbf", {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}}); }

    OrderHandle Order(TableHandle table, const std::string& name, const std::string& key)
    {
        const OrderHandle order = DbfCreateOrderWorker(Path(name), key, table);
        EXPECT_TRUE(order) << ErrCodeText();
        DbfSelectOrder(table, order);
        return order;
    }
};

TEST_F(Navigation, GotoOutsideTheTableSetsOutWithoutAnErrorAndStandsOnARecord)
{
    const TableHandle table = Five();
    bool out = true;
    EXPECT_EQ(DbfGoto(table, 2, out), 2);
    EXPECT_FALSE(out);
    for (const std::int32_t record : {10, 5, -1, -7}) {
        const std::int32_t reached = DbfGoto(table, record, out);
        EXPECT_TRUE(out) << record;
        EXPECT_GE(reached, 0) << record;
        EXPECT_EQ(ErrCode(), 0) << record;
        EXPECT_EQ(Text(table, 0).size(), 10u); // the repair leaves a readable record
    }
}

TEST_F(Navigation, PositionReachesRecordsAndReportsTheEnds)
{
    const TableHandle empty = MakeTable("empty.dbf", {}, 4);
    EXPECT_EQ(DbfPosition(empty, 0, kFirst), kDbfNoRecord);
    const TableHandle table = Five();
    EXPECT_EQ(DbfPosition(table, 2, kFirst), 2);
    EXPECT_EQ(DbfPosition(table, -1, kLast), 3);
    EXPECT_EQ(DbfPosition(table, 1, kCurrent), 4);
    EXPECT_EQ(DbfPosition(table, 10, kFirst), kDbfMoveFailed);
    EXPECT_EQ(ErrCode(), 0);
    EXPECT_EQ(DbfPosition(table, 0, 5), kDbfMoveFailed);
    EXPECT_EQ(ErrCodeFull().value, 33275);
}

TEST_F(Navigation, SteppingPassesOverDeletedRecordsAndStopsAtTheLastLiveOne)
{
    const TableHandle table =
        MakeTable("six.dbf", {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}, {"F", 6}});
    bool out = false;
    for (const std::int32_t record : {1, 2, 3, 5}) {
        DbfGoto(table, record, out);
        EXPECT_EQ(DbfSetDeleted(table, true), 1);
    }
    DbfSetFilterStepping(table, true);
    EXPECT_EQ(DbfPosition(table, 1, kFirst), 4);
    EXPECT_EQ(DbfPosition(table, 1, kCurrent), kDbfMoveFailed);
    EXPECT_EQ(Text(table, 0), "E         ");
    EXPECT_EQ(DbfPosition(table, -1, kCurrent), 0);
}

// A backward skip that ends among the leading deleted records goes back to the last live record
// it reached and answers -1 (the skip ended among deleted records), not the failure of a skip that
// ran past an end.
TEST_F(Navigation, SteppingBackIntoLeadingDeletedRecordsStaysOnTheLastLiveOne)
{
    const TableHandle table = Five();
    bool out = false;
    for (const std::int32_t record : {0, 1}) {
        DbfGoto(table, record, out);
        EXPECT_EQ(DbfSetDeleted(table, true), 1);
    }
    DbfSetFilterStepping(table, true);
    EXPECT_EQ(DbfPosition(table, 0, kFirst), 2) << "the first live record is C";
    EXPECT_EQ(DbfPosition(table, -1, kCurrent), kDbfNoRecord);
    EXPECT_EQ(Text(table, 0), "C         ");
    EXPECT_EQ(ErrCode(), 0);
    EXPECT_EQ(DbfPosition(table, -1, kLast), 3);
    EXPECT_EQ(DbfPosition(table, -3, kCurrent), kDbfNoRecord);
    EXPECT_EQ(Text(table, 0), "C         ");
}

TEST_F(Navigation, NumberKeysAreNeverReadAsText)
{
    const TableHandle table =
        MakeTable("num.dbf", {{"ONE", 1}, {"SMALL", 0.0329}, {"BLANK", 0}, {"FIVE", 5}});
    bool out = false;
    DbfGoto(table, 2, out);
    EXPECT_EQ(DbfPutFieldText(Field(table, 1), ""), 1); // a blank number
    Order(table, "value.ndx", "VALUE");
    EXPECT_EQ(DbfSeek(table, DbfSeekKey::Number(0.0329), out), 1);
    EXPECT_FALSE(out);
    EXPECT_EQ(DbfSeek(table, DbfSeekKey::Number(1.0e36), out), 2); // the missing number
    EXPECT_FALSE(out);
    EXPECT_EQ(DbfSeek(table, DbfSeekKey::Text("  "), out), 2); // a blank text seeks it too
    EXPECT_FALSE(out);
    EXPECT_EQ(DbfSeek(table, DbfSeekKey::Text("*"), out), 2); // matches every record: the first of the order
    EXPECT_FALSE(out);
    EXPECT_EQ(DbfSeek(table, DbfSeekKey::Text("5"), out), 3);
    DbfSeek(table, DbfSeekKey::Number(7), out);
    EXPECT_TRUE(out);
}

TEST_F(Navigation, KeyPaddingDecidesBetweenWholeKeysAndPrefixes)
{
    const TableHandle table = MakeTable("names.dbf", {{"ZZ", 1}, {"ABX", 2}});
    Order(table, "name.ndx", "NAME");
    bool out = false;
    DbfSeek(table, DbfSeekKey::Text("AB"), out);
    EXPECT_TRUE(out);
    EXPECT_EQ(DbfSetKeyPadding(table, false), 1);
    EXPECT_EQ(DbfSeek(table, DbfSeekKey::Text("AB"), out), 1);
    EXPECT_FALSE(out);
}

TEST_F(Navigation, SeekWithSteppingPassesADeletedOnlyMatch)
{
    const TableHandle table = MakeTable("del.dbf", {{"A", 1}, {"B", 2}});
    Order(table, "name.ndx", "NAME");
    bool out = false;
    DbfGoto(table, 1, out);
    DbfSetDeleted(table, true);
    DbfSetFilterStepping(table, true);
    DbfSeek(table, DbfSeekKey::Text("B"), out);
    EXPECT_TRUE(out);
}

/// Where DbfFindKeyRecord finds each key: the record, or -1 for none.
std::vector<std::int32_t> FindAll(TableHandle table, OrderHandle order, const std::vector<std::string>& keys)
{
    std::vector<std::int32_t> found;
    for (const std::string& key : keys) {
        bool out = false;
        const std::int32_t at = DbfFindKeyRecord(table, order, DbfSeekKey::Text(key), out);
        EXPECT_NE(at, kDbfMoveFailed) << key;
        found.push_back(out ? -1 : at);
        if (!out) {
            EXPECT_EQ(DbfTableSlot(table)->current, at) << key;
        }
    }
    return found;
}

// With upkeep suspended the order's file knows nothing of the batch's changes; the lookup still
// finds rows appended, recalled or given a new key meanwhile, and none by a key it no longer holds,
// and answers as the rebuilt order does afterwards.
TEST_F(Navigation, TheKeyLookupStaysRightWhileUpkeepIsSuspended)
{
    const TableHandle table = MakeTable("batch.dbf", {{"B", 1}, {"A", 2}, {"C", 3}, {"G", 4}, {"H", 5}});
    const OrderHandle order = Order(table, "name.ndx", "NAME");
    DbfSelectOrder(table, {});
    bool out = false;
    DbfGoto(table, 4, out);
    DbfSetDeleted(table, true); // deleted before the batch: not in the order
    ASSERT_EQ(DbfSetOrderUpdateMask(table, 0), 1);
    DbfGoto(table, 0, out);
    DbfPutFieldText(Field(table, 0), "E");
    DbfPutFieldText(Field(table, 0), "F"); // changed twice on one visit
    DbfGoto(table, 1, out);
    DbfSetDeleted(table, true);
    DbfGoto(table, 4, out);
    DbfSetDeleted(table, false); // recalled
    DbfAppendBlank(table);
    DbfPutFieldText(Field(table, 0), "D");
    DbfAppendBlank(table);
    DbfPutFieldText(Field(table, 0), "G"); // a second G, after the first
    DbfGoto(table, 3, out);
    DbfPutFieldText(Field(table, 0), "X");
    DbfGoto(table, 3, out);
    DbfPutFieldText(Field(table, 0), "G"); // and back: the lowest G is the old row again
    const std::vector<std::string> keys = {"A", "B", "C", "D", "E", "F", "G", "H", "X", "C         Z"};
    const std::vector<std::int32_t> expected = {-1, -1, 2, 5, -1, 0, 3, 4, -1, -1};
    EXPECT_EQ(FindAll(table, order, keys), expected);

    // The current row's change counts before the row is left.
    DbfAppendBlank(table);
    DbfPutFieldText(Field(table, 0), "K");
    EXPECT_EQ(FindAll(table, order, {"K"}), std::vector<std::int32_t>{7});

    DbfSetOrderUpdateMask(table, 0xFFFF);
    ASSERT_EQ(DbfReindexWorker(table), 1);
    EXPECT_EQ(FindAll(table, order, keys), expected);
}

TEST_F(Navigation, WritesToAReadOnlyTableAreRefused)
{
    DbfCloseTable(Five());
    std::uint16_t columns = 0;
    const TableHandle table = DbfOpenTable(kFile, Path("five"), false, columns);
    ASSERT_TRUE(table);
    const char bytes[] = "XYZ";
    EXPECT_EQ(DbfPutRecord(table, bytes, 3), 0);
    EXPECT_EQ(ErrCodeFull().value, 12505);
    ErrReset();
    EXPECT_EQ(DbfAppendBlank(table), -1);
    EXPECT_EQ(ErrCodeFull().value, 12505);
    EXPECT_EQ(Text(table, 0), "A         ");
}

TEST_F(Navigation, AShortRecordIsFollowedByNulBytes)
{
    const TableHandle table = Five();
    ASSERT_EQ(DbfPutRecord(table, "XYZ", 3), 1);
    std::vector<char> record(static_cast<std::size_t>(DbfGetRecord(table, nullptr)));
    ASSERT_EQ(record.size(), 21u);
    DbfGetRecord(table, record.data());
    EXPECT_EQ(std::string(record.data(), 3), "XYZ");
    for (std::size_t i = 3; i < 20; ++i)
        EXPECT_EQ(record[i], '\0') << i;
}

} // namespace
