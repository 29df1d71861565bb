// Copy, move, rename and delete of file sets; see sys/fileset.h.
#include "sys/fileset.h"

#include "filestage.h"
#include "pathutil.h"
#include "platform/fileio.h"
#include "qel/error.h"
#include "sys/syserror.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Treats a base name plus a list of extensions as one set of files and copies, deletes, moves or
// renames it as a unit. The operations check what they can before the first change, and the
// present flags they store in the list steer the later steps. A copy stages all new members before
// it commits the first one, and a move is a copy followed by a delete of the source. Copy and
// rename undo earlier members when a later one cannot be put in place, as far as that is possible.
bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0;
}

// A bare file name has no parent and gives ".". The path is normalised as text only, without
// resolving links.
std::string DirectoryOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).lexically_normal().parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

/// True when every member present at source is the same file as its target member, and one is.
bool SameSet(const std::string& source, const std::string& target, std::span<FileSetEntry> list)
{
    bool any = false;
    for (const FileSetEntry& entry : list) {
        const std::string from = FileSetMember(source, entry);
        if (!Exists(from))
            continue;
        if (!SameFile(from, FileSetMember(target, entry)))
            return false;
        // With no member present at the source the answer stays false, so an empty set is never
        // taken for the same one.
        any = true;
    }
    return any;
}

/// Writes one member into a staged file beside its target; false with the error pending.
bool StageMember(const std::string& from, const std::string& to, const CopyBuffer& buffer, StagedFile& staged,
                 std::vector<OwnedFd>& locks)
{
    OwnedFd in = OpenSourceLocked(from);
    if (!in)
        return false;
    bool failed = false;
    OwnedFd old = LockExistingTarget(to, failed);
    if (failed)
        return false;
    // The lock on the old target goes to the caller's list, so it outlasts this function and still
    // holds during the commits.
    if (old)
        locks.push_back(std::move(old));
    return staged.Create(to) && CopyStream(in.Get(), from, staged.Handle(), to, buffer) >= 0 &&
           staged.Finish();
}

/// Renames without ever replacing an existing file.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    return FileIoRenameNoReplace(from, to) == 0;
}

/// Refuses a delete before anything is removed when a member cannot be written or removed.
bool MembersWritable(const std::string& base, std::span<FileSetEntry> list, std::vector<OwnedFd>& locks)
{
    // Missing members are passed over. Removing a file needs write access to its directory, so
    // that is tested besides opening and locking the file itself.
    for (const FileSetEntry& entry : list) {
        const std::string path = FileSetMember(base, entry);
        if (!Exists(path))
            continue;
        OwnedFd file(open(path.c_str(), O_RDWR | O_CLOEXEC));
        const bool writable =
            file && LockFile(file.Get(), true) && access(DirectoryOf(path).c_str(), W_OK) == 0;
        if (!writable) {
            ErrSet(kErrAccessDenied, path, ErrArgKind::Text);
            return false;
        }
        locks.push_back(std::move(file));
    }
    return true;
}

} // namespace

std::string FileSetMember(const std::string& base, const FileSetEntry& entry)
{
    std::string member = base;
    return PathSetExt(member, entry.extension);
}

bool FileSetSize(const std::string& base, std::uint64_t& total, std::span<FileSetEntry> list)
{
    total = 0;
    bool complete = true;
    // The loop runs on after a missing required member, so total and every present flag are filled
    // in even when the answer is false.
    for (FileSetEntry& entry : list) {
        struct stat info
        {
        };
        entry.present = stat(FileSetMember(base, entry).c_str(), &info) == 0;
        if (entry.present)
            total += static_cast<std::uint64_t>(info.st_size);
        else if (entry.required)
            complete = false;
    }
    return complete;
}

