// Menu states: the command descriptors, the state and text sources, the group update functions
// and the recently-used part of the File menu.
#include "shell/menustate.h"

#include "db/database.h"
#include "db/fileslot.h"
#include "drawing/find.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "platform/editfocus.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "qel/message.h"
#include "select/pick.h"
#include "shell/menucmds.h"
#include "shell/menutrack.h"
#include "shell/mru.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "tools/pageelems.h"
#include "tools/state.h"

#include <array>
#include <fmt/format.h>
#include <initializer_list>
#include <messages/shell.h>
#include <resources/commands.h>
#include <vector>

namespace {

// Both ends of the command range count, hence the added one. The descriptor table is indexed by
// command number minus kCommandFirst.
constexpr int kDescriptorCount = kCommandLast - kCommandFirst + 1;
// Undo message numbers are this base plus a part or a kind: part 1 gives 0x8001 and part 2 gives
// 0x8002.
constexpr std::uint16_t kUndoTextBase = 0x8000;
constexpr std::uint16_t kUndoPartUndo = 1;
constexpr std::uint16_t kUndoPartRedo = 2;
constexpr std::uint16_t kUndoKindText = 3; // typing in a text field
// An edit target state at or above this value selects the commit text for a new record; see
// ComputeText.
constexpr std::uint32_t kEditTargetNewRecord = 0x10000;
// Lowest bit of the edit target state; when set, the toggle item gets its check mark.
constexpr std::uint32_t kEditTargetChecked = 1;

// Layer and file masks of the state sources.
constexpr std::uint16_t kMaskAnyLayer = 2047;
constexpr std::uint16_t kMaskDrawable = 1007;
constexpr std::uint16_t kMaskVisible = 1023;
constexpr std::uint16_t kMaskDpoint = 1000;
constexpr std::uint16_t kMaskLinked = 959;
constexpr std::uint16_t kMaskLinkedTable = 1016;
constexpr std::uint16_t kMaskRegion = 993;
constexpr FileMask kMaskOpenFiles{507};
constexpr FileMask kMaskGeo{249};

// Says which rule decides whether an item is enabled. The values index the cache arrays in
// PassState, so kStateSourceCount must stay above the highest of them. The four arrange sources
// must remain neighbours, because WhyDisabled and ComputeState test them as a range.
enum StateSource : std::uint8_t
{
    kStateAlways = 0,
    kStateFilesOpen = 1,
    kStateAnyLayer = 2,
    kStateDrawableLayer = 3,
    kStateGeoFileLayer = 4,
    kStateDpointLayer = 5,
    kStateHasEditTarget = 6,
    kStateLinkedLayer = 7,
    kStateEditTargetBits = 8,
    kStateArrangeAlign = 9,
    kStateArrangeGroup = 10,
    kStateArrangeUngroup = 11,
    kStateArrangeOrder = 12,
    kStateDrawMode = 13,
    kStateUndo = 14,
    kStateCut = 15,
    kStateCopy = 16,
    kStatePaste = 17,
    kStateClear = 18,
    // The recently-used sources are formed by adding the entry's index, so the numbers after this
    // one are taken and the next named source begins at 24.
    kStateMru1 = 19, // 19-23
    kStateVisibleLayer = 24,
    kStateSelection = 25,
    kStateLinkedOrDpoint = 26,
    kStateRegionLayer = 27,
    kStateFeatureEditing = 28,
    kStateSourceCount = 29,
};

// Says where an item's changing text comes from. With kTextNone the item keeps the text it has.
// Unlike states, finished texts are not cached, though some are built from values that are shared
// within a pass.
enum TextSource : std::uint8_t
{
    kTextNone = 0,
    kTextMru1 = 1, // 1-5
    kTextUndo = 6,
    kTextCut = 7,
    kTextCopy = 8,
    kTextPaste = 9,
    kTextClear = 10,
    kTextEditTarget = 11,
    kTextInfoWindow = 12,
    kTextToolbar = 13,
};

// The defaults describe a command that is enabled whenever it is registered and whose text is left
// alone.
struct Descriptor
{
    std::uint8_t state = kStateAlways;
    std::uint8_t text = kTextNone;
};

// The list only refers to its numbers. Their backing storage lasts as long as the row object,
// which here is one of the namespace-scope table.
struct DescriptorRow
{
    std::initializer_list<std::uint16_t> commands;
    std::uint8_t state;
    std::uint8_t text;
};

// Commands without a row get the default descriptor. Each number must lie between kCommandFirst
// and kCommandLast, since MakeDescriptors does not check it, and if a number appeared twice the
// later row would win. The recently-used rows run in step: 1220 gets state 19 and text 1, 1224
// gets state 23 and text 5.
const DescriptorRow kDescriptorRows[] = {
    {{1102, 1106}, kStateFilesOpen, kTextNone},
    {{1113}, kStateUndo, kTextUndo},
    {{1114}, kStateCut, kTextCut},
    {{1115}, kStateCopy, kTextCopy},
    {{1116}, kStatePaste, kTextPaste},
    {{1118}, kStateClear, kTextClear},
    {{1122}, kStateFeatureEditing, kTextNone},
    {{1124, 1126}, kStateArrangeOrder, kTextNone},
    {{1127}, kStateArrangeGroup, kTextNone},
    {{1128}, kStateArrangeUngroup, kTextNone},
    {{1129, 1130, 1131, 1132, 1133, 1134}, kStateArrangeAlign, kTextNone},
    {{1146, 1155, 1204, 1209, 1210}, kStateDrawableLayer, kTextNone},
    {{1147, 1148, 1156, 1159, 1170, 1173}, kStateVisibleLayer, kTextNone},
    {{1151}, kStateAnyLayer, kTextNone},
    {{1154}, kStateSelection, kTextNone},
    {{1157}, kStateHasEditTarget, kTextEditTarget},
    {{1158}, kStateLinkedLayer, kTextNone},
    {{1161}, kStateEditTargetBits, kTextNone},
    {{1171}, kStateAlways, kTextInfoWindow},
    {{1175}, kStateAlways, kTextToolbar},
    {{1185, 1186, 1187}, kStateDrawMode, kTextNone},
    {{1200}, kStateGeoFileLayer, kTextNone},
    {{1202}, kStateLinkedOrDpoint, kTextNone},
    {{1207, 1208}, kStateRegionLayer, kTextNone},
    {{1219}, kStateDpointLayer, kTextNone},
    {{1220}, kStateMru1 + 0, kTextMru1 + 0},
    {{1221}, kStateMru1 + 1, kTextMru1 + 1},
    {{1222}, kStateMru1 + 2, kTextMru1 + 2},
    {{1223}, kStateMru1 + 3, kTextMru1 + 3},
    {{1224}, kStateMru1 + 4, kTextMru1 + 4},
};

using Descriptors = std::array<Descriptor, kDescriptorCount>;

// Spreads the rows into a flat array, so that a lookup is one index operation instead of a search.
Descriptors MakeDescriptors()
{
    Descriptors descriptors{};
    for (const DescriptorRow& row : kDescriptorRows)
        for (const std::uint16_t command : row.commands)
            descriptors[static_cast<std::size_t>(command - kCommandFirst)] = {row.state, row.text};
    return descriptors;
}

const Descriptor& DescriptorOf(std::uint16_t command)
{
    // Built once, on the first lookup, and constant from then on, so references into it stay
    // valid.
    static const Descriptors descriptors = MakeDescriptors();
    static const Descriptor none{};
    // Numbers outside the range would index past the array. They get the default descriptor:
    // enabled as far as state goes, and without a text of their own.
    if (command < kCommandFirst || command > kCommandLast)
        return none;
    return descriptors[static_cast<std::size_t>(command - kCommandFirst)];
}

// What several sources share within one pass: the Edit-menu record, the undo text state and the
// edit target.
struct PassState
{
    // Number of the current update pass. A cached value counts as current when its stamp equals
    // this number, so raising it makes them all stale at once. The stamps start out equal to it,
    // so the first query has to begin a new pass for anything to be computed.
    std::uint32_t pass = 0;
    // Stamps of the three shared records below, kept apart because each is filled only when a
    // source first asks for it.
    std::uint32_t editPass = 0, undoPass = 0, targetPass = 0;
    EditMenuState edit;
    std::uint16_t undoPart = kUndoPartUndo, undoKind = 0;
    WindowHandle target;
    std::uint32_t targetState = 0;
    // Kept per state source and not per command: 1102 and 1106 share kStateFilesOpen, so the files
    // are searched once for both.
    std::array<std::uint16_t, kStateSourceCount> cached{};
    std::array<std::uint32_t, kStateSourceCount> cachedPass{};
    // These two are not tied to a pass; CmdSetToggleWindows sets them and they stay until it is
    // called again.
    WindowHandle infoWindow, toolbar;
};

PassState& Pass()
{
    static PassState state;
    return state;
}

MapDatabase* Db()
{
    return DbCurrentDatabase();
}

bool AnyLayer(std::uint16_t mask)
{
    MapDatabase* db = Db();
    // The search starts from an empty layer id and stops at the first match. Without a database
    // the answer is false, and the pointer is not dereferenced.
    return db != nullptr && LyrNextByMask(*db, mask, LayerId{}).Valid();
}

bool AnyFile(FileMask mask)
{
    MapDatabase* db = Db();
    return db != nullptr && DbNextFileByMask(*db, FileHandle{0}, mask).Valid();
}

// Fills the Edit-menu record at most once per pass, from the focused text field or else from the
// command window. Four state sources and four text sources read it, so their answers agree with
// each other.
const EditMenuState& EditState()
{
    PassState& p = Pass();
    if (p.editPass == p.pass)
        return p.edit;
    // The stamp is set before anything is asked. If handling the query below leads back here in
    // the same pass, the call returns the record as it stands instead of asking again.
    p.editPass = p.pass;
    // Clearing removes the flags and texts of the former pass, so with no text field and no
    // command window all four commands come out disabled.
    p.edit = {};
    if (AppCommandTargetIsText()) {
        const FocusEditState field = FocusEditQuery();
        // The comma joins two assignments into one statement, so that both the flag and its text
        // depend on the condition.
        if (field.editable)
            p.edit.flags |= EditMenuState::kClear, p.edit.clearText = kMsgEditTextControl.value;
        if (field.hasSelection) {
            p.edit.flags |= EditMenuState::kCut | EditMenuState::kCopy;
            p.edit.cutText = p.edit.copyText = kMsgEditTextSelection.value;
        }
        if (field.canPaste)
            p.edit.flags |= EditMenuState::kPaste, p.edit.pasteText = kMsgEditTextControl.value;
    } else if (const WindowHandle window = AppGetCommandWindow()) {
        // The window receives the address of the record and fills it in place. One that leaves the
        // record alone offers none of the four operations.
        EventSend(window, EvtCode(AppEvent::EditMenuQuery), EventParam(&p.edit));
    }
    return p.edit;
}

// Finds which word and which kind the Undo item shows, at most once per pass. A kind of 0 means
// that there is nothing to undo, which disables the item and shortens its text.
void UndoState()
{
    PassState& p = Pass();
    if (p.undoPass == p.pass)
        return;
    p.undoPass = p.pass;
    // For a text field the part is set to undo, so the item does not offer a redo there.
    if (AppCommandTargetIsText()) {
        p.undoPart = kUndoPartUndo;
        p.undoKind = FocusEditQuery().canUndo ? kUndoKindText : 0;
        return;
    }
    const UndoOp op = UndoGetOp();
    p.undoKind = static_cast<std::uint16_t>(UndoGetKind(op));
    // Redo is named only when there is something to redo; with kind 0 the item falls back to the
    // undo word.
    p.undoPart = p.undoKind != 0 && op == UndoOp::Redo ? kUndoPartRedo : kUndoPartUndo;
}

// Looks up the front table window and its edit state once per pass. The callers read both from
// PassState after this returns.
void EditTarget()
{
    PassState& p = Pass();
    if (p.targetPass == p.pass)
        return;
    p.targetPass = p.pass;
    const auto answer = EvtSendFirst({}, AppEvent::FrontTableQuery);
    // A positive answer is the number of the window; zero or a negative answer becomes an empty
    // handle.
    p.target = WindowHandle{answer > 0 ? static_cast<std::uint32_t>(answer) : 0};
    // Without a target nobody is asked and the state is 0, which leaves the toggle item disabled.
    p.targetState =
        p.target ? static_cast<std::uint32_t>(EventSend(p.target, EvtCode(AppEvent::EditTargetState))) : 0;
}

std::uint16_t Enabled(bool on)
{
    return on ? kItemEnabled : 0;
}

std::uint16_t EditBit(std::uint16_t bit)
{
    return Enabled((EditState().flags & bit) != 0);
}

/// True while the tools work on a drawing (the page's or the map's), not on a layer's features.
bool OnDrawing()
{
    return ToolPage().drawTarget != DrawTarget::Features;
}

/// The arrange sources: the order commands need a selected drawing object, group two, ungroup
/// one; the alignments need more than one selected object or page element together.
std::uint16_t ArrangeState(std::uint8_t source)
{
    // Away from a drawing all four sources are off, and the counts are not taken.
    if (!OnDrawing())
        return 0;
    const std::int32_t objects = DobjCountKind(kDobjAllKinds);
    switch (source) {
    case kStateArrangeOrder:
        return Enabled(objects >= 1);
    case kStateArrangeGroup:
        return Enabled(objects >= 2);
    case kStateArrangeUngroup:
        return Enabled(objects == 1);
    default:
        // The alignments mix both sorts: one selected object and one selected page element make 2
        // and are enough, a single one of either is not.
        return Enabled(objects + PageCountSelected() > 1);
    }
}

/// Why a source leaves its item disabled.
MessageNumber WhyDisabled(std::uint8_t source)
{
    // The cases have to follow the rules in ComputeState, because the source number is all that is
    // known here about why an item is off.
    switch (source) {
    case kStateFilesOpen:
        return kMsgWhyNoFile;
    case kStateAnyLayer:
        return kMsgWhyNoLayer;
    case kStateDrawableLayer:
        return kMsgWhyNoDrawable;
    case kStateGeoFileLayer:
        return kMsgWhyNoGeoFile;
    case kStateDpointLayer:
        return kMsgWhyNoDpoint;
    case kStateHasEditTarget:
        return kMsgWhyNoEditTarget;
    case kStateLinkedLayer:
        return kMsgWhyNoLinked;
    case kStateEditTargetBits:
        // Reads the target found by EditTarget, so the state of this source must already have been
        // computed in the current pass. A target with state 0 gets a different reason from no
        // target at all.
        return Pass().target ? kMsgWhyNoNewRecordRow : kMsgWhyNoEditTarget;
    case kStateDrawMode:
        return kMsgWhyNotOnDrawing;
    case kStateUndo:
        return kMsgWhyNoUndo;
    case kStateCut:
    case kStateCopy:
        return kMsgWhyNoCopy;
    case kStatePaste:
        return kMsgWhyNoPaste;
    case kStateClear:
        return kMsgWhyNoClear;
    case kStateVisibleLayer:
        return kMsgWhyNoShownLayer;
    case kStateSelection:
        return kMsgWhyNoSelection;
    case kStateLinkedOrDpoint:
        return kMsgWhyNoLinkedOrDpoint;
    case kStateRegionLayer:
        return kMsgWhyNoRegion;
    default:
        break;
    }
    // ArrangeState checks for the drawing before it counts, so that reason comes before those
    // about too few or too many objects.
    if (source >= kStateArrangeAlign && source <= kStateArrangeOrder && !OnDrawing())
        return kMsgWhyNotOnDrawing;
    switch (source) {
    case kStateArrangeOrder:
        return kMsgWhyNoObject;
    case kStateArrangeGroup:
        return kMsgWhyNoTwoObjects;
    case kStateArrangeUngroup:
        return kMsgWhyNoOneObject;
    case kStateArrangeAlign:
        return kMsgWhyNoTwoToAlign;
    // Sources not named in either switch, such as the recently-used entries, get the general
    // reason.
    default:
        return kMsgWhyNoCommand;
    }
}

/// Computes a state source for a command.
std::uint16_t ComputeState(std::uint8_t source, std::uint16_t command)
{
    // May be null. Each case that passes the database by reference tests it first in the same
    // condition.
    MapDatabase* db = Db();
    switch (source) {
    case kStateFeatureEditing:
        // The item is enabled in either case; the check mark alone shows whether feature editing
        // is on.
        return static_cast<std::uint16_t>(kItemEnabled | (SelFeatureEditing() ? kItemChecked : 0));
    case kStateFilesOpen:
        return Enabled(AnyFile(kMaskOpenFiles));
    case kStateAnyLayer:
        return Enabled(db != nullptr && LyrCountByMask(*db, kMaskAnyLayer) > 0);
    case kStateDrawableLayer:
        return Enabled(db != nullptr && LyrCountByMask(*db, kMaskDrawable) > 0);
    case kStateGeoFileLayer:
        // Needs both a layer and a file to match, each with its own mask.
        return Enabled(db != nullptr && LyrCountByMask(*db, kMaskVisible) > 0 && AnyFile(kMaskGeo));
    case kStateDpointLayer:
        return Enabled(AnyLayer(kMaskDpoint));
    case kStateHasEditTarget:
        // EditTarget must run before Pass().target is read, or the value could belong to an
        // earlier pass.
        EditTarget();
        return Enabled(static_cast<bool>(Pass().target));
    case kStateLinkedLayer:
        return Enabled(AnyLayer(kMaskLinked) || AnyLayer(kMaskLinkedTable));
    case kStateEditTargetBits:
        EditTarget();
        // State 0 disables the item, 1 enables and checks it, and 0x10000 enables it without a
        // check mark.
        return static_cast<std::uint16_t>(
            Enabled(Pass().targetState != 0) |
            ((Pass().targetState & kEditTargetChecked) != 0 ? kItemChecked : 0));
    case kStateDrawMode:
        return Enabled(OnDrawing());
    case kStateUndo:
        UndoState();
        return Enabled(Pass().undoKind != 0);
    case kStateCut:
        return EditBit(EditMenuState::kCut);
    case kStateCopy:
        return EditBit(EditMenuState::kCopy);
    case kStatePaste:
        return EditBit(EditMenuState::kPaste);
    case kStateClear:
        return EditBit(EditMenuState::kClear);
    case kStateVisibleLayer:
        return Enabled(AnyLayer(kMaskVisible));
    case kStateSelection:
        // The selection flags are counted last, after a database and a matching layer have been
        // found.
        return Enabled(db != nullptr && LyrCountByMask(*db, kMaskDrawable) > 0 &&
                       FlgCountBit(*db, kFlagKindAll, SelectionFlag) > 0);
    case kStateLinkedOrDpoint:
        return Enabled(AnyLayer(kMaskLinked) || AnyLayer(kMaskDpoint));
    case kStateRegionLayer:
        return Enabled(db != nullptr && LyrCountByMask(*db, kMaskRegion) > 0);
    default:
        break;
    }
    // The distance from kStateMru1 is the entry's index counted from 0: source 21 asks for entry
    // 2. An entry is enabled when it is not empty.
    if (source >= kStateMru1 && source < kStateMru1 + kMruEntries)
        return Enabled(!CmdMruEntry(source - kStateMru1).empty());
    if (source >= kStateArrangeAlign && source <= kStateArrangeOrder)
        return ArrangeState(source);
    (void)command;
    // A source without a rule leaves its item disabled.
    return 0;
}

std::string MessageOrEmpty(std::uint16_t number)
{
    // Number 0 stands for no message, so it is not looked up.
    return number != 0 ? MsgText(MessageNumber{number}) : std::string();
}

/// The item's name cut at its first blank, and the record's text for it.
std::string EditText(std::uint16_t command, std::uint16_t message)
{
    std::string text;
    // Without a program table the name stays empty and the result holds at most the message part.
    if (CommandTable* table = CmdProgramTable())
        text = CmdGetItemText(*table, command);
    // The current item text may still carry the addition of an earlier update. Cutting at the
    // blank keeps additions from piling up, and a text without a blank is kept whole. It also
    // means that a command name handled here must be a single word.
    text = text.substr(0, text.find(' '));
    if (message != 0)
        text += " " + MsgText(MessageNumber{message});
    return text;
}

// Builds the text of a recently-used entry, numbered from 1 with the digit as access key. With
// index 0, a file shown as R&D becomes "&1 R&&D".
std::string MruText(int index)
{
    std::string name = CmdMruDisplayName(index);
    if (name.empty())
        return {};
    std::string escaped;
    for (const char c : name) {
        escaped += c;
        // A single ampersand marks the access key in a menu text, so one in a file name is doubled
        // to appear as itself.
        if (c == '&')
            escaped += '&';
    }
    return fmt::format("&{} {}", index + 1, escaped);
}

// The two messages belong to the window's present state, not to the action: the first is used
// while the window is visible, which is why callers pass the Hide text there.
std::string WindowToggleText(WindowHandle window, MessageNumber shown, MessageNumber hidden)
{
    return MsgText(WindowIsVisible(window) ? shown : hidden);
}

std::string ComputeText(std::uint8_t source, std::uint16_t command)
{
    PassState& p = Pass();
    switch (source) {
    case kTextUndo:
        UndoState();
        // Joins the undo or redo word with the kind, when there is one: typing in a text field
        // gives messages 0x8001 and 0x8003. No blank is added between them, so one has to come
        // from the messages.
        return MsgText(MessageNumber{static_cast<std::uint16_t>(kUndoTextBase + p.undoPart)}) +
               MessageOrEmpty(p.undoKind != 0 ? static_cast<std::uint16_t>(kUndoTextBase + p.undoKind) : 0);
    case kTextCut:
        return EditText(command, EditState().cutText);
    case kTextCopy:
        return EditText(command, EditState().copyText);
    case kTextPaste:
        return EditText(command, EditState().pasteText);
    case kTextClear:
        return EditText(command, EditState().clearText);
    case kTextEditTarget:
        EditTarget();
        // With no edit target the state is 0, so the plain commit text is used.
        return MsgText(p.targetState < kEditTargetNewRecord ? kMsgEditTargetCommit : kMsgEditTargetCommitNew);
    case kTextInfoWindow:
        return WindowToggleText(p.infoWindow, kMsgInfoWindowHide, kMsgInfoWindowShow);
    case kTextToolbar:
        return WindowToggleText(p.toolbar, kMsgToolbarHide, kMsgToolbarShow);
    default:
        break;
    }
    // Text source 3 stands for the entry with index 2, in step with the state sources.
    if (source >= kTextMru1 && source < kTextMru1 + kMruEntries)
        return MruText(source - kTextMru1);
    return {};
}

// Brings the items of one menu group up to date within a single pass, so that they all reflect the
// same moment and shared queries run once.
void UpdateGroup(CommandTable& table, std::initializer_list<std::uint16_t> commands)
{
    // Called to begin the new pass; the result is not needed, since the loop asks for the same
    // command again from the cache. The list must have at least one command.
    CmdItemState(*commands.begin(), true);
    for (const std::uint16_t command : commands)
        CmdUpdateItem(table, command);
}

/// The items the recently-used part of the File menu should hold: one separator without entries,
/// else the entries between two separators.
std::vector<MenuItemRecord> RecentFileItems()
{
    std::vector<MenuItemRecord> items{MenuItemRecord{0, {}, MenuItemFlag::Separator, {}}};
    // The commands of the entries are numbered consecutively from FileRecent1, which the loop
    // below relies on.
    const auto first = static_cast<std::uint16_t>(CommandId::FileRecent1);
    // Uses the pass that CmdUpdateFile has just begun. With the first entry empty, the single
    // separator is all that stands between Preferences and Exit.
    if ((CmdItemState(first, false) & kItemEnabled) == 0)
        return items;
    for (int i = 0; i < kMruEntries; ++i) {
        const auto command = static_cast<std::uint16_t>(first + i);
        // The first empty entry ends the list. Three files give five items: a separator, three
        // entries and a separator.
        if ((CmdItemState(command, false) & kItemEnabled) == 0)
            break;
        items.push_back(MenuItemRecord{command, CmdItemText(command), MenuItemFlag::None, {}});
    }
    items.push_back(MenuItemRecord{0, {}, MenuItemFlag::Separator, {}});
    return items;
}

/// True when the menu holds items of the same commands from `at` on (texts may differ).
bool SameCommands(MenuHandle menu, int at, int end, const std::vector<MenuItemRecord>& items)
{
    // The end index is not included: with positions 5 to 10 the menu holds five items, and any
    // other number of wanted items means a rebuild.
    if (end - at != static_cast<int>(items.size()))
        return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto item = MenuGetItem(menu, at + static_cast<int>(i));
        if (!item || item->command != items[i].command)
            return false;
    }
    return true;
}

