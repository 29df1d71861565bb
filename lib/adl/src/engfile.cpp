// The engine's files; see engfile.h.
#include "engfile.h"

#include "adl/error.h"
#include "platform/fileio.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the engine locked files that are read and written at explicit offsets, and the steps that
// swap a finished file into place. Open obtains descriptor and lock together, and moving an
// EngFile hands both on, so a single object closes them. A rewrite starts with EngCreateBeside, is
// filled through WriteAt and ends in EngReplaceFile, or in EngRemoveQuietly when it is given up.
constexpr mode_t kCreateMode = 0666;

/// Takes the lock that suits the access without waiting; refused → raise with the path.
void Lock(int fd, FileAccess access, const std::string& path)
{
    // A flock lock belongs to the open file description, so a second Open of the same file within
    // this process can be refused too.
    const int how = (access == FileAccess::Write ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (flock(fd, how) != 0) {
        if (errno == EINTR)
            continue;
        // Saved because close may change errno. The descriptor is closed here since no EngFile
        // owns it yet.
        const int failure = errno;
        ::close(fd);
        if (failure == EWOULDBLOCK)
            AdlRaise(kAdlErrFileLocked, path);
        errno = failure;
        AdlRaiseErrno(path);
    }
}

std::atomic<unsigned> tempCounter{0};

} // namespace

EngFile::EngFile(EngFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_))
{
    other.fd_ = -1;
}

EngFile& EngFile::operator=(EngFile&& other) noexcept
{
    // Without this test a self-assignment would close the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

EngFile::~EngFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

EngFile EngFile::Open(const std::string& path, FileAccess access)
{
    const int fd = ::open(path.c_str(), (access == FileAccess::Write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        AdlRaiseErrno(path);
    Lock(fd, access, path);
    EngFile file;
    // Set before the path is copied, so the destructor closes the descriptor if that copy throws.
    file.fd_ = fd;
    file.path_ = path;
    return file;
}

std::size_t EngFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const
{
    std::size_t done = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // pread may deliver less than asked: if 200 of 512 bytes come, the next round asks for 312 at
    // offset + 200. Only an end of file stops the loop early.
    while (done < n) {
        const ssize_t got = ::pread(fd_, bytes + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            AdlRaiseErrno(path_);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void EngFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const
{
    if (ReadSome(offset, buffer, n) != n)
        AdlRaise(kAdlErrShortRead, path_);
}

void EngFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t n)
{
    // A write that took no bytes leaves ENOSPC, which raises kAdlErrNoSpace.
    if (FileIoWriteAllAt(fd_, buffer, n, offset) != 0)
        AdlRaiseErrno(path_);
}

std::uint64_t EngFile::Size() const
{
    struct stat info
    {
    };
    if (::fstat(fd_, &info) != 0)
        AdlRaiseErrno(path_);
    return static_cast<std::uint64_t>(info.st_size);
}

void EngFile::Truncate(std::uint64_t size)
{
    if (FileIoTruncate(fd_, size) != 0)
        AdlRaiseErrno(path_);
}

void EngFile::Close()
{
    if (fd_ < 0)
        return;
    const int fd = fd_;
    // Cleared before the close, so the destructor does not close the same number again when a
    // failure raises; by then it could belong to another file.
    fd_ = -1;
    if (FileIoClose(fd) != 0)
        AdlRaiseErrno(path_);
}

std::string EngAbsolutePath(std::string_view path)
{
    std::error_code failure;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), failure);
    if (failure)
        return std::string(path);
    return absolute.lexically_normal().string();
}

std::size_t EngExtensionOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // A dot in a directory name, at the start of the file name or right after another dot starts
    // no extension. "data.dbf" gives 4, while "a.b/c" and ".dbf" give their full lengths, 5 and 4.
    if (dot == std::string_view::npos || dot <= nameStart || path[dot - 1] == '.')
        return path.size();
    return dot;
}

EngFile EngCreateBeside(const std::string& model, std::string_view ext)
{
    const std::size_t slash = model.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : model.substr(0, slash + 1);
    for (int attempt = 0;; ++attempt) {
        // The process id separates processes and the counter separates calls. O_EXCL detects a
        // name left over from earlier, and the next number is then tried.
        const std::string name = dir + ".tavor" + std::to_string(::getpid()) + "_" +
                                 std::to_string(tempCounter.fetch_add(1)) + std::string(ext);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kCreateMode);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 1000)
                continue;
            AdlRaiseErrno(model);
        }
        ::close(fd);
        return EngFile::Open(name, FileAccess::Write);
    }
}

void EngReplaceFile(const std::string& temp, const std::string& target)
{
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        AdlRaise(kAdlErrFileLocked, target);
    }
    // The descriptor stays open across the rename, so the lock on the old target is held until the
    // new file is in place. A target that does not exist yet has nothing to lock.
    const int renamed = FileIoRename(temp, target);
    const int failure = errno;
    if (fd >= 0)
        ::close(fd);
    if (renamed != 0) {
        errno = failure;
        AdlRaiseErrno(target);
    }
}

void EngRemoveQuietly(const std::string& path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}

void EngAssertFail(AdlCode code, std::string_view module, int line)
{
    AdlRaise(code, "Source file " + std::string(module) + ", Line " + std::to_string(line));
}
