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

/// "DataFiles": the writer lists the open data files; the reader closes the open data files and
/// opens the listed ones, committing them afterwards. An entry whose file cannot be opened stops
/// the whole workspace read (Stop); the files opened before stay open. The argument is the
/// MapDatabase (the current one when null).
TokResult TOKBLKWRITEFILES(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLKREADFILES(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);

/// "FileAttr" of a table's settings file; parameter B is the table's FileSlot. The reader applies
/// the record to the table as it opens, the writer fills it from the table.
TokResult WksReadTableAttrBlock(TokStream& in, void* data, TokParam a, TokParam b, int instance,
                                void* argument);
TokResult WksWriteTableAttrBlock(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                                 void* argument);
