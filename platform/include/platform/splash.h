// The splash window: a picture shown centred on the screen, without a frame, while the program
// starts. At most one is shown at a time. It stays above the program's other windows, so a box,
// dialog or file prompt that asks for an answer removes it before it shows (the fatal boxes of
// start-up come while it is up): a window that holds the keyboard is never hidden under it.
#pragma once

#include "platform/window.h"

/// Shows the picture at its own size; false when the framework is not running or the picture
/// cannot be drawn. A splash shown before is replaced.
bool SplashShow(PictureId picture);

/// Removes the splash; nothing when none is shown.
void SplashHide();

bool SplashVisible();
