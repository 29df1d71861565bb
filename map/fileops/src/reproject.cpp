// Re-projecting geographic files on disk, and converting a feature's coordinates between
// coordinate systems. See reproject.h.
#include "fileops/reproject.h"

#include "bfnew/gfengine.h"
#include "convert.h"
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/notify.h"
#include "db/recedit.h"
#include "db/recordset.h"
#include "db/unfinished.h"
#include "db/walk.h"
#include "fileops/replace.h"
#include "fileops_codes.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "progressstep.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "sys/syserror.h"
#include "tablework.h"

#include <array>
#include <cstring>
#include <functional>
#include <messages/fileops.h>
#include <optional>
#include <vector>

bool SdbConvertShape(const ProjectionObject& from, ShapeList& shape, const ProjectionObject& to)
{
    bool all = true;
    for (const ShapePart& part : ShapeParts(shape)) {
        const auto first = static_cast<std::size_t>(part.points.data() - shape.cells.data());
        for (std::size_t i = first; i < first + part.points.size(); ++i) {
            MapPoint converted;
            all = CrdConvertPoint(from, shape.cells[i], to, converted) == 1 && all;
            shape.cells[i] = converted;
        }
    }
    return all;
}

namespace {

/// What a successful conversion calls to show the map's full extent in every view.
std::function<void()>& ViewsZoom()
{
    static std::function<void()> zoom;
    return zoom;
}

constexpr ErrorCode kErrSameSystem{8303};

constexpr int kCoordSysBlock = 1;
constexpr int kRebuildEverything = 3;
constexpr int kSpatialIndex = 1;
constexpr ProgFlags kReprojectProgress = ProgFlags::Bar | ProgFlags::Cancellable;

std::vector<LayerId> LayersOf(MapDatabase& db, FileHandle file)
{
    std::vector<LayerId> layers;
    for (std::int16_t id = 0; id < kTemplateRegion.value; ++id)
        if (LyrIsValid(db, LayerId{id}) == 1 && LyrGetFileNo(db, LayerId{id}) == file.value)
            layers.push_back(LayerId{id});
    return layers;
}

/// The state of one conversion.
struct Conversion
{
    MapDatabase& db;
    FileHandle file;
    const ProjectionObject& from;
    const ProjectionObject& to;
    int options = 0;
    const RewriteCallback& callback;
    std::int32_t handled = 0;
    bool reported = false;
    ShapeList shape;
    double oldScale = 1; // a point table's coordinate scale in its own system and in the new one
    double newScale = 1;
};

/// Converts the point of a point table's row, deleted or not.
fops::Converted ConvertRow(Conversion& c, const FileSlot& slot, std::int32_t row)
{
    if (fops::GotoRow(slot, row) < 0)
        return fops::Converted::Failed;
    return fops::ConvertTablePoint(slot, c.from, c.oldScale, c.to, c.newScale);
}

/// Converts one feature, or a point table's row, in place and runs the caller's work after it; the
/// record keeps its coordinates when a point fails (the first such record is reported), and the
/// walk goes on.
std::int32_t SdbReprojectRecord(Conversion& c, FeatureHandle record)
{
    FileSlot& slot = *DbFileSlotGet(c.db, c.file);
    const fops::Converted done =
        slot.kind == FileKind::Geographic
            ? fops::ConvertFeature(c.db, slot, LyrHandleRecord(c.db, record).value, c.from, c.to, c.shape)
            : ConvertRow(c, slot, LyrHandleRecord(c.db, record).value);
    if (done == fops::Converted::Failed)
        return -1;
    if (done == fops::Converted::PointLost) {
        if (!c.reported)
            ErrSet(kErrPointFailed, std::int32_t{record.value}, ErrArgKind::Long10);
        c.reported = true;
        return 0;
    }
    return c.callback ? c.callback(c.db, record) : 0;
}

/// The per-record step of the conversion under the progress dialog: the progress, Cancel unless
/// not polled, then the record's conversion.
std::int32_t SPROJLOCATECB(Conversion& c, FeatureHandle record)
{
    if (fops::StepCancelled(++c.handled, (c.options & kReprojectNoCancelPoll) != 0))
        return kRunCancelled.value;
    return SdbReprojectRecord(c, record);
}

std::int32_t ConvertAll(Conversion& c, const std::vector<LayerId>& layers, FileHandle file)
{
    const RecordSetHandle set = DbRecordSetCreate(c.db);
    if (set.value == 0 || DbRecordSetDeleted(c.db, set, kDeletedAccepted) != 0) {
        DbRecordSetFree(c.db, set);
        return -1;
    }
    std::int32_t result = 0;
    if (DbGetFileKind(c.db, file) == FileKind::Table) {
        // Every row in record order, deleted ones included.
        const FileSlot& slot = *DbFileSlotGet(c.db, file);
        const fops::RecordOrder order(slot);
        const std::int32_t rows = fops::RowCount(slot);
        for (std::int32_t row = 0; row < rows && result == 0; ++row)
            result = SPROJLOCATECB(c, LyrPackHandle(c.db, layers.front(), RecordNumber{row}));
        DbRecordSetFree(c.db, set);
        return rows < 0 ? -1 : result;
    }
    RecordIterator it;
    FeatureHandle record = DbWalkByIndex(c.db, IndexId::Of(file, 0), layers, set, it);
    for (; record.Valid() && result == 0; record = DbNextRecord(c.db, it))
        result = SPROJLOCATECB(c, record);
    if (result == 0 && record.value != kWalkEnd)
        result = -1;
    DbRecordSetFree(c.db, set);
    return result;
}

/// Stores the system in the file: its descriptor and its definition block, or a point table's
/// system name, whose coordinate scale then follows the new system.
bool StoreSystem(MapDatabase& db, FileSlot& slot, const ProjectionObject& target)
{
    if (slot.kind == FileKind::Table) {
        if (DbSetFileProp(db, slot.Handle(), FileAttribute::CoordSysName, std::string_view(target.def.name)) <
            0)
            return false;
        slot.desc.projection = target;
        return IdxCheckPointTable(db, slot) == 0;
    }
    const auto block = CoordSysEncode(target.def);
    if (BfWriteUserBlock(*db.geo, GeoFileHandle{slot.engine}, kCoordSysBlock, block) < 0)
        return false;
    slot.desc.projection = target;
    slot.desc.coordSysName = target.def.name;
    return true;
}

/// Rebuilds the indexes of a converted file: a geographic file's spatial index, every index of a
/// point table (its spatial index then holds the new system).
DbResult RebuildIndexes(MapDatabase& db, FileHandle file)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (slot->kind == FileKind::Table)
        return DbRebuildIndexes(db, file, kRebuildEverything) == 0 ? DbResult::Ok : DbResult::Failed;
    return BfRebuildIndexes(*db.geo, GeoFileHandle{slot->engine}, kSpatialIndex) < 0 ? DbResult::Failed
                                                                                     : DbResult::Ok;
}

