// Internal events: the table of registered windows and the three ways of delivering to them.
//
// Invariants: the table holds at most kEvtMaxWindows distinct live-or-stale handles in
// registration order; a delivery walks a copy of the table, so a filter that registers or
// unregisters windows changes only later deliveries.
#include "sys/events.h"

#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/ticks.h"

#include <algorithm>
#include <memory>
#include <messages/sys.h>
#include <vector>

namespace {

struct EvtState
{
    std::vector<WindowHandle> windows;
    bool polledOnce = false;
    std::uint32_t lastPoll = 0;
    WindowHandle cancelWindow;
};

std::unique_ptr<EvtState>& StatePointer()
{
    static std::unique_ptr<EvtState> state;
    return state;
}

EvtState& State()
{
    auto& state = StatePointer();
    if (!state)
        state = std::make_unique<EvtState>();
    return *state;
}

/// The windows a broadcast reaches, in order: the frame, then the registered windows. Windows
/// destroyed without leaving the table leave it here, so they cannot stop a broadcast.
std::vector<WindowHandle> Receivers(WindowHandle sender)
{
    std::erase_if(State().windows, [](WindowHandle window) { return !WindowExists(window); });
    std::vector<WindowHandle> receivers;
    if (const WindowHandle frame = WindowFrame(); frame && frame != sender)
        receivers.push_back(frame);
    for (const WindowHandle window : State().windows)
        if (window != sender && std::find(receivers.begin(), receivers.end(), window) == receivers.end())
            receivers.push_back(window);
    return receivers;
}

bool SenderValid(WindowHandle sender)
{
    return !sender || WindowExists(sender);
}

/// The registered windows among the frame's children, frontmost first.
std::vector<WindowHandle> RegisteredChildren()
{
    std::vector<WindowHandle> children;
    for (WindowHandle child = WindowFirstChild(WindowFrame()); child; child = WindowNextSibling(child))
        if (EvtIsRegistered(child))
            children.push_back(child);
    return children;
}

bool AbortFlag()
{
    return EvtAbortTestOn() && EvtAbortRequested();
}

} // namespace

bool EvtRegister(WindowHandle window)
{
    if (!WindowExists(window))
        return false;
    auto& windows = State().windows;
    if (std::find(windows.begin(), windows.end(), window) != windows.end())
        return true;
    if (static_cast<int>(windows.size()) >= kEvtMaxWindows) {
        ErrSet(kErrReadyText, MsgText(kMsgTooManyEventWindows), ErrArgKind::Text);
        return false;
    }
    windows.push_back(window);
    return true;
}

bool EvtUnregister(WindowHandle window)
{
    auto& windows = State().windows;
    const auto it = std::find(windows.begin(), windows.end(), window);
    if (it == windows.end())
        return false;
    windows.erase(it);
    return true;
}

bool EvtIsRegistered(WindowHandle window)
{
    const auto& windows = State().windows;
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

void EvtPost(WindowHandle sender, AppEvent event, std::intptr_t p1, std::intptr_t p2)
{
    if (!SenderValid(sender))
        return;
    for (const WindowHandle window : Receivers(sender))
        if (!EventPost(window, EvtCode(event), p1, p2))
            return;
}

std::intptr_t EvtSend(WindowHandle sender, AppEvent event, std::intptr_t p1, std::intptr_t p2)
{
    if (!SenderValid(sender))
        return -1;
    std::intptr_t answer = 0;
    for (const WindowHandle window : Receivers(sender)) {
        answer = EventSend(window, EvtCode(event), p1, p2);
        if (answer < 0)
            break;
    }
    return answer;
}

std::intptr_t EvtSendFirst(WindowHandle sender, AppEvent event, std::intptr_t p1, std::intptr_t p2)
{
    if (!SenderValid(sender))
        return -1;
    for (const WindowHandle window : RegisteredChildren()) {
        if (window == sender)
            continue;
        if (const std::intptr_t answer = EventSend(window, EvtCode(event), p1, p2); answer != 0)
            return answer;
    }
    return 0;
}

void EvtForEachChild(bool backwards, const std::function<void(WindowHandle)>& visit)
{
    auto children = RegisteredChildren();
    if (backwards)
        std::reverse(children.begin(), children.end());
    for (const WindowHandle window : children)
        visit(window);
}

bool EvtPoll()
{
    EvtState& state = State();
    if (state.polledOnce && !SysTicksDue(state.lastPoll, kEvtPollInterval))
        return AbortFlag();
    state.polledOnce = true;
    state.lastPoll = SysTicks();
    return WindowPumpEvents(PumpMode::Auto, state.cancelWindow) || AbortFlag();
}

void EvtSetCancelWindow(WindowHandle window)
{
    State().cancelWindow = window;
}

void EvtEnd()
{
    StatePointer().reset();
}
