// The table side of a rewrite: copying a table or point table row by row in record order into a
// new table, raw or through a column map, and ending in the original's place or beside it.
#pragma once

#include "db/fileslot.h"
#include "db/recordset.h"
#include "db/result.h"
#include "dbf/structure.h"
#include "fileops/rewrite.h"

#include <string>

namespace fops {

/// SdbRewriteFile for a table or point table (see rewrite.h); with a structure its fields give the
/// new columns and the rows are copied value by value (a restructure), else byte for byte.
DbResult RewriteTable(MapDatabase& db, FileHandle file, const std::string* newPath,
                      const std::string* description, TbsHandle structure, RecordSetHandle set, int options,
                      const RewriteCallback& callback);

} // namespace fops
