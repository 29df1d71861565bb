// The table layer's state and the helpers every part of it shares: the slot array, the file ids'
// table-slot words, the two most-recently-used lookups, the counters of missing and overflow
// values, and the trap frame around engine calls.
#pragma once

#include "adl/error.h"
#include "adl/workarea.h"
#include "dbf/table.h"
#include "qel/error.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DbfOpenTable;

/// An engine error that a trap frame took.
struct EngineFailure
{
    std::uint16_t code = 0;
    std::string message;
};

/// One order of a table as the layer remembers it.
struct DbfOrderState
{
    std::string path;
    bool staleAtOpen = false; // it was not current when opened: it keeps its old time at close
    std::filesystem::file_time_type openedTime{};
};

/// What the layer keeps of an open table beside its TableSlot.
struct DbfTableExtra
{
    WorkAreaPtr area;
    std::array<DbfOrderState, 10> orders;
    std::uint16_t updateMask = 0xFFFF;
};

struct DbfState
{
    std::vector<TableSlot> slots;
    std::vector<DbfTableExtra> extras;
    std::array<std::uint16_t, kDbfFileIds> tableWords{};
    struct CacheEntry
    {
        std::int32_t handle = -1;
        TableSlot* slot = nullptr;
    };
    std::array<CacheEntry, 2> cache;
    int lastUsed = 1;
    OrderInfo orderInfo;
    int padKeysHanded = -1;
    std::uint32_t overflowCount = 0;
    std::uint32_t missingCount = 0;
    // Find by key: the literal prefix and has-wildcards flag of the pattern compiled last.
    std::string findPrefix;
    bool findHasWildcards = false;
    // The expression bridge's last error.
    std::uint16_t lastExprCode = 0;
    std::string lastExprMessage;
};

/// The layer's state; null before DbfStartup.
DbfState* DbfStatePtr();

/// Runs body inside a trap frame that takes every code; the error it took, if any. The engine
/// and the expression language raise through the same frames.
template <typename Body> std::optional<EngineFailure> EngTrap(Body&& body)
{
    if (const std::optional<AdlError> error = AdlTrap(std::forward<Body>(body)))
        return EngineFailure{error->Code(), error->Message()};
    return std::nullopt;
}

/// Records a trapped engine error with a path (argument kind 1).
void ReportEngine(const EngineFailure& failure, const std::string& path);

/// The slot index of a table's slot pointer.
int SlotIndex(const TableSlot& slot);
DbfTableExtra& ExtraOf(const TableSlot& slot);
WorkArea& AreaOf(const TableSlot& slot);

/// Forgets the cached lookups of a table.
void DropCachedSlot(TableHandle table);

/// Clears the deletion-independent caches after a slot is freed.
void SetTableWord(std::uint8_t fileId, std::uint16_t word);

/// Hands the pad-keys setting to the engine when it differs from the one handed last.
void HandPadKeys(bool on);

/// Copies the engine's current record number into the slot (0-based; -1 when off the records).
void TakeOver(TableSlot& slot);

/// Moves the engine back onto the order's last record when it stands past the end and the table
/// has a current record.
void EndRepair(TableSlot& slot);

/// Goes to the first or last record of the current order and passes over deleted records.
std::int32_t GoFirst(TableHandle table, TableSlot& slot);
std::int32_t GoLast(TableHandle table, TableSlot& slot);

/// Closes a table's slot (the steps of DbfCloseTable); 0 or -1.
int CloseSlot(TableHandle table, TableSlot& slot);

/// Notes that the table changes. The first change since it opened makes its orders stale on disk:
/// a close writes them after the table and makes them current again, and a run cut short before
/// that leaves them to be made again at the next open instead of naming rows the table lacks, or
/// lacking rows it holds.
void NoteChanged(TableSlot& slot);

/// Records error 12505 (not opened for writing) with the table's name; false when not writable.
bool CheckWritable(const TableSlot& slot);

/// Lets the engine evaluate index key expressions through the expression language.
void DbfInstallKeyCompiler();

/// Forgets the expression language's view of a work area that is being closed.
void DbfForgetWorkArea(const WorkArea* area);
