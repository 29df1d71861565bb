// The command table: every menu command (ids 1100 to 1224) with the routine that runs it, the
// update function that computes the menu states of its group, and how the routine is called.
//
// The frame's filter hands every menu-command event to CmdDispatch; the filter that
// CmdAttachMenuFilters puts on every popup menu runs the update functions of a menu's items just
// before it opens, each group once per opening. The item operations here are the only way the
// program changes its menus; an item operation on a command without a menu item does nothing.
//
// Invariants: one entry per id (registering an id again replaces its entry); an entry's call kind
// matches the routine it holds.
#pragma once

#include "platform/event.h"
#include "platform/handles.h"
#include "sys/hashmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

/// The range of menu command ids.
inline constexpr std::uint16_t kCommandFirst = 1100;
inline constexpr std::uint16_t kCommandLast = 1224;

class CommandTable;

/// How a command's routine is called: with the menu-command event, with the command id, with the
/// entry's argument split in two words, or with nothing.
enum class CallKind : std::uint16_t
{
    Event = 0,
    Id = 1,
    Arg = 2,
    Plain = 3,
};

using CmdEventHandler = std::function<int(EventRecord& event)>;
using CmdIdHandler = std::function<int(std::uint16_t command)>;
using CmdArgHandler = std::function<int(std::uint16_t low, std::uint16_t high)>;
using CmdPlainHandler = std::function<int()>;
using CmdHandler = std::variant<CmdEventHandler, CmdIdHandler, CmdArgHandler, CmdPlainHandler>;

/// An update function refreshes the states of every item of its menu group. Update functions are
/// plain functions so that a menu's opening can tell one group from the next.
using CmdUpdateFn = void (*)(CommandTable& table, std::uint16_t command);

struct CommandEntry
{
    CmdHandler handler;
    CmdUpdateFn update = nullptr;
    std::uint32_t argument = 0;
    CallKind kind = CallKind::Plain;
};

class CommandTable
{
public:
    /// A table that works on the menu bar `bar` (none: no menu items at all).
    explicit CommandTable(MenuHandle bar);

    MenuHandle Bar() const { return bar_; }

    /// The entry of a command; null when it has none.
    const CommandEntry* Find(std::uint16_t command) const;

    /// Stores the entry of a command, replacing the one it had.
    void Put(std::uint16_t command, CommandEntry entry);

    /// The number of commands with an entry.
    std::size_t Count() const;

private:
    static constexpr std::uint16_t kBuckets = 113;

    MenuHandle bar_;
    std::vector<CommandEntry> entries_; // in the order of their commands' first registration
    HashMap index_{kBuckets};           // command -> its entry's index + 1
};

/// The four ways of registering a command; each enables the command's menu item and returns
/// whether the item exists.
bool CmdRegisterEvent(CommandTable& table, std::uint16_t command, CmdUpdateFn update,
                      CmdEventHandler handler);
bool CmdRegisterId(CommandTable& table, std::uint16_t command, CmdUpdateFn update, CmdIdHandler handler);
bool CmdRegisterArg(CommandTable& table, std::uint16_t command, CmdUpdateFn update, CmdArgHandler handler,
                    std::uint32_t argument);
bool CmdRegisterPlain(CommandTable& table, std::uint16_t command, CmdUpdateFn update,
                      CmdPlainHandler handler);

/// Makes the program's command table for the frame's menu bar: loads the recently-used files and
/// registers the commands whose routines exist, menu by menu. Returns the table (null when there
/// is no frame menu bar).
CommandTable* CmdCreateTable();

/// The program's table; null before CmdCreateTable and after CmdDestroyTable.
CommandTable* CmdProgramTable();

/// Saves the recently-used files and frees the program's table.
void CmdDestroyTable();

/// Runs the command of a menu-command event (p1 the id). An id without an entry in the command
/// range shows the "not implemented" box; other ids, id 0 and events while the dispatch switch is
/// off do nothing. While a script asks for menu events, a command whose update function leaves its
/// item disabled does not run. Afterwards the remembered menu-tracking state is cleared and the
/// menu states are refreshed, so that the shortcuts of items follow them. Returns 0.
int CmdDispatch(CommandTable& table, EventRecord& event);

/// Whether a script client asks for menu events (then dispatch runs the update function first);
/// the script session installs its test. Off by default.
void CmdSetScriptMenuTest(std::function<bool()> test);

/// The dispatch switch: on from the start; off, menu-command events are ignored.
void CmdSetDispatch(bool on);
bool CmdDispatchOn();

/// Puts the menu filter on every popup menu of the program table's menu bar, through all levels,
/// and a filter on the frame that refreshes the menu states when the program's data changes. The
/// filters do nothing once the table is destroyed. Other tables get no filters.
void CmdAttachMenuFilters(CommandTable& table);

/// Runs every group's update function once, so that every item shows its current state.
void CmdRefreshAll(CommandTable& table);

/// Removes the first '&' of a menu text in place; the position of the character that followed it,
/// or -1 when the text has none.
int CmdStripMnemonic(std::string& text);

/// Item operations by command id.
void CmdEnableItem(CommandTable& table, std::uint16_t command, bool on);
void CmdCheckItem(CommandTable& table, std::uint16_t command, bool on);
/// Sets the item's text ('&' marks the mnemonic); the item's shortcut stays.
void CmdSetItemText(CommandTable& table, std::uint16_t command, const std::string& text);
/// The item's text without its shortcut; empty without an item.
std::string CmdGetItemText(CommandTable& table, std::uint16_t command);
bool CmdIsItemEnabled(CommandTable& table, std::uint16_t command);

/// Whether the command is enabled in a fresh state pass (the button bar asks).
bool CmdButtonEnabled(std::uint16_t command);

/// Shows "Command not implemented: N." for an id of the command range; returns 0.
int CmdNotImplemented(std::uint16_t command);
