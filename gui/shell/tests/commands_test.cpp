// The command table and menu dispatch against the frame's real menu bar: registration, the four
// call kinds, unknown commands, the script test, menu opening and the menu states and texts.
#include "platform/menu.h"
#include "shell/commands.h"
#include "shell/menustate.h"
#include "shell/mru.h"
#include "shell_fixture.h"
#include "sys/undo.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <resources/commands.h>

namespace {

std::uint16_t Id(CommandId command)
{
    return static_cast<std::uint16_t>(command);
}

// Namespace-level because CountingUpdate has no captures to count in; SetUp zeroes it, so no count
// carries over between tests.
int updates = 0;
void CountingUpdate(CommandTable&, std::uint16_t)
{
    ++updates;
}
void DisablingUpdate(CommandTable& table, std::uint16_t command)
{
    CmdEnableItem(table, command, false);
}

class CommandsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        updates = 0;
        // Adds one empty entry per slot to flush paths left by earlier tests; the File menu test
        // relies on starting with no recent files.
        for (int i = 0; i < kMruEntries; ++i)
            CmdMruAdd({});
        table = CmdCreateTable();
        ASSERT_NE(table, nullptr);
        bar = table->Bar();
    }
    void TearDown() override
    {
        // These settings are made through free functions, not through the table, so they are put
        // back here even when a fatal assertion ends a test early. The opener matters most: the
        // File menu test's lambda holds a reference to a local string that is gone by now.
        CmdSetScriptMenuTest({});
        CmdSetDispatch(true);
        CmdMruSetOpener({});
        CmdDestroyTable();
        ShellTest::TearDown();
    }

    void Choose(std::uint16_t command)
    {
        // The command travels in p1, which is why an event handler can read it back from there.
        // Dispatch is called directly, so a test can check the results as soon as this returns.
        EventRecord event{frame, FrameworkEvent::MenuCommand, command};
        CmdDispatch(*table, event);
    }

    /// Opens the popup that holds the command, as the user would.
    void Open(std::uint16_t command)
    {
        EventSend(MenuFindCommand(bar, command).menu, FrameworkEvent::Activate, 1);
    }

    /// The items of the popup that holds the command: their command ids, 0 for separators.
    std::vector<std::uint16_t> Items(std::uint16_t command)
    {
        // The command only serves to locate its popup, so it must be on the bar. Dynamic items
        // appear here only after Open has rebuilt them.
        const MenuHandle menu = MenuFindCommand(bar, command).menu;
        std::vector<std::uint16_t> items;
        for (int i = 0; i < MenuItemCount(menu); ++i)
            items.push_back(MenuGetItem(menu, i)->command);
        return items;
    }

    CommandTable* table = nullptr;
    MenuHandle bar;
};

TEST_F(CommandsTest, RegisteringEnablesTheItemAndRegisteringAgainReplacesTheEntry)
{
    // A menu item whose command no module registers yet.
    std::uint16_t find = 0;
    // Stops at the lowest id that has a menu item but no table entry. If every item is registered,
    // find stays 0 and the assertion below ends the test.
    for (std::uint16_t id = kCommandFirst; id <= kCommandLast && find == 0; ++id)
        if (table->Find(id) == nullptr && MenuFindCommand(bar, id).menu)
            find = id;
    ASSERT_NE(find, 0);
    EXPECT_FALSE(MenuIsItemEnabled(bar, find));
    // Taken before both registrations: a replaced entry gives count + 1, an appended one would
    // give count + 2.
    const std::size_t count = table->Count();
    int first = 0, second = 0;
    EXPECT_TRUE(CmdRegisterPlain(*table, find, nullptr, [&] { return ++first; }));
    EXPECT_TRUE(MenuIsItemEnabled(bar, find));
    CmdRegisterPlain(*table, find, nullptr, [&] { return ++second; });
    EXPECT_EQ(table->Count(), count + 1);
    Choose(find);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(CommandsTest, EachCallKindGetsWhatItAsksFor)
{
    std::string calls;
    CmdRegisterEvent(*table, 1146, nullptr, [&](EventRecord& e) {
        calls += "event " + std::to_string(e.p1) + ";";
        return 0;
    });
    CmdRegisterId(*table, 1147, nullptr, [&](std::uint16_t id) {
        calls += "id " + std::to_string(id) + ";";
        return 0;
    });
    // The long argument reaches the handler as two 16-bit halves, low first: 0x00020007 splits
    // into 0x0007 and 0x0002, hence "arg 7 2".
    CmdRegisterArg(
        *table, 1148, nullptr,
        [&](std::uint16_t lo, std::uint16_t hi) {
            calls += "arg " + std::to_string(lo) + " " + std::to_string(hi) + ";";
            return 0;
        },
        0x00020007);
    CmdRegisterPlain(*table, 1151, nullptr, [&] {
        calls += "plain;";
        return 0;
    });
    for (const std::uint16_t id : {1146, 1147, 1148, 1151})
        Choose(id);
    EXPECT_EQ(calls, "event 1146;id 1147;arg 7 2;plain;");
}

TEST_F(CommandsTest, AnUnknownCommandIsReportedAndZeroOrOutsideIdsOrAnOffSwitchDoNothing)
{
    // No handler is registered for 1190, yet it counts as a command, so it is reported; 0 and 1300
    // below must pass silently.
    Choose(1190);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0], "Command not implemented: 1190.");
    Choose(0);
    Choose(1300);
    int runs = 0;
    CmdRegisterPlain(*table, 1146, nullptr, [&] { return ++runs; });
    CmdSetDispatch(false);
    Choose(1146);
    CmdSetDispatch(true);
    // Still the one box from 1190: neither the two ignored ids nor the registered command chosen
    // while dispatch was off added another.
    EXPECT_EQ(boxes.size(), 1U);
    EXPECT_EQ(runs, 0);
}

