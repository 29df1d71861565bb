#include "platform/menu.h"
#include "platform/window.h"
#include "shell/frame.h"
#include "shell/lifecycle.h"
#include "shell/pagewindow.h"
#include "sys/events.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <resources/commands.h>

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// One start per load of the library, so the whole life cycle is one test.
TEST(LifeCycle, StartsOnceWithFrameMenuAndPageWindowAndEndsWhenTheFrameCloses)
{
    setenv("MEROSYS", TAVOR_SYSTEM_DIR, 1);
    EXPECT_EQ(SDLLINIT(0, 1, 0, 0, 0, 0, nullptr), nullptr); // reserved must be 0
    EXPECT_EQ(SDLLINIT(0, 0, 0, 0, 7, 0, nullptr), nullptr); // no such client kind
    void* context = SDLLINIT(0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(SDLLINIT(0, 0, 0, 0, 0, 0, nullptr), nullptr); // started already
    Settle();

    const WindowHandle frame = WindowFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(AppFrame(), frame);
    EXPECT_EQ(WindowGetText(frame), "Tavor GIS");
    EXPECT_TRUE(WindowIsVisible(frame));
    const MenuHandle bar = WindowGetMenu(frame);
    ASSERT_TRUE(bar);
    EXPECT_GE(MenuItemCount(bar), 8);
    const WindowHandle page = AppPageWindow();
    ASSERT_TRUE(page);
    EXPECT_EQ(WindowParent(page), frame);
    EXPECT_EQ(WindowFirstChild(frame), page);
    EXPECT_TRUE(EvtIsRegistered(page));
    EXPECT_TRUE(WindowIsVisible(page));

    int closing = 0;
    EventInstallFilter(page, [&closing](EventRecord& event) {
        closing += event.phase == EventPhase::Before && event.Is(EvtCode(AppEvent::Closing));
        return FilterResult::Continue;
    });
    const auto exitCommand = static_cast<std::uint16_t>(CommandId::FileExit);
    EXPECT_TRUE(MenuIsItemEnabled(bar, exitCommand));
    EXPECT_FALSE(
        MenuIsItemEnabled(bar, static_cast<std::uint16_t>(CommandId::FileOpen))); // not registered yet
    EXPECT_TRUE(MenuChoose(bar, exitCommand));
    Settle();
    EXPECT_EQ(closing, 1);
    EXPECT_FALSE(WindowExists(frame));
    EXPECT_FALSE(WindowExists(page));
    EXPECT_EQ(SDLLTERM(), 0);
    EXPECT_EQ(SDLLTERM(), 0); // safe in any state
}
