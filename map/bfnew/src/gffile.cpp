// Checked file operations of the geographic engine.
#include "gffile.h"

#include "platform/fileio.h"
#include "qel/error.h"
#include "sys/path.h"
#include "sys/syserror.h"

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

// The moved-from object keeps no descriptor, so its destructor closes nothing. Cached blocks are
// not carried over: this object starts with an empty cache and refills it from the file.
File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_))
{
    other.fd_ = -1;
    other.DropBlocks();
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        // Closing first releases the descriptor and lock held so far; overwriting fd_ without it
        // would leak both.
        Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
        other.DropBlocks();
        DropBlocks();
    }
    return *this;
}

namespace {

/// The cache's block size and its number of slots (at most 1 MB a file, taken as blocks are read).
constexpr std::uint64_t kBlockBytes = 4096;
// Block n lives only in slot n % 256, so blocks 3 and 259 displace each other.
constexpr std::size_t kBlockSlots = 256;
/// A read that follows the last one fills this many blocks in one call.
constexpr std::uint64_t kReadAheadBlocks = 16;
/// Reads longer than this go straight to the file.
constexpr std::size_t kLargestCachedRead = 4 * kBlockBytes;

// The lock request does not wait: readers share the file, while a writer needs it alone. The lock
// belongs to the open descriptor and goes when that is closed.
bool Lock(int fd, Access access)
{
    return flock(fd, (access == Access::ReadWrite ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

} // namespace

namespace {
std::uint64_t g_changeClock = 1;
} // namespace

std::uint64_t ChangeClock()
{
    return g_changeClock;
}

// Opening, closing, writing and truncating all advance the clock, even if the operation then
// fails. An unchanged value therefore means that none of these ran in between.
void NoteChange()
{
    ++g_changeClock;
}

bool File::Open(const std::string& path, Access access)
{
    Close();
    NoteChange();
    // If no match is found, the path is used as given, so the open below fails with an errno that
    // can be reported.
    path_ = PathResolveCase(path).value_or(path);
    const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    const int fd = ::open(path_.c_str(), flags);
    if (fd < 0) {
        RecordSystemError(path_);
        return false;
    }
    if (!Lock(fd, access)) {
        // Another program (another run of this one, most often) has the file open.
        ErrSet(kErrFileLocked, path_, ErrArgKind::FileName);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool File::Create(const std::string& path)
{
    Close();
    NoteChange();
    path_ = path;
    // O_TRUNC is left out on purpose of order: the contents may only go once the lock is held, or
    // a file in use elsewhere would be emptied. Truncate(0) below does it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        RecordSystemError(path);
        return false;
    }
    if (!Lock(fd, Access::ReadWrite)) {
        ErrSet(kErrFileLocked, path, ErrArgKind::FileName);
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

// May be called repeatedly; the clock moves only if a descriptor was really open.
void File::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        NoteChange();
    }
    fd_ = -1;
    DropBlocks();
}

void File::DropBlocks() const
{
    blocks_.clear();
    lastEnd_ = 0;
}

// Any failure in the cache falls through to a direct read, which starts again from the first byte
// and is the one that records the error.
bool File::Read(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (out.size() <= kLargestCachedRead && ReadCached(offset, out))
        return true;
    lastEnd_ = offset + out.size();
    return ReadDirect(offset, out);
}

// Returns a window into the cache without copying. It is empty for a zero length, a failed fill or
// a range that crosses a block: offset 4090 with length 10 ends at 4100, past 4096. No error is
// recorded. The span lasts only until its slot is refilled or the blocks are dropped.
std::span<const std::uint8_t> File::View(std::uint64_t offset, std::size_t length) const
{
    const std::uint64_t number = offset / kBlockBytes;
    const std::size_t within = offset % kBlockBytes;
    if (length == 0 || within + length > kBlockBytes)
        return {};
    if (blocks_.empty())
        blocks_.resize(kBlockSlots);
    const Block& block = blocks_[number % kBlockSlots];
    const auto holds = [&] { return block.number == number && block.bytes.size() >= within + length; };
    // lastEnd_ starts at 0, so without the second test a first read at offset 0 would count as
    // sequential.
    const bool sequential = offset == lastEnd_ && offset != 0;
    // The second holds() is needed because a fill near the end of the file can succeed and still
    // bring too few bytes.
    if (!holds() && (!FillBlocks(number, sequential ? kReadAheadBlocks : 1) || !holds()))
        return {};
    lastEnd_ = offset + length;
    return std::span<const std::uint8_t>(block.bytes).subspan(within, length);
}

// Looks only at what is already in memory: it neither reads the file nor moves lastEnd_.
std::span<const std::uint8_t> File::Cached(std::uint64_t offset, std::size_t length) const
{
    const std::uint64_t number = offset / kBlockBytes;
    const std::size_t within = offset % kBlockBytes;
    if (blocks_.empty() || length == 0 || within + length > kBlockBytes)
        return {};
    const Block& block = blocks_[number % kBlockSlots];
    if (block.number != number || block.bytes.size() < within + length)
        return {};
    return std::span<const std::uint8_t>(block.bytes).subspan(within, length);
}

void File::Prefetch(std::uint64_t offset, std::size_t length) const
{
    constexpr std::uintptr_t kCacheLine = 64;
    const std::span<const std::uint8_t> bytes = Cached(offset, length);
    if (bytes.empty())
        return;
    // Every line the bytes touch: the first from their start, the others from line boundaries.
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t end = start + bytes.size();
    // With start 100 and end 200, the lines are 64, 128 and 192, and the bytes touched are at 0,
    // 28 and 92. The first is clamped to 0 so that the address stays inside the block.
    for (std::uintptr_t line = start & ~(kCacheLine - 1); line < end; line += kCacheLine)
        __builtin_prefetch(bytes.data() + (line > start ? line - start : 0));
}

bool File::ReadCached(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (blocks_.empty())
        blocks_.resize(kBlockSlots);
    const bool sequential = offset == lastEnd_ && offset != 0;
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        const std::uint64_t number = at / kBlockBytes;
        const std::size_t within = at % kBlockBytes;
        const Block& block = blocks_[number % kBlockSlots];
        const auto holds = [&] { return block.number == number && block.bytes.size() > within; };
        if (!holds() && (!FillBlocks(number, sequential ? kReadAheadBlocks : 1) || !holds()))
            return false;
        // A short last block limits the copy. If the file ends at 5000, a read of 100 bytes at
        // 4950 copies 50, then finds nothing at 5000 and returns false.
        const std::size_t n = std::min(out.size() - done, block.bytes.size() - within);
        std::copy_n(block.bytes.begin() + static_cast<std::ptrdiff_t>(within), n, out.begin() + done);
        done += n;
    }
    lastEnd_ = offset + out.size();
    return true;
}

// Needs blocks_ already sized, since it picks slots by remainder. One call reads the whole run,
// and only the bytes that arrived are stored: 5000 bytes give one block of 4096 and one of 904.
bool File::FillBlocks(std::uint64_t first, std::uint64_t count) const
{
    scratch_.resize(count * kBlockBytes);
    ssize_t n = -1;
    do
        n = ::pread(fd_, scratch_.data(), scratch_.size(), static_cast<off_t>(first * kBlockBytes));
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    const auto read = static_cast<std::uint64_t>(n);
    for (std::uint64_t i = 0; i * kBlockBytes < read; ++i) {
        Block& block = blocks_[(first + i) % kBlockSlots];
        const auto from = scratch_.begin() + static_cast<std::ptrdiff_t>(i * kBlockBytes);
        block.number = first + i;
        block.bytes.assign(from,
                           from + static_cast<std::ptrdiff_t>(std::min(kBlockBytes, read - i * kBlockBytes)));
    }
    return true;
}

// Keeps cached blocks equal to the file after a write. For 100 bytes at 4090, block 0 takes 6 and
// block 1 takes 94, each only if cached.
void File::UpdateBlocks(std::uint64_t offset, std::span<const std::uint8_t> data) const
{
    if (blocks_.empty() || data.empty())
        return;
    const std::uint64_t end = offset + data.size();
    for (std::uint64_t number = offset / kBlockBytes; number * kBlockBytes < end; ++number) {
        Block& block = blocks_[number % kBlockSlots];
        if (block.bytes.empty() || block.number != number)
            continue;
        // Only the bytes the block already holds change; a read past them fills it again.
        const std::uint64_t start = number * kBlockBytes;
        const std::uint64_t from = std::max(offset, start);
        const std::uint64_t to = std::min(end, start + block.bytes.size());
        if (from < to)
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from - offset), to - from,
                        block.bytes.begin() + static_cast<std::ptrdiff_t>(from - start));
    }
}

// Fills the whole of out or fails; short reads are continued from where they stopped.
bool File::ReadDirect(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // End of file is not a system error and leaves errno unset, so one is supplied for the
            // report.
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
    NoteChange();
    if (FileIoWriteAllAt(fd_, data.data(), data.size(), offset) != 0) {
        if (errno == EFBIG)
            errno = ENOSPC;
        RecordSystemError(path_);
        DropBlocks(); // the file may hold part of the bytes
        return false;
    }
    // The cache changes only after the file has taken all the bytes.
    UpdateBlocks(offset, data);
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
    NoteChange();
    // Blocks past the new end must not be served from memory.
    DropBlocks();
    if (FileIoTruncate(fd_, length) != 0) {
        RecordSystemError(path_);
        return false;
    }
    return true;
}

bool File::Sync() const
{
    if (FileIoDataSync(fd_) != 0) {
        RecordSystemError(path_);
        return false;
    }
    return true;
}

// Joins the two strings with nothing between them. If no existing file matches, the joined path
// itself is returned.
std::string MemberPath(const std::string& base, const std::string& ext)
{
    const std::string path = base + ext;
    const auto found = PathResolveCase(path);
    return found ? *found : path;
}

// Relies on errno, so call it before anything else can change that.
void RecordSystemError(const std::string& path)
{
    ErrSetErrno(path, ErrArgKind::FileName);
}

} // namespace gf
