// The shell's own menu commands and their registration.
#include "shell/menucmds.h"

#include "db/database.h"
#include "display/scale.h"
#include "display/views.h"
#include "drawing/arrange.h"
#include "drawing/styledlg.h"
#include "platform/editfocus.h"
#include "platform/help.h"
#include "platform/window.h"
#include "print/pagesetup.h"
#include "print/printersetup.h"
#include "print/session.h"
#include "project/project.h"
#include "select/sortorders.h"
#include "shell/about.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/menustate.h"
#include "shell/menutrack.h"
#include "shell/prefs.h"
#include "sys/events.h"
#include "sys/helptopics.h"
#include "sys/undo.h"
#include "tools/featuresel.h"
#include "windows/closefiles.h"
#include "windows/compress.h"
#include "windows/defcols.h"
#include "windows/fileopen.h"
#include "windows/merge.h"
#include "windows/saveas.h"
#include "windows/statwin.h"
#include "windows/tablewin.h"
#include "workspace/modified.h"

#include <array>
#include <resources/commands.h>

namespace {

/// The view commands of the map display, called with the menu-command event.
struct ViewCommand
{
    // Number of the menu command that the row's function is registered under.
    CommandId command;
    // Runs the command; its return value is passed on unchanged as the result of the registered
    // handler.
    int (*run)();
};
// CmdRegisterShellCommands walks this table to register one event handler per row. The array size
// is written out, so a new row needs a higher count, while a count above the number of rows would
// leave entries with a null function that the handler would then call.
constexpr std::array<ViewCommand, 7> kViewCommands{{
    {CommandId::MapZoomSelection, MapCmdZoomSelection},
    {CommandId::MapViewEntire, MapCmdZoomFull},
    {CommandId::PageActualSize, MapCmdPageActualSize},
    {CommandId::PageViewEntire, MapCmdPageFull},
    {CommandId::PageToMapFrame, MapCmdPageToMapFrame},
    {CommandId::MapZoomPrevious, MapCmdZoomBack},
    {CommandId::MapRedraw, MapCmdRedraw},
}};

// The registration calls and handlers work with plain 16-bit command numbers, and a scoped enum
// does not convert to one by itself.
std::uint16_t Id(CommandId command)
{
    return static_cast<std::uint16_t>(command);
}

/// Runs an Edit command on the focused text field, or sends its event to the command window.
int EditCommand(FocusEditOp op, AppEvent event)
{
    // The text field is tried first. When no text field is the target, or the field does not carry
    // out the operation, control falls through to the command window.
    if (AppCommandTargetIsText() && FocusEditDo(op))
        return 1;
    const WindowHandle window = AppGetCommandWindow();
    // With neither a text field nor a command window to act on, the command reports 0 and no event
    // goes out.
    if (!window)
        return 0;
    EventSend(window, EvtCode(event));
    // The 1 says that the event was sent; what the window answered is not looked at.
    return 1;
}

// Shows or hides a window through framework events. CmdToggleWindow passes the opposite of the
// window's present visibility.
void ShowWindow(WindowHandle window, bool show)
{
    if (show) {
        // Layout goes first, so the window is told to arrange itself before it is told to show,
        // and it is activated last.
        EventSend(window, FrameworkEvent::Layout, 0, 0);
        EventSend(window, FrameworkEvent::Show, 1);
        EventSend(window, FrameworkEvent::Activate, 1);
    } else {
        EventSend(window, FrameworkEvent::Show, 0);
        EventSend(window, FrameworkEvent::Activate, 0);
    }
}

} // namespace

int CmdExit()
{
    // The result tells whether the close request could be posted, not whether the frame has
    // closed.
    return EventPost(AppFrame(), FrameworkEvent::CloseRequest) ? 1 : 0;
}

int CmdCopy()
{
    return EditCommand(FocusEditOp::Copy, AppEvent::EditCopy);
}

int CmdPaste()
{
    return EditCommand(FocusEditOp::Paste, AppEvent::EditPaste);
}

int CmdClear()
{
    return EditCommand(FocusEditOp::Clear, AppEvent::EditClear);
}

int CmdUndo()
{
    // As with the other Edit commands, a focused text field gets the first chance, and the
    // program's undo runs when the field does not take the operation.
    if (AppCommandTargetIsText() && FocusEditDo(FocusEditOp::Undo))
        return 1;
    // UndoGetOp names the operation that is due, which can also be a redo, so the same command
    // serves both. UndoRun reports success as 0, which is turned round here into the 1 that
    // handlers return.
    return UndoRun(UndoGetOp()) == 0 ? 1 : 0;
}