/// The system a file is re-projected to, once the request is checked.
struct Target
{
    ProjectionObject system;
    bool same = false; // the file is in that system already
};

/// Checks that the file can be re-projected to the named system and sets it up. Sets the error and
/// returns nothing when the file is read-only or not geographic, when the name is not the map's
/// system (unless the map follows), cannot be read or set up, or names the file's own system
/// without kReprojectSameSystem.
std::optional<Target> CheckTarget(MapDatabase& db, FileHandle file, std::string_view systemName, int options)
{
    if (!SdbCheckWritable(db, file))
        return std::nullopt;
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (slot->kind != FileKind::Geographic && !slot->IsPointTable()) {
        ErrSet(kErrFilesDiffer, slot->path, ErrArgKind::FileName);
        return std::nullopt;
    }
    if ((options & kReprojectSetMap) == 0 && StrCollateCmp(systemName, MapProjection().def.name) != 0) {
        ErrSet(kErrItemNotUsable, MsgText(kMsgNotMapSystem), ErrArgKind::Text);
        return std::nullopt;
    }
    CoordSysDef def;
    if (CrdParseName(systemName, def) != 0) {
        ErrSet(kErrItemNotUsable, std::string(systemName), ErrArgKind::Text);
        return std::nullopt;
    }
    Target target;
    if (CrdSetupProjection(def, target.system) != 0) {
        ErrSet(kErrStoppedNoResources, MsgText(kMsgTargetSystemSetup), ErrArgKind::Text);
        return std::nullopt;
    }
    target.same = CrdSameSystem(slot->desc.projection.def, def) == 1;
    if (target.same && (options & kReprojectSameSystem) == 0) {
        ErrSet(kErrSameSystem, MsgText(kMsgAlreadyInSystem), ErrArgKind::Text);
        return std::nullopt;
    }
    return target;
}

/// Copies the file's family to the backup, with the file closed meanwhile, and begins the record
/// of an unfinished change that names the backup. Fails with no record left behind; the file is
/// open in its slot again unless it could not be reopened.
bool MakeBackup(MapDatabase& db, FileHandle file, const std::string& path, std::uint8_t access,
                const std::string& backup)
{
    // A run cut short while the backup is made leaves it for the next open to remove.
    if (DbFailed(DbNoteLeftovers(db, path, LeftoverStage::Before, {backup})))
        return false;
    if (DbFailed(DbCloseKeepSlot(db, file, kCloseWriteSettings))) {
        DbEndUnfinished(db, path);
        return false;
    }
    const bool copied = !DbFailed(DbCopyFiles(db, backup, path, nullptr, nullptr, false));
    if (DbReopenInSlot(db, path, access, file, kOpenKeepFlagArrays) != file) {
        ErrSet(kErrCannotCreate, path, ErrArgKind::FileName);
        DbFinishUnfinished(db, path, {backup});
        return false;
    }
    if (!copied) {
        DbFinishUnfinished(db, path, {backup});
        return false;
    }
    // The file changes in place from here: a run cut short finds the backup at the next open.
    if (DbFailed(DbBeginUnfinished(db, path, backup))) {
        DbFinishUnfinished(db, path, {backup});
        return false;
    }
    return true;
}

