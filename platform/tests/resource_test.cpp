/*
 * Checks the menus and pictures built into the program, then drives a loaded menu bar as a user
 * would. Loading gives a menu that a frame can take over; commands are then looked up, enabled and
 * chosen through the bar even when their items lie in a popup. Choices reach the frame as
 * MenuCommand events, which the tests collect with a filter. The window list differs: it is filled
 * in when its popup is activated, and its items act on the child windows without such an event.
 */
#include "platform/menu.h"
#include "platform/resource.h"
#include "window_fixture.h"

#include <resources/commands.h>
#include <resources/menus.h>
#include <resources/pictures.h>
#include <set>

namespace {

/// Every command id reachable in a menu and its sub-menus.
void CollectCommands(MenuHandle menu, std::set<std::uint16_t>& commands)
{
    // A failed ASSERT leaves only this call, so the caller goes on with the commands collected so
    // far.
    for (int i = 0; i < MenuItemCount(menu); ++i) {
        const auto item = MenuGetItem(menu, i);
        ASSERT_TRUE(item);
        // An item that opens a sub-menu adds the commands below it, not one of its own.
        if (HasFlag(item->flags, MenuItemFlag::Submenu))
            CollectCommands(item->submenu, commands);
        else if (!HasFlag(item->flags, MenuItemFlag::Separator))
            commands.insert(item->command);
    }
}

} // namespace

TEST(Resources, EveryNamedResourceExistsAndUnknownNumbersAreErrors)
{
    for (const PictureId picture : kAllPictures) {
        const ResourceLookup lookup = PictureFind(picture);
        EXPECT_TRUE(lookup) << lookup.error;
    }
    for (const MenuId menu : kAllMenus) {
        const ResourceLookup lookup = MenuFind(menu);
        EXPECT_TRUE(lookup) << lookup.error;
    }
    // The lookup carries its own error text, which names the kind of resource and the number asked
    // for.
    const ResourceLookup missing = PictureFind(PictureId{9999});
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error, "no picture 9999 in the resources");
    EXPECT_EQ(MenuFind(MenuId{9999}).error, "no menu 9999 in the resources");
    EXPECT_FALSE(MenuLoad(MenuId{9999}));
}

TEST_F(WindowTest, FrameMenuBarCarriesNamedCommandsThatReachTheFrame)
{
    const MenuHandle bar = MenuLoad(kMenuFrameBar);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(WindowSetMenu(frame, bar));
    EXPECT_EQ(WindowGetMenu(frame), bar);
    // A second menu is loaded because the first now belongs to the frame. A child window takes no
    // menu bar, so this one stays with the caller, who has to destroy it.
    const MenuHandle refused = MenuLoad(kMenuFrameBar);
    EXPECT_FALSE(WindowSetMenu(child, refused));
    MenuDestroy(refused); // no window took it

    std::set<std::uint16_t> inMenu;
    CollectCommands(bar, inMenu);
    std::set<std::uint16_t> named;
    for (const CommandId id : kAllCommands)
        named.insert(static_cast<std::uint16_t>(id));
    // Checked in one direction only: a command in the menu needs a name, but a named command may
    // be absent from the menu.
    for (const std::uint16_t command : inMenu)
        EXPECT_TRUE(named.count(command)) << command;
    EXPECT_EQ(EventSend(bar, FrameworkEvent::MenuItemCount), MenuItemCount(bar));
    EXPECT_EQ(MenuItemCount(bar), 8);
    MenuItemRecord record;
    // The first parameter is the item's position and the second the address of the record to fill
    // in; the answer is 1 when it was filled.
    EXPECT_EQ(EventSend(bar, FrameworkEvent::MenuItemRecord, 0, EventParam(&record)), 1);
    EXPECT_EQ(record.text, "&File");
    EXPECT_TRUE(HasFlag(record.flags, MenuItemFlag::Submenu));

    std::vector<std::intptr_t> chosen;
    Install(frame, [&](EventRecord& event) {
        // Looking at the Before phase alone keeps one choice from being recorded again in another
        // phase.
        if (event.phase == EventPhase::Before && event.Is(FrameworkEvent::MenuCommand))
            chosen.push_back(event.p1);
        return FilterResult::Continue;
    });
    const auto open = static_cast<std::uint16_t>(CommandId::FileOpen);
    const MenuItemRef ref = MenuFindCommand(bar, open);
    ASSERT_TRUE(ref);
    EXPECT_NE(ref.menu, bar); // it is in the File popup
    // The item is disabled as loaded, so the first choice is refused and sends nothing. That is
    // why `chosen` holds one entry after two calls of MenuChoose.
    EXPECT_FALSE(MenuIsItemEnabled(bar, open));
    EXPECT_FALSE(MenuChoose(bar, open));
    EXPECT_TRUE(MenuEnableItem(bar, open, true));
    EXPECT_TRUE(MenuChoose(bar, open));
    EXPECT_EQ(chosen, std::vector<std::intptr_t>{open});

    EXPECT_TRUE(MenuSetItemText(bar, open, "&Open Project..."));
    EXPECT_EQ(MenuGetItemText(bar, open), "&Open Project...");
    EXPECT_TRUE(MenuCheckItem(bar, open, true));
    EXPECT_TRUE(MenuIsItemChecked(bar, open));
    EXPECT_FALSE(MenuEnableItem(bar, 1, true)); // no such item

    const MenuHandle file = ref.menu;
    const int count = MenuItemCount(file);
    // Inserting at 0 puts the new item ahead of the existing ones, and deleting position 0 then
    // removes that same item, so the count returns to its old value.
    EXPECT_TRUE(MenuInsertItem(file, 0, MenuItemRecord{1220, "1 a.prj", MenuItemFlag::None, {}}));
    EXPECT_EQ(MenuFindCommand(bar, 1220).index, 0);
    EXPECT_TRUE(MenuDeleteItem(file, 0));
    EXPECT_EQ(MenuItemCount(file), count);

    int opened = 0;
    Install(file, [&](EventRecord& event) {
        opened += event.phase == EventPhase::Before && event.Is(FrameworkEvent::Activate) && event.p1 == 1;
        return FilterResult::Continue;
    });
    WindowDestroy(frame); // menus go with their window
    EXPECT_FALSE(WindowExists(bar));
    EXPECT_FALSE(WindowExists(file));
}

