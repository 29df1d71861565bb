// The index code of tables: the key index in slot 1, extra orders in slots 6 to 12, rebuilding the
// orders marked missing, the check of a point table's coordinate columns and the building of its
// spatial index. Each order is an order of the table layer whose file name follows from its slot
// (DrvTableIndexPath); the spatial index is a file of the spatial-index engine with one layer, whose
// auxiliary block holds the table's coordinate system.
#include "bfnew/gixtree.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/indexes.h"
#include "db/tablepoint.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/table.h"
#include "messages/db.h"
#include "platform/fileio.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "sys/strbuf.h"
#include "sys/syserror.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr ErrorCode kErrKeyRefused{29178};
constexpr int kRebuildAll = 1;
constexpr int kForceAll = 2;
// Index builds report percent done: their progress dialog's total.
constexpr std::int32_t kIndexProgressTotal = 100;
/// A point-table row's feature kind in its spatial index.
constexpr std::int16_t kPointFeatureKind = 2;

TableHandle Tbl(const FileSlot& slot)
{
    return {static_cast<std::uint16_t>(slot.engine)};
}

void SetBuiltFlags(IndexSlot& ix, int indexSlot)
{
    ix.flags = kIdxPresent | kIdxNotSpatial;
    if (indexSlot == kIdxSlotKey)
        ix.flags |= kIdxKey | kIdxBuiltIn;
    if (indexSlot >= kIdxFirstExtra)
        ix.flags |= kIdxExtra;
}

/// Opens the order file at the path into the index slot; false (the slot left empty) when it cannot.
bool OpenInto(FileSlot& slot, int indexSlot, const std::string& path)
{
    IndexSlot& ix = slot.indexes[static_cast<std::size_t>(indexSlot)];
    bool stale = false;
    const OrderHandle order = PathIsFile(path) ? DbfOpenOrder(Tbl(slot), path, stale) : OrderHandle{};
    if (!order) {
        ix.handle = -1;
        ix.Set(kIdxPresent, false);
        return false;
    }
    ix.handle = static_cast<std::int16_t>(order.value);
    SetBuiltFlags(ix, indexSlot);
    ix.Set(kIdxMissing, stale);
    return true;
}

/// Closes the order of an index slot, which is left empty; false when it held none. clean is false
/// when the close could not write all the order held (the failure is shown).
bool CloseOrderOf(FileSlot& slot, int indexSlot, bool& clean)
{
    IndexSlot& ix = slot.indexes[static_cast<std::size_t>(indexSlot)];
    clean = true;
    if (!ix.Has(kIdxPresent))
        return false;
    clean = DbfCloseOrder(Tbl(slot), OrderHandle{static_cast<std::uint16_t>(ix.handle)});
    ix.handle = -1;
    ix.Set(kIdxPresent, false);
    --slot.openIndexCount;
    return true;
}

/// The extra slot whose order is keyed on the column alone, -1 when there is none.
int ExtraSlotOn(const FileSlot& slot, std::string_view column)
{
    for (int n = kIdxFirstExtra; n <= kIdxLastExtra; ++n) {
        const IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        const OrderInfo* order =
            ix.Has(kIdxPresent) ? DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(ix.handle)}) : nullptr;
        std::string expression = order ? order->keyExpression : std::string();
        std::string name(column);
        if (order && StrCaseCmp(StrTrim(expression), StrTrim(name)) == 0)
            return n;
    }
    return -1;
}

} // namespace

int IdxRenameIndexFile(MapDatabase&, FileSlot& slot, int indexSlot, const std::string& oldPath,
                       const std::string& newPath, bool reopen)
{
    bool clean = true;
    const bool wasOpen = CloseOrderOf(slot, indexSlot, clean);
    const bool renamed = FileIoRenameNoReplace(oldPath, newPath) == 0;
    // An order whose close failed lacks what it could not write: its file reads as older than the
    // table, so that whoever opens it next (the caller, or the next open of the table) takes it as
    // missing and rebuilds it.
    const std::string& at = renamed ? newPath : oldPath;
    if (!clean)
        PathMarkStale(at);
    if (!renamed) {
        ErrSet(kErrAccessDenied, oldPath, ErrArgKind::FileName);
        if (wasOpen && OpenInto(slot, indexSlot, oldPath)) {
            ++slot.openIndexCount;
            if (!clean)
                slot.indexes[static_cast<std::size_t>(indexSlot)].Set(kIdxMissing, true);
        }
        return -1;
    }
    if (!reopen)
        return 0;
    if (!OpenInto(slot, indexSlot, newPath))
        return -1;
    ++slot.openIndexCount;
    if (!clean)
        slot.indexes[static_cast<std::size_t>(indexSlot)].Set(kIdxMissing, true);
    return 0;
}

