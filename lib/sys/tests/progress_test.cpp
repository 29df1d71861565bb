/*
 * Runs workers inside the progress dialog and looks at the dialog from within them, since it
 * exists only while a run lasts. ProgRunTitled() opens it, calls the worker and hands back the
 * worker's RunResult; a run started inside another borrows the same dialog. Clicks are posted
 * rather than delivered, so a cancel shows up only when the worker calls ProgUpdate() or
 * ProgSetValue(), which serve the queue. The expectations in the workers cover texts, cursor and
 * cancel state, and those after the run check what was put back.
 */
#include "platform/cursor.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "qel/error.h"
#include "sys/progress.h"
#include "testsupport/ui.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QWidget& OpenProgress()
{
    // Throws instead of returning null, so a missing dialog ends the test with a message and not
    // with a crash at the first use of the reference.
    QWidget* window = TestFindWindow(QStringLiteral("Progress"));
    if (window == nullptr)
        throw std::runtime_error("no progress dialog on the screen");
    return *window;
}

QString LabelText(const char* name)
{
    return TestFindChild<QLabel>(OpenProgress(), QString::fromLatin1(name))->text();
}

/// Counts until a poll reports Cancel; returns cancelled work's result.
RunResult CountUntilCancelled()
{
    // The loop has no other end than a cancel: a caller must have the click queued already, or it
    // counts until the counter overflows.
    for (std::int32_t count = 0;; ++count)
        if (ProgUpdate(count))
            return kRunCancelled;
}

} // namespace

