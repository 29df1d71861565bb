// Numbers in columns as scripts pass them, a 32-bit integer or a double, whatever form the column
// keeps: a number column of a table holds doubles, and the map database converts only between a
// column's own form and a text. Both call families read and write numbers through these two.
#pragma once

#include "db/values.h"
#include "qel/error.h"
#include "sys/ids.h"

/// A number is out of range for where it goes.
inline constexpr ErrorCode kErrNumberOutOfRange{511};

struct MapDatabase;

/// The outcomes of reading a number.
enum class CmdNumberRead
{
    Ok,
    Failed,    // the map database refused, with its error pending
    OutOfRange // the value does not fit a 32-bit integer (nothing pending)
};

/// Reads the column of a record as `type` (Int32 or Double): a column kept as a double, or in the
/// narrower forms of the built-in columns (floats, coordinates, counts), is read in its own form
/// and, for Int32, converted by the checked helper.
CmdNumberRead CmdReadNumber(MapDatabase& db, FeatureHandle record, FieldId field, ValueType type,
                            double& out);

/// Writes a number given as `type` (Int32 or Double) into the column of a record, in the column's
/// own form when it keeps doubles, as its text ("%d", "%.15g") into a text column. The map
/// database's answer (-1 on failure, its error pending).
int CmdWriteNumber(MapDatabase& db, FeatureHandle record, FieldId field, ValueType type, double value);
