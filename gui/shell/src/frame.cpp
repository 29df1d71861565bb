// The frame window and its filter, child windows that join the broadcasts, the window-state bits
// and the wait cursor.
#include "shell/frame.h"

#include "db/database.h"
#include "db/files.h"
#include "graf/palette.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "print/session.h"
#include "qel/error.h"
#include "qel/message.h"
#include "shell/commands.h"
#include "shell/lifecycle.h"
#include "shell/pagewindow.h"
#include "shell/prefs.h"
#include "sys/events.h"
#include "sys/progress.h"

#include <messages/shell.h>
#include <resources/commands.h>
#include <resources/menus.h>
#include <resources/pictures.h>
#include <utility>

namespace {

/// The phases of the end of a desktop session and its option bits.
constexpr auto kSessionMayEnd = static_cast<std::uint32_t>(kEndSessionMayEnd);
constexpr auto kSessionEnds = static_cast<std::uint32_t>(kEndSessionEnds);
constexpr std::uint32_t kSessionMayAsk = kEndSessionMayAsk;
constexpr std::uint32_t kSessionMayRefuse = kEndSessionMayRefuse;

struct FrameState
{
    // Can still hold the handle of a window that has been destroyed. AppFrame checks for this, so
    // read the frame through it.
    WindowHandle frame;
    AppCloseQuery closeQuery;
    AppSessionQuery sessionQuery;
};

FrameState& State()
{
    static FrameState state;
    return state;
}

bool CloseAllowed()
{
    const AppCloseQuery& query = State().closeQuery;
    // Without a query, closing is allowed.
    return !query || query();
}

void SetStateBit(WindowHandle window, std::uint32_t bit, bool on)
{
    // Reads the state and writes it back, so that the other bits keep their values.
    const std::uint32_t state = WindowGetState(window);
    WindowSetState(window, on ? state | bit : state & ~bit);
}

} // namespace

WindowHandle AppCreateFrame(std::uint16_t frameMode, std::uint32_t)
{
    // A frame inside the host's window is a top-level frame here: a script host on this system has
    // no window of its own to hold it.
    const std::uint16_t where = frameMode & kFrameModeWhere;
    // Only the kFrameModeWhere bits count here. Other places give an empty handle, and no error
    // box is shown.
    if (where != kFrameModeTopLevel && where != kFrameModeInHost)
        return {};
    WindowClass frameClass;
    // The title comes from the system text file, which opens later; the frame is hidden till then.
    frameClass.filter = SAPPFILTER;
    frameClass.icon = kPicFrameIcon;
    frameClass.menu = kMenuFrameBar;
    const WindowHandle frame = WindowCreate({}, frameClass, WindowPlacement{{}, false});
    if (!frame) {
        ErrFatalBox("Fatal Error: Menu bar not found!");
        return {};
    }
    // The popup that holds Tile lists the open windows.
    const MenuItemRef tile =
        MenuFindCommand(WindowGetMenu(frame), static_cast<std::uint16_t>(CommandId::WindowTile));
    // A menu bar without the Tile command only goes without the window list. The frame is still
    // returned.
    if (tile)
        MenuSetWindowList(tile.menu);
    return frame;
}

bool AppCreateFrameWindow(std::uint16_t frameMode, std::uint32_t creationArgument)
{
    // Stored even when creation failed, so a failed call replaces an earlier handle with an empty
    // one.
    State().frame = AppCreateFrame(frameMode, creationArgument);
    return static_cast<bool>(State().frame);
}

WindowHandle AppFrame()
{
    return WindowExists(State().frame) ? State().frame : WindowHandle{};
}

void AppShowFrame()
{
    const WindowHandle frame = AppFrame();
    EventSend(frame, FrameworkEvent::Show, 1);
    EventSend(frame, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(SizeKind::Maximised));
}

AppCloseQuery AppSetCloseQuery(AppCloseQuery query)
{
    // Hands back the previous query, so that a caller can install its own for a while and then
    // restore the old one.
    return std::exchange(State().closeQuery, std::move(query));
}

AppSessionQuery AppSetSessionQuery(AppSessionQuery query)
{
    return std::exchange(State().sessionQuery, std::move(query));
}

FilterResult SAPPFILTER(EventRecord& event)
{
    // Waits for the After phase, when the frame's new layout has been handled.
    if (event.phase == EventPhase::After && event.Is(FrameworkEvent::Layout))
        AppFollowFrameArea();
    // Everything below acts in the Before phase only. Without this test, one event could close,
    // broadcast or dispatch more than once.
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    if (event.Is(FrameworkEvent::CloseRequest)) {
        // A running print job draws the page onto its sheet: the frame waits for it to end.
        if (PrtIsPrinting())
            return FilterResult::Consume;
        // Sent before the query is asked, so a window that hears Closing must not assume that the
        // frame will really close.
        EvtSend(event.window, AppEvent::Closing);
        if (!CloseAllowed())
            return FilterResult::Consume;
        // Cleared only once the close is certain. If the mark stayed set, AppShutdown would report
        // an internal error at a normal exit.
        AppClearAbnormalEnd();
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::EndSession)) {
        AppEndSession(event);
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::Notification) &&
        event.p1 == static_cast<std::intptr_t>(NotificationKind::SystemColours)) {
        // The highlight is updated before the broadcast and the repaint, so that both work with
        // the new colours.
        ClrUpdateHighlight();
        EvtSend({}, AppEvent::ColoursChanged);
        WindowInvalidateAll(event.window);
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::Notification) &&
        event.p1 == static_cast<std::intptr_t>(NotificationKind::International)) {
        // Changes a copy of the current preferences and then applies the whole record, so only
        // what IniSetSeparatorsFromSystem sets can differ.
        PrefsRecord current = IniCurrent();
        IniSetSeparatorsFromSystem(current);
        IniApplySettings(current);
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::MenuCommand)) {
        // The event goes on to the framework whether or not there is a table to dispatch it.
        if (CommandTable* table = CmdProgramTable())
            CmdDispatch(*table, event);
    }
    return FilterResult::Continue;
}

