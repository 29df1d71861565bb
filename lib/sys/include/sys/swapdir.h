// The swap directory list: where swap files and the program's temporary work files go.
//
// The list is a text of directories separated by ';'. A directory is usable when it exists and its
// file system reports free space; a list keeps at most one directory per file system, since one
// swap file per file system is all that helps. The current list starts as the temporary directory
// ($TMPDIR, else /tmp); the start-up offers the shared INI file's TmpPath list through SwapDirSet.
// The stem of swap and temporary file names is the user name ("UNKNOWN" until it is set).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Where the shared INI file keeps the swap directory list and the user name.
inline constexpr const char* kSwapDirProfileSection = "KVOCommon";
inline constexpr const char* kSwapDirProfileList = "TmpPath";
inline constexpr const char* kSwapDirProfileUser = "UserID";

/// Below this many free bytes in its directories the start-up rebuilds the list with
/// SwapDirSetDrives, and gives up when that does not help either.
inline constexpr std::uint64_t kSwapDirMinFree = 2097152;

/// The temporary directory: $TMPDIR when it names a directory, else /tmp.
std::string SwapDirDefault();

/// Checks a list (or, without one, the current list) without changing anything: freeBytes
/// receives the sum of the free bytes of its usable directories. False when none is usable.
bool SwapDirCheck(std::string_view list, std::uint64_t& freeBytes);
bool SwapDirCheck(std::uint64_t& freeBytes);

/// Makes the usable directories of list the current list, unless none is usable (false, nothing
/// changes). With renameSwapFiles, swap files not yet opened move to the new directories.
bool SwapDirSet(std::string_view list, std::uint64_t& freeBytes, bool renameSwapFiles);

/// Takes the swap directory list and the stem from the shared INI file at iniPath: its TmpPath
/// list becomes current when it has a usable directory (else the current list stays), and its
/// UserID, trimmed, becomes the stem ("UNKNOWN" when missing or blank). True when the list was
/// taken.
bool SwapDirReadProfile(const std::string& iniPath, std::uint64_t& freeBytes);

/// SwapDirSet of directory followed by the other local places for temporary files (the
/// temporary directory and /var/tmp), each on its own file system.
bool SwapDirSetDrives(std::string_view directory, std::uint64_t& freeBytes);

/// The current list: usable directories separated by ';', each ending in '/'.
std::string SwapDirGet();

/// The first directory of the current list.
std::string SwapDirFirst();

/// The stem of swap and temporary file names, and setting it (blank gives "UNKNOWN").
std::string SwapDirStem();
void SwapDirSetStem(std::string_view stem);

/// Places a new temporary file: the first directory of the current list with at least size free
/// bytes wins; failing that (or with size 0) the one with the most room. The file is created
/// there, empty, exclusively and under a unique name made of the stem, random characters and
/// extension (with its dot); path receives it and the caller owns and removes it. Returns the
/// free bytes of the chosen directory, or 0 (path empty) when no directory would do.
std::uint64_t SwapDirPickFile(std::uint64_t size, std::string& path, std::string_view extension);

/// True when a file of this name can be created: it does not exist, and creating it exclusively
/// (then removing it) works. An existing file is never touched.
bool PathCanCreate(const std::string& path);
