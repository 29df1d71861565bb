// The select-by-location dialogs' settings exchange and checks over the sample layers.
#include "db/access.h"
#include "db/fields.h"
#include "messages/select.h"
#include "project/blocktable.h"
#include "qel/message.h"
#include "select/locdialogs.h"
#include "selfixture.h"
#include "shell/dlgrunner.h"
#include "sys/units.h"
#include "testsupport/ui.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Most tests fill the show* fields of state by hand and call the Loc functions directly, with no
// window; only the last one opens a dialog. state.showTested lists the layers to select from, and
// the states layer is the reference they are compared with.
class LocDialogsTest : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        states = OpenLinked("us_states");
        cities = OpenLinked("us_cities");
        state.showTested = LyrListCreate(*db_, LayerId{}, 1007);
        state.reference = state.showReference = states.value;
    }
    void TearDown() override
    {
        // Freed before the base TearDown, the reverse of SetUp, where the list is built on the
        // database the base has opened.
        DlgListFree(state.showTested);
        SelTest::TearDown();
    }

    LayerId states, cities;
    LocDialogState state;
};

TEST_F(LocDialogsTest, ARefusedRunKeepsEveryRowOfTheTestedList)
{
    // Taken before the refused runs because an accepted run drops the unmarked rows.
    const int rows = DlgListCounts(state.showTested)->rows;
    DlgListRowState(state.showTested, 0, DlgRowOp::ClearAll);
    EXPECT_FALSE(LocAcceptRun(*db_, state)); // nothing marked
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], MsgText(kMsgLocNoLayers));
    const int citiesRow = LyrListFindLayer(*db_, state.showTested, cities, 0);
    DlgListRowState(state.showTested, citiesRow, DlgRowOp::Select);
    state.showReferenceSelected = 1;
    // With cities marked the first check passes, so this refusal comes from the limit to selected
    // reference features.
    EXPECT_FALSE(LocAcceptRun(*db_, state)); // the states have no selection
    EXPECT_EQ(boxes.back(), MsgText(kMsgSelNoSelection));
    EXPECT_EQ(DlgListCounts(state.showTested)->rows, rows);

    // One selected state is enough to lift the refusal; nothing else changes between the two
    // calls.
    FlgChangeRecord(*db_, Records(states)[3], 0, SelectionFlag);
    EXPECT_TRUE(LocAcceptRun(*db_, state));
    ASSERT_EQ(DlgListCounts(state.showTested)->rows, 1); // only the marked row stays
    // Cities now sits at row 0, so a row number found before an accepted run, such as citiesRow,
    // no longer holds.
    EXPECT_EQ(LyrListItemLayer(*db_, state.showTested, 0), cities);
}

TEST_F(LocDialogsTest, ABlockNeverRunStartsFromDefaultsAndAUsedOneIsKept)
{
    LocDialogState fresh; // all zero, as a new project's block holds it
    fresh.reference = 0;
    fresh.nearSense = 0;
    LocDefaultSettings(fresh);
    EXPECT_EQ(fresh.nearSense, 1);
    EXPECT_EQ(fresh.insidePercent, 50);
    fresh.insidePercent = 0;
    fresh.nearSense = 0;
    // With a tested list present, zeros count as settings already made: the second call must not
    // put back 1 and 50. The handle is borrowed from the fixture, which frees it.
    fresh.tested = state.showTested;
    LocDefaultSettings(fresh);
    EXPECT_EQ(fresh.nearSense, 0);
    EXPECT_EQ(fresh.insidePercent, 0);
}

TEST_F(LocDialogsTest, NearStoresItsDistanceAndThePercentagesStayApart)
{
    LocLoadControls(state, LocMode::Near);
    state.showBeyond = 1;
    state.showBeyondDistance = 0;
    // The sense is stored inverted, showBeyond 1 giving nearSense 0, and a shown distance of 0 is
    // raised to kLocLeastDistance.
    LocStoreControls(state, LocMode::Near);
    EXPECT_EQ(state.nearSense, 0);
    EXPECT_EQ(state.nearDistance, kLocLeastDistance);

    state.showPercent = 40;
    state.showPoints = 1; // the overlap test
    // One percent control serves several modes, and the mode picks the stored field: 40 goes to
    // insidePercent alone, so loading Outside shows 0 again.
    LocStoreControls(state, LocMode::Inside);
    EXPECT_EQ(state.insidePercent, 40);
    EXPECT_EQ(state.outsidePercent, 0);
    EXPECT_EQ(state.pointTest, 0);
    LocLoadControls(state, LocMode::Outside);
    EXPECT_EQ(state.showPercent, 0);
    EXPECT_EQ(LocSettingsOf(state).reference, states); // shared by every dialog
}

