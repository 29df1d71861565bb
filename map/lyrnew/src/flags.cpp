// The record flag store: cells, counters, bit reservation and the per-record operations.
//
// Cells are kept in one plain array per file; reads and writes index it directly, so scans and
// bulk changes never seek per record.
#include "lyrnew/flags.h"

#include "bfnew/gfengine.h"
#include "lyrint.h"
#include "qel/message.h"

#include <bit>
#include <messages/flags.h>
#include <new>

using namespace lyr;

namespace {

// Keeps a 16-bit flag cell per record, in one array per file slot, beside counters of how many
// records have a bit set. Locate turns a feature handle into an array and a record, and Get and
// Put read and write the cell, with Put moving the counters along. Code that writes cells directly
// has to bring the counters into line itself, because FlgMayMatch, FlgCountBit and the cursor
// searches rely on them. FlgCreateStore has to run before the other calls; without a store, they
// leave the flags alone.
constexpr ErrorCode kErrNoFlagBit{33169};
constexpr ErrorCode kErrFlagGrow{33173};

FlagStore* Store(MapDatabase& db)
{
    if (!db.flags)
        ErrSet(kErrNoFlagStore);
    return db.flags;
}

/// Where a handle's cell lives: its file's array and the record, or none.
struct CellRef
{
    FlagArray* array = nullptr;
    std::int32_t record = -1;
};

// An empty CellRef stands for a missing store, an invalid handle, a layer without lock or file, or
// a slot outside the arrays. The read lock ends on return, but the pointer stays good because it
// points into the store.
CellRef Locate(MapDatabase& db, FeatureHandle handle)
{
    FlagStore* store = Store(db);
    if (!store || !handle.Valid())
        return {};
    const LayerId layer = LyrHandleLayer(db, handle);
    const LayerLock lock(db, layer, Access::Read);
    if (!lock || !lock->file)
        return {};
    const int slot = SlotNumber(*lock->file);
    if (slot < 0 || slot >= kFlagArrays)
        return {};
    return CellRef{&store->arrays[static_cast<std::size_t>(slot)], LyrHandleRecord(db, handle).value};
}

/// Writes a cell and keeps the counters.
void Put(FlagArray& a, std::int32_t record, std::uint16_t value)
{
    // There is no bounds check, so the caller must have sized the cells first.
    std::uint16_t& cell = a.cells[static_cast<std::size_t>(record)];
    // Going from 0b0101 to 0b0110 gives 0b0011 here: counter 0 drops by one, counter 1 rises by
    // one, and bit 2 is left alone.
    const std::uint16_t changed = cell ^ value;
    for (int i = 0; changed && i < kFlagBits; ++i) {
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << i);
        if (changed & bit)
            a.counters[static_cast<std::size_t>(i)] += (value & bit) ? 1 : -1;
    }
    cell = value;
}

// A record without a cell reads as 0, the same as a record with no flag set.
std::uint16_t Get(const FlagArray& a, std::int32_t record)
{
    return record >= 0 && static_cast<std::size_t>(record) < a.cells.size()
               ? a.cells[static_cast<std::size_t>(record)]
               : 0;
}

int BitIndex(std::uint16_t bit)
{
    return bit == 0 ? -1 : std::countr_zero(bit);
}

/// The kind bit of a slot for the whole-file operations; 0 for slots without a file of those kinds.
int KindBit(const FileSlot& slot)
{
    if (!SlotOpen(slot) || slot.engine == kSlotReserved)
        return 0;
    switch (SlotKindEx(slot)) {
    case kKindGeo:
        return kFlagKindGeo;
    case kKindTable:
        return kFlagKindTable;
    case kKindPointTable:
        return kFlagKindPointTable;
    default:
        return 0;
    }
}

// Slots without an open file of a wanted kind give a kind bit that kinds does not match. Slot 0 is
// left out.
template <typename F> void ForEachArray(MapDatabase& db, int kinds, F&& f)
{
    FlagStore* store = Store(db);
    if (!store)
        return;
    for (int i = 1; i < kFlagArrays; ++i)
        if (KindBit(db.files.slots[static_cast<std::size_t>(i)]) & kinds)
            f(i, store->arrays[static_cast<std::size_t>(i)]);
}

std::uint16_t Combine(int op, bool target, bool source)
{
    switch (op) {
    case kCombineCopy:
        return source;
    case kCombineNot:
        return !source;
    case kCombineAnd:
        return target && source;
    case kCombineOr:
        return target || source;
    case kCombineXor:
        return target != source;
    case kCombineAndNot:
        return target && !source;
    default:
        return target;
    }
}