/// Converts every record of the layers under the progress dialog, whose line names the file.
std::int32_t SdbSaveReprojectedRun(Conversion& c, const std::vector<LayerId>& layers, std::int32_t records,
                                   const std::string& path)
{
    return ProgRunTitled(fops::ProgressText(kMsgReprojectProgress, path), records, kReprojectProgress,
                         [&] { return RunResult{layers.empty() ? 0 : ConvertAll(c, layers, c.file)}; })
        .value;
}

/// The conversion worker: stores the new system in the file, converts its features under the
/// progress dialog (unless either system is plain units or the two are the same), rebuilds its
/// indexes and commits it. Returns 0, or the failure or cancellation that stopped it with the file
/// half changed.
std::int32_t SdbSaveReprojected(MapDatabase& db, FileHandle file, const ProjectionObject& source,
                                const Target& target, const std::string& path, int options,
                                const RewriteCallback& callback)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    const double oldScale = slot->coordScale;
    std::int32_t result = StoreSystem(db, *slot, target.system) ? 0 : -1;
    if (result != 0)
        ErrSet(kErrFileOperationStopped, MsgText(kMsgSystemNotStored), ErrArgKind::Text);
    const bool convert =
        !target.same && source.kind != ProjectionKind::Units && target.system.kind != ProjectionKind::Units;
    if (result == 0 && convert) {
        const std::vector<LayerId> layers = LayersOf(db, file);
        Conversion c{db, file,  source, target.system, options,         callback,
                     0,  false, {},     oldScale,      slot->coordScale};
        const std::int32_t records =
            slot->kind == FileKind::Table ? fops::RowCount(*slot) : DbFileRecordCount(db, file);
        result = SdbSaveReprojectedRun(c, layers, records, path);
    }
    if (result == 0 && DbFailed(RebuildIndexes(db, file)))
        result = -1;
    if (result == 0 && DbFailed(DbCommitFile(db, file)))
        result = -1;
    return result;
}

/// Puts a file that failed to convert back from its backup and reopens it in its slot, with what
/// the slot held of its system before (a reopen in the kept slot does not read a table's again).
/// The record of the change stays while a backup that could not be put back is there.
void RestoreFailed(MapDatabase& db, FileHandle file, const std::string& path, const std::string& backup,
                   std::uint8_t access, const FileSlot& before)
{
    if (DbIsFileOpen(db, file))
        DbCloseFile(db, file, kCloseDelete | kCloseKeepSlot);
    DbDeleteFiles(db, path); // what a failed close left behind
    DbRenameFiles(db, backup, path);
    if (DbReopenInSlot(db, path, access, file, kOpenKeepFlagArrays) != file)
        DbCloseFile(db, file, 0);
    if (FileSlot* restored = DbFileSlotGet(db, file); restored && restored->kind == FileKind::Table) {
        restored->desc = before.desc;
        restored->coordScale = before.coordScale;
        restored->xColumn = before.xColumn;
        restored->yColumn = before.yColumn;
    }
    if (!PathIsFile(backup))
        DbEndUnfinished(db, path);
}

} // namespace

DbResult SdbReprojectFile(MapDatabase& db, FileHandle file, std::string_view systemName, int options,
                          const RewriteCallback& callback)
{
    NotifyBatch batch(db, 0);
    const std::optional<Target> target = CheckTarget(db, file, systemName, options);
    if (!target)
        return DbResult::Failed;
    FileSlot* slot = DbFileSlotGet(db, file);
    const ProjectionObject source = slot->desc.projection;
    const std::string path = slot->path;
    const std::uint8_t access = slot->access;
    const std::string backup = PathTempName(path);
    if (!MakeBackup(db, file, path, access, backup))
        return DbResult::Failed;
    if ((options & kReprojectSetMap) != 0)
        MapProjection() = target->system;

    slot = DbFileSlotGet(db, file);
    // A point table's scale follows from its columns and its own system, whatever its last commit left.
    if (slot->kind == FileKind::Table)
        IdxCheckPointTable(db, *slot);
    const FileSlot before = *slot;
    if (const std::int32_t result = SdbSaveReprojected(db, file, source, *target, path, options, callback);
        result != 0) {
        RestoreFailed(db, file, path, backup, access, before);
        return static_cast<DbResult>(result);
    }
    // The backup is only a leftover from here, so that no run cut short puts a half deleted one back.
    DbFinishUnfinished(db, path, {backup});
    // The views still hold extents of the file's old system.
    if (ViewsZoom())
        ViewsZoom()();
    return DbResult::Ok;
}

void SdbInstallViewsZoom(std::function<void()> zoom)
{
    ViewsZoom() = std::move(zoom);
}

void SdbInstallReprojectHook(MapDatabase& db)
{
    db.reproject = [](MapDatabase& d, FileHandle file, std::string_view system) {
        return SdbReprojectFile(d, file, system, 0, {});
    };
}
