// Rewriting a table with new column definitions: columns added, removed, renamed, retyped or
// resized. The rows are copied into a new table beside the old one, each column from the column
// its field was loaded from (or, for a new field, left blank), converted to the new kind; the new
// table then takes the old one's name, and the index orders that were open are rebuilt on it.
#pragma once

#include "dbf/structure.h"
#include "dbf/table.h"

/// Rewrites the open, writable table with the structure's fields and reopens it under the same
/// handle. The new handle, or 0 with the error pending; on failure the old table stays as it was
/// (reopened when the new one could not take its name). Memo columns cannot be carried over and
/// refuse the rewrite.
TableHandle DbfRestructureTable(TableHandle table, TbsHandle structure);
