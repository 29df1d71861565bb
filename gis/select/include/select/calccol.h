// Calculated columns: one column of a layer filled, on all records or the selected ones, with the
// value of an expression on each record or with each feature's distance to one reference feature
// (the selected feature of a chosen layer). Keys written into a key column are made unique after.
//
// Distances are miles converted to the user's distance unit when written. A run discards the
// undo slot before it writes, since an undo entry made earlier would restore stale values.
#pragma once

#include "select/combine.h"
#include "sys/ids.h"

#include <cstdint>
#include <functional>

struct MapDatabase;

enum class CalcSource : std::int16_t
{
    Expression = 0,
    Distance = 1,
};

struct CalcColJob
{
    LayerId reference;
    char expression[kAnaExpressionSize] = {};
    LayerId target;
    FieldId column;
    std::int16_t source = 0; // CalcSource
    std::uint8_t selectedOnly = 0;
    std::uint8_t strict = 0; // a value stored blank counts as a failure
};

/// The questions of OK: (message, caption) -> go on.
using CalcQuestion = std::function<bool(std::uint16_t message, std::uint16_t caption)>;

/// The checks of OK, in order: 0, -1 when a question was answered Cancel, or the message that
/// refuses the settings (no target, a column not in the layer or read-only, the key column of a
/// linked layer, no selected target, a bad expression).
int CalcColValidate(MapDatabase& db, CalcColJob& job, const CalcQuestion& ask);

/// The worker: 0, 32769 when cancelled (records filled before remain), -1 when any record could
/// not be filled.
int CalcColRun(MapDatabase& db, const CalcColJob& job);

/// A whole run without the dialog (for scripts): validate (questions answered OK; a refusal shown
/// as an error: -1), then the worker under the progress dialog.
int CalcColRunJob(MapDatabase& db, CalcColJob& job);

/// Menu command: the dialog on its remembered settings, then the run.
int CalcColDialog(MapDatabase& db);
