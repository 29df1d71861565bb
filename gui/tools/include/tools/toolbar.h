// The toolbar: fifteen tool buttons (item 11 + kind), the active-layer control (item 34, which
// also stands for working on the features of the editable layer) and the two buttons that switch
// the drawing target to the map drawing (35) or the page drawing (36). It is a bar along the top
// of the frame, made in one of two picture styles; its buttons paint themselves and keep a
// pressed and an enabled state.
//
// The armed tool and the drawing target live in the page record (ToolPage), not in the toolbar,
// so that a re-created toolbar presses the buttons of what was armed before.
#pragma once

#include "tools/state.h"

#include <cstdint>

/// Items of the toolbar.
inline constexpr std::uint16_t kTbarLayerItem = 34;
inline constexpr std::uint16_t kTbarMapDrawingItem = 35;
inline constexpr std::uint16_t kTbarPageDrawingItem = 36;
inline constexpr std::uint16_t kTbarPointerItem = 11;
inline constexpr std::uint16_t kTbarNoActionItem = 17;

/// The two picture styles.
inline constexpr int kTbarStyleNormal = 1;
inline constexpr int kTbarStyleOther = 2;

/// With on and no toolbar: makes it, presses the page-drawing button, sets the tool buttons for
/// the page drawing and presses the pointer. With off: closes it. Otherwise nothing.
void TbarShow(WindowHandle owner, bool on);
/// Makes the toolbar along the top of the owner; false when it cannot be made.
bool TbarCreate(WindowHandle owner);
/// Re-creates the toolbar in `style` when it exists and was made in another style, pressing the
/// buttons of the previous drawing target and tool.
void TbarRecreate(int style);
/// The style the next toolbar is made with (and the one the present toolbar was made with).
int TbarStyle();
void TbarSetStyle(int style);
WindowHandle TbarWindow();

/// With a map extent: the feature mode is taken (item 34 pressed, 35 and 36 released).
void TbarRefresh();
/// True when no batch is open and the map's drawable layers have a non-empty extent.
bool TbarMapHasExtent();
void TbarPressPointer();

/// The page window's cursor for a tool kind.
void TbarSetToolCursor(ToolKind kind);
/// The page window's help topic, which F1 on it opens: the tool's own, or none (the pointer, no
/// tool, a kind without one), so that F1 opens the guide's contents.
void TbarSetToolHelp(ToolKind kind);

/// Operation 1: cursor and help for the kind, the filter installed on the page window.
/// Operation 2: the page window's own cursor back, the filter removed. Returns 1.
inline constexpr int kTbarAttach = 1;
inline constexpr int kTbarDetach = 2;
int TbarAttachTool(int operation, EventFilter filter, ToolKind kind);

/// A tool's action is complete: a one-use tool gives way to the pointer, a staying one is armed
/// again.
void TbarEndTool(bool oneShot);
/// Disarms the active tool, tells the windows, arms `tool` with the pick mode, sets the page's
/// help topic for it and activates the page window when it is not the active one (the keys go to
/// the armed tool, not to the toolbar button that picked it).
void TbarSelectTool(ToolKind tool, ToolPickMode mode);

/// A click (1692) or double click (1693) on an item, as the buttons and scripts give it.
inline constexpr std::uint16_t kTbarClickEvent = 1692;
inline constexpr std::uint16_t kTbarDoubleClickEvent = 1693;
void TbarItemClicked(std::uint16_t item, bool doubleClick);
/// A script's button action as the toolbar event: 1 a click, 18 a double click, else -1.
int TbarScriptClickEvent(int kind);

/// The buttons' states (false without a toolbar).
bool TbarItemPressed(std::uint16_t item);
bool TbarItemEnabled(std::uint16_t item);
void TbarPressItem(std::uint16_t item, bool pressed);
void TbarEnableItem(std::uint16_t item, bool enabled);
/// The window of an item (none without a toolbar).
WindowHandle TbarItemWindow(std::uint16_t item);
