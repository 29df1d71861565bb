// The file written beside its target; see replacement.h for the contract.
#include "replacement.h"

#include "platform/fileio.h"
#include "qel/error.h"
#include "tok_codes.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCreateAttempts = 100;
constexpr char kTempSuffix[] = ".tok~";

// For the target "data/a.txt" this gives a name such as "data/.a.txt.k3x9q0ab.tok~".
// IsReplacementName tests for the same pattern, so the two must change together.
std::string UniqueName(const std::string& target, std::mt19937& random)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::filesystem::path path(target);
    std::string stem = "." + path.filename().string() + ".";
    // The array size less its terminator is 36, so the index reaches each letter and digit but not
    // the null byte.
    for (int i = 0; i < 8; ++i)
        stem.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    return (path.parent_path() / (stem + kTempSuffix)).string();
}

/// True when name is one that UniqueName gives for a target of the file name: the target's name
/// between a leading dot and the random part, then the suffix.
bool IsReplacementName(const std::string& name, const std::string& target)
{
    constexpr std::size_t kRandomLetters = 8;
    const std::string head = "." + target + ".";
    return name.size() == head.size() + kRandomLetters + sizeof kTempSuffix - 1 && name.starts_with(head) &&
           name.ends_with(kTempSuffix);
}

} // namespace

void TokRemoveStaleReplacements(const std::string& path)
{
    const std::filesystem::path target(path);
    std::filesystem::path dir = target.parent_path();
    // A bare file name has an empty parent path, which the directory iterator cannot open.
    if (dir.empty())
        dir = ".";
    const std::string name = target.filename().string();
    std::error_code error;
    // With the error code given, a directory that cannot be opened yields an empty range instead
    // of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string found = entry.path().filename().string();
        if (!IsReplacementName(found, name))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A writer holds this lock for as long as its replacement exists, so failing to get it
        // without waiting means the file is in use and stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

Replacement::Replacement(std::string target) : target_(std::move(target)) {}

// The stream is closed first and the lock last, so an uncommitted file is still locked at the
// moment it is unlinked.
Replacement::~Replacement()
{
    out_.reset();
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
    if (lock_ >= 0)
        ::close(lock_);
}

bool Replacement::Create()
{
    // The seed only makes clashes rare; the exclusive open below is what guarantees a new file.
    std::mt19937 random(
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid()));
    struct stat old
    {
    };
    const bool hasOld = ::stat(target_.c_str(), &old) == 0;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string name = UniqueName(target_, random);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; other errors end the attempt with errno
        // as open left it.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        // The mode given to open is reduced by the umask, whereas fchmod sets the old bits
        // exactly. The mask 07777 drops the file type from the mode.
        if (hasOld)
            (void)::fchmod(fd, old.st_mode & 07777);
        // A second handle on the same open file keeps the lock after the stream closes its own.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        temp_ = std::move(name);
        // The stream now owns the descriptor and closes it; lock_ is a separate duplicate that the
        // destructor closes.
        out_ = TokStream::FromWriteDescriptor(fd, target_);
        return true;
    }
    return false;
}

bool Replacement::Commit()
{
    if (!out_)
        return false;
    // The data must be synced and closed before the rename, or the target's name could come to
    // stand for a file not fully written.
    if (!out_->Commit()) {
        ErrSet(kErrTokWrite);
        return false;
    }
    if (FileIoRename(temp_, target_) != 0) {
        ErrSetErrno(target_, ErrArgKind::FileName);
        return false;
    }
    // From here the temporary name no longer belongs to this object, and the destructor must not
    // unlink it. After a failed rename the flag stays false and the file is removed.
    committed_ = true;
    return true;
}
