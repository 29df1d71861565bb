// Safe replacement of files and the checked copy loop; see filestage.h.
#include "filestage.h"

#include "platform/fileio.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/filecopy.h"
#include "sys/path.h"
#include "sys/syserror.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Largest and smallest are both multiples of the step, so the descending search in AllocCopyBuffer
// lands exactly on 1024 and tries it before giving up.
constexpr std::size_t kCopyBufferLargest = 32768;
constexpr std::size_t kCopyBufferSmallest = 1024;
constexpr std::size_t kCopyBufferStep = 1024;
constexpr std::string_view kStageSuffix = ".$$x";
// Mode for a target that does not exist yet, before the umask is taken off: with a umask of 022,
// 0666 becomes 0644.
constexpr mode_t kCreatedMode = 0666;

// POSIX reads the umask only by setting it, so it is set to 0 and put back at once. The mask
// belongs to the whole process, so nothing that creates files may come between the two calls.
mode_t CurrentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

/// True when the open file is the one that stands at the path.
bool StandsAt(int handle, const std::string& path)
{
    // fstat describes the file behind the handle, stat whatever the name leads to now. Device and
    // inode are compared together, since inode numbers repeat across file systems.
    struct stat opened
    {
    }, standing{};
    return fstat(handle, &opened) == 0 && stat(path.c_str(), &standing) == 0 &&
           opened.st_dev == standing.st_dev && opened.st_ino == standing.st_ino;
}

std::string DirectoryOf(const std::string& path)
{
    // A bare name such as "roads.tab" has an empty parent path; "." then names the current
    // directory, which the directory functions can open.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

} // namespace

CopyBuffer AllocCopyBuffer()
{
    // The unsigned size cannot wrap: after the try at 1024 it becomes 0, which is below the
    // smallest size and ends the loop.
    for (std::size_t size = kCopyBufferLargest; size >= kCopyBufferSmallest; size -= kCopyBufferStep) {
        MemBlock data(static_cast<std::byte*>(MemAlloc(size)));
        if (data)
            return {std::move(data), size};
    }
    // Nothing could be had: null data and size 0. Test for this before CopyStream, where a read of
    // zero bytes would pass for the end of the file.
    return {};
}

std::int64_t CopyStream(int source, const std::string& sourcePath, int target, const std::string& targetPath,
                        const CopyBuffer& buffer)
{
    std::int64_t total = 0;
    while (true) {
        const ssize_t got = read(source, buffer.data.get(), buffer.size);
        // A signal arrived before any byte was transferred, so repeating the read loses nothing.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ErrSetErrno(sourcePath, ErrArgKind::FileName);
            return -1;
        }
        // End of file. An empty source gives 0, which stays distinct from the -1 of a failure.
        if (got == 0)
            return total;
        if (FileIoWriteAll(target, buffer.data.get(), static_cast<std::size_t>(got)) != 0) {
            // The errno left by the failed write picks the error, so it must be read before any
            // other call can change it.
            if (errno == ENOSPC)
                ErrSet(kErrDiskFull, targetPath, ErrArgKind::FileName);
            else
                ErrSetErrno(targetPath, ErrArgKind::FileName);
            return -1;
        }
        total += got;
    }
}

OwnedFd OpenSourceLocked(const std::string& source)
{
    OwnedFd file(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file || !LockFile(file.Get(), false)) {
        ErrSetErrno(source, ErrArgKind::FileName);
        return {};
    }
    return file;
}

