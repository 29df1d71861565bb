// The engine's files: descriptors with an advisory lock, checked reads and writes at an offset,
// replacing a file by one written beside it, and the report of an internal error of the engine.
//
// A file opened for writing holds an exclusive lock, one opened for reading a shared lock, both
// taken without waiting: a second writer, or a writer beside a reader, is refused with
// kAdlErrFileLocked and the path. Locks are taken before anything is truncated. Every failure
// raises (adl/error.h); a short read raises kAdlErrShortRead, a short write kAdlErrNoSpace.
#pragma once

#include "adl/error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class FileAccess : std::uint8_t
{
    Read,
    Write,
};

class EngFile
{
public:
    EngFile() = default;
    EngFile(const EngFile&) = delete;
    EngFile& operator=(const EngFile&) = delete;
    EngFile(EngFile&& other) noexcept;
    EngFile& operator=(EngFile&& other) noexcept;
    ~EngFile(); // closes quietly; call Close() to learn of a failing close

    /// Opens an existing file with the lock that suits the access.
    static EngFile Open(const std::string& path, FileAccess access);

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    /// Reads exactly n bytes at offset; fewer raise kAdlErrShortRead.
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const;

    /// Reads up to n bytes at offset and returns how many came (0 at the end of the file).
    std::size_t ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const;

    /// Writes exactly n bytes at offset.
    void WriteAt(std::uint64_t offset, const void* buffer, std::size_t n);

    std::uint64_t Size() const;
    void Truncate(std::uint64_t size);

    /// Closes the descriptor (and so the lock); a failing close raises with the path.
    void Close();

private:
    int fd_ = -1;
    std::string path_;
};

/// The absolute form of a path, case and blanks kept; "." and ".." steps are resolved.
std::string EngAbsolutePath(std::string_view path);

/// The position of the '.' of the file name's extension, or path.size() when it has none.
std::size_t EngExtensionOf(std::string_view path);

/// A new, exclusively created file beside model (same directory) whose name ends in ext; the
/// caller writes it and either renames it over its target or removes it.
EngFile EngCreateBeside(const std::string& model, std::string_view ext);

/// Puts the written file temp in the place of target: when target exists it must not be locked
/// by anyone (kAdlErrFileLocked otherwise); then temp is renamed to target.
void EngReplaceFile(const std::string& temp, const std::string& target);

/// Removes a file, ignoring failure (used on paths that failed half-way).
void EngRemoveQuietly(const std::string& path);

/// Raises an internal error of the engine: the code with the message "Source file <module>, Line
/// <line>", naming the engine's module and the place of the check. Does not return.
[[noreturn]] void EngAssertFail(AdlCode code, std::string_view module, int line);
