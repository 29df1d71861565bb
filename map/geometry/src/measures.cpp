// Measures on the map plane and on the sphere.
#include "geometry/measures.h"

#include "geometry/coordsys.h"
#include "geometry/numeric.h"
#include "sys/units.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kMicro = 0.000001;
// These three limits, in degrees and miles, decide in CrdCirclePolygon when a circle may be drawn
// on the plane.
constexpr double kPlaneCircleMaxLongitude = 179.0;
constexpr double kPlaneCircleMaxLatitude = 80.0;
constexpr double kPlaneCircleMaxRadius = 25.0;

std::int32_t Coord(double value)
{
    return DblToInt32Clamped(value, kCoordMin, kCoordMax);
}

double Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// The signed area of the spherical triangle a, b, c on the unit sphere (its spherical excess),
/// positive when the three run counter-clockwise seen from outside.
double SignedExcess(Vec3 a, Vec3 b, Vec3 c)
{
    // The triple product over the sum of cosines is the tangent of half the area. For the three
    // axis vectors both are 1, giving 2 * atan(1), half of pi, which is an eighth of the sphere.
    // atan2 keeps the sign and copes with a denominator of zero or below.
    return 2.0 * std::atan2(Dot(a, Cross(b, c)), 1.0 + Dot(a, b) + Dot(b, c) + Dot(c, a));
}

// Starts on the positive x side and runs clockwise, as SphereCircle does on the sphere. The
// separate factors allow for an axis scale that differs between x and y.
ShapeList PlaneCircle(MapPoint centre, double r, int n)
{
    const UnitFactors f = CrdDistanceToUnits(r, centre);
    std::vector<MapPoint> ring;
    double u = 0.0;
    for (int k = 0; k < n; ++k, u -= kTwoPi / n)
        ring.push_back({Coord(centre.x + std::trunc(f.fx * std::cos(u))),
                        Coord(centre.y + std::trunc(f.fy * std::sin(u)))});
    // Polygons store no closing vertex.
    const std::vector<MapPoint> parts[] = {ring};
    return ShapeFromParts(parts);
}

MapPoint MapPointOf(LonLat p)
{
    MapPoint out;
    CrdAddGeoPoint(out, p.lon, p.lat);
    return out;
}

// Works in degrees and projects each finished point. The walk starts due east and goes clockwise;
// where it crosses longitude 180 the ring is cut, with a point added on either side of the cut.
ShapeList SphereCircle(MapPoint centre, double r, int n)
{
    MapPoint geo;
    CrdMapToGeo(MapProjection(), centre, geo);
    const CircleState circle = CrdCircleSetup({geo.x * kMicro, geo.y * kMicro}, r);
    std::vector<std::vector<MapPoint>> parts(1);
    const double step = 360.0 / n;
    double bearing = 90.0;
    LonLat previous;
    for (int k = 0; k < n; ++k, bearing += step) {
        const LonLat p = CrdCirclePoint(circle, bearing);
        const LonLat q = previous;
        // A jump between beyond 90 and beyond -90 is a crossing at 180; a change of sign near
        // longitude 0 is not. The test for an empty part keeps the first point from being compared
        // with the unset previous one.
        if (!parts.back().empty() && ((p.lon < -90 && q.lon > 90) || (p.lon > 90 && q.lon < -90))) {
            LonLat a = p.lon >= 0 ? p : q;
            LonLat b = p.lon >= 0 ? q : p;
            // Shifting the western point by 360 lets the line run straight through 180. From (179,
            // 10) to (-179, 12) it interpolates between 179 and 181, so the crossing is at
            // latitude 11; the old piece ends at 180 and the new one starts at -180.
            b.lon += 360.0;
            const double slope = (b.lat - a.lat) / (b.lon - a.lon);
            const double lat180 = a.lat + slope * (180.0 - a.lon);
            const double e = p.lon > 0 ? -180.0 : 180.0;
            parts.back().push_back(MapPointOf({e, lat180}));
            parts.push_back({MapPointOf({-e, lat180})});
        }
        parts.back().push_back(MapPointOf(p));
        previous = p;
    }
    // The walk ends where it began: a circle split at longitude 180 ends on the side it started
    // on, so its last piece and its first are one ring. Polygons store no closing vertex.
    if (parts.size() > 1) {
        std::vector<MapPoint>& last = parts.back();
        // The last piece comes before the first, which keeps the points in walking order across
        // the starting point.
        last.insert(last.end(), parts.front().begin(), parts.front().end());
        parts.front() = std::move(last);
        parts.pop_back();
    }
    return ShapeFromParts(parts);
}

} // namespace

