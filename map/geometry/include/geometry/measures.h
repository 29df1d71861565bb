// Distances, circles and spherical measures. Distances are statute miles and areas square miles
// on a sphere of radius kEarthRadiusMiles, whatever the latitude. Operations that depend on the
// map's system read MapProjection.
#pragma once

#include "geometry/types.h"

#include <cstdint>

inline constexpr double kEarthRadiusMiles = 3956.665;
inline constexpr double kMetresPerMile = 1609.344;
inline constexpr double kFeetPerMile = 5280.0;

/// How many coordinate units one distance covers along x and along y at a place.
struct UnitFactors
{
    double fx = 1.0;
    double fy = 1.0;
};

struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

/// Longitude and colatitude in radians.
struct Spherical
{
    double lambda = 0.0;
    double phi = 0.0;
};

/// Longitude and latitude in degrees.
struct LonLat
{
    double lon = 0.0;
    double lat = 0.0;
};

/// The state of one circle on the sphere (CrdCircleSetup), read by CrdCirclePoint.
struct CircleState
{
    double cosPhi = 0, sinPhi = 0, cosLambda = 0, sinLambda = 0;
    double cosPhiCosLambda = 0, cosPhiSinLambda = 0;
    Vec3 centreTimesCos; // the centre's unit vector times cos(angular radius)
    double sinRadius = 0;
};

/// True when distances and measures of the map are taken on the sphere: on latitude / longitude
/// maps and on the world projections whose key begins with M or R (MILLER, MERC, ROBIN).
bool CrdGreatCircleMap();
UnitFactors CrdDistanceToUnits(double miles, MapPoint at);
double CrdScaledDistance(MapPoint a, MapPoint b, UnitFactors f);
double CrdPlanarDistance(MapPoint a, MapPoint b);
double CrdSphereDistance(MapPoint a, MapPoint b);
/// 0.0 when either point cannot be converted to latitude / longitude.
double CrdGeoDistance(MapPoint a, MapPoint b);
/// Great circle on latitude / longitude maps and on MILLER, MERC and ROBIN; planar otherwise.
double CrdDistance(MapPoint a, MapPoint b);
/// A distance in miles in the user's distance unit (the distance unit of the coordinate display
/// mode, whose factor counts metres; a factor of 0 counts as 1), and back.
double CrdMilesToDistanceUnit(double miles);
double CrdDistanceUnitToMiles(double distance);
/// The planar length in miles along all parts; each part closed unless open is set.
double CrdShapeLength(const ShapeList& shape, bool open);

Spherical CrdToSpherical(LonLat degrees);
Vec3 CrdSphericalToVector(Spherical s);
Spherical CrdVectorToSpherical(Vec3 v);
/// The degrees and unit vector of a latitude / longitude point.
void CrdToUnitVector(MapPoint p, LonLat& degrees, Vec3& vector);
/// The arc between two unit vectors, the dot product limited to [-1, 1].
double CrdUnitAngle(Vec3 u, Vec3 v);

CircleState CrdCircleSetup(LonLat centre, double radiusMiles);
/// The point of the circle at a bearing in degrees clockwise from north.
LonLat CrdCirclePoint(const CircleState& circle, double bearing);

/// A circle of n points about a map point in the map's coordinates, split at longitude 180 when
/// it crosses it; 0.
int CrdCirclePolygon(MapPoint centre, double radiusMiles, int n, ShapeList& out);
int CrdAddGeoPoint(MapPoint& out, double lon, double lat);

/// The area in square miles of a latitude / longitude shape whose sides are great circles (0.0
/// without doArea) and, with doPerim, its perimeter in miles. Parts of opposite orientation
/// subtract; only the total is made positive.
double CrdSphereAreaPerim(const ShapeList& shape, double* perim, bool doArea, bool doPerim, bool open);
