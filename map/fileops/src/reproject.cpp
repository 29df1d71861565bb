// Re-projecting geographic files on disk, and converting a feature's coordinates between
// coordinate systems. See reproject.h.
#include "fileops/reproject.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/files.h"
#include "db/notify.h"
#include "db/recedit.h"
#include "db/recordset.h"
#include "db/walk.h"
#include "fileops/replace.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "qel/error.h"
#include "sys/path.h"
#include "sys/progress.h"

#include <array>
#include <cstring>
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

constexpr ErrorCode kErrSameSystem{8303};
constexpr ErrorCode kErrCannotReopen{12497};
constexpr ErrorCode kErrPointFailed{16495};
constexpr ErrorCode kErrBadSystemName{28783};
constexpr ErrorCode kErrNotGeographic{29199};
constexpr ErrorCode kErrSetupFailed{41185};

constexpr int kCoordSysBlock = 1;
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
    GeoFileHandle geo;
    const ProjectionObject& from;
    const ProjectionObject& to;
    int options = 0;
    const RewriteCallback& callback;
    std::int32_t handled = 0;
    bool reported = false;
    ShapeList shape;
};

/// Converts one feature in place; the feature keeps its coordinates when a point fails.
std::int32_t ConvertOne(Conversion& c, FeatureHandle record)
{
    if (ProgUpdate(++c.handled) || ((c.options & kReprojectNoCancelPoll) == 0 && ProgCancelled()))
        return kRunCancelled.value;
    GeoFileEngine& engine = *c.db.geo;
    if (BfGoto(engine, c.geo, LyrHandleRecord(c.db, record).value) < 0 ||
        BfGetShape(engine, c.geo, c.shape) < 0)
        return -1;
    const GeoFieldId labelField = GeoFieldId::Of(c.geo, static_cast<int>(GeoColumn::LabelPos));
    std::array<std::uint8_t, sizeof(MapPoint)> labelBytes{};
    const bool hasLabel = BfGetColumnValue(engine, labelField, labelBytes) >= 0;
    MapPoint label;
    std::memcpy(&label, labelBytes.data(), sizeof label);
    bool converted = SdbConvertShape(c.from, c.shape, c.to);
    if (hasLabel)
        converted = CrdConvertPoint(c.from, label, c.to, label) == 1 && converted;
    if (!converted) {
        if (!c.reported)
            ErrSet(kErrPointFailed, std::int32_t{record.value}, ErrArgKind::Long10);
        c.reported = true;
        return 0;
    }
    if (BfPutShape(engine, c.geo, &c.shape) < 0)
        return -1;
    if (hasLabel) {
        std::memcpy(labelBytes.data(), &label, sizeof label);
        if (BfPutColumnValue(engine, labelField, labelBytes) < 0)
            return -1;
    }
    return c.callback ? c.callback(c.db, record) : 0;
}

std::int32_t ConvertAll(Conversion& c, const std::vector<LayerId>& layers, FileHandle file)
{
    const RecordSetHandle set = DbRecordSetCreate(c.db);
    if (set.value == 0 || DbRecordSetDeleted(c.db, set, kDeletedAccepted) != 0) {
        DbRecordSetFree(c.db, set);
        return -1;
    }
    RecordIterator it;
    std::int32_t result = 0;
    FeatureHandle record = DbWalkByIndex(c.db, IndexId::Of(file, 0), layers, set, it);
    for (; record.Valid() && result == 0; record = DbNextRecord(c.db, it))
        result = ConvertOne(c, record);
    if (result == 0 && record.value != kWalkEnd)
        result = -1;
    DbRecordSetFree(c.db, set);
    return result;
}

/// Stores the system in the file: its descriptor and its definition block.
bool StoreSystem(MapDatabase& db, FileSlot& slot, const ProjectionObject& target)
{
    const auto block = CoordSysEncode(target.def);
    if (BfWriteUserBlock(*db.geo, GeoFileHandle{slot.engine}, kCoordSysBlock, block) < 0)
        return false;
    slot.desc.projection = target;
    slot.desc.coordSysName = target.def.name;
    return true;
}

