// Merging files into an open target. See merge.h.
#include "fileops/merge.h"

#include "bfnew/gfengine.h"
#include "convert.h"
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/keys.h"
#include "db/notify.h"
#include "db/recedit.h"
#include "db/tablepoint.h"
#include "db/unfinished.h"
#include "dbf/navigate.h"
#include "fileops/replace.h"
#include "fileops/restructure.h"
#include "fileops_codes.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "notices.h"
#include "progressstep.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "sys/syserror.h"
#include "tablework.h"

#include <array>
#include <messages/fileops.h>
#include <messages/records.h>
#include <optional>
#include <unordered_map>

namespace {

constexpr ErrorCode kErrNotFinished{13020};
constexpr ErrorCode kErrSourceNotTable{45171};
constexpr ErrorCode kErrNoPath{45281};
constexpr ErrorCode kErrWrongFamily{45583};
constexpr ErrorCode kErrEmptyList{45765};

constexpr ProgFlags kMergeProgress = ProgFlags::Bar | ProgFlags::Cancellable;
constexpr int kRebuildEverything = 3;

enum class Mode
{
    Fill,
    Sum,
    Replace,
    Reject,
    Append,
};

/// The modes by their bits, in the order in which they are tested.
struct ModeBit
{
    int bit;
    Mode mode;
    bool tables;     // a table target takes it
    bool geographic; // a geographic target takes it
};
constexpr ModeBit kModes[] = {
    {kMergeFill, Mode::Fill, true, false},      {kMergeSum, Mode::Sum, true, false},
    {kMergeReplace, Mode::Replace, true, true}, {kMergeReject, Mode::Reject, true, true},
    {kMergeAppend, Mode::Append, true, true},
};

std::optional<Mode> ModeOf(int options, bool table)
{
    for (const ModeBit& m : kModes)
        if ((options & m.bit) != 0 && (table ? m.tables : m.geographic))
            return m.mode;
    return std::nullopt;
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

/// The keys of the target's live records, each with its first record; records added by the merge
/// come in as they are made, so matches and new keys see them too.
class TargetKeys
{
public:
    std::optional<std::int32_t> Find(const std::string& key) const
    {
        const auto it = keys_.find(key);
        return it == keys_.end() ? std::nullopt : std::optional(it->second);
    }
    void Add(const std::string& key, std::int32_t record)
    {
        if (!key.empty())
            keys_.emplace(key, record);
    }
    bool Free(const std::string& key) const { return keys_.count(key) == 0; }

private:
    std::unordered_map<std::string, std::int32_t> keys_;
};

/// The source's system when it differs from the target's.
struct Systems
{
    bool differ = false;
    ProjectionObject from;
    ProjectionObject to;
};

/// One source's merge.
struct Merge
{
    MapDatabase& db;
    FileHandle source;
    FileHandle target;
    Mode mode;
    int options = 0;
    const RewriteCallback& callback;
    Systems systems;
    TargetKeys keys;
    std::vector<fops::ColumnPair> pairs; // tables: the columns that travel
    bool points = false;                 // point table into point table: the point travels as a point
    LayerId targetLayer;                 // a table target's layer
    int keyWidth = kGeoKeyWidth;
    std::int32_t handled = 0;
    ShapeList shape;

    FileSlot& Source() const { return *DbFileSlotGet(db, source); }
    FileSlot& Target() const { return *DbFileSlotGet(db, target); }
    GeoFileHandle SourceGeo() const { return GeoFileHandle{Source().engine}; }
    GeoFileHandle TargetGeo() const { return GeoFileHandle{Target().engine}; }
};

// Keys.

/// A key of the width that no live target record holds: the key itself when free, else the key
/// with a numeric suffix; a blank key becomes one made from the user name. Nothing (error pending)
/// when none fits.
std::optional<std::string> FreeKey(const Merge& m, std::string key)
{
    const KeyIsFree free = [&](const std::string& candidate) { return m.keys.Free(candidate); };
    if (key.empty())
        return RecGenerateKey(DbKeyBase(),
                              m.Target().kind == FileKind::Table ? fops::RowCount(m.Target()) : 0, m.keyWidth,
                              free);
    key = key.substr(0, static_cast<std::size_t>(m.keyWidth));
    if (free(key))
        return key;
    const std::string separator = MsgText(kMsgKeySeparator);
    return RecKeySuffix(key, separator.empty() ? '-' : separator[0], m.keyWidth, free);
}

/// The key that an appended copy of a record with a taken key gets: the merge prefix and the key,
/// made unique.
std::optional<std::string> RenamedKey(const Merge& m, const std::string& key)
{
    return FreeKey(m, MsgText(kMsgMergeKeyPrefix) + key);
}

/// The key of a geographic record and whether it is live; false when it cannot be read.
bool ReadGeoRecord(MapDatabase& db, GeoFileHandle geo, std::int32_t record, std::string& key, bool& live)
{
    GeoFileEngine& engine = *db.geo;
    std::array<std::uint8_t, 2> deleted{};
    if (BfGoto(engine, geo, record) < 0 ||
        BfGetColumnValue(engine, GeoFieldId::Of(geo, static_cast<int>(GeoColumn::Deleted)), deleted) < 0 ||
        BfGetColumnText(engine, GeoFieldId::Of(geo, static_cast<int>(GeoColumn::Id)), key) < 0)
        return false;
    live = deleted[0] == 0;
    key = Trimmed(key);
    return true;
}

std::int32_t GeoRecords(MapDatabase& db, GeoFileHandle geo)
{
    std::int32_t total = 0;
    std::int32_t deleted = 0;
    return BfRecordCounts(*db.geo, geo, LayerId{}, total, deleted) < 0 ? -1 : total;
}

bool LoadTargetKeys(Merge& m)
{
    if (m.Target().kind == FileKind::Geographic) {
        const std::int32_t records = GeoRecords(m.db, m.TargetGeo());
        for (std::int32_t r = 0; r < records; ++r) {
            std::string key;
            bool live = false;
            if (!ReadGeoRecord(m.db, m.TargetGeo(), r, key, live))
                return false;
            if (live)
                m.keys.Add(key, r);
        }
        return records >= 0;
    }
    const fops::RecordOrder order(m.Target());
    const std::int32_t rows = fops::RowCount(m.Target());
    for (std::int32_t r = 0; r < rows; ++r) {
        const int live = fops::GotoRow(m.Target(), r);
        if (live < 0)
            return false;
        if (live == 1)
            m.keys.Add(fops::RowKey(m.Target()), r);
    }
    return rows >= 0;
}

/// Runs the caller's work for a merged record.
std::int32_t AfterMerged(Merge& m, FeatureHandle merged)
{
    return m.callback ? m.callback(m.db, merged) : 0;
}

// Geographic files.

std::int32_t ConvertGeo(Merge& m, std::int32_t record)
{
    if (!m.systems.differ)
        return 0;
    switch (fops::ConvertFeature(m.db, m.Target(), record, m.systems.from, m.systems.to, m.shape)) {
    case fops::Converted::Done:
        return 0;
    case fops::Converted::PointLost: {
        const LayerId layer = BfRecordLayer(*m.db.geo, m.TargetGeo(), record);
        ErrSet(kErrPointFailed, std::int32_t{LyrPackHandle(m.db, layer, RecordNumber{record}).value},
               ErrArgKind::Long10);
        return -1;
    }
    case fops::Converted::Failed:
        break;
    }
    return -1;
}

std::int32_t MergeGeoRecord(Merge& m, std::int32_t record)
{
    std::string key;
    bool live = false;
    if (!ReadGeoRecord(m.db, m.SourceGeo(), record, key, live))
        return -1;
    if (!live)
        return 0;
    const std::optional<std::int32_t> match = key.empty() ? std::nullopt : m.keys.Find(key);
    GeoFileEngine& engine = *m.db.geo;
    std::int32_t merged = -1;
    if (match && m.mode == Mode::Reject)
        return 0;
    if (match && m.mode == Mode::Replace) {
        merged = BfCopyFeatureTo(engine, m.SourceGeo(), m.TargetGeo(), record, nullptr, LayerId{}, &m.shape,
                                 *match);
    } else {
        std::optional<std::string> newKey;
        if (match) {
            newKey = RenamedKey(m, key);
            if (!newKey)
                return -1;
        }
        merged = BfCopyFeatureAppend(engine, m.SourceGeo(), m.TargetGeo(), record,
                                     newKey ? &*newKey : nullptr, LayerId{}, &m.shape);
        if (merged >= 0)
            m.keys.Add(newKey ? *newKey : key, merged);
    }
    if (merged < 0 || ConvertGeo(m, merged) != 0)
        return -1;
    const LayerId layer = BfRecordLayer(engine, m.TargetGeo(), merged);
    return AfterMerged(m, LyrPackHandle(m.db, layer, RecordNumber{merged}));
}

// Tables.

bool IsPointColumn(const FileSlot& slot, FieldId column)
{
    return slot.IsPointTable() && (column == slot.xColumn || column == slot.yColumn);
}

/// Copies the source row's point into the target's current row: read with the source's scale,
/// converted when the systems differ, written with the target's scale. A blank point is left.
std::int32_t CopyPoint(Merge& m)
{
    const TablePoint at = RecReadTablePoint(m.Source());
    if (at.result < 0)
        return -1;
    if (at.result == 0)
        return 0;
    MapPoint point = at.point;
    if (m.systems.differ && CrdConvertPoint(m.systems.from, at.point, m.systems.to, point) != 1) {
        ErrSet(kErrPointFailed, std::int32_t{fops::Table(m.Target()).value}, ErrArgKind::Long10);
        return -1;
    }
    return RecWriteTablePoint(m.Target(), point) ? 0 : -1;
}

bool CopyValue(const fops::ColumnPair& pair)
{
    DbfValue value;
    return fops::ReadAs(pair.source, pair.kind, value) && DbfPutValue(pair.target, value) == 1;
}

/// Appends the source row under the key (a blank one generated): the new row, or -1.
std::int32_t AppendRow(Merge& m, const std::string& key)
{
    FileSlot& target = m.Target();
    std::string written = key;
    if (target.keyColumn.Valid()) {
        const std::optional<std::string> made = key.empty() ? FreeKey(m, key) : std::optional(key);
        if (!made)
            return -1;
        written = *made;
    }
    const std::int32_t row = DbfAppendBlank(fops::Table(target));
    if (row < 0 || (target.keyColumn.Valid() && DbfPutFieldText(target.keyColumn, written) != 1))
        return -1;
    for (const fops::ColumnPair& pair : m.pairs)
        if (pair.target != target.keyColumn && !CopyValue(pair))
            return -1;
    if (m.points && CopyPoint(m) != 0)
        return -1;
    m.keys.Add(written, row);
    return row;
}

/// Fill: each blank value of the matched row takes the source's; the point only when the target's
/// is not a located point and the source's is.
std::int32_t FillRow(Merge& m)
{
    for (const fops::ColumnPair& pair : m.pairs) {
        DbfValue value;
        if (!fops::ReadAs(pair.target, pair.kind, value))
            return -1;
        if (fops::IsBlank(pair.kind, value) && !CopyValue(pair))
            return -1;
    }
    if (m.points && RecReadTablePoint(m.Target()).result != 1 && RecReadTablePoint(m.Source()).result == 1)
        return CopyPoint(m);
    return 0;
}

/// Sum: each numeric column of the matched row (not a coordinate) takes the sum of both values;
/// a blank on either side leaves it.
std::int32_t SumRow(Merge& m)
{
    for (const fops::ColumnPair& pair : m.pairs) {
        if (pair.kind != DbfKind::kNumber || IsPointColumn(m.Target(), pair.target))
            continue;
        DbfValue target;
        DbfValue source;
        if (!fops::ReadAs(pair.target, pair.kind, target) || !fops::ReadAs(pair.source, pair.kind, source))
            return -1;
        if (fops::IsBlank(pair.kind, target) || fops::IsBlank(pair.kind, source))
            continue;
        target.number += source.number;
        if (DbfPutValue(pair.target, target) != 1)
            return -1;
    }
    return 0;
}

/// Replace: each non-blank source value overwrites the matched row's; a located source point too.
std::int32_t ReplaceRow(Merge& m)
{
    for (const fops::ColumnPair& pair : m.pairs) {
        DbfValue value;
        if (!fops::ReadAs(pair.source, pair.kind, value))
            return -1;
        if (!fops::IsBlank(pair.kind, value) && DbfPutValue(pair.target, value) != 1)
            return -1;
    }
    return m.points ? CopyPoint(m) : 0;
}

std::int32_t MergeTableRow(Merge& m, std::int32_t row)
{
    const int live = fops::GotoRow(m.Source(), row);
    if (live <= 0)
        return live; // a deleted row is never merged
    const std::string key = fops::RowKey(m.Source());
    const std::optional<std::int32_t> match = key.empty() ? std::nullopt : m.keys.Find(key);
    std::int32_t merged = -1;
    if (!match) {
        merged = AppendRow(m, key);
    } else if (m.mode == Mode::Reject) {
        return 0;
    } else if (m.mode == Mode::Append) {
        const std::optional<std::string> renamed = RenamedKey(m, key);
        merged = renamed ? AppendRow(m, *renamed) : -1;
    } else {
        merged = *match;
        if (fops::GotoRow(m.Target(), merged) < 0)
            return -1;
        const std::int32_t done = m.mode == Mode::Fill  ? FillRow(m)
                                  : m.mode == Mode::Sum ? SumRow(m)
                                                        : ReplaceRow(m);
        if (done != 0)
            return -1;
    }
    if (merged < 0)
        return -1;
    return AfterMerged(m, LyrPackHandle(m.db, m.targetLayer, RecordNumber{merged}));
}

/// Merges every record of the source; 0, 32769 for Cancel, else a failure.
std::int32_t MergeRecords(Merge& m)
{
    const bool table = m.Source().kind == FileKind::Table;
    std::optional<fops::RecordOrder> sourceOrder;
    std::optional<fops::RecordOrder> targetOrder;
    if (table) {
        sourceOrder.emplace(m.Source());
        targetOrder.emplace(m.Target());
    }
    const std::int32_t records = table ? fops::RowCount(m.Source()) : GeoRecords(m.db, m.SourceGeo());
    if (records < 0)
        return -1;
    for (std::int32_t r = 0; r < records; ++r) {
        if (fops::StepCancelled(++m.handled, (m.options & kMergeNoCancelPoll) != 0))
            return kRunCancelled.value;
        const std::int32_t result = table ? MergeTableRow(m, r) : MergeGeoRecord(m, r);
        if (result != 0)
            return result;
    }
    return 0;
}

// One source.

/// Opens a source read-only for a merge, finished and with its indexes, converted by nobody but
/// the merge. The handle, or none (the source closed again).
FileHandle OpenSource(MapDatabase& db, const std::string& path)
{
    const FileHandle source = DbOpenFile(db, path, 0);
    if (!source.Valid())
        return source;
    FileProp state;
    if (DbGetFileProp(db, source, FileAttribute::StateBits, state, 2) < 0 ||
        (state.number & (kStateUnfinished | kStateIndexStale)) != 0) {
        ErrSet(kErrNotFinished, path, ErrArgKind::FileName);
        DbCloseFile(db, source, 0);
        return {};
    }
    DbSetFileProp(db, source, FileAttribute::NoReproject, 0);
    if (DbFailed(DbCommitFile(db, source))) {
        ErrSet(kErrCannotCreate, path, ErrArgKind::FileName);
        DbCloseFile(db, source, 0);
        return {};
    }
    return source;
}

bool SameFamily(MapDatabase& db, const FileSlot& target, const std::string& path)
{
    return DbKindFromPath(db, path) == target.kind;
}

/// Prepares the merge of an open source: the column pairs of tables and the systems.
bool Prepare(Merge& m)
{
    FileSlot& source = m.Source();
    FileSlot& target = m.Target();
    if (target.kind == FileKind::Table) {
        m.points = source.IsPointTable() && target.IsPointTable();
        // Each table's coordinate scale follows from its own columns and system, whatever state
        // its last commit left.
        if (m.points && (IdxCheckPointTable(m.db, source) != 0 || IdxCheckPointTable(m.db, target) != 0))
            m.points = false;
        for (const fops::ColumnPair& pair : fops::PairColumns(source, target))
            if (!m.points || !IsPointColumn(target, pair.target))
                m.pairs.push_back(pair);
        if (m.pairs.empty() && !m.points) {
            ErrSet(kErrNoPairs, MsgText(kMsgNoColumnPairs), ErrArgKind::Text);
            return false;
        }
        m.targetLayer = LyrFileLayer(m.db, m.target.value);
        const ExtFieldDesc* key = target.keyColumn.Valid() ? DbfFieldInfo(target.keyColumn) : nullptr;
        m.keyWidth = key ? key->width : kGeoKeyWidth;
    }
    const bool located = target.kind == FileKind::Geographic || m.points;
    if (located && CrdSameSystem(source.desc.projection.def, target.desc.projection.def) != 1)
        m.systems = Systems{true, source.desc.projection, target.desc.projection};
    return LoadTargetKeys(m);
}

/// Puts the target back from its backup and reopens it in its slot.
void RestoreTarget(MapDatabase& db, FileHandle target, const std::string& path, const std::string& backup,
                   std::uint8_t access)
{
    if (DbIsFileOpen(db, target))
        DbCloseFile(db, target, kCloseDelete | kCloseKeepSlot);
    DbDeleteFiles(db, path); // what a failed close left behind
    DbRenameFiles(db, backup, path);
    if (DbReopenInSlot(db, path, access, target, kOpenReadSettings) != target)
        DbCloseFile(db, target, 0);
}

DbResult SdbMergeWorker(MapDatabase& db, const std::string& sourcePath, FileHandle target,
                        const std::string& backup, Mode mode, int options, const RewriteCallback& callback);

/// Merges one source into the target under the progress dialog.
DbResult SdbMergeRun(MapDatabase& db, const std::string& sourcePath, FileHandle target,
                     const std::string& backup, Mode mode, int options, const RewriteCallback& callback)
{
    const FileSlot* slot = DbFileSlotGet(db, target);
    const std::string path = slot->path;
    const std::uint8_t access = slot->access;
    if (!SameFamily(db, *slot, sourcePath)) {
        ErrSet(kErrWrongFamily, sourcePath, ErrArgKind::FileName);
        return DbResult::Failed;
    }
    // A run cut short while the backup is made leaves it for the next open to remove.
    if (DbFailed(DbNoteLeftovers(db, path, LeftoverStage::Before, {backup})))
        return DbResult::Failed;
    if (DbFailed(DbCloseKeepSlot(db, target, kCloseWriteSettings))) {
        DbEndUnfinished(db, path);
        return DbResult::Failed;
    }
    const bool copied = !DbFailed(DbCopyFiles(db, backup, path, nullptr, nullptr, false));
    if (DbReopenInSlot(db, path, access, target, kOpenReadSettings) != target) {
        ErrSet(kErrCannotCreate, path, ErrArgKind::FileName);
        DbFinishUnfinished(db, path, {backup});
        return DbResult::Failed;
    }
    if (!copied) {
        DbFinishUnfinished(db, path, {backup});
        return DbResult::Failed;
    }
    // The target changes in place from here: a run cut short finds the backup at the next open.
    if (DbFailed(DbBeginUnfinished(db, path, backup))) {
        DbFinishUnfinished(db, path, {backup});
        return DbResult::Failed;
    }
    const DbResult result = SdbMergeWorker(db, sourcePath, target, backup, mode, options, callback);
    // After a merge the record goes before the backup, so that no run cut short leaves a half
    // deleted backup behind it; after a failure it stays while a backup that could not be put back
    // is there, for the next open to put it back.
    if (result == DbResult::Ok) {
        DbFinishUnfinished(db, path, {backup});
    } else if (!PathIsFile(backup)) {
        DbEndUnfinished(db, path);
    }
    return result;
}

/// The merge of one source into the target, which has its backup beside it: the backup is put back
/// when the merge fails and deleted when it is not needed; after a merge that worked it is left to
/// the caller.
DbResult SdbMergeWorker(MapDatabase& db, const std::string& sourcePath, FileHandle target,
                        const std::string& backup, Mode mode, int options, const RewriteCallback& callback)
{
    const std::string path = DbFileSlotGet(db, target)->path;
    const std::uint8_t access = DbFileSlotGet(db, target)->access;
    const FileHandle source = OpenSource(db, sourcePath);
    if (source.Valid() && DbGetFileKind(db, target) == FileKind::Table &&
        DbGetFileKind(db, source) != FileKind::Table) {
        ErrSet(kErrSourceNotTable, sourcePath, ErrArgKind::FileName);
        DbCloseFile(db, source, 0);
        DbFinishUnfinished(db, path, {backup});
        return DbResult::Failed;
    }
    if (!source.Valid()) {
        DbFinishUnfinished(db, path, {backup}); // the target is as it was
        return DbResult::Failed;
    }
    Merge m{db, source, target, mode, options, callback, {}, {}, {}, false, {}, kGeoKeyWidth, 0, {}};
    std::int32_t result = Prepare(m) ? 0 : -1;
    if (result == 0 && DbSuspendIndexes(db, target, false) < 0)
        result = -1;
    if (result == 0) {
        const std::int32_t total = DbGetFileKind(db, source) == FileKind::Table
                                       ? fops::RowCount(m.Source())
                                       : GeoRecords(db, m.SourceGeo());
        result = ProgRunTitled(fops::ProgressText(kMsgMergeProgress, sourcePath), total, kMergeProgress, [&] {
                     return RunResult{MergeRecords(m)};
                 }).value;
    }
    if (result == 0 && DbRebuildIndexes(db, target, kRebuildEverything) != 0)
        result = -1;
    // The source was only read: a close that fails loses nothing of it, and is no failure of the merge.
    const ErrorCode before = ErrCodeFull();
    if (DbFailed(DbCloseFile(db, source, 0)))
        ErrForgetSince(before);
    if (result == 0) {
        // A target whose last writes failed at its close is not trusted: the backup goes back.
        const bool closed = !DbFailed(DbCloseKeepSlot(db, target, 0));
        if (closed && DbReopenInSlot(db, path, access, target) == target)
            return DbResult::Ok;
        ErrSet(kErrCannotCreate, path, ErrArgKind::FileName);
        if (!closed) {
            RestoreTarget(db, target, path, backup, access);
            return DbResult::Failed;
        }
        if (DbIsFileOpen(db, target))
            DbCloseFile(db, target, 0);
        DbFinishUnfinished(db, path, {backup}); // the merged target was closed whole
        return DbResult::Failed;
    }
    RestoreTarget(db, target, path, backup, access);
    return result == kRunCancelled.value ? DbResult::Cancelled : DbResult::Failed;
}

/// Restructures a table target first when the given structure needs it rebuilt.
DbResult ApplyStructure(MapDatabase& db, FileHandle target, TbsHandle structure)
{
    if (!structure || DbGetFileKind(db, target) != FileKind::Table)
        return DbResult::Ok;
    const TbsGuard loaded(SdbTableStructure(db, target));
    std::uint32_t differences = 0;
    if (!loaded.get() || TbsCompare(structure, loaded.get(), differences) != 0)
        return DbResult::Failed;
    if ((differences & kTbsRebuild) == 0)
        return DbResult::Ok;
    // The merge tells of the target's layers once at its end; of the restructure only its link.
    const fops::LinkNoticesOnly quiet(db);
    return SdbRestructureFile(db, target, structure, 0, {});
}

/// The merge behind SdbMergeFiles, inside its notification batch.
DbResult MergeAll(MapDatabase& db, DlgListHandle sources, FileHandle target, TbsHandle structure, int options,
                  const RewriteCallback& callback)
{
    if (!SdbCheckWritable(db, target))
        return DbResult::Failed;
    const FileKind kind = DbGetFileKind(db, target);
    if (kind != FileKind::Geographic && kind != FileKind::Table) {
        ErrSet(kErrWrongFamily, DbFileSlotGet(db, target)->path, ErrArgKind::FileName);
        return DbResult::Failed;
    }
    const auto counts = DlgListCounts(sources);
    if (!counts || counts->rows == 0) {
        ErrSet(kErrEmptyList);
        return DbResult::Failed;
    }
    const std::optional<Mode> mode = ModeOf(options, kind == FileKind::Table);
    if (!mode) {
        ErrSet(kErrBadArgument, std::int32_t{options}, ErrArgKind::Long11);
        return DbResult::Failed;
    }
    if (const DbResult restructured = ApplyStructure(db, target, structure); restructured != DbResult::Ok)
        return restructured;
    const std::string backup = PathTempName(DbFileSlotGet(db, target)->path);
    for (int row = 0; row < counts->rows; ++row) {
        const std::optional<std::string> path = DlgListGetText(sources, row, 0);
        if (!path || path->empty()) {
            ErrSet(kErrNoPath);
            return DbResult::Failed;
        }
        if (const DbResult merged = SdbMergeRun(db, *path, target, backup, *mode, options, callback);
            merged != DbResult::Ok)
            return merged;
    }
    return DbResult::Ok;
}

} // namespace

DbResult SdbMergeFiles(MapDatabase& db, DlgListHandle sources, FileHandle target, TbsHandle structure,
                       int options, const RewriteCallback& callback)
{
    NotifyBatch batch(db, 0);
    const DbResult result = MergeAll(db, sources, target, structure, options, callback);
    fops::NotifyFileLayers(db, target);
    return result;
}