int IdxMoveToExtraSlot(MapDatabase& db, FileSlot& slot, int from, int to)
{
    if (to < 0)
        to = IdxFreeExtraSlot(slot);
    if (to < kIdxFirstExtra || to > kIdxLastExtra ||
        slot.indexes[static_cast<std::size_t>(to)].Has(kIdxPresent))
        return -1;
    const std::string oldPath = DrvTableIndexPath(slot, from);
    const std::string newPath = DrvTableIndexPath(slot, to);
    const bool missing = slot.indexes[static_cast<std::size_t>(from)].Has(kIdxMissing);
    if (IdxRenameIndexFile(db, slot, from, oldPath, newPath, false) != 0)
        return -1;
    if (!OpenInto(slot, to, newPath))
        return -1;
    ++slot.openIndexCount;
    // Missing when it was, or when its file reads as stale now (its close failed).
    IndexSlot& moved = slot.indexes[static_cast<std::size_t>(to)];
    moved.Set(kIdxMissing, missing || moved.Has(kIdxMissing));
    return to;
}

int IdxSwapSlots(MapDatabase& db, FileSlot& slot, int a, int b)
{
    if (a == b)
        return 0;
    const std::string pathA = DrvTableIndexPath(slot, a);
    const std::string pathB = DrvTableIndexPath(slot, b);
    const std::string scratch = DrvTableIndexPath(slot, kIdxScratch);
    const bool hadA = slot.indexes[static_cast<std::size_t>(a)].Has(kIdxPresent);
    const bool missingA = slot.indexes[static_cast<std::size_t>(a)].Has(kIdxMissing);
    const bool missingB = slot.indexes[static_cast<std::size_t>(b)].Has(kIdxMissing);
    if (hadA && IdxRenameIndexFile(db, slot, a, pathA, scratch, false) != 0)
        return -1;
    if (IdxRenameIndexFile(db, slot, b, pathB, pathA, false) != 0) {
        if (hadA && FileIoRenameNoReplace(scratch, pathA) == 0 && OpenInto(slot, a, pathA))
            ++slot.openIndexCount;
        return -1;
    }
    // Each order keeps its missing mark in its new slot.
    if (OpenInto(slot, a, pathA)) {
        ++slot.openIndexCount;
        if (missingB)
            slot.indexes[static_cast<std::size_t>(a)].Set(kIdxMissing, true);
    }
    if (hadA && FileIoRenameNoReplace(scratch, pathB) == 0 && OpenInto(slot, b, pathB)) {
        ++slot.openIndexCount;
        if (missingA)
            slot.indexes[static_cast<std::size_t>(b)].Set(kIdxMissing, true);
    }
    return slot.indexes[static_cast<std::size_t>(a)].Has(kIdxPresent) ? 0 : -1;
}

int IdxCountFreeExtra(const FileSlot& slot)
{
    int free = 0;
    for (int n = kIdxFirstExtra; n <= kIdxLastExtra; ++n) {
        const IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        free += !ix.Has(kIdxPresent) && !ix.Has(kIdxBuiltIn) ? 1 : 0;
    }
    return free;
}

int IdxFreeExtraSlot(const FileSlot& slot)
{
    for (int n = kIdxFirstExtra; n <= kIdxLastExtra; ++n) {
        const IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        if (!ix.Has(kIdxPresent) && !ix.Has(kIdxBuiltIn))
            return n;
    }
    return -1;
}

