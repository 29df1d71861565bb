// The tools' cursors. Each is a picture of the resources, numbered as the cursor it is, with the
// hot spot at the point the picture aims at: the tip of an arrow, the centre of a cross or lens.
// A picture that cannot be drawn falls back to the standard shape that looks most like it.
#pragma once

#include "platform/window.h"
#include "tools/state.h"

/// The cursor that a picture number names, with its hot spot; the arrow for a number that is no
/// tool cursor.
WindowCursor TbarLoadCursor(PictureId cursor);

/// The cursor of a tool kind on a drawing target: the pointer on the features and the kind that
/// arms nothing keep the standard arrow.
WindowCursor TbarToolCursorOf(ToolKind kind, DrawTarget target);

/// The cursor of the pointer's press: on a selection handle (1 to 8 the frame's corners and edges,
/// any other the rotation handle), or on a body when `handle` is 0.
WindowCursor TbarPressCursorOf(int handle);
