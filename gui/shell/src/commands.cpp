// The command table, menu dispatch and the menu item operations.
#include "shell/commands.h"

#include "platform/menu.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/analysis.h"
#include "select/querycmds.h"
#include "setup/start.h"
#include "shell/frame.h"
#include "shell/menustate.h"
#include "shell/menutrack.h"
#include "shell/mru.h"
#include "sys/events.h"

#include <algorithm>
#include <messages/shell.h>
#include <vector>

namespace {

// Keeps one program-wide table that maps menu command numbers to handlers and update functions,
// and runs the handler when a menu event arrives. CmdCreateTable builds the table on the frame's
// menu bar and fills it through the register functions; CmdAttachMenuFilters then makes popups
// refresh their items as they open, and the frame refresh them after certain program events.
// CmdDispatch looks a command up, calls its handler and refreshes the item states. The table, the
// dispatch switch and a generation number sit in one shared state, and the generation lets filters
// made for a replaced table fall silent.
struct CommandState
{
    // Owned here. The raw pointers handed out by CmdCreateTable and CmdProgramTable end with the
    // next create or destroy.
    std::unique_ptr<CommandTable> program;
    bool dispatchOn = true;
    // May be empty. When it is set and returns true, CmdDispatch checks the item's state before
    // running the handler.
    std::function<bool()> scriptMenuTest;
    FilterHandle frameFilter;
    std::uint32_t generation = 0; // of the program table, so that old filters can tell theirs is gone
};

/// The program table when it is still the one of `generation`; null otherwise.
CommandTable* TableOf(std::uint32_t generation);

CommandState& State()
{
    static CommandState state;
    return state;
}

/// Restores the dispatch switch when the scope ends.
class DispatchOffScope
{
public:
    // Saves the earlier value instead of assuming true, so nested scopes, or a switch already
    // turned off through CmdSetDispatch, come back as they were.
    DispatchOffScope() : previous_(State().dispatchOn) { State().dispatchOn = false; }
    ~DispatchOffScope() { State().dispatchOn = previous_; }
    DispatchOffScope(const DispatchOffScope&) = delete;
    DispatchOffScope& operator=(const DispatchOffScope&) = delete;

private:
    bool previous_;
};

// The result only tells whether the bar has an item with this number; the entry is stored either
// way. The item starts out enabled until its update function decides otherwise.
bool Register(CommandTable& table, std::uint16_t command, CommandEntry entry)
{
    table.Put(command, std::move(entry));
    CmdEnableItem(table, command, true);
    return static_cast<bool>(MenuFindCommand(table.Bar(), command));
}

int Call(const CommandEntry& entry, std::uint16_t command, EventRecord& event)
{
    return std::visit(
        [&](const auto& handler) -> int {
            using H = std::decay_t<decltype(handler)>;
            // An entry may carry an empty handler, which must not be called; it counts as a call
            // that returned 0.
            if (!handler)
                return 0;
            // The branch is chosen at compile time for each handler type, since their parameters
            // differ. The two-part argument passes its low half first: 0x00030007 calls handler(7,
            // 3).
            if constexpr (std::is_same_v<H, CmdEventHandler>)
                return handler(event);
            else if constexpr (std::is_same_v<H, CmdIdHandler>)
                return handler(command);
            else if constexpr (std::is_same_v<H, CmdArgHandler>)
                return handler(static_cast<std::uint16_t>(entry.argument & 0xFFFF),
                               static_cast<std::uint16_t>(entry.argument >> 16));
            else
                return handler();
        },
        entry.handler);
}

/// Refreshes the items of a popup that is about to open: each group's update function once.
void RefreshPopup(CommandTable& table, MenuHandle popup)
{
    // Only the previous function is remembered, so neighbouring items that share one cause a
    // single call. Items with functions A, A, B, A give the calls A, B, A.
    CmdUpdateFn last = nullptr;
    const int count = MenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        const auto item = MenuGetItem(popup, i);
        // Submenu entries are passed over because each nested popup has its own filter and
        // refreshes when it opens itself.
        if (!item || HasFlag(item->flags, MenuItemFlag::Separator) ||
            HasFlag(item->flags, MenuItemFlag::Submenu))
            continue;
        const CommandEntry* entry = table.Find(item->command);
        if (entry == nullptr || entry->update == nullptr || entry->update == last)
            continue;
        last = entry->update;
        entry->update(table, item->command);
    }
}

