// Index upkeep as a caller of the table layer sees it: every open order finds every live record by
// the key it holds now, whichever way the record was changed, before and after the table is closed
// and opened again.
#include "dbf/open.h"
#include "fixture.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kNameWidth = 10, kValueWidth = 10;

struct Row
{
    std::string name; // padded to its width
    double value = 0;
    bool deleted = false;
    bool blankValue = false; // the number column holds blanks: the missing value
};

std::string Padded(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string ValueText(double value)
{
    return fmt::format("{:10.4f}", value);
}

class Upkeep : public DbfTest
{
protected:
    // The orders: a character key of an expression, a numeric key, and a key of two columns.
    struct OrderKey
    {
        const char* file;
        const char* expression;
    };
    static constexpr OrderKey kOrders[] = {
        {"upper name.ndx", "UPPER(NAME)"},
        {"Value.NDX", "VALUE"},
        {"name and value.ndx", "NAME+STR(VALUE,10,4)"},
    };

    static DbfSeekKey KeyOf(const Row& row, std::size_t order)
    {
        switch (order) {
        case 0:
            return DbfSeekKey::Text(Upper(row.name));
        case 1:
            return row.blankValue ? DbfSeekKey::Text("") : DbfSeekKey::Number(row.value);
        default:
            return DbfSeekKey::Text(row.name + ValueText(row.value));
        }
    }

    static bool SameKey(const Row& a, const Row& b, std::size_t order)
    {
        if (order != 0 && (a.blankValue || b.blankValue))
            return a.blankValue == b.blankValue && (order == 1 || a.name == b.name);
        const DbfSeekKey x = KeyOf(a, order), y = KeyOf(b, order);
        return x.numeric ? x.number == y.number : x.text == y.text;
    }

    /// Every live row is found in every order at the lowest live row with its key, and every order
    /// counts the live rows.
    void ExpectEveryOrderFindsEveryRow(TableHandle table, const std::vector<OrderHandle>& orders,
                                       const std::vector<Row>& rows, const char* when)
    {
        const auto live = static_cast<std::int32_t>(
            std::count_if(rows.begin(), rows.end(), [](const Row& r) { return !r.deleted; }));
        for (std::size_t o = 0; o < orders.size(); ++o) {
            EXPECT_EQ(DbfOrderKeyCount(orders[o]), live) << when << ", " << kOrders[o].expression;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // What a missing number gives in a text key is not this test's matter.
                if (rows[i].deleted || (o == 2 && rows[i].blankValue))
                    continue;
                std::int32_t lowest = static_cast<std::int32_t>(i);
                for (std::size_t j = 0; j < i; ++j)
                    if (!rows[j].deleted && SameKey(rows[j], rows[i], o)) {
                        lowest = static_cast<std::int32_t>(j);
                        break;
                    }
                bool out = false;
                EXPECT_EQ(DbfFindKeyRecord(table, orders[o], KeyOf(rows[i], o), out), lowest)
                    << when << ", " << kOrders[o].expression << ", row " << i;
                EXPECT_FALSE(out);
            }
        }
    }
};

// Rows are appended, blanked, deleted, recalled, and given new keys column by column or as a whole
// record, with three orders open; a row's key is changed back and forth before it is left.
TEST_F(Upkeep, EveryOpenOrderFindsEveryChangedRowBeforeAndAfterReopening)
{
    const TableHandle table = MakeTable("Upkeep Table.dbf", {});
    std::vector<OrderHandle> orders;
    for (const OrderKey& key : kOrders)
        orders.push_back(DbfCreateOrderWorker(Path(key.file), key.expression, table));
    ASSERT_TRUE(std::all_of(orders.begin(), orders.end(), [](OrderHandle o) { return bool(o); }))
        << ErrCodeText();
    DbfSelectOrder(table, orders[2]);

    std::mt19937 random(20261230);
    const char* names[] = {"alpha", "Alpha", "BETA", "beta", "gamma", "DELTA", "", "Zeta"};
    const auto randomName = [&] { return Padded(names[random() % std::size(names)], kNameWidth); };
    const auto randomValue = [&] { return static_cast<double>(static_cast<int>(random() % 40) - 20) / 4; };
    std::vector<Row> rows;
    bool out = false;
    for (int step = 0; step < 3000; ++step) {
        const unsigned what = rows.size() < 20 ? 0 : random() % 8;
        if (what == 0) {
            ASSERT_GE(DbfAppendBlank(table), 0) << ErrCodeText();
            rows.push_back({Padded("", kNameWidth), 0, false, true});
            if (random() % 4 != 0) { // now and then a row stays blank
                rows.back() = {randomName(), randomValue(), false, false};
                DbfPutFieldText(Field(table, 0), rows.back().name);
                DbfValue value;
                value.number = rows.back().value;
                DbfPutValue(Field(table, 1), value);
            }
            continue;
        }
        const auto at = static_cast<std::int32_t>(random() % rows.size());
        Row& row = rows[static_cast<std::size_t>(at)];
        ASSERT_EQ(DbfGoto(table, at, out), at);
        switch (what) {
        case 1:
            row.name = randomName();
            ASSERT_EQ(DbfPutFieldText(Field(table, 0), "changed"), 1);
            ASSERT_EQ(DbfPutFieldText(Field(table, 0), row.name), 1);
            break;
        case 2: {
            row.value = randomValue();
            row.blankValue = false;
            DbfValue value;
            value.number = row.value;
            ASSERT_EQ(DbfPutValue(Field(table, 1), value), 1);
            break;
        }
        case 3: {
            row.name = randomName();
            row.value = randomValue();
            row.blankValue = false;
            const std::string bytes = row.name + ValueText(row.value);
            ASSERT_EQ(DbfPutRecord(table, bytes.data(), static_cast<int>(bytes.size())), 1);
            break;
        }
        case 4:
            row = {Padded("", kNameWidth), 0, row.deleted, true};
            ASSERT_EQ(DbfBlankRecord(table), 1);
            break;
        case 5:
        case 6:
            row.deleted = true;
            ASSERT_EQ(DbfSetDeleted(table, true), 1);
            break;
        default:
            row.deleted = false;
            ASSERT_EQ(DbfSetDeleted(table, false), 0);
            break;
        }
        if (step % 1000 == 999)
            ExpectEveryOrderFindsEveryRow(table, orders, rows, "while changing");
    }
    ExpectEveryOrderFindsEveryRow(table, orders, rows, "after changing");
    ASSERT_EQ(DbfCloseTable(table), 0) << ErrCodeText();

    std::uint16_t columns = 0;
    const TableHandle again = DbfOpenTable(kFile, Path("Upkeep Table.dbf"), true, columns);
    ASSERT_TRUE(again) << ErrCodeText();
    orders.clear();
    for (const OrderKey& key : kOrders) {
        bool stale = true;
        orders.push_back(DbfOpenOrder(again, Path(key.file), stale));
        EXPECT_FALSE(stale) << key.file;
    }
    ExpectEveryOrderFindsEveryRow(again, orders, rows, "after reopening");
    ASSERT_EQ(DbfReindexWorker(again), 1);
    ExpectEveryOrderFindsEveryRow(again, orders, rows, "after reindexing");
}

} // namespace
