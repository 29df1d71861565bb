// Checked file operations of the geographic engine.
#include "gffile.h"

#include "qel/error.h"
#include "sys/path.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gf {

File::~File()
{
    Close();
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_))
{
    other.fd_ = -1;
    other.DropReadAhead();
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
        other.DropReadAhead();
    }
    return *this;
}

namespace {

/// The read-ahead block of a walk through a file.
constexpr std::size_t kReadAheadBytes = 64 * 1024;

bool Lock(int fd, Access access)
{
    return flock(fd, (access == Access::ReadWrite ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

} // namespace

bool File::Open(const std::string& path, Access access)
{
    Close();
    path_ = PathResolveCase(path).value_or(path);
    const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    const int fd = ::open(path_.c_str(), flags);
    if (fd < 0) {
        RecordSystemError(path_);
        return false;
    }
    if (!Lock(fd, access)) {
        errno = EACCES;
        RecordSystemError(path_);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool File::Create(const std::string& path)
{
    Close();
    path_ = path;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        RecordSystemError(path);
        return false;
    }
    if (!Lock(fd, Access::ReadWrite)) {
        errno = EACCES;
        RecordSystemError(path);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    if (!Truncate(0)) {
        Close();
        return false;
    }
    return true;
}

void File::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    DropReadAhead();
}

void File::DropReadAhead() const
{
    ahead_.clear();
    aheadStart_ = lastEnd_ = 0;
}

bool File::Read(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (ReadAhead(offset, out))
        return true;
    const bool sequential = offset == lastEnd_ && offset != 0;
    lastEnd_ = offset + out.size();
    if (sequential && out.size() < kReadAheadBytes) {
        // A walk: read a block ahead, as far as the file goes.
        ahead_.resize(kReadAheadBytes);
        ssize_t n = -1;
        do
            n = ::pread(fd_, ahead_.data(), ahead_.size(), static_cast<off_t>(offset));
        while (n < 0 && errno == EINTR);
        ahead_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        aheadStart_ = offset;
        if (ReadAhead(offset, out))
            return true;
    }
    return ReadDirect(offset, out);
}

bool File::ReadAhead(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (ahead_.empty() || offset < aheadStart_ || offset + out.size() > aheadStart_ + ahead_.size())
        return false;
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(offset - aheadStart_), out.size(), out.begin());
    lastEnd_ = offset + out.size();
    return true;
}

bool File::ReadDirect(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            RecordSystemError(path_);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool File::Write(std::uint64_t offset, std::span<const std::uint8_t> data) const
{
    // The read-ahead block keeps what the file now holds.
    if (!ahead_.empty() && offset < aheadStart_ + ahead_.size() && offset + data.size() > aheadStart_) {
        const std::uint64_t from = std::max(offset, aheadStart_);
        const std::uint64_t to = std::min(offset + data.size(), aheadStart_ + ahead_.size());
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from - offset), to - from,
                    ahead_.begin() + static_cast<std::ptrdiff_t>(from - aheadStart_));
    }
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0 || errno == EFBIG)
                errno = ENOSPC;
            RecordSystemError(path_);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t File::Length() const
{
    struct stat st
    {
    };
    if (::fstat(fd_, &st) != 0) {
        RecordSystemError(path_);
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool File::Truncate(std::uint64_t length) const
{
    DropReadAhead();
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
        RecordSystemError(path_);
        return false;
    }
    return true;
}

bool File::Sync() const
{
    if (::fdatasync(fd_) != 0) {
        RecordSystemError(path_);
        return false;
    }
    return true;
}

std::string MemberPath(const std::string& base, const std::string& ext)
{
    const std::string path = base + ext;
    const auto found = PathResolveCase(path);
    return found ? *found : path;
}

void RecordSystemError(const std::string& path)
{
    ErrSetErrno(path, ErrArgKind::FileName);
}

} // namespace gf
