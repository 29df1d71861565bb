// Reading a shapefile and its table (see shapesource.h).
#include "shapesource.h"

#include "bfnew/gfengine.h"
#include "geometry/numeric.h"

#include <memory>
#include <shapefil.h>
#include <strings.h>

namespace {

constexpr double kMicrodegrees = 1e6;

struct ShpCloser
{
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct DbfCloser
{
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
struct ObjectFree
{
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
using ShpPtr = std::unique_ptr<SHPInfo, ShpCloser>;
using DbfPtr = std::unique_ptr<DBFInfo, DbfCloser>;
using ObjectPtr = std::unique_ptr<SHPObject, ObjectFree>;

std::optional<LayerType> TypeOf(int shapeType)
{
    switch (shapeType) {
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
        return LayerType::Region;
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM:
        return LayerType::Line;
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
        return LayerType::Point;
    default:
        return std::nullopt;
    }
}

char TypeLetter(DBFFieldType type, char native)
{
    switch (type) {
    case FTString:
        return 'C';
    case FTInteger:
        return 'N';
    case FTDouble:
        return native == 'F' ? 'F' : 'N';
    case FTLogical:
        return 'L';
    case FTDate:
        return 'D';
    default:
        return 'C';
    }
}

int FindColumn(const std::vector<SourceColumn>& columns, const std::string& name)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (strcasecmp(columns[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

std::vector<SourceColumn> ReadColumns(DBFInfo* dbf)
{
    std::vector<SourceColumn> columns;
    const int count = DBFGetFieldCount(dbf);
    for (int i = 0; i < count; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        const DBFFieldType type = DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        columns.push_back({name, TypeLetter(type, DBFGetNativeFieldType(dbf, i)), width, decimals});
    }
    return columns;
}

/// The text of a field with its blanks trimmed; nothing for a null.
std::optional<std::string> ReadValue(DBFInfo* dbf, int row, int column)
{
    if (DBFIsAttributeNULL(dbf, row, column))
        return std::nullopt;
    std::string text = DBFReadStringAttribute(dbf, row, column);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string{};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

/// A shapefile ring runs clockwise around an area and counter-clockwise around a hole.
bool IsCounterClockwise(const std::vector<MapPoint>& ring)
{
    // Each cross product is exact in 64 bits; their sum only needs its sign.
    double twiceArea = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        twiceArea += static_cast<double>(static_cast<std::int64_t>(ring[i].x) * ring[i + 1].y -
                                         static_cast<std::int64_t>(ring[i + 1].x) * ring[i].y);
    return twiceArea > 0;
}

std::optional<std::vector<std::vector<MapPoint>>> ReadParts(const SHPObject& object)
{
    std::vector<std::vector<MapPoint>> parts;
    const int partCount = object.nParts > 0 ? object.nParts : 1;
    for (int p = 0; p < partCount; ++p) {
        const int begin = object.nParts > 0 ? object.panPartStart[p] : 0;
        const int end = p + 1 < object.nParts ? object.panPartStart[p + 1] : object.nVertices;
        std::vector<MapPoint> points;
        for (int v = begin; v < end; ++v) {
            const auto x = DblToInt32(object.padfX[v] * kMicrodegrees);
            const auto y = DblToInt32(object.padfY[v] * kMicrodegrees);
            if (!x || !y)
                return std::nullopt;
            points.push_back({*x, *y});
        }
        if (!points.empty())
            parts.push_back(std::move(points));
    }
    return parts;
}

/// Builds the feature's shape; holes of a region are marked as holes.
ShapeList MakeShape(const std::vector<std::vector<MapPoint>>& parts, LayerType type)
{
    ShapeList shape = ShapeFromParts(parts);
    if (type != LayerType::Region)
        return shape;
    std::size_t header = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (p > 0 && IsCounterClockwise(parts[p]))
            shape.cells[header].x = static_cast<std::int32_t>(RingRole::Hole);
        header += parts[p].size() + 1;
    }
    return shape;
}

std::size_t Units(const std::vector<std::vector<MapPoint>>& parts)
{
    std::size_t units = parts.size();
    for (const auto& part : parts)
        units += part.size();
    return units;
}

/// Finds the key column and, when one is named, the name column. False, with the error, when the
/// table lacks one.
bool FindKeyAndName(ShapeSource& source, const std::string& keyColumn, const std::string& nameColumn,
                    const std::string& path, std::string& error)
{
    source.keyColumn = FindColumn(source.columns, keyColumn);
    if (source.keyColumn < 0) {
        error = path + ": no column " + keyColumn;
        return false;
    }
    if (nameColumn.empty())
        return true;
    source.nameColumn = FindColumn(source.columns, nameColumn);
    if (source.nameColumn < 0) {
        error = path + ": no column " + nameColumn;
        return false;
    }
    return true;
}

/// Reads the values and the shape of one row. Nothing, with the error naming the feature, when
/// it has no coordinates, coordinates out of range or more units than a geographic file holds.
std::optional<SourceFeature> ReadFeature(SHPHandle shp, DBFHandle dbf, int row, const ShapeSource& source,
                                         const std::string& path, std::string& error)
{
    SourceFeature feature;
    for (int c = 0; c < static_cast<int>(source.columns.size()); ++c)
        feature.values.push_back(ReadValue(dbf, row, c));
    feature.key = feature.values[static_cast<std::size_t>(source.keyColumn)].value_or("");
    if (source.nameColumn >= 0)
        feature.name = feature.values[static_cast<std::size_t>(source.nameColumn)].value_or("");
    const std::string& label = feature.name.empty() ? feature.key : feature.name;

    const ObjectPtr object(SHPReadObject(shp, row));
    if (!object || object->nVertices == 0) {
        error = path + ": feature " + label + " has no coordinates";
        return std::nullopt;
    }
    const auto parts = ReadParts(*object);
    if (!parts || parts->empty()) {
        error = path + ": feature " + label + " has coordinates out of range";
        return std::nullopt;
    }
    const std::size_t units = Units(*parts);
    if (units > static_cast<std::size_t>(kGeoMaxUnits)) {
        error = path + ": feature " + label + " has " + std::to_string(units) +
                " points and parts, more than the " + std::to_string(kGeoMaxUnits) +
                " that a geographic file holds";
        return std::nullopt;
    }
    feature.shape = MakeShape(*parts, source.type);
    return feature;
}

} // namespace

std::optional<ShapeSource> ReadShapeSource(const std::string& path, const std::string& keyColumn,
                                           const std::string& nameColumn, std::string& error)
{
    // Shapelib's own messages go nowhere: the failure is reported below with its path.
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = [](const char*) {};
    const ShpPtr shp(SHPOpenLL(path.c_str(), "rb", &hooks));
    const DbfPtr dbf(DBFOpenLL(path.c_str(), "rb", &hooks));
    if (!shp || !dbf) {
        error = path + ": cannot open the shapefile and its table";
        return std::nullopt;
    }
    int count = 0;
    int shapeType = 0;
    SHPGetInfo(shp.get(), &count, &shapeType, nullptr, nullptr);
    ShapeSource source;
    const auto type = TypeOf(shapeType);
    if (!type) {
        error = path + ": shape type " + std::to_string(shapeType) + " is not polygon, line or point";
        return std::nullopt;
    }
    source.type = *type;
    source.columns = ReadColumns(dbf.get());
    if (!FindKeyAndName(source, keyColumn, nameColumn, path, error))
        return std::nullopt;
    if (DBFGetRecordCount(dbf.get()) != count) {
        error = path + ": the table's rows do not match the shapes";
        return std::nullopt;
    }
    for (int row = 0; row < count; ++row) {
        auto feature = ReadFeature(shp.get(), dbf.get(), row, source, path, error);
        if (!feature)
            return std::nullopt;
        source.features.push_back(std::move(*feature));
    }
    return source;
}