TEST(Progress, PercentageIsExactForLargeCounts)
{
    EXPECT_EQ(ProgPercent(50, 200), 25);
    EXPECT_EQ(ProgPercent(300, 200), 150); // above the total shows above 100
    // A total of zero or less has no percentage; 0 is returned before any division.
    EXPECT_EQ(ProgPercent(7, 0), 0);
    EXPECT_EQ(ProgPercent(7, -5), 0);
    // count × 100 overflows 32 bits here; the percentage must not.
    EXPECT_EQ(ProgPercent(30'000'000, 60'000'000), 50);
    EXPECT_EQ(ProgPercent(2'000'000'000, 2'000'000'000), 100);
    // The true figure, 200,000,000,000, does not fit 32 bits, so the result stops at the largest
    // value instead of wrapping.
    EXPECT_EQ(ProgPercent(2'000'000'000, 1), std::numeric_limits<std::int32_t>::max());
}

TEST(Progress, CancelledIsNegativeAsSixteenBitsAndStopsLoops)
{
    // The cancelled result is 32769, which is positive as a 32-bit number but -32767 when its low
    // 16 bits are read as signed. Stops() has to treat both this and a plain -1 as negative.
    EXPECT_TRUE(kRunCancelled.Stops());
    EXPECT_TRUE(kRunPrinterCancelled.Stops());
    EXPECT_TRUE(RunResult{-1}.Stops());
    EXPECT_FALSE(RunResult{0}.Stops());
    EXPECT_FALSE(RunResult{1}.Stops());
}

TEST(Progress, CallsOutsideARunDoNothing)
{
    // Also shows that no earlier test left a run open, which the calls below depend on.
    EXPECT_FALSE(ProgIsOpen());
    EXPECT_FALSE(ProgUpdate(5));
    EXPECT_FALSE(ProgCancelled());
    EXPECT_FALSE(ProgSetValue(5));
    ProgSetTotal(10);
    ProgSetText("nothing open", 10);
    EXPECT_FALSE(ProgIsOpen());
}

TEST(Progress, RunsTheWorkerInsideTheDialogAndReturnsItsResult)
{
    // Expectations inside a worker that is never called would pass unnoticed; this flag proves the
    // call.
    bool ran = false;
    const RunResult result = ProgRunTitled("Reading counties", 10, ProgFlags::Bar, [&] {
        ran = true;
        EXPECT_TRUE(ProgIsOpen());
        EXPECT_EQ(LabelText("Text"), QStringLiteral("Reading counties"));
        EXPECT_EQ(LabelText("Total"), QStringLiteral("10"));
        // Not cancellable: Cancel is disabled and a press does nothing.
        auto* cancel = TestFindChild<QPushButton>(OpenProgress(), QStringLiteral("Cancel"));
        EXPECT_FALSE(cancel->isEnabled());
        ProgSetText("Reading roads", 0); // total 0 changes only the text
        EXPECT_EQ(LabelText("Text"), QStringLiteral("Reading roads"));
        EXPECT_EQ(LabelText("Total"), QStringLiteral("10"));
        // Here zero does count: it disables the bar, whereas the zero given to ProgSetText() above
        // left the total alone.
        ProgSetTotal(0);
        EXPECT_FALSE(TestFindChild<QWidget>(OpenProgress(), QStringLiteral("Bar"))->isEnabled());
        return RunResult{7};
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, RunResult{7});
    EXPECT_FALSE(ProgIsOpen());
    EXPECT_EQ(TestFindWindow(QStringLiteral("Progress")), nullptr);
}

TEST(Progress, ALongTextIsCutBetweenCharacters)
{
    // Byte 79, where the line is cut, falls inside the e acute of "Donn\xC3\xA9es" (UTF-8).
    const std::string x66(66, 'x');
    // "Saving ", 66 letters and "/Donn" make 7 + 66 + 5 = 78 bytes, so a cut at 79 would keep only
    // the first half of the accented letter. The literal is split after \xA9 because the "e" that
    // follows is a hexadecimal digit and would be read as part of the escape.
    ProgRunTitled("Saving " + x66 +
                      "/Donn\xC3\xA9"
                      "es",
                  0, ProgFlags::Bar, [&x66] {
                      EXPECT_EQ(LabelText("Text"), QString::fromUtf8("Saving " + x66 + "/Donn"));
                      // The accent near the front takes two bytes, so two letters fewer give 78
                      // bytes again but only 77 characters: the limit counts bytes.
                      const std::string x64(64, 'x');
                      ProgSetText("Saving \xC3\xA9" + x64 +
                                      "/Donn\xC3\xA9"
                                      "es",
                                  0);
                      EXPECT_EQ(LabelText("Text"), QString::fromUtf8("Saving \xC3\xA9" + x64 + "/Donn"));
                      return RunResult{0};
                  });
}

TEST(Progress, WorkThatCannotBeCancelledShowsTheWaitCursorThroughout)
{
    // A cursor other than the arrow set below, so that the check after the run can tell restoring
    // from resetting.
    CursorGuard cross(CursorId::Cross);
    ProgRunTitled("Projecting", 10, ProgFlags::Bar, [] {
        EXPECT_EQ(CursorCurrent(), CursorId::Wait);
        CursorSet(CursorId::Arrow); // a window served during the work sets its own cursor
        // Updating the value brings the wait cursor back after something else has changed it.
        ProgSetValue(5);
        EXPECT_EQ(CursorCurrent(), CursorId::Wait);
        return RunResult{0};
    });
    EXPECT_EQ(CursorCurrent(), CursorId::Cross);
    // Each wait that the run began must have ended, or the wait cursor would outlive the work.
    EXPECT_EQ(CursorWaitDepth(), 0);
    ProgRunTitled("Importing", 10, ProgFlags::Bar | ProgFlags::Cancellable, [] {
        EXPECT_EQ(CursorCurrent(), CursorId::Cross); // Cancel must be reachable
        return RunResult{0};
    });
}

TEST(Progress, NestedRunSharesTheDialogAndGivesTheOuterTextBack)
{
    const RunResult result = ProgRunTitled("Merging", 100, ProgFlags::Bar | ProgFlags::Cancellable, [] {
        ProgSetValue(40);
        // The address is kept to show that the nested run reuses this very dialog.
        QWidget* dialog = &OpenProgress();
        const RunResult inner = ProgRunTitled("Indexing", 10, ProgFlags::Bar, [dialog] {
            EXPECT_EQ(&OpenProgress(), dialog); // one dialog only
            EXPECT_EQ(LabelText("Text"), QStringLiteral("Indexing"));
            EXPECT_EQ(LabelText("Total"), QStringLiteral("10"));
            return RunResult{1};
        });
        EXPECT_EQ(inner, RunResult{1});
        // Text and total return as soon as the inner run ends, while the outer worker is still
        // going.
        EXPECT_EQ(LabelText("Text"), QStringLiteral("Merging"));
        EXPECT_EQ(LabelText("Total"), QStringLiteral("100"));
        return RunResult{2};
    });
    EXPECT_EQ(result, RunResult{2});
}

TEST(Progress, CancelInANestedRunReturnsCancelledAtTheTop)
{
    // Counts the passes of the outer loop; one pass proves that the cancel ended it there.
    int outerSteps = 0;
    const RunResult result = ProgRunTitled("Combining", 3, ProgFlags::Bar | ProgFlags::Cancellable, [&] {
        for (int step = 0; step < 3; ++step) {
            ++outerSteps;
            const RunResult inner = ProgRunTitled("Buffering", 1000, ProgFlags::Bar, [] {
                auto* cancel = TestFindChild<QPushButton>(OpenProgress(), QStringLiteral("Cancel"));
                // The inner run does not ask to be cancellable. The button stays enabled because
                // the outer run does.
                EXPECT_TRUE(cancel->isEnabled());
                // The user's click waits in the queue until the worker pumps events.
                TestPostClick(*cancel);
                return CountUntilCancelled();
            });
            // A cancel ends only the worker that notices it. The outer worker has to test the
            // inner result and pass it on, otherwise it would start the next step.
            if (inner.Stops())
                return inner;
            ProgUpdate(step);
        }
        return RunResult{1};
    });
    EXPECT_EQ(result, kRunCancelled);
    EXPECT_EQ(result.value, 32769);
    EXPECT_EQ(outerSteps, 1);
    EXPECT_FALSE(ProgIsOpen());
}

TEST(Progress, AnErrorTheWorkerLeftIsShownWhenTheRunEnds)
{
    // The script answers the box in place of a user, so the test does not wait for input, and it
    // records which boxes came up.
    TestMsgBoxScript boxes({{"The roads file is damaged", MsgBoxAnswer::Ok}});
    ProgRunTitled("Reading", 0, ProgFlags::None, [&boxes] {
        // Setting the error shows nothing yet. The box must come after the worker has returned:
        // none seen inside, one seen after the run.
        ErrSet(kErrReadyText, std::string("The roads file is damaged"), ErrArgKind::Text);
        EXPECT_EQ(boxes.Seen().size(), 0u);
        return RunResult{0};
    });
    EXPECT_EQ(boxes.Seen().size(), 1u);
}

TEST(Progress, RunWithoutATextUsesThePlainDialog)
{
    const RunResult result = ProgRun(ProgFlags::None, [] {
        // A run without a text has a window of its own name, so OpenProgress() is not the way to
        // look for it.
        EXPECT_NE(TestFindWindow(QStringLiteral("ProgressPlain")), nullptr);
        EXPECT_FALSE(ProgCancelled());
        return RunResult{3};
    });
    EXPECT_EQ(result, RunResult{3});
}

TEST(Progress, CancelIsServedDuringARedrawWhileOtherInputWaitsAndComesAfter)
{
    const WindowHandle frame =
        WindowCreate({}, WindowClass{"Frame", {}, 0, {}, {}, kRgbWhite}, {{0, 0, 800, 600}, true});
    ASSERT_TRUE(frame);
    // Declared before the window because the event filter holds a reference to it and must not
    // outlive it.
    std::vector<std::intptr_t> posted;
    const WindowHandle map = WindowCreate(frame, WindowClass{"Map",
                                                             [&posted](EventRecord& event) {
                                                                 // Recorded in the Before phase only, so that one
                                                                 // event cannot be counted once for each phase.
                                                                 if (event.code.value == 40001 &&
                                                                     event.phase == EventPhase::Before)
                                                                     posted.push_back(event.p1);
                                                                 return FilterResult::Continue;
                                                             },
                                                             0,
                                                             {},
                                                             {},
                                                             kRgbWhite});
    QPushButton elsewhere(QStringLiteral("Elsewhere"));
    elsewhere.show();
    int clicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&clicks] { ++clicks; });

    const RunResult result =
        ProgRunTitled("Drawing the map", 100, ProgFlags::Bar | ProgFlags::Cancellable, [&] {
            // Owned by the frame.
            EXPECT_NE(qobject_cast<QMainWindow*>(OpenProgress().parentWidget()), nullptr);
            // Holds a drawing context open, which is what marks a redraw in progress. It closes
            // when the worker returns, before the run itself ends.
            const DcGuard redraw(map);
            EXPECT_TRUE(DcIsAnyOpen());
            // Cancel is posted last on purpose. If ProgSetValue() merely emptied the queue in
            // order, the other click and the posted event would arrive before it, and the two
            // checks below would fail.
            TestPostClick(elsewhere);
            EventPost(map, EventCode(40001), 7);
            TestPostClick(*TestFindChild<QPushButton>(OpenProgress(), QStringLiteral("Cancel")));
            // One call both serves the waiting click on Cancel and reports it.
            const bool cancelled = ProgSetValue(10);
            EXPECT_TRUE(cancelled);
            EXPECT_EQ(clicks, 0);
            EXPECT_TRUE(posted.empty());
            return cancelled ? kRunCancelled : RunResult{0};
        });
    EXPECT_EQ(result, kRunCancelled);
    // The held-back input is delivered now. Exactly one click and one event show that it was kept,
    // neither dropped nor repeated.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(posted, (std::vector<std::intptr_t>{7}));
    WindowDestroy(frame);
}