TEST_F(CommandsTest, WhileAScriptAsksForMenuEventsADisabledCommandRunsItsUpdateButNotItsHandler)
{
    int runs = 0;
    // The update disables its own item, so a dispatch that runs it first and then looks at the
    // item's state must skip the handler.
    CmdRegisterPlain(*table, 1146, DisablingUpdate, [&] { return ++runs; });
    CmdSetScriptMenuTest([] { return true; });
    Choose(1146);
    EXPECT_EQ(runs, 0);
    CmdSetScriptMenuTest({});
    // The same disabling update is still registered, but with no script asking, the handler runs
    // all the same.
    Choose(1146);
    EXPECT_EQ(runs, 1);
}

TEST_F(CommandsTest, OpeningAMenuRunsEachGroupsUpdateOncePerOpening)
{
    CmdAttachMenuFilters(*table);
    // Two runs of Select items share one update function, with a foreign one between them.
    CmdRegisterPlain(*table, 1146, CountingUpdate, [] { return 0; });
    CmdRegisterPlain(*table, 1147, CountingUpdate, [] { return 0; });
    CmdRegisterPlain(*table, 1148, nullptr, [] { return 0; }); // no update of its own
    CmdRegisterPlain(*table, 1207, CountingUpdate, [] { return 0; });
    // Zeroed after the registrations so that only openings are counted.
    updates = 0;
    Open(1146);
    EXPECT_EQ(updates, 1);
    // A second opening must count again: the shared update is skipped within one opening, not for
    // good.
    Open(1146);
    EXPECT_EQ(updates, 2);
}

TEST_F(CommandsTest, TheFileMenuShowsRecentFilesBetweenTwoSeparatorsAndOneSeparatorWithout)
{
    CmdAttachMenuFilters(*table);
    const std::uint16_t prefs = Id(CommandId::FilePreferences), exit = Id(CommandId::FileExit);
    Open(exit);
    auto items = Items(exit);
    auto at = std::find(items.begin(), items.end(), prefs);
    ASSERT_NE(at, items.end());
    // Compares only the tail from Preferences on, so the items above it can change without
    // breaking the test.
    EXPECT_EQ(std::vector<std::uint16_t>(at, items.end()), (std::vector<std::uint16_t>{prefs, 0, exit}));

    const std::string existing = dir + "/two words.prj";
    std::ofstream(existing) << "x";
    // The newest path goes first, so adding the missing file before the existing one puts it
    // second, at 1221, and the existing one at 1220.
    CmdMruAdd("/nowhere/gone.prj");
    CmdMruAdd(existing);
    std::string opened;
    CmdMruSetOpener([&](const std::string& path) {
        opened = path;
        return true;
    });
    Open(exit);
    items = Items(exit);
    at = std::find(items.begin(), items.end(), prefs);
    EXPECT_EQ(std::vector<std::uint16_t>(at, items.end()),
              (std::vector<std::uint16_t>{prefs, 0, 1220, 1221, 0, exit}));
    EXPECT_EQ(MenuGetItemText(bar, 1221), "&2 /nowhere/gone.prj");

    // A file that is gone must produce a box naming its path and never reach the opener.
    Choose(1221);
    EXPECT_EQ(opened, "");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_NE(boxes[0].find("/nowhere/gone.prj"), std::string::npos);
    Choose(1220);
    EXPECT_EQ(opened, existing);
    EXPECT_EQ(CmdMruEntry(0), existing);
}

