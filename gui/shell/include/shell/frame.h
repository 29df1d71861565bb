// The frame window: the program's main window with the menu bar and the document area in which
// the page window and the table windows live; and the creation of child windows that take part in
// internal-event broadcasts.
#pragma once

#include "platform/event.h"
#include "platform/window.h"

#include <cstdint>

/// Makes the frame as a top-level window with the menu bar of menu resource 4000. Returns none,
/// after the fatal "Menu bar not found!" box, when the menu cannot be loaded; none for a frame
/// mode whose bits 0-1 are not 0.
WindowHandle AppCreateFrame(std::uint16_t frameMode);

/// The frame made by AppCreateFrame (none before).
WindowHandle AppFrame();

/// Shows the frame: Show with 1, then Layout asking for the maximised size.
void AppShowFrame();

/// The frame's filter: the close request broadcasts Closing and lets the frame close; the Exit
/// command posts the close request.
FilterResult AppFrameFilter(EventRecord& event);

/// Makes a child window and registers it for internal events; when it cannot be registered the
/// window is destroyed again and none returned.
WindowHandle AppCreateChildWindow(WindowHandle parent, const WindowClass& windowClass,
                                  const WindowPlacement& placement);

/// Removes a child window from the broadcasts and destroys it; true when it was registered.
bool AppDestroyChildWindow(WindowHandle window);

/// Makes the page window, the child of the frame in which maps and page layouts are drawn.
WindowHandle AppCreatePageWindow();
WindowHandle AppPageWindow();
