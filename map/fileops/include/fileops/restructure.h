// Giving a table a new column layout: its rows are copied into a new table made from a structure,
// each column from the column its field was loaded from (a new field stays blank), converted into
// the new column's kind; the copy then takes the table's place (same path, FileHandle, slot and
// layer) as in a rewrite, and the table's roles and its extra indexes on kept columns come back.
#pragma once

#include "db/fileslot.h"
#include "db/result.h"
#include "db/tbsaccess.h"
#include "dbf/structure.h"
#include "fileops/rewrite.h"

struct MapDatabase;

/// A new structure that describes the open table as it stands: its columns in order, each with
/// its source column (code 14), and its table values (kind, key, coordinate columns, link, layer
/// name and description, coordinate system). Empty, with error 12708, for a file that is not a
/// table or has no column. The caller destroys it.
TbsHandle SdbTableStructure(MapDatabase& db, FileHandle file);

/// Rewrites the open, writable table in place with the structure's fields under the progress
/// dialog; deleted rows are not copied. Ok, Cancelled, the callback's non-zero result, or Failed:
/// 12505 read-only, 29199 not a table, 28777 no field of the structure comes from the table, or
/// the failing call's own. Until the copy takes the table's place every failure and Cancel leave
/// the table open and unchanged and delete the copy.
DbResult SdbRestructureFile(MapDatabase& db, FileHandle file, TbsHandle structure, int options,
                            const RewriteCallback& callback);

/// The restructure that the table-structure code runs through the database (DbTbsAccess):
/// SdbRestructureFile with no options and no callback.
TbsRestructureRun SdbRestructureRun();
