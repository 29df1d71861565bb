// The active-layer dialog over copies of the counties and the states, driven with real mouse
// clicks and keys: a click makes one layer active, a Ctrl+click adds one, the arrows and Enter
// choose one, Cancel changes nothing.
#include "db/files.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "testsupport/mapdb.h"
#include "testsupport/ui.h"
#include "tools/framework.h"
#include "tools/layerpick.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each test starts from a fixture that copies two sample layers into the test directory, opens
// them, hands the database to the tools through a ToolHost and builds the choice with
// LpickRefresh. The tests then change that choice, either directly with LpickAddLayers and
// LpickRemoveLayers or by running the dialog, and read the result back from LpickChoice. The
// choice and the host live outside the fixture, so SetUp resets the choice before use and TearDown
// clears both.
class ActiveLayerDialog : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        for (const char* name : {"us_counties", "us_states"}) {
            for (const char* ext : {".zgx", ".zgr", ".zgi"})
                fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/") + name + ext,
                              dir_ / (std::string(name) + ext));
            const FileHandle file = DbOpenFile(*db_, (dir_ / (std::string(name) + ".zgx")).string(), 1);
            ASSERT_TRUE(file.Valid());
            layers_.push_back(LyrFileLayer(*db_, file.value));
        }
        ToolHost host;
        host.database = [this] { return db_.get(); };
        ToolSetHost(host);
        LpickReset();
        ASSERT_EQ(LpickRefresh(), 1);
        // The tests index by this order: layers_[0] is the counties and row 0 of the dialog's
        // list, layers_[1] the states and row 1.
        ASSERT_EQ(LpickChoice().layers, layers_);
    }
    void TearDown() override
    {
        // The host goes first, because its lambda reaches into db_, which belongs to the base
        // fixture.
        ToolSetHost({});
        LpickReset();
        MapDbTest::TearDown();
    }

    /// Runs the dialog and clicks the row with the modifiers (row -1: presses Cancel).
    bool ClickRow(int row, Qt::KeyboardModifiers modifiers)
    {
        // The input has to be set up before LpickRunDialog, which returns only when the dialog is
        // done.
        TestWhenShown shown("ActiveLayer", [row, modifiers](QWidget& window) {
            if (row < 0) {
                if (auto* cancel = TestFindChild<QPushButton>(window, "Cancel"))
                    TestClick(*cancel);
                return;
            }
            auto* list = TestFindChild<QListWidget>(window, "Layers");
            ASSERT_NE(list, nullptr);
            ASSERT_GT(list->count(), row);
            const QRect rect = list->visualItemRect(list->item(row));
            // List items are not widgets, so the click goes to the viewport, in whose coordinates
            // visualItemRect answers.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
        });
        const bool changed = LpickRunDialog();
        EXPECT_TRUE(shown.Fired());
        return changed;
    }

    std::vector<LayerId> layers_;
};

TEST_F(ActiveLayerDialog, AnAddedLayerJoinsTheChoiceAndClosingOneOfTwoLeavesTheOther)
{
    // A reference, so the changes made by the later Lpick calls show through c.
    ActiveLayerChoice& c = LpickChoice();
    ASSERT_EQ(c.choice, kLpickOne);
    ASSERT_EQ(c.first, layers_[0]);
    LpickAddLayers({layers_[1]});
    EXPECT_EQ(c.choice, kLpickSeveral);
    std::string first, second;
    LpickLabelTexts(first, second);
    EXPECT_EQ(second.substr(0, 1), "*") << first << " / " << second;

    LpickRemoveLayers({layers_[0]});
    // SetUp keeps only the layer ids, so the file number is looked up from the layer while its
    // file is still open.
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, FileHandle{LyrGetFileNo(*db_, layers_[0])}, kCloseNoWrite)));
    ASSERT_EQ(LpickRefresh(), 1);
    EXPECT_EQ(c.choice, kLpickOne);
    EXPECT_EQ(c.first, layers_[1]);
    LpickLabelTexts(first, second);
    EXPECT_EQ(second.find('*'), std::string::npos);
}

TEST_F(ActiveLayerDialog, AClickMakesOneLayerActiveAndACtrlClickAddsOne)
{
    const ActiveLayerChoice& c = LpickChoice();
    ASSERT_EQ(c.choice, kLpickOne);
    EXPECT_EQ(c.first, layers_[0]);
    EXPECT_TRUE(ClickRow(1, Qt::NoModifier));
    EXPECT_EQ(c.choice, kLpickOne);
    EXPECT_EQ(c.first, layers_[1]);
    // The choice carries over from one run of the dialog to the next: row 1 is still active from
    // the click before, and Ctrl adds row 0 to it.
    EXPECT_TRUE(ClickRow(0, Qt::ControlModifier));
    EXPECT_EQ(c.choice, kLpickSeveral);
    EXPECT_EQ(c.marked, (std::vector<bool>{true, true}));
    // A Ctrl+click on an active row makes it inactive again.
    EXPECT_TRUE(ClickRow(1, Qt::ControlModifier));
    EXPECT_EQ(c.choice, kLpickOne);
    EXPECT_EQ(c.first, layers_[0]);
}

// The keys browse: an arrow moves the mark without closing the dialog, and Enter (OK) applies it.
TEST_F(ActiveLayerDialog, TheArrowsMoveTheMarkAndEnterAppliesIt)
{
    bool stayed = false;
    TestWhenShown shown("ActiveLayer", [&stayed](QWidget& window) {
        auto* list = TestFindChild<QListWidget>(window, "Layers");
        ASSERT_NE(list, nullptr);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        // Visibility is sampled between the two keys, since Return closes the dialog.
        stayed = window.isVisible();
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_TRUE(LpickRunDialog());
    EXPECT_TRUE(shown.Fired());
    EXPECT_TRUE(stayed) << "an arrow key closed the dialog";
    EXPECT_EQ(LpickChoice().choice, kLpickOne);
    EXPECT_EQ(LpickChoice().first, layers_[1]);
}

TEST_F(ActiveLayerDialog, CancelLeavesTheChoice)
{
    EXPECT_FALSE(ClickRow(-1, Qt::NoModifier));
    EXPECT_EQ(LpickChoice().choice, kLpickOne);
    EXPECT_EQ(LpickChoice().first, layers_[0]);
}

} // namespace
