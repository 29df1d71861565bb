// The life cycle of files: open, create, close, reopen, commit, save-as, information, the family
// operations, closing all files, batches and the map's coordinate system.
//
// Each operation switches on the file's kind to its driver. Operations that change which files
// exist run inside a NotifyBatch, so the after-notification follows the before-notification on
// every way out. No family is deleted or overwritten before the operation knows it may: create
// checks its definition first, and copy, move, delete and save-as refuse a target that is the
// source's own family or the family of an open file.
#include "db/files.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/fileattr.h"
#include "db/indexes.h"
#include "db/notify.h"
#include "db/unfinished.h"
#include "dbf/open.h"
#include "dbinternal.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "messages/db.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/syserror.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

constexpr ErrorCode kErrNothingOpen{12410};
constexpr ErrorCode kErrSameFamily{0x7000 | 733}; // the family is open or is the source itself

std::intptr_t Arg(MapDatabase& db)
{
    return reinterpret_cast<std::intptr_t>(&db);
}

bool KnownKind(FileKind kind)
{
    return kind == FileKind::Geographic || kind == FileKind::Table || kind == FileKind::Project;
}

// The drivers by kind.

int DriverOpen(MapDatabase& db, FileSlot& slot, int flags)
{
    switch (slot.kind) {
    case FileKind::Geographic:
        return DrvGeoOpen(db, slot, flags);
    case FileKind::Table:
        return DrvTableOpen(db, slot, flags);
    case FileKind::Project:
        return DrvProjectOpen(db, slot);
    default:
        return -1;
    }
}

int DriverCreate(MapDatabase& db, FileSlot& slot, const std::string* coordSys, TbsHandle structure)
{
    switch (slot.kind) {
    case FileKind::Geographic:
        return DrvGeoCreate(db, slot, coordSys);
    case FileKind::Table:
        return DrvTableCreate(db, slot, coordSys, structure);
    case FileKind::Project:
        if (DrvProjectDelete(db, slot.path) != 0 && std::filesystem::exists(slot.path))
            return -1;
        return DrvProjectCreate(db, slot);
    default:
        return -1;
    }
}

int DriverClose(MapDatabase& db, FileSlot& slot, int flags)
{
    switch (slot.kind) {
    case FileKind::Geographic:
        return DrvGeoClose(db, slot, flags);
    case FileKind::Table:
        return DrvTableClose(db, slot, flags);
    case FileKind::Project:
        return DrvProjectClose(db, slot, flags);
    default:
        return -1;
    }
}

int DriverCommit(MapDatabase& db, FileSlot& slot)
{
    switch (slot.kind) {
    case FileKind::Geographic:
        return DrvGeoCommit(db, slot);
    case FileKind::Table:
        return DrvTableCommit(db, slot);
    case FileKind::Project:
        return 0;
    default:
        return -1;
    }
}

/// The family of a path's kind, empty for a kind without a driver.
FileFamily FamilyOf(FileKind kind, int flags)
{
    switch (kind) {
    case FileKind::Geographic:
        return DrvGeoFamily(flags);
    case FileKind::Table:
        return DrvTableFamily(flags);
    case FileKind::Project:
        return DrvProjectFamily(flags);
    default:
        return {};
    }
}

/// The path of a family's first member, made absolute and free of "." and "..", for comparing
/// families.
std::string FamilyKey(std::string_view path, FileKind kind)
{
    const FileFamily family = FamilyOf(kind, 0);
    std::string p(path);
    if (!family.empty())
        PathSetExt(p, family.front().extension);
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(p, ec);
    return ec ? p : canonical.string();
}

/// True when the family at path is that of an open file.
bool FamilyIsOpen(MapDatabase& db, std::string_view path, FileKind kind)
{
    const std::string key = FamilyKey(path, kind);
    for (int i = 1; i <= kDbLastFileSlot; ++i) {
        const FileSlot& slot = db.files.slots[static_cast<std::size_t>(i)];
        if (slot.engine != 0 && slot.engine != kSlotReserved && slot.kind == kind &&
            FamilyKey(slot.path, slot.kind) == key)
            return true;
    }
    return false;
}

