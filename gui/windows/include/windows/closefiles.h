// File Close: the open files in a list, of which the user closes either the project alone (which
// starts a new project) or any set of geographic files and tables; and the close of one file that
// other parts use.
#pragma once

#include "db/fileslot.h"
#include "platform/dialog.h"
#include "platform/dlglist.h"

struct MapDatabase;

#include <cstdint>

/// The Close dialog's template and its list of files.
inline constexpr std::uint16_t kCloseDialog = 6050;
inline constexpr std::uint16_t kCloseItemFiles = 100;

/// The Close dialog's state: the list of open files (row tags are FileHandles).
struct CloseState
{
    std::uint32_t files = 0;
};

/// The open files that meet the mask, each row its name and description, tagged with its handle.
DlgListHandle FdlgDescribedFileList(MapDatabase& db, FileMask mask);

/// The schema of a dialog over a list of open files: the list of item `listItem` bound to `files`,
/// OK, which raises the filter's event, and Cancel; none of them saved.
DlgSchema FdlgFileListSchema(std::uint16_t templateId, std::string file, std::uint32_t stateSize,
                             std::uint16_t listItem, DlgField files);

/// The list of files in the state of a dialog made by FdlgFileListSchema; a null handle when the
/// state is not there.
template <typename State> DlgListHandle FdlgStateFileList(Dialog& dialog)
{
    const DlgStateLock state(dialog);
    const State* record = state.As<State>();
    return record != nullptr ? DlgListHandle{record->files} : DlgListHandle{};
}

/// Registers the Close dialog's schema.
void FdlgRegisterDialogs();

/// The handler of File Close: runs the dialog over the open files; returns 1.
int FdlgCmdClose();

/// The dialog's filter: on OK closes the chosen files, or the project, and ends the dialog; a
/// choice of nothing, or of the project and files together, is refused and the dialog stays.
std::intptr_t FILECLOSEFILTER(Dialog& dialog, const DlgEvent& event);

/// Closes one file and discards the undo entry (which may point into it); the page is drawn again
/// unless the file was a plain table. False when the close failed.
bool FdlgCloseFile(FileHandle file);