// For '=' and '!' a value bit outside mask can never be equal. For the other test value is a
// second mask, and exactly one of the two groups must have a bit set: with mask 0b01 and value
// 0b10, cells 0b01 and 0b10 pass, 0b00 and 0b11 fail.
bool Passes(std::uint16_t cell, std::uint16_t mask, std::uint16_t value, char test)
{
    switch (test) {
    case '=':
        return (cell & mask) == value;
    case '!':
        return (cell & mask) != value;
    default:
        return ((cell & mask) != 0) != ((cell & value) != 0);
    }
}

std::int32_t Counter(const FlagArray& a, std::uint16_t bit)
{
    const int i = BitIndex(bit);
    return i < 0 ? 0 : a.counters[static_cast<std::size_t>(i)];
}

} // namespace

FlagArray* FlgArrayOf(MapDatabase& db, int slot)
{
    if (!db.flags || slot < 0 || slot >= kFlagArrays)
        return nullptr;
    return &db.flags->arrays[static_cast<std::size_t>(slot)];
}

int FlgCreateStore(MapDatabase& db)
{
    if (!LyrStore(db)) {
        ErrSet(kErrNoFlagStore);
        return kDbFailed;
    }
    db.flags = new FlagStore;
    // Array i belongs to slot i. Locate and FlgArrayOf index by slot number, so the pairing must
    // hold.
    for (int i = 0; i < kFlagArrays; ++i)
        db.files.slots[static_cast<std::size_t>(i)].flagArray = static_cast<std::int16_t>(i);
    for (int i = 0; i < std::popcount(kFixedFlags); ++i)
        FlgReserveBit(db);
    db.flags->syncMask = kSyncMask;
    return kDbOk;
}

void FlgDestroyStore(MapDatabase& db)
{
    if (!Store(db))
        return;
    delete db.flags;
    db.flags = nullptr;
}

void FlgSetTwinResolver(MapDatabase& db, FlagTwinResolver resolver)
{
    if (FlagStore* store = Store(db))
        store->twin = std::move(resolver);
}

// The resolver must give one twin per record in the same order, since FlgChangeRecords pairs them
// by position.
void FlgSetTwinBatchResolver(MapDatabase& db, FlagTwinBatchResolver resolver)
{
    if (FlagStore* store = Store(db))
        store->twins = std::move(resolver);
}

int FlgSetRecordCount(MapDatabase& db, int array, std::int32_t records)
{
    FlagArray* a = FlgArrayOf(db, array);
    if (!a)
        return kDbFailed;
    records = std::max(records, 0);
    // Whole pages, with at least one cell to spare: for a page of P cells, counts 0 to P-1 get P
    // cells and count P gets 2P. Growing within a page needs no allocation.
    const std::size_t capacity =
        kFlagCellsPerPage * (static_cast<std::size_t>(records) / kFlagCellsPerPage + 1);
    try {
        if (a->cells.size() != capacity)
            a->cells.resize(capacity, 0);
    } catch (const std::bad_alloc&) {
        ErrSet(kErrFlagGrow, MsgText(kMsgFlagArrayGrow), ErrArgKind::Text);
        return kDbFailed;
    }
    if (records == 0)
        a->counters.fill(0);
    // Records beyond the old count start clear; cells past the new count stand for nothing.
    for (std::int32_t r = a->records; r < records; ++r)
        Put(*a, r, 0);
    for (std::int32_t r = records; r < a->records && static_cast<std::size_t>(r) < a->cells.size(); ++r)
        Put(*a, r, 0);
    a->records = records;
    return kDbOk;
}

int FlgFreeArray(MapDatabase& db, int array)
{
    FlagArray* a = FlgArrayOf(db, array);
    if (!a)
        return kDbFailed;
    *a = FlagArray{};
    return kDbOk;
}

std::uint16_t FlgReserveBit(MapDatabase& db)
{
    FlagStore* store = Store(db);
    if (!store)
        return 0;
    if (store->inUse == kAllFlags) {
        ErrSet(kErrNoFlagBit, MsgText(kMsgNoFlagBit), ErrArgKind::Text);
        ErrFlush();
        return 0;
    }
    // With 0b0111 in use, countr_one gives 3 and the new bit is 0b1000. The full mask is ruled out
    // first because a shift by 16 would be cut to 0 by the cast.
    const auto bit = static_cast<std::uint16_t>(1u << std::countr_one(store->inUse));
    store->inUse |= bit;
    return bit;
}