TEST_F(CommandsTest, TheUndoItemNamesThePendingActionAndKeepsItsShortcut)
{
    CmdAttachMenuFilters(*table);
    const std::uint16_t undo = Id(CommandId::EditUndo);
    UndoReset();
    Open(undo);
    EXPECT_FALSE(MenuIsItemEnabled(bar, undo));
    EXPECT_EQ(MenuGetItemText(bar, undo), "&Undo\tCtrl+Z");

    int handled = 0;
    UndoEntry entry;
    entry.kind = UndoKind::SelectionChange;
    entry.handler = [&](UndoEntry&) -> std::int16_t {
        ++handled;
        return 0;
    };
    ASSERT_EQ(UndoPush(std::move(entry)), 0);
    Open(undo);
    EXPECT_TRUE(MenuIsItemEnabled(bar, undo));
    EXPECT_EQ(MenuGetItemText(bar, undo), "&Undo Selection\tCtrl+Z");
    // Undoing runs the handler once and keeps the entry, which the next opening offers as Redo.
    Choose(undo);
    EXPECT_EQ(handled, 1);
    Open(undo);
    EXPECT_EQ(MenuGetItemText(bar, undo), "&Redo Selection\tCtrl+Z");
    // The pushed handler refers to the local counter, so it must be dropped before the test
    // returns.
    UndoReset();
}

TEST_F(CommandsTest, AfterACommandTheStatesAreFreshSoThatShortcutsFollowThem)
{
    CmdAttachMenuFilters(*table);
    const std::uint16_t undo = Id(CommandId::EditUndo);
    UndoReset();
    // Tile merely stands for some unrelated command. No menu is opened in this test, so the Undo
    // state can only have been refreshed by the dispatch itself.
    Choose(Id(CommandId::WindowTile));
    EXPECT_FALSE(MenuIsItemEnabled(bar, undo));
    UndoEntry entry;
    entry.kind = UndoKind::FieldEdit;
    entry.handler = [](UndoEntry&) -> std::int16_t { return 0; };
    UndoPush(std::move(entry));
    Choose(Id(CommandId::WindowTile));
    EXPECT_TRUE(MenuIsItemEnabled(bar, undo));
    UndoReset();
}

TEST_F(CommandsTest, ExitPostsTheCloseRequestToTheFrame)
{
    // Exit only queues the request, so the test looks in the event queue and the frame stays open.
    Choose(Id(CommandId::FileExit));
    EXPECT_TRUE(EventIsQueued(FrameworkEvent::CloseRequest, frame));
}

/// The mnemonics of one menu, each item's letter after its '&', lower-cased; recurses into the
/// sub-menus, and adds "menu: letter" to clashes for a letter that two items of one menu share.
void CollectMnemonicClashes(MenuHandle menu, const std::string& name, std::vector<std::string>& clashes)
{
    // One map per call, hence per menu: the same letter in a parent and its sub-menu is no clash.
    std::map<char, std::string> taken;
    for (int i = 0; i < MenuItemCount(menu); ++i) {
        const std::optional<MenuItemRecord> item = MenuGetItem(menu, i);
        if (!item)
            continue;
        // Drops the shortcut: "&Undo\tCtrl+Z" becomes "&Undo", whose letter is 'u'. Without a tab,
        // find gives npos and the whole text stays.
        const std::string text = item->text.substr(0, item->text.find('\t'));
        const std::size_t mark = text.find('&');
        if (mark != std::string::npos && mark + 1 < text.size()) {
            // The cast to unsigned char is needed because tolower is undefined for negative char
            // values.
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[mark + 1])));
            // A failed emplace keeps the earlier entry, so three items sharing a letter yield two
            // clashes, both naming the first.
            if (const auto [at, fresh] = taken.emplace(letter, text); !fresh)
                clashes.push_back(name + ": " + at->second + " and " + text);
        }
        if (item->submenu)
            CollectMnemonicClashes(item->submenu, text, clashes);
    }
}

TEST_F(CommandsTest, NoTwoItemsOfAMenuShareAMnemonic)
{
    std::vector<std::string> clashes;
    CollectMnemonicClashes(bar, "menu bar", clashes);
    EXPECT_TRUE(clashes.empty()) << ::testing::PrintToString(clashes);
}

} // namespace
