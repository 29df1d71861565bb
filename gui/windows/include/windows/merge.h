// File Merge: the records of other geographic files or tables are added to an open file of the
// same kind. The user chooses the target among the open files, adds source files one by one
// through the file dialog's own name field and OK (now Add), and starts the merge, which asks for
// what becomes of records whose keys the target holds; the merge itself is the map database's.
#pragma once

#include "db/fileslot.h"
#include "platform/filedialog.h"
#include "windows/filekinds.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint16_t kMergeGeoDialog = 6061;
inline constexpr std::uint16_t kMergeTableDialog = 6063;

/// Items of the Merge dialog's panel and of the options dialogs.
inline constexpr std::uint16_t kMergeItemFileName = 114;
inline constexpr std::uint16_t kMergeItemTargets = 200;
inline constexpr std::uint16_t kMergeItemSources = 206;
inline constexpr std::uint16_t kMergeItemRemove = 208;
inline constexpr std::uint16_t kMergeItemRun = 210;
inline constexpr std::uint16_t kMergeItemOption = 101;
inline constexpr std::uint16_t kMergeItemCombine = 102;

/// The options dialogs' records: what becomes of a source record whose key the target holds.
struct MergeGeoOptions
{
    std::uint8_t option = 0; // 0 replace, 1 keep the target's, 2 append under a new key
};
struct MergeTableOptions
{
    std::uint8_t combine = 0; // 1: the target first takes the columns of every source
    std::uint8_t option = 0;  // 0 fill blanks, 1 add numbers, 2 replace, 3 keep, 4 append
};

/// One source: its name with extension and its full path.
struct MergeSource
{
    std::string name;
    std::string path;
};

/// The hook's state.
struct MergeState
{
    FdlgKind targetKind = FdlgKind::None;
    FileHandle target;
    std::vector<FileHandle> targets; // the open files offered, in list order
    std::vector<MergeSource> sources;
    MergeGeoOptions geo;
    MergeTableOptions table;
    bool askOptions = true; // false: the options above are taken as they stand
};

/// The merge modes of the options.
int MergeGeoMode(std::uint8_t option);
int MergeTableMode(std::uint8_t option);

void MergeRegisterDialogs();

/// The handler of File Merge: runs the dialog; returns 1.
int FdlgCmdMerge();

/// The dialog's hook over the state.
bool MERGEDLGFILTER(FileDialog& dialog, const FileDlgEvent& event, MergeState& state);

/// Adds a file to the sources after the checks (each refusal is a box); true when added.
bool MergeAddSource(FileDialog& dialog, MergeState& state, const std::string& path);
