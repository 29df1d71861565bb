// The plain value types of map geometry, shared by the geographic engine, the map database and
// the graphics layer.
//
// Map coordinates are signed 32-bit integers (millionths of a degree in a latitude / longitude
// system, x the longitude). A ShapeList is the multi-part point list of one feature, held as
// 8-byte cells: cell 0 is {part count, first part's point count}, its points follow, and every
// further part starts with a header cell {ring role, point count}. Counts are read as the low 16
// bits of their word; every reader checks them against the cells present and stops at the end.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct MapPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    constexpr bool operator==(const MapPoint&) const = default;
};

struct MapRect
{
    std::int32_t xmin = 0;
    std::int32_t ymin = 0;
    std::int32_t xmax = 0;
    std::int32_t ymax = 0;
    constexpr bool operator==(const MapRect&) const = default;
};

/// Device coordinates of the drawing layer.
struct SmallPoint
{
    std::int16_t x = 0;
    std::int16_t y = 0;
    constexpr bool operator==(const SmallPoint&) const = default;
};

struct SmallRect
{
    std::int16_t xmin = 0;
    std::int16_t ymin = 0;
    std::int16_t xmax = 0;
    std::int16_t ymax = 0;
    constexpr bool operator==(const SmallRect&) const = default;
};

inline constexpr std::int32_t kCoordMax = 2147483646;  // one below the largest 32-bit value
inline constexpr std::int32_t kCoordMin = -2147483647; // one above the smallest

/// The start of every bounding-rectangle accumulation: nothing added yet.
inline constexpr MapRect kEmptyRect{kCoordMax, kCoordMax, kCoordMin, kCoordMin};
/// The widest rectangle.
inline constexpr MapRect kWidestRect{kCoordMin, kCoordMin, kCoordMax, kCoordMax};
inline constexpr SmallRect kEmptySmallRect{32766, 32766, -32767, -32767};

/// Ring roles of the parts after the first.
enum class RingRole : std::int32_t
{
    Outer = 0,
    Hole = 1,
};

/// Affine coefficients: x' = a x + b y + c, y' = d x + e y + f.
struct AffineCoeffs
{
    float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
};

struct ShapeList
{
    std::vector<MapPoint> cells;
};

/// How a part's count word is read.
enum class CountForm
{
    Magnitude16, // the low 16 bits as a signed value, by magnitude
    Unsigned16,  // the low 16 bits as an unsigned value
};

/// One part of a shape: the index of its header cell and its points.
struct ShapePart
{
    std::size_t header = 0;
    std::span<const MapPoint> points;
};

/// The low 16 bits of a count word, read in the given form.
inline std::int32_t ShapeCount(std::int32_t word, CountForm form)
{
    if (form == CountForm::Unsigned16)
        return static_cast<std::uint16_t>(word);
    const auto value = static_cast<std::int16_t>(word);
    return value < 0 ? -static_cast<std::int32_t>(value) : value;
}

/// The number of parts the shape claims (low 16 bits of its first word, negatives as 0).
inline std::int32_t ShapePartCount(const ShapeList& shape)
{
    if (shape.cells.empty())
        return 0;
    const auto count = static_cast<std::int16_t>(shape.cells[0].x);
    return count < 0 ? 0 : count;
}

/// The parts of a shape, as many as its cells really hold: a part whose count reaches past the
/// end is cut at the end, and the walk stops there.
std::vector<ShapePart> ShapeParts(const ShapeList& shape, CountForm form = CountForm::Magnitude16);
/// ShapeParts into a caller's buffer, which is cleared first and keeps its capacity: a caller that
/// reads many shapes allocates nothing once it has seen the most parts.
void ShapePartsInto(const ShapeList& shape, std::vector<ShapePart>& parts,
                    CountForm form = CountForm::Magnitude16);

/// Builds a shape from rings (ring roles 0).
ShapeList ShapeFromParts(std::span<const std::vector<MapPoint>> parts);
