// Menus: the menu bar of a window and its popup menus, made from a menu resource by number.
//
// Menus are handles of the window registry: they take filters, and a popup's filters receive
// Activate (p1 1) just before it opens, so that the program can refresh its items, and Activate
// (p1 kMenuActivateForShortcut) when a key is pressed that one of its items has as its shortcut,
// before the key is matched, so that the shortcut acts on current item states. The items carry
// command ids; choosing one sends the window that holds the menu bar a MenuCommand event with the
// id. MenuItemCount and MenuItemRecord events sent to a menu answer its item count and fill a
// MenuItemRecord.
#pragma once

#include "platform/handles.h"
#include "platform/window.h"

#include <cstdint>
#include <optional>
#include <string>

/// The p1 of the Activate sent to a popup before one of its items' shortcuts is matched.
inline constexpr std::intptr_t kMenuActivateForShortcut = 2;

enum class MenuItemFlag : std::uint16_t
{
    None = 0,
    Disabled = 0x01,
    Checked = 0x02,
    Separator = 0x08,
    Submenu = 0x10,
};
constexpr MenuItemFlag operator|(MenuItemFlag a, MenuItemFlag b)
{
    return static_cast<MenuItemFlag>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr bool HasFlag(MenuItemFlag set, MenuItemFlag flag)
{
    return (static_cast<std::uint16_t>(set) & static_cast<std::uint16_t>(flag)) != 0;
}

/// One item of a menu.
struct MenuItemRecord
{
    std::uint16_t command = 0; // 0 for separators and sub-menus
    std::string text;          // program bytes; '&' marks the mnemonic, a tab starts the shortcut
    MenuItemFlag flags = MenuItemFlag::None;
    MenuHandle submenu; // for sub-menus
};

/// Where an item is: its menu and its 0-based index there; index -1 when there is none.
struct MenuItemRef
{
    MenuHandle menu;
    int index = -1;
    constexpr explicit operator bool() const { return index >= 0; }
};

/// Makes the menu bar of a menu resource; none when the number is not a menu resource.
MenuHandle MenuLoad(MenuId menu);

/// Destroys a menu that no window holds (a held menu goes with its window).
void MenuDestroy(MenuHandle menu);

/// Makes `menu` the menu bar of the frame; false when either does not exist or the window is not
/// the frame.
bool WindowSetMenu(WindowHandle window, MenuHandle menu);

/// The window's menu bar; none when it has none.
MenuHandle WindowGetMenu(WindowHandle window);

/// Finds the item with the command id in the menu and its sub-menus, depth first.
MenuItemRef MenuFindCommand(MenuHandle menu, std::uint16_t command);

int MenuItemCount(MenuHandle menu);
std::optional<MenuItemRecord> MenuGetItem(MenuHandle menu, int index);

/// Inserts an item before `index` (at the end when index is past the last item); a sub-menu item
/// makes a new empty popup. False when the menu does not exist.
bool MenuInsertItem(MenuHandle menu, int index, const MenuItemRecord& item);
bool MenuDeleteItem(MenuHandle menu, int index);

/// Item operations by command id; false (or empty) when the menu has no item with the id.
bool MenuEnableItem(MenuHandle menu, std::uint16_t command, bool enabled);
bool MenuCheckItem(MenuHandle menu, std::uint16_t command, bool checked);
bool MenuSetItemText(MenuHandle menu, std::uint16_t command, const std::string& text);
std::string MenuGetItemText(MenuHandle menu, std::uint16_t command);
bool MenuIsItemEnabled(MenuHandle menu, std::uint16_t command);
/// The item's tip, shown while the pointer rests on it (also while it is disabled); empty for none.
bool MenuSetItemTip(MenuHandle menu, std::uint16_t command, const std::string& tip);
std::string MenuGetItemTip(MenuHandle menu, std::uint16_t command);
bool MenuIsItemChecked(MenuHandle menu, std::uint16_t command);

/// Chooses an item as the user would: the holder of the menu bar gets the MenuCommand event.
/// False when the item does not exist or is disabled.
bool MenuChoose(MenuHandle menu, std::uint16_t command);

/// The commands of the window list's items: the first shown child window of the frame's document
/// area is kMenuWindowListFirst, the next one more, and so on.
inline constexpr std::uint16_t kMenuWindowListFirst = 0xFF00;

/// Makes a popup of the frame's menu bar its window list: each time the popup opens (after its
/// filters have seen the Activate), its items end with a separator and one item for every shown
/// child window of the frame's document area, in the order they were made, titled "&1 " and the
/// window's title, the active one checked. Choosing one restores the window when it is minimised
/// and activates it; these items send no MenuCommand. False when the menu is not a popup.
bool MenuSetWindowList(MenuHandle popup);