/// Brings the recently-used part of the File menu, between Preferences and Exit, up to date and
/// registers its commands. Items that stay are renamed in place rather than made again.
void RebuildRecentFiles(CommandTable& table)
{
    const auto prefs = MenuFindCommand(table.Bar(), static_cast<std::uint16_t>(CommandId::FilePreferences));
    const auto exit = MenuFindCommand(table.Bar(), static_cast<std::uint16_t>(CommandId::FileExit));
    // Both neighbours must be found in the same menu, with Exit below Preferences. Otherwise the
    // bounds mean nothing, and the function leaves menu and registrations as they are.
    if (!prefs || !exit || prefs.menu != exit.menu || exit.index <= prefs.index)
        return;
    const std::vector<MenuItemRecord> items = RecentFileItems();
    if (SameCommands(prefs.menu, prefs.index + 1, exit.index, items)) {
        // The same commands can stand for other files by now, so the texts are set again.
        // Separators have command 0 and are skipped.
        for (const MenuItemRecord& item : items)
            if (item.command != 0)
                MenuSetItemText(prefs.menu, item.command, item.text);
    } else {
        // Deletes from the back, so the indexes of the items still to go do not shift. Everything
        // between the two neighbours is removed, including anything other code put there.
        for (int i = exit.index - 1; i > prefs.index; --i)
            MenuDeleteItem(prefs.menu, i);
        // Preferences lies before the deleted items, so its index still holds and the new items go
        // in right after it.
        int at = prefs.index + 1;
        for (const MenuItemRecord& item : items)
            MenuInsertItem(prefs.menu, at++, item);
    }
    // Runs after either branch, since the number of entries can have changed. Each handler gets
    // its place counted from 1, so FileRecent1 opens number 1, while the entry and name lookups
    // above count from 0.
    const auto first = static_cast<std::uint16_t>(CommandId::FileRecent1);
    for (const MenuItemRecord& item : items)
        if (item.command != 0)
            CmdRegisterArg(
                table, item.command, nullptr, [](std::uint16_t n, std::uint16_t) { return CmdMruOpen(n); },
                static_cast<std::uint32_t>(item.command - first + 1));
}

} // namespace