bool AlreadyOpen(MapDatabase& db, std::string_view path, int openFlags)
{
    const int findFlags = (openFlags & kOpenNoLayer) != 0 ? kFindWholePath : 0;
    if (DbFindOpenFile(db, path, findFlags).value < 0)
        return false;
    ErrSet(kErrFileAlreadyOpen, std::string(path), ErrArgKind::FileName);
    return true;
}

/// Refuses a family operation whose target would destroy the source or an open file.
bool TargetRefused(MapDatabase& db, std::string_view target, std::string_view source, FileKind kind)
{
    if (FamilyKey(target, kind) != FamilyKey(source, kind) && !FamilyIsOpen(db, target, kind))
        return false;
    ErrSet(kErrSameFamily, std::string(target), ErrArgKind::FileName);
    return true;
}

bool IsGeoOrPoint(const FileSlot& slot)
{
    return slot.kind == FileKind::Geographic || slot.IsPointTable();
}

/// The live records of a file; false when they cannot be counted.
bool LiveRecords(MapDatabase& db, FileHandle file, std::int32_t& live)
{
    FileProp total, deleted;
    if (DbGetFileProp(db, file, FileAttribute::Records, total, 4) != 0 ||
        DbGetFileProp(db, file, FileAttribute::Deleted, deleted, 4) != 0)
        return false;
    live = total.number - (deleted.number > 0 ? deleted.number : 0);
    return true;
}

/// After a reopen: deletes the slot's layers that were not rebound to the file and clears the
/// marks of those that were. False when a layer could not be deleted.
bool DropUnboundLayers(MapDatabase& db, FileSlot& slot)
{
    std::vector<LayerId> unbound;
    for (LayerId id = LyrNextId(db, kNoLayer); id.Valid(); id = LyrNextId(db, id)) {
        LayerRecord* r = LyrPeek(db, id);
        if (!r || r->file != &slot)
            continue;
        if ((r->flags & kLayerRebound) != 0)
            r->flags = static_cast<std::uint8_t>(r->flags & ~kLayerRebound);
        else
            unbound.push_back(id);
    }
    bool ok = true;
    for (LayerId id : unbound)
        ok = LyrDelete(db, id) == 0 && ok;
    return ok;
}

/// Frees the flag arrays of the file and of every file linked to one of its layers: their record
/// numbers no longer hold after a reopen with another file.
void FreeFlagArraysOf(MapDatabase& db, FileSlot& slot)
{
    if (slot.flagArray >= 0)
        FlgFreeArray(db, slot.flagArray);
    for (LayerId id = LyrNextId(db, kNoLayer); id.Valid(); id = LyrNextId(db, id)) {
        const LayerRecord* r = LyrPeek(db, id);
        if (!r || r->file != &slot || r->linked == id)
            continue;
        const LayerRecord* other = LyrPeek(db, r->linked);
        if (other && other->file && other->file->flagArray >= 0)
            FlgFreeArray(db, other->file->flagArray);
    }
}

double BatchFactor()
{
    const std::string text = MsgText(kMsgBatchFactor);
    double factor = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), factor);
    (void)end;
    return ec == std::errc{} ? factor : 0.0;
}

} // namespace

FileHandle DbOpenFile(MapDatabase& db, std::string_view path, std::uint8_t access, int openFlags)
{
    NotifyBatch batch(db, Arg(db));
    // A family that another running program is changing in several steps is not opened halfway.
    if (!FamilyIsOpen(db, path, DbKindFromPath(db, path)) &&
        DbRecoverUnfinished(db, path) == UnfinishedCheck::Running)
        return {};
    return DbOpenInSlot(db, path, {}, access, openFlags);
}

