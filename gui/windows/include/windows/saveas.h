// Save As: one open file of the map database, or the project, written under a new name; and the
// question whether an existing file may be replaced, which every file-writing dialog asks.
//
// Invariants: a file that exists is never replaced without the user's agreement, whatever its
// extension; the new name is refused when it names the file itself or another open file (by the
// file, not by its name); a project save that fails, or that does not continue with the new file,
// leaves the project under its old name with its modified flag as it was.
#pragma once

#include "db/fileslot.h"
#include "platform/filedialog.h"

#include <cstdint>
#include <string>

/// Items of the Save As panel.
inline constexpr std::uint16_t kSaveItemFiles = 200;
inline constexpr std::uint16_t kSaveItemDescription = 201;
inline constexpr std::uint16_t kSaveItemSelectedOnly = 202;
inline constexpr std::uint16_t kSaveItemContinue = 204;

/// Runs Save As (with projectOnly, only the project can be chosen); true when something was saved.
bool FdlgRunSaveAs(bool projectOnly);

/// The dialog's hook.
bool SAVEASDLGFILTER(FileDialog& dialog, const FileDlgEvent& event);

/// True when the path may be written: it does not exist, or the user agrees to replace it (a file
/// that cannot be written is refused with message 718).
bool FdlgConfirmOverwrite(const std::string& path);

/// Writes an open geographic file or table under a new path: only the records with the flag bit
/// when it is not 0 (geographic files), continuing with the new file or going back to the old.
bool FdlgSaveFileAs(MapDatabase& db, FileHandle file, const std::string& newPath, std::uint16_t flagBit,
                    bool continueWithNew, const std::string& description);

/// The handlers of Save (the project) and Save As; both return 1.
int FdlgCmdSave();
int FdlgCmdSaveAs();