// Answers with the enabled, checked and has-text bits of a command. Passing true for newPass
// throws away all that was cached; with false, the answer can be as old as the current pass, so a
// caller that needs the present state must begin a new one.
std::uint16_t CmdItemState(std::uint16_t command, bool newPass)
{
    PassState& p = Pass();
    if (newPass)
        ++p.pass;
    const Descriptor& descriptor = DescriptorOf(command);
    std::uint16_t state = kItemEnabled;
    // Commands with kStateAlways bypass the cache and stay enabled.
    if (descriptor.state != kStateAlways) {
        if (p.cachedPass[descriptor.state] != p.pass) {
            p.cached[descriptor.state] = ComputeState(descriptor.state, command);
            p.cachedPass[descriptor.state] = p.pass;
        }
        state = p.cached[descriptor.state];
    }
    // The text bit is added outside the cache, because it belongs to the command's own descriptor
    // and not to the state source it may share.
    return static_cast<std::uint16_t>(state | (descriptor.text != kTextNone ? kItemHasText : 0));
}

std::string CmdItemText(std::uint16_t command)
{
    // Does not begin a pass, so the text agrees with the state last asked for in the current one.
    const Descriptor& descriptor = DescriptorOf(command);
    return descriptor.text != kTextNone ? ComputeText(descriptor.text, command) : std::string();
}