FileHandle DbOpenInSlot(MapDatabase& db, std::string_view path, FileHandle slotHandle, std::uint8_t access,
                        int openFlags)
{
    const FileKind kind = DbKindFromPath(db, path);
    if (!KnownKind(kind) || AlreadyOpen(db, path, openFlags) || !db.Started(DbStore::LayerStore))
        return {};
    FileSlot* slot = nullptr;
    if (slotHandle.value < 0)
        slot = DbSlotAlloc(db.files, path, kind, access, openFlags);
    else if (slotHandle.value <= kDbLastFileSlot) {
        FileSlot& kept = db.files.slots[static_cast<std::size_t>(slotHandle.value)];
        if (kept.engine == 0 && kept.number == slotHandle.value)
            slot = &kept;
    }
    if (!slot)
        return {};
    if (DriverOpen(db, *slot, openFlags) != 0) {
        DbSlotClear(*slot);
        return {};
    }
    DbAdoptCoordSys(db, *slot, CoordSysEvent::Opened);
    slot->Set(kSlotKept, false);
    if (slot->flagArray >= 0)
        FlgGrowArray(db, slot->flagArray, false);
    return slot->Handle();
}

FileHandle DbCreateFile(MapDatabase& db, std::string_view path, const std::string* description,
                        const std::string* coordSys, TbsHandle structure, int openFlags)
{
    const FileKind kind = DbKindFromPath(db, path);
    if (!KnownKind(kind) || AlreadyOpen(db, path, openFlags) || !db.Started(DbStore::LayerStore))
        return {};
    FileSlot* slot = DbSlotAlloc(db.files, path, kind, 1, openFlags);
    if (!slot)
        return {};
    NotifyBatch batch(db, Arg(db));
    // The driver replaces an existing family only after it checked the new file's definition.
    if (DriverCreate(db, *slot, coordSys, structure) != 0) {
        DbSlotClear(*slot);
        return {};
    }
    const FileHandle file = slot->Handle();
    bool ok = true;
    if (description) {
        ok = dbi::ExactCopy(slot->desc.description, *description, kDbDescriptionMax);
        slot->desc.changes |= kChgDescription;
    }
    ok = ok && !DbFailed(DbCommitFile(db, file));
    if (!ok) {
        DriverClose(db, *slot, kCloseDelete);
        DbSlotClear(*slot);
        return {};
    }
    DbAdoptCoordSys(db, *slot, CoordSysEvent::Opened);
    return file;
}

namespace {

bool IsKept(MapDatabase& db, FileHandle file)
{
    const FileSlot* slot = DbFileSlotGet(db, file, kSlotGetFree);
    return slot && slot->Has(kSlotKept) && slot->engine == 0;
}

/// Opens a path in a kept slot, rebinding its layers; the same handle, or none with the slot still
/// kept (its layers waiting) for another try.
FileHandle ReopenKept(MapDatabase& db, std::string_view path, std::uint8_t access, FileHandle file,
                      int openFlags)
{
    FileSlot* slot = DbFileSlotGet(db, file, kSlotGetFree);
    if (!slot || !IsKept(db, file))
        return {};
    slot->path = std::string(path);
    std::string shortName = PathSplit(path).name;
    slot->shortName = CaseUpperStr(shortName);
    slot->kind = DbKindFromPath(db, path);
    slot->access = access;
    const FileHandle opened = DbOpenInSlot(db, path, file, access, openFlags);
    if (opened.value < 0)
        return {};
    if (!DropUnboundLayers(db, *slot)) {
        DbCloseFile(db, file, kCloseKeepSlot | kCloseNoWrite);
        return {};
    }
    if ((openFlags & kOpenKeepFlagArrays) == 0) {
        FreeFlagArraysOf(db, *slot);
        if (slot->flagArray >= 0)
            FlgGrowArray(db, slot->flagArray, false);
    }
    return opened;
}

} // namespace

