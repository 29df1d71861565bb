// Pseudo-fields of point-table rows and the point of a row (see pseudo.h).
#include "db/pseudo.h"

#include "geometry/numeric.h"

#include <array>
#include <cstring>

namespace {

/// Every pseudo-field: type 'V', origin 3, flag bit 2 set (property 9 reads 0), no class.
constexpr std::uint8_t kPseudoFlags = 0x3C;

// Fields not set here keep the defaults of ColumnDescriptor; pseudoId is what both lookups below
// go by.
ColumnDescriptor Pseudo(std::int16_t id, const char* name)
{
    ColumnDescriptor desc;
    desc.name = name;
    desc.type = kTypeVirtual;
    desc.flags = kPseudoFlags;
    desc.pseudoId = id;
    return desc;
}

// Id 26, the rectangle's largest Y, carries the same name as id 25; stored files and scripts know
// it by that name.
const std::array<ColumnDescriptor, 17> kPseudoFields{
    Pseudo(1, "DPLayer"),     Pseudo(15, "DPArea"),     Pseudo(18, "DPPerim"),    Pseudo(19, "DPCentroid"),
    Pseudo(22, "DPMbr"),      Pseudo(23, "DPMbrXMin"),  Pseudo(24, "DPMbrYMin"),  Pseudo(25, "DPMbrXMax"),
    Pseudo(26, "DPMbrXMax"),  Pseudo(27, "DPLabelOff"), Pseudo(28, "DPLabelPos"), Pseudo(29, "DPLabelAng"),
    Pseudo(30, "DPCoords"),   Pseudo(31, "DPType"),     Pseudo(32, "DPNumCoord"), Pseudo(33, "DPNumVertx"),
    Pseudo(34, "DPNumPolys"),
};

// The ids the read and write switches name. Ids 23 to 26 are in the field table but have no case
// here, so a read of them ends in the default branch with Error and -1.
enum PseudoId : std::int32_t
{
    kLayer = 1,
    kArea = 15,
    kPerimeter = 18,
    kCentroid = 19,
    kMbr = 22,
    kLabelOffset = 27,
    kLabelPos = 28,
    kLabelAngle = 29,
    kCoords = 30,
    kType = 31,
    kNumCoord = 32,
    kNumVertices = 33,
    kNumPolys = 34,
};

// The constant shape facts of a point: its feature type, units, vertices and parts.
constexpr std::int16_t kPointType = 3;
constexpr std::int16_t kPointUnits = 2;
constexpr std::int16_t kPointVertices = 1;
constexpr std::int16_t kPointParts = 1;

// Copies the raw bytes of the value and returns their count, so the argument's exact type fixes
// the stored width: an int16_t yields 2, a float 4. A short buffer is left untouched and gives -1.
template <typename T> int Put(std::span<std::uint8_t> out, const T& value)
{
    if (out.size() < sizeof(T))
        return -1;
    std::memcpy(out.data(), &value, sizeof(T));
    return static_cast<int>(sizeof(T));
}

// The bounds test counts the offset too, and a value that is too short leaves `out` as it was.
template <typename T> bool Get(std::span<const std::uint8_t> value, std::size_t offset, T& out)
{
    if (value.size() < offset + sizeof(T))
        return false;
    std::memcpy(&out, value.data() + offset, sizeof(T));
    return true;
}

// Compared exactly, so a row whose point really lies at 0,0 also counts as blank.
constexpr std::array<MapPoint, 3> kBlankPoints{MapPoint{0, 0}, MapPoint{-1, -1}, kFailedPoint};

} // namespace

// The result points into the static table, so callers don't own it; an unknown id gives null.
const ColumnDescriptor* RecPseudoField(std::int32_t id)
{
    for (const ColumnDescriptor& desc : kPseudoFields)
        if (desc.pseudoId == id)
            return &desc;
    return nullptr;
}

std::int32_t RecPseudoFieldByName(std::string_view name)
{
    // The first match wins: "DPMbrXMax" yields 25, and 26 can be reached by id only.
    for (const ColumnDescriptor& desc : kPseudoFields)
        if (desc.name == name)
            return desc.pseudoId;
    return -1;
}

int RecPointPseudoRead(std::int32_t id, LayerId layer, MapPoint point, DbStatus pointStatus,
                       std::span<std::uint8_t> out, DbStatus& status)
{
    // Set before the copy, so a buffer that is too small returns -1 while status may still say
    // Present: the return value must be checked as well.
    status = DbStatus::Present;
    switch (id) {
    case kLayer:
        return Put(out, layer.value);
    case kArea:
    case kPerimeter:
        // Blank still writes a zero and returns its size, unlike the Error branch, which writes
        // nothing.
        status = DbStatus::Blank;
        return Put(out, 0.0f);
    case kCentroid:
    case kLabelPos:
        status = pointStatus;
        return Put(out, point);
    case kMbr:
        status = pointStatus;
        // The rectangle has no extent: a point 5,7 gives 5,7,5,7.
        return Put(out, MapRect{point.x, point.y, point.x, point.y});
    case kLabelOffset:
    case kLabelAngle:
        return Put(out, std::int16_t{0});
    case kCoords: {
        status = pointStatus;
        // Two leading integers precede the coordinates; the write below skips the same two.
        const std::array<std::int32_t, 4> list{1, 1, point.x, point.y};
        return Put(out, list);
    }
    case kType:
        return Put(out, kPointType);
    case kNumCoord:
        return Put(out, kPointUnits);
    case kNumVertices:
        return Put(out, kPointVertices);
    case kNumPolys:
        return Put(out, kPointParts);
    default:
        status = DbStatus::Error;
        return -1;
    }
}

std::optional<MapPoint> RecPointPseudoWrite(std::int32_t id, std::span<const std::uint8_t> value)
{
    MapPoint p;
    std::size_t offset = 0;
    switch (id) {
    case kCentroid:
    // Only the leading point of a rectangle is taken; the bytes after it are ignored.
    case kMbr:
        break;
    case kCoords:
        // The two leading integers are skipped without being checked.
        offset = 2 * sizeof(std::int32_t);
        break;
    default:
        return std::nullopt;
    }
    if (!Get(value, offset, p))
        return std::nullopt;
    return p;
}

bool RecIsBlankPoint(MapPoint p)
{
    for (const MapPoint& blank : kBlankPoints)
        if (p == blank)
            return true;
    return false;
}

TablePoint RecTablePointFrom(CoordRead x, CoordRead y, double scale)
{
    TablePoint out;
    if (x.result == 0 && y.result == 0) {
        const auto px = DblToInt32(x.value * scale);
        const auto py = DblToInt32(y.value * scale);
        // A scaled coordinate that doesn't fit 32 bits returns before the blank test, which would
        // otherwise class kFailedPoint as Blank.
        if (!px || !py) {
            out.point = kFailedPoint;
            return out;
        }
        out.point = {*px, *py};
        const bool blank = RecIsBlankPoint(out.point);
        out.status = blank ? DbStatus::Blank : DbStatus::Present;
        out.result = blank ? 0 : 1;
        return out;
    }
    // Y counts only once X was present.
    const int failed = x.result == 0 ? y.result : x.result;
    // With x at 0 and y at -2 the point is blank; with x at -1 and y at -2, x decides and the
    // point is a failed one.
    if (failed == -2) {
        out.point = {0, 0};
        out.status = DbStatus::Blank;
        out.result = 0;
        return out;
    }
    // Status and result keep their TablePoint defaults here, as in the overflow case.
    out.point = kFailedPoint;
    return out;
}
