// The recently-used files: five entries, the newest first, kept in section "Mero" of the shared
// INI file under "LastOpen1" to "LastOpen5", and shown on the File menu between Preferences and
// Exit as the commands FileRecent1 to FileRecent5.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

inline constexpr int kMruEntries = 5;
/// Entries longer than this show shortened on the menu.
inline constexpr std::size_t kMruShortenFrom = 30;

/// Reads the five entries (a missing key or the placeholder gives an empty entry).
void CmdMruLoad();
/// Writes the five entries.
void CmdMruSave();

/// Puts a path first: an entry equal to it moves to the top, else the oldest entry is dropped.
void CmdMruAdd(const std::string& path);

/// Entry 0 to 4; empty for an empty entry or an index out of range.
std::string CmdMruEntry(int index);

/// The menu text of an entry: the path, or for one of kMruShortenFrom characters or more its first
/// three characters, "..." and the part from the second-last '/' on. Empty for an empty entry.
std::string CmdMruDisplayName(int index);

/// Opens entry n (1 to 5) as the project, after the save prompt of the opener, and moves it to the
/// top; a file that no longer exists is reported and stays in the list. Returns 1 when opened.
int CmdMruOpen(int n);

/// Who opens a project for CmdMruOpen (the project cycle installs it); true when it was opened.
void CmdMruSetOpener(std::function<bool(const std::string& path)> opener);
