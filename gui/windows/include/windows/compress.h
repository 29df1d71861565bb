// File Compress: the chosen geographic files and tables are rewritten so that they take no more
// room than their live records need, after a question when the disk may be too small for the
// copies. The disk-space question also serves Merge.
#pragma once

#include "platform/dialog.h"
#include "platform/window.h"

#include <cstdint>
#include <string>

inline constexpr std::uint16_t kCompressDialog = 6071;
inline constexpr std::uint16_t kCompressItemFiles = 100;

/// The Compress dialog's state: the list of open, writable files (row tags are FileHandles).
struct CompressState
{
    std::uint32_t files = 0;
};

/// FdlgCheckDiskSpace's answers.
inline constexpr int kSpaceCancelled = 1;
inline constexpr int kSpaceEnough = 2;
inline constexpr int kSpaceGoOn = 3;

/// The room a rewrite or merge asks for: this many times the files' size.
inline constexpr double kRewriteSpaceFactor = 2.5;

void CompressRegisterDialogs();

/// The handler of File Compress: runs the dialog over the writable files; returns 1.
int FdlgCmdCompress();

/// The dialog's filter: on OK compresses the chosen files under the progress dialog and ends the
/// dialog, whatever the outcome.
std::intptr_t FILECOMPRESSFILTER(Dialog& dialog, const DlgEvent& event);

/// kSpaceEnough when the disk of the path has the needed bytes free; otherwise asks whether to go
/// on: kSpaceGoOn or kSpaceCancelled.
int FdlgCheckDiskSpace(WindowHandle owner, const std::string& path, std::uint64_t needed);

/// The free bytes of a path's disk as the space checks see them; tests replace it.
using FdlgDiskFree = std::uint64_t (*)(const std::string& path);
FdlgDiskFree FdlgSetDiskFree(FdlgDiskFree query);
