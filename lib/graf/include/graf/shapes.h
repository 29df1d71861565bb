// Shapes: closed shapes drawn with the current attributes (fill, outline, shadow, rounded corners),
// rectangles given by four corners (possibly turned), the extent a drawn shape covers, the pen
// position of styled lines, and dot-density fills.
#pragma once

#include "geometry/types.h"
#include "graf/attr.h"
#include "platform/dc.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

/// Rectangle corners: (left, bottom), (left, top), (right, top), (right, bottom) before turning.
using RectCorners = std::array<MapPoint, 4>;

/// The corners of a rectangle in that order.
constexpr RectCorners RectToCorners(const MapRect& r)
{
    return {MapPoint{r.xmin, r.ymin}, MapPoint{r.xmin, r.ymax}, MapPoint{r.xmax, r.ymax},
            MapPoint{r.xmax, r.ymin}};
}

void SGrafMoveTo(MapPoint p);
int SGrafLineTo(MapPoint p);
void SGrafLine(MapPoint from, MapPoint to);
MapPoint SGrafPenPosition();

/// The outline of every part; close draws each part back to its first point.
int SGrafStyledLines(const ShapeList& list, bool close);
MapRect SGrafShapeBounds(const ShapeList& list);
int SGrafDrawShape(const ShapeList& list, const MapRect* bounds);
int SGrafDrawRect(const RectCorners& corners);
/// Draws the rectangle, or (extent given) only computes what it would cover.
int SGrafRectShape(const RectCorners& corners, MapRect* extent);
/// Drawing-object kinds of SGrafShapeExtent.
inline constexpr int kShapeKindRect = 4;
inline constexpr int kShapeKindSymbol = 8;
inline constexpr int kShapeKindText = 16;
std::int32_t SGrafShapeExtent(int kind, MapRect& extent, const MapRect* box, const ShapeList* list,
                              const GraphicAttr* attr);
int SGrafDotDensityFill(const ShapeList& list, const MapRect* bounds, std::int32_t count,
                        ColourValue background);
/// Turns every point about the pivot by the angle (radians).
void SGrafRotatePoints(ShapeList& list, double angle, MapPoint pivot);
void SGrafRotatePoints(std::span<MapPoint> points, double angle, MapPoint pivot);

/// The points of a rounded rectangle's outline: four corners of 31 points each.
inline constexpr std::size_t kRoundRectPoints = 124;
/// The outline of a rounded rectangle (exposed for its tests).
std::array<MapPoint, kRoundRectPoints> SGrafRoundRectPoints(const RectCorners& corners, const RectAttr& rect,
                                                            bool withinBox, bool mapElement);
