// Selecting by pointing on the sample cities: a click selects the city under the pointer with its
// linked row, the keys add, toggle and remove, and every gesture is one undoable change.
#include "db/access.h"
#include "db/fields.h"
#include "db/selextent.h"
#include "display/prefs.h"
#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "select/highlight.h"
#include "select/pick.h"
#include "selfixture.h"
#include "testsupport/ui.h"

#include <QListWidget>
#include <QPushButton>
#include <array>
#include <cmath>
#include <cstring>

namespace {

class Pick : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        cities = OpenLinked("us_cities");
        active = ActiveList({cities});
    }
    void TearDown() override
    {
        DlgListFree(active);
        SelTest::TearDown();
    }

    /// A click at longitude / latitude with the keys held.
    void Click(double lon, double lat, std::uint16_t keys = 0)
    {
        SelToolState state;
        state.layers = active;
        state.keys = keys;
        state.point = {static_cast<std::int32_t>(lon * 1e6), static_cast<std::int32_t>(lat * 1e6)};
        EXPECT_EQ(SelFinishSelectTool(*db_, state, SelGesture::Point), 1);
    }

    std::string Name(FeatureHandle h)
    {
        std::array<std::uint8_t, 256> text{};
        const FieldId name = DbFindField(*db_, LyrHandleLayer(*db_, h), "NAME");
        if (DbGetValue(*db_, h, name, text, static_cast<std::int32_t>(ValueType::Text)) != 0)
            return "?";
        std::string s(reinterpret_cast<const char*>(text.data()));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }

    std::vector<std::string> SelectedNames()
    {
        std::vector<std::string> names;
        for (FeatureHandle h : Selected(cities))
            names.push_back(Name(h));
        return names;
    }

    LayerId cities;
    DlgListHandle active;
};

TEST_F(Pick, AClickSelectsDenverWithItsRowAndIsUndone)
{
    Click(-104.99, 39.74);
    const auto chosen = Selected(cities);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(Name(chosen[0]), "Denver");
    const FeatureHandle row = DbLinkedRecord(*db_, chosen[0]);
    ASSERT_TRUE(row.Valid());
    EXPECT_TRUE(IsSelected(row));
    // A replacing click is announced per layer, then as the one feature now selected.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().code, Code(AppEvent::FeatureSelected));
    EXPECT_EQ(events.back().p1, chosen[0].value);
    EXPECT_EQ(events.back().p2, 1);
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::SelectionChange);

    events.clear();
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_TRUE(Selected(cities).empty());
    EXPECT_FALSE(IsSelected(row));
    EXPECT_EQ(Codes(), std::vector<std::uint16_t>{Code(AppEvent::SelectionOfListChanged)});
    EXPECT_EQ(UndoRun(UndoOp::Redo), 0);
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Denver"});
    EXPECT_TRUE(IsSelected(row));
}

TEST_F(Pick, ShiftAddsCtrlTogglesAndCtrlShiftRemoves)
{
    Click(-104.99, 39.74);
    events.clear();
    Click(-87.752, 41.832, kSelKeyAdd); // Chicago
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Chicago", "Denver"}));
    // An added feature is shown alone: one event, no layer announcements.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, Code(AppEvent::FeatureSelected));
    EXPECT_EQ(events[0].p2, 1);

    events.clear();
    Click(-104.99, 39.74, kSelKeyToggle);
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Chicago"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].p2, 0);
    Click(-104.99, 39.74, kSelKeyToggle);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Chicago", "Denver"}));
    Click(-87.752, 41.832, kSelKeyRemove);
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Denver"});
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Chicago", "Denver"}));
    EXPECT_EQ(UndoRun(UndoOp::Redo), 0);
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Denver"});
}

