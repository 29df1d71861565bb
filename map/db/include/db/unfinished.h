// Changes of a file family that run in several steps: the family moved aside and a copy put in its
// place, or the family changed in place with a backup copy beside it. Such a change writes a record
// beside the family before its first step and removes it after its last. A record that is still
// there when the family is next opened means the change was cut short (the program was killed, the
// machine stopped): the open puts the family back from the backup the record names and says so.
//
// The record is the main file's path with the extension ".unfinished" appended: the backup's main
// path and the extensions of the members that the family had when the change began. It is written
// beside (under the record's name with "~" appended, locked while it is written) and renamed over,
// so it is whole or absent; a staged record that no running program holds is removed at the next open.
//
// A record may also name leftovers: private families beside the family (a backup being copied, a
// backup or copy that a finished change no longer needs) that the next open removes. A change notes
// them before it makes them and keeps the note until it has deleted them, so that a run cut short
// litters no private file in the user's folder. Only families with the names that temporary names
// have (a stem of digits) are removed.
#pragma once

#include "db/result.h"

#include <initializer_list>
#include <string_view>

struct MapDatabase;

/// Writes and locks the record for the family at path, whose backup (a copy of the family as it is now, or
/// the path its members are moved to) is at backup; copy names a new version that is moved into
/// its place, which a recovery removes. Failed, with the error pending, when it cannot
/// be written: the change must not begin then.
DbResult DbBeginUnfinished(MapDatabase& db, std::string_view path, std::string_view backup,
                           std::string_view copy = {});

/// When a record names leftovers: before the change touched the family (the next open says it did
/// not finish, and keeps the family) or after it was done with it (the next open removes them quietly).
enum class LeftoverStage
{
    Before,
    Done,
};

/// Writes and locks a record that names only leftovers (see above), replacing a record of an earlier
/// step of the same change. Failed, with the error pending, when it cannot be written: the step that
/// makes the leftovers must not begin then, and one that deletes them may go on.
DbResult DbNoteLeftovers(MapDatabase& db, std::string_view path, LeftoverStage stage,
                         std::initializer_list<std::string_view> leftovers);

/// DbNoteLeftovers(Done) for a change whose family is whole again. A note that cannot be written
/// costs no more than private files left beside the family should the run be cut short before they
/// are deleted, so the change goes on as done and the write's error is not kept (one pending before
/// stays). True when the note was written.
bool DbNoteDone(MapDatabase& db, std::string_view path, std::initializer_list<std::string_view> leftovers);

/// Ends the change at path, whose family is whole again, and deletes the leftover families: their
/// note stands until they are gone (or, when it cannot be written, the record goes first, as it must
/// before a backup is deleted). Failed, with the error pending, when a record stays.
DbResult DbFinishUnfinished(MapDatabase& db, std::string_view path,
                            std::initializer_list<std::string_view> leftovers);

/// When this program's record of the family at path is still a note made before the change touched
/// the family (LeftoverStage::Before): deletes the leftovers it names and removes it. Any other record
/// (a later step took it over) stays. Failed, with the error pending, when the note stays.
DbResult DbEndLeftoverNote(MapDatabase& db, std::string_view path);

/// Removes the record once the change is complete or undone, and drops its lock. Failed, with the error
/// pending, when it stays.
DbResult DbEndUnfinished(MapDatabase& db, std::string_view path);

/// What the look for a record before an open found.
enum class UnfinishedCheck
{
    None,      // no record, or the record of a change that this program runs
    Recovered, // a record left by a change that was cut short, now dealt with
    Running,   // another running program's change holds the record: the family must not be opened
};

/// When the family at path has a record that no running change holds: puts back every member
/// that the backup holds, removes the members that the change added, the copy and the leftovers,
/// removes the record, and shows what happened (Recovered; a record of a change that was done
/// removes its leftovers without a word). A record without its backup (the change stopped
/// before it moved anything) keeps the family as it stands. A change removes its record before it
/// deletes the backup, and keeps it while a backup could not be put back. A record that another
/// running program's change holds is left alone: Running, with the text of message 60160 and the path
/// pending.
UnfinishedCheck DbRecoverUnfinished(MapDatabase& db, std::string_view path);
