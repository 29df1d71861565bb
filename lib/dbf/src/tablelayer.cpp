// Start-up and shutdown of the table layer, table slots and their handles, the extended column
// descriptors and the order information; see dbf/table.h.
//
// Invariants: a slot is free exactly when its flags have kFree; a file id's table-slot word names
// the slot of its open table and is 0 otherwise; the lookup cache holds only handles of open
// tables (closing a table drops its entry); the texts of all columns of a table take at most
// kDbfTextArea bytes, counting one NUL per text.
#include "adl/ndx.h"
#include "codes.h"
#include "dbf/open.h"
#include "messages/dbf.h"
#include "qel/message.h"
#include "state.h"
#include "sys/syserror.h"

#include <new>

namespace {

// Null before DbfStartup and after DbfShutdown.
std::unique_ptr<DbfState> state;

// The answer for a file id out of range, as opposed to 0 for an id without an open table. It has
// to be tested before the word is decoded, since its high byte would otherwise read as a slot
// number.
constexpr std::uint16_t kNoFileWord = 0xFF00;

// The 2 is one NUL for each text: "Name" with an empty second text takes 4 + 0 + 2 = 6 bytes.
int TextBytes(const ExtFieldDesc& desc)
{
    return static_cast<int>(desc.firstText.size() + desc.secondText.size() + 2);
}

/// The column of a FieldId, or null with error 32880 (the FieldId as argument).
ExtFieldDesc* ColumnOf(FieldId field)
{
    // A table that is not open has already been dealt with by DbfTableSlot, so only the column
    // needs an error here.
    TableSlot* slot = DbfTableSlot(TableOf(field));
    if (slot == nullptr)
        return nullptr;
    if (field.Column() >= slot->columnCount) {
        ErrSet(kErrDbfBadColumn, static_cast<std::int32_t>(field.value), ErrArgKind::Short);
        return nullptr;
    }
    return &slot->fields[static_cast<std::size_t>(field.Column())];
}

/// Cuts the new texts so that the table's text area keeps its limit: the first text gives way
/// first, then the second.
void FitTexts(const TableSlot& slot, const ExtFieldDesc& old, std::string& first, std::string& second)
{
    // The two NULs are the same before and after, so they cancel out. With 10 bytes free, old
    // texts of 5 and 5 and new ones of 20 and 8, growth is 18 and excess 8: the first text is cut
    // to 12 and the second stays whole.
    const int growth = static_cast<int>(first.size() + second.size()) -
                       static_cast<int>(old.firstText.size() + old.secondText.size());
    int excess = slot.textBytesUsed + growth - kDbfTextArea;
    // Texts of unchanged total length are never cut, however full the area is.
    if (growth == 0 || excess <= 0)
        return;
    const int fromFirst = std::min(excess, static_cast<int>(first.size()));
    first.resize(first.size() - static_cast<std::size_t>(fromFirst));
    excess -= fromFirst;
    if (excess > 0)
        second.resize(second.size() - std::min(second.size(), static_cast<std::size_t>(excess)));
}

/// Copies one side value of a descriptor and tells whether it changed.
template <typename T> bool TakeOver(T& target, const T& value)
{
    // Comparing first lets DbfSetFieldInfo mark the side information as changed only when some
    // value really differs.
    if (target == value)
        return false;
    target = value;
    return true;
}

} // namespace

DbfState* DbfStatePtr()
{
    return state.get();
}

int DbfStartup(std::uint16_t slotCount)
{
    // A second start keeps the running state and ignores the new slot count.
    if (state)
        return 0;
    try {
        // Built aside and published only when both vectors have their size, so a failed allocation
        // leaves the layer not started. The lookup cache points into slots, so that vector must
        // not be resized while the layer runs.
        auto fresh = std::make_unique<DbfState>();
        fresh->slots.resize(slotCount);
        fresh->extras.resize(slotCount);
        state = std::move(fresh);
    } catch (const std::bad_alloc&) {
        ErrSet(kErrOutOfMemory, static_cast<std::int32_t>(slotCount * sizeof(TableSlot)),
               ErrArgKind::ShortWithMinusOne);
        ErrFlush();
        return -1;
    }
    // Follows the publishing of the state, which remembers the setting handed last; its start
    // value of -1 matches neither off nor on.
    HandPadKeys(false);
    DbfInstallKeyCompiler();
    return 0;
}

void DbfShutdown()
{
    if (!state)
        return;
    // Tables are closed while the state still exists, because their slots and work areas live in
    // it. A failed close does not stop the shutdown.
    if (DbfCloseAllTables() != 0)
        ErrFlush();
    state.reset();
}

std::uint16_t DbfFileTableWord(std::uint8_t fileId)
{
    if (!state || fileId == 0 || fileId >= kDbfFileIds)
        return kNoFileWord;
    return state->tableWords[fileId];
}

