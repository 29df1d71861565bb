// Converting a feature or a point-table row between coordinate systems. See convert.h.
#include "convert.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/tablepoint.h"
#include "fileops/reproject.h"

#include <array>
#include <cstring>

namespace fops {

// Each function handles one record in three stages: read its coordinates, convert them in memory,
// write them back. Nothing is written until every point has converted, so a lost point leaves the
// whole record in the old system, never half moved. ConvertFeature goes to its record itself,
// while ConvertTablePoint relies on the caller having made the row current.
Converted ConvertFeature(MapDatabase& db, FileSlot& slot, std::int32_t record, const ProjectionObject& from,
                         const ProjectionObject& to, ShapeList& shape)
{
    GeoFileEngine& engine = *db.geo;
    const GeoFileHandle geo{slot.engine};
    if (BfGoto(engine, geo, record) < 0 || BfGetShape(engine, geo, shape) < 0)
        return Converted::Failed;
    const GeoFieldId labelField = GeoFieldId::Of(geo, static_cast<int>(GeoColumn::LabelPos));
    std::array<std::uint8_t, sizeof(MapPoint)> labelBytes{};
    // A label that cannot be read is no failure: the feature is then converted by its shape alone
    // and its label column stays untouched.
    const bool hasLabel = BfGetColumnValue(engine, labelField, labelBytes) >= 0;
    MapPoint label;
    std::memcpy(&label, labelBytes.data(), sizeof label);
    bool converted = SdbConvertShape(from, shape, to);
    // The call stands left of && so that the label is tried even when the shape has already lost a
    // point.
    if (hasLabel)
        converted = CrdConvertPoint(from, label, to, label) == 1 && converted;
    if (!converted)
        return Converted::PointLost;
    if (BfPutShape(engine, geo, &shape) < 0)
        return Converted::Failed;
    if (hasLabel) {
        std::memcpy(labelBytes.data(), &label, sizeof label);
        if (BfPutColumnValue(engine, labelField, labelBytes) < 0)
            return Converted::Failed;
    }
    return Converted::Done;
}

Converted ConvertTablePoint(const FileSlot& slot, const ProjectionObject& from, double fromScale,
                            const ProjectionObject& to, double toScale)
{
    const TablePoint at = RecReadTablePoint(slot, fromScale);
    if (at.result < 0)
        return Converted::Failed;
    if (at.result == 0)
        return Converted::Done;
    MapPoint point;
    if (CrdConvertPoint(from, at.point, to, point) != 1)
        return Converted::PointLost;
    return RecWriteTablePoint(slot, point, toScale) ? Converted::Done : Converted::Failed;
}

} // namespace fops
