// Event delivery: filters in two phases, synchronous sends, and the queue of posted events.
//
// Invariants: queued events are delivered in the order they were posted; while delivery is held
// (a redraw pump runs) nothing is taken from the queue; a close request or a destroy is never
// taken from the queue by a pump, only by the event loop.
#include "platform/event.h"

#include "input_gate.h"
#include "registry.h"
#include "sessionend.h"

#include <QCoreApplication>
#include <deque>

namespace {

struct QueuedEvent
{
    WindowHandle window;
    EventCode code;
    std::intptr_t p1;
    std::intptr_t p2;
};

struct EventState
{
    std::deque<QueuedEvent> queue;
    std::uint32_t lastFilter = 0;
    bool deliveryScheduled = false;
    int pumpsStoppingAtClose = 0; // nesting of pumps that leave close requests queued
};

EventState& State()
{
    static EventState state;
    return state;
}

bool StopsPumps(EventCode code)
{
    return code == EventCode(FrameworkEvent::CloseRequest) || code == EventCode(FrameworkEvent::Destroy);
}

/// Offers the event to a snapshot of the filters, skipping those removed meanwhile; false when one
/// consumed it.
bool RunFilters(const std::vector<std::shared_ptr<FilterSlot>>& filters, EventRecord& event)
{
    for (const auto& slot : filters) {
        if (!slot->alive)
            continue;
        if (slot->filter(event) == FilterResult::Consume)
            return false;
    }
    return true;
}

/// Delivers the first queued event; false when the queue is empty or (in a pump) the next event
/// must stay queued.
bool DeliverNext(bool stopAtClose)
{
    auto& queue = State().queue;
    if (queue.empty() || InputGateHolds())
        return false;
    if (stopAtClose && StopsPumps(queue.front().code))
        return false;
    const QueuedEvent next = queue.front();
    queue.pop_front();
    EventSend(next.window, next.code, next.p1, next.p2);
    return true;
}

void RunDelivery()
{
    State().deliveryScheduled = false;
    if (InputGateHolds())
        return; // the gate schedules delivery again when it opens
    const bool stopAtClose = State().pumpsStoppingAtClose > 0;
    while (DeliverNext(stopAtClose)) {
    }
    DeliverPendingPaints();
    InputGateReplay();
}

} // namespace

FilterHandle EventInstallFilter(WindowHandle window, EventFilter filter)
{
    WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr || !filter)
        return {};
    auto slot = std::make_shared<FilterSlot>();
    slot->handle = FilterHandle{++State().lastFilter};
    slot->filter = std::move(filter);
    entry->filters.push_back(slot);
    return slot->handle;
}

bool EventRemoveFilter(FilterHandle filter)
{
    if (!filter)
        return false;
    for (const WindowHandle window : RegistryAll()) {
        WindowEntry* entry = RegistryFind(window);
        auto& filters = entry->filters;
        for (auto it = filters.begin(); it != filters.end(); ++it) {
            if ((*it)->handle == filter) {
                (*it)->alive = false;
                filters.erase(it);
                return true;
            }
        }
    }
    return false;
}

std::intptr_t EventSend(WindowHandle window, EventCode code, std::intptr_t p1, std::intptr_t p2)
{
    WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr)
        return 0;
    EventRecord event{window, code, p1, p2, EventPhase::Before, 0};
    const auto filters = entry->filters; // filters installed from here on see the next event
    if (!RunFilters(filters, event))
        return event.answer;
    entry = RegistryFind(window); // a filter may have destroyed the window
    if (entry == nullptr)
        return event.answer;
    if (entry->kind == WindowKind::MenuBar || entry->kind == WindowKind::Popup)
        MenuDefaultHandling(*entry, event);
    else
        DefaultHandling(*entry, event);
    entry = RegistryFind(window);
    if (entry == nullptr)
        return event.answer;
    event.phase = EventPhase::After;
    RunFilters(filters, event);
    return event.answer;
}

bool EventPost(WindowHandle window, EventCode code, std::intptr_t p1, std::intptr_t p2)
{
    if (RegistryFind(window) == nullptr)
        return false;
    State().queue.push_back({window, code, p1, p2});
    ScheduleDelivery();
    return true;
}

bool EventIsQueued(EventCode code, WindowHandle window)
{
    for (const auto& queued : State().queue)
        if (queued.code == code && (!window || queued.window == window))
            return true;
    return false;
}

std::size_t EventQueuedCount()
{
    return State().queue.size();
}

bool EventDeliverQueued()
{
    while (DeliverNext(true)) {
    }
    return !State().queue.empty() && StopsPumps(State().queue.front().code);
}

void ScheduleDelivery()
{
    EventState& state = State();
    if (state.deliveryScheduled || QCoreApplication::instance() == nullptr)
        return;
    state.deliveryScheduled = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &RunDelivery, Qt::QueuedConnection);
}

/// Pumps hold close requests: the event loop delivers them, not the pump.
struct CloseRequestHold
{
    CloseRequestHold() { ++State().pumpsStoppingAtClose; }
    ~CloseRequestHold()
    {
        --State().pumpsStoppingAtClose;
        if (!State().queue.empty())
            ScheduleDelivery();
    }
    CloseRequestHold(const CloseRequestHold&) = delete;
    CloseRequestHold& operator=(const CloseRequestHold&) = delete;
};

bool WindowPumpEvents(PumpMode mode, WindowHandle allowed)
{
    CloseRequestHold hold;
    if (mode == PumpMode::Auto)
        mode = DcAnyOpen() ? PumpMode::Redraw : PumpMode::All;
    if (mode == PumpMode::Redraw) {
        InputGate gate(allowed);
        QCoreApplication::processEvents();
    } else {
        QCoreApplication::processEvents();
        EventDeliverQueued();
        DeliverPendingPaints();
    }
    // The end of the session stops what pumps, as a close request does.
    return EventIsQueued(FrameworkEvent::CloseRequest) || EventIsQueued(FrameworkEvent::Destroy) ||
           SessionEndPending();
}

bool EventPumpRunning()
{
    return State().pumpsStoppingAtClose > 0;
}