OwnedFd LockExistingTarget(const std::string& target, bool& failed)
{
    failed = false;
    OwnedFd file(open(target.c_str(), O_RDWR | O_CLOEXEC));
    // A missing target returns no handle with failed still false, which is how the caller tells
    // "nothing to replace" from "cannot be used".
    if (!file) {
        if (errno == ENOENT)
            return {};
        failed = true;
    } else if (!LockFile(file.Get(), true)) {
        failed = true;
    }
    if (failed) {
        ErrSetErrno(target, ErrArgKind::FileName);
        return {};
    }
    return file;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat x
    {
    }, y{};
    // stat follows symbolic links, so a link and the file it leads to count as the same file.
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

StagedFile::~StagedFile()
{
    Discard();
}

// Works on an object in any state, an empty one included, and leaves it without file, path or
// lock. The holder is closed last, so the lock covers the staged file until its name is gone.
void StagedFile::Discard()
{
    file_.Close();
    if (!path_.empty())
        unlink(path_.c_str());
    path_.clear();
    holder_.Close();
}

bool StagedFile::Create(const std::string& target)
{
    // An earlier stage still held by this object is removed first, so one object can serve several
    // targets in turn.
    Discard();
    target_ = target;
    finished_ = false;
    RemoveLeftStages(target);
    const std::string name = std::filesystem::path(target).filename().string();
    CreatedFile created = CreateUniqueFile(DirectoryOf(target), name, kStageSuffix);
    if (created.handle < 0) {
        ErrSetErrno(target, ErrArgKind::FileName);
        return false;
    }
    file_ = OwnedFd(created.handle);
    path_ = created.path;
    // A second open description holds the lock, so that it outlives the checked close of the
    // written one until the rename. A sweep that removed the file before it was locked shows as
    // a file that no longer stands at the path.
    holder_ = OwnedFd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    const bool locked = holder_ && LockFile(holder_.Get(), true);
    if (!locked || !StandsAt(holder_.Get(), path_)) {
        // The lock itself succeeded, so errno holds no reason for the failure; ENOENT supplies one
        // for ErrSetErrno.
        if (locked)
            errno = ENOENT;
        ErrSetErrno(target, ErrArgKind::FileName);
        Discard();
        return false;
    }
    struct stat existing
    {
    };
    // The rename puts the new file's own mode in place of the target's, so the old mode is carried
    // over here. The mask 07777 keeps the permission, set-id and sticky bits and drops the file
    // type. fchmod ignores the umask, so for a new target it is applied by hand.
    const mode_t mode =
        stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (kCreatedMode & ~CurrentUmask());
    if (fchmod(file_.Get(), mode) != 0) {
        ErrSetErrno(target, ErrArgKind::FileName);
        Discard();
        return false;
    }
    return true;
}

bool StagedFile::Finish()
{
    // Commit calls Finish too; a caller that has already finished must not flush and close a
    // second time.
    if (finished_)
        return true;
    const bool flushed = FileIoSync(file_.Get()) == 0;
    // The close runs even when the flush failed. Release gives the handle up first, so file_ does
    // not close it again later.
    const bool closed = FileIoClose(file_.Release()) == 0;
    if (!flushed || !closed) {
        ErrSetErrno(target_, ErrArgKind::FileName);
        Discard();
        return false;
    }
    finished_ = true;
    return true;
}

bool StagedFile::Commit()
{
    if (!Finish())
        return false;
    // The stage lies in the target's own directory, so the rename stays on one file system and
    // replaces the target in one step. Finish has flushed the contents before the name moves.
    if (FileIoRename(path_, target_) != 0) {
        ErrSetErrno(target_, ErrArgKind::FileName);
        Discard();
        return false;
    }
    // The staged name no longer exists; clearing it keeps the destructor from unlinking that path.
    // The lock is dropped only now that the rename is done.
    path_.clear();
    holder_.Close();
    return true;
}

namespace {

/// True when name is a staged file of a file named `of`: that name, six characters, ".$$x".
bool IsStageName(std::string_view name, std::string_view of)
{
    // For "roads.tab" a stage name has 9 + 6 + 4 = 19 characters; the exact length keeps out the
    // stages of longer names that merely begin the same way.
    constexpr std::size_t kUniqueLetters = 6;
    return name.size() == of.size() + kUniqueLetters + kStageSuffix.size() && name.starts_with(of) &&
           name.ends_with(kStageSuffix);
}

} // namespace

void RemoveLeftStages(const std::string& target)
{
    const std::string name = std::filesystem::path(target).filename().string();
    std::error_code error;
    // A directory that cannot be opened yields an empty iteration, so the sweep then does nothing
    // and reports nothing.
    for (const auto& entry : std::filesystem::directory_iterator(DirectoryOf(target), error))
        if (IsStageName(entry.path().filename().string(), name))
            PathRemoveUnheld(entry.path().string());
}

// Sweeps a whole directory without knowing the targets: it cuts the unique letters and the suffix
// off each name and tests what remains against the extensions, ignoring case.
// "roads.tabAb12Cd.$$x" leaves "roads.tab", which matches ".TAB".
int FileStageRemoveLeft(const std::string& directory, const std::vector<std::string>& extensions)
{
    constexpr std::size_t kUniqueLetters = 6;
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        // With 10 characters or fewer nothing would remain for the target's name, and the length
        // passed to substr below would wrap.
        if (name.size() <= kUniqueLetters + kStageSuffix.size() || !name.ends_with(kStageSuffix))
            continue;
        std::string staged = name.substr(0, name.size() - kUniqueLetters - kStageSuffix.size());
        CaseUpperStr(staged);
        const bool ours = std::any_of(extensions.begin(), extensions.end(), [&](const std::string& ext) {
            std::string upper(ext);
            CaseUpperStr(upper);
            // Strictly longer, so a remainder that is only the extension, with no name before it,
            // does not match.
            return staged.size() > upper.size() && staged.ends_with(upper);
        });
        // A stage that PathRemoveUnheld leaves alone, such as one still locked, is not counted.
        if (ours && PathRemoveUnheld(entry.path().string()))
            ++removed;
    }
    return removed;
}
