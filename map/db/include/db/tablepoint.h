// The point of a point table's current row read from and written to its X and Y columns, and the
// upkeep of the table's spatial index as points move. The scale is the slot's coordinate scale
// unless another is given (a row of a table in another system is read with that table's scale): a
// column value v is the map coordinate v x scale.
//
// Invariant of the upkeep: while kSlotPointMoved is set, exactly one row (slot.pointRow) has been
// taken out of the spatial index and not yet put back; every other live row with a point has its
// live entry. A row is put back before the table part moves to another row, before the file is
// committed or closed, and after a deleted row is recalled. An index that rows added in order
// have grown deeper than a search can follow stops taking changes: it is made anew (balanced) at
// the next commit or close, and until then walks read the rows themselves.
#pragma once

#include "db/fileslot.h"
#include "db/pseudo.h"
#include "geometry/types.h"

struct MapDatabase;

/// The layer of a point table's spatial index that holds its rows.
inline constexpr int kPointIndexLayer = 0;

/// Reads the current row's point from the slot's X and Y columns (see RecTablePointFrom); a
/// scale of 0 stands for the slot's own.
TablePoint RecReadTablePoint(const FileSlot& slot, double scale = 0);

/// True when the point table's spatial index is open and a search of it can follow the whole tree
/// (see GixSearchable). While false the index takes no changes and counts as stale.
bool RecPointIndexSearchable(const MapDatabase& db, const FileSlot& slot);

/// Moves the table to row `row` and reads its point from the columns; false for a row that cannot
/// be reached, a deleted row or one without a point.
bool RecRowPoint(const FileSlot& slot, std::int32_t row, MapPoint& out);

/// Writes the point into the X and Y columns of the current row, divided by the scale (the slot's
/// own for 0). False when a write fails or the columns do not hold the point (a value too wide is
/// stored as asterisks or loses digits; what reads back must be the point within one step of the
/// columns' last decimal): error 12513 with the table's path is then pending, and the row's
/// columns hold what they held before.
bool RecWriteTablePoint(const FileSlot& slot, MapPoint point, double scale = 0);

/// The point of row `row` (the table stands on it): the first corner of the row's node in the
/// spatial index as the last search read it, while no point is pending and index upkeep is on;
/// otherwise, and whenever the index holds no live node of the row, from its columns.
TablePoint RecReadPoint(MapDatabase& db, const FileSlot& slot, std::int32_t row);

/// Called before a coordinate column of row `row` (the table stands on it) is written and before
/// the row is deleted: marks the row's entry deleted in the spatial index when its point is valid
/// and upkeep is on, and makes the row the pending one. Nothing for a table that is no point table
/// or for the row already pending; another pending row is put back first. 0, or -1 when that
/// fails.
int RecPointChanged(MapDatabase& db, FileSlot& slot, std::int32_t row);

/// Puts the pending row back: a live row with a valid point gets a new entry when upkeep is on; a
/// deleted row only stops being pending. The table returns to the row it stood on. 0 (also with
/// nothing pending), or -1 when the row cannot be reached or the insert fails (its error shown).
int RecSyncPointIndex(MapDatabase& db, FileSlot& slot);

/// Moves row `row` (the table stands on it) to the point: RecPointChanged, then the columns as
/// RecWriteTablePoint writes them. 0, or -1 with the reason pending.
int RecWritePoint(MapDatabase& db, FileSlot& slot, std::int32_t row, MapPoint point);
