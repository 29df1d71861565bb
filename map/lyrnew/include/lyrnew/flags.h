// The record flag store: one 16-bit flag word (a cell) for every record of every open file, with
// per-file, per-bit counts of the records that have each bit.
//
// Each bit is a flag set that any part of the system can reserve, fill, test, count, combine and
// give back; the live selection is one of them and stays on its fixed bit. Cells are indexed by
// record number within the file of the record's layer. Invariants: a counter equals the number of
// cells below the record count that have its bit; a released bit keeps its cells until its next
// user clears them; bits of the synchronisation mask changed through FlgChangeRecord are repeated
// on the record's twin in a linked layer.
#pragma once

#include "platform/dlglist.h"
#include "sys/ids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct MapDatabase;

/// The fixed flag sets, reserved in this order when the store is made.
inline constexpr std::uint16_t SelectionFlag = 0x0001;
inline constexpr std::uint16_t HighlightFlag = 0x0002;
inline constexpr std::uint16_t DrawnFlag = 0x0004;
inline constexpr std::uint16_t RedrawFlag = 0x0008;
inline constexpr std::uint16_t SymbolFlag = 0x0010;
inline constexpr std::uint16_t SpareFlag = 0x0020;
inline constexpr std::uint16_t ScriptFlag4 = 0x0040;
inline constexpr std::uint16_t ScriptFlag5 = 0x0080;
inline constexpr std::uint16_t ScriptFlag6 = 0x0100;
inline constexpr std::uint16_t ScriptFlag7 = 0x0200;
inline constexpr std::uint16_t kFixedFlags = 0x03FF;
/// Bits that FlgChangeRecord does not repeat on a twin.
inline constexpr std::uint16_t kUnsyncedFlags =
    HighlightFlag | DrawnFlag | RedrawFlag | SymbolFlag | SpareFlag;
inline constexpr std::uint16_t kSyncMask = static_cast<std::uint16_t>(~kUnsyncedFlags);

inline constexpr int kFlagBits = 16;
inline constexpr std::uint16_t kAllFlags = 0xFFFF; // every bit of a record's flag word
inline constexpr int kFlagArrays = 129;            // one per file slot
inline constexpr int kFlagCellsPerPage = 256;

/// The cells and counters of one file.
struct FlagArray
{
    std::vector<std::uint16_t> cells; // capacity: a whole number of pages, always room for one more
    std::int32_t records = 0;         // cells that stand for records
    std::array<std::int32_t, kFlagBits> counters{};
};

/// Answers the twin of a record in a linked layer: the record's handle, or an invalid handle (or
/// the record itself) when it has none. The record access of the map database installs it.
using FlagTwinResolver = std::function<FeatureHandle(MapDatabase&, FeatureHandle)>;
/// Answers the twins of many records of one layer at once, in their order, as the single resolver
/// would one by one; false when it does not (a layer it cannot resolve in one pass, or too few
/// records for a pass to pay), and the single resolver is asked instead.
using FlagTwinBatchResolver =
    std::function<bool(MapDatabase&, std::span<const FeatureHandle>, std::vector<FeatureHandle>&)>;

struct FlagStore
{
    std::uint16_t inUse = 0;
    std::uint16_t syncMask = kSyncMask;
    std::array<FlagArray, kFlagArrays> arrays;
    FlagTwinResolver twin;
    FlagTwinBatchResolver twins;
};

/// Makes the store (after the layer store; error 32887 without one) with the ten fixed bits
/// reserved and binds one array to each file slot. 0 or -1.
int FlgCreateStore(MapDatabase& db);
/// Frees the store; error 32887 when there is none.
void FlgDestroyStore(MapDatabase& db);
/// Installs the twin resolver.
void FlgSetTwinResolver(MapDatabase& db, FlagTwinResolver resolver);
void FlgSetTwinBatchResolver(MapDatabase& db, FlagTwinBatchResolver resolver);

/// Sets the array's record count to the file's own (plus one with addOne, room for a record about
/// to be appended). Cells from the old count on are cleared; a count of 0 clears the counters.
/// 0, or -1 (error 33173) when the cells cannot grow, keeping the old ones.
int FlgGrowArray(MapDatabase& db, int array, bool addOne);
/// The same with a given count.
int FlgSetRecordCount(MapDatabase& db, int array, std::int32_t records);
/// Drops a file's cells and counters (its file closed); 0, or -1 for an index outside 0 to 128.
int FlgFreeArray(MapDatabase& db, int array);

/// The lowest free bit, now taken; 0 (error 33169 shown) when all 16 are taken.
std::uint16_t FlgReserveBit(MapDatabase& db);
std::uint16_t FlgAllocBit(MapDatabase& db);
/// Gives a bit back; its cells keep their contents.
void FlgReleaseBit(MapDatabase& db, std::uint16_t bit);
int FlgFreeBit(MapDatabase& db, std::uint16_t bit);

/// The record's cell masked (0 without cells or layer). 0.
int FlgGetRecord(MapDatabase& db, FeatureHandle record, std::uint16_t mask, std::uint16_t& out);
/// 1 when cell & mask == value.
int FlgTestRecord(MapDatabase& db, FeatureHandle record, std::uint16_t mask, std::uint16_t value);
int FlgTestCell(MapDatabase& db, FeatureHandle record, std::uint16_t mask, std::uint16_t value);
/// cell = set | (cell & ~clear), counters following; no twin. 0 or -1.
int FlgWriteCell(MapDatabase& db, FeatureHandle record, std::uint16_t clear, std::uint16_t set);
/// FlgWriteCell, then the synchronised bits of the change on the twin. 0.
int FlgChangeRecord(MapDatabase& db, FeatureHandle record, std::uint16_t clear, std::uint16_t set);
/// FlgChangeRecord for records of one layer: the same cells end the same, but the twins are
/// resolved in one pass when the batch resolver takes them. 0 or -1.
int FlgChangeRecords(MapDatabase& db, std::span<const FeatureHandle> records, std::uint16_t clear,
                     std::uint16_t set);
