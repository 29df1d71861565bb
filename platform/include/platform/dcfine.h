// Shapes placed finer than a logical pixel: the lines, outlines and polygons of drawings that
// compute their own vertices (maps, page layouts, legends), so that on a screen with a pixel ratio
// of 2 their vertices and one-pixel pens land on the image's own pixels, as sharp as text.
//
// A fine call takes its points, its rectangle and the context pen's width in fine units, the
// context's fine scale of them to a logical pixel; a point names the fine pixel whose lower left
// corner it is, as a device point names a logical pixel. Everything else about the context (its
// clip, position, text, dots, pictures and client rectangle) stays in logical pixels. A stroke runs
// through the middles of the fine pixels its points name, as a logical one does; a smooth pen a
// whole even number of image pixels wide runs through their upper right corners instead, so that it
// covers whole pixels (the ones named and those above and to the right) and has no grey edge. At a
// fine scale of 1 each fine call draws exactly what its logical counterpart draws.
#pragma once

#include "platform/dc.h"

#include <span>
#include <vector>

/// The largest fine scale: four fine units to a logical pixel.
inline constexpr int kDcMaxFineScale = 4;

/// Fine units to a logical pixel on the context's surface: the pixel ratio of its image, rounded
/// (1 to kDcMaxFineScale), so that a fine unit is one image pixel at a whole ratio; 1 on a
/// printer, whose device units are its own pixels, and for a context that is not open.
int DcFineScale(DcHandle dc);

/// DcPolyline in fine units.
void DcFinePolyline(DcHandle dc, std::span<const DevicePoint> points);
/// DcRectangle in fine units.
void DcFineRectangle(DcHandle dc, const DeviceRect& rect, ShapePartsMode parts);
/// Paints polygons in fine units as DcDrawRegion paints the region RegionFromPolygons makes of them
/// (rings of fewer than three points are left out), without making one.
void DcFinePolygons(DcHandle dc, std::span<const std::vector<DevicePoint>> rings, ShapePartsMode parts);
