// The text tool: a text typed into an edit window over the page becomes a text object of the
// current drawing at the click; picked while one text object is selected, it edits that text in
// place.
//
// Invariants: at most one entry window is open, and it ends once (Enter, Insert, Escape or the
// loss of the keyboard focus); an edited text object stays in the drawing, unchanged, until the
// entry ends with a text that replaces its own, so that nothing is lost when the entry fails.
#pragma once

#include "drawing/store.h"
#include "tools/state.h"

#include <string>

/// The longest new text, in bytes; an edited text may keep up to the store's limit.
inline constexpr std::size_t kToolTextMax = 255;

/// Arms the text tool (operation 1; 2 does nothing, 3 disarms). With exactly one text object
/// selected the edit of that text starts once the page window is active again.
int ToolSetupText(WindowHandle toolbar, ToolKind kind, int operation);
/// The page window's filter while the text tool is armed.
FilterResult TOOLEDITTEXTFILTER(EventRecord& event);
/// The finish callback of the text tool: opens the entry window at the click, or over the selected
/// text when editing. Returns 1.
int ToolFinishText(const EventRecord& event, ToolState& state);
/// The entry window's filter.
FilterResult SETXTFILTER(EventRecord& event);
/// The text of the first selected text object of the current drawing, its anchor in CurrentPoint
/// and, in device units, in MovingPoint; the current drawing style takes the object's. The id, 0
/// when there is none.
DobjId ToolLoadText(ToolState& state, std::string& text);
/// Sizes and places the entry window about MovingPoint for its text (with extraLine, one line
/// more): the widest line and 30 units, the lines and 15 units, aligned by the text style.
void ToolLayoutTextWindow(WindowHandle window, const ToolState& state, bool extraLine);
