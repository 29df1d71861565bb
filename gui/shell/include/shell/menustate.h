// Menu states: whether each menu item is enabled or checked and what it says, computed just before
// its menu opens.
//
// Every command id has a descriptor naming its state source and its text source. A state source
// computes at most once per state pass: each menu group's update function starts a new pass and
// then updates every item of its group, so a menu always shows fresh states and a source that
// several items share is asked once.
#pragma once

#include "shell/commands.h"

#include <cstdint>
#include <string>

/// Bits of CmdItemState.
inline constexpr std::uint16_t kItemEnabled = 1;
inline constexpr std::uint16_t kItemChecked = 2;
inline constexpr std::uint16_t kItemHasText = 4;

/// The Edit-menu state record that the active window fills when it gets EditMenuQuery (p1 points
/// to it): which of Cut, Copy, Paste and Clear it allows, and the message whose text each item
/// appends to its name (0 none).
struct EditMenuState
{
    static constexpr std::uint16_t kCut = 1;
    static constexpr std::uint16_t kCopy = 2;
    static constexpr std::uint16_t kPaste = 4;
    static constexpr std::uint16_t kClear = 8;
    std::uint16_t flags = 0;
    std::uint16_t cutText = 0;
    std::uint16_t copyText = 0;
    std::uint16_t pasteText = 0;
    std::uint16_t clearText = 0;
};

/// The state bits of a command; with `newPass` a new state pass begins first.
std::uint16_t CmdItemState(std::uint16_t command, bool newPass);

/// The text that the command's text source gives (empty without one).
std::string CmdItemText(std::uint16_t command);

/// Enables and checks the command's item by its state and sets its text when it has a source.
void CmdUpdateItem(CommandTable& table, std::uint16_t command);

/// Why the command cannot run now, as its grey menu item's tip says; empty when it can. A new
/// state pass begins first, so the answer is current.
std::string CmdWhyDisabled(std::uint16_t command);

/// The update functions of the menu groups.
void CmdUpdateFile(CommandTable& table, std::uint16_t command);
void CmdUpdateEdit(CommandTable& table, std::uint16_t command);
void CmdUpdateDrawTools(CommandTable& table, std::uint16_t command);
void CmdUpdateArrange(CommandTable& table, std::uint16_t command);
void CmdUpdateSelection(CommandTable& table, std::uint16_t command);
void CmdUpdateLayers(CommandTable& table, std::uint16_t command);
void CmdUpdateTables(CommandTable& table, std::uint16_t command);
void CmdUpdateWindows(CommandTable& table, std::uint16_t command);
/// The update function of commands whose items are always enabled once registered.
void CmdUpdateNothing(CommandTable& table, std::uint16_t command);

/// The windows that the window commands show and hide (Info Window, Toolbar); registering them
/// registers their commands. None leaves a command out.
void CmdSetToggleWindows(CommandTable& table, WindowHandle infoWindow, WindowHandle toolbar);
WindowHandle CmdInfoWindow();
WindowHandle CmdToolbarWindow();

/// Registers the commands of the shell whose routines exist, menu by menu (File, Edit, windows).
void CmdRegisterShellCommands(CommandTable& table);