bool FileSetCopy(const std::string& source, const std::string& target, std::int64_t& needed,
                 std::uint64_t& freeBytes, std::span<FileSetEntry> list)
{
    freeBytes = PathDiskFree(DirectoryOf(target));
    // Stays -1 when a required member is missing, which lets the caller tell that from a lack of
    // space, where needed exceeds freeBytes.
    needed = -1;
    std::uint64_t total = 0;
    if (!FileSetSize(source, total, list))
        return false;
    needed = static_cast<std::int64_t>(total);
    // Comes before the space test because copying a set onto itself needs no room.
    if (SameSet(source, target, list))
        return true;
    if (total > freeBytes)
        return false;
    const CopyBuffer buffer = AllocCopyBuffer();
    if (!buffer.data) {
        ErrSet(kErrOutOfMemory, std::int32_t{0}, ErrArgKind::ShortWithMinusOne);
        return false;
    }
    // One slot for each list entry, so staged[k] belongs to list[k]; the slots of absent members
    // stay unused.
    std::vector<StagedFile> staged(list.size());
    std::vector<OwnedFd> locks;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (!list[k].present)
            continue; // a missing optional member: its target member goes at the commit
        if (!StageMember(FileSetMember(source, list[k]), FileSetMember(target, list[k]), buffer, staged[k],
                         locks))
            return false;
    }
    // Every member is written; only now does the target set change. A member that cannot be put in
    // place takes back those of the new members that had no file of the target set to replace, so
    // that a copy to a new name leaves nothing behind.
    std::vector<bool> replacing(list.size());
    // Must be noted before the first commit, since afterwards the new members exist as well.
    for (std::size_t k = 0; k < list.size(); ++k)
        replacing[k] = Exists(FileSetMember(target, list[k]));
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k].present) {
            if (staged[k].Commit())
                continue;
            // If member 2 fails, members 0 and 1 are removed again unless they replaced an older
            // file.
            for (std::size_t back = 0; back < k; ++back)
                if (list[back].present && !replacing[back])
                    unlink(FileSetMember(target, list[back]).c_str());
            return false;
        }
        const std::string stale = FileSetMember(target, list[k]);
        // ENOENT is no failure here: the target set simply had no such member.
        if (unlink(stale.c_str()) != 0 && errno != ENOENT) {
            ErrSetErrno(stale, ErrArgKind::FileName);
            return false;
        }
    }
    return true;
}

bool FileSetDelete(const std::string& base, std::span<FileSetEntry> list)
{
    std::vector<OwnedFd> locks;
    // The locks gathered here are held until the function returns, across all the removals.
    if (!MembersWritable(base, list, locks))
        return false;
    for (FileSetEntry& entry : list) {
        const std::string path = FileSetMember(base, entry);
        // After a delete, present means that the member was there and has been removed.
        entry.present = unlink(path.c_str()) == 0;
        if (!entry.present && errno != ENOENT) {
            ErrSetErrno(path, ErrArgKind::FileName);
            return false;
        }
    }
    return true;
}

bool FileSetMove(const std::string& source, const std::string& target, std::int64_t& needed,
                 std::uint64_t& freeBytes, std::span<FileSetEntry> list)
{
    if (!FileSetCopy(source, target, needed, freeBytes, list))
        return false;
    // FileSetCopy also succeeds when both names mean the same files; deleting the source would
    // then destroy the only copy.
    if (SameSet(source, target, list))
        return true;
    return FileSetDelete(source, list);
}

bool FileSetRename(const std::string& oldBase, const std::string& newBase, std::span<FileSetEntry> list)
{
    if (DirectoryOf(oldBase) != DirectoryOf(newBase)) {
        ErrSet(kErrRenameOtherDirectory, newBase, ErrArgKind::FileName);
        return false;
    }
    // Checks every member before the first rename, so a missing required file or an occupied new
    // name changes nothing on disk.
    for (FileSetEntry& entry : list) {
        const std::string from = FileSetMember(oldBase, entry);
        entry.present = Exists(from);
        if (!entry.present && entry.required) {
            ErrSet(kErrFileNotFound, from, ErrArgKind::FileName);
            return false;
        }
        const std::string to = FileSetMember(newBase, entry);
        if (entry.present && Exists(to)) {
            ErrSet(kErrFileExists, to, ErrArgKind::FileName);
            return false;
        }
    }
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (!list[k].present)
            continue;
        const std::string from = FileSetMember(oldBase, list[k]);
        // Does not rely on the check above alone: a file that has appeared under the new name
        // since then is not replaced.
        if (RenameNoReplace(from, FileSetMember(newBase, list[k])))
            continue;
        // The error is recorded before the renames back, which could change errno.
        ErrSetErrno(from, ErrArgKind::FileName);
        // Renames the members already moved back to their old names; if entry 2 fails, entries 0
        // and 1 return. Failures on the way back are not reported.
        for (std::size_t back = 0; back < k; ++back)
            if (list[back].present)
                RenameNoReplace(FileSetMember(newBase, list[back]), FileSetMember(oldBase, list[back]));
        return false;
    }
    return true;
}
