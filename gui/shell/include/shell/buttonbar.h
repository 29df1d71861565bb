// The button bar: a row of picture buttons along the top of the frame that run menu commands with
// one click. It is shown while the button-bar preference is on, in one of three picture sets
// (small, medium, large, scaled with the user interface font). Releasing the mouse on a button
// whose command is enabled sends the frame the menu-command event of that command; on a disabled
// one it beeps. Each button's tool tip is its menu item's name and shortcut.
//
// Invariants: at most one bar exists; its picture set is the one it was made with; while the
// mouse is held on a button, only that button tracks it.
#pragma once

#include "platform/handles.h"

#include <cstdint>

/// The picture sets, 1 to 3.
inline constexpr int kBbarSetCount = 3;

/// Brings the bar in line with the preferences: closes it when it is switched off or its picture
/// set changed, and builds it when it is on and missing. Does nothing until the frame is shown.
void BbarRebuild();

/// Makes the bar along the top of `frame` with its sixteen buttons and five spacers, in picture
/// set 1 to 3; none when the frame does not exist.
WindowHandle BbarCreate(WindowHandle frame, int pictureSet);

/// The bar; none while it is off.
WindowHandle BbarWindow();

/// The picture set of the bar (0 without a bar).
int BbarPictureSet();

/// The height of the bar (0 without a bar): what the frame's document area loses at the top.
int BbarHeight();

/// The width and height of a button of a picture set, from the user interface font.
int BbarButtonSize(int pictureSet);

/// The command of a button (its item number), 0 for spacers and other windows.
std::uint16_t BbarButtonCommand(WindowHandle button);
