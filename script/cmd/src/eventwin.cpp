// The script event window: a hidden child of the frame, registered for internal events, whose
// filter hands every event of the script range to the host's two callback slots, slot 0 first.
//
// The slots exist while the window does: they are made by its Create event and dropped by its
// Destroy event. The event mask a script registers is kept in the session but not consulted here:
// both callbacks receive every event of the range.
#include "cmd/eventwin.h"

#include "cmd/exports.h"
#include "cmd/hosterror.h"
#include "cmd/session.h"
#include "platform/window.h"
#include "qel/error.h"
#include "sys/events.h"

#include <array>
#include <memory>

namespace {

/// Internal events passed to the callbacks, and the offset of their numbers.
inline constexpr std::uint16_t kFirstScriptEvent = 3530;
inline constexpr std::uint16_t kLastScriptEvent = 3611;
inline constexpr std::uint16_t kScriptEventBase = 3529;

/// The window states the callbacks get: 6 normally, 7 while the window is going (the frame that
/// holds it is being destroyed, and its files close and say so).
inline constexpr std::int16_t kStateNormal = 6;
inline constexpr std::int16_t kStateClosing = 7;

struct EventWindowState
{
    WindowHandle window;
    std::unique_ptr<std::array<ScriptCallbackSlot, kScriptCallbackSlots>> slots;
};

EventWindowState& State()
{
    static EventWindowState state;
    return state;
}

FilterResult Forward(const EventRecord& event, std::uint16_t code)
{
    EventWindowState& state = State();
    if (!state.slots)
        return FilterResult::Continue;
    std::uint8_t result = 1;
    const std::int16_t windowState = WindowIsGoing(event.window) ? kStateClosing : kStateNormal;
    // A callback may unregister slots or end the window: each slot is read again before its call.
    for (std::size_t i = 0; i < kScriptCallbackSlots && state.slots; ++i) {
        const ScriptCallbackSlot slot = (*state.slots)[i];
        if (slot.id == 0 || slot.callback == nullptr)
            continue;
        ScmdFpLeave();
        result = slot.callback(slot.id, static_cast<std::int16_t>(code - kScriptEventBase), windowState,
                               event.p1, event.p2);
        ScmdFpEnter();
    }
    return result != 0 ? FilterResult::Continue : FilterResult::Consume;
}

FilterResult SRAWNDFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    EventWindowState& state = State();
    FilterResult result = FilterResult::Continue;
    const std::uint16_t code = event.code.value;
    if (event.Is(FrameworkEvent::Create)) {
        state.slots = std::make_unique<std::array<ScriptCallbackSlot, kScriptCallbackSlots>>();
    } else if (event.Is(FrameworkEvent::Destroy)) {
        state.slots.reset();
        EvtUnregister(event.window);
        state.window = {};
    } else if (code >= kFirstScriptEvent && code <= kLastScriptEvent) {
        result = Forward(event, code);
    }
    ErrFlush();
    return result;
}

} // namespace

WindowHandle ScmdCreateScriptWindow()
{
    EventWindowState& state = State();
    if (WindowExists(state.window))
        return state.window;
    const WindowHandle frame = WindowFrame();
    if (!frame)
        return {};
    WindowClass windowClass;
    windowClass.title = kScriptWindowClass;
    windowClass.filter = SRAWNDFILTER;
    WindowPlacement placement;
    placement.visible = false;
    const WindowHandle window = WindowCreate(frame, windowClass, placement);
    if (!window)
        return {};
    if (!EvtRegister(window)) {
        WindowDestroy(window);
        return {};
    }
    state.window = window;
    return window;
}

WindowHandle ScmdScriptWindow()
{
    return WindowExists(State().window) ? State().window : WindowHandle{};
}

ScriptCallbackSlot* ScmdFindCallbackSlot(std::int32_t id)
{
    EventWindowState& state = State();
    if (!state.slots)
        return nullptr;
    for (ScriptCallbackSlot& slot : *state.slots)
        if (slot.id == id)
            return &slot;
    return nullptr;
}

TAVOR_API int32_t SREGISTERCALLBACK(int32_t id, TavorEventCallback callback)
{
    ScriptCallScope scope;
    if (!scope.Open())
        return 0;
    ScriptCallbackSlot* slot = ScmdFindCallbackSlot(0);
    if (slot == nullptr)
        return 0;
    slot->id = id;
    slot->callback = callback;
    return 1;
}

TAVOR_API int32_t SUNREGISTERCALLBACK(int32_t id)
{
    ScriptCallScope scope;
    if (!scope.Open())
        return 0;
    ScriptCallbackSlot* slot = ScmdFindCallbackSlot(id);
    if (slot == nullptr)
        return 0;
    *slot = ScriptCallbackSlot{};
    return 1;
}