// Decides between sphere and plane for CrdDistance and CrdCirclePolygon. Maps in longitude and
// latitude use the sphere; projected ones only when their key begins with M or R.
bool CrdGreatCircleMap()
{
    const ProjectionObject& map = MapProjection();
    if (map.kind == ProjectionKind::LatLon)
        return true;
    return map.kind == ProjectionKind::Projected && !map.def.key.empty() &&
           (map.def.key[0] == 'M' || map.def.key[0] == 'R');
}

UnitFactors CrdDistanceToUnits(double miles, MapPoint at)
{
    const ProjectionObject& map = MapProjection();
    switch (map.kind) {
    case ProjectionKind::LatLon: {
        const double fy = miles / kEarthRadiusMiles * kRadiansToDegrees * 1e6;
        // Meridians draw together away from the equator, so a mile spans more longitude: at
        // latitude 60 the cosine is 0.5 and fx is twice fy. Towards the poles fx grows without
        // useful bound.
        return {fy / std::cos(at.y * kMicro * kPi / 180.0), fy};
    }
    case ProjectionKind::Units: {
        const double f = miles / map.def.param[kParamUnitFactor];
        return {f, f};
    }
    case ProjectionKind::Projected:
        break;
    }
    // Only a unit starting with M is measured in metres; any other, an empty one included, goes by
    // feet.
    const double perMile = !map.def.unit.empty() && map.def.unit[0] == 'M' ? kMetresPerMile : kFeetPerMile;
    const double f = perMile * miles / map.def.unitLength;
    return {f, f};
}

// The factors are map units per mile, as CrdDistanceToUnits gives them for 1.0 mile, so the result
// is in miles.
double CrdScaledDistance(MapPoint a, MapPoint b, UnitFactors f)
{
    const double dx = static_cast<double>(static_cast<std::int64_t>(a.x) - b.x) / f.fx;
    const double dy = static_cast<double>(static_cast<std::int64_t>(a.y) - b.y) / f.fy;
    return std::sqrt(dx * dx + dy * dy);
}

// The scale is taken at a. On a longitude and latitude map, exchanging the points can therefore
// change the result slightly.
double CrdPlanarDistance(MapPoint a, MapPoint b)
{
    return CrdScaledDistance(a, b, CrdDistanceToUnits(1.0, a));
}

// Both points are in millionths of a degree. Equal points are answered first, since rounding in
// the dot product could otherwise give a tiny distance instead of 0.
double CrdSphereDistance(MapPoint a, MapPoint b)
{
    if (a == b)
        return 0.0;
    LonLat da, db;
    Vec3 u, v;
    CrdToUnitVector(a, da, u);
    CrdToUnitVector(b, db, v);
    return CrdUnitAngle(u, v) * kEarthRadiusMiles;
}

double CrdGeoDistance(MapPoint a, MapPoint b)
{
    MapPoint ga, gb;
    // A failed conversion returns 0, which the caller cannot tell from two coinciding points.
    if (!CrdMapToGeo(MapProjection(), a, ga) || !CrdMapToGeo(MapProjection(), b, gb))
        return 0.0;
    return CrdSphereDistance(ga, gb);
}

double CrdDistance(MapPoint a, MapPoint b)
{
    return CrdGreatCircleMap() ? CrdGeoDistance(a, b) : CrdPlanarDistance(a, b);
}

namespace {

double DistanceUnitMetres()
{
    const double factor = UnitFactor(UnitForMode(kUnitDistance));
    // A factor of 0 is replaced by 1, so distances then come out in metres and
    // CrdMilesToDistanceUnit does not divide by zero.
    return factor == 0.0 ? 1.0 : factor;
}

} // namespace