void AppEndSession(EventRecord& event)
{
    // p1 packs two 16-bit words, with the phase in the low one and the options in the high one.
    // 0x00030001 is phase 1 with options 3.
    const auto phase = static_cast<std::uint32_t>(event.p1 & 0xFFFF);
    const auto options = static_cast<std::uint32_t>((event.p1 >> 16) & 0xFFFF);
    if (phase == kSessionEnds) {
        // This phase cannot be refused, so the files are closed at once. The mark is cleared so
        // that a later shutdown does not report an internal error.
        if (MapDatabase* db = AppDatabase())
            DbCloseFiles(*db);
        AppClearAbnormalEnd();
        return;
    }
    // For an unknown phase, event.answer is left as it came.
    if (phase != kSessionMayEnd)
        return;
    EvtSend({}, AppEvent::Closing);
    const bool mayAsk = (options & kSessionMayAsk) != 0, mayRefuse = (options & kSessionMayRefuse) != 0;
    bool refuse = false;
    // An open progress display or a running print job refuses the end without asking any query.
    // The user is told only if the system permits a question. If refusal is not permitted, the
    // queries below are asked instead.
    if ((ProgIsOpen() || PrtIsPrinting()) && mayRefuse) {
        if (mayAsk)
            MsgBox(AppFrame(), MsgText(kMsgSessionBusy), MsgText(kMsgSessionBusyTitle),
                   MsgBoxStyle::Ok | MsgBoxStyle::IconExclamation | MsgBoxStyle::SystemModal);
        refuse = true;
    } else if (const AppSessionQuery& query = State().sessionQuery) {
        // The session query takes precedence over the close query and learns through mayAsk
        // whether it may put a question to the user.
        refuse = !query(mayAsk);
    } else if (mayAsk) {
        // The close query has no such parameter, so it is called only when questions are
        // permitted. Otherwise the session may end.
        refuse = !CloseAllowed();
    }
    // 1 refuses and 0 agrees. A refusal counts only where the system accepts one.
    event.answer = mayRefuse && refuse ? 1 : 0;
}

FilterResult SAPPWINDOWFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before || !event.Is(FrameworkEvent::CloseRequest))
        return FilterResult::Continue;
    // Closing only hides the window, and consuming the event keeps it from being destroyed. Its
    // handle stays valid and it can be shown again.
    EventSend(event.window, FrameworkEvent::Show, 0);
    return FilterResult::Consume;
}

void AppAttachWindowFilter(WindowHandle window)
{
    EventInstallFilter(window, SAPPWINDOWFILTER);
}

WindowHandle AppCreateChildWindow(WindowHandle parent, const WindowClass& windowClass,
                                  const WindowPlacement& placement)
{
    const WindowHandle window = WindowCreate(parent, windowClass, placement);
    if (!window)
        return {};
    // A window that cannot join the broadcasts is destroyed again, so a caller gets either a
    // registered window or an empty handle.
    if (!EvtRegister(window)) {
        WindowDestroy(window);
        return {};
    }
    return window;
}

bool AppDestroyChildWindow(WindowHandle window)
{
    // Leaves the broadcasts before the window goes, so that none is sent to a destroyed window.
    // The window is destroyed even if it was not registered, and the return value tells which it
    // was.
    const bool registered = EvtUnregister(window);
    WindowDestroy(window);
    return registered;
}

std::uint32_t AppGetWindowState(WindowHandle window)
{
    return WindowGetState(window);
}

void AppSetWindowStateByte(WindowHandle window, std::uint8_t value)
{
    // Replaces the low byte and keeps the rest: a state of 0x1234 with value 0x56 becomes 0x1256.
    WindowSetState(window, (WindowGetState(window) & ~0xFFU) | value);
}

void AppClearWindowState(WindowHandle window)
{
    // This also clears the kWindowRefreshPending and kWindowUpdatesHeld bits.
    WindowSetState(window, 0);
}

void AppSetRefreshPending(WindowHandle window, bool on)
{
    SetStateBit(window, kWindowRefreshPending, on);
}

bool AppIsRefreshPending(WindowHandle window)
{
    return (WindowGetState(window) & kWindowRefreshPending) != 0;
}

void AppSetUpdatesHeld(WindowHandle window, bool on)
{
    SetStateBit(window, kWindowUpdatesHeld, on);
}

bool AppAreUpdatesHeld(WindowHandle window)
{
    return (WindowGetState(window) & kWindowUpdatesHeld) != 0;
}

void AppWaitCursorOn()
{
    // Wait cursor calls nest, so each call needs its own AppWaitCursorOff, on early returns too.
    CursorWaitBegin();
}

void AppWaitCursorOff()
{
    CursorWaitEnd();
}

int AppWaitCursorDepth()
{
    return CursorWaitDepth();
}