DbResult DbCloseFile(MapDatabase& db, FileHandle file, int closeFlags)
{
    FileSlot* slot = DbFileSlotGet(db, file, kSlotGetFree);
    if (!slot)
        return DbResult::Failed;
    const bool keep = (closeFlags & kCloseKeepSlot) != 0;
    slot->Set(kSlotKept, keep);
    NotifyBatch batch(db, Arg(db));
    const int result = slot->engine != 0 ? DriverClose(db, *slot, closeFlags) : 0;
    if (!keep) {
        if (slot->flagArray >= 0)
            FlgFreeArray(db, slot->flagArray);
        LyrDeleteOfFile(db, *slot);
    }
    DbSlotClear(*slot);
    if (!keep)
        DbAdoptCoordSys(db, *slot, CoordSysEvent::Closed);
    return DbResultOf(result);
}

DbResult DbCloseKeepSlot(MapDatabase& db, FileHandle file, int closeFlags)
{
    if (!DbIsFileOpen(db, file))
        return DbResult::Failed;
    const DbResult first = DbCloseFile(db, file, closeFlags | kCloseKeepSlot);
    // The plain close releases the slot and its layers, whatever the caller's flags said: a slot
    // kept after a failed close would hold layers of no open file, and the file could not be
    // opened again.
    if (DbFailed(first))
        DbCloseFile(db, file, closeFlags & ~kCloseKeepSlot);
    return first;
}

DbResult DbCloseOrStayOpen(MapDatabase& db, FileHandle file, int closeFlags)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return DbResult::Failed;
    const std::string path = slot->path;
    const std::uint8_t access = slot->access;
    const DbResult closed = DbCloseFile(db, file, closeFlags | kCloseKeepSlot);
    if (!DbFailed(closed))
        return closed;
    // The engines let the files go also when their last writes fail, leaving on disk what they
    // held; the layers wait in the kept slot. The close's error stays the one to report.
    if (DbReopenInSlot(db, path, access, file, kOpenKeepFlagArrays) != file)
        DbCloseFile(db, file, closeFlags & ~kCloseKeepSlot);
    return closed;
}

FileHandle DbReopenInSlot(MapDatabase& db, std::string_view path, std::uint8_t access, FileHandle file,
                          int openFlags)
{
    const FileHandle opened = ReopenKept(db, path, access, file, openFlags);
    if (opened.value < 0 && (openFlags & kOpenStayKept) == 0 && IsKept(db, file))
        DbCloseFile(db, file, 0);
    return opened;
}

DbResult DbGoBackInSlot(MapDatabase& db, FileHandle file, std::string_view path, std::uint8_t access,
                        bool writeBack, int openFlags)
{
    const bool closed = !DbIsFileOpen(db, file) ||
                        !DbFailed(DbCloseFile(db, file, kCloseKeepSlot | (writeBack ? 0 : kCloseNoWrite)));
    if (DbReopenInSlot(db, path, access, file, openFlags & ~kOpenStayKept) != file)
        return DbResult::Failed;
    return closed ? DbResult::Ok : DbResult::Failed;
}

DbResult DbCommitFile(MapDatabase& db, FileHandle file)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return DbResult::Failed;
    if (DriverCommit(db, *slot) != 0)
        return DbResult::Failed;
    if ((slot->desc.changes & kChgFileMark) != 0)
        slot->Set(kSlotFileMark, true);
    if (!slot->Has(kSlotNoReproject)) {
        DbAdoptCoordSys(db, *slot, CoordSysEvent::Opened);
        if (db.reproject && DbNeedsReproject(db, *slot)) {
            const std::string system = MapProjection().def.name;
            if (const DbResult converted = db.reproject(db, file, system); converted != DbResult::Ok)
                return converted;
            slot = DbFileSlotGet(db, file);
            if (!slot)
                return DbResult::Failed;
        }
    }
    int result = 0;
    if (slot->kind == FileKind::Geographic || slot->kind == FileKind::Table)
        result = DbRebuildIndexes(db, file, 0);
    // A rebuild marks the set written; flush it so that the committed state is what is on disk and
    // a later close has nothing left to write.
    if (result == 0 && slot->kind == FileKind::Geographic &&
        BfFlushFileSet(*db.geo, GeoFileHandle{slot->engine}) < 0)
        result = -1;
    slot->desc.changes = 0;
    return DbResultOf(result);
}