void CmdUpdateItem(CommandTable& table, std::uint16_t command)
{
    // Stays within the current pass, which the caller must have begun, as UpdateGroup does.
    const std::uint16_t state = CmdItemState(command, false);
    const bool registered = table.Find(command) != nullptr;
    // A command without a handler is disabled even when its state source would allow it.
    const bool enabled = (state & kItemEnabled) != 0 && registered;
    CmdEnableItem(table, command, enabled);
    // The empty tip replaces a reason set while the item was disabled.
    if (enabled)
        MenuSetItemTip(table.Bar(), command, {});
    else
        MenuSetItemTip(table.Bar(), command,
                       MsgText(registered ? WhyDisabled(DescriptorOf(command).state) : kMsgWhyNoCommand));
    // Set on every update, for disabled items too, so that a check mark no longer valid goes away.
    CmdCheckItem(table, command, (state & kItemChecked) != 0);
    if ((state & kItemHasText) != 0)
        CmdSetItemText(table, command, CmdItemText(command));
}

std::string CmdWhyDisabled(std::uint16_t command)
{
    const CommandTable* table = CmdProgramTable();
    const bool registered = table != nullptr && table->Find(command) != nullptr;
    // Begins a new pass, so the answer fits the present moment and not the last menu update. It
    // also computes the source's state, which WhyDisabled needs for the edit target. An empty
    // result means that the command is enabled.
    if (registered && (CmdItemState(command, true) & kItemEnabled) != 0)
        return {};
    return MsgText(registered ? WhyDisabled(DescriptorOf(command).state) : kMsgWhyNoCommand);
}

