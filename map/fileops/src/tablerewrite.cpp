// Rewriting and restructuring tables. See tablerewrite.h and restructure.h.
//
// Invariants: rows are read in record order with deleted rows visible, so a missing or stale index
// cannot shorten the copy, and each row's deleted mark is read, never assumed; a failed step is a
// failure, never the end; a copy in place replaces the original only when it holds one row for
// every live row of the original (without a caller's record set) and the copy's own row count
// agrees; until the replacement every failure and Cancel leave the original open and unchanged.
#include "tablerewrite.h"

#include "adl/error.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/expr.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/notify.h"
#include "db/tbsaccess.h"
#include "db/unfinished.h"
#include "db/walk.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/sidefile.h"
#include "dbf/table.h"
#include "fileops/copyparts.h"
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
#include "tablework.h"

#include <messages/fileops.h>
#include <utility>
#include <vector>

namespace fops {

namespace {

constexpr ErrorCode kErrLengthsDiffer{33469};

/// The access of a file open for writing.
constexpr std::uint8_t kWritable = 1;

/// Index classes marked missing after a replacement, so that the commit rebuilds them.
constexpr std::int32_t kAllIndexClasses = 3;
constexpr ProgFlags kRewriteProgress = ProgFlags::Bar | ProgFlags::Cancellable;

/// A column of the copy and the original's column it is filled from.
struct MappedColumn
{
    FieldId source;
    FieldId target;
    std::uint8_t kind = 0;
};

/// The state of one copy, shared by the per-row work.
struct TableRun
{
    MapDatabase& db;
    FileHandle source;
    FileHandle target;
    RecordSetHandle set;
    int options = 0;
    const RewriteCallback& callback;
    LayerId layer;
    bool copyDeleted = false;
    std::vector<MappedColumn> columns; // empty: rows are copied byte for byte
    std::string bytes;
    std::int32_t handled = 0;
    std::int32_t copied = 0;
    std::int32_t deleted = 0;
};

FileSlot& SlotOf(MapDatabase& db, FileHandle file)
{
    return *DbFileSlotGet(db, file);
}

bool AcceptsDeleted(MapDatabase& db, RecordSetHandle set)
{
    std::int16_t mode = 0;
    return set.value != 0 && (DbRecordSetGetFlags(db, set) & kSetDeleted) != 0 &&
           DbRecordSetGetDeleted(db, set, &mode) == 0 && mode == kDeletedAccepted;
}

/// The columns of the copy that the structure fills from the original: a field whose source
/// column belongs to the original, paired with the copy's column at the field's place.
std::vector<MappedColumn> MapColumns(FileHandle source, const FileSlot& copy, TbsHandle structure)
{
    std::vector<MappedColumn> columns;
    for (int i = 0; i < TbsFieldCount(structure); ++i) {
        TbsValue from;
        TbsGetProperty(structure, TbsFieldAt(structure, i), TbsCode::SourceColumn, from);
        const FieldId sourceColumn{from.number};
        const FieldId target = DbfColumnHandle(Table(copy), i);
        if (from.number <= 0 || !sourceColumn.Valid() || sourceColumn.FileId() != source.value ||
            !target.Valid())
            continue;
        // A memo column travels as the number of its block, which the carried memo file holds; a
        // memo does not become another kind's value, nor another kind's value a memo.
        const std::uint8_t kind = DbfFieldKind(target);
        if ((kind == DbfKind::kMemo) != (DbfFieldKind(sourceColumn) == DbfKind::kMemo))
            continue;
        columns.push_back({sourceColumn, target, kind});
    }
    return columns;
}

/// Appends the current row of the original to the copy: its number, or -1.
std::int32_t AppendRow(TableRun& run)
{
    const FileSlot& from = SlotOf(run.db, run.source);
    const FileSlot& to = SlotOf(run.db, run.target);
    if (run.columns.empty() && DbfGetRecord(Table(from), run.bytes.data()) < 0)
        return -1;
    const std::int32_t row = DbfAppendBlank(Table(to));
    if (row < 0)
        return -1;
    if (run.columns.empty())
        return DbfPutRecord(Table(to), run.bytes.data(), static_cast<int>(run.bytes.size())) == 1 ? row : -1;
    for (const MappedColumn& c : run.columns) {
        DbfValue value;
        if (!ReadAs(c.source, c.kind, value) || DbfPutValue(c.target, value) != 1)
            return -1;
    }
    return row;
}

/// Copies one row; 0 to go on, 32769 for Cancel, else the failure or the callback's result.
std::int32_t CopyRow(TableRun& run, std::int32_t row)
{
    if (StepCancelled(++run.handled, (run.options & kRewriteNoCancelPoll) != 0))
        return kRunCancelled.value;
    const FileSlot& from = SlotOf(run.db, run.source);
    const int live = GotoRow(from, row);
    if (live < 0)
        return -1;
    run.deleted += live == 0 ? 1 : 0;
    if (live == 0 && !run.copyDeleted)
        return 0;
    const FeatureHandle handle =
        run.layer.Valid() ? LyrPackHandle(run.db, run.layer, RecordNumber{row}) : kNoFeature;
    if (run.set.value != 0 && run.layer.Valid()) {
        const int accepted = DbRecordSetTest(run.db, run.set, handle);
        if (GotoRow(from, row) < 0)
            return -1;
        if (accepted != 1)
            return 0;
    }
    const std::int32_t copy = AppendRow(run);
    if (copy < 0)
        return -1;
    ++run.copied;
    if (!run.callback || !run.layer.Valid())
        return 0;
    if (DbFailed(SdbPairSlots(run.db, run.source, run.target)))
        return -1;
    const std::int32_t result = run.callback(run.db, LyrPackHandle(run.db, run.layer, RecordNumber{copy}));
    if (DbFailed(SdbUnpairSlots(run.db, run.source, run.target)))
        return -1;
    return result;
}

std::int32_t CopyRows(TableRun& run, std::int32_t rows)
{
    RecordOrder order(SlotOf(run.db, run.source));
    for (std::int32_t row = 0; row < rows; ++row)
        if (const std::int32_t result = CopyRow(run, row); result != 0)
            return result;
    return 0;
}

/// The key expressions of the table's extra indexes, by index slot.
using IndexTexts = std::vector<std::pair<int, std::string>>;

/// The key expression of every extra index of the table, a column's name or any expression.
IndexTexts SdbSaveIndexExprs(const FileSlot& slot)
{
    IndexTexts saved;
    for (int n = kIdxFirstExtra; n <= kIdxLastExtra; ++n) {
        const IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        if (!ix.Has(kIdxPresent))
            continue;
        if (const OrderInfo* info = DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(ix.handle)}))
            saved.emplace_back(n, info->keyExpression);
    }
    return saved;
}

