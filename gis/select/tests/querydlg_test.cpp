// The select-by-value and select-by-layer dialogs driven as the user drives them, on the sample
// counties; the counts are GDAL's (ogrinfo on the source shapefile).
#include "project/blocktable.h"
#include "select/dialogs.h"
#include "select/query.h"
#include "selfixture.h"
#include "shell/dlgrunner.h"
#include "testsupport/ui.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

class QueryDialogs : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        SelRegisterDialogs();
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables({}));
        DlgSetSettingsTable(WksMapBlockTable());
        counties = OpenLinked("us_counties");
    }
    void TearDown() override
    {
        DlgSetSettingsTable(nullptr);
        WksFreeBlockTables();
        SelTest::TearDown();
    }

    LayerId counties;
};

TEST_F(QueryDialogs, TheValueDialogSelectsAndRemembersItsQuery)
{
    bool stayedOnRefusal = false;
    TestWhenShown dialog("SelectByValue", [&](QWidget& window) {
        TestClick(*TestFindChild<QRadioButton>(window, "QueryType2"));
        TestType(*TestFindChild<QLineEdit>(window, "Expression"), "UNEMP > 10 .and.");
        TestClick(*TestFindChild<QPushButton>(window, "OK")); // not a valid query: the dialog stays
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
    EXPECT_EQ(Selected(counties).size(), 31u);
}

TEST_F(QueryDialogs, TheLayerDialogClearsTheMarkedLayers)
{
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
