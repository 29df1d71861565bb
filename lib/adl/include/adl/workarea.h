// .DBF tables as the table engine keeps them: one WorkArea per open table.
//
// A table is a dBASE III file: a 32-byte header, 32-byte column descriptors, a 0x0D byte, then
// fixed-length records (a deletion flag, '*' or ' ', and the columns' texts), all numbers
// little-endian. Records are numbered from 1. The position state says whether the work area is on
// a record, at end of file (current = record count + 1) or at beginning of file (current = 1).
// Every operation raises an AdlError (adl/error.h) on failure and changes nothing it did not get
// to. A table open for writing holds an exclusive lock on its files; a reader a shared one.
#pragma once

#include "adl/colvalue.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct WorkArea;

/// Owns an open work area; dropping it without WaCloseTable still writes back what it can and
/// releases the files and their locks, but cannot report a failure.
struct WorkAreaRelease
{
    void operator()(WorkArea* area) const noexcept;
};
using WorkAreaPtr = std::unique_ptr<WorkArea, WorkAreaRelease>;

/// One column as create takes it and open reports it.
struct FieldDescriptor
{
    std::string name;
    char type = 'C';
    std::uint8_t width = 0;
    std::uint8_t decimals = 0;
    std::uint16_t offset = 0; // within the record, after the deletion flag (reported only)
};

enum class PositionState : std::uint8_t
{
    None = 0,
    OnRecord = 1,
    EndOfFile = 2,
    BeginningOfFile = 3,
};

enum class GoMode : std::int16_t
{
    Absolute = 0, // record n
    Relative = 1, // n from the current record
    FromLast = 2, // record count + n
};

struct TableInfo
{
    std::string path;
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint32_t recordCount = 0;
    std::uint16_t recordLength = 0;
};

inline constexpr int kOrderSlots = 10; // order slots 0 to 9
inline constexpr int kMaxColumnNameLength = 10;
inline constexpr int kMaxCharacterWidth = 255;
inline constexpr int kMaxNumericWidth =
    255; // what a column's width byte holds: inherited numbers may be wide

/// Checks the columns and writes a new, empty table (and its memo file when a column is a memo).
/// An existing file at the path is replaced once the new one is complete; one that another
/// program holds is refused. Raises 12304 to 12308 with the column's name for a bad column.
void WaCreateTable(const std::string& path, std::span<const FieldDescriptor> columns);

/// Opens a table, read-only or for writing, and puts it on record 1 (end of file when empty).
/// bufferSize is how many bytes of records may be read ahead (0: the engine's choice).
WorkAreaPtr WaOpenTable(const std::string& path, std::uint32_t bufferSize, bool readOnly);

/// Writes back pending key changes, the record and the header when changed, closes every order
/// and the files. The work area is gone afterwards even when this raises.
void WaCloseTable(WorkAreaPtr area);

/// The header's language byte (the code page of the table's texts; 0 when none is named), and a
/// new one, written with the header at the next flush or close.
std::uint8_t WaLanguageByte(const WorkArea& area);
void WaSetLanguageByte(WorkArea& area, std::uint8_t language);

void WaFlushTable(WorkArea& area, bool detach);
void WaFlushAll(WorkArea& area, bool detach);
TableInfo WaTableInfo(const WorkArea& area);

std::uint32_t WaGo(WorkArea& area, std::int32_t n, GoMode mode);
std::uint32_t WaSkip(WorkArea& area, std::int32_t n, GoMode mode);
PositionState WaState(const WorkArea& area);
std::uint32_t WaCurrentRecord(const WorkArea& area);
std::uint32_t WaRecordCount(const WorkArea& area);
void WaSelectOrder(WorkArea& area, int slot);
int WaActiveOrder(const WorkArea& area);
void WaSetExactKeys(bool exact);

/// The current record's bytes after its deletion flag, valid until the next record access.
const char* WaRecordForRead(WorkArea& area);
/// The same for changing them in place; raises kAdlErrShortRead at end of file.
char* WaRecordForWrite(WorkArea& area);
std::uint32_t WaAppendBlank(WorkArea& area);
void WaDelete(WorkArea& area);
void WaRecall(WorkArea& area);
bool WaIsDeleted(WorkArea& area);

/// A number that changes with every change of what the table holds or how its orders find it: a
/// record made ready for writing (a column put, a delete, a recall), an append, an order opened or
/// closed. No two work areas, nor two changes, share one, so a stamp taken before a close never
/// matches the table opened again. Never 0.
std::uint64_t WaChangeStamp(const WorkArea& area);

std::span<const FieldDescriptor> WaFieldDescriptors(const WorkArea& area);
const FieldDescriptor& WaFieldDescriptor(const WorkArea* area, int column);
int WaFieldByName(const WorkArea* area, std::string_view name);
