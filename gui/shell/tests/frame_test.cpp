/*
 * Exercises the shell's frame and page window without the rest of the program: the fixture creates
 * both, and the cases send them events or call the shell's functions directly. Holding updates,
 * owing a refresh and a byte of state share one word per window, which the batch events and paints
 * change. The close query, wait cursor, title source and splash switch are not tied to a window,
 * so the cases or TearDown put them back. Where a paint matters, Repaints() forces one and tells
 * whether it came through.
 */
#include "fixture.h"
#include "platform/cursor.h"
#include "platform/menu.h"
#include "platform/print.h"
#include "print/session.h"
#include "shell/dbhook.h"
#include "shell/frame.h"
#include "shell/pagewindow.h"
#include "sys/events.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"

#include <QScreen>
#include <cstdlib>
#include <resources/commands.h>

namespace {

/// A frame with the shell's filter and a page window, without the rest of the start-up.
class FrameTest : public testing::Test
{
protected:
    // The frame comes first, as the page window is made inside it. A failed ASSERT here keeps the
    // test body from running, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(AppCreateFrameWindow(0, 0));
        ASSERT_TRUE(AppCreatePageWindow());
        AppShowFrame();
        page_ = AppPageWindow();
    }
    // The close query is cleared first: the queries set by the cases capture locals that are gone
    // by now. EvtEnd comes after Settle, once the queued events are delivered.
    void TearDown() override
    {
        AppSetCloseQuery({});
        WindowDestroy(AppFrame());
        Settle();
        EvtEnd();
    }

    WindowHandle page_;
    // As a member it is there before SetUp and until after TearDown, so boxes raised in either are
    // answered as well.
    BoxCatcher boxes_;
};

/// Repaints the page window and says whether the paint reached its filters.
bool Repaints(WindowHandle page)
{
    // WindowUpdateNow paints only if some part of the window is invalid, so the result also says
    // whether a repaint was due. The filter refers to this local and must be removed before the
    // return.
    bool painted = false;
    const FilterHandle watch = EventInstallFilter(page, [&painted](EventRecord& event) {
        painted |= event.phase == EventPhase::Before && event.Is(FrameworkEvent::Paint);
        return FilterResult::Continue;
    });
    WindowUpdateNow(page);
    EventRemoveFilter(watch);
    return painted;
}

} // namespace

TEST_F(FrameTest, ClosingThePageWindowHidesIt)
{
    AppAttachWindowFilter(page_);
    ASSERT_TRUE(WindowIsVisible(page_));
    // The Window menu lists the page window while it shows.
    const MenuHandle windows =
        MenuFindCommand(WindowGetMenu(AppFrame()), static_cast<std::uint16_t>(CommandId::WindowTile)).menu;
    // The window list is filled in when the menu is activated, so the event is sent before each
    // look at the items.
    EventSend(windows, FrameworkEvent::Activate, 1);
    EXPECT_EQ(MenuGetItemText(windows, kMenuWindowListFirst), "&1 " + WindowGetText(page_));
    EventSend(page_, FrameworkEvent::CloseRequest);
    Settle();
    // The close request only hides the page window: it still exists and stays registered for the
    // shell's events.
    EXPECT_TRUE(WindowExists(page_));
    EXPECT_FALSE(WindowIsVisible(page_));
    EXPECT_TRUE(EvtIsRegistered(page_));
    EventSend(windows, FrameworkEvent::Activate, 1);
    EXPECT_FALSE(MenuFindCommand(windows, kMenuWindowListFirst));
}

TEST_F(FrameTest, WhileABatchIsOpenAPaintIsOwedAndTheBatchEndRepaintsOnce)
{
    // Gets the first paints out of the way, so that those below come from this test alone.
    Settle();
    EventSend(page_, EvtCode(AppEvent::BatchBegins));
    EXPECT_TRUE(AppAreUpdatesHeld(page_));
    WindowInvalidateAll(page_);
    // The paint still arrives while updates are held, but it is noted as pending.
    EXPECT_TRUE(Repaints(page_));
    EXPECT_TRUE(AppIsRefreshPending(page_));

    EventSend(page_, EvtCode(AppEvent::BatchOver)); // releases the hold, then refreshes
    EXPECT_FALSE(AppAreUpdatesHeld(page_));
    EXPECT_FALSE(AppIsRefreshPending(page_));
    EXPECT_TRUE(Repaints(page_));  // the refresh invalidated the whole page
    EXPECT_FALSE(Repaints(page_)); // once
    EventSend(page_, EvtCode(AppEvent::Refresh));
    EXPECT_FALSE(Repaints(page_)); // nothing was owed
}

TEST_F(FrameTest, TheWindowStateWordKeepsItsBitsApart)
{
    AppSetWindowStateByte(page_, 0x5A);
    AppSetUpdatesHeld(page_, true);
    AppSetRefreshPending(page_, true);
    // The byte takes the low eight bits, pending is 0x100 and held is 0x200: 0x5A + 0x100 + 0x200
    // = 0x35A. With held cleared and the byte set to 1, 0x101 is left.
    EXPECT_EQ(AppGetWindowState(page_), 0x35Au);
    AppSetUpdatesHeld(page_, false);
    EXPECT_FALSE(AppAreUpdatesHeld(page_));
    EXPECT_TRUE(AppIsRefreshPending(page_));
    AppSetWindowStateByte(page_, 0x01);
    EXPECT_EQ(AppGetWindowState(page_), 0x101u);
    AppClearWindowState(page_);
    EXPECT_EQ(AppGetWindowState(page_), 0u);
}