std::uint16_t FlgAllocBit(MapDatabase& db)
{
    return FlgReserveBit(db);
}

// The cells and counters keep their contents, so the next holder of the bit finds the old flags
// until it clears them.
void FlgReleaseBit(MapDatabase& db, std::uint16_t bit)
{
    if (FlagStore* store = Store(db))
        store->inUse &= static_cast<std::uint16_t>(~bit);
}

int FlgFreeBit(MapDatabase& db, std::uint16_t bit)
{
    FlgReleaseBit(db, bit);
    return kDbOk;
}

// A record that cannot be located gives 0 and kDbOk, so a caller cannot tell it from one without
// flags.
int FlgGetRecord(MapDatabase& db, FeatureHandle record, std::uint16_t mask, std::uint16_t& out)
{
    const CellRef c = Locate(db, record);
    out = c.array ? static_cast<std::uint16_t>(Get(*c.array, c.record) & mask) : 0;
    return kDbOk;
}

int FlgTestCell(MapDatabase& db, FeatureHandle record, std::uint16_t mask, std::uint16_t value)
{
    std::uint16_t cell = 0;
    FlgGetRecord(db, record, mask, cell);
    return cell == value ? 1 : 0;
}

int FlgTestRecord(MapDatabase& db, FeatureHandle record, std::uint16_t mask, std::uint16_t value)
{
    return FlgTestCell(db, record, mask, value);
}

// Leaves twins alone. Bits in set win over the same bits in clear: old 0b0110 with clear 0b0010
// and set 0b0011 gives 0b0111.
int FlgWriteCell(MapDatabase& db, FeatureHandle record, std::uint16_t clear, std::uint16_t set)
{
    const CellRef c = Locate(db, record);
    if (!c.array || c.record < 0)
        return kDbFailed;
    if (c.record >= c.array->records) {
        if (set == 0)
            return kDbOk;
        // The pointer's place in the store gives the array index. Growth may move the cells but
        // not the FlagArray, so c.array stays valid.
        if (FlgSetRecordCount(db, static_cast<int>(c.array - db.flags->arrays.data()), c.record + 1) != kDbOk)
            return kDbFailed;
    }
    const std::uint16_t old = Get(*c.array, c.record);
    Put(*c.array, c.record, static_cast<std::uint16_t>(set | (old & ~clear)));
    return kDbOk;
}

// Passes the synchronised bits of the change on to the twin. That write goes through FlgWriteCell,
// which looks up no further twin, so the pair cannot call each other without end.
int FlgChangeRecord(MapDatabase& db, FeatureHandle record, std::uint16_t clear, std::uint16_t set)
{
    FlagStore* store = Store(db);
    if (!store)
        return kDbFailed;
    FlgWriteCell(db, record, clear, set);
    const std::uint16_t sync = store->syncMask;
    if (((clear | set) & sync) == 0 || !store->twin)
        return kDbOk;
    const FeatureHandle twin = store->twin(db, record);
    if (twin.Valid() && twin != record)
        FlgWriteCell(db, twin, clear & sync, set & sync);
    return kDbOk;
}

int FlgChangeRecords(MapDatabase& db, std::span<const FeatureHandle> records, std::uint16_t clear,
                     std::uint16_t set)
{
    FlagStore* store = Store(db);
    if (!store)
        return kDbFailed;
    const std::uint16_t sync = store->syncMask;
    std::vector<FeatureHandle> twins;
    // One resolver call covers the whole list. When it is not needed, not set, fails or returns a
    // different count, FlgChangeRecord handles the records singly.
    if (((clear | set) & sync) == 0 || !store->twins || !store->twins(db, records, twins) ||
        twins.size() != records.size()) {
        for (const FeatureHandle record : records)
            FlgChangeRecord(db, record, clear, set);
        return kDbOk;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        FlgWriteCell(db, records[i], clear, set);
        if (twins[i].Valid() && twins[i] != records[i])
            FlgWriteCell(db, twins[i], clear & sync, set & sync);
    }
    return kDbOk;
}

