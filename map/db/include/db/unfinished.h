// Changes of a file family that run in several steps: the family moved aside and a copy put in its
// place, or the family changed in place with a backup copy beside it. Such a change writes a record
// beside the family before its first step and removes it after its last. A record that is still
// there when the family is next opened means the change was cut short (the program was killed, the
// machine stopped): the open puts the family back from the backup the record names and says so.
//
// The record is the main file's path with the extension ".unfinished" appended: the backup's main
// path and the extensions of the members that the family had when the change began. It is written
// beside and renamed over, so it is whole or absent.
#pragma once

#include "db/result.h"

#include <string_view>

struct MapDatabase;

/// Writes and locks the record for the family at path, whose backup (a copy of the family as it is now, or
/// the path its members are moved to) is at backup; copy names a new version that is moved into
/// its place, which a recovery removes. Failed, with the error pending, when it cannot
/// be written: the change must not begin then.
DbResult DbBeginUnfinished(MapDatabase& db, std::string_view path, std::string_view backup,
                           std::string_view copy = {});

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
/// that the backup holds, removes the members that the change added and the copy, removes the
/// record, and shows what happened (Recovered). A record without its backup (the change stopped
/// before it moved anything) keeps the family as it stands. A change removes its record before it
/// deletes the backup, and keeps it while a backup could not be put back. A record that another
/// running program's change holds is left alone: Running, with the text of message 60160 and the path
/// pending.
UnfinishedCheck DbRecoverUnfinished(MapDatabase& db, std::string_view path);
