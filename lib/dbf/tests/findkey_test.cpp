/*
 * Checks lookups by key with and without wildcards, over six names indexed on NAME. The first find
 * fills the pattern object, and the same object goes into each following call until the out flag
 * is set. Matches come in key order, not record order.
 */
#include "dbf/findkey.h"
#include "fixture.h"

namespace {

class FindByKey : public DbfTest
{
protected:
    TableHandle Names()
    {
        const TableHandle table =
            MakeTable("names.dbf", {{"ABX", 1}, {"ABC", 2}, {"B", 3}, {"AXC", 4}, {"AC", 5}, {"ABCD", 6}});
        DbfSelectOrder(table, DbfCreateOrderWorker(Path("name"), "NAME", table));
        return table;
    }
};

TEST_F(FindByKey, APatternFindsItsMatchesInKeyOrder)
{
    const TableHandle table = Names();
    WildPattern pattern;
    bool out = false;
    std::vector<std::string> found;
    for (std::int32_t r = DbfFindByKey(table, "A*C", out, pattern); !out;
         r = DbfFindByKeyNext(table, "A*C", out, pattern)) {
        ASSERT_GE(r, 0);
        found.push_back(Text(table, 0).substr(0, 4));
    }
    // In key order ABCD and ABX lie between ABC and AC and are passed over. AC matches because the
    // star may stand for no characters.
    EXPECT_EQ(found, (std::vector<std::string>{"ABC ", "AC  ", "AXC "}));
    EXPECT_TRUE(DbfTableSlot(table)->Has(TableFlag::kPadKeys)); // padding is as it was
    DbfFindByKey(table, "Q*", out, pattern);
    EXPECT_TRUE(out);
}

TEST_F(FindByKey, ATextWithoutWildcardsIsAPlainSeekAndDeletedMatchesArePassed)
{
    const TableHandle table = Names();
    WildPattern pattern;
    bool out = false;
    EXPECT_EQ(DbfFindByKey(table, "ABC", out, pattern), 1);
    EXPECT_FALSE(out);
    // The find above left record 1 current, so this deletes ABC.
    DbfSetDeleted(table, true);
    DbfSetFilterStepping(table, true);
    EXPECT_EQ(DbfFindByKey(table, "AB*", out, pattern), 5); // ABCD: ABC is deleted
    EXPECT_FALSE(out);
    EXPECT_EQ(DbfFindByKeyNext(table, "AB*", out, pattern), 0); // ABX
    DbfFindByKeyNext(table, "AB*", out, pattern);
    EXPECT_TRUE(out);
}

} // namespace
