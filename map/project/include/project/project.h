// The project: the unit the user opens, saves and closes. It is a workspace file (a project file,
// or a map file opened as an unnamed project) held open in the map database as a file of the
// project kind, whose blocks hold the whole working state.
//
// Invariants: at most one project file is open (WksProjectFile, none when there is no project); a
// project named with the untitled name (message 704) has never been saved under a name of its
// own, so saving it asks for one; every question that can be cancelled is asked before anything
// is closed, so Cancel leaves the project as it was; a failed open leaves no project file open.
#pragma once

#include "db/fileslot.h"
#include "qel/message.h"
#include "sys/progress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// True while a project or map file is being read: what the page shows then is half loaded, and
/// the page is drawn again once the read ends.
bool WksProjectLoading();

/// The open project file; none when there is no project.
FileHandle WksProjectFile();

/// The project's name (its path), empty without a project.
std::string WksGetProjectName();
/// Renames the project and sets the modified flag; the file-property write's result (-1 without a
/// project).
int WksSetProjectName(std::string_view name);
int WksSetProjectDescription(std::string_view text);
/// The default map file's name (message 543).
std::string WksDefaultMapName();
/// True when the name is the untitled name, ignoring the case of ASCII letters.
bool WksIsUntitledName(std::string_view name);

/// Writes a new map file with the blocks of the mask. A failure shows message 529 and keeps the
/// file that was there; a full write (MapBlock::kAll) clears the modified flag.
bool WksWriteMapFile(const std::string& path, std::uint32_t mask);
/// Reads a map file into the current state: blocks of the mask, in file order. A failure shows
/// message 528; after success the page's map frame is zoomed to the open layers and a full read
/// clears the modified flag. A mask of 0 reads nothing and fails.
bool WksReadMapFile(const std::string& path, std::uint32_t mask);

/// The workers that save and load the project file under the progress dialog: 1 when written or
/// read, 0 otherwise.
RunResult WksSaveWorker(std::uint32_t mask);
RunResult WksLoadWorker(std::uint32_t mask);

/// Forgets the project, closes every open file and asks for the whole page to be drawn again.
void WksResetProject();
/// Opens a map file as a new, unnamed project. False when it cannot be opened or read (a file
/// that opened stays open as the project).
bool WksOpenMapUntitled(const std::string& path);
/// Opens the default map of the user directory (copied there from the system directory when the
/// user has none); message 544 with the path when there is none.
bool WksOpenDefaultMap();
/// Forgets the project, puts the title, scale-bar and map-legend settings at their defaults,
/// opens the default map and discards the undo entry.
void WksNewProject();

/// Opens a project file; a sample of the system directory is opened in the user's copy of its
/// folder (project/samples.h), whose path then holds. One with the earlier extension (message 2358) is
/// converted: after the user agrees it is read and saved under the current extension (message 2359), which
/// path then holds; the old file stays. False, with the failed file closed again, when the user refuses or
/// the file cannot be opened or read.
bool WksOpenProject(std::string& path);
/// Saves the project; an untitled one through the Save As prompt (WksSetSaveAsPrompt).
bool WksSaveProject();
/// Asks whether to save a modified project first: true to go on (saved or not to be saved), false
/// on Cancel or when the save failed. An unmodified project goes on at once.
bool WksConfirmSave(MessageNumber question);
/// Opens a project from the File Open dialog or the recently-used list: the save question, the
/// copy of a sample (as WksOpenProject), the conversion questions, then the current project is closed and the
/// new one opened. When the open fails the default map is opened, so there is always a workspace. False on
/// Cancel (nothing changed) and on failure.
bool WksOpenProjectPrompted(std::string& path);
/// File Close: the save question, then a new project. False on Cancel.
bool WksCloseProject();
/// Before the frame closes: the save question, then every file closes. False keeps the frame open.
bool WksConfirmExit();
/// File New: the save question, then a new project. False on Cancel.
bool WksNewCommand();

/// What the project needs of the file dialogs, which install it: the Save As prompt restricted to
/// the project (true when the project was saved) and the question whether an existing file may be
/// replaced (true when it may). Without them an untitled project cannot be saved and an existing
/// file is never replaced by a conversion.
struct WksFilePrompts
{
    std::function<bool()> saveProjectAs;
    std::function<bool(const std::string& path)> confirmOverwrite;
};
WksFilePrompts WksSetFilePrompts(WksFilePrompts prompts);
