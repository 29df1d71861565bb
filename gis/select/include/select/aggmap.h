// The column map, pair list and accumulator that carry source attributes over to the features an
// analysis meets or makes (aggregation by location, combine by value, combine selection).
//
// The column map pairs source and target columns of the same name and a compatible type, each
// with the method the source column names. The pair list collects (source, target) features; the
// accumulator folds each target's sources through the map and writes the results. Blank and
// overflow source values are never folded: they count only as sources of the target, so that an
// average divides by every source. A target column that refuses a write, or stores it only in
// part, is noted once and reported at the end.
#pragma once

#include "sys/ids.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct MapDatabase;

enum class AggMethod : std::int16_t
{
    Sum = 0,
    Average = 1,
    WeightedAverage = 2,
    Minimum = 3,
    Maximum = 4,
    Count = 5,
    None = 6,
    CommonValue = 7,
};

/// The column pairs a map holds at most; further matching columns are refused.
inline constexpr std::size_t kAggMaxPairs = 255;
/// The start values of minimum and maximum, which mean "no value" when they are still there.
inline constexpr double kAggMinStart = 1.0e15;
inline constexpr double kAggMaxStart = -1.0e15;

/// One source column feeding one target column.
struct AggColumnPair
{
    FieldId source;
    FieldId target;
    std::int16_t targetType = 0; // ValueType of the target column
    AggMethod method = AggMethod::Sum;
    FieldId weight; // method WeightedAverage
    double accumulator = 0;
    double weightSum = 0;
};

struct AggColumnMap
{
    LayerId source;
    LayerId target;
    std::vector<AggColumnPair> pairs;
    std::vector<FieldId> failed; // target columns that refused a write, each once
};

/// The (source, target) features of a run.
struct AggPair
{
    FeatureHandle source;
    FeatureHandle target;
};
using AggPairList = std::vector<AggPair>;

/// Builds the map of source columns onto target columns of the same name. numericOnly takes only
/// numeric source columns; includeNameRole also takes target columns that stand for the record's
/// name. The excluded field, the key and the coordinate columns of the target are never written.
/// Null only when memory is exhausted; a map without pairs is a valid result.
std::unique_ptr<AggColumnMap> AggMatchColumns(MapDatabase& db, LayerId source, LayerId target,
                                              FieldId excluded, bool numericOnly, bool includeNameRole);

/// Sets every accumulator to its start value.
void AggResetAccumulators(AggColumnMap& map);

/// Folds one source value into a pair by its method (a weighted average reads the weight of the
/// source feature first). 0, or -1 when the weight cannot be read (nothing folded).
int AggAddValue(MapDatabase& db, AggColumnMap& map, std::size_t pair, double value, FeatureHandle source);

/// Reads a source column as a number: true when it holds a value (not blank, not overflow).
bool AggReadNumber(MapDatabase& db, FeatureHandle record, FieldId field, double& value);

/// Turns the accumulators into results and writes them into the target: averages divided by the
/// source count, empty minimum and maximum (and common values with no source) as the column's
/// empty value; common values read from the sources given. With a count field, the source count
/// is written there as well. Columns that keep a value only in part, or that cannot hold a number
/// in their range, are noted. 0, or -1 with the error pending at the first write that failed.
int AggWriteTarget(MapDatabase& db, FeatureHandle target, AggColumnMap& map, FieldId countField,
                   std::span<const FeatureHandle> sources);

/// Sorts the pairs by target and writes every target's results: 0, 32769 when cancelled (asked
/// before the sort), or the first failure.
int AggAccumulate(MapDatabase& db, AggColumnMap& map, AggPairList& pairs, FieldId countField);

/// Notes a target column that refused a write, once.
void AggNoteFailedColumn(AggColumnMap& map, FieldId target);

/// The text that names the columns that refused a write; empty when none did.
std::string AggFailedColumnsText(MapDatabase& db, const AggColumnMap& map);

/// Shows AggFailedColumnsText in a message box of the frame when it is not empty.
void AggReportFailedColumns(MapDatabase& db, const AggColumnMap& map);