int CmdEditTargetCommit()
{
    // The commit event goes out before the undo record is dropped. Its answer is not checked, so
    // the discard happens and 1 is returned even if no window took the event.
    EvtSendFirst({}, AppEvent::EditTargetCommit);
    UndoDiscard();
    return 1;
}

int CmdEditTargetToggle()
{
    // Nothing is stored here about the new setting. The menu's check mark comes from asking the
    // edit target for its state in a later update pass.
    EvtSendFirst({}, AppEvent::EditTargetToggle, 0, 1);
    return 1;
}

int CmdToggleWindow(std::uint16_t command)
{
    // Any number other than WindowInfo is taken to mean the toolbar, so registering this handler
    // under a further command would toggle the toolbar as well.
    const WindowHandle window = command == Id(CommandId::WindowInfo) ? CmdInfoWindow() : CmdToolbarWindow();
    // CmdInfoWindow and CmdToolbarWindow return an empty handle when the window was not set or no
    // longer exists. In that case, or while dispatch is off, neither window nor project is
    // touched.
    if (!window || !CmdDispatchOn())
        return 0;
    ShowWindow(window, !WindowIsVisible(window));
    WksSetModified(); // the project records which of these windows show
    return 1;
}

int CmdArrangeWindows(std::uint16_t command)
{
    // Zero stands for no known arrangement; the values 1 to 3 are what the frame receives with the
    // event.
    std::intptr_t how = 0;
    if (command == Id(CommandId::WindowTile))
        how = 1;
    else if (command == Id(CommandId::WindowCascade))
        how = 2;
    else if (command == Id(CommandId::WindowArrangeIcons))
        how = 3;
    // An unknown command leaves before the event and before the project is marked modified.
    if (how == 0)
        return 0;
    EventSend(AppFrame(), FrameworkEvent::ArrangeChildren, how);
    WksSetModified(); // the project records where the windows lie
    return 1;
}

/// The guide at its start, its contents beside it (as F1 opens it where no window has a topic);
/// Search and Index keep the topic shown last.
int CmdHelpContents()
{
    // The topic is chosen before the help window is opened on its contents page. The Search and
    // Index commands leave this call out, which is how they keep the topic.
    HelpShowTopic(kHelpContentsTopic);
    return HelpOpen(HelpPage::Contents) ? 1 : 0;
}

int CmdHelpSearch()
{
    return HelpOpen(HelpPage::Search) ? 1 : 0;
}

int CmdHelpIndex()
{
    return HelpOpen(HelpPage::Index) ? 1 : 0;
}