/// Modes of FlgSetByMode.
inline constexpr int kFlagClear = 0;
inline constexpr int kFlagSet = 1;
inline constexpr int kFlagToggle = 15;
int FlgSetByMode(MapDatabase& db, FeatureHandle record, std::uint16_t mask, int mode);
/// Record-set flag tests: 1 equal, 2 differs, 3 exactly one of two masks. maskValue packs the
/// mask (low word) and the value or second mask (high word).
inline constexpr int kFlagTestEqual = 1;
inline constexpr int kFlagTestDiffers = 2;
inline constexpr int kFlagTestOneOf = 3;
int FlgMatchRecord(MapDatabase& db, FeatureHandle record, std::uint32_t maskValue, int mode);

/// File kinds chosen by the whole-file operations.
inline constexpr int kFlagKindGeo = 1;
inline constexpr int kFlagKindTable = 2;
inline constexpr int kFlagKindPointTable = 4;
inline constexpr int kFlagKindAll = 7;

/// Sets or clears bits in every cell of every chosen file, page by page; counters follow.
void FlgFillAll(MapDatabase& db, int kinds, std::uint16_t bits, bool set);
void FlgFileFill(MapDatabase& db, int array, std::uint16_t bits, bool set);
/// Without a list: clears bits on every file (nothing is set without a list); 0.
int FlgChangeAll(MapDatabase& db, std::uint16_t clear, std::uint16_t set);
/// Clears, then sets bits on every live record of the listed layers (a list of 0: as above)
/// through FlgChangeRecord, so that twins follow; only records that will change are visited.
/// Iterator flags bits 0-1 choose the list's items. The walk's result: 0, -1, or what stopped it.
int FlgChangeAll(MapDatabase& db, DlgListHandle layers, std::uint16_t clear, std::uint16_t set,
                 int iteratorFlags);
/// FlgChangeAll over one layer; -1 when its list cannot be made.
int FlgChangeLayer(MapDatabase& db, LayerId layer, std::uint16_t clear, std::uint16_t set);

/// Combine operations: target := op(target, source).
inline constexpr int kCombineCopy = 1;
inline constexpr int kCombineNot = 2;
inline constexpr int kCombineAnd = 3;
inline constexpr int kCombineOr = 4;
inline constexpr int kCombineXor = 5;
inline constexpr int kCombineAndNot = 6;
/// Combines the source bit into the target bit in every record of every file; another op changes
/// nothing. 0.
int FlgCombineAll(MapDatabase& db, std::uint16_t target, int op, std::uint16_t source);
/// Combines the source bit into the target bit on the records of the listed layers only (a list
/// of 0: every file, FlgCombineAll), through FlgChangeRecord so that twins follow. Copy becomes
/// clear-then-or and not (of another bit) set-then-and-not; an op outside 1 to 6 changes nothing and
/// fails the walk (-1). 0, -1 or the walk's result.
int FlgCombineLayers(MapDatabase& db, DlgListHandle layers, std::uint16_t target, int op,
                     std::uint16_t source, int iteratorFlags);

/// Flags of FlgCountRecords: stop at the first or the second match.
inline constexpr int kCountStopFirst = 0x10;
inline constexpr int kCountStopSecond = 0x20;
/// The live records of the listed layers (0: all layers) with cell & mask == value, or -1. Without
/// a list a single-bit test whose value covers the mask is answered from the counters, and one that
/// no record can pass gives 0 at once.
std::int32_t FlgCountRecords(MapDatabase& db, DlgListHandle layers, std::uint16_t mask, std::uint16_t value,
                             int flags);
std::int32_t FlgCountLayer(MapDatabase& db, LayerId layer, std::uint16_t mask, std::uint16_t value);

/// Makes the linked tables of the listed layers carry the layers' synchronised bits: the tables'
/// bits are cleared, then every record with a synchronised bit re-applies it to its twin (under the
/// progress dialog for large counts). 0 or the walk's result.
int FlgSyncLayers(MapDatabase& db, DlgListHandle layers);
int FlgSyncLayer(MapDatabase& db, LayerId layer);

/// Exchanges the contents of two bits in every record of every file, counters included.
void FlgSwapBits(MapDatabase& db, std::uint16_t a, std::uint16_t b);

/// The records of the chosen files that have the lowest bit of `bit`, from the counters.
std::int32_t FlgCountBit(MapDatabase& db, int kinds, std::uint16_t bit);
/// Whether any record can pass a flag test: 0 none, 1 some may, 0xFFFF another mode.
int FlgMayMatch(MapDatabase& db, std::uint16_t mask, std::uint16_t value, int mode);

/// The state of a one-layer scan.
struct FlagCursor
{
    std::int32_t current = -1;
    std::uint16_t mask = 0;
    std::uint16_t value = 0;
    char test = '=';
    LayerId layer;
    std::int32_t expected = -1; // matches still to come in the file; -1 not counted
};
/// The first record of the layer whose cell passes the test ("=" equal, "!" differs, "^" exactly
/// one of mask and second mask); an invalid handle when none or for another test.
FeatureHandle FlgFindFirst(MapDatabase& db, LayerId layer, std::uint16_t mask, std::uint16_t value, char test,
                           FlagCursor& cursor);
FeatureHandle FlgFindNext(MapDatabase& db, FlagCursor& cursor);

/// The array bound to a file slot, null when none.
FlagArray* FlgArrayOf(MapDatabase& db, int slot);
