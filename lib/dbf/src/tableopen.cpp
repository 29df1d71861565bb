// Open, create and close of tables and index orders; see dbf/open.h.
#include "adl/blockcache.h"
#include "adl/ndx.h"
#include "adl/ndxbuild.h"
#include "adl/pool.h"
#include "adl/workarea.h"
#include "codes.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "messages/dbf.h"
#include "qel/message.h"
#include "state.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "sys/syserror.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {

// Multiplied by kCachePageBytes in DbfSetCacheSize, so each table open asks for a shared cache of
// 16 * 512 = 8192 bytes.
constexpr std::uint16_t kOpenCachePages = 16;
constexpr std::uint32_t kCachePageBytes = 512;
constexpr std::uint8_t kNumberDisplayByte = 2;
constexpr std::uint8_t kDateFlag = 2;
constexpr std::uint8_t kDateDisplayWidth = 8;
constexpr const char* kTableExt = ".DBF";
constexpr const char* kIndexExt = ".NDX";

/// The path with the extension added when it has none, in the case the file has on disk.
std::string WithExtension(std::string path, const char* ext)
{
    PathDefaultExt(path, ext);
    // The lookup by case runs only when the path as built names no file. If it finds nothing
    // either, the path goes back unchanged and the engine's open or the caller meets the missing
    // file.
    if (!PathIsFile(path))
        if (auto real = PathResolveCase(path))
            return *real;
    return path;
}

// One row ties a column's type letter to its kind and to the letter shown for it. 'F' and 'N'
// share the number kind and both show as 'N'.
struct TypeRow
{
    char letter;
    std::uint8_t kind;
    char displayType;
};

constexpr TypeRow kTypeRows[] = {
    {'C', DbfKind::kText, 'C'},   {'D', DbfKind::kDate, 'D'},    {'F', DbfKind::kNumber, 'N'},
    {'N', DbfKind::kNumber, 'N'}, {'L', DbfKind::kLogical, 'L'}, {'M', DbfKind::kMemo, 'M'},
};

/// The extended descriptor of a column as a fresh open makes it.
ExtFieldDesc FreshDescriptor(TableHandle table, const FieldDescriptor& column, int index)
{
    ExtFieldDesc desc;
    desc.name = column.name;
    desc.type = column.type;
    desc.width = column.width;
    desc.decimals = column.decimals;
    desc.offset = column.offset;
    desc.column = static_cast<std::uint8_t>(index);
    desc.id = FieldOf(table, index);
    // Fallback for a letter without a row in kTypeRows: it is shown as itself, and the kind keeps
    // the default of ExtFieldDesc.
    desc.displayType = column.type;
    for (const TypeRow& row : kTypeRows) {
        if (row.letter != column.type)
            continue;
        desc.kind = row.kind;
        desc.displayType = row.displayType;
    }
    switch (desc.kind) {
    case DbfKind::kDate:
        desc.displayWidth = kDateDisplayWidth;
        desc.dateFlag = kDateFlag;
        break;
    case DbfKind::kNumber:
        desc.displayWidth = column.width;
        desc.displayByte = kNumberDisplayByte;
        break;
    case DbfKind::kLogical:
        desc.displayWidth = 1;
        break;
    case DbfKind::kMemo:
        desc.flags = FieldFlag::kMemo;
        break;
    default:
        desc.displayWidth = column.width;
        break;
    }
    // Widens the display so that the column's name plus one character fits: a date column with a
    // 10-character name gets 11 instead of 8. Memo columns are left out and keep the width they
    // had.
    if (desc.kind != DbfKind::kMemo && desc.name.size() + 1 > desc.displayWidth)
        desc.displayWidth = static_cast<std::uint8_t>(desc.name.size() + 1);
    return desc;
}

/// Frees a slot whose table is gone, or never came.
void FreeSlot(TableHandle table, TableSlot& slot)
{
    // The work area must be forgotten while the slot still holds its pointer, because the
    // assignment of an empty TableSlot below wipes it.
    DbfTableExtra& extra = ExtraOf(slot);
    DbfForgetWorkArea(slot.workArea);
    extra.area.reset();
    extra.orders = {};
    // One bit for each order, all set: the next table in this slot starts with its orders counted
    // as kept up to date, which CloseOrderOf reads.
    extra.updateMask = 0xFFFF;
    slot = TableSlot{};
    DropCachedSlot(table);
    // A word of 0 means that the file id has no table; DbfCloseAllTables skips such ids.
    SetTableWord(table.FileId(), 0);
}

