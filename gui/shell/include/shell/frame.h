// The frame window: the program's main window with the menu bar and the document area in which
// the page window and the table windows live; its filter, which decides whether the program may
// close; and the small window services the other windows share: child windows that take part in
// internal-event broadcasts, the refresh-pending and updates-held bits of a window's state word,
// the close-means-hide filter and the nested wait cursor.
#pragma once

#include "platform/cursor.h"
#include "platform/event.h"
#include "platform/window.h"

#include <cstdint>
#include <functional>

/// Makes the frame for the frame mode: a top-level window with the menu bar of menu resource
/// 4000. Returns none, after the fatal "Menu bar not found!" box, when the menu cannot be loaded;
/// none for a frame inside a host window, which this platform cannot make.
WindowHandle AppCreateFrame(std::uint16_t frameMode, std::uint32_t creationArgument);

/// AppCreateFrame, remembering the frame and resetting the wait cursor. False when it failed.
bool AppCreateFrameWindow(std::uint16_t frameMode, std::uint32_t creationArgument);

/// The frame made by AppCreateFrame (none before and after).
WindowHandle AppFrame();

/// Shows the frame: Show with 1, then Layout asking for the maximised size.
void AppShowFrame();

/// Who decides whether the program may close (the save prompt of the project); allows it when
/// none is installed. Returns the previous one.
using AppCloseQuery = std::function<bool()>;
AppCloseQuery AppSetCloseQuery(AppCloseQuery query);

/// Who answers the end of the desktop session (phase 1): with `mayAsk` whether the user lets it
/// end (the save question), without it the project is saved as it stands; true lets the session
/// end. Without one, the close query answers when asking is allowed. Returns the previous one.
using AppSessionQuery = std::function<bool(bool mayAsk)>;
AppSessionQuery AppSetSessionQuery(AppSessionQuery query);

/// The frame's filter. A close request broadcasts Closing and asks the close query: when it
/// allows the close, the abnormal-end flag is cleared and the frame closes; otherwise the request
/// is consumed. The end of the desktop session is answered by AppEndSession. A change of the
/// system colours repaints the frame after broadcasting ColoursChanged.
FilterResult SAPPFILTER(EventRecord& event);

/// The end of the desktop session (event EndSession): p1's low word the phase (1 may it end, 2 it
/// ends), high word bit 1 the user may be asked, bit 2 the session may be refused. Phase 2 closes
/// every open file and clears the abnormal-end flag. Phase 1 refuses while a progress dialog runs
/// (after saying so when asking is allowed) and else asks the close query when asking is allowed.
/// The answer (1 refuse) goes to the record; it is 0 whenever refusing is not allowed.
void AppEndSession(EventRecord& event);

/// The close-means-hide filter: a close request hides the window and is consumed.
FilterResult SAPPWINDOWFILTER(EventRecord& event);
void AppAttachWindowFilter(WindowHandle window);

/// Makes a child window and registers it for internal events; when it cannot be registered the
/// window is destroyed again and none returned.
WindowHandle AppCreateChildWindow(WindowHandle parent, const WindowClass& windowClass,
                                  const WindowPlacement& placement);

/// Removes a child window from the broadcasts and destroys it; true when it was registered.
bool AppDestroyChildWindow(WindowHandle window);

/// Bits of a child window's state word: the low byte is a window-kind byte of the window's own.
inline constexpr std::uint32_t kWindowRefreshPending = 1U << 8; // a change came while updates were held
inline constexpr std::uint32_t kWindowUpdatesHeld = 1U << 9;    // a map-database batch is open

std::uint32_t AppGetWindowState(WindowHandle window);
void AppSetWindowStateByte(WindowHandle window, std::uint8_t value);
void AppClearWindowState(WindowHandle window);
void AppSetRefreshPending(WindowHandle window, bool on);
bool AppIsRefreshPending(WindowHandle window);
void AppSetUpdatesHeld(WindowHandle window, bool on);
bool AppAreUpdatesHeld(WindowHandle window);

/// The nested wait cursor: the outermost On saves the cursor and shows the wait cursor, the
/// matching Off restores it; an Off without an On does nothing.
void AppWaitCursorOn();
void AppWaitCursorOff();
int AppWaitCursorDepth();