/// Builds the saved extra indexes again in their slots where their expression is still valid on
/// the table's layer; one whose column is gone is removed from its slot. Failed when a build
/// fails.
DbResult SdbRestoreIndexes(MapDatabase& db, FileHandle file, const IndexTexts& saved)
{
    FileSlot& slot = SlotOf(db, file);
    const LayerId layer = LyrFileLayer(db, file.value);
    for (const auto& [n, expression] : saved) {
        const bool present = slot.indexes[static_cast<std::size_t>(n)].Has(kIdxPresent);
        if (!DbIsExprValid(db, layer, expression, kExprQuiet | kExprCheckOnly)) {
            if (present)
                IdxDeleteIndex(db, slot, n);
            continue;
        }
        if (!present && IdxBuildTableIndexOn(db, slot, n, expression) < 0)
            return DbResult::Failed;
    }
    return DbResult::Ok;
}

/// True when the table has a memo column, whose blocks its copied records name.
bool SdbFileHasMemo(const FileSlot& slot)
{
    const TableSlot* table = DbfTableSlot(Table(slot));
    if (!table)
        return false;
    for (const ExtFieldDesc& d : table->fields)
        if (d.kind == DbfKind::kMemo)
            return true;
    return false;
}

/// True when a field of the structure is a memo.
bool SdbStructHasMemo(TbsHandle structure)
{
    for (int i = 0; i < TbsFieldCount(structure); ++i)
        if (TbsGetNumber(structure, TbsFieldAt(structure, i), TbsCode::ValueType) == kTbsMemo)
            return true;
    return false;
}