// Takes the lowest free slot, or null when all are in use. It does not claim the slot: that stays
// free until DbfOpenTable overwrites its flags, so a failed engine open has nothing to undo here.
TableSlot* FirstFreeSlot()
{
    for (TableSlot& slot : DbfStatePtr()->slots)
        if (slot.Has(TableFlag::kFree))
            return &slot;
    return nullptr;
}

/// The progress callback handed to the table engine: reports the percent to the open progress
/// dialog; false (cancel) once the user cancelled it.
bool TblProgressCallback(std::string_view, double percent)
{
    // ProgUpdate answers true on cancel while the engine expects false, hence the negation. The
    // percent is cut, not rounded: 37.9 is shown as 37.
    return !ProgUpdate(static_cast<std::int32_t>(percent));
}

/// Closes one order; false when writing it back or renewing its time failed. An order that could
/// not be written back is made stale, so that the next open makes it again.
bool CloseOrderOf(TableSlot& slot, int order)
{
    DbfTableExtra& extra = ExtraOf(slot);
    WorkArea& area = AreaOf(slot);
    bool ok = true;
    std::string path;
    auto failure = EngTrap([&] {
        // The path and state are read before the close, since the order can't be asked for them
        // afterwards. A number without an open order counts as closed successfully.
        const std::optional<NdxInfo> info = NdxOrderInfo(area, order);
        if (!info)
            return;
        // Copied out of the lambda so that the failure branch below knows which file to mark
        // stale. It stays empty when the failure came before this point.
        path = info->path;
        NdxCloseOrder(area, order);
        const DbfOrderState& state = extra.orders[order];
        // Bit n of the mask stands for order n, so order 2 tests the value 4. Only an order that
        // was updated all along and was current when opened may get a new file time; renewing any
        // other would make outdated keys look current.
        const bool keptCurrent = (extra.updateMask & (1u << order)) != 0 && !state.staleAtOpen;
        if (slot.Has(TableFlag::kChangedSinceOpen) && keptCurrent && PathTouch(info->path) != 0)
            ok = false;
        // Keys written into a stale index do not make it current: it keeps the time it had.
        std::error_code ignored;
        if (state.staleAtOpen)
            std::filesystem::last_write_time(info->path, state.openedTime, ignored);
        extra.orders[order] = {};
    });
    if (failure) {
        ReportEngine(*failure, slot.fileName);
        // An order of a table that nothing changed since it opened holds what it held.
        if (!path.empty() && slot.Has(TableFlag::kChangedSinceOpen))
            PathMarkStale(path);
        ok = false;
    }
    return ok;
}

bool CloseOrdersOf(TableSlot& slot)
{
    bool ok = true;
    // The call stands left of && so that the remaining orders are still closed after one has
    // failed.
    for (int order = 0; order < kDbfRecordOrder; ++order)
        ok = CloseOrderOf(slot, order) && ok;
    return ok;
}

/// Puts the engine back on the table's current record after a build moved it.
void BackToCurrent(TableSlot& slot)
{
    if (slot.current == kDbfNoRecord)
        return;
    // slot.current counts records from 0 and the engine from 1: current 4 goes to record 5.
    // TakeOver follows the move because it works on the record the engine now stands on.
    WaGo(AreaOf(slot), slot.current + 1, GoMode::Absolute);
    TakeOver(slot);
}

/// Refuses an order beyond the eighth: closes it again with error 41061.
OrderHandle AcceptOrder(TableHandle table, TableSlot& slot, int order)
{
    // The handle is the table's value with the order number in the low byte: file id 3 gives
    // 0x0300, and its order 2 gives 0x0302.
    if (order < kDbfRecordOrder)
        return {static_cast<std::uint16_t>(table.value + order)};
    // The outcome of this close is dropped on purpose of the next line: the caller gets the
    // ninth-order error, not one about closing.
    EngTrap([&] { NdxCloseOrder(AreaOf(slot), order); });
    ErrSet(kErrDbfNinthOrder, MsgText(kMsgNinthOrder), ErrArgKind::Text);
    return {};
}

