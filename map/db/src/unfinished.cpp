// The records of unfinished family changes and their recovery at the next open; see unfinished.h.
#include "db/unfinished.h"

#include "db/drivers.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "platform/fileio.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/filecopy.h"
#include "sys/path.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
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
#include <vector>

namespace {

constexpr std::string_view kBackupKey = "backup\t";
constexpr std::string_view kMemberKey = "member\t";
constexpr std::string_view kCopyKey = "copy\t";
constexpr std::string_view kLeftoverKey = "leftover\t";
constexpr std::string_view kDoneLine = "done";

constexpr mode_t kRecordMode = 0644;

std::string RecordPath(std::string_view path)
{
    return std::string(path) + MsgText(kMsgExtUnfinished);
}

/// A record that this process holds: its handle, and the leftovers it names while it is a note
/// made before a change touched its family.
struct HeldRecord
{
    int fd = -1;
    std::vector<std::string> before;
};

/// The records of the changes that this process runs, by the record's path, each open and locked
/// exclusively until its change ends. The lock is what tells another running program that the
/// record belongs to a change in progress, not to one that was cut short; the kernel drops it when
/// the process ends however it ends, so a killed run's record is found unlocked.
std::map<std::string, HeldRecord, std::less<>>& HeldRecords()
{
    static std::map<std::string, HeldRecord, std::less<>> held;
    return held;
}

void Release(const std::string& recordPath)
{
    auto& held = HeldRecords();
    if (const auto it = held.find(recordPath); it != held.end()) {
        ::close(it->second.fd);
        held.erase(it);
    }
}

int WriteLockedRecord(const std::string& recordPath, const std::string& text);

/// Makes the record at recordPath this process's own, in place of an earlier one of the same change.
DbResult Hold(const std::string& recordPath, const std::string& text, std::vector<std::string> before = {})
{
    const int fd = WriteLockedRecord(recordPath, text);
    if (fd < 0)
        return DbResult::Failed;
    Release(recordPath);
    HeldRecords().emplace(recordPath, HeldRecord{fd, std::move(before)});
    return DbResult::Ok;
}

std::string StagedPath(const std::string& recordPath)
{
    return recordPath + "~";
}

/// Removes a staged record that no running program holds: one that a run cut short while it was
/// written left. True when none stands there now.
bool RemoveStaleStaged(const std::string& staged)
{
    const int fd = ::open(staged.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale)
        ::unlink(staged.c_str());
    ::close(fd);
    return stale;
}

/// Creates the staged record exclusively, taking the place of a stale one; -1 (errno set) when
/// another program is writing the same record.
int CreateStaged(const std::string& staged)
{
    // Not inherited by programs started meanwhile, which would hold the lock past this one.
    int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kRecordMode);
    if (fd < 0 && errno == EEXIST && RemoveStaleStaged(staged))
        fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kRecordMode);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

/// Writes the record beside its place, locks it and only then renames it into place, so that no
/// other program can find it there unlocked while the change runs. The handle that holds the lock,
/// or -1 with the error pending.
int WriteLockedRecord(const std::string& recordPath, const std::string& text)
{
    const std::string staged = StagedPath(recordPath);
    const int fd = CreateStaged(staged);
    if (fd < 0) {
        ErrSetErrno(recordPath, ErrArgKind::FileName);
        return -1;
    }
    bool ok = FileIoWriteAll(fd, text.data(), text.size()) == 0;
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
    std::vector<std::string> leftovers;
    bool done = false; // the change was done: the leftovers go without a word
};

/// How a record names a family beside the one it guards: by its file name alone, so that the
/// record still names it after the folder was moved or copied.
std::string NameInRecord(std::string_view other)
{
    return std::filesystem::path(other).filename().string();
}

/// The family a record names, in the folder of the family at `path`. A name with a folder (as
/// older records wrote them) counts by its file name too: the folder it names may be another
/// place now, or another copy's.
std::string BesidePath(std::string_view path, const std::string& named)
{
    if (named.empty())
        return {};
    const std::string name = std::filesystem::path(named).filename().string();
    if (name.empty())
        return {};
    return (std::filesystem::path(path).parent_path() / name).string();
}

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

