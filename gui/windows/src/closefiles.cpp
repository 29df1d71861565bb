// File Close. See closefiles.h.
#include "windows/closefiles.h"

#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "platform/cursor.h"
#include "platform/dlglist.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "project/project.h"
#include "project/windowblocks.h"
#include "qel/error.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "workspace/modified.h"

#include <messages/windows.h>

namespace {

/// What the chosen rows hold.
struct Choice
{
    int projects = 0;
    int files = 0;
    bool drawn = false; // a geographic file or point table is among the files
};

// Sorts the selected rows of the list into projects and other files, so that FILECLOSEFILTER can
// pick a route before anything is closed. Rows that are not selected leave all three members
// alone.
Choice ChoiceOf(MapDatabase& db, DlgListHandle list)
{
    Choice choice;
    const int rows = DbFileListCount(list);
    for (int row = 0; row < rows; ++row) {
        if (DlgListRowState(list, row, DlgRowOp::IsSelected) != 1)
            continue;
        const FileHandle file = DbFileListTag(list, row);
        const FileKind kind = DbGetFileKind(db, file, kKindPointApart);
        // Every kind but a project counts as a file. One project and two tables selected give
        // projects 1 and files 2, a mix that the filter refuses.
        if (kind == FileKind::Project)
            ++choice.projects;
        else
            ++choice.files;
        choice.drawn = choice.drawn || kind == FileKind::Geographic || kind == FileKind::PointTable;
    }
    return choice;
}

bool CloseChosenFiles(MapDatabase& db, DlgListHandle list, const Choice& choice)
{
    const CursorGuard wait(CursorId::Wait);
    bool closed = false;
    {
        // The inner block ends the batch's life before the undo discard below, so the batch covers
        // the closes and the invalidation of the page window and nothing else.
        NotifyBatch batch(db, reinterpret_cast<std::intptr_t>(&db));
        closed = DbCloseFiles(db, list, kCloseSelectedRows) == DbResult::Ok;
        // The kinds behind this flag were read by ChoiceOf while the files were still open.
        if (choice.drawn)
            WksInvalidatePageWindow();
    }
    // This and the modified mark follow whatever the close returned; the result only tells the
    // filter whether to end the dialog.
    UndoDiscard();
    WksSetModified();
    return closed;
}

void Refuse(MessageNumber text, MsgBoxStyle icon)
{
    MsgBox(WindowFrame(), MsgText(text), {}, icon);
}

} // namespace

// Builds the list of open files for the mask and extends the first cell of each described file, so
// "ROADS" with the description "Main roads" reads "ROADS — Main roads". The bytes between the two
// texts are a UTF-8 em dash with a space on either side. The caller owns the list and frees it
// after the dialog.
DlgListHandle FdlgDescribedFileList(MapDatabase& db, FileMask mask)
{
    const DlgListHandle list = DbFileListCreate(db, mask);
    for (int row = 0; row < DbFileListCount(list); ++row) {
        FileProp description;
        if (DbGetFileProp(db, DbFileListTag(list, row), FileAttribute::Description, description, 256) == 0 &&
            !description.text.empty())
            DlgListSetCell(list, row, 0,
                           DlgListGetText(list, row, 0).value_or("") + " \xE2\x80\x94 " + description.text,
                           static_cast<std::uint32_t>(DbFileListTag(list, row).value));
    }
    return list;
}

// The Close and Compress dialogs share this layout and differ in template, record and list item.
// OK raises the first control event, which both filters test together with the item number.
DlgSchema FdlgFileListSchema(std::uint16_t templateId, std::string file, std::uint32_t stateSize,
                             std::uint16_t listItem, DlgField files)
{
    DlgSchema schema{templateId, std::move(file), stateSize, {}};
    const auto notSaved = DlgControlFlags::NotSaved;
    schema.controls = {
        {listItem, "Files", DlgControlType::List, files, notSaved, 0, 0},
        {kDlgItemOk,
         "OK",
         DlgControlType::Button,
         {},
         notSaved,
         static_cast<std::uint16_t>(FrameworkEvent::ControlFirst),
         0},
        {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, notSaved, 0, 0},
    };
    return schema;
}

void FdlgRegisterDialogs()
{
    DlgRegister(FdlgFileListSchema(kCloseDialog, "closefiles.ui", sizeof(CloseState), kCloseItemFiles,
                                   DlgBind(&CloseState::files)));
}

std::intptr_t FILECLOSEFILTER(Dialog& dialog, const DlgEvent& event)
{
    MapDatabase* db = DbCurrentDatabase();
    if (!event.Is(FrameworkEvent::ControlFirst) || event.item != kDlgItemOk || db == nullptr)
        return 1;
    const DlgListHandle list = FdlgStateFileList<CloseState>(dialog);
    if (!list)
        return 1;
    const Choice choice = ChoiceOf(*db, list);
    bool done = false;
    // The mixed case must be tested first, since either of the next two branches would also accept
    // it and handle just one part of the choice.
    if (choice.projects > 0 && choice.files > 0)
        Refuse(kMsgMixedClose, MsgBoxStyle::IconExclamation);
    else if (choice.projects > 0)
        done = WksCloseProject();
    else if (choice.files > 0)
        done = CloseChosenFiles(*db, list, choice);
    else
        Refuse(kMsgNothingToClose, MsgBoxStyle::IconStop);
    ErrFlush();
    if (done)
        DlgEnd(dialog, kDlgOk);
    return 1;
}

int FdlgCmdClose()
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return 1;
    if (DlgFindSchema(kCloseDialog) == nullptr)
        FdlgRegisterDialogs();
    // The record holds the bare value of the list handle, so the list must outlive the modal loop
    // and is freed right after it.
    CloseState state{FdlgDescribedFileList(*db, kMaskAllFiles).value};
    DlgModal(WindowFrame(), kCloseDialog, state, FILECLOSEFILTER);
    DlgListFree(DlgListHandle{state.files});
    return 1;
}

bool FdlgCloseFile(FileHandle file)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return false;
    // The kind has to be read before the close, while the handle still names an open file. It then
    // decides whether the page window is redrawn: closing a plain table leaves it alone.
    const FileKind kind = DbGetFileKind(*db, file, kKindPointApart);
    if (DbCloseFile(*db, file) != DbResult::Ok)
        return false;
    UndoDiscard();
    if (kind != FileKind::Table)
        WksInvalidatePageWindow();
    return true;
}
