// Framework events: records with a named code and two pointer-sized parameters, delivered to the
// filters of a window.
//
// Delivery runs in two phases. Phase 1 (Before) offers the event to each filter of the window in
// the order they were installed, the class filter first; a filter that answers Consume there ends
// the delivery: the framework's own handling and phase 2 do not happen. Then the framework does its
// own handling of the event (showing, closing, laying out, answering menu queries), and phase 2
// (After) offers it to the filters once more; Consume in phase 2 only stops the later filters.
//
// A filter may install or remove filters, on its own window or on others, while it runs: a removed
// filter is not called again, not even for the rest of the current event; a filter installed during
// a delivery first sees the next event. Sending is re-entrant: a filter may send further events.
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <functional>

/// The framework's own event codes. Internal notifications of the program (AppEvent) travel in
/// the same records with codes of their own.
enum class FrameworkEvent : std::uint16_t
{
    Activate = 1224,         // a window or popup menu becomes active (p1 1) or inactive (p1 0); for
                             // child windows of the frame p2 the other window of the change (or none)
    Move = 1228,             // move a window: p1 points to a ScreenRect
    Layout = 1229,           // size changed or requested: p1 width | height << 16, p2 a SizeKind
    Show = 1230,             // p1 1 shows the window, 0 hides it
    MenuCommand = 1231,      // p1 the command id of the chosen menu item
    ArrangeChildren = 1232,  // p1 1 tile, 2 cascade, 3 arrange icons
    CloseRequest = 1233,     // consume it to keep the window open
    Create = 1234,           // the window exists, its class filter is installed
    Destroy = 1236,          // the window is going; its children follow
    Paint = 1237,            // p1 points to the PaintData of the invalidated area
    Key = 1238,              // a key went down: p1 the key code (KeyCode), p2 the modifiers (kKey...)
    DoubleClick = 1241,      // a button was clicked twice: p1 the point, p2 the buttons and modifiers
    SetText = 1246,          // p2 points to a std::string: the window's title
    ButtonDown = 1242,       // a mouse button went down: p1 the point (EventPoint), p2 MouseButtons
    Drag = 1243,             // the mouse moved with a button held: p1 the point, p2 the buttons
    PointerMove = 1244,      // the mouse moved with no button held: p1 the point, p2 the modifiers
    ButtonUp = 1245,         // a mouse button came up: p1 the point, p2 the button that came up
    Notification = 1248,     // p1 a NotificationKind
    EndSession = 1249,       // p1 low word the phase, high word option bits
    ButtonStateQuery = 1257, // p2 points to the query record of a tool button
    TextChanged = 1263,      // the text of an edit window changed
    HorizontalScroll = 1268, // a scroll bar moved: p1 a scroll action, p2 the new position
    VerticalScroll = 1269,   // the same for the vertical bar (positions from the top)
    MenuItemCount = 1320,    // answer: the number of items of a menu
    MenuItemRecord = 1327,   // p1 the 0-based item index, p2 points to a MenuItemRecord to fill
    DialogInit = 2611,       // a dialog is about to show its controls
    FocusLost = 2619,        // a control lost the input focus: p1 the control's item number
    ControlFirst = 2716,     // events of a dialog's own controls run from here ...
    PickerChoice = 2721,     // a picker's choice: p1 the kind, p2 the chosen value
    ControlLast = 2734,      // ... to here
};

/// The phases of EndSession (p1's low word) and its option bits (p1's high word).
inline constexpr std::intptr_t kEndSessionMayEnd = 1; // may the session end? the answer 1 refuses
inline constexpr std::intptr_t kEndSessionEnds = 2;   // the session ends
inline constexpr std::uint32_t kEndSessionMayAsk = 1;
inline constexpr std::uint32_t kEndSessionMayRefuse = 2;

/// The code of an event record: a framework event or an internal notification of the program.
struct EventCode
{
    std::uint16_t value = 0;

    constexpr EventCode() = default;
    constexpr EventCode(FrameworkEvent event) : value(static_cast<std::uint16_t>(event)) {}
    constexpr explicit EventCode(std::uint16_t number) : value(number) {}
    constexpr bool operator==(const EventCode&) const = default;
};