/// True when the path has the name that temporary family names have: a stem of digits.
bool HasTemporaryName(const std::string& path)
{
    const std::string stem = std::filesystem::path(path).stem().string();
    return !stem.empty() &&
           std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// The record at recordPath of the family at path, with only the backup and copy it may name.
Record ReadRecord(const std::string& recordPath, std::string_view path)
{
    Record record;
    std::ifstream in(recordPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(kBackupKey))
            record.backup = BesidePath(path, line.substr(kBackupKey.size()));
        else if (line.starts_with(kCopyKey))
            record.copy = BesidePath(path, line.substr(kCopyKey.size()));
        else if (line.starts_with(kMemberKey))
            record.members.insert(line.substr(kMemberKey.size()));
        else if (line.starts_with(kLeftoverKey))
            record.leftovers.push_back(BesidePath(path, line.substr(kLeftoverKey.size())));
        else if (line == kDoneLine)
            record.done = true;
    }
    if (!BesideFamily(path, record.backup))
        record.backup.clear();
    if (!BesideFamily(path, record.copy))
        record.copy.clear();
    std::erase_if(record.leftovers, [&](const std::string& leftover) {
        return !BesideFamily(path, leftover) || !HasTemporaryName(leftover);
    });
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

/// True when name is a staged file of the member: the member's name, six characters, ".$$x"; or,
/// for a token file, a dot, the member's name, a dot, eight characters, ".tok~".
bool IsStageOf(const std::string& name, const std::string& member)
{
    constexpr std::size_t kUniqueLetters = 6;
    constexpr std::string_view kStageSuffix = ".$$x";
    constexpr std::size_t kTokenLetters = 8;
    constexpr std::string_view kTokenSuffix = ".tok~";
    const std::string tokenHead = "." + member + ".";
    return (name.size() == member.size() + kUniqueLetters + kStageSuffix.size() && name.starts_with(member) &&
            name.ends_with(kStageSuffix)) ||
           (name.size() == tokenHead.size() + kTokenLetters + kTokenSuffix.size() &&
            name.starts_with(tokenHead) && name.ends_with(kTokenSuffix));
}

/// True when name is a table or index file being made by a program that no longer runs: ".tavor",
/// the maker's process number, "_", a count, ".$$" and a letter.
bool IsDeadMakersTable(const std::string& name)
{
    constexpr std::string_view kHead = ".tavor";
    constexpr std::string_view kSuffix = ".$$";
    constexpr std::size_t kSuffixSize = kSuffix.size() + 1;
    if (!name.starts_with(kHead) || name.size() < kHead.size() + kSuffixSize ||
        name.compare(name.size() - kSuffixSize, kSuffix.size(), kSuffix) != 0)
        return false;
    const std::string middle = name.substr(kHead.size(), name.size() - kHead.size() - kSuffixSize);
    const std::size_t bar = middle.find('_');
    const auto digits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (bar == std::string::npos || !digits(std::string_view(middle).substr(0, bar)) ||
        !digits(std::string_view(middle).substr(bar + 1)))
        return false;
    const long pid = std::strtol(middle.c_str(), nullptr, 10);
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

/// Removes what a change that was cut short left half written beside the family at path: the
/// staged files of its members and of the families its record names, and tables that a program
/// which no longer runs was making.
void RemoveStrandedFiles(const FileFamily& family, std::string_view path, const Record& record)
{
    std::vector<std::string> bases = record.leftovers;
    bases.emplace_back(path);
    bases.push_back(record.backup);
    bases.push_back(record.copy);
    std::set<std::string> members;
    for (const std::string& base : bases)
        for (const FamilyMember& m : family)
            if (!base.empty())
                members.insert(std::filesystem::path(Member(base, m.extension)).filename().string());
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (dir.empty())
        dir = ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        const bool stranded =
            IsDeadMakersTable(name) || std::any_of(members.begin(), members.end(),
                                                   [&](const std::string& m) { return IsStageOf(name, m); });
        if (stranded && entry.is_regular_file(error))
            ::unlink(entry.path().c_str());
    }
}

/// Removes the staged copies of any of the program's files in the folder of path that no running
/// program holds: those that a copy or save cut short left (a save under a new name stages the
/// new family's members there before it renames them).
void RemoveLeftStages(std::string_view path)
{
    std::vector<std::string> extensions;
    for (const FileFamily& family : {DrvGeoFamily(0), DrvTableFamily(0), DrvProjectFamily(0)})
        for (const FamilyMember& m : family)
            extensions.push_back(m.extension);
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    FileStageRemoveLeft(dir.empty() ? std::string(".") : dir.string(), extensions);
}

} // namespace

