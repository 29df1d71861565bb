// The two forms of a feature's coordinates that the record calls exchange: the script's array of
// doubles and the map database's shape cells.
//
// The script form is a flat array: the part count, then for each part its point count followed by
// that many x, y pairs; counts are whole numbers, coordinates map units / 1,000,000. The map form
// is the database's shape: cell 0 holds the part count and the first part's point count, every
// further part starts with a header cell whose second word is its point count, then the points.
// A conversion either way is exact: map units read out and written back come back the same.
#pragma once

#include "geometry/types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// The largest shape a feature's coordinates may take, in cells (MapPoint-sized units): the
/// 32,768-byte coordinate buffer of the record calls.
inline constexpr std::size_t kKvoCoordCells = 32768 / sizeof(MapPoint);

/// Doubles per map unit: coordinates cross the interface as map units / 1,000,000.
inline constexpr double kKvoCoordScale = 1000000.0;

/// The number of doubles the script form of a shape needs: 1 + parts + 2 x points. Nothing when
/// the shape's cells do not hold the parts and points it claims, or when it holds no part.
std::optional<std::size_t> KvoShapeScriptSize(std::span<const MapPoint> cells);

/// Checks the script form in the first `count` doubles of `data`: whole, non-negative counts, at
/// least one part, every part's points inside the count, and a shape that fits kKvoCoordCells.
/// The shape in map form, or nothing when the array is malformed (including a coordinate that is
/// not finite or does not fit 32 bits).
std::optional<ShapeList> KvoShapeFromScript(std::span<const double> data);

/// Writes the script form of a well-formed shape into `out`, which holds at least
/// KvoShapeScriptSize(cells) doubles. False (nothing written) when it does not.
bool KvoShapeToScript(std::span<const MapPoint> cells, std::span<double> out);

/// A map coordinate as the script sees it, and back (exact for every 32-bit value).
double KvoMapToScript(std::int32_t value);
std::optional<std::int32_t> KvoScriptToMap(double value);
