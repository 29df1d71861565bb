// Copying one file onto another.
//
// The source is read under a shared advisory lock (others may not write it); the target is
// written under an exclusive one, taken before anything of it changes. A target that is replaced
// or overwritten is never changed in place: the new contents go into a new file beside it, every
// write and the close are checked, and the new file is renamed over it, so a failed copy leaves
// the target as it was. A failed append cuts the target back to its old length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class FileCopyMode : int
{
    /// The target must not exist; it is created exclusively.
    Create = 0,
    /// The target is created, or replaced when it exists.
    Replace = 1,
    /// The copy is appended to the target, which must exist.
    Append = 2,
    /// The copy is appended to the target, which is created when missing.
    AppendOrCreate = 3,
    /// The target is created when missing, else written over from its start without being
    /// shortened: its bytes beyond the copy stay.
    Overwrite = 4,
};

/// Copies source to target; returns the bytes copied, or -1 with the pending error set: out of
/// memory (41364) when no copy buffer can be had, the run-time error with the path for a failed
/// open, lock, read, write or close, disk full (41362) with the target path. Copying a file onto
/// itself changes nothing and returns its size, except appending, which is refused. The wait
/// cursor shows while the bytes are copied.
std::int64_t FileCopy(const std::string& source, const std::string& target, FileCopyMode mode);

/// The new contents of a file are staged beside it under its file name, six random characters and
/// ".$$x", and held under an advisory lock until they are renamed over the file or removed. Removes
/// the staged files in the directory that no running program holds (those a run cut short left),
/// of every file whose name ends in one of the extensions (with their dots, in any case). The
/// number removed.
int FileStageRemoveLeft(const std::string& directory, const std::vector<std::string>& extensions);