int FlgSetByMode(MapDatabase& db, FeatureHandle record, std::uint16_t mask, int mode)
{
    switch (mode) {
    case kFlagClear:
        return FlgChangeRecord(db, record, mask, 0);
    case kFlagSet:
        return FlgChangeRecord(db, record, 0, mask);
    case kFlagToggle: {
        std::uint16_t cell = 0;
        FlgGetRecord(db, record, mask, cell);
        return FlgChangeRecord(db, record, cell, static_cast<std::uint16_t>(mask & ~cell));
    }
    default:
        return kDbFailed;
    }
}

int FlgMatchRecord(MapDatabase& db, FeatureHandle record, std::uint32_t maskValue, int mode)
{
    // The low half is the mask and the high half the value: 0x00010003 gives mask 0x0003 and value
    // 0x0001, so under kFlagTestEqual a cell of 0x0005 matches.
    const auto mask = static_cast<std::uint16_t>(maskValue & 0xFFFF);
    const auto value = static_cast<std::uint16_t>(maskValue >> 16);
    std::uint16_t cell = 0;
    FlgGetRecord(db, record, kAllFlags, cell);
    switch (mode) {
    case kFlagTestEqual:
        return Passes(cell, mask, value, '=') ? 1 : 0;
    case kFlagTestDiffers:
        return Passes(cell, mask, value, '!') ? 1 : 0;
    case kFlagTestOneOf:
        return Passes(cell, mask, value, '^') ? 1 : 0;
    default:
        return 0;
    }
}

void FlgFileFill(MapDatabase& db, int array, std::uint16_t bits, bool set)
{
    FlagArray* a = FlgArrayOf(db, array);
    if (!a || (a->cells.empty() && !set))
        return;
    for (std::int32_t r = 0; r < a->records; ++r) {
        std::uint16_t& cell = a->cells[static_cast<std::size_t>(r)];
        cell = set ? (cell | bits) : (cell & static_cast<std::uint16_t>(~bits));
    }
    // After the loop the records agree on these bits, so the counters can be set outright instead
    // of bit by bit. Twins are not followed.
    for (int i = 0; i < kFlagBits; ++i)
        if (bits & (1u << i))
            a->counters[static_cast<std::size_t>(i)] = set ? a->records : 0;
}

void FlgFillAll(MapDatabase& db, int kinds, std::uint16_t bits, bool set)
{
    ForEachArray(db, kinds, [&](int index, FlagArray&) { FlgFileFill(db, index, bits, set); });
}

int FlgChangeAll(MapDatabase& db, std::uint16_t clear, std::uint16_t set)
{
    if (!Store(db))
        return kDbFailed;
    if (set == 0)
        FlgFillAll(db, kFlagKindAll, clear, false);
    return kDbOk;
}

int FlgCombineAll(MapDatabase& db, std::uint16_t target, int op, std::uint16_t source)
{
    if (op < kCombineCopy || op > kCombineAndNot)
        return kDbOk;
    ForEachArray(db, kFlagKindAll, [&](int, FlagArray& a) {
        for (std::int32_t r = 0; r < a.records; ++r) {
            const std::uint16_t cell = a.cells[static_cast<std::size_t>(r)];
            // Each mask is taken as a group: one set bit makes it true, and a true result sets the
            // whole target mask.
            const bool t = Combine(op, (cell & target) != 0, (cell & source) != 0);
            Put(a, r, static_cast<std::uint16_t>((cell & ~target) | (t ? target : 0)));
        }
    });
    return kDbOk;
}

// a and b must be single bits, since one counter is exchanged for each of them.
void FlgSwapBits(MapDatabase& db, std::uint16_t a, std::uint16_t b)
{
    if (a == b || BitIndex(a) < 0 || BitIndex(b) < 0)
        return;
    ForEachArray(db, kFlagKindAll, [&](int, FlagArray& arr) {
        for (std::int32_t r = 0; r < arr.records; ++r) {
            const std::uint16_t cell = arr.cells[static_cast<std::size_t>(r)];
            const std::uint16_t swapped =
                static_cast<std::uint16_t>((cell & ~(a | b)) | ((cell & a) ? b : 0) | ((cell & b) ? a : 0));
            arr.cells[static_cast<std::size_t>(r)] = swapped;
        }
        std::swap(arr.counters[static_cast<std::size_t>(BitIndex(a))],
                  arr.counters[static_cast<std::size_t>(BitIndex(b))]);
    });
}

