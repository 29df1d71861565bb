// Record reads and writes shared by combine and buffer: shapes, points, texts and new features.
#pragma once

#include "db/access.h"
#include "db/recedit.h"
#include "display/layers.h"
#include "geometry/types.h"
#include "lyrnew/flags.h"
#include "lyrnew/props.h"
#include "sys/events.h"
#include "sys/ids.h"

#include <array>
#include <cstring>
#include <string>

namespace ana {

/// Record properties read and written here.
inline constexpr FieldId kPropKey{0};
inline constexpr FieldId kPropName{2};
inline constexpr FieldId kPropSecondName{6};
inline constexpr FieldId kPropCentroid{19};
inline constexpr FieldId kPropCoordinates{30};

/// New features get a geographic record and, when the layer is linked, its table record.
inline constexpr std::uint16_t kNewParts = kPartGeo | kPartTable;

inline bool IsRegion(int type)
{
    return type == static_cast<int>(LayerType::Region);
}
inline bool IsPoint(int type)
{
    return type == static_cast<int>(LayerType::Point) || type == static_cast<int>(LayerType::Dpoint);
}

/// The features of a layer: the selected ones, or the live ones.
inline std::int32_t CountFeatures(MapDatabase& db, LayerId layer, bool selectedOnly)
{
    if (selectedOnly)
        return FlgCountLayer(db, layer, SelectionFlag, SelectionFlag);
    std::int32_t total = 0, deleted = 0;
    if (LyrCountRecords(db, layer, total, &deleted) < 0)
        return 0;
    return total - deleted;
}

inline std::string ReadText(MapDatabase& db, FeatureHandle record, FieldId field)
{
    std::array<std::uint8_t, kValueBufferSize> bytes{};
    if (DbGetValue(db, record, field, bytes, static_cast<int>(ValueType::Text)) == -1)
        return {};
    bytes.back() = 0;
    return std::string(reinterpret_cast<const char*>(bytes.data()));
}

inline int WriteText(MapDatabase& db, FeatureHandle record, FieldId field, const std::string& text)
{
    return DbPutValue(
        db, record, field,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1),
        static_cast<int>(ValueType::Text));
}

inline int WriteShape(MapDatabase& db, FeatureHandle record, const ShapeList& shape)
{
    std::vector<std::uint8_t> bytes(shape.cells.size() * sizeof(MapPoint));
    if (!bytes.empty())
        std::memcpy(bytes.data(), shape.cells.data(), bytes.size());
    return DbPutValue(db, record, kPropCoordinates, bytes, static_cast<int>(ValueType::CoordList));
}

inline int WritePoint(MapDatabase& db, FeatureHandle record, MapPoint p)
{
    std::array<std::uint8_t, sizeof(MapPoint)> bytes{};
    std::memcpy(bytes.data(), &p, bytes.size());
    return DbPutValue(db, record, kPropCentroid, bytes, static_cast<int>(ValueType::Point));
}

inline bool ReadCentroid(MapDatabase& db, FeatureHandle record, MapPoint& out)
{
    MapPoint label;
    std::int16_t angle = 0;
    return MapFeatureAnchor(db, record, out, label, angle) >= 0;
}

/// A unique key of the layer made from the text; nothing when none can be made.
inline bool UniqueKey(MapDatabase& db, LayerId layer, std::string& key)
{
    return DbMakeUniqueKey(db, layer, key, kValueBufferSize) >= 0;
}

/// Adds a feature with a unique key made from `key`: its handle, invalid on failure.
inline FeatureHandle AddFeature(MapDatabase& db, LayerId layer, std::string key)
{
    if (!UniqueKey(db, layer, key))
        return {};
    return DbAddRecord(db, layer, key, kNewParts);
}

/// Selects a new feature and announces it.
inline void Announce(MapDatabase& db, FeatureHandle record)
{
    FlgChangeRecord(db, record, 0, SelectionFlag);
    EvtSend({}, AppEvent::RecordAdded, record.value);
}

} // namespace ana
