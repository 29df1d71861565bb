// Copying one file onto another in each of the copy modes; see sys/filecopy.h.
#include "sys/filecopy.h"

#include "filestage.h"
#include "pathutil.h"
#include "platform/cursor.h"
#include "platform/fileio.h"
#include "qel/error.h"
#include "sys/syserror.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies a locked source file onto a target and returns the number of source bytes copied, or -1
// on failure. FileCopy gets the buffer and the source first, settles the case where both names
// mean one file, then picks a helper by mode. CopyCreate writes a new file directly, CopyStaged
// builds the result beside the target and renames it into place, and CopyAppend extends the target
// itself. On failure each helper tries to leave the target as it found it.
constexpr mode_t kCreatedMode = 0666;

std::int64_t CopyCreate(int source, const std::string& sourcePath, const std::string& target,
                        const CopyBuffer& buffer)
{
    // O_EXCL makes an existing target fail the open, so the unlinks below can only hit a file
    // created here.
    OwnedFd file(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kCreatedMode));
    if (!file || !LockFile(file.Get(), true)) {
        // The error is recorded before Close and unlink, which may change errno.
        ErrSetErrno(target, ErrArgKind::FileName);
        if (file) {
            file.Close();
            unlink(target.c_str());
        }
        return -1;
    }
    const std::int64_t copied = CopyStream(source, sourcePath, file.Get(), target, buffer);
    // A write error may surface only at the close, so its result counts as part of the copy.
    const bool closed = FileIoClose(file.Release()) == 0;
    if (copied >= 0 && closed)
        return copied;
    if (copied >= 0)
        ErrSetErrno(target, ErrArgKind::FileName);
    unlink(target.c_str());
    return -1;
}

/// Replace and overwrite: the new contents are staged beside the target and renamed over it. With
/// keepTail, the old target's bytes beyond the copy follow the copy.
std::int64_t CopyStaged(int source, const std::string& sourcePath, const std::string& target,
                        const CopyBuffer& buffer, bool keepTail)
{
    bool failed = false;
    OwnedFd old = LockExistingTarget(target, failed);
    if (failed)
        return -1;
    StagedFile staged;
    if (!staged.Create(target))
        return -1;
    const std::int64_t copied = CopyStream(source, sourcePath, staged.Handle(), target, buffer);
    if (copied < 0)
        return -1;
    if (keepTail && old) {
        // The tail starts where the copy ended: with 100 old bytes and 60 copied, bytes 60 to 99
        // follow. A shorter old file adds nothing.
        if (lseek(old.Get(), copied, SEEK_SET) < 0) {
            ErrSetErrno(target, ErrArgKind::FileName);
            return -1;
        }
        if (CopyStream(old.Get(), target, staged.Handle(), target, buffer) < 0)
            return -1;
    }
    // The result counts the source bytes only, not the kept tail.
    return staged.Commit() ? copied : -1;
}

std::int64_t CopyAppend(int source, const std::string& sourcePath, const std::string& target,
                        const CopyBuffer& buffer, bool create)
{
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    bool created = false;
    OwnedFd file(open(target.c_str(), flags));
    // The second open uses O_EXCL so that created is true only if this call made the file; that
    // decides between removing and truncating later.
    if (!file && errno == ENOENT && create) {
        file = OwnedFd(open(target.c_str(), flags | O_CREAT | O_EXCL, kCreatedMode));
        created = static_cast<bool>(file);
    }
    if (!file || !LockFile(file.Get(), true)) {
        ErrSetErrno(target, ErrArgKind::FileName);
        return -1;
    }
    struct stat before
    {
    };
    // The size before the copy is the length to restore on failure.
    fstat(file.Get(), &before);
    const std::int64_t copied = CopyStream(source, sourcePath, file.Get(), target, buffer);
    // Once Release has given up the descriptor, a failed close leaves file empty, so the size is
    // then restored by path.
    if (copied >= 0 && FileIoSync(file.Get()) == 0 && FileIoClose(file.Release()) == 0)
        return copied;
    if (copied >= 0)
        ErrSetErrno(target, ErrArgKind::FileName);
    // What the target held before the copy survives.
    if (created) {
        file.Close();
        unlink(target.c_str());
    } else if (file) {
        if (FileIoTruncate(file.Get(), static_cast<std::uint64_t>(before.st_size)) != 0)
            ErrSetErrno(target, ErrArgKind::FileName);
    } else if (truncate(target.c_str(), before.st_size) != 0) {
        ErrSetErrno(target, ErrArgKind::FileName);
    }
    return -1;
}

} // namespace

std::int64_t FileCopy(const std::string& source, const std::string& target, FileCopyMode mode)
{
    const CopyBuffer buffer = AllocCopyBuffer();
    if (!buffer.data) {
        ErrSet(kErrOutOfMemory, std::int32_t{0}, ErrArgKind::ShortWithMinusOne);
        return -1;
    }
    OwnedFd in = OpenSourceLocked(source);
    if (!in)
        return -1;
    // Create is left out because its exclusive open refuses an existing target anyway. Appending a
    // file to itself is refused with EINVAL; replacing it with itself needs no copying and just
    // reports its size.
    if (mode != FileCopyMode::Create && SameFile(source, target)) {
        if (mode == FileCopyMode::Append || mode == FileCopyMode::AppendOrCreate) {
            errno = EINVAL;
            ErrSetErrno(target, ErrArgKind::FileName);
            return -1;
        }
        struct stat info
        {
        };
        fstat(in.Get(), &info);
        return info.st_size;
    }
    const CursorWaitSection wait;
    switch (mode) {
    case FileCopyMode::Create:
        return CopyCreate(in.Get(), source, target, buffer);
    case FileCopyMode::Replace:
        return CopyStaged(in.Get(), source, target, buffer, false);
    case FileCopyMode::Append:
    case FileCopyMode::AppendOrCreate:
        return CopyAppend(in.Get(), source, target, buffer, mode == FileCopyMode::AppendOrCreate);
    case FileCopyMode::Overwrite:
        break;
    }
    return CopyStaged(in.Get(), source, target, buffer, true);
}
