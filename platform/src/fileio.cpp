// The one point of file changes; see fileio.h and filefault.h.
#include "platform/fileio.h"

#include "platform/filefault.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wraps the system calls that change files so that an installed hook can make them fail on demand.
// Each wrapper asks Fault first; a nonzero errno from it becomes the call's failure, and 0 lets
// the real call run. The whole-buffer writes and FileIoReplace are built on these wrappers, so a
// fault reaches their inner steps as well. Results follow the system's convention: -1 with errno
// set on failure.
FileFaultHook faultHook = nullptr;
void* faultContext = nullptr;

/// The errno that the installed hook fails this call with; 0 to run it.
int Fault(FileIoCall call)
{
    return faultHook == nullptr ? 0 : faultHook(call, faultContext);
}

} // namespace

// Returns the former hook but not its context, so a caller that restores it must supply the
// context again.
FileFaultHook FileFaultSetHook(FileFaultHook hook, void* context)
{
    const FileFaultHook previous = faultHook;
    faultHook = hook;
    faultContext = context;
    return previous;
}

ssize_t FileIoWrite(int fd, const void* data, std::size_t size)
{
    if (const int failure = Fault(FileIoCall::Write)) {
        // An injected failure still writes the first half, as a write cut short would: of 10 bytes
        // 5 reach the file, of 1 byte none.
        if (size / 2 > 0)
            (void)::write(fd, data, size / 2);
        // Set after the partial write, which may change errno itself.
        errno = failure;
        return -1;
    }
    return ::write(fd, data, size);
}

ssize_t FileIoWriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset)
{
    if (const int failure = Fault(FileIoCall::Write)) {
        if (size / 2 > 0)
            (void)::pwrite(fd, data, size / 2, static_cast<off_t>(offset));
        errno = failure;
        return -1;
    }
    return ::pwrite(fd, data, size, static_cast<off_t>(offset));
}

// Shares the Sync fault with FileIoDataSync, so a hook cannot tell the two apart.
int FileIoSync(int fd)
{
    if (const int failure = Fault(FileIoCall::Sync)) {
        errno = failure;
        return -1;
    }
    return ::fsync(fd);
}

int FileIoDataSync(int fd)
{
    if (const int failure = Fault(FileIoCall::Sync)) {
        errno = failure;
        return -1;
    }
    return ::fdatasync(fd);
}

int FileIoTruncate(int fd, std::uint64_t size)
{
    if (const int failure = Fault(FileIoCall::Truncate)) {
        errno = failure;
        return -1;
    }
    return ::ftruncate(fd, static_cast<off_t>(size));
}

int FileIoClose(int fd)
{
    const int failure = Fault(FileIoCall::Close);
    // Closes even when a fault is injected, so that the descriptor does not leak; only the
    // reported result changes.
    const int result = ::close(fd);
    if (failure != 0) {
        errno = failure;
        return -1;
    }
    return result;
}

int FileIoRename(const std::string& from, const std::string& to)
{
    if (const int failure = Fault(FileIoCall::Rename)) {
        errno = failure;
        return -1;
    }
    return std::rename(from.c_str(), to.c_str());
}

int FileIoRenameNoReplace(const std::string& from, const std::string& to)
{
    if (const int failure = Fault(FileIoCall::Rename)) {
        errno = failure;
        return -1;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two mean that the file system or kernel lacks the flag. Other errors, such as EEXIST
    // for a taken name, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // link also fails when the target exists, so the fallback replaces nothing either. For a
    // moment both names lead to the file.
    if (::link(from.c_str(), to.c_str()) != 0)
        return -1;
    ::unlink(from.c_str());
    return 0;
}

// Swaps the two names in one step; both must exist, and there is no fallback.
int FileIoExchange(const std::string& a, const std::string& b)
{
    if (const int failure = Fault(FileIoCall::Rename)) {
        errno = failure;
        return -1;
    }
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
}

namespace {

/// The loop of the two whole writes: `write` writes from the byte it is given onwards.
template <typename Write> int WriteAll(std::size_t size, Write write)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(done);
        // An interrupted call wrote nothing, so it is repeated from the same byte.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and could repeat forever, so it is reported as a full
        // disk.
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return -1;
        // Short writes go on where they stopped: 60 of 100 bytes, then the remaining 40.
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

int FileIoWriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return WriteAll(size, [&](std::size_t done) { return FileIoWrite(fd, bytes + done, size - done); });
}

int FileIoWriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return WriteAll(
        size, [&](std::size_t done) { return FileIoWriteAt(fd, bytes + done, size - done, offset + done); });
}

// Writes a temporary file beside the target and renames it over, so a failure before the rename
// leaves the old content whole.
int FileIoReplace(const std::string& path, std::string_view bytes)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    bool ok = FileIoWriteAll(fd, bytes.data(), bytes.size()) == 0;
    // The data must be on disk before the rename, or a crash could leave the new name on
    // incomplete content.
    ok = ok && FileIoSync(fd) == 0;
    // The close stands first in the expression so that it runs even after a failed write or sync.
    ok = FileIoClose(fd) == 0 && ok;
    ok = ok && FileIoRename(temporary, path) == 0;
    if (!ok) {
        // unlink may overwrite errno, and the caller needs the first cause.
        const int failure = errno;
        ::unlink(temporary.c_str());
        errno = failure;
    }
    return ok ? 0 : -1;
}
