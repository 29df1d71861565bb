// Re-projecting a geographic file or point table on disk into another coordinate system (files
// are kept in the map's system), converting the coordinates of one shape, and the hook by which a
// commit converts a file that is not in the map's system.
#pragma once

#include "db/fileslot.h"
#include "db/result.h"
#include "fileops/rewrite.h"
#include "geometry/coordsys.h"
#include "geometry/types.h"

#include <functional>
#include <string_view>

struct MapDatabase;

/// Converts every point of every part of the shape in place from one system to the other. Every
/// point is tried, also after one failed (a failed point takes the kit's substitute point); true
/// only when all succeeded. The part headers are left as they are.
bool SdbConvertShape(const ProjectionObject& from, ShapeList& shape, const ProjectionObject& to);

/// Option bits of SdbReprojectFile.
enum ReprojectOption : int
{
    kReprojectSameSystem = 0x08, // a file already in the system gets its name stored, and no error
    kReprojectSetMap = 0x10,     // the map takes the new system first (a change of the map's projection)
    kReprojectNoCancelPoll = 0x4000,
};

/// Converts every feature of an open geographic file, or every row's point of a point table,
/// deleted ones included, into the named system on disk and stores the system in the file (a point
/// table's coordinate scale follows it), under the progress dialog. A point too wide for a point
/// table's columns fails the conversion (error 12513) rather than being stored as asterisks. A backup copy of
/// the family guards the work: on Cancel or any failure the file is put back exactly as it was and
/// reopened in its slot. Without kReprojectSetMap the name must be the map's system. A feature
/// with a point that cannot be converted keeps its coordinates (error 16495 names the first) and
/// the others go on. Ok, Cancelled, or Failed: 12505 read-only, 29199 neither a geographic file nor a point
/// table, 28783 a name that is not the map's system or not in the dictionary, 41185 a system that cannot be
/// set up, 8303 the same system without kReprojectSameSystem, 12497 when the file cannot be reopened. The
/// callback runs after each converted feature. On success the views zoom installed by
/// SdbInstallViewsZoom runs, before the batch of notifications ends.
DbResult SdbReprojectFile(MapDatabase& db, FileHandle file, std::string_view systemName, int options,
                          const RewriteCallback& callback);

/// Installs SdbReprojectFile as the database's re-projection at commit: a geographic file or point
/// table committed in a system other than the map's is converted into the map's system.
void SdbInstallReprojectHook(MapDatabase& db);

/// Installs what a successful conversion calls so that every map view shows the map's full extent
/// in the new coordinates (the map display sits above the whole-file operations); empty: the
/// views stay as they are.
void SdbInstallViewsZoom(std::function<void()> zoom);
