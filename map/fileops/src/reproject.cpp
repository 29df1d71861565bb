// Converting a feature's coordinates between coordinate systems. See reproject.h.
#include "fileops/reproject.h"

bool SdbConvertShape(const ProjectionObject& from, ShapeList& shape, const ProjectionObject& to)
{
    bool all = true;
    for (const ShapePart& part : ShapeParts(shape)) {
        const auto first = static_cast<std::size_t>(part.points.data() - shape.cells.data());
        for (std::size_t i = first; i < first + part.points.size(); ++i) {
            MapPoint converted;
            all = CrdConvertPoint(from, shape.cells[i], to, converted) == 1 && all;
            shape.cells[i] = converted;
        }
    }
    return all;
}
