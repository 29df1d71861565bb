// Replacing a file safely: the new contents are written into a new file beside the target,
// created exclusively under a unique name, then every write, the flush and the close are checked
// and the new file is renamed over the target. Until then the target is untouched; a staged file
// that is not committed is removed.
#pragma once

#include "pathutil.h"
#include "sys/heap.h"

#include <cstdint>
#include <memory>
#include <string>

/// A copy buffer: the first of 32768, 31744, ... down to 1024 bytes that can be had.
struct CopyBuffer
{
    MemBlock data;
    std::size_t size = 0;
};
CopyBuffer AllocCopyBuffer();

/// Copies what remains of source (from its position) to target (at its position), checking
/// every read and write. Returns the bytes copied, or -1 with the pending error set: the run-time
/// error with the path that failed, or the disk-full error with the target path.
std::int64_t CopyStream(int source, const std::string& sourcePath, int target, const std::string& targetPath,
                        const CopyBuffer& buffer);

/// Opens a source for reading under a shared lock; an invalid handle with the run-time error and
/// the path pending on failure.
OwnedFd OpenSourceLocked(const std::string& source);

/// Opens an existing target and locks it exclusively. No handle and failed clear when it does not
/// exist; no handle and failed set, with the error pending, when it cannot be opened or locked.
OwnedFd LockExistingTarget(const std::string& target, bool& failed);

/// Removes the staged files of the target that no running program holds.
void RemoveLeftStages(const std::string& target);

/// True when both paths exist and name the same file.
bool SameFile(const std::string& a, const std::string& b);

class StagedFile
{
public:
    StagedFile() = default;
    StagedFile(StagedFile&&) noexcept = default;
    StagedFile& operator=(StagedFile&&) noexcept = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    /// Creates the new file beside target, with the permissions target has (or would get when
    /// created), and holds it locked until it is committed or removed; staged files of the same
    /// target that a run cut short left are removed first. False, with the run-time error and
    /// target's path pending, when it cannot.
    bool Create(const std::string& target);

    int Handle() const { return file_.Get(); }
    const std::string& Target() const { return target_; }

    /// Flushes and closes the new file (checked); false with the error pending when that fails.
    bool Finish();

    /// Renames the finished file over the target; false with the error pending when it fails.
    bool Commit();

private:
    void Discard();

    OwnedFd file_;
    OwnedFd holder_; // holds the lock from creation to rename or removal, across the checked close
    std::string path_;
    std::string target_;
    bool finished_ = false;
};