void AttachToPopups(std::uint32_t generation, MenuHandle menu)
{
    const int count = MenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const auto item = MenuGetItem(menu, i);
        if (!item || !HasFlag(item->flags, MenuItemFlag::Submenu) || !item->submenu)
            continue;
        const MenuHandle popup = item->submenu;
        // The filter captures the generation and not the table, because it can outlive the table;
        // TableOf then returns null and the filter does nothing.
        EventInstallFilter(popup, [generation, popup](EventRecord& event) {
            CommandTable* table = TableOf(generation);
            if (table != nullptr && event.phase == EventPhase::Before && event.Is(FrameworkEvent::Activate) &&
                event.p1 != 0) {
                // A shortcut about to be matched refreshes the items only: no menu opens.
                if (event.p1 != kMenuActivateForShortcut)
                    AppMenuTrackingOpened(WindowKindOf(WindowParent(popup)) == WindowKind::MenuBar);
                RefreshPopup(*table, popup);
                ErrFlush();
            }
            return FilterResult::Continue;
        });
        AttachToPopups(generation, popup);
    }
}

/// The internal events after which menu states (and so the shortcuts of items) may have changed.
bool ChangesMenuStates(EventCode code)
{
    static constexpr AppEvent kEvents[] = {
        AppEvent::FeatureSelected,        AppEvent::RecordDeleted,
        AppEvent::RecordWritten,          AppEvent::RecordAdded,
        AppEvent::SelectionOfListChanged, AppEvent::SelectionOfLayerChanged,
        AppEvent::RecordsDeleted,         AppEvent::RecordsRestored,
        AppEvent::RecordEdited,           AppEvent::ProjectLoaded,
        AppEvent::LayerSetChanged,        AppEvent::LayersAdded,
        AppEvent::LayersRemoved,          AppEvent::BatchOver,
        AppEvent::SettingsApplied};
    // BatchOver matters here because the database hook holds many of its events back until a batch
    // ends.
    return std::any_of(std::begin(kEvents), std::end(kEvents),
                       [code](AppEvent event) { return EvtCode(event) == code; });
}

std::string WithoutShortcut(const std::string& text)
{
    // Without a tab, find returns npos and substr keeps the whole text; "Open\tCtrl+O" gives
    // "Open".
    return text.substr(0, text.find('\t'));
}

CommandTable* TableOf(std::uint32_t generation)
{
    return State().generation == generation ? State().program.get() : nullptr;
}

} // namespace

CommandTable::CommandTable(MenuHandle bar) : bar_(bar) {}

const CommandEntry* CommandTable::Find(std::uint16_t command) const
{
    // The index holds positions plus one, which leaves 0 free to mean "not registered". The
    // returned pointer leads into entries_, so do not keep it across a Put, which may overwrite or
    // move entries.
    const std::uint32_t at = HashGet(index_, command);
    return at == 0 ? nullptr : &entries_[at - 1];
}

void CommandTable::Put(std::uint16_t command, CommandEntry entry)
{
    // Registering a command again replaces its entry in place, so its position and Count stay the
    // same.
    if (const std::uint32_t at = HashGet(index_, command); at != 0) {
        entries_[at - 1] = std::move(entry);
        return;
    }
    entries_.push_back(std::move(entry));
    // The size after the push is the new position plus one: the first entry is stored as 1 and
    // found at entries_[0].
    HashPut(index_, command, static_cast<std::uint32_t>(entries_.size()));
}

