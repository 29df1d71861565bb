// Menu tracking: the window that was active when a menu opened, so that a menu command reaches
// that window and not the frame, and the window the Edit commands apply to.
#pragma once

#include "platform/handles.h"

/// Remembers the active window and the focused text field as a menu of the menu bar opens (the
/// menu filter calls it for every popup that opens; a sub-menu keeps what its menu remembered).
void AppMenuTrackingOpened(bool topLevel);

/// Forgets what AppMenuTrackingOpened remembered (after every dispatched command).
void AppMenuTrackingDone();

/// The active window: the one remembered while a menu is open, else the current one.
WindowHandle AppGetCommandWindow();

/// Whether the Edit commands apply to a focused text field rather than to the command window.
bool AppCommandTargetIsText();