int IdxDeleteIndex(MapDatabase&, FileSlot& slot, int indexSlot)
{
    if (indexSlot <= kIdxSlotOrder || indexSlot >= kDbIndexSlots || indexSlot == kIdxSlotSpatial)
        return -1;
    IndexSlot& ix = slot.indexes[static_cast<std::size_t>(indexSlot)];
    if (!ix.Has(kIdxPresent))
        return -1;
    // The order's file goes, so a failure to write or close it loses nothing and leaves no error
    // behind.
    const bool hadError = ErrCodeFull().IsError();
    if (!DbfCloseOrder(Tbl(slot), OrderHandle{static_cast<std::uint16_t>(ix.handle)}) && !hadError)
        ErrSet(kErrNone);
    std::remove(DrvTableIndexPath(slot, indexSlot).c_str());
    ix.Set(kIdxPresent, false);
    ix.handle = -1;
    --slot.openIndexCount;
    return 0;
}

int IdxBuildTableIndex(MapDatabase& db, FileSlot& slot, int indexSlot, FieldId column)
{
    const ExtFieldDesc* desc = DbfFieldInfo(column);
    return IdxBuildTableIndexOn(db, slot, indexSlot, desc ? desc->name : std::string());
}

int IdxBuildTableIndexOn(MapDatabase& db, FileSlot& slot, int indexSlot, const std::string& expression)
{
    IndexSlot& ix = slot.indexes[static_cast<std::size_t>(indexSlot)];
    // A sound order that the slot held goes on as an extra order while there is room for one; one
    // marked missing holds nothing to keep (a copy's indexes, say, before they are made anew).
    if (ix.Has(kIdxPresent) && !ix.Has(kIdxMissing) && indexSlot < kIdxFirstExtra &&
        IdxFreeExtraSlot(slot) >= 0 && IdxMoveToExtraSlot(db, slot, indexSlot, -1) < 0)
        return -1;
    if (ix.Has(kIdxPresent) && IdxDeleteIndex(db, slot, indexSlot) != 0)
        return -1;
    const std::string path = DrvTableIndexPath(slot, indexSlot);
    OrderHandle order;
    if (!expression.empty())
        ProgRunTitled(MsgText(kMsgBuildIndexTitle), kIndexProgressTotal, ProgFlags::Bar, [&] {
            order = DbfCreateOrderWorker(path, expression, Tbl(slot));
            return RunResult{order.value};
        });
    if (!order) {
        ix.handle = -1;
        ix.Set(kIdxPresent, false);
        return -1;
    }
    ix.handle = static_cast<std::int16_t>(order.value);
    SetBuiltFlags(ix, indexSlot);
    ++slot.openIndexCount;
    return indexSlot;
}

int IdxCreateIndex(MapDatabase& db, FileSlot& slot, FieldId column)
{
    const int free = IdxFreeExtraSlot(slot);
    if (free < 0) {
        ErrSet(kErrTooManyFiles, slot.path, ErrArgKind::FileName);
        return -1;
    }
    return IdxBuildTableIndex(db, slot, free, column);
}

int IdxCreateIndexOn(MapDatabase& db, FileSlot& slot, const std::string& expression)
{
    const int free = IdxFreeExtraSlot(slot);
    if (free < 0) {
        ErrSet(kErrTooManyFiles, slot.path, ErrArgKind::FileName);
        return -1;
    }
    return IdxBuildTableIndexOn(db, slot, free, expression);
}

int IdxSetKeyColumn(MapDatabase& db, FileSlot& slot, std::string_view column)
{
    const FieldId field = DbfFieldByName(Tbl(slot), column);
    const ExtFieldDesc* desc = field.Valid() ? DbfFieldInfo(field) : nullptr;
    if (!desc) {
        ErrSet(kErrExpressionNotUsable, std::string(column), ErrArgKind::Text);
        return -1;
    }
    if (desc->type != 'C') {
        ErrSet(kErrKeyRefused, MsgText(kMsgKeyNotCharacter), ErrArgKind::Text);
        return -1;
    }
    if (desc->width > kIdxMaxKeyWidth) {
        ErrSet(kErrKeyRefused, MsgText(kMsgKeyTooWide), ErrArgKind::Text);
        return -1;
    }
    // The key index is kept only when it is keyed on this very column: the slot's key column may
    // have been set from the column roles while the index file still holds another column's keys.
    const IndexSlot& key = slot.indexes[kIdxSlotKey];
    const OrderInfo* order =
        key.Has(kIdxPresent) ? DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(key.handle)}) : nullptr;
    const bool current = order && !key.Has(kIdxMissing) && StrCaseCmp(order->keyExpression, desc->name) == 0;
    // An extra order on the column becomes the key index, and the key index it replaces an extra
    // order; else the key index is built, the one it replaces kept as an extra order.
    const int extra = current ? -1 : ExtraSlotOn(slot, desc->name);
    if (extra >= 0 && IdxSwapSlots(db, slot, kIdxSlotKey, extra) != 0)
        return -1;
    const int built = current || extra >= 0 ? kIdxSlotKey : IdxBuildTableIndex(db, slot, kIdxSlotKey, field);
    slot.keyColumn = field;
    slot.currentIndex = kIdxSlotKey;
    return built < 0 ? -1 : 0;
}

