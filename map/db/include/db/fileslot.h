// The file slots of the map database: every open file lives in one numbered FileSlot, and the
// slot number is the FileHandle by which all other parts name the file.
//
// Invariants: slots 0 and 128 are reserved and never free; a slot is free when its engine handle
// is 0 and it is not kept for a reopen; handles 1 to 127 are the only ones ever handed out, and
// lookups accept 1 to 128. Each slot owns its FileDescriptor. A kept slot (closed with the slot
// kept) keeps its path, kind and layers until it is reopened or released.
#pragma once

#include "geometry/coordsys.h"
#include "platform/dlglist.h"
#include "sys/ids.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct MapDatabase;

/// An open file: the number of its slot, -1 for none.
struct FileHandle
{
    std::int32_t value = -1;
    constexpr bool Valid() const { return value > 0 && value <= 128; }
    constexpr bool operator==(const FileHandle&) const = default;
};

inline constexpr int kDbFileSlots = 129;     // slots 0 to 128
inline constexpr int kDbLastFileSlot = 128;  // reserved, like slot 0
inline constexpr int kDbIndexSlots = 13;     // index slots 0 to 12 of every file
inline constexpr int kDbGeoColumnCount = 51; // built-in columns of a geographic file

/// The kind of a file, chosen from its path's extension.
enum class FileKind : std::int16_t
{
    None = 0,
    Geographic = 1,
    Table = 2,
    PointTable = 4, // reported only where a caller asks for point tables apart (flag 1)
    Project = 8,
};

/// What a file is to the map: a table's subkind, or 4 for a geographic file.
enum class FileSubkind : std::int16_t
{
    None = 0,
    PlainTable = 1,
    LinkedTable = 2,
    PointTable = 3,
    Geographic = 4,
};

/// Bits of an IndexSlot's flags.
enum IndexSlotFlag : std::uint16_t
{
    kIdxPresent = 0x01,
    kIdxKey = 0x02,
    kIdxMissing = 0x04, // to be built or rebuilt
    kIdxBuiltIn = 0x08,
    kIdxExtra = 0x10,
    kIdxNotSpatial = 0x20,
};

/// One of a file's indexes. A geographic file's handle is its index id (FileHandle << 8 | slot);
/// a table's is the table layer's order handle, or for slot 5 the spatial-index engine's slot.
struct IndexSlot
{
    std::int16_t handle = -1;
    std::int16_t number = 0;
    std::uint16_t flags = 0;
    /// A table order that a failed rebuild closed (its file removed): its key expression, to make
    /// it anew from at the next rebuild; empty otherwise.
    std::string lostExpression;
    bool Has(std::uint16_t flag) const { return (flags & flag) != 0; }
    void Set(std::uint16_t flag, bool on)
    {
        flags = static_cast<std::uint16_t>(on ? (flags | flag) : (flags & ~flag));
    }
};

/// Index slots with a fixed use.
inline constexpr int kIdxSlotOrder = 0;   // built-in order / record-number order
inline constexpr int kIdxSlotKey = 1;     // key index
inline constexpr int kIdxSlotSpatial = 5; // spatial index
inline constexpr int kIdxFirstExtra = 6;  // extra indexes of a table, 6 to 12
inline constexpr int kIdxLastExtra = 12;
inline constexpr int kIdxScratch = 13; // the scratch name of a swap

/// A column role of a file: the column's FieldId and its name.
struct ColumnRole
{
    FieldId field;
    std::string name; // at most kDbColumnNameMax characters, upper case
};

inline constexpr std::size_t kDbColumnNameMax = 10;
inline constexpr std::size_t kDbDescriptionMax = 80;
inline constexpr std::size_t kDbCoordSysNameMax = 9;
inline constexpr std::size_t kDbLayerNameMax = 31;
inline constexpr std::size_t kDbLayerDescriptionMax = 64;

/// Bits of FileDescriptor::changes: what changed since the last commit.
enum DescChange : std::uint16_t
{
    kChgLayerDescription = 0x002,
    kChgKey = 0x004,
    kChgY = 0x008,
    kChgX = 0x010,
    kChgRole21 = 0x020,
    kChgRole22 = 0x040,
    kChgSubkind = 0x080,
    kChgCoordSys = 0x100,
    kChgLinkLayer = 0x200,
    kChgDescription = 0x400,
    kChgFileMark = 0x800,
};

/// The finished state of a file (FileAttribute 39).
enum class FinishedState : std::int16_t
{
    Unknown = 0,
    Finished = 1,
    Pending = 3, // a geographic file whose finishing step has not run, or a table without settings file
};

