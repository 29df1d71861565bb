// Polygon areas and ring normalisation.
#include "geometry/area.h"

#include "geometry/coordsys.h"
#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "geometry/pip.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr int kResultDone = 1;
constexpr int kResultHoles = 2;

/// One ring while a polygon is normalised.
struct PartInfo
{
    float area = 0.0f;
    MapRect rect = kEmptyRect;
    std::vector<MapPoint> points;
    MapPoint centroid;
    bool used = false;
};

std::int32_t Coord(double value)
{
    return DblToInt32Clamped(value, kCoordMin, kCoordMax);
}

void AppendPart(ShapeList& shape, RingRole role, std::span<const MapPoint> points)
{
    shape.cells.push_back({static_cast<std::int32_t>(role), static_cast<std::int32_t>(points.size())});
    shape.cells.insert(shape.cells.end(), points.begin(), points.end());
}

} // namespace

MapRect CrdShapeMbr(const ShapeList* shape)
{
    MapRect r = kEmptyRect;
    if (shape != nullptr)
        for (const ShapePart& part : ShapeParts(*shape))
            CrdRectAddPoints(r, part.points);
    return r;
}

std::size_t CrdShapeUnits(const ShapeList* shape)
{
    std::size_t units = 0;
    if (shape != nullptr)
        for (const ShapePart& part : ShapeParts(*shape))
            units += part.points.size() + 1;
    return units;
}

int CrdConvertShape(ShapeList& shape)
{
    for (const ShapePart& part : ShapeParts(shape))
        for (std::size_t i = 0; i < part.points.size(); ++i) {
            MapPoint& p = shape.cells[part.header + 1 + i];
            CrdConvertPoint(MapProjection(), p, GeoProjection(), p);
        }
    return 0;
}

double CrdRingArea(std::span<const MapPoint> ring, MapPoint* centroid)
{
    if (ring.size() < 3)
        return 0.0;
    const UnitFactors f = CrdDistanceToUnits(1.0, ring[1]);
    const double sx = 1.0 / f.fx, sy = 1.0 / f.fy;
    const double x0 = ring[0].x * sx, y0 = ring[0].y * sy;
    double total = 0.0, cx = 0.0, cy = 0.0;
    for (std::size_t i = 2; i < ring.size(); ++i) {
        const double ax = ring[i - 1].x * sx, ay = ring[i - 1].y * sy;
        const double bx = ring[i].x * sx, by = ring[i].y * sy;
        const double t = (ax - x0) * (by - y0) - (bx - x0) * (ay - y0);
        total += t;
        cx += (ax + bx) * t;
        cy += (ay + by) * t;
    }
    if (centroid != nullptr && total != 0.0)
        *centroid = {Coord((cx / total + x0) / (sx * 3.0)), Coord((cy / total + y0) / (sy * 3.0))};
    return total * -0.5;
}

namespace {

/// The rings of a shape with their areas, centroids and extents, the largest first; rings of no
/// area are marked used, so that they are dropped.
std::vector<PartInfo> SortedRings(const std::vector<ShapePart>& parts)
{
    std::vector<PartInfo> infos;
    for (const ShapePart& part : parts) {
        PartInfo info;
        info.points.assign(part.points.begin(), part.points.end());
        info.area = static_cast<float>(CrdRingArea(info.points, &info.centroid));
        info.used = info.area == 0.0f;
        CrdRectAddPoints(info.rect, info.points);
        infos.push_back(std::move(info));
    }
    std::stable_sort(infos.begin(), infos.end(), [](const PartInfo& a, const PartInfo& b) {
        return std::fabs(a.area) > std::fabs(b.area);
    });
    return infos;
}

/// A polygon rebuilt ring by ring: each outer ring followed by its holes, outer rings clockwise
/// (positive area) and holes the other way, with the sums that give the area and the centroid.
class RingRebuild
{
public:
    RingRebuild() { shape_.cells.push_back({0, 0}); }