int IdxRebuildTable(MapDatabase& db, FileSlot& slot, int flags)
{
    if (slot.access != 1) {
        ErrSet(kErrReadOnly, slot.path, ErrArgKind::FileName);
        return -1;
    }
    std::uint16_t mask = IdxMissingMask(slot);
    int result = 0;
    const IndexSlot& spatial = slot.indexes[kIdxSlotSpatial];
    // An index grown deeper than a search can follow is made anew too.
    const bool spatialDue = (flags & kRebuildAll) != 0 || (mask & (1u << kIdxSlotSpatial)) != 0 ||
                            !spatial.Has(kIdxPresent) || !RecPointIndexSearchable(db, slot);
    if (spatialDue && slot.IsPointTable()) {
        if (!slot.Has(kSlotNoLayer) && IdxBuildPointIndex(db, slot) != 1)
            result = -1;
        slot.indexes[kIdxSlotSpatial].Set(kIdxMissing, false);
    }
    mask = static_cast<std::uint16_t>(mask & ~(1u << kIdxSlotSpatial));
    if ((flags & kForceAll) != 0)
        mask = static_cast<std::uint16_t>((1u << kDbIndexSlots) - 1);
    std::uint16_t orders = 0;
    std::array<std::string, kDbIndexSlots> expressions;
    for (int n = kIdxSlotKey; n <= kIdxLastExtra; ++n) {
        IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        if ((n != kIdxSlotKey && n < kIdxFirstExtra) || (mask & (1u << n)) == 0 || !ix.Has(kIdxPresent))
            continue;
        const OrderInfo* info = DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(ix.handle)});
        if (!info) {
            // Closed by a rebuild that failed: made anew from its expression.
            const std::string expression = std::move(ix.lostExpression);
            ix.lostExpression.clear();
            if (expression.empty() || IdxBuildTableIndexOn(db, slot, n, expression) < 0)
                result = -1;
            continue;
        }
        expressions[static_cast<std::size_t>(n)] = info->keyExpression;
        orders = static_cast<std::uint16_t>(orders | (1u << (ix.handle & 0xFF)));
    }
    if (orders == 0)
        return result;
    constexpr std::uint16_t kAllOrders = 0xFFFF;
    DbfSetOrderUpdateMask(Tbl(slot), orders);
    const int worker =
        ProgRunTitled(MsgText(kMsgRebuildIndexTitle), kIndexProgressTotal, ProgFlags::Bar, [&] {
            return RunResult{DbfReindexWorker(Tbl(slot))};
        }).value;
    DbfSetOrderUpdateMask(Tbl(slot), kAllOrders);
    if (worker != 1) {
        // The orders not rebuilt hold keys from before, and the one the rebuild failed on is gone:
        // none is trusted (the lookups read the rows) until a rebuild succeeds.
        for (int n = kIdxSlotKey; n <= kIdxLastExtra; ++n) {
            IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
            if (expressions[static_cast<std::size_t>(n)].empty())
                continue;
            ix.Set(kIdxMissing, true);
            if (!DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(ix.handle)}))
                ix.lostExpression = expressions[static_cast<std::size_t>(n)];
        }
        return -1;
    }
    for (int n = kIdxSlotKey; n <= kIdxLastExtra; ++n)
        if ((mask & (1u << n)) != 0 && n != kIdxSlotSpatial)
            slot.indexes[static_cast<std::size_t>(n)].Set(kIdxMissing, false);
    return result;
}

