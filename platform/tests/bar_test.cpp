// Bars docked along the frame's edges, mouse events of windows and pictures drawn into contexts.
#include "canvas.h"
#include "platform/dc.h"
#include "registry.h"
#include "window_fixture.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <resources/pictures.h>

namespace {

using BarTest = WindowTest;

TEST_F(BarTest, ABarLiesOutsideTheDocumentAreaAtTheFramesEdgeAndKeepsItsHeight)
{
    // The width is given as 0 and only the height carries meaning: the client area is still
    // expected to come out at least 700 wide.
    const WindowHandle top = WindowCreate(frame, WindowClass{}, {{0, 0, 0, 30}, true, WindowDock::Top});
    const WindowHandle bottom = WindowCreate(frame, WindowClass{}, {{0, 0, 0, 20}, true, WindowDock::Bottom});
    ASSERT_TRUE(top);
    ASSERT_TRUE(bottom);
    Settle();
    EXPECT_EQ(WindowClientRect(top).Height(), 30);
    EXPECT_EQ(WindowClientRect(bottom).Height(), 20);
    EXPECT_GE(WindowClientRect(top).Width(), 700); // as wide as the frame
    const QWidget* bar = WidgetOf(top);
    const QWidget* document = CanvasOf(child);
    // The two widgets have different coordinate systems, so both points go through global ones. A
    // bar's y of height() is the first row below it, so the document may start exactly there.
    EXPECT_LE(bar->mapToGlobal(QPoint(0, bar->height())).y(), document->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_TRUE(WindowSetBarHeight(bottom, 26));
    Settle();
    EXPECT_EQ(WindowClientRect(bottom).Height(), 26);
    // The child is a document window and not a docked bar, so setting a bar height on it is
    // refused.
    EXPECT_FALSE(WindowSetBarHeight(child, 26));
}

TEST_F(BarTest, MouseButtonsReachTheWindowWithTheirPointInDeviceCoordinates)
{
    std::vector<std::pair<std::uint16_t, EventPoint>> seen;
    Install(child, [&](EventRecord& event) {
        // Only the Before phase is recorded, so that one event is not noted twice. In these events
        // p2 carries the button flags and p1 the packed point.
        if (event.phase == EventPhase::Before &&
            (event.Is(FrameworkEvent::ButtonDown) || event.Is(FrameworkEvent::ButtonUp)) &&
            (event.p2 & kMouseLeft))
            seen.emplace_back(event.code.value, EventParamPoint(event.p1));
        // Continue lets the event go on to the window; the filter only listens.
        return FilterResult::Continue;
    });
    QWidget* canvas = CanvasOf(child);
    ASSERT_NE(canvas, nullptr);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(10, 0));
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].first, static_cast<std::uint16_t>(FrameworkEvent::ButtonDown));
    // Qt counts rows down from the top, device coordinates up from the bottom. A click in Qt row 0
    // must therefore arrive as y = height - 1.
    EXPECT_EQ(seen[0].second, (EventPoint{10, canvas->height() - 1}));
    EXPECT_EQ(seen[1].first, static_cast<std::uint16_t>(FrameworkEvent::ButtonUp));
    // Packing must keep the sign and more than 16 bits: -70000 lies below -32768, the lowest
    // 16-bit value.
    EXPECT_EQ(EventParamPoint(EventPointParam({-5, -70000})), (EventPoint{-5, -70000}));
}

TEST_F(BarTest, AButtonOfABarShowsItsTipAlsoWhileAnotherWindowOfTheProgramIsActive)
{
    // The help window beside the frame, say: its buttons still explain themselves on a hover.
    const WindowHandle bar = WindowCreate(frame, WindowClass{}, {{0, 0, 0, 30}, true, WindowDock::Top});
    const WindowHandle button = WindowCreate(bar, WindowClass{}, WindowPlacement{{2, 2, 28, 28}, true});
    ASSERT_TRUE(button);
    WindowSetToolTip(button, "Open (Ctrl+O)");
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    Settle();
    // Without this precondition the tip could appear simply because the frame is still active, and
    // the test would prove nothing.
    ASSERT_EQ(QApplication::activeWindow(), &other);
    QTest::mouseMove(CanvasOf(button), QPoint(10, 10));
    // Qt shows a tip only after a delay, so the loop polls every 20 ms and gives up after about 3
    // seconds.
    for (int waited = 0; !QToolTip::isVisible() && waited < 3000; waited += 20)
        QTest::qWait(20);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Open (Ctrl+O)"));
    // The tip belongs to the whole application and would otherwise still be showing when the next
    // test starts.
    QToolTip::hideText();
}

// A click on a bar's button takes the keyboard focus from the active child window, which stays the
// active child but is no longer the active window; activated, it takes the keys again.
TEST_F(BarTest, AChildWindowLosesTheKeysToABarsButtonAndTakesThemBackWhenActivated)
{
    const WindowHandle bar = WindowCreate(frame, WindowClass{}, {{0, 0, 0, 30}, true, WindowDock::Top});
    const WindowHandle button = WindowCreate(bar, WindowClass{}, WindowPlacement{{2, 2, 28, 28}, true});
    ASSERT_TRUE(button);
    QWidget* top = WidgetOf(frame);
    top->activateWindow();
    // Qt reports a focus widget only while a window of the application is active, so the focus
    // checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    EventSend(child, FrameworkEvent::Activate, 1);
    Settle();
    EXPECT_TRUE(WindowIsActive(child));
    EXPECT_EQ(QApplication::focusWidget(), CanvasOf(child));
    QTest::mouseClick(CanvasOf(button), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(QApplication::focusWidget(), CanvasOf(button));
    EXPECT_EQ(WindowActiveChild(), child);
    EXPECT_FALSE(WindowIsActive(child));
    EXPECT_TRUE(WindowIsActive(button));
    std::vector<std::intptr_t> keys;
    Install(child, [&](EventRecord& event) {
        if (event.phase == EventPhase::Before && event.Is(FrameworkEvent::Key))
            keys.push_back(event.p1);
        return FilterResult::Continue;
    });
    EventSend(child, FrameworkEvent::Activate, 1);
    EXPECT_TRUE(WindowIsActive(child));
    EXPECT_FALSE(WindowIsActive(button));
    // The key goes to the top-level window, not to the child's canvas, so Qt itself routes it to
    // the focus widget. Sent straight to the canvas, it would arrive even without the focus.
    QTest::keyClick(top->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(keys, std::vector<std::intptr_t>{kEvtKeyEscape});
    EXPECT_FALSE(WindowIsActive(WindowHandle{}));
}

TEST(Picture, APictureIsDrawnScaledIntoItsRectangleAndAnUnknownOneIsRefused)
{
    const DcHandle dc = DcOpenBitmap({}, 40, 40);
    ASSERT_TRUE(dc);
    EXPECT_TRUE(DcDrawPicture(dc, kPicFrameIcon, {4, 4, 36, 36}));
    EXPECT_FALSE(DcDrawPicture(dc, PictureId{9999}, {4, 4, 36, 36}));
    // Closing the context hands over the bitmap, which the test must delete itself.
    const BitmapHandle bitmap = DcCloseBitmap(dc);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // A white pixel of the picture itself counts as not drawn. That is why only 100 of the
            // 32 * 32 = 1024 inside pixels are demanded, while outside not one may change.
            const bool drawn = BitmapPixel(bitmap, x, y) != kRgbWhite;
            (x >= 4 && x < 36 && y >= 4 && y < 36 ? inside : outside) += drawn;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    BitmapDelete(bitmap);
}

} // namespace
