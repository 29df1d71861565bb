/*
 * Application events are broadcast to a table of registered windows, and these tests check who
 * gets them, in which order and which answer comes back. Listener makes a child window whose
 * filter logs what arrives and sets a chosen answer, so a test compares the log and the return
 * value. Posted events reach the log when Settle runs the Qt event loop. Further tests cover the
 * size of the table, polling during a drawing and the abort flag.
 */
#include "platform/dc.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/events.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Qt's processEvents does not carry out deferred deletions when called from outside a running
// loop, so they are sent explicitly. Several rounds are run because handling one event can post
// another.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

WindowClass Plain()
{
    WindowClass windowClass;
    windowClass.title = "window";
    return windowClass;
}

// Each test gets its own frame window, with the error state cleared before and after so that a
// code left by one test cannot satisfy or spoil a check in the next.
class EventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok);
        frame = WindowCreate({}, Plain());
        ASSERT_TRUE(frame);
    }
    void TearDown() override
    {
        // The filters hold a reference to the test's local log, which is already gone when
        // TearDown runs. They have to be removed before the window is destroyed and the remaining
        // events are delivered, or a late event would write to a dead vector.
        for (const FilterHandle filter : filters)
            EventRemoveFilter(filter);
        WindowDestroy(frame);
        Settle();
        EvtEnd();
        ErrReset();
    }

    /// A registered child window that logs the AppEvents it gets and answers `answer`.
    WindowHandle Listener(std::vector<std::pair<WindowHandle, std::uint16_t>>& log, std::intptr_t answer = 1)
    {
        const WindowHandle window = WindowCreate(frame, Plain());
        filters.push_back(EventInstallFilter(window, [&log, window, answer](EventRecord& event) {
            // Logging in the Before phase alone keeps an event from being entered twice, and the
            // code range leaves framework events out of the log.
            if (event.phase == EventPhase::Before && event.code.value >= 2000 && event.code.value < 4000) {
                log.emplace_back(window, event.code.value);
                event.answer = answer;
            }
            // Continue lets the event go on to the window, so the listener observes it without
            // replacing the normal handling.
            return FilterResult::Continue;
        }));
        EXPECT_TRUE(EvtRegister(window));
        return window;
    }

    WindowHandle frame;
    std::vector<FilterHandle> filters;
};

using Log = std::vector<std::pair<WindowHandle, std::uint16_t>>;
constexpr std::uint16_t kLayerSet = static_cast<std::uint16_t>(AppEvent::LayerSetChanged);

} // namespace

TEST_F(EventsTest, AtMostFifteenWindowsAndASixteenthIsRefusedWithAnError)
{
    std::vector<WindowHandle> windows;
    // One window more than the table holds, so that the last one can be refused and later take the
    // slot freed by windows[0].
    for (int i = 0; i < kEvtMaxWindows + 1; ++i)
        windows.push_back(WindowCreate(frame, Plain()));
    for (int i = 0; i < kEvtMaxWindows; ++i)
        EXPECT_TRUE(EvtRegister(windows[i]));
    EXPECT_TRUE(EvtRegister(windows[3])); // again: still one entry
    // Checked before the refused call, so the error found afterwards must come from that call.
    EXPECT_EQ(ErrCodeFull(), ErrorCode{});
    EXPECT_FALSE(EvtRegister(windows[kEvtMaxWindows]));
    EXPECT_EQ(ErrCodeFull(), kErrReadyText);
    EXPECT_FALSE(EvtIsRegistered(windows[kEvtMaxWindows]));
    EXPECT_TRUE(EvtUnregister(windows[0]));
    EXPECT_FALSE(EvtUnregister(windows[0]));
    EXPECT_TRUE(EvtRegister(windows[kEvtMaxWindows])); // a slot came free
    EXPECT_FALSE(EvtRegister(WindowHandle{999999}));   // not a framework window
}

