/*
 * Tests how events reach windows through filters, by direct send, through the post queue and from
 * the Qt event loop, and how windows keep their state, data and stacking order. Many tests install
 * a filter on the child window that writes what it sees to a local log, then send or post events
 * and compare the log. A sent event has been handled when the call returns, while a posted one
 * waits for Settle or a pump, so the place of those calls decides what a check may expect.
 */
#include "canvas.h"
#include "platform/dc.h"
#include "platform/event.h"
#include "registry.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <string>
#include <vector>

namespace {

constexpr EventCode kPing{40001};
constexpr EventCode kPong{40002};

using Log = std::vector<std::string>;

// Builds a filter that adds one entry per call, made of its name, the phase and the code: "a" with
// kPing gives "a1:40001" before and "a2:40001" after. It copies the name but refers to the
// caller's log, so the log must be alive whenever the filter runs.
EventFilter Recorder(Log& log, const std::string& name, FilterResult result = FilterResult::Continue)
{
    return [&log, name, result](EventRecord& event) {
        log.push_back(name + (event.phase == EventPhase::Before ? "1:" : "2:") +
                      std::to_string(event.code.value));
        return result;
    };
}

} // namespace

TEST_F(WindowTest, FiltersSeeBothPhasesInOrderAndPhaseOneConsumeStopsAll)
{
    Log log;
    Install(child, Recorder(log, "a"));
    const FilterHandle b = Install(child, Recorder(log, "b"));
    EventSend(child, kPing);
    EXPECT_EQ(log, (Log{"a1:40001", "b1:40001", "a2:40001", "b2:40001"}));

    log.clear();
    EventRemoveFilter(b);
    // Filter a is still installed and runs ahead of c. The consume by c in the first phase keeps d
    // from being called and also cancels the second phase, so not even a gets its "a2" entry.
    Install(child, Recorder(log, "c", FilterResult::Consume));
    Install(child, Recorder(log, "d"));
    EventSend(child, kPing);
    EXPECT_EQ(log, (Log{"a1:40001", "c1:40001"}));
    // The handle was already removed above, and a second removal reports false.
    EXPECT_FALSE(EventRemoveFilter(b));
}

TEST_F(WindowTest, FilterMayRemoveAndInstallFiltersWhileItRuns)
{
    Log log;
    // Declared ahead of the filter, which holds it by reference and reads it only when the event
    // runs, after the handle has been assigned.
    FilterHandle second;
    Install(child, [&](EventRecord& event) {
        // Limited to kPing so that the later kPong doesn't install another "late" filter.
        if (event.phase == EventPhase::Before && event.Is(kPing)) {
            EventRemoveFilter(second);
            Install(child, Recorder(log, "late"));
        }
        return FilterResult::Continue;
    });
    second = Install(child, Recorder(log, "second"));
    EventSend(child, kPing);
    EXPECT_EQ(log, Log{}); // the removed filter is skipped at once, the new one waits
    EventSend(child, kPong);
    EXPECT_EQ(log, (Log{"late1:40002", "late2:40002"}));
}

TEST_F(WindowTest, SendAnswersAtOncePostWaitsForTheLoopInOrder)
{
    Log log;
    Install(child, [&](EventRecord& event) {
        if (event.phase == EventPhase::Before) {
            log.push_back(std::to_string(event.code.value) + "/" + std::to_string(event.p1));
            // The answer set here is what EventSend returns: 21 sent in gives 42 back.
            event.answer = event.p1 * 2;
        }
        return FilterResult::Continue;
    });
    EXPECT_TRUE(EventPost(child, kPing, 1));
    EXPECT_TRUE(EventPost(child, kPing, 2));
    EXPECT_EQ(EventSend(child, kPong, 21), 42);
    // The send overtakes the two posts made before it, which stay queued until the loop runs.
    EXPECT_EQ(log, Log{"40002/21"});
    EXPECT_TRUE(EventIsQueued(kPing, child));
    Settle();
    EXPECT_EQ(log, (Log{"40002/21", "40001/1", "40001/2"}));
    // For a handle that names no window, a post reports failure and a send answers 0.
    EXPECT_FALSE(EventPost(WindowHandle{999999}, kPing));
    EXPECT_EQ(EventSend(WindowHandle{999999}, kPing), 0);
}

TEST_F(WindowTest, CloseRequestClosesUnlessAFilterConsumesIt)
{
    bool keep = true;
    // Reads the flag by reference, so clearing it later lets the second request through without
    // touching the filter.
    Install(child, [&](EventRecord& event) {
        return event.Is(FrameworkEvent::CloseRequest) && keep ? FilterResult::Consume
                                                              : FilterResult::Continue;
    });
    EventPost(child, FrameworkEvent::CloseRequest);
    Settle();
    EXPECT_TRUE(WindowExists(child));
    keep = false;
    Log destroyed;
    Install(child, Recorder(destroyed, "d"));
    EventPost(child, FrameworkEvent::CloseRequest);
    Settle();
    EXPECT_FALSE(WindowExists(child));
    EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), "d1:1236"), destroyed.end());
}

