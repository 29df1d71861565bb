// The table layer: the one way into the table engine. It turns the engine's work areas into small
// handles, keeps one TableSlot of bookkeeping per open table and the extended descriptors of its
// columns, and runs every engine call inside a trap frame, so that an engine error becomes the
// pending error and never unwinds a caller.
//
// Handles are 16-bit: a TableHandle is the table's file id << 8; a FieldId (sys/ids.h) adds a
// column number and an OrderHandle an order number (1 to 8 index orders, 9 the record-number order) in the
// low byte. Record numbers are 0-based here (-1 for none) and 1-based in the engine. Pointers that the layer
// returns stay owned by it and are valid until the next call of the layer.
#pragma once

#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <vector>

struct WorkArea;

struct TableHandle
{
    std::uint16_t value = 0;

    constexpr std::uint8_t FileId() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr explicit operator bool() const { return value != 0; }
    constexpr bool operator==(const TableHandle&) const = default;
};

struct OrderHandle
{
    std::uint16_t value = 0;

    constexpr TableHandle Table() const { return {static_cast<std::uint16_t>(value & 0xFF00)}; }
    constexpr int Order() const { return value & 0xFF; }
    constexpr explicit operator bool() const { return value != 0; }
    constexpr bool operator==(const OrderHandle&) const = default;
};

/// The table of a column's FieldId (sys/ids.h).
constexpr TableHandle TableOf(FieldId field)
{
    return {static_cast<std::uint16_t>(field.FileId() << 8)};
}

/// The FieldId of a table's column.
constexpr FieldId FieldOf(TableHandle table, int column)
{
    return FieldId::Of(table.FileId(), column);
}

/// The table of an order.
constexpr TableHandle TableOf(OrderHandle order)
{
    return order.Table();
}

/// Index orders 1 to 8; order 9 is the record-number order every table has.
inline constexpr int kDbfMaxIndexOrders = 8;
inline constexpr int kDbfRecordOrder = 9;
inline constexpr int kDbfMaxColumns = 255;
inline constexpr int kDbfFileIds = 129; // file ids 0 to 128; 0 names no file
inline constexpr std::int32_t kDbfNoRecord = -1;
inline constexpr std::int32_t kDbfMoveFailed = -100;
/// Bytes that the two texts of all columns of a table may take, NULs included.
inline constexpr int kDbfTextArea = 18233;

/// Bits of a TableSlot's flags.
namespace TableFlag {
inline constexpr std::uint8_t kFree = 0x01;
inline constexpr std::uint8_t kRecordChanged = 0x02; // a write touched the current record since the last move
inline constexpr std::uint8_t kSideInfoChanged = 0x04; // the side files must be written
inline constexpr std::uint8_t kPadKeys = 0x10;         // character seek keys are padded to the key length
inline constexpr std::uint8_t kDeletedStepping = 0x20; // moves pass over deleted records one by one
inline constexpr std::uint8_t kWritable = 0x40;
inline constexpr std::uint8_t kChangedSinceOpen = 0x80; // file times are renewed at close
} // namespace TableFlag

/// The value kinds of the table layer (the numbers are those of the expression language).
namespace DbfKind {
inline constexpr std::uint8_t kNumber = 1;
inline constexpr std::uint8_t kDate = 4;
inline constexpr std::uint8_t kLogical = 8;
inline constexpr std::uint8_t kText = 16;
inline constexpr std::uint8_t kMemo = 32;
} // namespace DbfKind

/// Bits of an ExtFieldDesc's flags.
namespace FieldFlag {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kFlag1 = 0x02;
inline constexpr std::uint8_t kMemo = 0x04; // set for memo columns at open; reported inverted as property 9
inline constexpr std::uint8_t kFlag3 = 0x08;
inline constexpr std::uint8_t kTakenOver = 0x0F;  // the bits DbfSetFieldInfo stores
inline constexpr std::uint8_t kOriginMask = 0x30; // non-zero for the built-in columns of geographic files
inline constexpr std::uint8_t kLongTextChanged = 0x40;
} // namespace FieldFlag