// Fills the command table. Event handlers receive the event record, plain handlers nothing, and id
// handlers the command number, so that one function can serve several commands. Registration also
// decides what the menu offers: CmdUpdateItem disables an item whose command is not in the table,
// whatever its state source says.
void CmdRegisterShellCommands(CommandTable& table)
{
    // File
    CmdRegisterEvent(table, Id(CommandId::FileOpen), CmdUpdateFile,
                     [](EventRecord&) { return FdlgCmdOpen(); });
    CmdRegisterEvent(table, Id(CommandId::FileClose), CmdUpdateFile,
                     [](EventRecord&) { return FdlgCmdClose(); });
    CmdRegisterEvent(table, Id(CommandId::FileMerge), CmdUpdateFile,
                     [](EventRecord&) { return FdlgCmdMerge(); });
    CmdRegisterEvent(table, Id(CommandId::FileCompress), CmdUpdateFile,
                     [](EventRecord&) { return FdlgCmdCompress(); });
    CmdRegisterEvent(table, Id(CommandId::FileSave), CmdUpdateFile,
                     [](EventRecord&) { return FdlgCmdSave(); });
    CmdRegisterEvent(table, Id(CommandId::FileSaveAs), CmdUpdateFile,
                     [](EventRecord&) { return FdlgCmdSaveAs(); });
    // New carries the empty update function, unlike the other File commands here, which name
    // CmdUpdateFile.
    CmdRegisterEvent(table, Id(CommandId::FileNew), CmdUpdateNothing,
                     [](EventRecord&) { return WksNewCommand() ? 1 : 0; });
    CmdRegisterPlain(table, Id(CommandId::FileExit), CmdUpdateFile, CmdExit);
    CmdRegisterPlain(table, Id(CommandId::FilePreferences), CmdUpdateFile, IniPrefsDialog);
    CmdRegisterPlain(table, Id(CommandId::HelpAbout), nullptr, AppRunAbout);
    CmdRegisterPlain(table, Id(CommandId::HelpContents), nullptr, CmdHelpContents);
    CmdRegisterPlain(table, Id(CommandId::HelpSearch), nullptr, CmdHelpSearch);
    CmdRegisterPlain(table, Id(CommandId::HelpIndex), nullptr, CmdHelpIndex);
    CmdRegisterEvent(table, Id(CommandId::FilePrint), CmdUpdateFile,
                     [](EventRecord&) { return PrtCmdPrint(); });
    CmdRegisterEvent(table, Id(CommandId::FilePageSetup), CmdUpdateFile,
                     [](EventRecord&) { return PrtCmdPageSetup(); });
    CmdRegisterEvent(table, Id(CommandId::FilePrinterSetup), CmdUpdateFile,
                     [](EventRecord&) { return PrtCmdPrinterSetup(); });
    // Edit
    CmdRegisterEvent(table, Id(CommandId::EditUndo), CmdUpdateEdit, [](EventRecord&) { return CmdUndo(); });
    CmdRegisterEvent(table, Id(CommandId::EditCopy), CmdUpdateEdit, [](EventRecord&) { return CmdCopy(); });
    CmdRegisterEvent(table, Id(CommandId::EditPaste), CmdUpdateEdit, [](EventRecord&) { return CmdPaste(); });
    CmdRegisterEvent(table, Id(CommandId::EditClear), CmdUpdateEdit, [](EventRecord&) { return CmdClear(); });
    CmdRegisterPlain(table, Id(CommandId::EditFeatures), CmdUpdateEdit, ToolCmdFeatureEdit);
    // Drawing styles and arrange (drawing objects)
    CmdRegisterPlain(table, Id(CommandId::DrawLineStyle), CmdUpdateDrawTools, DobjObjectStyleDialog);
    CmdRegisterPlain(table, Id(CommandId::DrawFillStyle), CmdUpdateDrawTools, DobjSymbolStyleDialog);
    CmdRegisterPlain(table, Id(CommandId::DrawTextStyle), CmdUpdateDrawTools, DobjTextStyleDialog);
    // Both order commands share one handler, which tells them apart by the command number it is
    // given.
    for (const CommandId order : {CommandId::ArrangeBringToFront, CommandId::ArrangeSendToBack})
        CmdRegisterId(table, Id(order), CmdUpdateArrange, ToolCmdOrder);
    for (const CommandId group : {CommandId::ArrangeGroup, CommandId::ArrangeUngroup})
        CmdRegisterId(table, Id(group), CmdUpdateArrange, ToolCmdGroup);
    // Registers every number from AlignLeft through AlignBottom, so the alignment commands must
    // stay consecutive. Another command numbered between them would be bound to ToolCmdAlign too.
    for (auto align = Id(CommandId::AlignLeft); align <= Id(CommandId::AlignBottom); ++align)
        CmdRegisterId(table, align, CmdUpdateArrange, ToolCmdAlign);
    // Map view
    CmdRegisterPlain(table, Id(CommandId::MapScale), nullptr, MapCmdScale);
    CmdRegisterPlain(table, Id(CommandId::TableSortOrders), CmdUpdateTables, [] {
        // The dialog takes the database by reference, so the pointer is tested first; without a
        // current database the command returns 0.
        MapDatabase* db = DbCurrentDatabase();
        return db != nullptr ? SortOrdersDialog(*db) : 0;
    });
    // Each closure copies the function pointer out of its row, so the stored handler holds no
    // reference to the loop variable.
    for (const ViewCommand& view : kViewCommands)
        CmdRegisterEvent(table, Id(view.command), nullptr, [run = view.run](EventRecord&) { return run(); });
    // Tables
    CmdRegisterPlain(table, Id(CommandId::TableCommitEdit), CmdUpdateTables, CmdEditTargetCommit);
    CmdRegisterPlain(table, Id(CommandId::TableToggleNewRecord), CmdUpdateTables, CmdEditTargetToggle);
    // Windows
    CmdRegisterPlain(table, Id(CommandId::WindowOpenTable), CmdUpdateWindows, TwCmdOpenTable);
    CmdRegisterPlain(table, Id(CommandId::TableDefineColumns), CmdUpdateTables, DcolCmdDefineColumns);
    CmdRegisterPlain(table, Id(CommandId::FileNewTable), CmdUpdateFile, NtabCmdNewTable);
    // The command is registered whether or not the window is there yet. CmdToggleWindow returns 0
    // until CmdSetToggleWindows has supplied a window; the toolbar's command is registered there,
    // once its window is known.
    CmdRegisterId(table, Id(CommandId::WindowInfo), CmdUpdateWindows, CmdToggleWindow);
    CmdRegisterPlain(table, Id(CommandId::WindowOpenStatistics), CmdUpdateWindows, SwCmdStatistics);
    CmdRegisterId(table, Id(CommandId::WindowTile), CmdUpdateWindows, CmdArrangeWindows);
    CmdRegisterId(table, Id(CommandId::WindowCascade), CmdUpdateWindows, CmdArrangeWindows);
}