double CrdMilesToDistanceUnit(double miles)
{
    return miles * kMetresPerMile / DistanceUnitMetres();
}

double CrdDistanceUnitToMiles(double distance)
{
    return distance * DistanceUnitMetres() / kMetresPerMile;
}

// One scale, taken at the very first point, serves the whole shape, and the result is in miles. If
// open is false each part also counts the edge back to its start. An empty first part gives 0
// whatever follows it.
double CrdShapeLength(const ShapeList& shape, bool open)
{
    const auto parts = ShapeParts(shape);
    if (parts.empty() || parts.front().points.empty())
        return 0.0;
    const UnitFactors f = CrdDistanceToUnits(1.0, parts.front().points.front());
    double total = 0.0;
    for (const ShapePart& part : parts) {
        const auto pts = part.points;
        if (pts.empty())
            continue;
        if (!open)
            total += CrdScaledDistance(pts.front(), pts.back(), f);
        for (std::size_t i = 1; i < pts.size(); ++i)
            total += CrdScaledDistance(pts[i - 1], pts[i], f);
    }
    return total;
}

// phi is measured from the north pole, not from the equator: latitude 90 gives 0 and latitude 0
// gives half of pi.
Spherical CrdToSpherical(LonLat d)
{
    return {d.lon * kDegreesToRadians, kHalfPi - d.lat * kDegreesToRadians};
}

Vec3 CrdSphericalToVector(Spherical s)
{
    return {std::cos(s.lambda) * std::sin(s.phi), std::sin(s.lambda) * std::sin(s.phi), std::cos(s.phi)};
}

Spherical CrdVectorToSpherical(Vec3 v)
{
    // Rounding can carry a component just past 1, where acos would return NaN; the clamp prevents
    // that.
    const double phi = std::acos(std::clamp(v.z, -1.0, 1.0));
    const double sinPhi = std::sin(phi);
    double lambda = 0.0;
    // At a pole every longitude fits, so 0 is kept. Elsewhere the angle from |x| lies in the first
    // quarter and the signs move it: x = -0.5, y = -0.866 gives 60 degrees, then 60 - 180 = -120;
    // with y positive it is negated to 120.
    if (sinPhi != 0.0) {
        lambda = std::acos(std::clamp(std::fabs(v.x) / sinPhi, -1.0, 1.0));
        if (v.x < 0)
            lambda -= kPi;
        if ((v.x >= 0 && v.y < 0) || (v.x < 0 && v.y >= 0))
            lambda = -lambda;
    }
    return {lambda, phi};
}

void CrdToUnitVector(MapPoint p, LonLat& degrees, Vec3& vector)
{
    degrees = {p.x * kMicro, p.y * kMicro};
    vector = CrdSphericalToVector(CrdToSpherical(degrees));
}

// Gives the angle in radians, provided both vectors have length 1.
double CrdUnitAngle(Vec3 u, Vec3 v)
{
    return std::acos(std::clamp(u.x * v.x + u.y * v.y + u.z * v.z, -1.0, 1.0));
}

// Works out once what every point of the circle needs, so that CrdCirclePoint has only the bearing
// left to treat. The scaled centre vector is the middle of the circle's plane inside the sphere.
CircleState CrdCircleSetup(LonLat centre, double radiusMiles)
{
    const Spherical s = CrdToSpherical(centre);
    CircleState c;
    c.cosPhi = std::cos(s.phi);
    c.sinPhi = std::sin(s.phi);
    c.cosLambda = std::cos(s.lambda);
    c.sinLambda = std::sin(s.lambda);
    c.cosPhiCosLambda = c.cosPhi * c.cosLambda;
    c.cosPhiSinLambda = c.cosPhi * c.sinLambda;
    const double a = radiusMiles / kEarthRadiusMiles;
    const Vec3 v = CrdSphericalToVector(s);
    c.sinRadius = std::sin(a);
    c.centreTimesCos = {v.x * std::cos(a), v.y * std::cos(a), v.z * std::cos(a)};
    return c;
}