    /// Adds the largest ring not yet taken as an outer ring, and every later ring inside it as its
    /// hole.
    void AddGroup(std::vector<PartInfo>& infos, std::size_t outer)
    {
        Take(infos[outer], false);
        ShapeList group;
        group.cells.push_back({1, static_cast<std::int32_t>(infos[outer].points.size())});
        group.cells.insert(group.cells.end(), infos[outer].points.begin(), infos[outer].points.end());
        std::vector<std::size_t> holes;
        for (std::size_t j = outer + 1; j < infos.size(); ++j) {
            if (infos[j].used || !CrdPartInShape(infos[j].points, infos[j].rect, group, infos[outer].rect))
                continue;
            Take(infos[j], true);
            result_ |= kResultHoles;
            holes.push_back(j);
            AppendPart(group, RingRole::Hole, infos[j].points);
            ++group.cells[0].x;
        }
        AppendPart(shape_, RingRole::Outer, infos[outer].points);
        for (std::size_t j : holes)
            AppendPart(shape_, RingRole::Hole, infos[j].points);
        parts_ += 1 + static_cast<std::int32_t>(holes.size());
    }

    /// The rebuilt shape: its first part's header is the shape's own header, whose first word is
    /// the part count.
    ShapeList Finish()
    {
        shape_.cells.erase(shape_.cells.begin());
        if (shape_.cells.empty())
            shape_.cells.push_back({0, 0});
        shape_.cells[0].x = parts_;
        return std::move(shape_);
    }

    double Area() const { return area_; }
    /// The area-weighted centroid of the rings taken, when they have an area.
    std::optional<MapPoint> Centroid() const
    {
        if (area_ == 0.0)
            return std::nullopt;
        return MapPoint{Coord(sumX_ / area_), Coord(sumY_ / area_)};
    }
    /// 0 with no ring, else kResultDone, with kResultHoles when a ring became a hole.
    int Result() const { return parts_ == 0 ? 0 : result_; }

private:
    void Take(PartInfo& info, bool hole)
    {
        if ((info.area < 0) != hole) {
            CrdReversePoints(info.points);
            info.area = -info.area;
        }
        info.used = true;
        area_ += info.area;
        sumX_ += static_cast<double>(info.area) * info.centroid.x;
        sumY_ += static_cast<double>(info.area) * info.centroid.y;
    }

    ShapeList shape_;
    std::int32_t parts_ = 0;
    int result_ = kResultDone;
    double area_ = 0.0, sumX_ = 0.0, sumY_ = 0.0;
};

} // namespace

int CrdShapeAreaCentroid(ShapeList& shape, double& area, MapPoint& centroid)
{
    area = 0.0;
    const auto parts = ShapeParts(shape);
    if (parts.empty())
        return 0;
    if (parts.size() == 1) {
        std::span<MapPoint> pts(shape.cells.data() + parts[0].header + 1, parts[0].points.size());
        double a = CrdRingArea(pts, &centroid);
        if (a < 0) {
            CrdReversePoints(pts);
            a = -a;
        }
        area = a;
        return kResultDone;
    }
    std::vector<PartInfo> infos = SortedRings(parts);
    RingRebuild rebuild;
    for (std::size_t i = 0; i < infos.size(); ++i)
        if (!infos[i].used)
            rebuild.AddGroup(infos, i);
    shape = rebuild.Finish();
    area = rebuild.Area();
    if (const std::optional<MapPoint> c = rebuild.Centroid())
        centroid = *c;
    return rebuild.Result();
}

int CrdShapeNormalize(ShapeList& shape)
{
    double area;
    MapPoint centroid;
    return CrdShapeAreaCentroid(shape, area, centroid);
}

double CrdShapeCentroid(const ShapeList& shape, MapPoint* centroid)
{
    double total = 0.0, sumX = 0.0, sumY = 0.0;
    for (const ShapePart& part : ShapeParts(shape)) {
        MapPoint c;
        const double a = CrdRingArea(part.points, &c);
        total += a;
        sumX += a * c.x;
        sumY += a * c.y;
    }
    if (centroid != nullptr && total != 0.0)
        *centroid = {Coord(sumX / total), Coord(sumY / total)};
    return total;
}

void CrdReversePoints(std::span<MapPoint> points)
{
    std::reverse(points.begin(), points.end());
}
