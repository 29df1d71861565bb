// The transforms that the pointer tool's drags end in: the move and the resize of the selection
// of the current drawing (on the page, the selected page elements), each redrawing the old and
// the new area and marking the project modified.
#pragma once

#include "tools/state.h"

/// The modes of ToolMoveObjects.
inline constexpr int kToolMoveDuplicate = 0;
inline constexpr int kToolMoveSelection = 1;
/// Moves the selection by MovingPoint - AnchorPoint; in the duplicating mode copies of the
/// selected objects are moved instead and take the sources' place in the selection (a copy that
/// cannot be made leaves its source selected and in place). Returns 1.
int ToolMoveObjects(ToolState& state, int mode);
/// Maps the frame at the start of the drag (ResultRect on entry) onto the rectangle of
/// AnchorPoint and CurrentPoint. An axis whose starting frame has no size keeps scale 1. Returns 1.
int ToolResizeObjects(ToolState& state);
/// Turns the selected objects by CurrentAngle - StartAngle about the centre of their drawn
/// extent (a single selected text about its anchor). 13 when nothing is selected (nothing
/// changes), else 1. Page elements are not turned.
int ToolRotateObjects(ToolState& state);
