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
#include <filesystem>
#include <fstream>
#include <messages/db.h>
#include <set>
#include <string>
#include <unistd.h>

namespace {

constexpr std::string_view kBackupKey = "backup\t";
constexpr std::string_view kMemberKey = "member\t";
constexpr std::string_view kCopyKey = "copy\t";

std::string RecordPath(std::string_view path)
{
    return std::string(path) + MsgText(kMsgExtUnfinished);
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
    return FileWriteWhole(RecordPath(path), text) ? DbResult::Ok : DbResult::Failed;
}

DbResult DbEndUnfinished(MapDatabase&, std::string_view path)
{
    const std::string record = RecordPath(path);
    if (::unlink(record.c_str()) != 0 && errno != ENOENT) {
        ErrSetErrno(record, ErrArgKind::FileName);
        return DbResult::Failed;
    }
    return DbResult::Ok;
}

bool DbRecoverUnfinished(MapDatabase& db, std::string_view path)
{
    const std::string recordPath = RecordPath(path);
    if (!PathIsFile(recordPath))
        return false;
    const Record record = ReadRecord(recordPath, path);
    const FileFamily family = FamilyOf(db, path);
    const bool restored = PutBack(family, path, record);
    if (!record.copy.empty())
        for (const FamilyMember& m : family)
            ::unlink(Member(record.copy, m.extension).c_str());
    ::unlink(recordPath.c_str());
    ErrShowText(
        MsgFormat(MsgText(restored ? kMsgUnfinishedRestored : kMsgUnfinishedKept), std::string(path)));
    return true;
}
