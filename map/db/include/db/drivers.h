// The drivers of each file kind: what the map database does for a geographic file set (over the
// geographic-file engine), a table or point table (over the table layer) and the project file
// (which holds a slot and has no engine). The life-cycle operations switch on the kind and call
// these; a driver returns 0 for success and -1 for failure with the error pending.
#pragma once

#include "db/files.h"
#include "db/fileslot.h"
#include "db/result.h"
#include "dbf/structure.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MapDatabase;

/// One member of a file family: its extension (with the dot) and whether it must exist.
struct FamilyMember
{
    std::string extension;
    bool required = false;
};
using FileFamily = std::vector<FamilyMember>;

/// The creator text of block 5 that marks a finished geographic file.
inline constexpr std::string_view kGeoCreatorText = "Mero Windows";
/// The header data blocks of a geographic file set that the driver uses.
inline constexpr int kGeoBlockCoordSys = 1;
inline constexpr int kGeoBlockDescription = 2;
inline constexpr int kGeoBlockFour = 4;
inline constexpr int kGeoBlockCreator = 5;

// Geographic files.
int DrvGeoOpen(MapDatabase& db, FileSlot& slot, int openFlags);
/// Checks the coordinate-system name first (error 33275 "Invalid Coordsys name" and nothing
/// touched when it is bad), then replaces any existing family and creates the file set.
int DrvGeoCreate(MapDatabase& db, FileSlot& slot, const std::string* coordSys);
int DrvGeoClose(MapDatabase& db, FileSlot& slot, int closeFlags);
int DrvGeoCommit(MapDatabase& db, FileSlot& slot);
int DrvGeoFinishCheck(MapDatabase& db, FileSlot& slot, FinishedState state);
int DrvGeoFinish(MapDatabase& db, FileSlot& slot);
FinishedState DrvGeoIsFinished(MapDatabase& db, FileSlot& slot);
void DrvGeoInitIndexSlots(MapDatabase& db, FileSlot& slot);
FileFamily DrvGeoFamily(int flags);
int DrvGeoCopy(MapDatabase& db, std::string_view target, std::string_view source, std::int64_t* size,
               std::int64_t* freeSpace, bool move);
int DrvGeoDelete(MapDatabase& db, std::string_view path, int flags);
int DrvGeoFamilySize(MapDatabase& db, std::string_view path, std::int64_t& size);
int DrvGeoRename(MapDatabase& db, std::string_view oldPath, std::string_view newPath, int flags);
int DrvGeoFileInfo(MapDatabase& db, std::string_view path, FileInfo& info);
/// Block 2 into text: 0; -2 when it holds more than size bytes (nothing returned); -1.
int DrvGeoReadDescription(MapDatabase& db, FileSlot& slot, std::string& text, std::size_t size);
int DrvGeoWriteDescription(MapDatabase& db, FileSlot& slot, std::string_view text);
int DrvGeoRebuildMissing(MapDatabase& db, FileSlot& slot, bool all);

// Tables. The table's path with the extension of its index slot: the key index (1), a point
// table's spatial index (5), ".N01" to ".N07" for the extra slots 6 to 12 and ".N08" for the
// scratch slot 13 of a swap; slot 0 gives the path without extension.
std::string DrvTableIndexPath(const FileSlot& slot, int indexSlot);
/// Opens the index files into the slots not yet present; the number of present slots.
int DrvTableOpenIndexes(MapDatabase& db, FileSlot& slot);
/// Closes the orders of the table (kCloseDelete: deletes their files) and empties the slots. False
/// when an index could not be closed cleanly (its last writes may be lost).
bool DrvTableCloseIndexes(MapDatabase& db, FileSlot& slot, int flags);
void DrvTableResetDescriptor(FileDescriptor& desc);
/// Names a column role: the name, cut to kDbColumnNameMax characters and upper-cased, goes into the
/// role, and the role's column is the table's column of that name (none when it has none).
void DrvTableFindColumn(const FileSlot& slot, std::string_view name, ColumnRole& role);
/// Makes the layer of a newly opened table and finds its key ("ID", else its first character
/// column) and its coordinate columns ("LAT", "LON").
int DrvTableAttach(MapDatabase& db, FileSlot& slot);
/// A point table's coordinate system set up from its name: 0, or -1 (error 28783).
int DrvTableCheckCoordSys(MapDatabase& db, FileSlot& slot);
int DrvTableOpen(MapDatabase& db, FileSlot& slot, int openFlags);
/// Creates the table from the structure's fields and table values. A point table without a
/// coordinate-system name while no geographic file is open is refused before anything is touched.
int DrvTableCreate(MapDatabase& db, FileSlot& slot, const std::string* coordSys, TbsHandle structure);
int DrvTableClose(MapDatabase& db, FileSlot& slot, int closeFlags);
/// Applies a changed subkind to the layer and the index slots.
int DrvTableSetRole(MapDatabase& db, FileSlot& slot);
/// Applies role, key and link changes. A link or point role that cannot be made is reported and
/// leaves a plain table; the commit goes on.
int DrvTableCommit(MapDatabase& db, FileSlot& slot);
FileFamily DrvTableFamily(int flags);
int DrvTableCopy(MapDatabase& db, std::string_view target, std::string_view source, std::int64_t* size,
                 std::int64_t* freeSpace, bool move);
int DrvTableDelete(MapDatabase& db, std::string_view path);
int DrvTableFamilySize(MapDatabase& db, std::string_view path, std::int64_t& size);
int DrvTableRename(MapDatabase& db, std::string_view oldPath, std::string_view newPath, int flags);
/// What the header and the attribute side file of a table that is not open tell.
int DrvTableFileInfo(MapDatabase& db, std::string_view path, FileInfo& info);
/// The record count in the table's header.
int DrvTableRecordCount(MapDatabase& db, FileSlot& slot, std::int32_t& count);
/// The geographic layer of that full name that a table can be linked to (not linked yet); none.
LayerId DbFindLinkLayer(MapDatabase& db, std::string_view name);

// The project file.
int DrvProjectCreate(MapDatabase& db, FileSlot& slot);
int DrvProjectOpen(MapDatabase& db, FileSlot& slot);
int DrvProjectClose(MapDatabase& db, FileSlot& slot, int closeFlags);
FileFamily DrvProjectFamily(int flags);
int DrvProjectCopy(MapDatabase& db, std::string_view target, std::string_view source, std::int64_t* size,
                   std::int64_t* freeSpace, bool move);
int DrvProjectDelete(MapDatabase& db, std::string_view path);
int DrvProjectFamilySize(MapDatabase& db, std::string_view path, std::int64_t& size);
int DrvProjectFileInfo(MapDatabase& db, std::string_view path, FileInfo& info);
int DrvProjectRename(MapDatabase& db, std::string_view oldPath, std::string_view newPath, int flags);
