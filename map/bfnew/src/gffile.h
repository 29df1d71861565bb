// Checked file operations of the geographic engine: every read and write either moves all its
// bytes or fails with the system error recorded against the path (a short write counts as a full
// disk). Sharing modes are advisory locks taken at open, before anything is truncated.
//
// Reads that follow one another through a file (a walk over its records) are served from a
// read-ahead block; a write through the file updates the block, a truncation drops it, so a read
// never sees older bytes than the file holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gf {

enum class Access
{
    ReadOnly,  // others may read, not write
    ReadWrite, // nobody else may open it
};

/// An open file descriptor, closed by the destructor.
class File
{
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// Opens an existing file (found by exact name, else ignoring case) with its lock; false with
    /// the system error recorded against the path.
    bool Open(const std::string& path, Access access);
    /// Creates (or truncates) a file for reading and writing with an exclusive lock.
    bool Create(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const;
    bool Write(std::uint64_t offset, std::span<const std::uint8_t> data) const;
    /// The file's length, -1 on failure (recorded).
    std::int64_t Length() const;
    bool Truncate(std::uint64_t length) const;
    /// Pushes written data to the disk.
    bool Sync() const;
    int Fd() const { return fd_; }

private:
    /// Reads straight from the file.
    bool ReadDirect(std::uint64_t offset, std::span<std::uint8_t> out) const;
    /// Serves a read from the read-ahead block, filling it for a read that follows the last one.
    bool ReadAhead(std::uint64_t offset, std::span<std::uint8_t> out) const;
    void DropReadAhead() const;

    int fd_ = -1;
    std::string path_;
    mutable std::vector<std::uint8_t> ahead_; // the bytes from aheadStart_
    mutable std::uint64_t aheadStart_ = 0;
    mutable std::uint64_t lastEnd_ = 0; // where the last read ended
};

/// The path of the member with the given extension: the existing file of that name in any case,
/// else the name as given.
std::string MemberPath(const std::string& base, const std::string& ext);

/// Records the current errno against the path (ENOSPC when a write moved fewer bytes).
void RecordSystemError(const std::string& path);

} // namespace gf
