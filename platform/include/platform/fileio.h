// The calls through which the program changes files: writes, flushes, truncations, the closes of
// files it wrote, and renames. Each behaves as its POSIX namesake (the same result, errno set on
// failure) and retries nothing; callers keep their own loops over short writes and EINTR.
//
// Every change of a file passes here, so that a test can make any single one of them fail
// (platform/filefault.h) and check what the caller leaves on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

/// write(2).
ssize_t FileIoWrite(int fd, const void* data, std::size_t size);
/// pwrite(2) at the offset.
ssize_t FileIoWriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset);
/// Writes every byte, at the file position or at the offset, writing again after an interrupted or
/// short write: 0, or -1 with errno set (ENOSPC when a write took no bytes).
int FileIoWriteAll(int fd, const void* data, std::size_t size);
int FileIoWriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset);
/// fsync(2).
int FileIoSync(int fd);
/// fdatasync(2).
int FileIoDataSync(int fd);
/// ftruncate(2).
int FileIoTruncate(int fd, std::uint64_t size);
/// close(2) of a file that was written: the handle is released whatever the result, and -1 means
/// that writes may have been lost.
int FileIoClose(int fd);
/// rename(2): the new name replaces an existing file atomically.
int FileIoRename(const std::string& from, const std::string& to);
/// A rename that never replaces: -1 with EEXIST when the new name exists (on file systems without
/// the flag, through a hard link and the removal of the old name).
int FileIoRenameNoReplace(const std::string& from, const std::string& to);
/// Swaps two names in one step (renameat2 with RENAME_EXCHANGE; folders too): -1 with EINVAL or
/// ENOSYS where the file system cannot, and the caller falls back to renames of its own.
int FileIoExchange(const std::string& a, const std::string& b);

/// Replaces the file at path with bytes: they go into a new file beside it (created exclusively
/// under a unique name), which is synced, closed and renamed over path once every write
/// succeeded. On failure (-1, errno set) path is as it was and the new file is gone.
int FileIoReplace(const std::string& path, std::string_view bytes);
