// The script and map forms of a feature's coordinates (see kvocoords.h).
#include "kvocoords.h"

#include "geometry/numeric.h"

#include <cmath>
#include <limits>

namespace {

/// A count of the script form: a whole, non-negative number below the limit.
std::optional<std::size_t> CountOf(double value, std::size_t limit)
{
    // The limit itself passes. The range is tested before the cast because converting a double
    // that size_t cannot hold is undefined. 3.0 gives 3, while 3.5 and -1 give nothing.
    if (!std::isfinite(value) || value < 0 || value > static_cast<double>(limit) ||
        std::floor(value) != value)
        return std::nullopt;
    return static_cast<std::size_t>(value);
}

/// The point count of the part whose header is cell `header`.
std::int32_t PartPoints(std::span<const MapPoint> cells, std::size_t header)
{
    return cells[header].y;
}

} // namespace

double KvoMapToScript(std::int32_t value)
{
    return static_cast<double>(value) / kKvoCoordScale;
}

std::optional<std::int32_t> KvoScriptToMap(double value)
{
    // Infinity and NaN are turned away before scaling. The product can miss the whole number by a
    // hair, so an exact round trip rests on how DblToInt32 makes it an integer.
    if (!std::isfinite(value))
        return std::nullopt;
    return DblToInt32(value * kKvoCoordScale);
}

std::optional<std::size_t> KvoShapeScriptSize(std::span<const MapPoint> cells)
{
    if (cells.empty() || cells[0].x <= 0)
        return std::nullopt;
    const auto parts = static_cast<std::size_t>(cells[0].x);
    std::size_t header = 0;
    std::size_t doubles = 1;
    for (std::size_t part = 0; part < parts; ++part) {
        // Testing the header position first also keeps the subtraction below from wrapping round,
        // since header is then less than the cell count.
        if (header >= cells.size() || PartPoints(cells, header) < 0)
            return std::nullopt;
        const auto points = static_cast<std::size_t>(PartPoints(cells, header));
        if (points > cells.size() - header - 1)
            return std::nullopt;
        // Two parts of 3 and 2 points take 1 + (1 + 6) + (1 + 4) = 13 doubles, and their headers
        // are cells 0 and 4.
        doubles += 1 + 2 * points;
        header += 1 + points;
    }
    return doubles;
}

std::optional<ShapeList> KvoShapeFromScript(std::span<const double> data)
{
    if (data.empty())
        return std::nullopt;
    const auto parts = CountOf(data[0], kKvoCoordCells);
    if (!parts || *parts == 0)
        return std::nullopt;
    ShapeList shape;
    std::size_t at = 1;
    for (std::size_t part = 0; part < *parts; ++part) {
        if (at >= data.size())
            return std::nullopt;
        const auto points = CountOf(data[at], kKvoCoordCells);
        // Halving the doubles left, rather than doubling the count, cannot overflow: with 6
        // doubles and the count at index 1, at most 2 points fit.
        if (!points || *points > (data.size() - at - 1) / 2 ||
            shape.cells.size() + 1 + *points > kKvoCoordCells)
            return std::nullopt;
        // Only the first header carries the part count. {1, 1, 0.5, 1.5} becomes the cells {1, 1}
        // and {500000, 1500000}; doubles after the last part are ignored.
        const std::int32_t first =
            part == 0 ? static_cast<std::int32_t>(*parts) : static_cast<std::int32_t>(RingRole::Outer);
        shape.cells.push_back({first, static_cast<std::int32_t>(*points)});
        ++at;
        for (std::size_t i = 0; i < *points; ++i, at += 2) {
            const auto x = KvoScriptToMap(data[at]);
            const auto y = KvoScriptToMap(data[at + 1]);
            if (!x || !y)
                return std::nullopt;
            shape.cells.push_back({*x, *y});
        }
    }
    return shape;
}

bool KvoShapeToScript(std::span<const MapPoint> cells, std::span<double> out)
{
    const auto size = KvoShapeScriptSize(cells);
    // This one check covers the cells read and the doubles written, so the loops below need no
    // bounds tests.
    if (!size || *size > out.size())
        return false;
    const auto parts = static_cast<std::size_t>(cells[0].x);
    out[0] = static_cast<double>(parts);
    std::size_t at = 1;
    std::size_t header = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        const auto points = static_cast<std::size_t>(PartPoints(cells, header));
        out[at++] = static_cast<double>(points);
        for (std::size_t i = 1; i <= points; ++i) {
            out[at++] = KvoMapToScript(cells[header + i].x);
            out[at++] = KvoMapToScript(cells[header + i].y);
        }
        header += 1 + points;
    }
    return true;
}