/// True when the copy's rows name blocks of the original's memo file, which must then go with it.
bool NeedsMemoFile(const FileSlot& original, TbsHandle structure)
{
    return SdbFileHasMemo(original) && SdbStructHasMemo(structure);
}

/// Gives the table, open in its slot with its layer, the roles, column settings and extra indexes
/// of the original; a linked table stays linked only when `keepLink`. Failed when the roles or an
/// index cannot be made.
DbResult RestoreTableParts(MapDatabase& db, FileHandle file, TbsHandle structure, const IndexTexts& indexes,
                           bool keepLink)
{
    if (DbSetFileProp(db, file, FileAttribute::MarkIndexesMissing, kAllIndexClasses) < 0 ||
        DbFailed(SdbApplyTableRoles(db, file, structure, keepLink)))
        return DbResult::Failed;
    return SdbRestoreIndexes(db, file, indexes);
}

DbResult EndInPlace(MapDatabase& db, FileHandle file, FileHandle copy, TbsHandle structure)
{
    const IndexTexts extras = SdbSaveIndexExprs(SlotOf(db, file));
    const int memo = NeedsMemoFile(SlotOf(db, file), structure) ? kReplaceCarryMemo : 0;
    // The copy's indexes did not follow its rows and are made anew once it stands in the table's
    // place; they go first, so that a run cut short leaves the new rows with indexes missing
    // rather than with empty ones that look current.
    if (!DrvTableCloseIndexes(db, SlotOf(db, copy), kCloseDelete))
        return DbResult::Failed;
    if (DbFailed(SdbReplaceFile(db, file, copy, kReplaceDeleteBackup | memo)))
        return DbResult::Failed;
    // The new rows stand; a run cut short while their indexes are made leaves only work files,
    // which this note has the next open remove.
    const std::string path = SlotOf(db, file).path;
    const bool noted = DbNoteDone(db, path, {});
    DbResult result = DbResult::Ok;
    if (DbFailed(RestoreTableParts(db, file, structure, extras, true))) {
        DbCloseFile(db, file, 0);
        result = DbResult::Failed;
    }
    if (noted)
        DbEndUnfinished(db, path);
    return result;
}

/// Closes the copy as a plain table when `plain` (a linked table's copy is not linked to the
/// original's layer).
DbResult CloseCopy(MapDatabase& db, FileHandle copy, bool plain)
{
    FileSlot& slot = SlotOf(db, copy);
    if (plain && slot.desc.subkind == FileSubkind::LinkedTable) {
        slot.desc.subkind = FileSubkind::PlainTable;
        slot.desc.linkLayerName.clear();
        if (DbfWriteFileAttr(Table(slot), &slot) != 0)
            return DbResult::Failed;
    }
    return DbCloseFile(db, copy, 0);
}

/// Leaves the copy closed beside the original with the original's roles (a linked table's copy
/// as a plain table), column settings, extra indexes and memo file; failed when any of them could
/// not be given. The original stays open.
DbResult EndAsCopy(MapDatabase& db, FileHandle file, FileHandle copy, TbsHandle structure)
{
    const IndexTexts extras = SdbSaveIndexExprs(SlotOf(db, file));
    const bool memo = NeedsMemoFile(SlotOf(db, file), structure);
    const std::string path = SlotOf(db, copy).path;
    if (DbFailed(CloseCopy(db, copy, true)) ||
        (memo && DbFailed(SdbCopyMemoFile(db, SlotOf(db, file).path, path))))
        return DbResult::Failed;
    const FileHandle reopened = DbOpenFile(db, path, kWritable);
    if (!reopened.Valid())
        return DbResult::Failed;
    // A copy without its key, its key index or an extra index is no whole copy: the caller
    // removes it and the error says why.
    const bool whole = !DbFailed(RestoreTableParts(db, reopened, structure, extras, false));
    const DbResult closed = DbCloseFile(db, reopened, 0);
    return whole ? closed : DbResult::Failed;
}

