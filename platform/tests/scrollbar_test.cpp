// The scroll bars of the frame's child windows: shown while the range exceeds the client area,
// and a user's move reported as a scroll event with the new position.
#include "canvas.h"
#include "registry.h"
#include "window_fixture.h"

#include <QScrollBar>

namespace {

using ScrollBarTest = WindowTest;

TEST_F(ScrollBarTest, ABarShowsOnlyWhileTheRangeExceedsTheClientAreaAndTakesItsPlace)
{
    const DeviceRect before = WindowClientRect(child);
    // Narrower than the client even after the vertical bar took its place.
    const std::int32_t narrow = before.Width() / 2;
    EXPECT_TRUE(WindowSetScroll(child, {narrow, before.Height() * 3, 0, 10}));
    Settle();
    EXPECT_FALSE(WindowScrollBarShown(child, true));
    EXPECT_TRUE(WindowScrollBarShown(child, false));
    EXPECT_LT(WindowClientRect(child).Width(), before.Width()); // the bar lies beside the client
    EXPECT_EQ(WindowClientRect(child).Height(), before.Height());
    EXPECT_EQ(WindowGetScroll(child), (WindowScroll{narrow, before.Height() * 3, 0, 10}));

    EXPECT_TRUE(WindowSetScroll(child, {10, 10, 0, 0}));
    Settle();
    EXPECT_FALSE(WindowScrollBarShown(child, false));
    EXPECT_EQ(WindowClientRect(child), before);
    EXPECT_FALSE(WindowSetScroll(WindowHandle{999999}, {}));
}

TEST_F(ScrollBarTest, AMoveByTheUserIsReportedAndOneByTheProgramIsNot)
{
    std::vector<std::pair<std::uint16_t, std::intptr_t>> seen;
    Install(child, [&](EventRecord& event) {
        if (event.phase == EventPhase::Before &&
            (event.Is(FrameworkEvent::HorizontalScroll) || event.Is(FrameworkEvent::VerticalScroll))) {
            EXPECT_EQ(event.p1, kScrollToPosition);
            seen.emplace_back(event.code.value, event.p2);
        }
        return FilterResult::Continue;
    });
    const DeviceRect client = WindowClientRect(child);
    WindowSetScroll(child, {client.Width() * 4, client.Height() * 4, 20, 30});
    Settle();
    EXPECT_TRUE(seen.empty());
    const WindowEntry* entry = RegistryFind(child);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->hbar, nullptr);
    EXPECT_EQ(entry->hbar->value(), 20);
    EXPECT_EQ(entry->vbar->value(), 30);
    entry->hbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    entry->vbar->setValue(5);
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].first, static_cast<std::uint16_t>(FrameworkEvent::HorizontalScroll));
    EXPECT_EQ(seen[0].second, 20 + entry->hbar->pageStep());
    EXPECT_EQ(seen[1], (std::pair<std::uint16_t, std::intptr_t>{
                           static_cast<std::uint16_t>(FrameworkEvent::VerticalScroll), 5}));
}

} // namespace
