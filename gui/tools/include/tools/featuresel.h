// The tools' selections of features: the pointer's click and rectangle and the circle and
// polygon selections end in the selection over the marked rows of the active-layer choice.
#pragma once

#include "select/pick.h"
#include "tools/state.h"

/// Ends a selecting gesture of the pointer on the features of the active layers. Does nothing
/// without a database or when the layer list cannot be made.
void ToolSelectFeatures(const EventRecord& event, const ToolState& state, SelGesture gesture);

/// The finish callback of the circle and polygon selections: the features of the active layers in
/// the circle of `radius` about `anchorPoint`, or in the collected polygon, are selected. 1 always
/// (the selection reports its own failures).
int ToolFinishAreaSelect(const EventRecord& event, ToolState& state);

/// Deletes the selected features of the editable layer with undo and announces them: a record
/// deleted when it was the layer's one selected record, else the layer's records deleted with
/// their number. The number deleted; 0 when there is no editable layer or nothing of it is
/// selected, negative when the deletion failed (nothing is announced then).
std::int32_t ToolCmdDeleteFeatures();

/// Switches feature editing on or off: while it is on, the selected features show the handles of
/// their frame and the pointer's presses hit them. The handles are removed before and drawn
/// after, in exclusive-or. 1.
int ToolCmdFeatureEdit();
