// Merging files: the records of one or more source files are added to an open target of the same
// family (geographic files into a geographic file; tables or point tables into a table or point
// table). Records are matched by key; the mode says what becomes of a source record whose key a
// live target record holds. A source record whose key the target does not hold, or whose key is
// blank, is appended in every mode. Sources in another coordinate system are converted into the
// target's on the way; a point table's points are read with the source's own coordinate scale.
//
// Invariants: deleted source records are never merged; key matches and keys made unique see every
// live target record, those added by the same merge included; each source runs against a backup of
// the target taken before it, so Cancel or a failure in a source puts the target back byte for
// byte as it was before that source (sources already merged stay merged).
#pragma once

#include "db/fileslot.h"
#include "db/result.h"
#include "dbf/structure.h"
#include "fileops/rewrite.h"
#include "platform/dlglist.h"

struct MapDatabase;

/// The merge modes (the first set bit counts, in the order of the geographic and table tests) and
/// the option that stops the per-record work from polling Cancel.
enum MergeOption : int
{
    kMergeFill = 0x10,    // tables: a blank target value takes the source's
    kMergeSum = 0x20,     // tables: numeric values are added up
    kMergeReplace = 0x40, // the source record replaces (a table: overwrites with its non-blank values)
    kMergeReject = 0x80,  // the target record stays
    kMergeAppend = 0x100, // the source record is appended under a new unique key
    kMergeNoCancelPoll = 0x4000,
};

/// Merges the files whose paths stand in the first column of the list's rows, in order, into the
/// open, writable target under the progress dialog. With a structure that needs the target rebuilt
/// the target is restructured first. The callback runs with the target's handle of each merged
/// record. Ok, Cancelled, the callback's non-zero result, or Failed: 12505 read-only target, 45583
/// a target or source of the wrong family, 45765 an empty list, 45281 a row without a path, 45171 a
/// table target with a source that is no table, 13020 a source unfinished or with an index
/// missing, 33275 no mode bit, 28777 no column pairs, 16495 a point that cannot be converted,
/// 12497 a source that cannot be committed or a target that cannot be reopened.
DbResult SdbMergeFiles(MapDatabase& db, DlgListHandle sources, FileHandle target, TbsHandle structure,
                       int options, const RewriteCallback& callback);
