// Checked file operations of the geographic engine: every read and write either moves all its
// bytes or fails with the system error recorded against the path (a short write counts as a full
// disk). Sharing modes are advisory locks taken at open, before anything is truncated.
//
// Small reads are served from a cache of the file's blocks, so that a walk reads each block of
// the file once however the features lie in it; a read that follows the last one fills several
// blocks at once. Writes go through to the file and into the blocks they touch, a truncation
// drops the cache, so a read never sees older bytes than the file holds. The locks keep other
// processes from writing while the file is open.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gf {

/// A count that every change to what the engine's files read back renews: a write, a truncation,
/// a file opened or closed, and (through the engine) a feature's record taken up for a change.
/// While it stays the same, every read of every geographic file gives what it gave before.
std::uint64_t ChangeClock();
void NoteChange();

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
    /// The bytes at an offset as a view into the cache, valid until the next call on the file;
    /// empty when they do not lie within one block (or cannot be read: Read then reports).
    std::span<const std::uint8_t> View(std::uint64_t offset, std::size_t length) const;
    bool Write(std::uint64_t offset, std::span<const std::uint8_t> data) const;
    /// The bytes at an offset where one cached block holds them whole, else none; reads nothing,
    /// so that it neither fails nor moves the read-ahead. Valid until the next call on the file.
    std::span<const std::uint8_t> Cached(std::uint64_t offset, std::size_t length) const;
    /// Asks the processor to bring cached bytes near for a read that follows soon; bytes that the
    /// cache does not hold are left alone.
    void Prefetch(std::uint64_t offset, std::size_t length) const;
    /// The file's length, -1 on failure (recorded).
    std::int64_t Length() const;
    bool Truncate(std::uint64_t length) const;
    /// Pushes written data to the disk.
    bool Sync() const;
    int Fd() const { return fd_; }

private:
    /// Reads straight from the file.
    bool ReadDirect(std::uint64_t offset, std::span<std::uint8_t> out) const;
    /// Serves a read from the cached blocks, filling those it misses; false when the file ends
    /// first or a block cannot be read (the caller then reads directly and reports).
    bool ReadCached(std::uint64_t offset, std::span<std::uint8_t> out) const;
    /// Reads `count` blocks from block number `first` on into their cache slots.
    bool FillBlocks(std::uint64_t first, std::uint64_t count) const;
    /// Copies written bytes into the cached blocks they touch.
    void UpdateBlocks(std::uint64_t offset, std::span<const std::uint8_t> data) const;
    void DropBlocks() const;

    /// A cached block: its number in the file and the bytes the file held there (fewer than a
    /// whole block only at the end of the file).
    struct Block
    {
        std::uint64_t number = 0;
        std::vector<std::uint8_t> bytes;
    };

    int fd_ = -1;
    std::string path_;
    mutable std::vector<Block> blocks_; // direct-mapped: block n lives in slot n % size
    mutable std::vector<std::uint8_t> scratch_;
    mutable std::uint64_t lastEnd_ = 0; // where the last read ended
};

/// The path of the member with the given extension: the existing file of that name in any case,
/// else the name as given.
std::string MemberPath(const std::string& base, const std::string& ext);

/// Records the current errno against the path (ENOSPC when a write moved fewer bytes).
void RecordSystemError(const std::string& path);

} // namespace gf