/// Puts the family back from its backup and reopens it in its slot.
void Restore(MapDatabase& db, FileHandle file, const std::string& path, const std::string& backup,
             std::uint8_t access)
{
    DbCloseFile(db, file, kCloseDelete | kCloseKeepSlot);
    DbRenameFiles(db, backup, path);
    if (DbReopenInSlot(db, path, access, file, kOpenKeepFlagArrays) != file)
        DbCloseFile(db, file, 0);
}

} // namespace

DbResult SdbReprojectFile(MapDatabase& db, FileHandle file, std::string_view systemName, int options,
                          const RewriteCallback& callback)
{
    NotifyBatch batch(db, 0);
    if (!SdbCheckWritable(db, file))
        return DbResult::Failed;
    FileSlot* slot = DbFileSlotGet(db, file);
    if (slot->kind != FileKind::Geographic) {
        ErrSet(kErrNotGeographic, slot->path, ErrArgKind::FileName);
        return DbResult::Failed;
    }
    if ((options & kReprojectSetMap) == 0 && systemName != MapProjection().def.name) {
        ErrSet(kErrBadSystemName, std::string(systemName), ErrArgKind::Text);
        return DbResult::Failed;
    }
    CoordSysDef def;
    if (CrdParseName(systemName, def) != 0) {
        ErrSet(kErrBadSystemName, std::string(systemName), ErrArgKind::Text);
        return DbResult::Failed;
    }
    ProjectionObject target;
    if (CrdSetupProjection(def, target) != 0) {
        ErrSet(kErrSetupFailed, std::string(systemName), ErrArgKind::Text);
        return DbResult::Failed;
    }
    const ProjectionObject source = slot->desc.projection;
    const bool same = CrdSameSystem(source.def, def) == 1;
    if (same && (options & kReprojectSameSystem) == 0) {
        ErrSet(kErrSameSystem, std::string(systemName), ErrArgKind::Text);
        return DbResult::Failed;
    }

    const std::string path = slot->path;
    const std::uint8_t access = slot->access;
    const std::string backup = PathTempName(path);
    if (DbFailed(DbCloseKeepSlot(db, file, kCloseWriteSettings)))
        return DbResult::Failed;
    const bool copied = !DbFailed(DbCopyFiles(db, backup, path, nullptr, nullptr, false));
    if (DbReopenInSlot(db, path, access, file, kOpenKeepFlagArrays) != file) {
        ErrSet(kErrCannotReopen, path, ErrArgKind::FileName);
        if (copied)
            DbDeleteFiles(db, backup);
        return DbResult::Failed;
    }
    if (!copied) {
        return DbResult::Failed;
    }
    if ((options & kReprojectSetMap) != 0)
        MapProjection() = target;

    slot = DbFileSlotGet(db, file);
    std::int32_t result = StoreSystem(db, *slot, target) ? 0 : -1;
    const bool convert =
        !same && source.kind != ProjectionKind::Units && target.kind != ProjectionKind::Units;
    if (result == 0 && convert) {
        const std::vector<LayerId> layers = LayersOf(db, file);
        Conversion c{db, GeoFileHandle{slot->engine}, source, target, options, callback, 0, false, {}};
        result = ProgRunTitled(PathSplit(path).name, DbFileRecordCount(db, file), kReprojectProgress, [&] {
                     return RunResult{layers.empty() ? 0 : ConvertAll(c, layers, file)};
                 }).value;
    }
    if (result == 0 && (BfRebuildIndexes(*db.geo, GeoFileHandle{slot->engine}, kSpatialIndex) < 0 ||
                        DbFailed(DbCommitFile(db, file))))
        result = -1;
    if (result != 0) {
        Restore(db, file, path, backup, access);
        return static_cast<DbResult>(result);
    }
    DbDeleteFiles(db, backup);
    return DbResult::Ok;
}