/// The extended descriptor of one column: what the file says of it and what the side files and
/// the map database keep with it.
struct ExtFieldDesc
{
    std::string name; // at most 10 characters
    char type = 'C';  // C, D, F, L, M or N, as in the file
    std::uint8_t width = 0;
    std::uint8_t decimals = 0;
    std::uint16_t offset = 0;      // in the record, after the deletion byte
    std::uint8_t storedLength = 0; // 0 for table columns
    std::uint8_t column = 0;
    FieldId id;
    std::uint8_t kind = 0;         // a DbfKind
    char displayType = 'C';        // C, D, N, L or M ('F' columns show as 'N')
    std::uint8_t dateFlag = 0;     // 2 for 'D' columns
    std::string firstText;         // property 20
    std::string secondText;        // property 21
    std::uint8_t displayWidth = 0; // property 26
    std::uint8_t displayByte = 0;  // property 1: 2 for number columns at open
    std::uint8_t flags = 0;        // FieldFlag bits
    std::uint8_t property8 = 0;
    std::uint8_t property13 = 0;
    std::string longText; // property 7
    std::uint16_t property23 = 0;
    std::uint16_t position = 0; // property 10, 1-based display position, 0 = none
    std::uint16_t code17 = 0;
    std::uint16_t code18 = 0;
    std::string relatedName; // property 27, at most 10 characters
};

/// The bookkeeping of one open table.
struct TableSlot
{
    std::string fileName; // the engine's path of the .DBF
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint32_t recordCount = 0;
    std::uint16_t recordLength = 0; // with the deletion byte
    WorkArea* workArea = nullptr;
    std::uint16_t textBytesUsed = 0;
    std::uint16_t columnCount = 0;
    std::int32_t current = kDbfNoRecord;
    std::uint8_t flags = TableFlag::kFree;
    std::vector<ExtFieldDesc> fields;

    bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }
    void Set(std::uint8_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
};

/// What DbfOrderInfo tells of an order.
struct OrderInfo
{
    std::string fileName;
    std::string keyExpression;
    std::uint16_t keyType = 0; // the index's key-type byte (0 character); 1 for the record-number order
    std::uint16_t keyLength = 0;
};

/// Starts the layer with the slot count (the map database asks for 128). 0 on success or when
/// already started; -1 with error 41364 shown when memory fails.
int DbfStartup(std::uint16_t slotCount);

/// Closes every open table and stops the layer; a failed close is shown.
void DbfShutdown();

/// The slot of an open table, or null (error 32878 when the file id holds no table).
TableSlot* DbfTableSlot(TableHandle table);

/// The slot with file name, date, record count and record length read fresh from the engine.
TableSlot* DbfRefreshTableSlot(TableHandle table);

/// The table engine's change stamp of an open table (WaChangeStamp): while it stays the same,
/// nothing that the table holds, nor how its orders find its records, has changed. 0 (with error
/// 32878) for a table that is not open.
std::uint64_t DbfChangeStamp(TableHandle table);

/// The language byte of an open table's header (the code page its texts are in; 0 when it names
/// none or the table is not open), and a new one, written with the header at the table's next
/// flush or close (false for a table that is not open or not writable).
std::uint8_t DbfLanguageByte(TableHandle table);
bool DbfSetLanguageByte(TableHandle table, std::uint8_t language);

/// The FieldId of a column; 0 for an unknown table, 0 with error 32880 for a bad column.
FieldId DbfColumnHandle(TableHandle table, int column);

/// The OrderHandle of orders 1 to 9; 0 otherwise.
OrderHandle DbfOrderHandle(TableHandle table, int order);

/// The column's descriptor; null for an unknown table or (error 32880) a bad column.
const ExtFieldDesc* DbfFieldInfo(FieldId field);

/// Stores the side values of a descriptor (texts, flag bits 0 to 3, display values, codes, the
/// related column name and the further properties); the file's own values (name, type, width,
/// decimals, offset, kind) stay. Texts are cut so that all columns' texts fit kDbfTextArea. Sets
/// the side-information-changed flag when anything changed. 1 when stored, 0 on failure.
int DbfSetFieldInfo(FieldId field, const ExtFieldDesc& desc);

/// Makes the order current when it belongs to the table; returns the table plus the order that
/// was current before. 0 for an unknown table.
OrderHandle DbfSelectOrder(TableHandle table, OrderHandle order);

/// The order's description; null for an unknown table, an order without index or an engine error.
const OrderInfo* DbfOrderInfo(OrderHandle order);

/// Number of keys of the order (the record count for order 9); -1 on failure.
std::int32_t DbfOrderKeyCount(OrderHandle order);

/// The table-slot word of a file id: (TableSlot number + 1) << 8, 0 when the file has no table,
/// 0xFF00 for a file id of 0 or above 128.
std::uint16_t DbfFileTableWord(std::uint8_t fileId);
