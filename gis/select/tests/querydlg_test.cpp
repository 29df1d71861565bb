// The select-by-value and select-by-layer dialogs driven as the user drives them, on the sample
// counties; the counts are GDAL's (ogrinfo on the source shapefile).
#include "db/access.h"
#include "db/fields.h"
#include "project/blocktable.h"
#include "select/dialogs.h"
#include "select/locdialogs.h"
#include "select/query.h"
#include "selfixture.h"
#include "shell/dlgrunner.h"
#include "testsupport/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <cstring>

namespace {

class QueryDialogs : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        SelRegisterDialogs();
        // Freed and built anew for each test, so a query remembered by one test is not shown in
        // the next.
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables({}));
        DlgSetSettingsTable(WksMapBlockTable());
        counties = OpenLinked("us_counties");
    }
    void TearDown() override
    {
        // The dialogs' settings point into the block table, so the pointer is taken away before
        // the tables are freed.
        DlgSetSettingsTable(nullptr);
        WksFreeBlockTables();
        SelTest::TearDown();
    }

    LayerId counties;
};

TEST_F(QueryDialogs, TheValueDialogSelectsAndRemembersItsQuery)
{
    bool stayedOnRefusal = false;
    // The actions are set up before the command is called, because the command returns only once
    // the dialog has been closed from inside them.
    TestWhenShown dialog("SelectByValue", [&](QWidget& window) {
        TestClick(*TestFindChild<QRadioButton>(window, "QueryType2"));
        TestType(*TestFindChild<QLineEdit>(window, "Expression"), "UNEMP > 10 .and.");
        TestClick(*TestFindChild<QPushButton>(window, "OK")); // not a valid query: the dialog stays
        // Pending events are handled first, so a dialog that was about to close would no longer be
        // visible at the check.
        QCoreApplication::processEvents();
        stayedOnRefusal = window.isVisible();
        TestType(*TestFindChild<QLineEdit>(window, "Expression"), "UNEMP > 10");
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
    });
    EXPECT_EQ(SelByValueCommand(*db_), 0);
    ASSERT_TRUE(dialog.Fired());
    EXPECT_TRUE(stayedOnRefusal);
    EXPECT_EQ(Selected(counties).size(), 981u);

    // The next opening shows the query of the last run; a name query replaces the selection.
    QString remembered;
    TestWhenShown again("SelectByValue", [&](QWidget& window) {
        // Read before anything is clicked, so the text is what the dialog itself put there from
        // the last run.
        remembered = TestFindChild<QLineEdit>(window, "Expression")->text();
        TestClick(*TestFindChild<QRadioButton>(window, "QueryType0"));
        auto* field = TestFindChild<QComboBox>(window, "Field");
        TestChoose(*field, field->findText("NAME"));
        TestType(*TestFindChild<QLineEdit>(window, "Value"), "Washington");
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
    });
    EXPECT_EQ(SelByValueCommand(*db_), 0);
    ASSERT_TRUE(again.Fired());
    EXPECT_EQ(remembered, "UNEMP > 10");
    // Exactly 31, the count for the name alone: had the query been added to the 981 or taken
    // within them, the number would differ.
    EXPECT_EQ(Selected(counties).size(), 31u);
}

TEST_F(QueryDialogs, WithNoLayerMarkedTheKindsOfQueryAndTheModesAreDisabled)
{
    bool kindsOff = false, modesOff = false;
    TestWhenShown dialog("SelectByValue", [&](QWidget& window) {
        auto* layers = TestFindChild<QListWidget>(window, "Layers");
        layers->clearSelection();
        QCoreApplication::processEvents();
        kindsOff = !TestFindChild<QWidget>(window, "QueryType")->isEnabled();
        modesOff = !TestFindChild<QWidget>(window, "Mode")->isEnabled();
        // The dialog has to be closed on every path, or the command would not return.
        TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
    });
    SelByValueCommand(*db_);
    ASSERT_TRUE(dialog.Fired());
    // Both flags start as false, so actions that never ran cannot pass for disabled controls.
    EXPECT_TRUE(kindsOff);
    EXPECT_TRUE(modesOff);
}

TEST_F(QueryDialogs, TheLayerDialogClearsTheMarkedLayers)
{
    // Every county is selected first, so the empty result can only come from the Clear action.
    for (FeatureHandle h : Records(counties))
        FlgChangeRecord(*db_, h, 0, SelectionFlag);
    TestWhenShown dialog("SelectByLayer", [&](QWidget& window) {
        TestClick(*TestFindChild<QRadioButton>(window, "Action2"));
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
    });
    EXPECT_EQ(SelByLayerCommand(*db_), 1);
    ASSERT_TRUE(dialog.Fired());
    EXPECT_TRUE(Selected(counties).empty());
}

} // namespace

namespace {

TEST_F(QueryDialogs, AScriptRunsTheRememberedQueryWithoutTheDialog)
{
    {
        // The lock lives in a block of its own so that it is released before the command needs the
        // same settings.
        const DlgSettingsLock settings(kSelValueDialog);
        ASSERT_TRUE(settings);
        auto* s = static_cast<SelValueState*>(settings.Data());
        s->query = static_cast<std::int16_t>(QueryType::Expression);
        std::strcpy(s->expression, "UNEMP > 10");
    }
    // With this test answering true the command takes the script's path and runs the stored
    // record, so no window has to be driven.
    DlgSetScriptDialogTest([] { return true; });
    EXPECT_EQ(SelByValueCommand(*db_), 0);
    // The function set above would outlast the test and affect later ones. The check before it is
    // an EXPECT, which does not return, so this line is reached even when the command fails.
    DlgSetScriptDialogTest({});
    EXPECT_EQ(Selected(counties).size(), 981u);
}

TEST_F(QueryDialogs, TheInsideDialogSelectsTheCitiesOfTheSelectedState)
{
    const LayerId states = OpenLinked("us_states");
    const LayerId cities = OpenLinked("us_cities");
    const FieldId name = DbFindField(*db_, states, "NAME");
    for (FeatureHandle h : Records(states)) {
        // Zeroed for each record, so a name shorter than the buffer ends in a null and nothing is
        // left from the record before.
        std::array<std::uint8_t, 64> text{};
        if (DbGetValue(*db_, h, name, text, 9) == 0 &&
            std::string(reinterpret_cast<char*>(text.data())) == "Ohio")
            FlgChangeRecord(*db_, h, 0, SelectionFlag);
    }
    TestWhenShown dialog("SelectInside", [&](QWidget& window) {
        auto* tested = TestFindChild<QListWidget>(window, "Tested");
        // Rows may be marked already when the dialog opens; only the cities are to be tested.
        tested->clearSelection();
        const auto found = tested->findItems("US_CITIES:us_cities", Qt::MatchExactly);
        if (found.size() != 1) {
            // An ASSERT would leave the actions with the dialog still open, so the failure is
            // noted and Cancel pressed instead.
            ADD_FAILURE() << "no row of the cities";
            TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
            return;
        }
        found.front()->setSelected(true);
        auto* reference = TestFindChild<QComboBox>(window, "Reference");
        TestChoose(*reference, reference->findText("US_STATES:us_states"));
        // Limits the reference to the selected states, here Ohio alone; with all states the count
        // would take in cities elsewhere.
        TestClick(*TestFindChild<QCheckBox>(window, "ReferenceSelected"));
        TestClick(*TestFindChild<QCheckBox>(window, "Overlap")); // the point test
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
    });
    SelRunLocIDialog(*db_);
    ASSERT_TRUE(dialog.Fired());
    EXPECT_EQ(Selected(cities).size(), 14u);
}

} // namespace
