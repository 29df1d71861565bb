// The life cycle of the map database's files: open, create, close (also keeping the slot for a
// reopen), reopen, commit, save under another name, information about a file that is not open,
// the family operations, closing all files, batch changes and the map's coordinate system.
//
// Every operation picks the driver of the file's kind with a plain switch; a kind other than
// geographic, table or project fails with -1 and no message. Open, create, close, close-all and
// save-as are bracketed by the notifications before (kind 1) and after (kind 2); once the first
// went out the second follows on every way out, failures included.
#pragma once

#include "db/fileslot.h"
#include "db/result.h"
#include "dbf/structure.h"

#include <cstdint>
#include <string>
#include <string_view>

struct MapDatabase;

/// Flags at open and create.
enum OpenFlag : int
{
    kOpenNoLayer = 0x2,        // no layer; the open-file check compares whole paths
    kOpenKeepFlagArrays = 0x4, // reopen in a kept slot: keep the flag arrays of the file and its links
    kOpenReadSettings = 0x8,   // reopen in a kept slot: read the companion settings again
    kOpenStayKept = 0x10,      // reopen in a kept slot: a failure leaves it kept, its layers waiting
};

/// Flags at close.
enum CloseFlag : int
{
    kCloseDelete = 0x1,        // delete the family after closing
    kCloseNoWrite = 0x2,       // write nothing back
    kCloseKeepSlot = 0x4,      // keep the slot, its layers, flag array and the map's system
    kCloseWriteSettings = 0x8, // write the companion settings also for a kept slot
};

/// Flags of DbCloseFiles and of the family lists.
inline constexpr int kCloseSelectedRows = 0x100;
/// DbCloseFiles: the geographic files' layer-settings files are not written, so that they stay as
/// the project that was last saved has them (a save of the project failed).
inline constexpr int kCloseKeepLayerSettings = 0x200;
inline constexpr int kFamilyNoIndexes = 0x100;
inline constexpr int kFamilyMemoOnly = 0x200;
/// DbSaveFileAs: go back to the old file after saving the copy.
inline constexpr int kSaveAsKeepOld = 0x20;

/// Bits of FileInfo::flags.
enum FileInfoFlag : std::uint16_t
{
    kInfoWritable = 0x1,
    kInfoMemo = 0x2,
    kInfoUnfinished = 0x4,
    kInfoWouldReproject = 0x8,
};

/// What DbGetFileInfo tells of a file that is not open.
struct FileInfo
{
    std::string description;
    std::string coordSysName;
    std::int32_t records = 0;
    std::int32_t deleted = 0; // -1 when not counted (tables)
    std::int16_t layers = 0;
    std::int64_t size = 0;       // bytes of the family; -1 when a required member is missing
    std::int64_t firstDate = 0;  // seconds since 1970: creation, or a table's last update
    std::int64_t secondDate = 0; // last update
    FileKind kind = FileKind::None;
    std::uint16_t flags = 0; // FileInfoFlag bits
    FileSubkind subkind = FileSubkind::None;
};

/// Events of DbAdoptCoordSys.
enum class CoordSysEvent : int
{
    Opened = 0x10,
    Closed = 0x20,
};

/// Opens an existing file (access 1 writable, 0 read-only) with its notifications. First deals
/// with what a cut-short change left beside the family (DbRecoverUnfinished). The handle, or none
/// (error 12494 when a file of the same name and extension is open; the text of message 60160 while another
/// running program changes the family in several steps).
FileHandle DbOpenFile(MapDatabase& db, std::string_view path, std::uint8_t access, int openFlags = 0);
/// DbOpenFile without notifications, into a kept slot or (slot none) a new one.
FileHandle DbOpenInSlot(MapDatabase& db, std::string_view path, FileHandle slot, std::uint8_t access,
                        int openFlags = 0);
/// Creates a file, replacing an existing family only once the new file's definition is known to
/// be good: a bad coordinate-system name or table structure leaves the old family untouched. A
/// table takes its columns and table values from the structure (which gets the new columns' ids
/// back), a point table also the coordinate-system name (the map's when none is given).
FileHandle DbCreateFile(MapDatabase& db, std::string_view path, const std::string* description,
                        const std::string* coordSys, TbsHandle structure, int openFlags = 0);
