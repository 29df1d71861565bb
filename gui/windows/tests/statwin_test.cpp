// The statistics window over a copy of the county table: totals of the selected records that follow
// single changes, whatever order or repetition the notifications come in, and match a recount.
#include "db/access.h"
#include "db/files.h"
#include "db/values.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "platform/event.h"
#include "platform/grid.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "testsupport/mapdb.h"
#include "testsupport/ui.h"
#include "windows/statwin.h"
#include "windows/tablewin.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Opens a statistics window on the only layer of a fresh database and keeps a pointer to its
// state, so tests can compare the accumulators and the grid's text with values read straight from
// the records. Tests change flags or fields in the database first and then send the matching event
// to the window themselves. That lets them repeat an event or send one that changes nothing. Each
// test starts with UNEMP as the single accumulator and no record selected.
class StatWindowTest : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        UndoReset();
        frame_ = WindowCreate({}, WindowClass{}, WindowPlacement{{0, 0, 900, 700}, false});
        file_ = DbOpenFile(*db_, CopySample("us_counties", {".dbf"}, "counties", ".dbf"), 1);
        ASSERT_TRUE(file_.Valid());
        layer_ = LyrFileLayer(*db_, file_.value);
        window_ = SwOpenStatWindow(layer_, false);
        ASSERT_TRUE(window_);
        state_ = SwState(window_);
        ASSERT_NE(state_, nullptr);
        ASSERT_EQ(state_->accumulators.size(), 1u); // UNEMP
    }

    // Takes things down in the reverse order of SetUp: the window, its frame, the undo state, and
    // the database last. From here on state_ must not be read.
    void TearDown() override
    {
        WindowDestroy(window_);
        WindowDestroy(frame_);
        UndoReset();
        MapDbTest::TearDown();
    }

    FeatureHandle Record(int n) const { return FeatureHandle{n}; }

    // Reads field 3, counted from zero, which is UNEMP. The value arrives as eight raw bytes, and
    // memcpy turns them into a double without alignment trouble.
    double Unemp(FeatureHandle record) const
    {
        std::uint8_t bytes[8];
        double value = 0;
        EXPECT_EQ(DbGetValue(*db_, record, FieldId::Of(file_.value, 3), bytes, 5), 0);
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    // The first mask is cleared and the second set, so the flag ends as asked whatever it was
    // before. The flag must change before the event goes out, so that the window finds the record
    // in its new state.
    void Select(FeatureHandle record, bool on)
    {
        FlgChangeRecord(*db_, record, SelectionFlag, on ? SelectionFlag : 0);
        EventSend(window_, EvtCode(AppEvent::FeatureSelected), record.value, on ? 1 : 0);
    }

    std::string Cell(std::int32_t column) const
    {
        GridCell cell;
        return GridCellText(GridHandle{state_->grid}, {column, 0}, cell) ? cell.Text() : "<none>";
    }

    WindowHandle frame_, window_;
    FileHandle file_;
    LayerId layer_;
    StatWindowState* state_ = nullptr;
};

TEST_F(StatWindowTest, ALabelNamesTheLayerListBesideIt)
{
    EXPECT_EQ(ChoiceLabelText(state_->label), "Layer:");
    QLabel* label = nullptr;
    // The state holds only a handle for the label, so the Qt widget is looked up by object name
    // among all widgets of the application.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* l = qobject_cast<QLabel*>(widget); l != nullptr && l->objectName() == "choiceLabel")
            label = l;
    ASSERT_NE(label, nullptr);
    auto* list = qobject_cast<QComboBox*>(label->buddy());
    ASSERT_NE(list, nullptr); // the mnemonic moves the focus to the layer list
    // Geometry is relative to the parent, so the position checks below mean something only when
    // both widgets share one.
    EXPECT_EQ(list->parentWidget(), label->parentWidget());
    EXPECT_GE(label->width(), label->sizeHint().width()); // not clipped
    EXPECT_LT(label->geometry().right(), list->geometry().left());
    EXPECT_LT(std::abs(label->geometry().center().y() - list->geometry().center().y()), 2);
    // Both stand above the grid.
    EXPECT_LE(std::max(label->geometry().bottom(), list->geometry().bottom()), 32);
}

// With a count of zero the average must read "0", not the result of a division by zero.
TEST_F(StatWindowTest, NothingSelectedShowsZeros)
{
    EXPECT_EQ(Cell(0), "UNEMP");
    EXPECT_EQ(Cell(1), "0");
    EXPECT_EQ(Cell(3), "0");
    EXPECT_EQ(Cell(4), "0");
}

TEST_F(StatWindowTest, RepeatedNotificationsCountARecordOnce)
{
    const FeatureHandle a = Record(0), b = Record(1);
    Select(a, true);
    Select(b, true);
    EventSend(window_, EvtCode(AppEvent::FeatureSelected), a.value, 1); // again
    EventSend(window_, EvtCode(AppEvent::RecordAdded), b.value);        // added and selected
    // This reference is read again after later events, so single-record events must update the
    // accumulator in place and not rebuild the vector.
    const StatAccumulator& unemp = state_->accumulators.front();
    EXPECT_EQ(unemp.count, 2);
    EXPECT_DOUBLE_EQ(unemp.sum, Unemp(a) + Unemp(b));
    EXPECT_EQ(SwWeightedAverage(unemp), 0.0); // no weight column
    // Taking a out leaves b alone: count 1 and a sum equal to b's value. A second removal that was
    // not ignored would bring the count to 0.
    Select(a, false);
    EventSend(window_, EvtCode(AppEvent::FeatureSelected), a.value, 0); // removed twice
    EXPECT_EQ(unemp.count, 1);
    EXPECT_DOUBLE_EQ(unemp.sum, Unemp(b));
    EventSend(window_, EvtCode(AppEvent::RecordDeleted), a.value); // not counted: nothing
    EXPECT_EQ(unemp.count, 1);
}