void SetTableWord(std::uint8_t fileId, std::uint16_t word)
{
    if (state && fileId != 0 && fileId < kDbfFileIds)
        state->tableWords[fileId] = word;
}

// Turns a handle into its slot, first through the two cached lookups and then through the file
// id's word. The pointer refers into the shared slot array and is null on failure; an id out of
// range or a layer not started records no error.
TableSlot* DbfTableSlot(TableHandle table)
{
    if (!state)
        return nullptr;
    for (int i = 0; i < 2; ++i) {
        if (state->cache[i].handle == table.value) {
            // A hit also counts as use, which protects this entry from the next replacement.
            state->lastUsed = i;
            return state->cache[i].slot;
        }
    }
    const std::uint16_t word = DbfFileTableWord(table.FileId());
    if (word == kNoFileWord)
        return nullptr;
    // The high byte is the slot index plus one: 0x0300 gives slot 2, and a word of 0 gives -1,
    // which means not open.
    const int number = (word >> 8) - 1;
    if (number < 0) {
        ErrSet(kErrTableNotOpen, static_cast<std::int32_t>(table.value), ErrArgKind::Short);
        return nullptr;
    }
    // The word names a slot that does not exist or is free, so the two tables disagree. That is an
    // internal error, not a wrong handle.
    if (number >= static_cast<int>(state->slots.size()) || state->slots[number].Has(TableFlag::kFree)) {
        ErrInternal(kErrWarning, "table slot of an open file", kModuleSlots, __LINE__);
        return nullptr;
    }
    // Replaces the entry not used last: with lastUsed 0 the new lookup goes into entry 1, so
    // switching between two tables keeps both cached.
    const int entry = 1 - state->lastUsed;
    state->cache[entry] = {table.value, &state->slots[number]};
    state->lastUsed = entry;
    return &state->slots[number];
}

// Needs a started layer, as the state is used without a test.
void DropCachedSlot(TableHandle table)
{
    for (auto& entry : state->cache)
        if (entry.handle == table.value)
            entry = {};
}

// Valid only for a reference into the slot array itself; a copied TableSlot would give a
// meaningless index.
int SlotIndex(const TableSlot& slot)
{
    return static_cast<int>(&slot - state->slots.data());
}

// slots and extras run in parallel, so one index serves both.
DbfTableExtra& ExtraOf(const TableSlot& slot)
{
    return state->extras[static_cast<std::size_t>(SlotIndex(slot))];
}

// The slot must belong to an open table, since its work area pointer is followed without a test.
WorkArea& AreaOf(const TableSlot& slot)
{
    return *slot.workArea;
}

void ReportEngine(const EngineFailure& failure, const std::string& path)
{
    ErrSetTable(failure.code, path, ErrArgKind::FileName);
}

bool CheckWritable(const TableSlot& slot)
{
    if (slot.Has(TableFlag::kWritable))
        return true;
    ErrSet(kErrReadOnly, slot.fileName, ErrArgKind::FileName);
    return false;
}

std::uint64_t DbfChangeStamp(TableHandle table)
{
    const TableSlot* slot = DbfTableSlot(table);
    return slot ? WaChangeStamp(AreaOf(*slot)) : 0;
}

std::uint8_t DbfLanguageByte(TableHandle table)
{
    const TableSlot* slot = DbfTableSlot(table);
    return slot ? WaLanguageByte(AreaOf(*slot)) : 0;
}

bool DbfSetLanguageByte(TableHandle table, std::uint8_t language)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr || !CheckWritable(*slot))
        return false;
    WaSetLanguageByte(AreaOf(*slot), language);
    return true;
}

// Looks the slot up and then copies the engine's current path, date, record count and record
// length into it. DbfTableSlot alone returns these as they were last copied, so callers that
// depend on them come through here.
TableSlot* DbfRefreshTableSlot(TableHandle table)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return nullptr;
    const TableInfo info = WaTableInfo(AreaOf(*slot));
    slot->fileName = info.path;
    slot->year = info.year;
    slot->month = info.month;
    slot->day = info.day;
    slot->recordCount = info.recordCount;
    slot->recordLength = info.recordLength;
    return slot;
}

FieldId DbfColumnHandle(TableHandle table, int column)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return {};
    if (column < 0 || column >= slot->columnCount) {
        ErrSet(kErrDbfBadColumn, column, ErrArgKind::Short);
        return {};
    }
    return FieldOf(table, column);
}

// An order handle is the table handle plus the order number, and kDbfRecordOrder itself is
// allowed. The engine is not asked whether such an order is open, and a number out of range gives
// an empty handle without an error.
OrderHandle DbfOrderHandle(TableHandle table, int order)
{
    if (DbfTableSlot(table) == nullptr || order < 1 || order > kDbfRecordOrder)
        return {};
    return {static_cast<std::uint16_t>(table.value + order)};
}

const ExtFieldDesc* DbfFieldInfo(FieldId field)
{
    return ColumnOf(field);
}