TEST_F(LocDialogsTest, InsideColoradoLieFifteenCities)
{
    const int row = LyrListFindLayer(*db_, state.showTested, cities, 0);
    DlgListRowState(state.showTested, 0, DlgRowOp::ClearAll);
    DlgListRowState(state.showTested, row, DlgRowOp::Select);
    const auto all = Records(states);
    const FieldId name = DbFindField(*db_, states, "NAME");
    for (FeatureHandle h : all) {
        std::array<std::uint8_t, 64> text{};
        // A failed read skips the record, and the buffer is zeroed afresh for each one, so no
        // earlier name can match.
        if (DbGetValue(*db_, h, name, text, 9) == 0 &&
            std::string(reinterpret_cast<char*>(text.data())) == "Colorado")
            FlgChangeRecord(*db_, h, 0, SelectionFlag);
    }
    state.showReferenceSelected = 1;
    state.showPoints = 0; // the representative-point test
    // This also stops the test if no state was named Colorado, since a run limited to selected
    // features is refused without any.
    ASSERT_TRUE(LocAcceptRun(*db_, state));
    LocStoreControls(state, LocMode::Inside);
    ASSERT_EQ(LocSelectRun(*db_, LocSettingsOf(state), LocMode::Inside), 0) << PendingText();
    EXPECT_EQ(Selected(cities).size(), 15u);
}

/// The unit stands right beside each distance it measures, on the distance's own row.
TEST_F(LocDialogsTest, NearShowsTheUnitBesideEachDistance)
{
    WksFreeBlockTables();
    ASSERT_TRUE(WksBuildBlockTables({}));
    DlgSetSettingsTable(WksMapBlockTable());
    LocRegisterDialogs();
    UnitSetUnit(kUnitDistance, 1000.0, "km", "%.3f");
    const QString unit = QStringLiteral("km");
    TestWhenShown shown(QStringLiteral("SelectNear"), [&](QWidget& window) {
        for (const char* pair : {"WithinDistance:Unit", "BeyondDistance:BeyondUnit"}) {
            // The first name is the distance field, the second its unit label.
            const QStringList names = QString::fromLatin1(pair).split(':');
            auto* field = TestFindChild<QDoubleSpinBox>(window, names[0]);
            auto* label = TestFindChild<QLabel>(window, names[1]);
            ASSERT_NE(field, nullptr) << pair;
            ASSERT_NE(label, nullptr) << pair;
            EXPECT_EQ(label->text(), unit) << pair;
            const QRect f = field->geometry(), l = label->geometry();
            EXPECT_TRUE(label->isVisible()) << pair;
            // For a field 24 pixels high the centres may differ by at most 11.
            EXPECT_LT(std::abs(l.center().y() - f.center().y()), f.height() / 2) << pair;
            EXPECT_GE(l.left(), f.right()) << pair;
            // QRect::right() is the last column inside the field, so a touching label gives 1;
            // with an M 12 pixels wide the difference may reach 23.
            EXPECT_LT(l.left() - f.right(), 2 * window.fontMetrics().horizontalAdvance(QLatin1Char('M')))
                << pair;
        }
        TestClick(*TestFindChild<QPushButton>(window, QStringLiteral("Cancel")));
    });
    SelRunLocNDialog(*db_);
    // Without this check, a dialog that never appeared would skip the expectations in the callback
    // unnoticed.
    EXPECT_TRUE(shown.Fired());
    UnitReset();
    // The dialogs let go of the table before it is freed.
    DlgSetSettingsTable(nullptr);
    WksFreeBlockTables();
}

} // namespace
