/*
 * Places a real top-level window through the App functions and compares its rectangle on the
 * screen with the expected one. The fixture creates and shows a window for each test. Moves and
 * sizes take effect through the event queue, so each change is followed by Settle() before the
 * rectangle is read.
 */
#include "platform/event.h"
#include "platform/window.h"
#include "sys/placement.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

void Settle()
{
    // Handling one event can post another, so a single pass might leave the window half way.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class PlaceWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WindowClass windowClass;
        windowClass.title = "placed";
        window = WindowCreate({}, windowClass);
        // A fatal failure here also keeps the test body from running on an empty handle.
        ASSERT_TRUE(window);
        EventSend(window, FrameworkEvent::Show, 1);
        Settle();
    }
    void TearDown() override
    {
        WindowDestroy(window);
        Settle();
    }
    WindowHandle window;
};

TEST_F(PlaceWindow, SizedByFractionsOfTheScreenAndReadBack)
{
    // The screen reference is the work area, which need not begin at 0, 0; the expected edges are
    // therefore built from it.
    const ScreenRect area = ScreenWorkArea();
    ASSERT_GT(area.right - area.left, 0);
    AppSizeWindow(window, 0, 0, kRatioWhole, kRatioWhole / 2, PlaceFlag::Screen | PlaceFlag::Ratio);
    Settle();
    const ScreenRect rect = WindowScreenRect(window);
    EXPECT_EQ(rect.left, area.left);
    EXPECT_EQ(rect.top, area.top);
    EXPECT_EQ(rect.right, area.right);
    EXPECT_EQ(rect.bottom, area.top + (area.bottom - area.top) / 2);

    std::array<std::int32_t, 4> values{};
    ASSERT_EQ(AppWindowRectRatio(window, rect, values, PlaceFlag::Screen | PlaceFlag::Ratio), 0);
    EXPECT_EQ(values, (std::array<std::int32_t, 4>{0, 0, kRatioWhole, kRatioWhole / 2}));
}

TEST_F(PlaceWindow, CentredOnTheScreenAndNoReferenceLeavesItWhereItIs)
{
    // Halved first, so that there is free space on all sides to centre in.
    AppSizeWindow(window, 0, 0, kRatioWhole / 2, kRatioWhole / 2, PlaceFlag::Screen | PlaceFlag::Ratio);
    Settle();
    AppPlaceWindow(window, 0, 0, PlaceFlag::Screen | PlaceFlag::Centre);
    Settle();
    const ScreenRect area = ScreenWorkArea();
    const ScreenRect rect = WindowScreenRect(window);
    // Centred to the pixel: the doubled centres differ by at most two.
    EXPECT_LE(std::abs((rect.left + rect.right) - (area.left + area.right)), 2);
    EXPECT_LE(std::abs((rect.top + rect.bottom) - (area.top + area.bottom)), 2);

    // A top-level window has no owner: owner-relative placement changes nothing.
    AppPlaceWindow(window, 0, 0, PlaceFlag::Owner | PlaceFlag::Centre);
    Settle();
    EXPECT_EQ(WindowScreenRect(window), rect);
    std::int32_t x = 0, y = 0;
    // Without an owner there is no reference to measure against, and the call reports -1.
    EXPECT_EQ(AppWindowPosRatio(window, rect, x, y, PlaceFlag::Owner), -1);
}

} // namespace