// Uses the overload with an error code, so a failed removal neither throws nor replaces the error
// that the caller is already returning for.
void RemoveTableFiles(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

int DbfSetCacheSize(std::uint16_t pages)
{
    // The product is formed in 32 bits; the largest count, 65535 pages, gives 33553920 bytes and
    // fits. Returns 1 on success and 0 after setting the table error.
    if (auto failure = EngTrap([&] { CacheSetSharedSize(std::uint32_t{pages} * kCachePageBytes); })) {
        ErrSetTable(failure->code);
        return 0;
    }
    AdlPoolRelease();
    return 1;
}

// The engine opens the table first, and only then is a slot filled and tied to the file id. Until
// that point a failure just returns an empty handle; from there on it must go through
// DbfCloseTable to release the slot and the id.
TableHandle DbfOpenTable(std::uint8_t fileId, const std::string& name, bool writable,
                         std::uint16_t& columnCount)
{
    columnCount = 0;
    if (DbfStatePtr() == nullptr || DbfSetCacheSize(kOpenCachePages) == 0)
        return {};
    const std::string path = WithExtension(name, kTableExt);
    TableSlot* free = FirstFreeSlot();
    if (free == nullptr) {
        ErrSet(kErrTooManyFiles, MsgText(kMsgNoTableSlot), ErrArgKind::Text);
        return {};
    }
    TableSlot& slot = *free;
    // The file id fills the high byte and the low byte stays 0 for order numbers: id 3 gives
    // 0x0300.
    const TableHandle table{static_cast<std::uint16_t>(fileId << 8)};
    WorkAreaPtr area;
    if (auto failure = EngTrap([&] { area = WaOpenTable(path, 0, !writable); })) {
        ReportEngine(*failure, path);
        return {};
    }
    const std::span<const FieldDescriptor> columns = WaFieldDescriptors(*area);
    // Set before the limit is checked, so a caller whose table is refused for too many columns
    // still learns the count.
    columnCount = static_cast<std::uint16_t>(columns.size());
    if (columns.size() > kDbfMaxColumns) {
        ErrSet(kErrDbfTooManyColumns, MsgText(kMsgTooManyColumns), ErrArgKind::Text);
        EngTrap([&] { WaCloseTable(std::move(area)); });
        return {};
    }
    slot = TableSlot{};
    // The plain pointer has to be taken before the next line moves the ownership away and leaves
    // area empty. The object itself stays where it is, so columns can still be read below.
    slot.workArea = area.get();
    ExtraOf(slot).area = std::move(area);
    slot.flags = TableFlag::kPadKeys | (writable ? TableFlag::kWritable : 0);
    slot.columnCount = columnCount;
    // Stores the slot index plus one in the high byte, which keeps 0 free to mean no table: slot 0
    // gives 0x0100. DbfCloseAllTables reverses this.
    SetTableWord(fileId, static_cast<std::uint16_t>((SlotIndex(slot) + 1) << 8));
    // A lookup remembered for this handle may belong to an earlier table under the same file id,
    // so it is dropped before the handle is used.
    DropCachedSlot(table);
    DbfRefreshTableSlot(table);
    slot.fields.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        slot.fields.push_back(FreshDescriptor(table, columns[i], static_cast<int>(i)));
    slot.textBytesUsed = static_cast<std::uint16_t>(2 * columnCount);
    slot.current = 0;
    DbfSelectOrder(table, DbfOrderHandle(table, kDbfRecordOrder));
    // The slot and the id are already taken here, so a failed move to the first record has to
    // close the table again.
    if (DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::First)) == kDbfMoveFailed) {
        DbfCloseTable(table);
        return {};
    }
    return table;
}