DbResult DbFlushFile(MapDatabase& db, FileHandle file)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return DbResult::Failed;
    switch (slot->kind) {
    case FileKind::Table:
        return DbfWriteBeforeOrders(TableHandle{static_cast<std::uint16_t>(slot->engine)}) ? DbResult::Ok
                                                                                           : DbResult::Failed;
    case FileKind::Geographic:
        return BfFlushFileSet(*db.geo, GeoFileHandle{slot->engine}) < 0 ? DbResult::Failed : DbResult::Ok;
    default:
        return DbResult::Ok;
    }
}

DbResult DbSaveFileAs(MapDatabase& db, FileHandle file, std::string_view newPath,
                      const std::string* newDescription, std::uint8_t oldAccess, int flags)
{
    NotifyBatch batch(db, 0);
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return DbResult::Failed;
    const std::string oldPath = slot->path;
    const std::string oldDescription = slot->desc.description;
    if (DbKindFromPath(db, newPath) != slot->kind || TargetRefused(db, newPath, oldPath, slot->kind))
        return DbResult::Failed;
    if (DbFailed(DbCloseOrStayOpen(db, file, kCloseWriteSettings)))
        return DbResult::Failed;
    const int reopenFlags = kOpenKeepFlagArrays | kOpenReadSettings;
    if (DbFailed(DbCopyFiles(db, newPath, oldPath, nullptr, nullptr, false))) {
        DbReopenInSlot(db, oldPath, oldAccess, file, reopenFlags);
        return DbResult::Failed;
    }
    const bool saved =
        DbReopenInSlot(db, newPath, 1, file, reopenFlags | kOpenStayKept) == file &&
        (!newDescription || DbSetFileProp(db, file, FileAttribute::Description, *newDescription) >= 0) &&
        !DbFailed(DbCommitFile(db, file));
    if (saved && (flags & kSaveAsKeepOld) == 0)
        return DbResult::Ok;
    // Back to the old file, also after a failure, so that the map goes on as before the save; a
    // copy that failed is no copy and goes.
    const bool closed = !DbFailed(DbGoBackInSlot(db, file, oldPath, oldAccess, saved, reopenFlags));
    if (!saved || !closed)
        DbDeleteFiles(db, newPath);
    if (!DbIsFileOpen(db, file))
        return DbResult::Failed;
    slot->desc.description = oldDescription;
    return saved && closed ? DbResult::Ok : DbResult::Failed;
}

DbResult DbGetFileInfo(MapDatabase& db, std::string_view path, FileInfo& info)
{
    info = FileInfo{};
    if (DbFindOpenFile(db, path).value >= 0)
        return DbResult::NotFound;
    info.kind = DbKindFromPath(db, path);
    int result = -1;
    switch (info.kind) {
    case FileKind::Geographic:
        result = DrvGeoFileInfo(db, path, info);
        break;
    case FileKind::Table:
        result = DrvTableFileInfo(db, path, info);
        break;
    case FileKind::Project:
        result = DrvProjectFileInfo(db, path, info);
        info.kind = FileKind::Project;
        break;
    default:
        break;
    }
    std::string mapSystem;
    if (result == 0 && (info.subkind == FileSubkind::PointTable || info.subkind == FileSubkind::Geographic) &&
        DbAnyGeoFileOpen(db, &mapSystem) && StrCaseCmp(info.coordSysName, mapSystem) != 0)
        info.flags |= kInfoWouldReproject;
    if (result != 0) {
        info.description.clear();
        info.size = -1;
    }
    ErrSet(kErrNone);
    return result == 0 ? DbResult::Ok : DbResult::Failed;
}