int IdxCheckPointTable(MapDatabase&, FileSlot& slot)
{
    const ExtFieldDesc* x = slot.xColumn.Valid() ? DbfFieldInfo(slot.xColumn) : nullptr;
    const ExtFieldDesc* y = slot.yColumn.Valid() ? DbfFieldInfo(slot.yColumn) : nullptr;
    double scale = 1.0;
    const auto describe = [](const ExtFieldDesc& d) {
        return CoordColumnDesc{d.kind == DbfKind::kNumber, d.width, d.decimals};
    };
    const bool good = x && y && slot.xColumn != slot.yColumn &&
                      IdxCheckCoordColumns(describe(*x), describe(*y), slot.desc.coordSysName, scale) ==
                          CoordColumnCheck::Ok;
    if (!good) {
        slot.xColumn = FieldId{};
        slot.yColumn = FieldId{};
        return -1;
    }
    slot.coordScale = scale;
    return 0;
}

namespace {

/// Feeds the rows of a point table to the index build in record order: each live row with a
/// located point, as a rectangle whose corners are the point. Deleted rows stay out, as deleted
/// features stay out of a geographic file's index, so that no search finds them.
GixFeatureSource PointRows(const FileSlot& slot, std::int32_t rows, std::int32_t& next)
{
    return [&slot, rows, &next](MapRect& rect, std::int16_t& layer, std::int16_t& kind) -> std::int32_t {
        while (next < rows) {
            const std::int32_t row = next++;
            bool out = false;
            if (DbfGoto(Tbl(slot), row, out) < 0 || out)
                return kGixFailed;
            if (DbfIsDeleted(Tbl(slot)) != 0)
                continue;
            const TablePoint at = RecReadTablePoint(slot);
            if (at.result != 1)
                continue; // a row without a location, or one whose point cannot be read
            rect = MapRect{at.point.x, at.point.y, at.point.x, at.point.y};
            layer = 0;
            kind = kPointFeatureKind;
            return row;
        }
        return kGixSearchEnd;
    };
}

} // namespace

int IdxBuildPointIndex(MapDatabase& db, FileSlot& slot)
{
    const std::string path = DrvTableIndexPath(slot, kIdxSlotSpatial);
    if (slot.Has(kSlotNoLayer) || !db.spatial)
        return -1;
    if (slot.access != 1) {
        ErrSet(kErrReadOnly, path, ErrArgKind::FileName);
        return -1;
    }
    const TableSlot* table = DbfRefreshTableSlot(Tbl(slot));
    CoordSysDef def;
    if (!table || CrdParseName(slot.desc.coordSysName, def) != 0)
        return -1;
    // A pending point change is part of the rows themselves now: the whole index is made anew.
    slot.Set(kSlotPointMoved, false);
    slot.pointRow = -1;
    IndexSlot& ix = slot.indexes[kIdxSlotSpatial];
    if (slot.pointIndex >= 0)
        GixClose(*db.spatial, slot.pointIndex);
    if (ix.Has(kIdxPresent))
        --slot.openIndexCount;
    slot.pointIndex = -1;
    ix.handle = -1;
    ix.Set(kIdxPresent, false);
    std::remove(path.c_str());

    const std::int32_t rows = static_cast<std::int32_t>(table->recordCount);
    const std::int32_t current = table->current;
    const OrderHandle before = DbfSelectOrder(Tbl(slot), DbfOrderHandle(Tbl(slot), kDbfRecordOrder));
    std::int32_t next = 0;
    const std::int32_t counts[] = {rows};
    const int gix = GixBuild(*db.spatial, path, 1, counts, PointRows(slot, rows, next));
    DbfSelectOrder(Tbl(slot), before);
    bool out = false;
    if (current != kDbfNoRecord)
        DbfGoto(Tbl(slot), current, out);
    if (gix < 0)
        return -1;
    const auto block = CoordSysEncode(def);
    if (GixWriteAuxBlock(*db.spatial, gix, block) < 0) {
        GixClose(*db.spatial, gix);
        std::remove(path.c_str());
        return -1;
    }
    slot.pointIndex = static_cast<std::int16_t>(gix);
    ix.handle = static_cast<std::int16_t>(gix);
    ix.flags = kIdxBuiltIn;
    ix.Set(kIdxPresent, true);
    ++slot.openIndexCount;
    return 1;
}
