// Rewriting an open geographic file, table or point table record by record into a fresh file of
// the same kind, which then takes the old file's place (same path, FileHandle, slot and layers) or
// stays beside it as a separate copy. Compressing a file is a rewrite in place: deleted features
// and rows are not copied.
//
// Invariants: records are read in the layers' own order (a table's record order), which needs no
// index, so a missing or stale index cannot shorten the copy; a failure of the walk is a failure, never the
// end; a copy in place replaces the original only when it holds as many features as the original has live
// ones (without a caller's record set); until the replacement every failure and Cancel leave the
// original open and unchanged on disk and delete the copy.
#pragma once

#include "db/fileslot.h"
#include "db/recordset.h"
#include "db/result.h"

#include <cstdint>
#include <functional>
#include <string>

struct MapDatabase;

/// Option bits of SdbRewriteFile.
enum RewriteOption : int
{
    kRewriteContinue = 0x10,       // with a new path: the file's slot goes on with the new file
    kRewriteNoCancelPoll = 0x4000, // the per-record work neither polls nor obeys the Cancel button
};

/// The caller's per-record work: (database, handle of the copied record as the original's layer
/// reaches it while the two files are paired) -> 0 to go on; anything else stops the rewrite and
/// becomes its result.
using RewriteCallback = std::function<std::int32_t(MapDatabase&, FeatureHandle)>;

/// Rewrites a geographic file or table under the progress dialog: in place without a new path,
/// else at the new path. With kRewriteContinue the file's slot, handle and layers go on with the
/// new file (the old family stays on disk, its layer settings written as a close writes them);
/// without it the new file is a separate copy, closed beside the old file, which stays open (a
/// geographic copy gets the old file's companion settings and a current spatial index, a linked
/// table's copy is a plain table). The record set limits the records copied; deleted records are
/// copied (as live ones) only when the set's deleted test accepts them. A table and its copies get
/// its roles, column settings, key index, extra indexes (on columns or expressions) and the memo
/// file that its rows name. Ok, Cancelled, Failed (error 12505 for an in-place rewrite of a
/// read-only file, 33295 for a file of another kind, 33469 for tables whose records differ in
/// length, 45267 when the copy holds fewer records than it should, or the failing call's own), or
/// the callback's non-zero result. A failure after the old file was closed for the new one leaves
/// the file closed.
DbResult SdbRewriteFile(MapDatabase& db, FileHandle file, const std::string* newPath,
                        const std::string* description, RecordSetHandle set, int options,
                        const RewriteCallback& callback);

/// SdbRewriteFile in place with no description and no record set.
DbResult SdbRewriteWithCallback(MapDatabase& db, FileHandle file, int options,
                                const RewriteCallback& callback);