TableHandle DbfCreateTable(std::uint8_t fileId, const std::string& name,
                           std::span<const ExtFieldDesc> columns, bool apply)
{
    // A leftover file with the extension from kMsgExtCreateStale is removed first; if that fails,
    // nothing has been created yet and the call ends.
    std::string stale = name;
    PathSetExt(stale, MsgText(kMsgExtCreateStale));
    if (PathIsFile(stale) && std::remove(stale.c_str()) != 0) {
        ErrSetErrno(stale, ErrArgKind::FileName);
        return {};
    }
    std::string path = name;
    PathDefaultExt(path, kTableExt);
    std::vector<FieldDescriptor> descriptors;
    descriptors.reserve(columns.size());
    // Only name, type, width and decimals go to the engine. The rest of each description is
    // applied through DbfSetFieldInfo after the open, and only when apply is set.
    for (const ExtFieldDesc& column : columns)
        descriptors.push_back({column.name, column.type, column.width, column.decimals, 0});
    if (auto failure = EngTrap([&] { WaCreateTable(path, descriptors); })) {
        ReportEngine(*failure, path);
        return {};
    }
    std::uint16_t count = 0;
    const TableHandle table = DbfOpenTable(fileId, path, true, count);
    if (!table) {
        RemoveTableFiles(path);
        return {};
    }
    // Checks what was read back against what was asked for. As in the later failures, the table is
    // closed before its file is removed.
    if (count != columns.size()) {
        DbfCloseTable(table);
        RemoveTableFiles(path);
        ErrInternal(kErrWarning, "column count of a created table", kModuleTables, __LINE__);
        return {};
    }
    if (!apply)
        return table;
    DbfRefreshTableSlot(table)->Set(TableFlag::kSideInfoChanged, true);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (DbfSetFieldInfo(DbfColumnHandle(table, static_cast<int>(i)), columns[i]) == 0) {
            DbfCloseTable(table);
            RemoveTableFiles(path);
            return {};
        }
    }
    return table;
}

namespace {

/// The files of the table's open orders.
std::vector<std::string> OrderFiles(TableSlot& slot)
{
    // Numbers without an open order are skipped, so a position in this list is not an order
    // number.
    std::vector<std::string> files;
    for (int order = 0; order < kDbfRecordOrder; ++order)
        if (const std::optional<NdxInfo> info = NdxOrderInfo(AreaOf(slot), order))
            files.push_back(info->path);
    return files;
}

/// See DbfWriteBeforeOrders.
bool WriteBeforeOrders(TableSlot& slot)
{
    if (!slot.Has(TableFlag::kChangedSinceOpen) || !slot.Has(TableFlag::kWritable))
        return true;
    // Orders opened since the first change are stale from here too.
    for (const std::string& path : OrderFiles(slot))
        PathMarkStale(path);
    // The index files are marked stale before the rows are flushed, so a flush that fails partway
    // leaves none of them looking current.
    if (auto failure = EngTrap([&] { WaFlushTable(AreaOf(slot), false); })) {
        ReportEngine(*failure, slot.fileName);
        return false;
    }
    return true;
}

} // namespace

// Only the first change does the marking; later calls return at once, which keeps this cheap to
// call for each write. Orders opened afterwards are marked by WriteBeforeOrders.
void NoteChanged(TableSlot& slot)
{
    if (slot.Has(TableFlag::kChangedSinceOpen))
        return;
    slot.Set(TableFlag::kChangedSinceOpen, true);
    for (const std::string& path : OrderFiles(slot))
        PathMarkStale(path);
}

int CloseSlot(TableHandle table, TableSlot& slot)
{
    // Collected first, because the paths can no longer be asked for once the orders are closed,
    // and a failed table write needs them below.
    const std::vector<std::string> orders = OrderFiles(slot);
    bool written = WriteBeforeOrders(slot);
    // Runs even when the rows could not be written: the orders have to be closed before the table
    // in either case.
    int result = CloseOrdersOf(slot) ? 0 : -1;
    if (auto failure = EngTrap([&] { WaCloseTable(std::move(ExtraOf(slot).area)); })) {
        ReportEngine(*failure, slot.fileName);
        written = false;
    }
    // Orders that closing made current again may name rows that the table could not take; those
    // of a table that nothing changed since it opened (one opened read-only) stay as they are.
    if (!written) {
        result = -1;
        if (slot.Has(TableFlag::kChangedSinceOpen))
            for (const std::string& path : orders)
                PathMarkStale(path);
    }
    if (slot.Has(TableFlag::kChangedSinceOpen) && PathTouch(slot.fileName) != 0)
        result = -1;
    // Reached on every path, after the last use of slot.fileName. A result of -1 therefore reports
    // a problem but still leaves the table closed and its slot released.
    FreeSlot(table, slot);
    return result;
}

int DbfCloseTable(TableHandle table)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return -1;
    return CloseSlot(table, *slot);
}

