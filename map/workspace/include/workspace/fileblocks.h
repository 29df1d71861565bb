// File blocks: the data files a workspace uses, and a table's own attributes in its settings file.
//
// A "DataFiles" block lists every open geographic file, table and point table with its attributes
// (one WksFileAttrRecord an entry, paths relative to the workspace file); reading it closes the open
// data files and opens the listed ones. A table's settings file holds one "FileAttr" block with the
// same record, so that the table's key, its link to a geographic layer and its texts are back when
// it is opened again.
//
//   DataFiles {
//     File {
//        Path { "./counties.zgx" }
//        Access { u }
//        ...
//    }
//   }
#pragma once

#include "db/fileslot.h"
#include "sys/ids.h"
#include "tok/handler.h"
#include "tok/stream.h"
#include "workspace/records.h"

#include <string>
#include <string_view>

struct MapDatabase;

/// Presets of the flags word: a record of a workspace's file list, of a table's settings file.
inline constexpr std::uint16_t kWksFileAttrFromList = 4;
inline constexpr std::uint16_t kWksFileAttrFromTable = 16;

/// Zeroes the record and fills it from the file's attributes. 0, or -1 when any attribute could not
/// be read (the others are still filled).
int WksFileAttrFill(MapDatabase& db, FileHandle file, WksFileAttrRecord& record);

/// Writes a record back into an open file: its role origin and description, and for tables the key
/// column, the link kind, the layer texts, the linked layer (its stored name, or the layer of that
/// name behind its file prefix when the stored one is gone or taken), the coordinate columns and
/// the coordinate system. 0.
int WksFileAttrApply(MapDatabase& db, FileHandle file, const WksFileAttrRecord& record);

/// Opens the record's file with the access of its letter ("r" read-only, "u" update) and applies
/// the record; the file, or none (another letter, or the file does not open).
FileHandle WksReopenFile(MapDatabase& db, const WksFileAttrRecord& record);

/// Closes every open geographic file, table and point table (the project file stays open). The
/// close's result; -1 when nothing was open.
int WksCloseDataFiles(MapDatabase& db);

/// The workspace file that relative paths in "DataFiles" are taken against; the token-file read
/// sets it before the blocks are read.
void WksSetWorkspacePath(const std::string& path);
const std::string& WksWorkspacePath();

/// What paths stored in a token file are relative to: the file the stream reads or writes (a
/// project, a companion or a table's settings file), or the workspace file for a text in memory.
std::string WksStoredPathBase(const TokStream& stream);

/// "DataFiles": the writer lists the open data files; the reader closes the open data files and
/// opens the listed ones, committing them afterwards. An entry whose file cannot be opened stops
/// the whole workspace read (Stop); the files opened before stay open. The argument is the
/// MapDatabase (the current one when null).
TokResult TOKBLKWRITEFILES(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLKREADFILES(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);

/// Makes sure the data file of a workspace entry is there and opens: when the path names no file,
/// the user is asked whether to look for it and then picks the file of that name and extension in
/// a file dialog (the path becomes the one picked); the file is then opened for a test with the
/// entry's access (update for "u" or "U", else read-only). 1 when it opens, 0 when the user gave
/// up or it does not open (a box says so).
int WksLocateDataFile(std::string& path, std::string_view access);

/// "FileGeo", "FileAttr" and "FileDP" of older workspace files (parameter A 0, 1, 2): a list of
/// the path and an access letter ("u" update, the default; any other read-only). FileGeo closes
/// the open data files first and opens the geographic file; its failure (error 16585) fails the
/// block. FileAttr opens a table and links it to the layer whose features hold its keys; FileDP
/// opens a point table; their failures leave error 16585 and the read goes on. An opened file is
/// committed, and closed again when the commit fails. The argument is the MapDatabase (the current
/// one when null).
TokResult TOKBLK_RFLOAD(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
/// Writes the older form for the first open geographic file (A 0), table (1) or point table (2):
/// its path relative to the workspace file and its access letter; an empty path when there is none.
TokResult TOKBLK_WFLOAD(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);

/// Links a table of an older workspace to the first region, line or point layer holding a feature
/// with the key of one of its first ten or last eleven rows. 0 linked (its attributes set, to be
/// committed), -1 when no layer was found (error 8921) or the table has no key or rows.
int WksLinkOldTable(MapDatabase& db, FileHandle table);

/// Reads a table's "FileAttr" block without touching an open file (b: the caller's
/// FileAttrRecord of dbf/sidefile.h): the description; and, for a record of a settings file, the
/// link kind as the subkind word (a link only when the named layer is open and not linked, a point
/// table only with a coordinate system, which is copied too). Failed (32884) without a record.
TokResult TOKBLKPEEKFILEATTR(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);

/// "FileAttr" of a table's settings file; parameter B is the table's FileSlot. The reader applies
/// the record to the table as it opens, the writer fills it from the table (Failed, writing
/// nothing, without a slot: the settings file then stays as it was).
TokResult TOKBLKREADFILEATTR(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLKWRITEFILEATTR(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                              void* argument);