std::size_t CommandTable::Count() const
{
    return entries_.size();
}

bool CmdRegisterEvent(CommandTable& table, std::uint16_t command, CmdUpdateFn update, CmdEventHandler handler)
{
    return Register(table, command, {std::move(handler), update, 0, CallKind::Event});
}

bool CmdRegisterId(CommandTable& table, std::uint16_t command, CmdUpdateFn update, CmdIdHandler handler)
{
    return Register(table, command, {std::move(handler), update, 0, CallKind::Id});
}

bool CmdRegisterArg(CommandTable& table, std::uint16_t command, CmdUpdateFn update, CmdArgHandler handler,
                    std::uint32_t argument)
{
    return Register(table, command, {std::move(handler), update, argument, CallKind::Arg});
}

bool CmdRegisterPlain(CommandTable& table, std::uint16_t command, CmdUpdateFn update, CmdPlainHandler handler)
{
    return Register(table, command, {std::move(handler), update, 0, CallKind::Plain});
}

CommandTable* CmdCreateTable()
{
    // Needs a frame that already has a menu bar; without one the result is null and an earlier
    // table stays in place.
    const MenuHandle bar = WindowGetMenu(AppFrame());
    if (!bar)
        return nullptr;
    State().program = std::make_unique<CommandTable>(bar);
    // Must change with every new table, or filters made for the old one would act on the new one.
    ++State().generation;
    CommandTable& table = *State().program;
    CmdMruLoad();
    CmdRegisterShellCommands(table);
    SetupRegisterCommands(table);
    SelRegisterQueryCommands(table);
    SelRegisterAnalysisCommands(table);
    return &table;
}

CommandTable* CmdProgramTable()
{
    return State().program.get();
}

void CmdDestroyTable()
{
    // Makes a second call harmless: the recent-files step and the filter removal run only while a
    // table exists.
    if (!State().program)
        return;
    CmdMruSave();
    EventRemoveFilter(State().frameFilter);
    State().frameFilter = {};
    State().program.reset();
    // The popup filters are not removed here; the new generation is what keeps them quiet, also
    // after a later CmdCreateTable.
    ++State().generation;
}

int CmdDispatch(CommandTable& table, EventRecord& event)
{
    const auto command = static_cast<std::uint16_t>(event.p1);
    if (!State().dispatchOn || command == 0)
        return 0;
    const CommandEntry* found = table.Find(command);
    if (found == nullptr) {
        CmdNotImplemented(command);
    } else {
        const CommandEntry entry = *found; // the handler may register commands again
        const bool scriptAsks = State().scriptMenuTest && State().scriptMenuTest();
        bool run = true;
        // When the script test says yes, the state is brought up to date first and a disabled
        // item's handler is skipped. Otherwise, or when the entry has no update function, the
        // handler runs without a check.
        if (scriptAsks && entry.update != nullptr) {
            entry.update(table, command);
            run = CmdIsItemEnabled(table, command);
        }
        if (run)
            Call(entry, command, event);
    }
    // Reached for unknown and skipped commands too, so menu tracking ends and the items are
    // refreshed whatever became of the command.
    AppMenuTrackingDone();
    CmdRefreshAll(table);
    return 0;
}

void CmdSetScriptMenuTest(std::function<bool()> test)
{
    State().scriptMenuTest = std::move(test);
}

void CmdSetDispatch(bool on)
{
    State().dispatchOn = on;
}

bool CmdDispatchOn()
{
    return State().dispatchOn;
}

