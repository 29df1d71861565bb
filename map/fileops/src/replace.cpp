// Putting a rewritten file in its original's place, and pairing the two. See replace.h.
#include "fileops/replace.h"

#include "db/database.h"
#include "db/files.h"
#include "db/unfinished.h"
#include "fileops/copyparts.h"
#include "lyrnew/current.h"
#include "qel/error.h"
#include "sys/fileset.h"
#include "sys/path.h"
#include "sys/syserror.h"

#include <messages/db.h>
#include <messages/dbf.h>
#include <span>
#include <string>

namespace {

constexpr ErrorCode kErrPairing{32883};
constexpr ErrorCode kErrSlotNotOpen{41373};
constexpr ErrorCode kErrReplaceFailed{45266};

/// How far a replacement got, so that a failure undoes exactly what was done.
struct ReplaceSteps
{
    bool originalClosed = false; // the copy closed, so the original was closed next
    bool originalMoved = false;  // the original family lies under the backup name
    bool copyMoved = false;      // the copy's family lies at the original's path
};

/// Puts the families back: the copy out of the original's path first, since a rename never
/// replaces an existing file, then the original back from its backup name.
void RestoreFamilies(MapDatabase& db, const ReplaceSteps& steps, const std::string& originalPath,
                     const std::string& copyPath, const std::string& backup)
{
    if (steps.copyMoved && DbFailed(DbRenameFiles(db, originalPath, copyPath)))
        DbDeleteFiles(db, originalPath);
    if (steps.originalMoved)
        DbRenameFiles(db, backup, originalPath);
}

/// Gives the family now at `path` the settings files (layer settings, table attributes) that the
/// backup has and it lacks, so that the family is whole on disk before the reopened file writes its
/// own at its close. False when one cannot be copied.
bool CarrySettings(const std::string& backup, const std::string& path)
{
    for (const MessageNumber ext : {kMsgExtLayerSettings, kMsgExtAttrSide}) {
        FileSetEntry settings{MsgText(ext), false, false};
        if (!PathIsFile(FileSetMember(backup, settings)) || PathIsFile(FileSetMember(path, settings)))
            continue;
        std::int64_t needed = 0;
        std::uint64_t freeBytes = 0;
        if (!FileSetCopy(backup, path, needed, freeBytes, std::span(&settings, 1)))
            return false;
    }
    return true;
}

} // namespace

bool SdbCheckWritable(MapDatabase& db, FileHandle file, int flags)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (slot == nullptr)
        return false;
    if (slot->access == 1)
        return true;
    if ((flags & kCheckQuiet) == 0)
        ErrSet(kErrReadOnly, slot->path, ErrArgKind::FileName);
    return false;
}

DbResult SdbReplaceFile(MapDatabase& db, FileHandle original, FileHandle replacement, int options)
{
    for (const FileHandle file : {original, replacement})
        if (!DbIsFileOpen(db, file)) {
            ErrSet(kErrSlotNotOpen, std::int32_t{file.value}, ErrArgKind::Short);
            return DbResult::Failed;
        }
    const FileSlot* originalSlot = DbFileSlotGet(db, original);
    if (originalSlot->partner != nullptr)
        return DbResult::Failed;
    const std::string originalPath = originalSlot->path;
    const std::string copyPath = DbFileSlotGet(db, replacement)->path;
    const std::uint8_t access = originalSlot->access;
    const std::string backup = PathTempName(originalPath);

    ReplaceSteps steps;
    bool ok = !DbFailed(DbCloseFile(db, replacement, 0));
    steps.originalClosed = ok;
    ok = ok && !DbFailed(DbCloseKeepSlot(db, original, kCloseWriteSettings));
    // From here until the record goes, a run that is cut short finds the original at the next open.
    const bool recorded = ok && !DbFailed(DbBeginUnfinished(db, originalPath, backup, copyPath));
    ok = recorded;
    ok = ok && !DbFailed(DbRenameFiles(db, originalPath, backup));
    steps.originalMoved = ok;
    ok = ok && !DbFailed(DbRenameFiles(db, copyPath, originalPath));
    steps.copyMoved = ok;
    if ((options & kReplaceCarryMemo) != 0)
        ok = ok && !DbFailed(SdbCopyMemoFile(db, backup, originalPath));
    ok = ok && CarrySettings(backup, originalPath);
    ok = ok && DbReopenInSlot(db, originalPath, access, original) == original;

    if (!ok) {
        ErrSet(kErrReplaceFailed, originalPath, ErrArgKind::FileName);
        // A copy that could not be closed (its last writes refused) never touched the original,
        // which stays open as it was.
        if (steps.originalClosed)
            DbCloseFile(db, original, 0); // also releases a slot that was kept for the reopen
        if (DbIsFileOpen(db, replacement))
            DbCloseFile(db, replacement, 0);
        RestoreFamilies(db, steps, originalPath, copyPath, backup);
    }
    // The record goes as soon as the family at the path is whole again, before the files it names:
    // a run cut short later leaves no more than a stray copy or backup, never a half-deleted backup
    // that the next open would take members from. It stays while an original that could not be put
    // back lies under the backup name, for the next open to put it back.
    const std::string_view unneeded =
        ok && (options & kReplaceDeleteBackup) != 0 ? std::string_view(backup) : std::string_view();
    if (recorded && (ok || !PathIsFile(backup)))
        DbFinishUnfinished(db, originalPath, {unneeded, copyPath});
    else if (!unneeded.empty())
        DbDeleteFiles(db, unneeded);
    DbDeleteFiles(db, copyPath);
    return ok ? DbResult::Ok : DbResult::Failed;
}

DbResult SdbPairSlots(MapDatabase& db, FileHandle source, FileHandle target)
{
    FileSlot* a = DbFileSlotGet(db, source);
    FileSlot* b = DbFileSlotGet(db, target);
    if (a == nullptr || b == nullptr || a->partner != nullptr || b->partner != nullptr ||
        LyrClearCurrent(db) != 0) {
        ErrSet(kErrPairing);
        return DbResult::Failed;
    }
    a->partner = b;
    b->partner = a;
    return DbResult::Ok;
}

DbResult SdbUnpairSlots(MapDatabase& db, FileHandle source, FileHandle target)
{
    FileSlot* a = DbFileSlotGet(db, source);
    FileSlot* b = DbFileSlotGet(db, target);
    if (a == nullptr || b == nullptr || LyrClearCurrent(db) != 0 || a->partner != b || b->partner != a) {
        ErrSet(kErrPairing);
        return DbResult::Failed;
    }
    a->partner = nullptr;
    b->partner = nullptr;
    return DbResult::Ok;
}
