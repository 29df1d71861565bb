// File Open: the user picks one file and it is opened by its kind. A geographic file or a table
// joins the map database, a project or map file replaces the current project.
#pragma once

#include "db/fileslot.h"
#include "platform/filedialog.h"
#include "sys/ids.h"
#include "windows/filekinds.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct MapDatabase;

/// The request to open one file.
struct FdlgOpenRequest
{
    FdlgKind kind = FdlgKind::None;
    bool writable = true;
    std::string path;
    FileHandle file; // the opened file
};

/// Items of the Open dialog's panel.
inline constexpr std::uint16_t kOpenItemReadOnly = 1040;
inline constexpr std::uint16_t kOpenItemName = 114;
inline constexpr std::uint16_t kOpenItemSize = 115;

/// Asks about an opened file's state in this order: it would be converted into the map's system,
/// its indexes are missing or stale, it is not finished. Opened for writing, the first that holds
/// asks OK / Cancel; read-only, it refuses the file. True when the file may stay open.
bool FdlgCheckOpenedFile(MapDatabase& db, const FdlgOpenRequest& request);

/// Opens the geographic file of a request (its handle goes into the request), asks about its state
/// and commits it, which rebuilds missing indexes and converts it into the map's system. A file
/// refused or whose commit fails is closed again, writing nothing back. True when it stays open.
bool FdlgOpenGeoFile(MapDatabase& db, FdlgOpenRequest& request);
/// The same for a table (or the table already opened in the request): the Open Table dialog
/// decides how it shows before its state is asked about and it is committed.
bool FdlgOpenTable(MapDatabase& db, FdlgOpenRequest& request);

/// The handler of File Open: runs the dialog; 1 when a file was opened.
int FdlgCmdOpen();

/// The dialog's hook: keeps the read-only box for the kinds that may be opened read-only, shows
/// the chosen file's name and size, and opens the file on OK (the dialog stays when it fails).
bool FILEDLGFILTER(FileDialog& dialog, const FileDlgEvent& event);

/// Opens the request's file by its kind between the map database's notifications; shows what went
/// wrong. True when it was opened.
bool FdlgOpenByKind(FdlgOpenRequest& request);

/// The typed name of a file dialog as a path (joined to the shown folder unless absolute); none
/// for an empty name or a pattern.
std::optional<std::string> FdlgGetFileName(FileDialog& dialog);

/// Lets the user choose an existing folder in a folder dialog that starts at `start`; none when
/// cancelled.
std::optional<std::string> FdlgChooseFolder(WindowHandle owner, const std::string& start);

/// Puts the name and size of a chosen file into the Open panel.
void FdlgShowFileInfo(FileDialog& dialog, const std::string& path);

/// Enables the read-only box (clearing it when disabled).
void FdlgEnableReadOnly(FileDialog& dialog, bool enable);

/// What opening a project tells the recently-used list; the shell installs it.
using FdlgRecentFileHook = std::function<void(const std::string& path)>;
FdlgRecentFileHook FdlgSetRecentFileHook(FdlgRecentFileHook hook);
void FdlgAddRecentFile(const std::string& path);