TEST_F(WindowTest, TheWindowListNamesTheShownChildWindowsAndActivatesTheChosenOne)
{
    const MenuHandle bar = MenuLoad(kMenuFrameBar);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(WindowSetMenu(frame, bar));
    // The popup that holds the tile command is the one that will carry the window list.
    const MenuItemRef tile = MenuFindCommand(bar, static_cast<std::uint16_t>(CommandId::WindowTile));
    ASSERT_TRUE(tile);
    EXPECT_FALSE(MenuSetWindowList(bar)); // only a popup lists windows
    ASSERT_TRUE(MenuSetWindowList(tile.menu));
    // Taken before the list is first filled, so it is both the number of fixed items and the
    // position where the list's separator will stand.
    const int own = MenuItemCount(tile.menu);
    const WindowHandle second = WindowCreate(frame, WindowClass{"Counties & more", {}, 0, {}, {}, kRgbWhite},
                                             {{10, 10, 300, 200}, true});
    // Created hidden, so it must not appear in the list.
    const WindowHandle hidden =
        WindowCreate(frame, WindowClass{"Hidden", {}, 0, {}, {}, kRgbWhite}, {{20, 20, 300, 200}, false});
    ASSERT_TRUE(second && hidden);
    // Makes the first child the active one, which decides the item that carries the check mark.
    EventSend(child, FrameworkEvent::Activate, 1);
    Settle();

    // Opened twice, the list is made afresh each time: a separator and the two shown windows.
    for (int opened = 0; opened < 2; ++opened) {
        EventSend(tile.menu, FrameworkEvent::Activate, 1);
        // A separator, Child and Counties make three. If the second opening kept the earlier
        // entries, the count would be own + 6.
        ASSERT_EQ(MenuItemCount(tile.menu), own + 3);
    }
    EXPECT_TRUE(HasFlag(MenuGetItem(tile.menu, own)->flags, MenuItemFlag::Separator));
    EXPECT_EQ(MenuGetItemText(tile.menu, kMenuWindowListFirst), "&1 Child");
    EXPECT_TRUE(MenuIsItemChecked(tile.menu, kMenuWindowListFirst));
    // The ampersand of the title is doubled so that it is shown as a character; the single one
    // before the digit marks the access key.
    EXPECT_EQ(MenuGetItemText(tile.menu, kMenuWindowListFirst + 1), "&2 Counties && more");
    EXPECT_FALSE(MenuIsItemChecked(tile.menu, kMenuWindowListFirst + 1));

    std::vector<std::intptr_t> commands;
    Install(frame, [&](EventRecord& event) {
        if (event.phase == EventPhase::Before && event.Is(FrameworkEvent::MenuCommand))
            commands.push_back(event.p1);
        return FilterResult::Continue;
    });
    // Minimised first, so that the choice has to restore the window as well as activate it.
    EventSend(second, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(SizeKind::Minimised));
    Settle();
    EXPECT_TRUE(MenuChoose(tile.menu, kMenuWindowListFirst + 1));
    Settle();
    EXPECT_EQ(WindowActiveChild(), second);
    EXPECT_EQ(WindowGetWord(second, WindowWord::State) & kWindowStateMinimised, 0U);
    EXPECT_TRUE(commands.empty()); // the list's items are the platform's own
}