TEST_F(Pick, AClickOnEmptyMapClearsWithoutAnError)
{
    Click(-104.99, 39.74);
    events.clear();
    boxes.clear();
    Click(-140.0, 30.0); // the Pacific
    EXPECT_TRUE(Selected(cities).empty());
    EXPECT_EQ(ErrCode(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Codes(), std::vector<std::uint16_t>{Code(AppEvent::SelectionOfListChanged)});
    // A toggle click on empty map restores silently and leaves the selection as it was.
    Click(-104.99, 39.74);
    Click(-140.0, 30.0, kSelKeyToggle);
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Denver"});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Pick, TiesAskTheUserAndCancelRestores)
{
    // Two candidates at exactly the same distance: the user is asked.
    std::vector<SelCandidate> tied;
    const auto all = Records(cities);
    tied.push_back({all[0], 5.0});
    tied.push_back({all[1], 5.0});
    int index = -1;
    EXPECT_EQ(SelPickAmong(*db_, tied, index), 0);
    tied[1].distance = 6.0;
    EXPECT_EQ(SelPickAmong(*db_, tied, index), 1);
    EXPECT_EQ(index, 0);

    std::vector<std::vector<std::string>> asked;
    const SelChooser previous = SelSetChooser([&](const std::vector<std::string>& rows) {
        asked.push_back(rows);
        return asked.size() == 1 ? 0 : -1; // the first Denver, then Cancel
    });
    // A second copy of the cities puts two Denvers under the pointer at the same distance.
    const LayerId copy = OpenLinked("us_cities", "more_cities");
    LyrListAddRow(*db_, active, copy);
    DlgListRowState(active, 1, DlgRowOp::Select);
    Click(-104.99, 39.74);
    auto chosen = [&] {
        std::vector<FeatureHandle> both = Selected(cities), more = Selected(copy);
        both.insert(both.end(), more.begin(), more.end());
        return both;
    };
    ASSERT_EQ(chosen().size(), 1u);
    const FeatureHandle denver = chosen()[0];
    Click(-87.752, 41.832); // Cancel: Denver stays, Chicago is not taken
    SelSetChooser(previous);
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_GE(asked[0].size(), 2u);
    EXPECT_NE(asked[0][0].find(" - Denver ("), std::string::npos) << asked[0][0];
    EXPECT_NE(asked[0][1].find(" - Denver ("), std::string::npos) << asked[0][1];
    EXPECT_EQ(chosen(), std::vector<FeatureHandle>{denver}); // Cancel restored it
    EXPECT_TRUE(boxes.empty());

    // The dialog itself: the candidates listed, the first marked, OK takes the one marked.
    int rows = 0;
    TestWhenShown dialog("SelectFeature", [&](QWidget& window) {
        auto* list = TestFindChild<QListWidget>(window, "Candidates");
        rows = list->count();
        list->setCurrentRow(1);
        TestGrab(window).save(TAVOR_SYSTEM_DIR "/../../tests/select_pick.png");
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
    });
    Click(-87.752, 41.832);
    ASSERT_TRUE(dialog.Fired());
    EXPECT_GE(rows, 2);
    EXPECT_EQ(chosen().size(), 1u);
}

TEST_F(Pick, CirclesAreThirtyGonsWiderThanTallInLatitudeLongitude)
{
    const ShapeList c = SelCirclePolygon({-105000000, 40000000}, 100.0);
    ASSERT_EQ(c.cells.size(), 31u);
    EXPECT_EQ(c.cells[0].y, kSelCirclePoints);
    MapRect r = kEmptyRect;
    CrdRectAddPoints(r, std::span(c.cells).subspan(1));
    EXPECT_GT(r.xmax - r.xmin, r.ymax - r.ymin);
    // Each point at 12 degrees from the last, the x and y radii those of 100 miles at the centre.
    const UnitFactors f = CrdDistanceToUnits(100.0, {-105000000, 40000000});
    for (int i = 0; i < kSelCirclePoints; ++i) {
        const double a = 12.0 * i * M_PI / 180.0;
        EXPECT_NEAR(c.cells[1 + i].x, -105000000 + f.fx * std::cos(a), 1.0) << i;
        EXPECT_NEAR(c.cells[1 + i].y, 40000000 + f.fy * std::sin(a), 1.0) << i;
    }
    // Near the pole a wide circle reaches past the coordinates: it stops at their edge.
    const ShapeList polar = SelCirclePolygon({0, 89999000}, 5000.0);
    for (int i = 0; i < kSelCirclePoints; ++i)
        EXPECT_EQ(polar.cells[1 + i].x >= 0, std::cos(12.0 * i * M_PI / 180.0) >= -1e-12) << i;
    // A circle of 30 miles about Denver selects Denver and Boulder, not Colorado Springs.
    SelToolState state;
    state.layers = active;
    state.point = {-104985962, 39741134};
    state.radius = 30;
    SelFinishSelectTool(*db_, state, SelGesture::Circle);
    const auto names = SelectedNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Denver"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Colorado Springs"), names.end());
}

// Counting the selection between a circle selection and the selection extent must leave nothing
// behind that the extent's own walk sees: the extent is the one of the selected cities.
TEST_F(Pick, CountingTheSelectionLeavesTheExtentWhole)
{
    SelToolState state;
    state.layers = active;
    state.point = {-104985962, 39741134};
    state.radius = 30;
    ASSERT_EQ(SelFinishSelectTool(*db_, state, SelGesture::Circle), 1);
    const std::int32_t selected = static_cast<std::int32_t>(Selected(cities).size());
    ASSERT_GE(selected, 2);
    MapRect before;
    ASSERT_EQ(DbSelectionExtent(*db_, before), 1) << PendingText();

    const LayerId table = LyrGetLinked(*db_, cities);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(FlgCountLayer(*db_, cities, SelectionFlag, SelectionFlag), selected);
        EXPECT_EQ(FlgCountLayer(*db_, table, SelectionFlag, SelectionFlag), selected);
        EXPECT_EQ(FlgCountRecords(*db_, active, SelectionFlag, SelectionFlag, kCountStopFirst), 1);
        EXPECT_EQ(FlgCountRecords(*db_, active, SelectionFlag, SelectionFlag, 0), selected);
        // No edit layer, or one that has gone: the count fails, and only the count.
        EXPECT_LT(FlgCountLayer(*db_, kNoLayer, SelectionFlag, SelectionFlag), 1);
        EXPECT_LT(FlgCountLayer(*db_, LayerId{99}, SelectionFlag, SelectionFlag), 1);
        MapRect after;
        EXPECT_EQ(DbSelectionExtent(*db_, after), 1) << PendingText();
        EXPECT_EQ(after, before);
    }
}

} // namespace