bool DbfWriteBeforeOrders(TableHandle table)
{
    TableSlot* slot = DbfTableSlot(table);
    // A handle without a table has nothing to write, which counts as success.
    return slot == nullptr || WriteBeforeOrders(*slot);
}

int DbfCloseAllTables()
{
    DbfState* state = DbfStatePtr();
    if (state == nullptr)
        return 0;
    int result = 0;
    for (std::uint8_t id = 1; id < kDbfFileIds; ++id) {
        const std::uint16_t word = state->tableWords[id];
        if (word == 0)
            continue;
        // Undoes the coding of the table word: 0x0300 has 3 in its high byte and means slot index
        // 2. A failing table doesn't stop the loop; the rest are still closed.
        TableSlot& slot = state->slots[static_cast<std::size_t>((word >> 8) - 1)];
        if (CloseSlot({static_cast<std::uint16_t>(id << 8)}, slot) != 0)
            result = -1;
    }
    return result;
}

OrderHandle DbfOpenOrder(TableHandle table, const std::string& name, bool& stale)
{
    stale = false;
    TableSlot* found = DbfTableSlot(table);
    if (found == nullptr)
        return {};
    TableSlot& slot = *found;
    const std::string path = WithExtension(name, kIndexExt);
    int order = 0;
    if (auto failure = EngTrap([&] { order = NdxOpenOrder(AreaOf(slot), path, kAnySlot); })) {
        ReportEngine(*failure, path);
        return {};
    }
    stale = PathIsStale(slot.fileName, path) != 0;
    const OrderHandle handle = AcceptOrder(table, slot, order);
    std::error_code ignored;
    // The file time is kept because CloseOrderOf gives it back to an order that was stale when
    // opened, so that writing keys into it doesn't make it look current.
    if (handle)
        ExtraOf(slot).orders[order] = {path, stale, std::filesystem::last_write_time(path, ignored)};
    return handle;
}

OrderHandle DbfCreateOrderWorker(const std::string& name, const std::string& expression, TableHandle table)
{
    TableSlot* found = DbfTableSlot(table);
    if (found == nullptr)
        return {};
    TableSlot& slot = *found;
    std::string path = name;
    PathDefaultExt(path, kIndexExt);
    int order = 0;
    auto failure = EngTrap([&] {
        order = NdxBuild(AreaOf(slot), path, expression, kAnySlot, TblProgressCallback);
        BackToCurrent(slot);
    });
    if (failure) {
        ReportEngine(*failure, path);
        // The build may have failed with the engine on some other record, so the return is tried
        // again. A second failure is dropped, as the first has been reported.
        EngTrap([&] { BackToCurrent(slot); });
        return {};
    }
    const OrderHandle handle = AcceptOrder(table, slot, order);
    // A new index is current by definition. The time can stay empty, since closing reads it only
    // for orders that were stale at open.
    if (handle)
        ExtraOf(slot).orders[order] = {path, false, {}};
    return handle;
}

int DbfReindexWorker(TableHandle table)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return 0;
    auto failure = EngTrap([&] {
        NdxReindexAll(AreaOf(*slot), TblProgressCallback);
        BackToCurrent(*slot);
    });
    if (failure) {
        ReportEngine(*failure, slot->fileName);
        return 0;
    }
    // The rebuild made every open order match the table, so closing may renew their file times
    // from now on.
    for (DbfOrderState& order : ExtraOf(*slot).orders)
        order.staleAtOpen = false;
    return 1;
}

bool DbfCloseOrder(TableHandle table, OrderHandle order)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr) {
        ErrFlush();
        return false;
    }
    // An order of another table is left alone and counts as success.
    if (TableOf(order) != table)
        return true;
    if (CloseOrderOf(*slot, order.Order()))
        return true;
    ErrFlush();
    return false;
}

void DbfCloseAllOrders(TableHandle table)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr || !CloseOrdersOf(*slot))
        ErrFlush();
}

int DbfSetOrderUpdateMask(TableHandle table, std::uint16_t mask)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return 0;
    // Setting the mask writes the current record back, which can fail like any write.
    if (auto failure = EngTrap([&] { WaSetUpdateMask(AreaOf(*slot), mask); })) {
        ReportEngine(*failure, slot->fileName);
        return 0;
    }
    // Copied only after the engine took the mask, so that CloseOrderOf judges the orders by the
    // mask in force.
    ExtraOf(*slot).updateMask = mask;
    return 1;
}
