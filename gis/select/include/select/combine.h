// Combine by value and combine selection: new features of a target layer made by merging source
// features, regions by polygon union and points at the mean of their centroids, with the source
// attributes carried over through the aggregation column map.
//
// A source feature is never changed by a combine; a run that fails or is cancelled keeps the
// features it made before (combine selection deletes its one unfinished feature).
#pragma once

#include "select/aggmap.h"
#include "sys/ids.h"

#include <cstdint>
#include <functional>
#include <memory>

struct MapDatabase;

/// The longest expression of a combine or a buffer, with its NUL.
inline constexpr std::size_t kAnaExpressionSize = 256;
/// The characters of a text value that decide its group.
inline constexpr std::size_t kCombineTextMax = 64;

struct CombineByValueJob
{
    LayerId source;
    LayerId target;
    char expression[kAnaExpressionSize] = {};
    std::uint8_t selectedOnly = 0;
    std::uint8_t mergeAll = 0; // every region of a value into one feature, touching or not
    std::int16_t sourceType = -1;
    std::int16_t targetType = -1;
    std::int16_t valueType = 0; // the expression's result type on the source layer
    std::int32_t recordCount = 0;
    std::int16_t aggregate = 0; // both layers have tables
};

struct CombineSelectionJob
{
    LayerId source;
    LayerId target;
    std::int16_t sourceType = -1;
    std::int16_t targetType = -1;
    std::int32_t count = 0;
    std::int16_t aggregate = 0;
};

/// The checks of OK in order, filling the job's derived fields: 0, or the message that refuses
/// the settings. `ask` is asked the questions (the source has a table, the target none) and
/// refuses on false.
using AnaQuestion = std::function<bool(std::uint16_t message, std::uint16_t caption)>;
int CombineByValueValidate(MapDatabase& db, CombineByValueJob& job, const AnaQuestion& ask);
int CombineSelectionValidate(MapDatabase& db, CombineSelectionJob& job, const AnaQuestion& ask);

/// The workers: 0, 32769 when cancelled (error 2 recorded when it came while merging), or -1.
/// The map may be null (no aggregation).
int GeopCombineByValue(MapDatabase& db, const CombineByValueJob& job, AggColumnMap* map);
int GeopCombineSelection(MapDatabase& db, const CombineSelectionJob& job, AggColumnMap* map);

/// The column map of a combine's run. Combine by value leaves out the target columns of role two
/// (column property 16 equal to 2), which it fills itself (the name it gives each new feature);
/// combine selection takes them too.
std::unique_ptr<AggColumnMap> CombineColumnMap(MapDatabase& db, const CombineByValueJob& job);
std::unique_ptr<AggColumnMap> CombineColumnMap(MapDatabase& db, const CombineSelectionJob& job);

/// Whole runs without a dialog (for scripts): validate (a refusal is shown as an error: -1), build
/// the column map when both layers have tables, run under the progress dialog, report.
int CombineByValueRun(MapDatabase& db, CombineByValueJob& job);
int CombineSelectionRun(MapDatabase& db, CombineSelectionJob& job);

/// Menu commands: the dialog on its remembered settings, then the run.
int GeopCombineByValueDialog(MapDatabase& db);
int GeopCombineSelectionDialog(MapDatabase& db);