/// Goes on with the copy in the original's slot, open for writing: the same handle and layers
/// (a linked table stays linked), with the original's roles, column settings, extra indexes and
/// memo file. The original family stays on disk as it was. A failure puts the slot back on the
/// original.
DbResult EndContinuing(MapDatabase& db, FileHandle file, FileHandle copy, TbsHandle structure,
                       const std::string& description)
{
    const IndexTexts extras = SdbSaveIndexExprs(SlotOf(db, file));
    const bool memo = NeedsMemoFile(SlotOf(db, file), structure);
    const std::string original = SlotOf(db, file).path;
    const std::uint8_t access = SlotOf(db, file).access;
    const std::string path = SlotOf(db, copy).path;
    if (DbFailed(CloseCopy(db, copy, false)) || DbFailed(DbCloseOrStayOpen(db, file, kCloseWriteSettings)))
        return DbResult::Failed;
    if ((!memo || !DbFailed(SdbCopyMemoFile(db, original, path))) &&
        DbReopenInSlot(db, path, kWritable, file, kOpenStayKept) == file &&
        DbSetFileProp(db, file, FileAttribute::Description, std::string_view(description)) >= 0 &&
        !DbFailed(RestoreTableParts(db, file, structure, extras, true)))
        return DbResult::Ok;
    DbGoBackInSlot(db, file, original, access, false);
    return DbResult::Failed;
}

/// Readies the run for its rows: a restructure's column pairs, or a plain copy's record buffer
/// (the two layouts must then be the same length). Fails with the error set where the table has
/// memo blocks that a new layout cannot carry, no column pairs, or records of another length.
DbResult PrepareRun(TableRun& run, TbsHandle structure, bool restructure)
{
    MapDatabase& db = run.db;
    const FileSlot& slot = SlotOf(db, run.source);
    if (restructure) {
        run.columns = MapColumns(run.source, SlotOf(db, run.target), structure);
        if (run.columns.empty()) {
            ErrSet(kErrNoPairs, MsgText(kMsgNoColumnPairs), ErrArgKind::Text);
            return DbResult::Failed;
        }
    } else if (RecordBytes(slot) != RecordBytes(SlotOf(db, run.target))) {
        ErrSet(kErrLengthsDiffer, MsgText(kMsgRecordLengthsDiffer), ErrArgKind::Text);
        return DbResult::Failed;
    } else {
        run.bytes.assign(static_cast<std::size_t>(RecordBytes(slot)), ' ');
    }
    return DbSuspendIndexes(db, run.target, false) < 0 ? DbResult::Failed : DbResult::Ok;
}

/// Copies the rows under a progress box titled with the table's name, and checks that the copy
/// holds every row it should: all of a whole table (its deleted ones left out unless copied).
DbResult CopyAllRows(TableRun& run)
{
    MapDatabase& db = run.db;
    const FileSlot& slot = SlotOf(db, run.source);
    const std::int32_t rows = RowCount(slot);
    const RunResult walked =
        ProgRunTitled(ProgressText(kMsgRewriteProgress, slot.path), rows, kRewriteProgress,
                      [&] { return RunResult{rows < 0 ? -1 : CopyRows(run, rows)}; });
    const auto result = static_cast<DbResult>(walked.value);
    const bool whole = run.set.value != 0 || (run.copied == rows - run.deleted || run.copyDeleted);
    if (result == DbResult::Ok && (!whole || RowCount(SlotOf(db, run.target)) != run.copied)) {
        ErrSet(kErrCopyShort, slot.path, ErrArgKind::FileName);
        return DbResult::Failed;
    }
    return result;
}

} // namespace

