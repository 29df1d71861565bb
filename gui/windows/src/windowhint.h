// A line of advice painted into a window that has nothing else to show in a part of it, so that an
// empty window says why it is empty and what to do.
#pragma once

#include "platform/window.h"

#include <string>

/// Paints the hint, wrapped to the window's width, on white over the client area less `top`
/// logical pixels at the top (where the window keeps its own controls).
void PaintWindowHint(WindowHandle window, const std::string& hint, int top);