TEST_F(StatWindowTest, AnEditOfASelectedRecordMovesItsValueOnce)
{
    const FeatureHandle a = Record(4);
    Select(a, true);
    const FieldId unemp = FieldId::Of(file_.value, 3);
    // Sent while the record still holds its old value, the last moment at which the window can
    // read what it has to take out of the total.
    EventSend(window_, EvtCode(AppEvent::FieldChanging), a.value, unemp.value);
    const double value = 99.9;
    std::uint8_t bytes[8];
    std::memcpy(bytes, &value, sizeof value);
    ASSERT_EQ(DbPutValue(*db_, a, unemp, bytes, 6), 0);
    EventSend(window_, EvtCode(AppEvent::RecordEdited), a.value, unemp.value);
    // If the repeat were added again, the total would be 199.8 instead of 99.9.
    EventSend(window_, EvtCode(AppEvent::RecordEdited), a.value, unemp.value); // again
    EXPECT_EQ(state_->accumulators.front().count, 1);
    // With one record counted, total and average are the same number.
    EXPECT_EQ(Cell(2), "99.9");
    EXPECT_EQ(Cell(3), "99.9");
}

TEST_F(StatWindowTest, AWholesaleChangeRecountsFromTheLiveSelection)
{
    FlgChangeLayer(*db_, layer_, 0, SelectionFlag);
    // One event stands for all 3107 flag changes, so the window has to read the selection again
    // instead of adjusting its totals.
    EventSend(window_, EvtCode(AppEvent::SelectionOfLayerChanged), layer_.value, 1);
    double sum = 0;
    int counted = 0;
    for (int n = 0; n < 3107; ++n) {
        std::uint8_t bytes[8];
        if (DbGetValue(*db_, Record(n), FieldId::Of(file_.value, 3), bytes, 5) != 0)
            continue; // one county has no figure
        double value = 0;
        std::memcpy(&value, bytes, sizeof value);
        // A read can succeed and still give the missing-value mark, a huge number that would swamp
        // the sum.
        if (DbNumberIsBlank(value))
            continue;
        sum += value;
        ++counted;
    }
    EXPECT_EQ(counted, 3106);
    EXPECT_EQ(state_->accumulators.front().count, counted);
    // Sums of doubles depend slightly on the order of addition, hence a tolerance and not
    // equality.
    EXPECT_NEAR(state_->accumulators.front().sum, sum, 1e-6);
    // A double, not a float, in as many digits as its column of 12 characters shows.
    const std::string total = Cell(2), average = Cell(3);
    EXPECT_LE(total.size(), 9u) << total;
    EXPECT_LE(average.size(), 9u) << average;
    // The shown total is rounded to a number of digits, so its error grows with its size and the
    // tolerance is relative.
    EXPECT_NEAR(std::stod(total), sum, std::abs(sum) * 1e-7);
    EXPECT_NEAR(std::stod(average), sum / counted, 1e-6);
    FlgChangeLayer(*db_, layer_, SelectionFlag, 0);
    EventSend(window_, EvtCode(AppEvent::SelectionOfLayerChanged), layer_.value, 0);
    EXPECT_EQ(state_->accumulators.front().count, 0);
}

// A layer without a numeric column has no totals: the window says so, and what to do, where the
// grid would be.
TEST_F(StatWindowTest, ALayerWithoutNumbersIsSaidToHaveNone)
{
    EventSend(frame_, FrameworkEvent::Show, 1); // a child shows only in a shown frame
    EventSend(window_, FrameworkEvent::Show, 1);
    EXPECT_EQ(TestDarkPixels(window_), 0u); // the grid covers the window's own image
    const FileHandle states = DbOpenFile(*db_, CopySample("us_states", {".dbf"}, "states", ".dbf"), 1);
    ASSERT_TRUE(states.Valid());
    // Switches the open window to another layer. The window and its state object stay the same,
    // which is why state_ is still good below.
    EventSend(window_, EvtCode(AppEvent::TableShowLayer), LyrFileLayer(*db_, states.value).value);
    EXPECT_EQ(state_->grid, 0u);
    EXPECT_TRUE(state_->accumulators.empty());
    EXPECT_NE(state_->untotalled.find("STATES"), std::string::npos) << state_->untotalled;
    EXPECT_GT(TestDarkPixels(window_), 0u);
    // Going back must build a grid again and clear the message, or the old text would outlive the
    // layer it speaks of.
    EventSend(window_, EvtCode(AppEvent::TableShowLayer), layer_.value);
    EXPECT_NE(state_->grid, 0u);
    EXPECT_TRUE(state_->untotalled.empty());
}

TEST_F(StatWindowTest, ANinthWindowIsRefused)
{
    std::vector<WindowHandle> more;
    // The fixture's window already counts, so this opens kTableWindowsMax - 1 more. The loop ends
    // only because each opening raises the count.
    while (TwOpenWindowCount() < kTableWindowsMax)
        more.push_back(SwOpenStatWindow(layer_, false));
    EXPECT_FALSE(SwOpenStatWindow(layer_, false));
    // Statistics and table windows share one limit, so a table window is refused too.
    EXPECT_FALSE(TwOpenTableWindow(layer_, false));
    EXPECT_EQ(TwOpenWindowCount(), kTableWindowsMax);
    for (WindowHandle w : more)
        WindowDestroy(w);
    // Destroying a window gives its place back; the one left is the fixture's, which TearDown
    // destroys.
    EXPECT_EQ(TwOpenWindowCount(), 1);
}

} // namespace
