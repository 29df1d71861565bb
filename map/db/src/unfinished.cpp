// The records of unfinished family changes and their recovery at the next open; see unfinished.h.
#include "db/unfinished.h"

#include "db/drivers.h"
#include "db/fileslot.h"
#include "platform/fileio.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/filecopy.h"
#include "sys/path.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <messages/db.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kBackupKey = "backup\t";
constexpr std::string_view kMemberKey = "member\t";
constexpr std::string_view kCopyKey = "copy\t";

constexpr mode_t kRecordMode = 0644;

std::string RecordPath(std::string_view path)
{
    return std::string(path) + MsgText(kMsgExtUnfinished);
}

/// The records of the changes that this process runs, by the record's path, each open and locked
/// exclusively until its change ends. The lock is what tells another running program that the
/// record belongs to a change in progress, not to one that was cut short; the kernel drops it when
/// the process ends however it ends, so a killed run's record is found unlocked.
std::map<std::string, int, std::less<>>& HeldRecords()
{
    static std::map<std::string, int, std::less<>> held;
    return held;
}

void Release(const std::string& recordPath)
{
    auto& held = HeldRecords();
    if (const auto it = held.find(recordPath); it != held.end()) {
        ::close(it->second);
        held.erase(it);
    }
}

/// Writes the record beside its place, locks it and only then renames it into place, so that no
/// other program can find it there unlocked while the change runs. The handle that holds the lock,
/// or -1 with the error pending.
int WriteLockedRecord(const std::string& recordPath, const std::string& text)
{
    std::string staged = recordPath + ".XXXXXX";
    // Not inherited by programs started meanwhile, which would hold the lock past this one.
    const int fd = ::mkostemp(staged.data(), O_CLOEXEC);
    if (fd < 0) {
        ErrSetErrno(recordPath, ErrArgKind::FileName);
        return -1;
    }
    bool ok = ::fchmod(fd, kRecordMode) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = FileIoWrite(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && FileIoSync(fd) == 0 && FileIoRename(staged, recordPath) == 0;
    if (!ok) {
        ErrSetErrno(recordPath, ErrArgKind::FileName);
        ::unlink(staged.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Closes a record's handle, and so drops its lock, on scope exit.
class OwnedLock
{
public:
    explicit OwnedLock(int fd) : fd_(fd) {}
    OwnedLock(const OwnedLock&) = delete;
    OwnedLock& operator=(const OwnedLock&) = delete;
    ~OwnedLock() { ::close(fd_); }

private:
    int fd_;
};

enum class RecordState
{
    None,    // no record: the family is as its last change left it
    Running, // another program's change holds it
    Left,    // a change that was cut short left it; held locked by the caller's handle
};

/// Whether the family has a record, and whose. A Left record's lock is taken and its handle
/// returned in held, so that no other program starts recovering the same family meanwhile.
RecordState ProbeRecord(const std::string& recordPath, int& held)
{
    held = -1;
    // A record that its change removes and writes again between the open and the lock is looked
    // at again: the lock must be on the record that stands at the path.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(recordPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return RecordState::None;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return RecordState::Running;
        }
        struct stat opened
        {
        };
        struct stat standing
        {
        };
        if (::fstat(fd, &opened) == 0 && ::stat(recordPath.c_str(), &standing) == 0 &&
            opened.st_ino == standing.st_ino && opened.st_dev == standing.st_dev) {
            held = fd;
            return RecordState::Left;
        }
        ::close(fd);
    }
    return RecordState::None;
}

FileFamily FamilyOf(const MapDatabase& db, std::string_view path)
{
    switch (DbKindFromPath(db, path)) {
    case FileKind::Geographic:
        return DrvGeoFamily(0);
    case FileKind::Table:
        return DrvTableFamily(0);
    case FileKind::Project:
        return DrvProjectFamily(0);
    default:
        return {};
    }
}

struct Record
{
    std::string backup;
    std::string copy;
    std::set<std::string> members; // the extensions present when the change began
};

/// True when `other` names another family in the folder of `path`: the only places a change puts
/// its backup and copy. A record naming anything else is not followed, so that a record that is
/// damaged or made by hand cannot move or delete files elsewhere.
bool BesideFamily(std::string_view path, const std::string& other)
{
    if (other.empty())
        return false;
    std::error_code ignored;
    const std::filesystem::path a = std::filesystem::absolute(path, ignored).lexically_normal();
    const std::filesystem::path b = std::filesystem::absolute(other, ignored).lexically_normal();
    return a.parent_path() == b.parent_path() && a.stem() != b.stem() && b.filename() != b.stem();
}

/// The record at recordPath of the family at path, with only the backup and copy it may name.
Record ReadRecord(const std::string& recordPath, std::string_view path)
{
    Record record;
    std::ifstream in(recordPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(kBackupKey))
            record.backup = line.substr(kBackupKey.size());
        else if (line.starts_with(kCopyKey))
            record.copy = line.substr(kCopyKey.size());
        else if (line.starts_with(kMemberKey))
            record.members.insert(line.substr(kMemberKey.size()));
    }
    if (!BesideFamily(path, record.backup))
        record.backup.clear();
    if (!BesideFamily(path, record.copy))
        record.copy.clear();
    return record;
}

std::string Member(std::string_view base, const std::string& extension)
{
    std::string member(base);
    return PathSetExt(member, extension);
}

/// Puts the backup's members in place of the family's; true when the backup held any.
bool PutBack(const FileFamily& family, std::string_view path, const Record& record)
{
    if (record.backup.empty())
        return false;
    bool any = false;
    for (const FamilyMember& m : family)
        any = any || PathIsFile(Member(record.backup, m.extension));
    if (!any)
        return false;
    for (const FamilyMember& m : family) {
        const std::string at = Member(path, m.extension);
        const std::string from = Member(record.backup, m.extension);
        if (PathIsFile(from)) {
            ::unlink(at.c_str());
            FileIoRename(from, at);
        } else if (record.members.count(m.extension) == 0) {
            ::unlink(at.c_str()); // a member that the change added
        }
    }
    return true;
}

} // namespace

