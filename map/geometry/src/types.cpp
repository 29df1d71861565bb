// Walking and building ShapeLists.
#include "geometry/types.h"

#include <algorithm>

std::vector<ShapePart> ShapeParts(const ShapeList& shape, CountForm form)
{
    std::vector<ShapePart> parts;
    ShapePartsInto(shape, parts, form);
    return parts;
}

// The parts are views into shape.cells, so they hold only while that vector lives and is not
// reallocated.
void ShapePartsInto(const ShapeList& shape, std::vector<ShapePart>& parts, CountForm form)
{
    parts.clear();
    const std::size_t cells = shape.cells.size();
    const std::int32_t claimed = ShapePartCount(shape);
    std::size_t header = 0;
    // The header check also keeps cells - header - 1 from wrapping below zero.
    for (std::int32_t i = 0; i < claimed && header < cells; ++i) {
        const auto count = static_cast<std::size_t>(ShapeCount(shape.cells[header].y, form));
        // A count beyond the stored cells is cut short: with 5 cells and a header at 3 claiming 3
        // points, one point remains.
        const std::size_t available = std::min(count, cells - header - 1);
        parts.push_back({header, std::span<const MapPoint>(shape.cells).subspan(header + 1, available)});
        header += available + 1;
    }
}

ShapeList ShapeFromParts(std::span<const std::vector<MapPoint>> parts)
{
    ShapeList shape;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        shape.cells.push_back({0, static_cast<std::int32_t>(parts[i].size())});
        shape.cells.insert(shape.cells.end(), parts[i].begin(), parts[i].end());
    }
    // Without parts there is still one header cell, which the next assignment needs.
    if (shape.cells.empty())
        shape.cells.push_back({0, 0});
    shape.cells[0].x = static_cast<std::int32_t>(parts.size());
    return shape;
}