std::int32_t FlgCountBit(MapDatabase& db, int kinds, std::uint16_t bit)
{
    const std::uint16_t lowest = static_cast<std::uint16_t>(bit & -bit);
    std::int32_t total = 0;
    if (lowest == 0)
        return 0;
    ForEachArray(db, kinds, [&](int, FlagArray& a) { total += Counter(a, lowest); });
    return total;
}

// Tells from the counters whether a scan could find a match: 0 is no, 1 is perhaps, and kUnknown
// means they cannot say.
int FlgMayMatch(MapDatabase& db, std::uint16_t mask, std::uint16_t value, int mode)
{
    constexpr int kUnknown = 0xFFFF;
    auto anyCounted = [&](std::uint16_t bits) {
        for (int i = 0; i < kFlagBits; ++i) {
            const auto bit = static_cast<std::uint16_t>(1u << i);
            if (!(bits & bit))
                continue;
            const std::int32_t n = FlgCountBit(db, kFlagKindAll, bit);
            if (n < 0)
                return kUnknown;
            if (n > 0)
                return 1;
        }
        return 0;
    };
    switch (mode) {
    case kFlagTestEqual:
        if (mask == 0)
            return 0; // an empty mask matches nothing, whatever the value
        // A match needs some bit clear, and the totals of set bits alone cannot rule that out.
        if (mask & ~value)
            return 1;
        return anyCounted(mask);
    case kFlagTestDiffers:
        return 1;
    case kFlagTestOneOf:
        if (mask == 0 && value == 0)
            return 0;
        if (const int first = anyCounted(mask); first != 0)
            return first;
        return anyCounted(value);
    default:
        return kUnknown;
    }
}

FeatureHandle FlgFindFirst(MapDatabase& db, LayerId layer, std::uint16_t mask, std::uint16_t value, char test,
                           FlagCursor& cursor)
{
    if (test != '=' && test != '!' && test != '^')
        return kNoFeature;
    // expected counts the matches still to come; -1 means unknown, and the scan then runs to the
    // end of the array.
    cursor = FlagCursor{-1, mask, value, test, layer, -1};
    const LayerRecord* r = LyrPeek(db, layer);
    FlagArray* a = r && r->file ? FlgArrayOf(db, SlotNumber(*r->file)) : nullptr;
    if (!a)
        return kNoFeature;
    if (a->records == 0) {
        cursor.expected = 0;
    } else if (std::has_single_bit(mask)) {
        const std::int32_t n = Counter(*a, mask);
        switch (test) {
        case '=':
            // With 10 records, 3 of them with the bit, a non-zero value expects 3 matches and a
            // zero value 7.
            cursor.expected = value ? n : a->records - n;
            break;
        case '!':
            cursor.expected = value ? a->records - n : n;
            break;
        default:
            // A record with both bits is in both counters. With counts 3 and 4 and one such
            // record, expected is 7: five matches take one each, and FlgFindNext takes two for the
            // shared record.
            cursor.expected = n + Counter(*a, static_cast<std::uint16_t>(value & -value));
            break;
        }
    }
    return FlgFindNext(db, cursor);
}

// expected dates from FlgFindFirst, so when a flag is set on a later record between calls, the
// scan may end before that record.
FeatureHandle FlgFindNext(MapDatabase& db, FlagCursor& cursor)
{
    const LayerRecord* r = LyrPeek(db, cursor.layer);
    FlagArray* a = r && r->file ? FlgArrayOf(db, SlotNumber(*r->file)) : nullptr;
    if (!a)
        return kNoFeature;
    const bool geo = SlotKind(*r->file) == kKindGeo;
    for (std::int32_t record = cursor.current + 1; record < a->records && cursor.expected != 0; ++record) {
        const std::uint16_t cell = a->cells[static_cast<std::size_t>(record)];
        if (cursor.test == '^' && (cell & cursor.mask) && (cell & cursor.value)) {
            if (cursor.expected > 0)
                cursor.expected -= 2;
            continue;
        }
        if (!Passes(cell, cursor.mask, cursor.value, cursor.test))
            continue;
        // Counted before the layer check, because the counters cover the whole file, which may
        // hold records of other layers. Skipping those would keep expected from reaching 0.
        if (cursor.expected > 0)
            --cursor.expected;
        if (geo && db.geo && BfRecordLayer(*db.geo, GeoFileHandle{r->file->engine}, record) != cursor.layer)
            continue;
        cursor.current = record;
        return LyrPackHandle(db, cursor.layer, RecordNumber{record});
    }
    cursor.current = a->records;
    return kNoFeature;
}