DbResult DbCloseFile(MapDatabase& db, FileHandle file, int closeFlags = 0);
/// Closes keeping the slot; when that fails, closes plainly. The first attempt's result.
DbResult DbCloseKeepSlot(MapDatabase& db, FileHandle file, int closeFlags = 0);
/// Closes keeping the slot; when that fails, opens the file again in its slot, at its path and with
/// its access, so that it stays open with its handle and layers as the disk holds it (the slot is
/// released only when that fails too). The close's result, its error pending.
DbResult DbCloseOrStayOpen(MapDatabase& db, FileHandle file, int closeFlags = 0);
/// Reopens a kept slot with a path (the same or another); the same handle or none (the slot is
/// then released, unless kOpenStayKept keeps it for another path).
FileHandle DbReopenInSlot(MapDatabase& db, std::string_view path, std::uint8_t access, FileHandle slot,
                          int openFlags = 0);
/// Puts a slot back on the file it had before a reopen: closes what the slot holds, keeping the
/// slot (writing it back only with `writeBack`), and reopens `path` there. Failed when the close
/// failed (the file at `path` is open all the same) or the reopen failed (the slot is released).
DbResult DbGoBackInSlot(MapDatabase& db, FileHandle file, std::string_view path, std::uint8_t access,
                        bool writeBack, int openFlags = 0);
DbResult DbCommitFile(MapDatabase& db, FileHandle file);
/// Writes what the engines hold of an open file's changes to disk: a table's changed records and
/// header (its index orders stay marked stale until they are closed), a geographic file set's
/// changed feature and header. Another program then reads the new values. Failed, with the error
/// pending, when a write fails.
DbResult DbFlushFile(MapDatabase& db, FileHandle file);
/// Saves an open file under a new path and reopens it there (kSaveAsKeepOld: goes back to the old
/// file). Refused when the new path is the file's own family or names another open file. A failure
/// leaves the file open at its old path with its handle and layers, and no copy at the new one.
DbResult DbSaveFileAs(MapDatabase& db, FileHandle file, std::string_view newPath,
                      const std::string* newDescription, std::uint8_t oldAccess, int flags = 0);
/// Fills the record for a file that is not open: Ok, NotFound (-2) when it is open, Failed. Leaves
/// no pending error behind.
DbResult DbGetFileInfo(MapDatabase& db, std::string_view path, FileInfo& info);

/// Copies (or moves) the source family onto the target. Refused without touching anything when
/// the target is the source's family or the family of an open file.
DbResult DbCopyFiles(MapDatabase& db, std::string_view target, std::string_view source,
                     std::int64_t* familySize, std::int64_t* freeSpace, bool move);
/// Deletes a family; refused when it is the family of an open file.
DbResult DbDeleteFiles(MapDatabase& db, std::string_view path);
/// The size of a family, of an open file (handle) or of a path (handle none).
DbResult DbFileSize(MapDatabase& db, FileHandle file, std::string_view path, std::int64_t& size);
DbResult DbRenameFiles(MapDatabase& db, std::string_view oldPath, std::string_view newPath, int flags = 0);

/// Closes project files, then tables, then geographic files: every open file, or the rows of a
/// file list (with kCloseSelectedRows only its selected rows). Failed when any close failed, or
/// (error 12410) when nothing is open.
DbResult DbCloseFiles(MapDatabase& db, DlgListHandle list = {}, int flags = 0);

/// 1 when the file's live records are fewer than records times the batch factor, 0 when not, -1
/// when the count cannot be read.
int DbNeedBatch(MapDatabase& db, FileHandle file, std::int32_t records);
DbResult DbBeginBatch(MapDatabase& db, FileHandle file, std::int32_t records, int flags = 0);
DbResult DbEndBatch(MapDatabase& db, FileHandle file, int flags = 0);

/// Keeps the map's coordinate system in step with the open geographic files and point tables.
DbResult DbAdoptCoordSys(MapDatabase& db, FileSlot& slot, CoordSysEvent event);
/// True when the file would be re-projected into the map's system at commit.
bool DbNeedsReproject(MapDatabase& db, const FileSlot& slot);
/// True when a geographic file or point table is open; the map system's name into *name.
bool DbAnyGeoFileOpen(MapDatabase& db, std::string* name = nullptr);
