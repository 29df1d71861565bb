// The shell's own menu commands: Exit, the Edit commands, the table edit-target commands and the
// window commands. Each returns 0 or 1, which the dispatch ignores.
#pragma once

#include <cstdint>

/// Posts the close request to the frame, whose filter then asks to save.
int CmdExit();

/// The Edit commands: on the focused text field when one has the focus, else on the window that
/// was active when the menu opened (the EditCopy, EditPaste and EditClear events), and Undo on the
/// program's undo slot.
int CmdCopy();
int CmdPaste();
int CmdClear();
int CmdUndo();

/// The frontmost table window's edit target: commit the edit (and discard the undo slot), or
/// switch its new-record row.
int CmdEditTargetCommit();
int CmdEditTargetToggle();

/// Shows a hidden or hides a shown info window (WindowInfo) or toolbar (WindowToolbar).
int CmdToggleWindow(std::uint16_t command);

/// The Help menu: the user guide on its contents, its search or its index. 0, showing nothing,
/// when the guide is not installed.
int CmdHelpContents();
int CmdHelpSearch();
int CmdHelpIndex();

/// Tiles (WindowTile), cascades (WindowCascade) or arranges the icons of (WindowArrangeIcons) the
/// frame's windows.
int CmdArrangeWindows(std::uint16_t command);
