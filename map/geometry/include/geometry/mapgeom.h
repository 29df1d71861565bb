// Planar arithmetic on map coordinates: rectangle relations and growth, outcodes and segment
// clipping, distances, angles and positions along point lists, and the affine transform.
//
// Sums and differences of coordinates are taken in 64 bits, so no operation overflows for any
// pair of 32-bit points; a result that must be a coordinate is limited to the 32-bit range.
#pragma once

#include "geometry/types.h"

#include <cstdint>
#include <optional>
#include <span>

enum class RectRelation : int
{
    Apart = 0,
    Overlapping = 1,
    Inside = 2, // B lies inside A
};

/// Outcode bits of a point against a rectangle.
enum OutcodeBit : unsigned
{
    kOutAbove = 1,
    kOutBelow = 2,
    kOutRight = 4,
    kOutLeft = 8,
};

RectRelation CrdRectRelation(const MapRect& a, const MapRect& b);

/// Grows a to include b member by member; true when any member of a changed.
bool CrdRectUnion(MapRect& a, const MapRect& b);

bool CrdPointInRect(MapPoint p, const MapRect& r);

/// True when the rectangle equals kEmptyRect.
bool CrdRectIsReset(const MapRect& r);

/// Grows the rectangle by the points; true when any member changed.
bool CrdRectAddPoints(MapRect& r, std::span<const MapPoint> points);
bool CrdSmallRectAddPoints(SmallRect& r, std::span<const SmallPoint> points);

/// Grows the rectangle about its centre to the height-to-width ratio, by its height when it is too
/// flat and by its width when it is too tall, so that it still holds what it held; a zero width is
/// widened by the height, and a ratio that is not positive leaves the rectangle as it is.
MapRect& CrdRectFitRatio(MapRect& r, double ratio);

unsigned CrdOutcode(MapPoint p, const MapRect& r);

/// Cohen-Sutherland clipping: true when part of the segment is visible, with both points moved onto
/// the rectangle; false when none is (the points may have moved).
bool CrdClipSegment(const MapRect& r, MapPoint& p1, unsigned code1, MapPoint& p2, unsigned code2);

bool CrdPointsEqual(MapPoint a, MapPoint b);

/// Each coordinate (a + b) / 2, truncated toward zero.
MapPoint CrdMidpoint(MapPoint a, MapPoint b);

double CrdSquaredDistance(MapPoint a, MapPoint b);
double CrdPlaneDistance(MapPoint a, MapPoint b);

/// Degrees in [0, 360), counter-clockwise from the +x axis.
double CrdPointAngle(MapPoint from, MapPoint to);

double CrdPolylineLength(std::span<const MapPoint> points);

/// The index of the first point of the longest segment; nullopt for fewer than 2 points or when
/// every segment has length 0. Of equal longest segments the first wins.
std::optional<std::size_t> CrdLongestSegment(std::span<const MapPoint> points);

/// The point at a distance along the line and the index of its segment's first point; nullopt (out
/// unchanged) when the line is shorter.
std::optional<std::size_t> CrdPointAlongLine(std::span<const MapPoint> points, double distance,
                                             MapPoint& out);

/// The length of a line shape in coordinate units, with optionally its half-way point on the first
/// part and a label point and angle (the first point and 0 for a closed line, else the middle and
/// angle of the first part's longest segment). A first part of fewer than 2 points leaves the
/// outputs as they are.
double CrdLineSummary(const ShapeList& shape, MapPoint* half, MapPoint* label, double* angle);

MapPoint CrdAffinePoint(MapPoint in, const AffineCoeffs& c);