DbResult DbCopyFiles(MapDatabase& db, std::string_view target, std::string_view source,
                     std::int64_t* familySize, std::int64_t* freeSpace, bool move)
{
    const FileKind kind = DbKindFromPath(db, source);
    if (!KnownKind(kind) || TargetRefused(db, target, source, kind))
        return DbResult::Failed;
    if (move && FamilyIsOpen(db, source, kind)) {
        ErrSet(kErrSameFamily, std::string(source), ErrArgKind::FileName);
        return DbResult::Failed;
    }
    switch (kind) {
    case FileKind::Geographic:
        return DbResultOf(DrvGeoCopy(db, target, source, familySize, freeSpace, move));
    case FileKind::Table:
        return DbResultOf(DrvTableCopy(db, target, source, familySize, freeSpace, move));
    case FileKind::Project:
        return DbResultOf(DrvProjectCopy(db, target, source, familySize, freeSpace, move));
    default:
        return DbResult::Failed;
    }
}

DbResult DbDeleteFiles(MapDatabase& db, std::string_view path)
{
    const FileKind kind = DbKindFromPath(db, path);
    if (!KnownKind(kind))
        return DbResult::Failed;
    if (FamilyIsOpen(db, path, kind)) {
        ErrSet(kErrSameFamily, std::string(path), ErrArgKind::FileName);
        return DbResult::Failed;
    }
    switch (kind) {
    case FileKind::Geographic:
        return DbResultOf(DrvGeoDelete(db, path, 0));
    case FileKind::Table:
        return DbResultOf(DrvTableDelete(db, path));
    case FileKind::Project:
        return DbResultOf(DrvProjectDelete(db, path));
    default:
        return DbResult::Failed;
    }
}

DbResult DbFileSize(MapDatabase& db, FileHandle file, std::string_view path, std::int64_t& size)
{
    std::string p(path);
    FileKind kind = DbKindFromPath(db, path);
    if (file.value != -1) {
        const FileSlot* slot = DbFileSlotGet(db, file);
        if (!slot) {
            ErrSet(kErrWrongFileKind, file.value, ErrArgKind::Long);
            return DbResult::Failed;
        }
        p = slot->path;
        kind = slot->kind;
    }
    switch (kind) {
    case FileKind::Geographic:
        return DbResultOf(DrvGeoFamilySize(db, p, size));
    case FileKind::Table:
        return DbResultOf(DrvTableFamilySize(db, p, size));
    case FileKind::Project:
        return DbResultOf(DrvProjectFamilySize(db, p, size));
    default:
        return DbResult::Failed;
    }
}

DbResult DbRenameFiles(MapDatabase& db, std::string_view oldPath, std::string_view newPath, int flags)
{
    const FileKind kind = DbKindFromPath(db, oldPath);
    if (!KnownKind(kind) || FamilyIsOpen(db, oldPath, kind))
        return DbResult::Failed;
    switch (kind) {
    case FileKind::Geographic:
        return DbResultOf(DrvGeoRename(db, oldPath, newPath, flags));
    case FileKind::Table:
        return DbResultOf(DrvTableRename(db, oldPath, newPath, flags));
    case FileKind::Project:
        return DbResultOf(DrvProjectRename(db, oldPath, newPath, flags));
    default:
        return DbResult::Failed;
    }
}