TEST_F(EventsTest, SendSkipsTheSenderAndStopsAfterANegativeAnswer)
{
    Log log;
    const WindowHandle a = Listener(log, 5);
    const WindowHandle b = Listener(log, -1);
    const WindowHandle c = Listener(log, 7);
    // The sender a is skipped, b answers -1 and ends the broadcast, so c hears nothing and -1 is
    // returned.
    EXPECT_EQ(EvtSend(a, AppEvent::LayerSetChanged), -1);
    EXPECT_EQ(log, (Log{{b, kLayerSet}}));
    log.clear();
    EXPECT_TRUE(EvtUnregister(b));
    // With b gone and no sender to skip, a answers 5 and c answers 7; the last answer is the one
    // returned.
    EXPECT_EQ(EvtSend({}, AppEvent::LayerSetChanged), 7);
    EXPECT_EQ(log, (Log{{a, kLayerSet}, {c, kLayerSet}}));
    EXPECT_EQ(EvtSend(WindowHandle{999999}, AppEvent::LayerSetChanged), -1);
}

TEST_F(EventsTest, SendWithNobodyElseAnswersZeroAndPostWaitsForTheLoop)
{
    Log log;
    const WindowHandle only = Listener(log);
    EXPECT_EQ(EvtSend(only, AppEvent::Refresh), 0); // only the frame, which sets no answer
    EXPECT_TRUE(log.empty());

    const WindowHandle gone = Listener(log);
    WindowDestroy(gone); // destroyed without leaving the table: it must not stop broadcasts
    const WindowHandle a = Listener(log);
    const WindowHandle b = Listener(log);
    EvtPost({}, AppEvent::BatchOver);
    EXPECT_TRUE(log.empty());
    Settle();
    const auto over = static_cast<std::uint16_t>(AppEvent::BatchOver);
    EXPECT_EQ(log, (Log{{only, over}, {a, over}, {b, over}}));
}

TEST_F(EventsTest, SendFirstAsksFromTheFrontmostChild)
{
    Log log;
    const WindowHandle back = Listener(log, 11);
    const WindowHandle front = Listener(log, 22);
    // Activating this child brings it to the front, so the following queries start with it instead
    // of following creation order.
    EventSend(front, FrameworkEvent::Activate, 1);
    Settle();
    EXPECT_EQ(EvtSendFirst({}, AppEvent::FrontTableQuery), 22);
    // Naming the front window as sender skips it, and the next one behind it answers 11.
    EXPECT_EQ(EvtSendFirst(front, AppEvent::FrontTableQuery), 11);
    std::vector<WindowHandle> walked;
    // With true the walk goes from back to front, the reverse of the order in which EvtSendFirst
    // asks.
    EvtForEachChild(true, [&](WindowHandle window) { walked.push_back(window); });
    EXPECT_EQ(walked, (std::vector<WindowHandle>{back, front}));
}

TEST_F(EventsTest, PollReportsACloseRequestAndLeavesEveryEventQueued)
{
    Log log;
    const WindowHandle page = Listener(log);
    // This second filter consumes the close request, so the page stays alive when the queue is
    // finally delivered and the log can still be checked.
    filters.push_back(EventInstallFilter(page, [](EventRecord& event) {
        return event.Is(FrameworkEvent::CloseRequest) ? FilterResult::Consume : FilterResult::Continue;
    }));
    const DcHandle dc = DcGetWindow(page); // a drawing runs
    ASSERT_TRUE(dc);
    EvtPost({}, AppEvent::Refresh);
    EventPost(page, FrameworkEvent::CloseRequest);
    // Counted after both posts; the poll has to see the close request without taking it, or the
    // Refresh before it, out of the queue.
    const std::size_t queued = EventQueuedCount();
    EXPECT_TRUE(EvtPoll());
    EXPECT_EQ(EventQueuedCount(), queued); // nothing swallowed
    EXPECT_TRUE(EventIsQueued(FrameworkEvent::CloseRequest, page));
    EXPECT_TRUE(log.empty());
    DcRelease(dc);
    Settle();
    EXPECT_EQ(log, (Log{{page, static_cast<std::uint16_t>(AppEvent::Refresh)}}));
    EXPECT_EQ(EventQueuedCount(), 0u);
}

TEST_F(EventsTest, AbortFlagCountsOnlyWithTheAbortTestOn)
{
    EvtRequestAbort();
    EXPECT_TRUE(EvtAbortRequested());
    // Switching the test off hides the request but does not clear it: the same flag answers again
    // once the test is back on, until EvtClearAbort removes it.
    EvtSetAbortTest(false);
    EXPECT_FALSE(EvtPoll());
    EvtSetAbortTest(true);
    EXPECT_TRUE(EvtPoll()); // within the interval: the flag alone answers
    EvtClearAbort();
    EXPECT_FALSE(EvtPoll());
}