void CmdAttachMenuFilters(CommandTable& table)
{
    // Only the program table can be found again by generation, so filters for another table would
    // never act.
    if (&table != State().program.get())
        return;
    const std::uint32_t generation = State().generation;
    AttachToPopups(generation, table.Bar());
    // Removed first so that a repeated call does not leave two refreshing filters on the frame.
    EventRemoveFilter(State().frameFilter);
    State().frameFilter = EventInstallFilter(AppFrame(), [generation](EventRecord& event) {
        CommandTable* current = TableOf(generation);
        // Waits for the After phase, so the update functions see what the event's own handling has
        // changed.
        if (current != nullptr && event.phase == EventPhase::After && ChangesMenuStates(event.code))
            CmdRefreshAll(*current);
        return FilterResult::Continue;
    });
    // An item left without a routine stays disabled; its tip says so.
    for (std::uint16_t command = kCommandFirst; command <= kCommandLast; ++command)
        if (table.Find(command) == nullptr)
            MenuSetItemTip(table.Bar(), command, MsgText(kMsgWhyNoCommand));
    CmdRefreshAll(table);
}

void CmdRefreshAll(CommandTable& table)
{
    // Unlike RefreshPopup, this remembers all functions called so far, so each runs once even when
    // its commands are scattered.
    std::vector<CmdUpdateFn> done;
    for (std::uint16_t command = kCommandFirst; command <= kCommandLast; ++command) {
        const CommandEntry* entry = table.Find(command);
        if (entry == nullptr || entry->update == nullptr ||
            std::find(done.begin(), done.end(), entry->update) != done.end())
            continue;
        done.push_back(entry->update);
        // The function gets just the first command that carries it, so it has to update its whole
        // group whichever member is passed. With A on 101 and 103 and B on 102, the calls are
        // A(101) and B(102).
        entry->update(table, command);
    }
}

void CmdEnableItem(CommandTable& table, std::uint16_t command, bool on)
{
    MenuEnableItem(table.Bar(), command, on);
}

void CmdCheckItem(CommandTable& table, std::uint16_t command, bool on)
{
    // Keeps a menu event that arrives while the check mark changes from running the command.
    DispatchOffScope off;
    MenuCheckItem(table.Bar(), command, on);
}

int CmdStripMnemonic(std::string& text)
{
    // Removes the first ampersand only and returns the index its letter now has: "Save &As"
    // becomes "Save As" and gives 5.
    const auto at = text.find('&');
    if (at == std::string::npos)
        return -1;
    text.erase(at, 1);
    return static_cast<int>(at);
}

void CmdSetItemText(CommandTable& table, std::uint16_t command, const std::string& text)
{
    const std::string old = MenuGetItemText(table.Bar(), command);
    const auto tab = old.find('\t');
    // A new text without a tab keeps the old shortcut: "Redo" set over "Undo\tCtrl+Z" gives
    // "Redo\tCtrl+Z". A text with its own tab replaces the shortcut as well.
    if (text.find('\t') == std::string::npos && tab != std::string::npos)
        MenuSetItemText(table.Bar(), command, text + old.substr(tab));
    else
        MenuSetItemText(table.Bar(), command, text);
}

std::string CmdGetItemText(CommandTable& table, std::uint16_t command)
{
    return WithoutShortcut(MenuGetItemText(table.Bar(), command));
}

bool CmdIsItemEnabled(CommandTable& table, std::uint16_t command)
{
    return MenuIsItemEnabled(table.Bar(), command);
}

bool CmdButtonEnabled(std::uint16_t command)
{
    const CommandTable* table = CmdProgramTable();
    // The state is asked only for a command that has an entry; without a table or an entry the
    // answer is false, and the button bar beeps.
    return table != nullptr && table->Find(command) != nullptr &&
           (CmdItemState(command, true) & kItemEnabled) != 0;
}

int CmdNotImplemented(std::uint16_t command)
{
    // Numbers outside the command range are ignored without a message.
    if (command < kCommandFirst || command > kCommandLast)
        return 0;
    MsgBox(AppFrame(), MsgFormat(MsgText(kMsgCmdNotImplemented), static_cast<int>(command)),
           MsgText(kMsgCmdNotImplementedCaption), MsgBoxStyle::IconStop | MsgBoxStyle::TaskModal);
    return 0;
}
