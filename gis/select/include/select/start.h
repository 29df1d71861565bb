// Start and stop of selection: the dialogs' schemas and the draw hook that brings the highlight
// (and the handles of the selection) back after every redraw of the page window.
#pragma once

#include "display/page.h"

/// Registers the dialogs and installs the draw hook; SelStop removes the hook.
void SelStart();
void SelStop();

/// The draw hook: after the page window's map is drawn, the highlight of every selected feature is
/// drawn again (a redraw has painted over all of them) and, in feature editing, the handles.
DrawResult SelRedrawHook();