TEST_F(WindowTest, PumpLeavesCloseRequestsAndWhatFollowsQueued)
{
    Log log;
    Install(child, [&](EventRecord& event) {
        if (event.phase == EventPhase::Before)
            log.push_back(std::to_string(event.code.value));
        // Consuming the close request keeps the child alive, so kPong, queued behind it, can still
        // be delivered.
        return FilterResult::Consume;
    });
    EventPost(child, kPing);
    EventPost(child, FrameworkEvent::CloseRequest);
    EventPost(child, kPong);
    // The pump delivers kPing, stops at the close request and returns true. The request and kPong
    // remain, hence the count of 2.
    EXPECT_TRUE(WindowPumpEvents(PumpMode::All));
    EXPECT_EQ(log, Log{"40001"});
    EXPECT_EQ(EventQueuedCount(), 2u);
    Settle(); // the event loop delivers them
    EXPECT_EQ(log, (Log{"40001", "1233", "40002"}));
}

namespace {

/// Counts the mouse presses that reach a widget.
struct PressCounter : QObject
{
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Adds 1 for a press and 0 for other events; returning false then lets the widget handle
        // the event as usual.
        presses += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

// Queues a left press instead of delivering it, so a pump can choose to hold it back. Qt's queue
// takes ownership of the event, which is why it is made with new.
void PostPress(QWidget* widget)
{
    const QPointF at(5, 5);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, widget->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}

} // namespace

TEST_F(WindowTest, RedrawPumpServesOnlyTheCancelWindowAndKeepsOtherInput)
{
    const WindowHandle cancel = WindowCreate(frame, WindowClass{"Cancel", {}, 0, {}, {}, kRgbWhite});
    Settle();
    PressCounter onChild, onCancel;
    CanvasOf(child)->installEventFilter(&onChild);
    CanvasOf(cancel)->installEventFilter(&onCancel);
    Log log;
    Install(child, Recorder(log, "q"));

    const DcHandle dc = DcGetWindow(child); // a redraw is running
    EventPost(child, kPing);
    PostPress(CanvasOf(child));
    PostPress(CanvasOf(cancel));
    // False here, with no close request waiting; the same call returns true once one has been
    // posted.
    EXPECT_FALSE(WindowPumpEvents(PumpMode::Redraw, cancel));
    EXPECT_EQ(onCancel.presses, 1);
    EXPECT_EQ(onChild.presses, 0);
    EXPECT_TRUE(log.empty());
    EventPost(child, FrameworkEvent::CloseRequest);
    EXPECT_TRUE(WindowPumpEvents(PumpMode::Redraw, cancel));

    // Consumes the waiting close request so the child outlives the test's last checks. The
    // recorder was installed earlier and therefore still sees the request first.
    Install(child, [](EventRecord& event) {
        return event.Is(FrameworkEvent::CloseRequest) ? FilterResult::Consume : FilterResult::Continue;
    });
    DcRelease(dc); // the redraw ends: what waited is served, in order
    Settle();
    EXPECT_EQ(onChild.presses, 1);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "q1:40001");
    EXPECT_EQ(log[2], "q1:1233");
}

TEST_F(WindowTest, PaintComesFromTheLoopForInvalidatedAreasOnly)
{
    std::vector<DeviceRect> painted;
    Install(child, [&](EventRecord& event) {
        if (event.phase == EventPhase::Before && event.Is(FrameworkEvent::Paint))
            painted.push_back(EventPointer<PaintData>(event.p1)->area);
        return FilterResult::Continue;
    });
    Settle();
    EXPECT_TRUE(painted.empty());
    WindowInvalidate(child, {10, 10, 20, 30});
    // The two areas overlap and are painted once as their bounding box: left 10, top 5, right 40,
    // bottom 30.
    WindowInvalidate(child, {15, 5, 40, 12});
    EXPECT_TRUE(painted.empty());
    Settle();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], (DeviceRect{10, 5, 40, 30}));
    WindowInvalidate(child, {-50, -50, 5, 5}); // clipped to the client area
    // Paints during the call, so no Settle is needed before the check.
    WindowUpdateNow(child);
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[1], (DeviceRect{0, 0, 5, 5}));
}

TEST_F(WindowTest, WordsStateAndTypedData)
{
    EXPECT_EQ(WindowUserWord(child), 7u);
    EXPECT_EQ(WindowKindOf(frame), WindowKind::Frame);
    EXPECT_EQ(WindowParent(child), frame);
    WindowSetState(child, 0x300);
    EXPECT_EQ(WindowGetState(child), 0x300u);
    EXPECT_EQ(WindowGetWord(child, WindowWord::State) & kWindowStateHidden, 0u);
    EventSend(child, FrameworkEvent::Show, 0);
    EXPECT_NE(WindowGetWord(child, WindowWord::State) & kWindowStateHidden, 0u);
    WindowSetWord(child, WindowWord::Style, kWindowStyleUpdatesHeld);
    EXPECT_FALSE(CanvasOf(child)->updatesEnabled());
    WindowSetWord(child, WindowWord::Style, 0);
    EXPECT_TRUE(CanvasOf(child)->updatesEnabled());

    struct Counts
    {
        int rows = 0;
    };
    EXPECT_EQ(WindowData<Counts>(child), nullptr);
    // The window shares ownership of the data, which stays valid after this temporary pointer is
    // gone.
    WindowSetData(child, std::make_shared<Counts>(Counts{12}));
    ASSERT_NE(WindowData<Counts>(child), nullptr);
    EXPECT_EQ(WindowData<Counts>(child)->rows, 12);
    EXPECT_EQ(WindowData<int>(child), nullptr); // another type is no match
}