// Returns 1 when the values were taken, even if none differed, and 0 when the column was not
// found.
int DbfSetFieldInfo(FieldId field, const ExtFieldDesc& desc)
{
    ExtFieldDesc* column = ColumnOf(field);
    if (column == nullptr)
        return 0;
    // Cannot be null here, because ColumnOf has just found the same table.
    TableSlot& slot = *DbfTableSlot(TableOf(field));
    std::string first = desc.firstText, second = desc.secondText;
    FitTexts(slot, *column, first, second);
    // Has to run before the texts are replaced, as TextBytes still reads the old ones. With 100
    // bytes used, old texts of 3 and 4 and new ones of 10 and 0, the result is 100 - 9 + 12 = 103.
    slot.textBytesUsed = static_cast<std::uint16_t>(slot.textBytesUsed - TextBytes(*column) +
                                                    static_cast<int>(first.size() + second.size() + 2));
    bool changed = TakeOver(column->firstText, first);
    // The |= form makes every copy run; a short-circuiting || would skip the rest after the first
    // change.
    changed |= TakeOver(column->secondText, second);
    // Only the kTakenOver bits come from the caller; the column keeps its other flags.
    const std::uint8_t flags = static_cast<std::uint8_t>((column->flags & ~FieldFlag::kTakenOver) |
                                                         (desc.flags & FieldFlag::kTakenOver));
    changed |= TakeOver(column->flags, flags);
    changed |= TakeOver(column->displayWidth, desc.displayWidth);
    changed |= TakeOver(column->displayByte, desc.displayByte);
    changed |= TakeOver(column->code17, desc.code17);
    changed |= TakeOver(column->code18, desc.code18);
    // Cut before comparing, so a longer name with the same first 10 characters is no change.
    changed |= TakeOver(column->relatedName, desc.relatedName.substr(0, 10));
    changed |= TakeOver(column->property8, desc.property8);
    changed |= TakeOver(column->property13, desc.property13);
    changed |= TakeOver(column->property23, desc.property23);
    changed |= TakeOver(column->position, desc.position);
    changed |= TakeOver(column->longText, desc.longText);
    if (changed)
        slot.Set(TableFlag::kSideInfoChanged, true);
    return 1;
}

// Returns the order that was active before, even if the selection fails. An order handle of
// another table selects nothing, which makes the call a plain query.
OrderHandle DbfSelectOrder(TableHandle table, OrderHandle order)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return {};
    const int previous = WaActiveOrder(AreaOf(*slot));
    if (TableOf(order) == table) {
        if (auto failure = EngTrap([&] { WaSelectOrder(AreaOf(*slot), order.Order()); }))
            ReportEngine(*failure, slot->fileName);
    }
    return {static_cast<std::uint16_t>(table.value + previous)};
}

const OrderInfo* DbfOrderInfo(OrderHandle order)
{
    TableSlot* slot = DbfTableSlot(TableOf(order));
    if (slot == nullptr)
        return nullptr;
    // The result lives in the shared state and the next call overwrites it, so a caller that needs
    // two orders at once must copy the first.
    OrderInfo& info = state->orderInfo;
    // Record order has no index file, so it is answered without asking the engine.
    if (order.Order() == kDbfRecordOrder) {
        info = {MsgText(kMsgRecordOrder), {}, 1, 0};
        return &info;
    }
    std::optional<NdxInfo> found;
    if (auto failure = EngTrap([&] { found = NdxOrderInfo(AreaOf(*slot), order.Order()); })) {
        ReportEngine(*failure, slot->fileName);
        return nullptr;
    }
    // The engine raised nothing but knows no such order: null is returned and no error is recorded
    // here.
    if (!found)
        return nullptr;
    info = {found->path, {}, found->keyType, found->keyLength};
    std::string expression;
    // A failure here is recorded, yet the order's path and key data are still returned, with an
    // empty key expression.
    if (auto failure = EngTrap([&] { expression = NdxKeyExpression(AreaOf(*slot), order.Order()); }))
        ReportEngine(*failure, slot->fileName);
    else
        info.keyExpression = expression;
    return &info;
}

std::int32_t DbfOrderKeyCount(OrderHandle order)
{
    TableSlot* slot = DbfTableSlot(TableOf(order));
    if (slot == nullptr)
        return -1;
    // In record order every record counts as a key. The refresh fetches the current number, since
    // the slot's own copy may be older.
    if (order.Order() == kDbfRecordOrder)
        return static_cast<std::int32_t>(DbfRefreshTableSlot(TableOf(order))->recordCount);
    std::uint32_t count = 0;
    if (auto failure = EngTrap([&] { count = NdxKeyCount(AreaOf(*slot), order.Order()); })) {
        ReportEngine(*failure, slot->fileName);
        return -1;
    }
    return static_cast<std::int32_t>(count);
}