/// Where a point table's coordinate roles came from (FileAttribute 40).
enum class RoleOrigin : std::int16_t
{
    None = 0,
    FoundAtAttach = 1,
    Defined = 2,
};

/// What the map database keeps of a file beside its engine.
struct FileDescriptor
{
    std::string description;                         // FileAttribute 4
    std::string coordSysName;                        // FileAttribute 5
    ColumnRole key;                                  // FileAttribute 25 / 20
    ColumnRole role21;                               // 26 / 21
    ColumnRole role22;                               // 27 / 22
    ColumnRole y;                                    // 28 / 23, latitude of a point table
    ColumnRole x;                                    // 29 / 24, longitude of a point table
    std::string linkLayerName;                       // 30: the geographic layer a linked table joins
    std::string layerNameText;                       // 31: what names the file's layer behind the file name
    std::string layerDescription;                    // 32
    FileSubkind subkind = FileSubkind::None;         // 33
    std::int16_t reservedWord = 0;                   // 36
    std::array<std::int32_t, 2> reservedLongs{};     // 16, 17
    FinishedState finished = FinishedState::Unknown; // 39
    std::uint16_t changes = 0;                       // DescChange bits
    /// The file's coordinate system set up for transforms; its definition is FileAttribute 6.
    ProjectionObject projection;
    RoleOrigin roleOrigin = RoleOrigin::None; // 40

    /// Cleared as for a table that is attached or created: all empty, key, Y and X none.
    void Reset() { *this = FileDescriptor{}; }
};

/// Bits of FileSlot::flags.
enum SlotFlag : std::uint8_t
{
    kSlotFileMark = 0x01,        // FileAttribute 10
    kSlotNoReproject = 0x02,     // FileAttribute 42: no re-projection at commit
    kSlotPointMoved = 0x04,      // a point of the point table moved; its spatial entry is pending
    kSlotUpkeepSuspended = 0x08, // index upkeep suspended for a batch
    kSlotNoLayer = 0x10,         // opened without a layer
    kSlotKept = 0x20,            // reserved for a reopen
    kSlotChanged = 0x40,         // changed since the last commit
    kSlotNoDeletedRows = 0x80,   // no row of the table is deleted: made here, or a whole pass found none
};

/// The engine-handle word of the two reserved slots.
inline constexpr std::int32_t kSlotReserved = 0xFF00;

struct FileSlot
{
    std::int16_t number = 0;
    /// The file's handle in its engine (geographic engine or table layer; 1 for a project file);
    /// 0 = free, kSlotReserved = reserved slot.
    std::int32_t engine = 0;
    std::string shortName; // base name without directory and extension, upper case
    std::string path;      // the path given at open or create, as given
    FileDescriptor desc;
    FileKind kind = FileKind::None;
    std::int16_t columnCount = 0;
    LayerId layer;                        // the file's layer, written by the layer manager
    FileSubkind role = FileSubkind::None; // geographic 4; a table its subkind at the last commit
    std::uint8_t access = 0;              // 1 writable, 0 read-only
    std::array<IndexSlot, kDbIndexSlots> indexes{};
    std::int16_t openIndexCount = 0;
    std::int16_t pointIndex = -1;   // spatial-index engine slot of a point table's index
    std::int16_t currentIndex = -1; // index slot used by record navigation
    FieldId yColumn;
    FieldId xColumn;
    FieldId keyColumn;
    FieldId role22Column;
    FieldId role21Column;
    double coordScale = 1.0;     // point-table coordinate column value to map units
    std::int32_t pointRow = -1;  // the row whose spatial entry is pending while kSlotPointMoved is set
    std::int16_t flagArray = -1; // the file's array in the flag store
    bool dirty = false;          // a layer of the file was locked for writing
    std::uint8_t flags = 0;      // SlotFlag bits
    /// The slot that this file's layers use in place of this one while they are locked; set and
    /// cleared in pairs by the rewrite operations.
    FileSlot* partner = nullptr;

    bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }
    void Set(std::uint8_t flag, bool on)
    {
        flags = static_cast<std::uint8_t>(on ? (flags | flag) : (flags & ~flag));
    }
    bool Free() const { return engine == 0 && !Has(kSlotKept); }
    FileHandle Handle() const { return {number}; }
    /// The file's subkind as the file masks and attributes see it (a table's descriptor subkind).
    bool IsPointTable() const { return kind == FileKind::Table && desc.subkind == FileSubkind::PointTable; }
};

/// The 129 file slots of a database.
struct FileTable
{
    std::array<FileSlot, kDbFileSlots> slots;
    bool made = false; // the slots were numbered and the reserved ones marked
};