DbResult DbBeginUnfinished(MapDatabase& db, std::string_view path, std::string_view backup,
                           std::string_view copy)
{
    std::string text = std::string(kBackupKey) + NameInRecord(backup) + "\n";
    if (!copy.empty())
        text += std::string(kCopyKey) + NameInRecord(copy) + "\n";
    for (const FamilyMember& m : FamilyOf(db, path))
        if (PathIsFile(Member(path, m.extension)))
            text += std::string(kMemberKey) + m.extension + "\n";
    return Hold(RecordPath(path), text); // in place of a record of an earlier step of the same change
}

DbResult DbNoteLeftovers(MapDatabase& db, std::string_view path, LeftoverStage stage,
                         std::initializer_list<std::string_view> leftovers)
{
    std::string text = stage == LeftoverStage::Done ? std::string(kDoneLine) + "\n" : std::string();
    std::vector<std::string> named;
    for (const std::string_view leftover : leftovers)
        if (!leftover.empty()) {
            text += std::string(kLeftoverKey) + NameInRecord(leftover) + "\n";
            named.emplace_back(leftover);
        }
    (void)db;
    if (stage == LeftoverStage::Done)
        named.clear();
    return Hold(RecordPath(path), text, std::move(named));
}

DbResult DbFinishUnfinished(MapDatabase& db, std::string_view path,
                            std::initializer_list<std::string_view> leftovers)
{
    const bool noted = DbNoteDone(db, path, leftovers);
    if (!noted && DbFailed(DbEndUnfinished(db, path)))
        return DbResult::Failed;
    for (const std::string_view leftover : leftovers)
        if (!leftover.empty() && PathIsFile(leftover))
            DbDeleteFiles(db, leftover);
    return noted ? DbEndUnfinished(db, path) : DbResult::Ok;
}

bool DbNoteDone(MapDatabase& db, std::string_view path, std::initializer_list<std::string_view> leftovers)
{
    const ErrorCode before = ErrCodeFull();
    if (DbNoteLeftovers(db, path, LeftoverStage::Done, leftovers) == DbResult::Ok)
        return true;
    ErrForgetSince(before);
    return false;
}

DbResult DbEndLeftoverNote(MapDatabase& db, std::string_view path)
{
    const auto it = HeldRecords().find(RecordPath(path));
    if (it == HeldRecords().end() || it->second.before.empty())
        return DbResult::Ok;
    const std::vector<std::string> leftovers = it->second.before;
    for (const std::string& leftover : leftovers)
        if (PathIsFile(leftover))
            DbDeleteFiles(db, leftover);
    return DbEndUnfinished(db, path);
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
    RemoveLeftStages(path);
    const std::string recordPath = RecordPath(path);
    if (HeldRecords().contains(recordPath))
        return UnfinishedCheck::None; // this program's own change, which goes on
    RemoveStaleStaged(StagedPath(recordPath));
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
    for (const std::string& leftover : record.leftovers)
        for (const FamilyMember& m : family)
            ::unlink(Member(leftover, m.extension).c_str());
    RemoveStrandedFiles(family, path, record);
    ::unlink(recordPath.c_str());
    if (record.done && !restored)
        return UnfinishedCheck::None;
    ErrShowText(
        MsgFormat(MsgText(restored ? kMsgUnfinishedRestored : kMsgUnfinishedKept), std::string(path)));
    return UnfinishedCheck::Recovered;
}