TEST_F(FrameTest, TheWaitCursorNests)
{
    // A cursor other than the arrow shows that the earlier cursor is restored and not a default.
    // Only the outermost Off does so; the inner one leaves the wait cursor up.
    CursorSet(CursorId::Cross);
    AppWaitCursorOn();
    AppWaitCursorOn();
    EXPECT_EQ(CursorCurrent(), CursorId::Wait);
    AppWaitCursorOff();
    EXPECT_EQ(CursorCurrent(), CursorId::Wait);
    AppWaitCursorOff();
    EXPECT_EQ(CursorCurrent(), CursorId::Cross);
    AppWaitCursorOff(); // an extra one does nothing
    EXPECT_EQ(AppWaitCursorDepth(), 0);
    EXPECT_EQ(CursorCurrent(), CursorId::Cross);
    CursorSet(CursorId::Arrow);
}

TEST_F(FrameTest, TheEndOfTheSessionAsksOrRefuses)
{
    struct Case
    {
        std::uint32_t options; // 1 may ask, 2 may refuse
        bool userCancels;
        std::intptr_t answer;
        int asked;
    };
    // The user is asked only if the end may both ask and refuse (3), and answer 1 stops the
    // session only if the user then cancels. With 1 or 2 alone nobody is asked and the session may
    // end.
    const Case cases[] = {
        {3, true, 1, 1}, {3, false, 0, 1}, {1, true, 0, 1}, {2, true, 0, 0}, {0, true, 0, 0},
    };
    for (const Case& c : cases) {
        int asked = 0;
        AppSetCloseQuery([&] {
            ++asked;
            return !c.userCancels;
        });
        // The options go into the high word: 3 gives 0x30001. The shift binds tighter than the
        // bitwise or, so the low word stays 1.
        EventRecord event{AppFrame(), FrameworkEvent::EndSession,
                          static_cast<std::intptr_t>(1 | c.options << 16)};
        AppEndSession(event);
        EXPECT_EQ(event.answer, c.answer) << c.options;
        EXPECT_EQ(asked, c.asked) << c.options;
    }
}

TEST_F(FrameTest, WhileAJobPrintsTheFrameStaysOpenAndTheSessionEndIsRefused)
{
    TestTempDir dir;
    PrintSession& session = PrtSession();
    // Job and device context are set by hand, which is enough for PrtIsPrinting to hold without
    // the print command.
    session.job = PrintJobOpen(kPrintPdfPrinter);
    ASSERT_TRUE(session.job);
    session.dc = PrintJobBeginDocument(session.job, "t", dir.File("t.pdf"));
    ASSERT_TRUE(session.dc);
    ASSERT_TRUE(PrtIsPrinting());
    // Stays 0 until the job is over: printing is looked at before the close query, so the user is
    // not asked in vain.
    int asked = 0;
    AppSetCloseQuery([&] {
        ++asked;
        return true;
    });
    EventRecord close{AppFrame(), FrameworkEvent::CloseRequest, 0};
    close.phase = EventPhase::Before;
    // The filter is called directly with a Before record; Consume keeps the request from closing
    // the frame.
    EXPECT_EQ(SAPPFILTER(close), FilterResult::Consume);
    // A session end that may refuse is refused; one that may not goes ahead.
    EventRecord refusable{AppFrame(), FrameworkEvent::EndSession, static_cast<std::intptr_t>(1 | 2u << 16)};
    AppEndSession(refusable);
    // Without a print job the same option, 2, is answered with 0, as the test before shows.
    EXPECT_EQ(refusable.answer, 1);
    EventRecord forced{AppFrame(), FrameworkEvent::EndSession, static_cast<std::intptr_t>(1)};
    AppEndSession(forced);
    EXPECT_EQ(forced.answer, 0);
    EXPECT_EQ(asked, 0);
    PrtCloseSession();
    ASSERT_FALSE(PrtIsPrinting());
    // The same record now passes, and this time the query is asked.
    EXPECT_EQ(SAPPFILTER(close), FilterResult::Continue);
    EXPECT_EQ(asked, 1);
}

TEST_F(FrameTest, ThePageTitleNamesTheProject)
{
    AppSetProjectPathSource([] { return std::string("/home/ada/maps/Unemployment 2024.PRJ"); });
    EventSend(page_, EvtCode(AppEvent::ProjectLoaded));
    // Only the file name of the path is shown. Without a source the title falls back to the bare
    // "Page".
    EXPECT_EQ(WindowGetText(page_), "Page - Unemployment 2024.PRJ");
    AppSetProjectPathSource({});
    AppSetPageTitle();
    EXPECT_EQ(WindowGetText(page_), "Page");
}

TEST_F(FrameTest, TheSplashShowsThePictureCentredUntilItIsHidden)
{
    ASSERT_TRUE(AppShowSplash());
    QWidget* splash = TestFindWindow("splash");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(420, 240));
    const QRect screen = splash->screen()->availableGeometry();
    // One pixel of play, since the centre of an even width is rounded: 420 columns have theirs at
    // offset 209.
    EXPECT_LE(std::abs(splash->geometry().center().x() - screen.center().x()), 1);
    const QImage image = TestGrab(*splash);
    const QColor band = image.pixelColor(image.width() / 2, image.height() / 10);
    EXPECT_GT(band.blue(), band.red() + 60); // the blue band at the top, drawn
    AppSetSplashSwitch(false);
    AppHideSplash();
    // The window goes through a deferred delete, so the queue must run before it is looked for.
    Settle();
    EXPECT_EQ(TestFindWindow("splash"), nullptr);
    EXPECT_TRUE(AppShowSplash()); // switched off: nothing to show
    EXPECT_EQ(TestFindWindow("splash"), nullptr);
    // The switch outlives the window and would keep the splash away from later tests.
    AppSetSplashSwitch(true);
}
