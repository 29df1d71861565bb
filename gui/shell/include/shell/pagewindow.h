// The page window, the child of the frame in which the map and the page layout are drawn, and the
// splash window of the start-up.
//
// The page window learns of changes only through internal events: while a map-database batch is
// open its updates are held, and a paint that comes meanwhile only marks a refresh as pending,
// which the batch's end turns into one repaint of the whole page.
#pragma once

#include "platform/event.h"
#include "platform/window.h"

#include <functional>
#include <string>

/// The page window's place when it is made.
inline constexpr ScreenRect kPageWindowRect{0, 0, 550, 350};

/// Makes the page window as a child of the frame that takes part in the broadcasts. False when it
/// cannot be made.
bool AppCreatePageWindow();

/// The page window (none before it is made and after it is destroyed).
WindowHandle AppPageWindow();

/// The page window's filter (see the file comment); every event ends by showing queued errors.
FilterResult PAGEWNDFILTER(EventRecord& event);

/// Gives the page window the frame's whole document area, as a first start shows it (a project's
/// window block may place it otherwise when it is read).
void AppFillFrameWithPage();
/// The frame's document area changed size: a page window that filled the old area is given the
/// new one; one that the user or a project placed otherwise stays where it is.
void AppFollowFrameArea();

/// Where the page window's title learns the path of the current project file; none gives no
/// project. Returns the previous source.
using AppProjectPathSource = std::function<std::string()>;
AppProjectPathSource AppSetProjectPathSource(AppProjectPathSource source);

/// Titles the page window with the current project file's name ("Page" when there is none).
void AppSetPageTitle();

/// Shows the splash picture when the splash switch is on and none is shown; false when it cannot
/// be shown. AppHideSplash removes it.
bool AppShowSplash();
void AppHideSplash();
void AppSetSplashSwitch(bool on);