DbResult DbBeginUnfinished(MapDatabase& db, std::string_view path, std::string_view backup,
                           std::string_view copy)
{
    std::string text = std::string(kBackupKey) + std::string(backup) + "\n";
    if (!copy.empty())
        text += std::string(kCopyKey) + std::string(copy) + "\n";
    for (const FamilyMember& m : FamilyOf(db, path))
        if (PathIsFile(Member(path, m.extension)))
            text += std::string(kMemberKey) + m.extension + "\n";
    const std::string recordPath = RecordPath(path);
    const int fd = WriteLockedRecord(recordPath, text);
    if (fd < 0)
        return DbResult::Failed;
    Release(recordPath); // a record of an earlier step of the same change
    HeldRecords().emplace(recordPath, fd);
    return DbResult::Ok;
}

DbResult DbEndUnfinished(MapDatabase&, std::string_view path)
{
    const std::string record = RecordPath(path);
    // Removed before the lock goes, so that no other program finds it unlocked.
    const bool removed = ::unlink(record.c_str()) == 0 || errno == ENOENT;
    if (!removed)
        ErrSetErrno(record, ErrArgKind::FileName);
    Release(record);
    return removed ? DbResult::Ok : DbResult::Failed;
}

UnfinishedCheck DbRecoverUnfinished(MapDatabase& db, std::string_view path)
{
    const std::string recordPath = RecordPath(path);
    if (HeldRecords().contains(recordPath))
        return UnfinishedCheck::None; // this program's own change, which goes on
    int held = -1;
    switch (ProbeRecord(recordPath, held)) {
    case RecordState::None:
        return UnfinishedCheck::None;
    case RecordState::Running:
        ErrSet(kErrReadyText, MsgFormat(MsgText(kMsgUnfinishedBusy), std::string(path)), ErrArgKind::Text);
        return UnfinishedCheck::Running;
    case RecordState::Left:
        break;
    }
    const OwnedLock lock(held);
    const Record record = ReadRecord(recordPath, path);
    const FileFamily family = FamilyOf(db, path);
    const bool restored = PutBack(family, path, record);
    if (!record.copy.empty())
        for (const FamilyMember& m : family)
            ::unlink(Member(record.copy, m.extension).c_str());
    ::unlink(recordPath.c_str());
    ErrShowText(
        MsgFormat(MsgText(restored ? kMsgUnfinishedRestored : kMsgUnfinishedKept), std::string(path)));
    return UnfinishedCheck::Recovered;
}