TEST_F(WindowTest, FrameChildrenRunFromTheFrontmost)
{
    const WindowHandle second = WindowCreate(frame, WindowClass{"Second", {}, 0, {}, {}, kRgbWhite});
    Settle();
    EventSend(second, FrameworkEvent::Activate, 1);
    EventSend(child, FrameworkEvent::Activate, 1);
    Settle();
    EXPECT_EQ(WindowFirstChild(frame), child);
    EXPECT_EQ(WindowNextSibling(child), second);
    // An empty handle marks the end of the sibling list.
    EXPECT_FALSE(WindowNextSibling(second));
    WindowDestroy(child);
    EXPECT_EQ(WindowFirstChild(frame), second);
    EXPECT_FALSE(WindowCreate({}, WindowClass{}, {})); // one frame only
}

TEST_F(WindowTest, FrameChildrenStackInTheOrderTheyWereRaised)
{
    // A window shown in front of the active one stays there when a third is made and activated.
    const WindowHandle shown = WindowCreate(frame, WindowClass{"Shown", {}, 0, {}, {}, kRgbWhite});
    Settle();
    EventSend(child, FrameworkEvent::Activate, 1);
    // Showing raises the window without activating it. Front to back the order is now shown,
    // child; then third, shown, child; and after the child's activation child, third, shown.
    EventSend(shown, FrameworkEvent::Show, 1);
    ASSERT_EQ(WindowFirstChild(frame), shown);
    const WindowHandle third = WindowCreate(frame, WindowClass{"Third", {}, 0, {}, {}, kRgbWhite});
    EventSend(third, FrameworkEvent::Activate, 1);
    Settle();
    EXPECT_EQ(WindowFirstChild(frame), third);
    EXPECT_EQ(WindowNextSibling(third), shown);
    EXPECT_EQ(WindowNextSibling(shown), child);
    EventSend(child, FrameworkEvent::Activate, 1); // activated: on top, the others as they were
    EXPECT_EQ(WindowFirstChild(frame), child);
    EXPECT_EQ(WindowNextSibling(child), third);
    EXPECT_EQ(WindowNextSibling(third), shown);
    WindowDestroy(third);
    WindowDestroy(shown);
}

TEST_F(WindowTest, AChildMadeHiddenStaysHiddenWhenItsFrameIsShownAgain)
{
    // With the frame hidden, no child is visible, so the new window's own hidden flag shows its
    // effect only when the frame returns.
    EventSend(frame, FrameworkEvent::Show, 0);
    const WindowHandle hidden =
        WindowCreate(frame, WindowClass{"Hidden", {}, 0, {}, {}, kRgbWhite}, {{0, 0, 200, 100}, false});
    ASSERT_TRUE(hidden);
    EventSend(frame, FrameworkEvent::Show, 1);
    Settle();
    EXPECT_FALSE(WindowIsVisible(hidden));
    EXPECT_TRUE(WindowIsVisible(child));
    EventSend(hidden, FrameworkEvent::Show, 1);
    EXPECT_TRUE(WindowIsVisible(hidden));
}

// The run's loop ends with the frame and nothing else: a top-level window of no owner (a box, the
// help viewer) that closes while the frame is hidden must not end it, however it closes.
TEST_F(WindowTest, OnlyTheFramesEndEndsTheLoop)
{
    // An exit code other than 0 tells the test's own timer apart from a loop that ended because a
    // window closed.
    constexpr int kStillRunning = 7;
    EventSend(frame, FrameworkEvent::Show, 0);
    Settle();
    for (const bool byButton : {false, true}) {
        QDialog box;
        box.show();
        // Runs once the loop has started. Had closing the box ended the loop, exec would return
        // before the 100 ms timer supplies 7.
        QTimer::singleShot(0, &box, [&box, byButton] {
            if (byButton)
                box.accept();
            else
                box.close(); // as from its title bar
        });
        QTimer::singleShot(100, [] { QCoreApplication::exit(kStillRunning); });
        EXPECT_EQ(QApplication::exec(), kStillRunning) << (byButton ? "ended by its button" : "closed");
        Settle();
    }
    QTimer::singleShot(0, [this] { WindowDestroy(frame); });
    // A fallback: if destroying the frame doesn't end the loop, this stops it with 7 and the check
    // fails instead of hanging.
    QTimer::singleShot(2000, [] { QCoreApplication::exit(kStillRunning); });
    EXPECT_EQ(QApplication::exec(), 0) << "the frame's end ends the loop";
}
