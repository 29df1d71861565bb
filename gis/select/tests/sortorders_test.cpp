// The sort orders dialog driven through its window: adding orders by expression, refusing
// duplicates and logical expressions, removing, and making the chosen order current.
#include "db/indexes.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "select/sortorders.h"
#include "selfixture.h"
#include "testsupport/ui.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <map>

namespace {

class SortOrders : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        states = OpenLinked("us_states");
        table = LyrGetLinked(*db_, states);
        tableFile = LyrPeek(*db_, table)->file->Handle();
    }

    /// The key expressions of the table's orders (the record order left out).
    std::vector<std::string> Orders()
    {
        std::vector<std::string> out;
        for (IndexId i = DbNextIndex(*db_, tableFile, 3, {}); i.value >= 0;
             i = DbNextIndex(*db_, tableFile, 3, i)) {
            IndexInfo info;
            if (i.Slot() != kIdxSlotOrder && DbGetIndexInfo(*db_, i, &info) == 0)
                out.push_back(info.name);
        }
        return out;
    }

    static void Add(QWidget& window, const QString& expression)
    {
        TestType(*TestFindChild<QLineEdit>(window, "Expression"), expression);
        QCoreApplication::processEvents(); // the edit's event enables Add
        TestClick(*TestFindChild<QPushButton>(window, "Add"));
    }
    static QStringList Rows(QWidget& window)
    {
        QStringList rows;
        auto* list = TestFindChild<QListWidget>(window, "Orders");
        for (int row = 0; row < list->count(); ++row)
            rows << list->item(row)->text();
        return rows;
    }

    LayerId states, table;
    FileHandle tableFile;
};

TEST_F(SortOrders, AnAddedOrderIsCreatedAndBecomesTheLayersOrder)
{
    const std::vector<std::string> before = Orders();
    QStringList shown;
    bool addEnabledWhenEmpty = true;
    TestWhenShown dialog("SortOrders", [&](QWidget& window) {
        addEnabledWhenEmpty = TestFindChild<QPushButton>(window, "Add")->isEnabled();
        Add(window, "fips+name");
        Add(window, "FIPS+NAME");   // the same again: refused, the dialog stays
        Add(window, "name");        // the geographic file's order on the name is there already
        Add(window, "FIPS = '08'"); // logical: refused with a message first
        shown = Rows(window);
        TestGrab(window).save(TAVOR_SYSTEM_DIR "/../../tests/select_sortorders.png");
        // OK adds what is typed first: with the refused expression still there it stays open.
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
        EXPECT_TRUE(window.isVisible());
        TestType(*TestFindChild<QLineEdit>(window, "Expression"), "");
        QCoreApplication::processEvents();
        auto* list = TestFindChild<QListWidget>(window, "Orders");
        list->setCurrentRow(list->count() - 1);
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
    });
    EXPECT_EQ(SortOrdersDialogOn(*db_, states), 1);
    ASSERT_TRUE(dialog.Fired());
    EXPECT_FALSE(addEnabledWhenEmpty);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QString("FIPS+NAME")), 1)
        << shown.join("|").toStdString();
    std::vector<std::string> expected = before;
    expected.push_back("FIPS+NAME");
    EXPECT_EQ(Orders(), expected);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), MsgText(kMsgSortBadType)), 2); // at Add and at OK
    // The new order, chosen when OK was pressed, is the layer's and its table's current order.
    const int current = LyrGetIndex(*db_, states);
    IndexInfo info;
    ASSERT_EQ(DbGetIndexInfo(*db_, IndexId{current}, &info), 0);
    EXPECT_EQ(info.name, "FIPS+NAME");
    EXPECT_EQ(LyrGetIndex(*db_, table), current);
}

TEST_F(SortOrders, AnOrderAddedAndRemovedAgainIsNotCreatedAndExistingOnesAreRemoved)
{
    ASSERT_GE(DbAddIndex(*db_, tableFile, "UPPER(NAME)").value, 0);
    const std::vector<std::string> before = Orders();
    TestWhenShown dialog("SortOrders", [&](QWidget& window) {
        Add(window, "FIPS+NAME");
        auto* list = TestFindChild<QListWidget>(window, "Orders");
        list->item(list->count() - 1)->setSelected(true);
        TestClick(*TestFindChild<QPushButton>(window, "Remove"));
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text() == "UPPER(NAME)")
                list->setCurrentRow(row);
        TestClick(*TestFindChild<QPushButton>(window, "Remove"));
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
    });
    SortOrdersDialogOn(*db_, states);
    ASSERT_TRUE(dialog.Fired());
    std::vector<std::string> expected = before;
    std::erase(expected, "UPPER(NAME)");
    EXPECT_EQ(Orders(), expected);
}

TEST_F(SortOrders, OnlyTheTablesOwnOrdersCanBeRemoved)
{
    ASSERT_GE(DbAddIndex(*db_, tableFile, "UPPER(NAME)").value, 0);
    std::map<std::string, bool> removable;
    bool focused = false;
    TestWhenShown dialog("SortOrders", [&](QWidget& window) {
        Add(window, "FIPS+NAME");
        focused = window.focusWidget() == TestFindChild<QLineEdit>(window, "Expression");
        auto* list = TestFindChild<QListWidget>(window, "Orders");
        for (int row = 0; row < list->count(); ++row) {
            list->setCurrentRow(row);
            QCoreApplication::processEvents();
            removable[list->item(row)->text().toStdString()] =
                TestFindChild<QPushButton>(window, "Remove")->isEnabled();
        }
        TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
    });
    SortOrdersDialogOn(*db_, states);
    ASSERT_TRUE(dialog.Fired());
    EXPECT_TRUE(focused); // typing goes on in the expression after Add
    // The table's own orders, added now or before, can go; the geographic file's indexes on its
    // key and names, and the table's key order, cannot.
    std::string shown;
    for (const auto& [text, can] : removable)
        shown += text + (can ? "+ " : "- ");
    const std::map<std::string, bool> expected{{"FIPS+NAME", true}, {"UPPER(NAME)", true},
                                               {"FIPS", false},     {"ID", false},
                                               {"Name", false},     {"Second Name", false}};
    EXPECT_EQ(removable, expected) << shown;
}

TEST_F(SortOrders, WithEverySlotTakenNothingCanBeAdded)
{
    const char* expressions[] = {"NAME",        "FIPS",        "NAME+FIPS", "FIPS+NAME",
                                 "UPPER(NAME)", "LOWER(NAME)", "TRIM(NAME)"};
    for (const char* e : expressions)
        DbAddIndex(*db_, tableFile, e);
    ASSERT_EQ(DbFreeIndexSlots(*db_, tableFile), 0);
    bool addEnabled = true, expressionEnabled = true;
    TestWhenShown dialog("SortOrders", [&](QWidget& window) {
        addEnabled = TestFindChild<QPushButton>(window, "Add")->isEnabled();
        expressionEnabled = TestFindChild<QLineEdit>(window, "Expression")->isEnabled();
        TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
    });
    EXPECT_EQ(SortOrdersDialogOn(*db_, states), 0);
    EXPECT_FALSE(addEnabled);
    EXPECT_FALSE(expressionEnabled);
}

} // namespace