void CmdUpdateFile(CommandTable& table, std::uint16_t)
{
    UpdateGroup(table, {1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1110, 1145, 1112});
    // Must follow UpdateGroup, whose new pass supplies the entry states read while rebuilding.
    RebuildRecentFiles(table);
}

void CmdUpdateEdit(CommandTable& table, std::uint16_t)
{
    UpdateGroup(table, {1113, 1114, 1115, 1116, 1118, 1122});
}

void CmdUpdateDrawTools(CommandTable& table, std::uint16_t)
{
    UpdateGroup(table, {1185, 1186, 1187});
}

void CmdUpdateArrange(CommandTable& table, std::uint16_t)
{
    // The order of the numbers sets the order of the updates, not the place of the items in the
    // menu.
    UpdateGroup(table, {1129, 1130, 1131, 1134, 1133, 1132, 1127, 1128, 1124, 1126});
}

void CmdUpdateSelection(CommandTable& table, std::uint16_t)
{
    UpdateGroup(table, {1146, 1147, 1148, 1207, 1209, 1208, 1210});
}

void CmdUpdateLayers(CommandTable& table, std::uint16_t)
{
    UpdateGroup(table, {1151, 1152, 1204, 1154, 1200, 1155});
}

void CmdUpdateTables(CommandTable& table, std::uint16_t)
{
    // The edit target sources of 1157 and 1161 share one query to the front table within this
    // pass.
    UpdateGroup(table, {1156, 1157, 1158, 1161, 1159, 1202, 1219});
}