DbResult DbCloseFiles(MapDatabase& db, DlgListHandle list, int flags)
{
    NotifyBatch batch(db, Arg(db));
    std::vector<FileHandle> files;
    if (!list) {
        for (FileHandle f = DbNextFileByMask(db, {}, kMaskAllFiles); f.value >= 0;
             f = DbNextFileByMask(db, f, kMaskAllFiles))
            files.push_back(f);
        if (files.empty()) {
            ErrSet(kErrNothingOpen);
            return DbResult::Failed;
        }
    } else {
        const int rows = DbFileListCount(list);
        for (int row = 0; row < rows; ++row)
            if ((flags & kCloseSelectedRows) == 0 || DlgListRowState(list, row, DlgRowOp::IsSelected) == 1)
                files.push_back(DbFileListTag(list, row));
    }
    // A geographic file closed without writing back writes only its layer settings no more.
    const int geoFlags = (flags & kCloseKeepLayerSettings) != 0 ? kCloseNoWrite : 0;
    bool failed = false;
    for (FileKind pass : {FileKind::Project, FileKind::Table, FileKind::Geographic})
        for (FileHandle f : files)
            if (DbGetFileKind(db, f) == pass &&
                DbFailed(DbCloseFile(db, f, pass == FileKind::Geographic ? geoFlags : 0)))
                failed = true;
    return failed ? DbResult::Failed : DbResult::Ok;
}

int DbNeedBatch(MapDatabase& db, FileHandle file, std::int32_t records)
{
    std::int32_t live = 0;
    if (!LiveRecords(db, file, live))
        return -1;
    return live < records * BatchFactor() ? 1 : 0;
}

DbResult DbBeginBatch(MapDatabase& db, FileHandle file, std::int32_t records, int flags)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot || slot->Has(kSlotUpkeepSuspended))
        return DbResult::Failed;
    constexpr int kBatchAlways = 8;
    if ((flags & kBatchAlways) != 0 || DbNeedBatch(db, file, records) == 1)
        DbSuspendIndexes(db, file, false);
    return DbResult::Ok;
}

DbResult DbEndBatch(MapDatabase& db, FileHandle file, int flags)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return DbResult::Failed;
    constexpr int kForceMask = 3;
    constexpr int kForceAll = 3;
    if ((flags & kForceMask) != 0) {
        slot->Set(kSlotUpkeepSuspended, false);
        return DbResultOf(DbRebuildIndexes(db, file, flags & kForceMask));
    }
    if (!slot->Has(kSlotUpkeepSuspended))
        return DbResult::Ok;
    slot->Set(kSlotUpkeepSuspended, false);
    return DbResultOf(DbRebuildIndexes(db, file, kForceAll));
}

DbResult DbAdoptCoordSys(MapDatabase& db, FileSlot& slot, CoordSysEvent event)
{
    const int open = DbCountFilesByMask(db, kMaskGeoAndPointTables);
    switch (event) {
    case CoordSysEvent::Opened:
        if (open == 1 && IsGeoOrPoint(slot) && slot.engine != 0)
            MapProjection() = slot.desc.projection;
        return DbResult::Ok;
    case CoordSysEvent::Closed:
        if (open == 0)
            MapProjection() = GeoProjection();
        return DbResult::Ok;
    }
    return DbResult::Failed;
}

bool DbNeedsReproject(MapDatabase& db, const FileSlot& slot)
{
    if (!IsGeoOrPoint(slot))
        return false;
    // Alone on the map (a table just made a point table counts as one), the file gives the map its
    // system at its commit: nothing is converted.
    bool others = false;
    for (FileHandle f = DbNextFileByMask(db, {}, kMaskGeoAndPointTables); f.Valid() && !others;
         f = DbNextFileByMask(db, f, kMaskGeoAndPointTables))
        others = f != slot.Handle();
    if (!others)
        return false;
    return StrCaseCmp(slot.desc.coordSysName, MapProjection().def.name) != 0;
}

bool DbAnyGeoFileOpen(MapDatabase& db, std::string* name)
{
    if (DbCountFilesByMask(db, kMaskGeoAndPointTables) == 0)
        return false;
    if (name)
        *name = MapProjection().def.name;
    return true;
}
