// The transforms that the pointer tool's drags end in: the move and the resize of the selection
// of the current drawing (on the page, the selected page elements), each redrawing the old and
// the new area and marking the project modified.
#pragma once

#include "tools/state.h"

/// Moves the selection by MovingPoint - AnchorPoint. Returns 1.
int ToolMoveObjects(ToolState& state, int mode);
/// Maps the frame at the start of the drag (ResultRect on entry) onto the rectangle of
/// AnchorPoint and CurrentPoint. An axis whose starting frame has no size keeps scale 1. Returns 1.
int ToolResizeObjects(ToolState& state);
/// Turns the selected objects by CurrentAngle - StartAngle about the centre of their drawn
/// extent. 13 when nothing is selected (nothing changes), else 1. Page elements are not turned.
int ToolRotateObjects(ToolState& state);