LonLat CrdCirclePoint(const CircleState& c, double bearing)
{
    // Bearings run clockwise from north. At 90 the southward part a is 0 and b is the full sine of
    // the radius, which points east; at 0 a is negative, which raises z towards the north.
    const double t = kPi - bearing * kPi / 180.0;
    const double a = c.sinRadius * std::cos(t);
    const double b = c.sinRadius * std::sin(t);
    const Vec3 v{a * c.cosPhiCosLambda - b * c.sinLambda + c.centreTimesCos.x,
                 a * c.cosPhiSinLambda + b * c.cosLambda + c.centreTimesCos.y,
                 -a * c.sinPhi + c.centreTimesCos.z};
    const Spherical s = CrdVectorToSpherical(v);
    return {s.lambda * kRadiansToDegrees, (kHalfPi - s.phi) * kRadiansToDegrees};
}

// At least three vertices are made, whatever n says. Projected maps with a nonzero classFlag use
// the plane only when centre and radius all keep within the limits; with a zero flag
// CrdGreatCircleMap alone decides.
int CrdCirclePolygon(MapPoint centre, double radiusMiles, int n, ShapeList& out)
{
    n = std::max(n, 3);
    const ProjectionObject& map = MapProjection();
    bool spherical = CrdGreatCircleMap();
    if (!spherical && map.kind == ProjectionKind::Projected && map.def.classFlag != 0) {
        MapPoint geo;
        CrdMapToGeo(map, centre, geo);
        spherical =
            !(std::fabs(geo.x * kMicro) <= kPlaneCircleMaxLongitude &&
              std::fabs(geo.y * kMicro) <= kPlaneCircleMaxLatitude && radiusMiles <= kPlaneCircleMaxRadius);
    }
    out = spherical ? SphereCircle(centre, radiusMiles, n) : PlaneCircle(centre, radiusMiles, n);
    return 0;
}

// Takes degrees, clamps them to the coordinate range and passes on the result of CrdGeoToMap.
int CrdAddGeoPoint(MapPoint& out, double lon, double lat)
{
    return CrdGeoToMap(MapProjection(), {Coord(lon * 1e6), Coord(lat * 1e6)}, out);
}

// Each part's area is the sum of the signed spherical triangles fanned from its first point. The
// flat triangles between the unit vectors, signed by their orientation in degrees, would not do
// where a ring runs along a parallel, as many borders do: the fan's triangles against that edge
// are thin on the sphere but not between their chords, and their signs in degrees are noise; a
// county with one such edge came out more than 1 % too large.
double CrdSphereAreaPerim(const ShapeList& shape, double* perim, bool doArea, bool doPerim, bool open)
{
    double area = 0.0, perimeter = 0.0;
    for (const ShapePart& part : ShapeParts(shape)) {
        const auto pts = part.points;
        if (pts.size() < 2)
            continue;
        LonLat degrees;
        Vec3 v0, v1, v2;
        // v0 stays the corner of every triangle in the fan, while v1 follows one point behind v2.
        CrdToUnitVector(pts[0], degrees, v0);
        CrdToUnitVector(pts[1], degrees, v1);
        if (doPerim)
            perimeter += CrdUnitAngle(v0, v1);
        for (std::size_t i = 2; i < pts.size(); ++i) {
            CrdToUnitVector(pts[i], degrees, v2);
            if (doArea)
                area += SignedExcess(v0, v1, v2);
            if (doPerim)
                perimeter += CrdUnitAngle(v1, v2);
            v1 = v2;
        }
        // A part of two points is not closed, as that would count its only segment twice. The area
        // treats every ring as closed, whatever open says.
        if (pts.size() > 2 && !open && doPerim)
            perimeter += CrdUnitAngle(v1, v0);
    }
    if (doPerim && perim != nullptr)
        *perim = perimeter * kEarthRadiusMiles;
    // Parts running in opposite directions subtract from each other, as a hole from its outer
    // ring; the absolute value makes the overall direction irrelevant. The squared radius turns
    // the sum into square miles.
    return doArea ? std::fabs(area * kEarthRadiusMiles * kEarthRadiusMiles) : 0.0;
}
