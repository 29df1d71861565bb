// The text field that has the keyboard focus: what the Edit menu can do in it, and doing it. The
// Edit commands act on such a field instead of on the window behind it.
#pragma once

/// What the focused text field allows; isText is false when no text field has the focus.
struct FocusEditState
{
    bool isText = false;
    bool hasSelection = false;
    bool canUndo = false;
    bool canPaste = false; // the clipboard holds text and the field is editable
    bool editable = false;
};

FocusEditState FocusEditQuery();

enum class FocusEditOp
{
    Copy,
    Paste,
    Clear, // deletes the selection, or the character after the cursor
    Undo,
};

/// Performs the operation in the focused text field; false when no text field has the focus.
bool FocusEditDo(FocusEditOp op);