void CmdUpdateWindows(CommandTable& table, std::uint16_t)
{
    // 1166 and 1167 have no descriptor row, so being registered is enough to enable them.
    UpdateGroup(table, {1170, 1173, 1171, 1175, 1166, 1167});
}

// For commands that need an update function but have no items to bring up to date.
void CmdUpdateNothing(CommandTable&, std::uint16_t) {}

WindowHandle CmdInfoWindow()
{
    // The stored handle can outlive its window, so it is checked on each call and an empty handle
    // is returned once the window is gone.
    return WindowExists(Pass().infoWindow) ? Pass().infoWindow : WindowHandle{};
}

WindowHandle CmdToolbarWindow()
{
    return WindowExists(Pass().toolbar) ? Pass().toolbar : WindowHandle{};
}

void CmdSetToggleWindows(CommandTable& table, WindowHandle infoWindow, WindowHandle toolbar)
{
    // Both handles are replaced, even by empty ones. An empty handle registers nothing, but it
    // does not take back an earlier registration.
    Pass().infoWindow = infoWindow;
    Pass().toolbar = toolbar;
    if (infoWindow)
        CmdRegisterId(table, static_cast<std::uint16_t>(CommandId::WindowInfo), CmdUpdateWindows,
                      CmdToggleWindow);
    if (toolbar)
        CmdRegisterId(table, static_cast<std::uint16_t>(CommandId::WindowToolbar), CmdUpdateWindows,
                      CmdToggleWindow);
}