DbResult RewriteTable(MapDatabase& db, FileHandle file, const std::string* newPath,
                      const std::string* description, TbsHandle structure, RecordSetHandle set, int options,
                      const RewriteCallback& callback)
{
    const bool inPlace = newPath == nullptr;
    const bool restructure = static_cast<bool>(structure);
    FileSlot& slot = SlotOf(db, file);
    const TbsGuard own(restructure ? TbsClone(structure) : LoadTableStructure(db, file));
    if (!own.get())
        return DbResult::Failed;
    const std::string text = description != nullptr ? *description : slot.desc.description;
    const std::string coordSys = slot.desc.coordSysName;
    const std::string copyPath = inPlace ? PathTempName(slot.path) : *newPath;

    DbTbsAccess access(db);
    if (TbsValidate(&access, own.get(), kTbsReportPending) != TbsInvalid::Valid)
        return DbResult::Failed;
    // The copy is made from a clone, which learns the copy's column ids and keeps the caller's
    // structure as it was.
    const TbsGuard made(TbsClone(own.get()));
    const std::string path = slot.path;
    // A run cut short while the copy is made leaves it for the next open to remove.
    if (inPlace && DbFailed(DbNoteLeftovers(db, path, LeftoverStage::Before, {copyPath})))
        return DbResult::Failed;
    const FileHandle copy = DbCreateFile(db, copyPath, &text, &coordSys, made.get(), kOpenNoLayer);
    if (!copy.Valid()) {
        DbEndLeftoverNote(db, path);
        return DbResult::Failed;
    }
    // The rows are copied byte for byte, so the copy's texts are in the original's code page, and
    // its header must say so for other programs to read them as before.
    DbfSetLanguageByte(Table(SlotOf(db, copy)), DbfLanguageByte(Table(slot)));
    TableRun run{
        db, file, copy, set, options, callback, LyrFileLayer(db, file.value), AcceptsDeleted(db, set),
        {}, {},   0,    0,   0};
    DbResult result = PrepareRun(run, own.get(), restructure);
    if (result == DbResult::Ok)
        result = CopyAllRows(run);
    if (result == DbResult::Ok)
        result = inPlace                             ? EndInPlace(db, file, copy, own.get())
                 : (options & kRewriteContinue) != 0 ? EndContinuing(db, file, copy, own.get(), text)
                                                     : EndAsCopy(db, file, copy, own.get());
    // A copy that failed after it was closed is no copy to keep either (a failed continuation went
    // back to the original).
    if (!inPlace && DbFailed(result) && !DbIsFileOpen(db, copy) && DbFindOpenFile(db, copyPath).value < 0)
        DbDeleteFiles(db, copyPath);
    if (DbIsFileOpen(db, copy) && DbFailed(DbCloseFile(db, copy, kCloseDelete)))
        DbDeleteFiles(db, copyPath);
    if (inPlace)
        DbEndLeftoverNote(db, path);
    return result;
}

} // namespace fops

TbsHandle SdbTableStructure(MapDatabase& db, FileHandle file)
{
    return fops::LoadTableStructure(db, file);
}

DbResult SdbRestructureFile(MapDatabase& db, FileHandle file, TbsHandle structure, int options,
                            const RewriteCallback& callback)
{
    NotifyBatch batch(db, 0);
    if (!SdbCheckWritable(db, file))
        return DbResult::Failed;
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (slot->kind != FileKind::Table || !structure) {
        ErrSet(kErrFilesDiffer, MsgText(kMsgRestructureGeo), ErrArgKind::Text);
        return DbResult::Failed;
    }
    const DbResult result =
        fops::RewriteTable(db, file, nullptr, nullptr, structure, kNoRecordSet, options, callback);
    fops::NotifyRestructured(db, file);
    return result;
}

TbsRestructureRun SdbRestructureRun()
{
    return [](MapDatabase& db, std::int32_t file, TbsHandle structure) {
        return SdbRestructureFile(db, FileHandle{file}, structure, 0, {}) == DbResult::Ok;
    };
}
