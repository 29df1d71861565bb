// A frame with a child window for the platform's tests; the frame goes when the test ends.
#pragma once

#include "platform/window.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>
#include <vector>

/// Delivers everything pending, deferred deletions included.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = WindowCreate({}, WindowClass{"Frame", {}, 0, {}, {}, kRgbWhite}, {{0, 0, 800, 600}, true});
        ASSERT_TRUE(frame);
        child = WindowCreate(frame, WindowClass{"Child", {}, 7, {}, {}, kRgbWhite}, {{0, 0, 300, 200}, true});
        ASSERT_TRUE(child);
        Settle();
    }
    void TearDown() override
    {
        for (const FilterHandle filter : installed)
            EventRemoveFilter(filter);
        WindowDestroy(frame);
        Settle();
    }

    /// Installs a filter that the test's end removes, before its captures go.
    FilterHandle Install(WindowHandle window, EventFilter filter)
    {
        const FilterHandle handle = EventInstallFilter(window, std::move(filter));
        installed.push_back(handle);
        return handle;
    }

    WindowHandle frame;
    WindowHandle child;
    std::vector<FilterHandle> installed;
};