/// The scroll action of a scroll event's p1: move the window to the position in p2.
inline constexpr std::intptr_t kScrollToPosition = 5;

/// The buttons of a mouse event's p2.
inline constexpr std::intptr_t kMouseLeft = 0x01;
inline constexpr std::intptr_t kMouseRight = 0x100;
/// The modifier keys held, in the p2 of mouse and key events.
inline constexpr std::intptr_t kEvtKeyShift = 0x10000;
inline constexpr std::intptr_t kEvtKeyControl = 0x20000;

/// Key codes of a Key event's p1: printable keys give their character; these have names.
inline constexpr std::intptr_t kEvtKeyBackspace = 8;
inline constexpr std::intptr_t kEvtKeyEnter = 13;
inline constexpr std::intptr_t kEvtKeyEscape = 27;
inline constexpr std::intptr_t kEvtKeyInsert = 45;
/// Keys without a character of their own (arrows, function keys) carry this bit above the code.
inline constexpr std::intptr_t kEvtKeySpecial = 0x10000;

/// The point of a mouse event's p1, in the window's device coordinates (y upward), and back.
struct EventPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    constexpr bool operator==(const EventPoint&) const = default;
};
constexpr std::intptr_t EventPointParam(EventPoint point)
{
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(point.x)) |
           static_cast<std::intptr_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(point.y)) << 32);
}
constexpr EventPoint EventParamPoint(std::intptr_t parameter)
{
    const auto bits = static_cast<std::uint64_t>(parameter);
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xFFFFFFFFU)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32))};
}

/// The size kind of a Layout event, as the window is left by the change.
enum class SizeKind : std::intptr_t
{
    Restored = 0,
    Minimised = 1,
    Maximised = 2,
};

/// What changed in the system, for Notification events.
enum class NotificationKind : std::intptr_t
{
    SystemColours = 21,
    International = 1029,
};

enum class EventPhase : std::uint8_t
{
    Before = 1,
    After = 2,
};

/// One event as a filter sees it. The filters set the answer that Send returns.
struct EventRecord
{
    WindowHandle window;
    EventCode code;
    std::intptr_t p1 = 0;
    std::intptr_t p2 = 0;
    EventPhase phase = EventPhase::Before;
    std::intptr_t answer = 0;

    constexpr bool Is(EventCode c) const { return code == c; }
};

/// Reads a pointer parameter.
template <typename T> T* EventPointer(std::intptr_t parameter)
{
    return reinterpret_cast<T*>(parameter);
}
/// Makes a pointer parameter.
template <typename T> std::intptr_t EventParam(T* pointer)
{
    return reinterpret_cast<std::intptr_t>(pointer);
}

enum class FilterResult : int
{
    Consume = 0,  // in phase 1: the event goes no further
    Continue = 1, // pass it on
};

using EventFilter = std::function<FilterResult(EventRecord&)>;

/// Installs a filter on a window after its other filters; none when the window does not exist.
FilterHandle EventInstallFilter(WindowHandle window, EventFilter filter);

/// Removes a filter; false when it was not installed (or was removed already).
bool EventRemoveFilter(FilterHandle filter);

/// Delivers an event to the window now and returns the answer its filters set (0 when none did, or
/// when the window does not exist).
std::intptr_t EventSend(WindowHandle window, EventCode code, std::intptr_t p1 = 0, std::intptr_t p2 = 0);

/// Queues an event for the window; the event loop delivers queued events in the order they were
/// posted. False when the window does not exist. Parameters that are pointers must stay valid
/// until the event is delivered.
bool EventPost(WindowHandle window, EventCode code, std::intptr_t p1 = 0, std::intptr_t p2 = 0);

/// True when an event with this code is queued (for any window when `window` is none).
bool EventIsQueued(EventCode code, WindowHandle window = {});

/// Number of queued events.
std::size_t EventQueuedCount();

/// Delivers queued events in order until the queue is empty or the next one is a close request or
/// a destroy, which stay queued. Returns true when it stopped at one of those.
bool EventDeliverQueued();
