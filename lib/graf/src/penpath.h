// The pen path: where clipped plain lines go on their way to the drawing context.
//
// Segments arrive in VDC, each starting with a move; a move to the point where the path stands
// joins the segment to the path, so that consecutive segments become one polyline. A point equal
// to the one before adds nothing (repeated pixels are dropped before painting). The path is
// painted with the current pen when it is flushed, when a move breaks it and when it grows long.
#pragma once

// platform/dc.h comes first: its ShapeParts enumeration must be declared before the ShapeParts
// function of geometry/types.h, which would otherwise hide it.
// clang-format off
#include "platform/dc.h"
#include "geometry/types.h"
// clang-format on

#include "platform/geometry.h"

#include <span>

struct GrafPen
{
    Rgb colour = kRgbBlack;
    int width = 1; // VDC units, at least 1
};

/// Makes the pen current for the following lines; the path drawn so far is painted first.
void GrafPenSet(const GrafPen& pen);
const GrafPen& GrafPenCurrent();

void GrafPenMoveTo(MapPoint vdc);
void GrafPenLineTo(MapPoint vdc);
/// Paints what the path holds.
void GrafPenFlush();

/// Paints one closed, filled polygon in a colour (arrowheads).
void GrafPenFillPolygon(std::span<const MapPoint> vdc, Rgb colour);
