// Native paths and file tests.
//
// Paths are UTF-8 strings with '/' between directories; names have any length, keep their case
// and may hold blanks. A file name's extension runs from its last '.' (a leading '.' of a hidden
// name starts none). Nothing here cuts or case-folds a path. Paths stored in project files may come
// from DOS: PathFromStored reads each '\' there as '/'. A drive is a file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The position of the extension (its '.') in path, or path.size() when the file name has none.
std::size_t PathExtPos(std::string_view path);

/// Appends ext (with its '.') when the file name has no extension.
std::string& PathDefaultExt(std::string& path, std::string_view ext);

/// Replaces the file name's extension by ext (with its '.'), or appends ext when there is none.
std::string& PathSetExt(std::string& path, std::string_view ext);

/// A path cut into its directory (with its trailing '/'), its name without the extension and the
/// extension with its '.'; absent parts are empty. dir + name + ext is the path again.
struct PathParts
{
    std::string dir;
    std::string name;
    std::string ext;
};
PathParts PathSplit(std::string_view path);

/// dir, a '/' unless dir is empty or ends in one, name, then ext with a '.' in front unless it is
/// empty or begins with one.
std::string PathMake(std::string_view dir, std::string_view name, std::string_view ext);

/// A stored path with every '\' read as '/'.
std::string PathFromStored(std::string_view stored);

/// True when dir names an existing directory (a trailing '/' is allowed).
bool PathDirExists(std::string_view dir);

/// The form in which a project file stores path: "./" and the rest of it when it lies in the
/// directory of the project file base (taken in its absolute form), else path unchanged.
std::string PathRelative(std::string_view base, std::string_view path);

/// The path that a project file base means by a stored path: one beginning with "./" or "../" (or
/// exactly "." or "..") is resolved from the directory of base's absolute form, with ".."
/// stepping up; any other stored path comes back unchanged (after PathFromStored).
std::string PathAbsolute(std::string_view base, std::string_view stored);

/// The existing file that path names: path itself when it exists, else the one entry of its
/// directory whose name equals path's file name ignoring ASCII case (the first in name order when
/// several do). None when neither exists.
std::optional<std::string> PathResolveCase(std::string_view path);

/// True when path names a regular file that can be opened for reading.
bool PathIsFile(std::string_view path);

/// Makes dir the current directory; an empty dir does nothing. Returns 0, or 1 on failure.
int PathChangeDir(std::string_view dir);

/// A name in model's directory, with model's extension, whose stem no existing entry of that
/// directory uses with any extension (or none). The name is only free when it is chosen: whoever
/// creates the file creates it exclusively.
std::string PathTempName(std::string_view model);

/// The bytes available to the program on the file system that holds path (the nearest existing
/// directory above it when path does not exist yet; the current directory for an empty path);
/// 0 when it cannot be queried.
std::uint64_t PathDiskFree(std::string_view path);

/// 1 when other is missing or was modified more than 5 seconds before path; 0 otherwise; -1 when
/// path itself cannot be examined (the system error is recorded with path).
int PathIsStale(std::string_view path, std::string_view other);

/// Sets path's modification time to now. Returns 0, or -1 with the system error recorded with
/// path.
int PathTouch(std::string_view path);

/// Sets path's modification time to the start of the epoch, so that PathIsStale finds it stale
/// against any file. Returns 0, or -1 with the system error recorded with path.
int PathMarkStale(std::string_view path);

/// Removes the file at path when no running program holds an advisory lock on it: a work file
/// that the program which made it and locked it left behind when it was cut short. True when it
/// was removed; false when it is held, gone or cannot be opened.
bool PathRemoveUnheld(std::string_view path);
