// A file written beside the file it replaces.
//
// The replacement is created exclusively under a unique name in the target's directory, so that
// the final rename is atomic; it takes the target's permissions when the target exists. Until
// Commit succeeds the target is untouched, and a replacement that is not committed is removed.
// The replacement is locked while it exists, so that one that a run cut short left (found
// unlocked) can be told from one being written, and removed by the next read of its target.
#pragma once

#include "tok/stream.h"

#include <memory>
#include <string>

/// Removes the replacements of the target at path that no running program writes: what a run that
/// was cut short while it wrote the target left beside it.
void TokRemoveStaleReplacements(const std::string& path);

class Replacement
{
public:
    explicit Replacement(std::string target);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    /// Creates the replacement; false (errno set) when it cannot be created.
    bool Create();
    /// The stream that writes it; its path is the target's.
    TokStream& Out() { return *out_; }
    const std::string& TempPath() const { return temp_; }

    /// Writes out, syncs and closes the replacement and renames it to the target. On failure
    /// records error 16596 (writing) or the system's error with the target's path (renaming)
    /// and returns false.
    bool Commit();

private:
    std::string target_;
    int lock_ = -1; // holds the replacement's lock until it is committed or removed
    std::string temp_;
    std::unique_ptr<TokStream> out_;
    bool committed_ = false;
};
