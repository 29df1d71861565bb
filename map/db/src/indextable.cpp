// The index code of tables: the key index in slot 1, extra orders in slots 6 to 12, rebuilding the
// orders marked missing, and the check of a point table's coordinate columns. Each index is an
// order of the table layer whose file name follows from its slot (DrvTableIndexPath).
#include "db/database.h"
#include "db/drivers.h"
#include "db/indexes.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/table.h"
#include "messages/db.h"
#include "qel/error.h"
#include "qel/message.h"

#include <cstdio>

namespace {

constexpr ErrorCode kErrKeyNotColumn{29176};
constexpr ErrorCode kErrKeyRefused{29178};
constexpr ErrorCode kErrNoIndexSlot{41363};
constexpr ErrorCode kErrReadOnly{12505};
constexpr int kForceAll = 2;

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

} // namespace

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
    DbfCloseOrder(Tbl(slot), OrderHandle{static_cast<std::uint16_t>(ix.handle)});
    std::remove(DrvTableIndexPath(slot, indexSlot).c_str());
    ix.Set(kIdxPresent, false);
    ix.handle = -1;
    --slot.openIndexCount;
    return 0;
}

int IdxBuildTableIndex(MapDatabase& db, FileSlot& slot, int indexSlot, FieldId column)
{
    IndexSlot& ix = slot.indexes[static_cast<std::size_t>(indexSlot)];
    if (ix.Has(kIdxPresent) && IdxDeleteIndex(db, slot, indexSlot) != 0)
        return -1;
    const ExtFieldDesc* desc = DbfFieldInfo(column);
    const std::string path = DrvTableIndexPath(slot, indexSlot);
    const OrderHandle order = desc ? DbfCreateOrderWorker(path, desc->name, Tbl(slot)) : OrderHandle{};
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
        ErrSet(kErrNoIndexSlot, slot.path, ErrArgKind::FileName);
        return -1;
    }
    return IdxBuildTableIndex(db, slot, free, column);
}

int IdxSetKeyColumn(MapDatabase& db, FileSlot& slot, std::string_view column)
{
    const FieldId field = DbfFieldByName(Tbl(slot), column);
    const ExtFieldDesc* desc = field.Valid() ? DbfFieldInfo(field) : nullptr;
    if (!desc) {
        ErrSet(kErrKeyNotColumn, std::string(column), ErrArgKind::Text);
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
    const IndexSlot& key = slot.indexes[kIdxSlotKey];
    const bool current = key.Has(kIdxPresent) && !key.Has(kIdxMissing) && slot.keyColumn == field;
    const int built = current ? kIdxSlotKey : IdxBuildTableIndex(db, slot, kIdxSlotKey, field);
    slot.keyColumn = field;
    slot.currentIndex = kIdxSlotKey;
    return built < 0 ? -1 : 0;
}

int IdxRebuildTable(MapDatabase&, FileSlot& slot, int flags)
{
    if (slot.access != 1) {
        ErrSet(kErrReadOnly, slot.path, ErrArgKind::FileName);
        return -1;
    }
    std::uint16_t mask = IdxMissingMask(slot);
    // A point table's spatial index is the spatial-index engine's; only orders are rebuilt here.
    mask = static_cast<std::uint16_t>(mask & ~(1u << kIdxSlotSpatial));
    if ((flags & kForceAll) != 0)
        mask = static_cast<std::uint16_t>((1u << kDbIndexSlots) - 1);
    std::uint16_t orders = 0;
    for (int n = kIdxSlotKey; n <= kIdxLastExtra; ++n) {
        const IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        if ((n == kIdxSlotKey || n >= kIdxFirstExtra) && (mask & (1u << n)) != 0 && ix.Has(kIdxPresent))
            orders = static_cast<std::uint16_t>(orders | (1u << (ix.handle & 0xFF)));
    }
    if (orders == 0)
        return 0;
    constexpr std::uint16_t kAllOrders = 0xFFFF;
    DbfSetOrderUpdateMask(Tbl(slot), orders);
    const int worker = DbfReindexWorker(Tbl(slot));
    DbfSetOrderUpdateMask(Tbl(slot), kAllOrders);
    if (worker != 1)
        return -1;
    for (int n = kIdxSlotKey; n <= kIdxLastExtra; ++n)
        if ((mask & (1u << n)) != 0 && n != kIdxSlotSpatial)
            slot.indexes[static_cast<std::size_t>(n)].Set(kIdxMissing, false);
    return 0;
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