/// Selects open files: a file is taken when the mask shares a bit with each of the three groups of
/// the file's own bits (kind, access, mark).
enum FileMaskBit : std::uint16_t
{
    kMaskGeographic = 0x001,
    kMaskTable = 0x002, // a table that is not a point table
    kMaskProject = 0x004,
    kMaskWritable = 0x008,
    kMaskReadOnly = 0x010,
    kMaskMarked = 0x040,
    kMaskUnmarked = 0x080,
    kMaskPointTable = 0x100,
};
struct FileMask
{
    std::uint16_t bits = 0;
    constexpr bool operator==(const FileMask&) const = default;
};
inline constexpr FileMask kMaskAllFiles{511};
inline constexpr FileMask kMaskGeoAndPointTables{505};
inline constexpr FileMask kMaskGeoFiles{249};
inline constexpr FileMask kMaskPlainTables{250};
inline constexpr FileMask kMaskPointTables{504};
inline constexpr FileMask kMaskAllTables{506};
inline constexpr FileMask kMaskGeoAndTables{507};

/// Flags of the slot lookups and of the open-file check.
inline constexpr int kSlotGetFree = 1;      // DbFileSlotGet: also a free slot
inline constexpr int kKindPointApart = 1;   // DbKindOfSlot / DbGetFileKind: 4 for a point table
inline constexpr int kFindWholePath = 1;    // DbFindOpenFile: whole paths must be equal
inline constexpr int kListFullPath = 0x400; // DbFileListCreate: full paths as row texts

// Slot access. Every operation that takes a FileHandle starts with DbFileSlotGet.

/// The slot of an open file; null for a handle outside 1 to 128, a missing layer store, or a
/// free slot (kSlotGetFree also returns a free slot).
FileSlot* DbFileSlotGet(MapDatabase& db, FileHandle file, int flags = 0);
/// Pairs DbFileSlotGet; 0.
int DbFileSlotRelease(MapDatabase& db, FileHandle file);
/// True when the handle is 1 to 128 and its slot holds an open file.
bool DbIsFileOpen(const MapDatabase& db, FileHandle file);
FileKind DbKindOfSlot(const FileSlot& slot, int flags = 0);
/// The kind of an open file, None when the handle names none.
FileKind DbGetFileKind(MapDatabase& db, FileHandle file, int flags = 0);
/// The kind of a path by its extension (ignoring case): geographic, table, project or None.
FileKind DbKindFromPath(const MapDatabase& db, std::string_view path);
bool DbFileIsKind(MapDatabase& db, FileHandle file, FileKind kind);

// Slot allocation.

/// Takes the first free slot (0 to 127; 0 to 128 with open flag 2) for the path and fills it as
/// for a fresh open. Null with error 37267 (the number of slots searched) when none is free.
FileSlot* DbSlotAlloc(FileTable& table, std::string_view path, FileKind kind, std::uint8_t access,
                      int openFlags);
/// Releases a slot after its file was closed; a kept slot keeps path, kind and layer.
void DbSlotClear(FileSlot& slot);
/// DbSlotAlloc for the table layer's own files: the slot number, -1 when none is free.
FileHandle DbFileSlotTake(MapDatabase& db, std::string_view path, FileKind kind, std::uint8_t access);
/// Clears an open slot; -1 when the slot is not open.
int DbFileSlotFree(MapDatabase& db, FileHandle file);

// Lookups over open files.

/// The bits by which file masks select this slot (0 for free and reserved slots).
std::uint16_t DbFileMaskBits(const FileSlot& slot);
/// The next open file above `after` (none starts at slot 0) that meets the mask; none at the end.
FileHandle DbNextFileByMask(MapDatabase& db, FileHandle after, FileMask mask);
int DbCountFilesByMask(MapDatabase& db, FileMask mask);
/// The first open file with the same path. Without kFindWholePath two paths are the same when
/// their base names and extensions are equal in any directory; letter case is ignored.
FileHandle DbFindOpenFile(MapDatabase& db, std::string_view path, int flags = 0);

// Dialog lists.

/// One row per open file that meets the mask, in slot order, tagged with its FileHandle; the text
/// is the file's name and extension, or its full path with kListFullPath. Null (error 41364)
/// when a row cannot be added.
DlgListHandle DbFileListCreate(MapDatabase& db, FileMask mask, int flags = 0);
/// The row count, -1 for a bad list.
int DbFileListCount(DlgListHandle list);
/// The FileHandle of a row, none for a bad list or row.
FileHandle DbFileListTag(DlgListHandle list, int row);
