// The point of a point table's current row read from and written to its X and Y columns. The
// scale is the slot's coordinate scale unless another is given (a row of a table in another
// system is read with that table's scale): a column value v is the map coordinate v x scale.
#pragma once

#include "db/fileslot.h"
#include "db/pseudo.h"
#include "geometry/types.h"

/// Reads the current row's point from the slot's X and Y columns (see RecTablePointFrom); a
/// scale of 0 stands for the slot's own.
TablePoint RecReadTablePoint(const FileSlot& slot, double scale = 0);

/// Writes the point into the X and Y columns of the current row, divided by the scale (the slot's
/// own for 0). False when a write fails or the columns do not hold the point (a value too wide is
/// stored as asterisks or loses digits; what reads back must be the point within one step of the
/// columns' last decimal): error 12513 with the table's path is then pending, and the row's
/// columns may have changed.
bool RecWriteTablePoint(const FileSlot& slot, MapPoint point, double scale = 0);
