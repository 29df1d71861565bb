// New features of the editable layer.
#include "tools/newfeature.h"

#include "db/access.h"
#include "db/recedit.h"
#include "db/values.h"
#include "geometry/measures.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "tools/framework.h"
#include "tools/layerpick.h"

#include <array>
#include <cstring>
#include <span>

namespace {

constexpr std::uint16_t kNewFeatureParts = kPartLinked | kPartGeo;
constexpr FieldId kCentroidProperty{19};
constexpr FieldId kCoordinateProperty{30};

MapDatabase* Db()
{
    const ToolHost& host = ToolGetHost();
    return host.database ? host.database() : nullptr;
}

/// The editable layer: the one active layer of the choice, writable; invalid when there is none.
LayerId EditableLayer()
{
    const ActiveLayerChoice& c = LpickChoice();
    return ToolEditableLayerType() >= 0 ? c.first : kNoLayer;
}

/// Whether a layer of the type holds features of the kind: points, or lines and regions. The
/// toolbar offers only the tools of the active layer's type; should one be left enabled all the
/// same, a symbol's point written into a region file (or a shape into a point file) added a record
/// without a shape of its kind, so none is made.
bool HoldsKind(int layerType, bool point)
{
    const bool points =
        layerType == static_cast<int>(LayerType::Point) || layerType == static_cast<int>(LayerType::Dpoint);
    const bool shapes =
        layerType == static_cast<int>(LayerType::Region) || layerType == static_cast<int>(LayerType::Line);
    return point ? points : shapes;
}

/// Adds the record, writes its geometry and, on success, selects and announces it.
int AddWith(FieldId property, std::span<const std::uint8_t> value, ValueType type)
{
    MapDatabase* db = Db();
    const LayerId layer = EditableLayer();
    if (db == nullptr || !layer.Valid() || !HoldsKind(ToolEditableLayerType(), type == ValueType::Point))
        return kToolNoFeature;
    const FeatureHandle record = DbAddRecord(*db, layer, {}, kNewFeatureParts);
    if (!record.Valid())
        return kToolNoFeature;
    const int status = DbPutValue(*db, record, property, value, static_cast<std::int32_t>(type));
    UndoDiscard();
    if (status != 0) {
        DbDeleteRecord(*db, record, kNewFeatureParts);
        return status;
    }
    FlgChangeRecord(*db, record, 0, SelectionFlag);
    EvtSend({}, AppEvent::RecordAdded, record.value);
    return 0;
}

} // namespace

ShapeList ToolFeatureShape(const std::vector<MapPoint>& points)
{
    const std::vector<MapPoint> parts[] = {points};
    return ShapeFromParts(parts);
}

ShapeList ToolFeatureCircle(MapPoint centre, double radiusMiles, int points)
{
    ShapeList shape;
    CrdCirclePolygon(centre, radiusMiles, points, shape);
    return shape;
}

int ToolNewFeature(const ShapeList& shape)
{
    std::vector<std::uint8_t> bytes(shape.cells.size() * sizeof(MapPoint));
    if (!bytes.empty())
        std::memcpy(bytes.data(), shape.cells.data(), bytes.size());
    return AddWith(kCoordinateProperty, bytes, ValueType::CoordList);
}

int ToolNewPointFeature(const ToolState& state)
{
    std::array<std::uint8_t, sizeof(MapPoint)> bytes{};
    std::memcpy(bytes.data(), &state.currentPoint, bytes.size());
    return AddWith(kCentroidProperty, bytes, ValueType::Point);
}
