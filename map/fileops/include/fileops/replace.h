// Putting a rewritten file in its original's place, and the pairing of an original with its copy
// while a caller's per-record callback runs.
//
// Invariants of a replacement: the original family is never removed before its copy stands at
// the original's path and has been reopened there; until then it lies under a backup name in its
// own directory. On any failure the original family is back at its own path (a copy already moved
// there is moved out first), nothing of the copy remains at the copy's path, and no backup is left
// behind. The original's FileHandle and slot, with its layers, stay the same on success.
#pragma once

#include "db/fileslot.h"
#include "db/result.h"

struct MapDatabase;

/// Options of SdbReplaceFile.
enum ReplaceOption : int
{
    kReplaceDeleteBackup = 0x001, // delete the original family once the copy stands in its place
    kReplaceCarryMemo = 0x200,    // the copy's records name the original's memo blocks: keep its memo file
};

/// Flags of SdbCheckWritable.
inline constexpr int kCheckQuiet = 0x2; // no error for a read-only file

/// True when the file is open for writing. A read-only file records error 12505 with its path
/// (unless kCheckQuiet); a handle that is not open gives false quietly.
bool SdbCheckWritable(MapDatabase& db, FileHandle file, int flags = 0);

/// Puts the open copy `replacement` in the place of the open file `original`: both are closed
/// (the original keeping its slot and writing its companion settings), the original family moves
/// to a backup name, the copy's family moves to the original's path, and the original's slot is
/// reopened there with its old access. Fails with error 41373 (the handle) when either is not
/// open, quietly while the original is paired, and with error 45266 when a step fails; the
/// original is then closed and its family restored as the file comment says, except when the copy
/// itself could not be closed: the original, not yet touched, then stays open. With
/// kReplaceDeleteBackup the backup is deleted on success, otherwise it stays under its name.
DbResult SdbReplaceFile(MapDatabase& db, FileHandle original, FileHandle replacement, int options);

/// Makes two open files each other's partner, so that the original's layers reach the copy while
/// they are locked; the current layer is released first. Error 32883 when either already has a
/// partner or the current layer cannot be released.
DbResult SdbPairSlots(MapDatabase& db, FileHandle source, FileHandle target);
/// Undoes SdbPairSlots. Error 32883 when the two are not each other's partners or the current
/// layer cannot be released.
DbResult SdbUnpairSlots(MapDatabase& db, FileHandle source, FileHandle target);
