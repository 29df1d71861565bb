// Polygon area, centroids and ring normalisation.
//
// Areas are square miles, positive for a clockwise ring (y up). Normalising a polygon sorts its
// rings by size, makes outer rings clockwise and holes counter-clockwise right behind the outer
// ring that holds them (ring role 1 in their header), and drops rings of no area.
#pragma once

#include "geometry/types.h"

#include <span>

/// The rectangle of all points; kEmptyRect for null or no points.
MapRect CrdShapeMbr(const ShapeList* shape);

/// The size of the shape in 8-byte cells (each part its points and its header); 0 for null.
std::size_t CrdShapeUnits(const ShapeList* shape);

/// Converts every point in place from MapProjection to GeoProjection; 0.
int CrdConvertShape(ShapeList& shape);

/// The ring's area in square miles (0.0 for fewer than 3 points, centroid then untouched), with
/// its centroid in map coordinates.
double CrdRingArea(std::span<const MapPoint> ring, MapPoint* centroid);

/// Normalises the polygon in place; area and centroid of what is left. 1 done, 3 when a ring became
/// a hole of another, 0 when no ring is left.
int CrdShapeAreaCentroid(ShapeList& shape, double& area, MapPoint& centroid);
int CrdShapeNormalize(ShapeList& shape);

/// The sum of the signed ring areas, with the area-weighted centroid; the shape is not changed.
double CrdShapeCentroid(const ShapeList& shape, MapPoint* centroid);

void CrdReversePoints(std::span<MapPoint> points);
