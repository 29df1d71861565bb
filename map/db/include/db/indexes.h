// The indexes of open files: the per-kind index code over the 13 index slots of a file, and the
// database-level interface by index id (FileHandle << 8 | slot) that lists, counts, adds, drops,
// rebuilds, suspends and finds them. Geographic files have fixed indexes; a table has its
// record-number order, a key index, a point table's spatial index and up to seven extra orders.
#pragma once

#include "db/fileslot.h"
#include "db/result.h"

#include <cstdint>
#include <string>
#include <string_view>

struct MapDatabase;

/// An index of an open file: FileHandle << 8 | index slot. Ids below 256 are generic index kinds
/// of a layer (0 to 5 always exist).
struct IndexId
{
    std::int32_t value = -1;
    constexpr int FileId() const { return (value >> 8) & 0xFF; }
    constexpr int Slot() const { return value & 0xFF; }
    static constexpr IndexId Of(FileHandle file, int slot) { return {(file.value << 8) | slot}; }
    constexpr bool operator==(const IndexId&) const = default;
};

/// The classes by which DbNextIndex selects index slots.
enum IndexClass : int
{
    kIdxClassKey = 1,
    kIdxClassNotSpatial = 2,
    kIdxClassBuiltIn = 4,
    kIdxClassMissing = 8,
    kIdxClassExtra = 0x10,
};

/// The description of one index.
enum class IndexInfoClass : std::int16_t
{
    Geographic = 1,
    RecordOrder = 2,
    KeyExpression = 3,
};
enum IndexInfoFlag : std::uint16_t
{
    kInfoKey = 0x1,
    kInfoMissing = 0x2,
    kInfoBuiltIn = 0x4,
    kInfoNotSpatial = 0x8,
    kInfoExtra = 0x10,
};
struct IndexInfo
{
    std::int16_t number = 0;
    IndexInfoClass kind = IndexInfoClass::Geographic;
    std::string name;
    std::string description;
    std::uint16_t flags = 0;
};

/// Key columns wider than this are refused.
inline constexpr int kIdxMaxKeyWidth = 100;

// Per-kind index code (geographic / table).
int IdxCreateIndex(MapDatabase& db, FileSlot& slot, FieldId column);
int IdxCountFreeExtra(const FileSlot& slot);
int IdxFreeExtraSlot(const FileSlot& slot);
int IdxDeleteIndex(MapDatabase& db, FileSlot& slot, int indexSlot);
int IdxRebuildGeo(MapDatabase& db, FileSlot& slot, int flags);
int IdxRebuildTable(MapDatabase& db, FileSlot& slot, int flags);
bool IdxGeoKindValid(int indexSlot);
bool IdxTableSlotValid(int indexSlot);
int IdxGeoIndexInfo(MapDatabase& db, FileSlot& slot, int indexSlot, IndexInfo& info);
int IdxTableIndexInfo(MapDatabase& db, FileSlot& slot, int indexSlot, IndexInfo& info);
int IdxFindGeoIndex(MapDatabase& db, FileSlot& slot, std::string_view name);
int IdxFindTableIndex(MapDatabase& db, FileSlot& slot, std::string_view name);
int IdxRenameIndexFile(MapDatabase& db, FileSlot& slot, int indexSlot, const std::string& oldPath,
                       const std::string& newPath, bool reopen);
int IdxMoveToExtraSlot(MapDatabase& db, FileSlot& slot, int from, int to);
int IdxSwapSlots(MapDatabase& db, FileSlot& slot, int a, int b);
int IdxBuildTableIndex(MapDatabase& db, FileSlot& slot, int indexSlot, FieldId column);
/// Builds an order on a key expression into the slot (replacing what it held); the slot, or -1.
int IdxBuildTableIndexOn(MapDatabase& db, FileSlot& slot, int indexSlot, const std::string& expression);
/// The same into the first free user slot; -1 (the no-slot error) when none is free.
int IdxCreateIndexOn(MapDatabase& db, FileSlot& slot, const std::string& expression);
std::uint16_t IdxMissingMask(const FileSlot& slot);
void IdxSetMissing(FileSlot& slot, std::uint16_t mask, bool clear);
int IdxSetKeyColumn(MapDatabase& db, FileSlot& slot, std::string_view column);

/// The result of the coordinate-column check: 0 and the scale, or a code.
enum class CoordColumnCheck : int
{
    Ok = 0,
    XNotNumeric = 1,
    XTooNarrow = 2,
    YNotNumeric = 3,
    YTooNarrow = 4,
    NoCoordSys = 5,
};
struct CoordColumnDesc
{
    bool numeric = false;
    int width = 0;
    int decimals = 0;
};
CoordColumnCheck IdxCheckCoordColumns(CoordColumnDesc x, CoordColumnDesc y, std::string_view coordSys,
                                      double& scale);
int IdxCheckPointTable(MapDatabase& db, FileSlot& slot);
int IdxBuildPointIndex(MapDatabase& db, FileSlot& slot);

// Database-level index interface.
IndexId DbNextIndex(MapDatabase& db, FileHandle file, int classes, IndexId previous);
int DbCountIndexes(MapDatabase& db, FileHandle file, int classes);
/// A two-column list (name, description; tags the index id and the description's number) of the
/// file's indexes, appended to `list` when given. Null on failure.
DlgListHandle DbIndexListCreate(MapDatabase& db, FileHandle file, DlgListHandle list, int classes);
int DbGetIndexInfo(MapDatabase& db, IndexId index, IndexInfo* info);
bool DbIndexExists(MapDatabase& db, IndexId index);
/// The records a layer shows through an index; -1 otherwise.
std::int32_t DbCountByIndex(MapDatabase& db, LayerId layer, IndexId index);
/// A new order of a table on the key expression, in its first free user slot; none for another
/// kind of file, an empty text, no free slot or an order that could not be built (its error
/// pending).
IndexId DbAddIndex(MapDatabase& db, FileHandle file, std::string_view indexText);
/// Removes a table's user order (its file deleted); 0, or -1 for any other index. An id of -2 is
/// ignored (0).
int DbDropIndex(MapDatabase& db, IndexId index);
/// The user order slots of a table that are free; 0 for a geographic file, -1 for no file.
int DbFreeIndexSlots(MapDatabase& db, FileHandle file);
IndexId DbFindIndexByName(MapDatabase& db, FileHandle file, std::string_view name);
int DbIndexNameUsable(MapDatabase& db, FileHandle file, std::string_view name);
bool DbIndexesStale(MapDatabase& db, FileHandle file);
/// Rebuilds the indexes that need it (all with force) inside a notification batch; 0 at once when
/// nothing needs a rebuild and force is 0. -1 (12489) for a file not open for writing.
int DbRebuildIndexes(MapDatabase& db, FileHandle file, int force);
int DbSuspendIndexes(MapDatabase& db, FileHandle file, bool upkeep);
int DbSetIndexesMissing(MapDatabase& db, FileSlot& slot, int classes, bool present);
/// The row of a list whose tag equals the value, -2 when none.
int DbListFindTag(MapDatabase& db, DlgListHandle list, std::uint32_t tag);
