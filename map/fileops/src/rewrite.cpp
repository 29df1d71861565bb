// Rewriting a geographic file record by record; tables go to their own copy. See rewrite.h.
#include "fileops/rewrite.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/notify.h"
#include "db/unfinished.h"
#include "db/walk.h"
#include "fileops/copyparts.h"
#include "fileops/replace.h"
#include "fileops_codes.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "notices.h"
#include "progressstep.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "tablerewrite.h"

#include <messages/db.h>
#include <messages/fileops.h>
#include <vector>

namespace {

constexpr ErrorCode kErrWrongKind{33295};

/// The access of a file open for writing.
constexpr std::uint8_t kWritable = 1;

/// Index classes marked missing after a replacement, so that the commit rebuilds them.
constexpr std::int32_t kAllIndexClasses = 3;

/// The progress dialog of a rewrite: percentage bar, Cancel enabled.
constexpr ProgFlags kRewriteProgress = ProgFlags::Bar | ProgFlags::Cancellable;

/// The layers of the file that hold a live record, and their live records in all.
struct FileLayers
{
    std::vector<LayerId> layers;
    std::int32_t live = 0;
};

FileLayers LiveLayers(MapDatabase& db, FileHandle file)
{
    FileLayers result;
    for (std::int16_t id = 0; id < kTemplateRegion.value; ++id) {
        const LayerId layer{id};
        std::int32_t total = 0;
        std::int32_t deleted = 0;
        if (LyrIsValid(db, layer) != 1 || LyrGetFileNo(db, layer) != file.value ||
            LyrCountRecords(db, layer, total, &deleted) != 0)
            continue;
        if (total > deleted) {
            result.layers.push_back(layer);
            result.live += total - deleted;
        }
    }
    return result;
}

bool AcceptsDeleted(MapDatabase& db, RecordSetHandle set)
{
    std::int16_t mode = 0;
    return set.value != 0 && (DbRecordSetGetFlags(db, set) & kSetDeleted) != 0 &&
           DbRecordSetGetDeleted(db, set, &mode) == 0 && mode == kDeletedAccepted;
}

/// The state of one copy, shared by the per-record work.
struct CopyRun
{
    MapDatabase& db;
    FileHandle source;
    FileHandle target;
    RecordSetHandle set;
    int options = 0;
    const RewriteCallback& callback;
    bool copyDeleted = false;
    std::int32_t handled = 0;
    std::int32_t copied = 0;
    ShapeList scratch;
};

GeoFileHandle Geo(MapDatabase& db, FileHandle file)
{
    return GeoFileHandle{DbFileSlotGet(db, file)->engine};
}

/// The per-record step of a rewrite: copies one record; 0 to go on, 32769 for Cancel, else the
/// failure or the callback's result.
std::int32_t SFILEREWRITECB(CopyRun& run, FeatureHandle record)
{
    if (fops::StepCancelled(++run.handled, (run.options & kRewriteNoCancelPoll) != 0))
        return kRunCancelled.value;
    if (!run.copyDeleted && DbIsRecordDeleted(run.db, record) == 1)
        return 0;
    const std::int32_t copy =
        BfCopyFeatureAppend(*run.db.geo, Geo(run.db, run.source), Geo(run.db, run.target),
                            LyrHandleRecord(run.db, record).value, nullptr, LayerId{}, &run.scratch);
    if (copy < 0)
        return -1;
    ++run.copied;
    if (!run.callback)
        return 0;
    if (DbFailed(SdbPairSlots(run.db, run.source, run.target)))
        return -1;
    const FeatureHandle paired = LyrPackHandle(run.db, LyrHandleLayer(run.db, record), RecordNumber{copy});
    const std::int32_t result = run.callback(run.db, paired);
    if (DbFailed(SdbUnpairSlots(run.db, run.source, run.target)))
        return -1;
    return result;
}

/// Walks the layers in their own order and copies every accepted record.
std::int32_t CopyRecords(CopyRun& run, const FileLayers& layers)
{
    RecordIterator it;
    FeatureHandle record = DbWalkByIndex(run.db, IndexId::Of(run.source, 0), layers.layers, run.set, it);
    for (; record.Valid(); record = DbNextRecord(run.db, it))
        if (const std::int32_t result = SFILEREWRITECB(run, record); result != 0)
            return result;
    return record.value == kWalkEnd ? 0 : -1;
}

DbResult ResultOf(std::int32_t value)
{
    return static_cast<DbResult>(value);
}

/// Copies the records under the progress dialog, whose line names the file.
DbResult SdbRewriteRun(CopyRun& run, const FileLayers& layers, const std::string& path)
{
    return ResultOf(
        ProgRunTitled(fops::ProgressText(kMsgRewriteProgress, path), layers.live, kRewriteProgress, [&] {
            return RunResult{layers.layers.empty() ? 0 : CopyRecords(run, layers)};
        }).value);
}

/// Puts the copy in the original's place and has its indexes rebuilt at the commit.
DbResult EndInPlace(MapDatabase& db, FileHandle file, FileHandle copy)
{
    if (DbFailed(SdbReplaceFile(db, file, copy, kReplaceDeleteBackup)))
        return DbResult::Failed;
    if (DbSetFileProp(db, file, FileAttribute::MarkIndexesMissing, kAllIndexClasses) < 0 ||
        DbFailed(DbCommitFile(db, file))) {
        DbCloseFile(db, file, 0);
        return DbResult::Failed;
    }
    return DbResult::Ok;
}

/// Leaves the copy closed beside the original, with the original's companion settings. Its
/// spatial index did not follow the copy and is made at its commit, so that the copy opens
/// read-only with every feature found.
DbResult EndAsCopy(MapDatabase& db, FileHandle file, FileHandle copy, const std::string& copyPath)
{
    if (DbSetFileProp(db, copy, FileAttribute::MarkIndexesMissing, kAllIndexClasses) < 0 ||
        DbFailed(DbCommitFile(db, copy)) || DbFailed(DbCloseFile(db, copy, 0)))
        return DbResult::Failed;
    const FileSlot* slot = DbFileSlotGet(db, file);
    const std::string path = slot->path;
    const std::uint8_t access = slot->access;
    if (DbFailed(DbCloseOrStayOpen(db, file, kCloseWriteSettings)))
        return DbResult::Failed;
    // A file without companion settings has none to give; one whose settings cannot be copied
    // leaves a copy without them, which is no whole copy.
    std::string settings = path;
    const bool copied = !PathIsFile(PathSetExt(settings, MsgText(kMsgExtLayerSettings))) ||
                        !DbFailed(SdbCopySettingsFile(db, path, copyPath));
    if (DbReopenInSlot(db, path, access, file, kOpenKeepFlagArrays) != file) {
        DbCloseFile(db, file, 0);
        return DbResult::Failed;
    }
    return copied ? DbResult::Ok : DbResult::Failed;
}

/// Closes the copy and goes on with it in the original's slot, open for writing: the same handle
/// and layers, whose settings the slot carries to the new path at its next close. The original
/// family stays on disk as it was. A failure puts the slot back on the original.
DbResult EndContinuing(MapDatabase& db, FileHandle file, FileHandle copy, const std::string& copyPath,
                       const std::string& description)
{
    if (DbFailed(DbCommitFile(db, copy)) || DbFailed(DbCloseFile(db, copy, 0)))
        return DbResult::Failed;
    const FileSlot* slot = DbFileSlotGet(db, file);
    const std::string path = slot->path;
    const std::uint8_t access = slot->access;
    if (DbFailed(DbCloseOrStayOpen(db, file, kCloseWriteSettings)))
        return DbResult::Failed;
    if (DbReopenInSlot(db, copyPath, kWritable, file, kOpenStayKept) == file &&
        DbSetFileProp(db, file, FileAttribute::Description, std::string_view(description)) >= 0 &&
        DbSetFileProp(db, file, FileAttribute::MarkIndexesMissing, kAllIndexClasses) >= 0 &&
        !DbFailed(DbCommitFile(db, file)))
        return DbResult::Ok;
    DbGoBackInSlot(db, file, path, access, false);
    return DbResult::Failed;
}

/// The rewrite behind SdbRewriteFile, inside its notification batch.
DbResult Rewrite(MapDatabase& db, FileHandle file, const std::string* newPath, const std::string* description,
                 RecordSetHandle set, int options, const RewriteCallback& callback)
{
    const bool inPlace = newPath == nullptr;
    if (inPlace && !SdbCheckWritable(db, file))
        return DbResult::Failed;
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (slot != nullptr && slot->kind == FileKind::Table)
        return fops::RewriteTable(db, file, newPath, description, TbsHandle{}, set, options, callback);
    if (slot == nullptr || slot->kind != FileKind::Geographic) {
        ErrSet(kErrWrongKind, slot != nullptr ? slot->path : std::string(), ErrArgKind::FileName);
        return DbResult::Failed;
    }
    const std::string text = description != nullptr ? *description : slot->desc.description;
    const std::string coordSys = slot->desc.coordSysName;
    const std::string copyPath = inPlace ? PathTempName(slot->path) : *newPath;

    const std::string path = slot->path;
    // A run cut short while the copy is made leaves it for the next open to remove.
    if (inPlace && DbFailed(DbNoteLeftovers(db, path, LeftoverStage::Before, {copyPath})))
        return DbResult::Failed;
    const FileHandle copy = DbCreateFile(db, copyPath, &text, &coordSys, TbsHandle{}, kOpenNoLayer);
    if (!copy.Valid()) {
        DbEndLeftoverNote(db, path);
        return DbResult::Failed;
    }
    DbResult result = SdbCopyGeoHeader(db, file, copy, &text);
    if (!DbFailed(result) && DbSuspendIndexes(db, copy, false) < 0)
        result = DbResult::Failed;
    if (!DbFailed(result)) {
        const FileLayers layers = LiveLayers(db, file);
        CopyRun run{db, file, copy, set, options, callback, AcceptsDeleted(db, set), 0, 0, {}};
        result = SdbRewriteRun(run, layers, path);
        if (result == DbResult::Ok && set.value == 0 && run.copied != layers.live) {
            ErrSet(kErrCopyShort, slot->path, ErrArgKind::FileName);
            result = DbResult::Failed;
        }
    }
    if (result == DbResult::Ok)
        result = inPlace                             ? EndInPlace(db, file, copy)
                 : (options & kRewriteContinue) != 0 ? EndContinuing(db, file, copy, copyPath, text)
                                                     : EndAsCopy(db, file, copy, copyPath);
    // A copy that failed after it was closed is no copy to keep either (a failed continuation
    // went back to the original).
    if (!inPlace && DbFailed(result) && !DbIsFileOpen(db, copy))
        DbDeleteFiles(db, copyPath);
    if (DbIsFileOpen(db, copy)) {
        // A close that fails (its last writes refused) may leave the family: delete it anyway.
        if (DbFailed(DbCloseFile(db, copy, kCloseDelete)))
            DbDeleteFiles(db, copyPath);
    }
    if (inPlace)
        DbEndLeftoverNote(db, path);
    return result;
}

} // namespace

DbResult SdbRewriteFile(MapDatabase& db, FileHandle file, const std::string* newPath,
                        const std::string* description, RecordSetHandle set, int options,
                        const RewriteCallback& callback)
{
    NotifyBatch batch(db, 0);
    const DbResult result = Rewrite(db, file, newPath, description, set, options, callback);
    fops::NotifyFileLayers(db, file);
    return result;
}

DbResult SdbRewriteWithCallback(MapDatabase& db, FileHandle file, int options,
                                const RewriteCallback& callback)
{
    return SdbRewriteFile(db, file, nullptr, nullptr, kNoRecordSet, options, callback);
}
