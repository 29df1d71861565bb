// Line styles and styled lines: dash patterns, parallel strokes, cross ticks and arrowheads.
//
// SGrafSetLineStyle makes a style of the style library current with a width and a colour; the
// line operations then draw with it. Dashes are measured in multiples of the style's total width
// in device units, so a dash keeps its length on the screen at any zoom. Segments far outside the
// visible extent are skipped arithmetically: the pattern advances by their length without
// walking it. Simple one-stroke solid lines take a direct path through the clipped primitives.
#pragma once

#include "graf/attr.h" // the line flags
#include "graf/clip.h"
#include "platform/colour.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// Makes a style current: width in page units, 1 when something will be drawn, else 0. A style
/// number that names no style is drawn as style 1.
int SGrafSetLineStyle(int style, int width, ColourValue colour, std::uint16_t flags);

/// Whether a style draws anything in a colour.
bool SGrafLineStyleVisible(ColourValue colour, int style);

/// Whether a style is current and it is a one-unit simple line.
bool SGrafSimpleLineActive();
/// The total width of the current style in VDC units; 0 when none is current.
int SGrafLineWidthVdc();

/// Draws every part of a shape with the current style, each closed back to its first point
/// unless `open`. The last drawing result: 0 nothing drawn, negative when drawing stopped.
int SGrafStyledOutline(const ShapeList& shape, bool open);

/// One segment with the current style.
int SGrafLineSegment(MapPoint from, MapPoint to);

/// A polyline through the clipped primitives; `backwards` walks it from the last point.
int SGrafClippedPolyline(std::span<const MapPoint> points, bool backwards = false);

/// Every part as a plain line of the current width.
int SGrafSimpleLines(const ShapeList& shape, bool open);

/// The line layers' fast path: a simple style and a shape wholly inside the clip rectangle go to
/// the context as one polyline per part; anything else is drawn styled. Returns 1.
int SGrafDrawPolylines(const ShapeList& shape, bool open, const MapRect& extent);

/// Square root with a relative error below 1/512, from two tables of 1024 entries: 4.0 gives
/// 2.0 exactly, 2.0 gives 1.4140625.
void SGrafInitSqrtTables();
double SGrafFastSqrt(double value);

/// The two offset polylines of a run at distance / 2 on each side, mitred where neighbouring
/// offset segments meet and bevelled where they do not. Returns the points written to each side
/// (0: nothing to draw).
int SGrafOffsetPolyline(std::span<const MapPoint> run, double distance, std::vector<MapPoint>& left,
                        std::vector<MapPoint>& right);

/// How segment A (x1, y1)-(x2, y2) and segment B (x3, y3)-(x4, y4) meet: 1 apart, 2 touching, 3
/// crossing, 4 overlapping or degenerate; (x, y) receives the meeting point where there is one.
int SGrafSegmentIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                          double y4, double& x, double& y);

/// The arrowhead at the start of a run (or at its end with kLineArrowEnd): its triangle in fine
/// VDC (`fine` units to a VDC unit, the connection's fine scale) and the index of the run point where the
/// line now begins or ends, which has been moved back from the tip (`saved` holds its value before). None
/// when no arrowhead fits.
struct ArrowHead
{
    std::size_t moved = 0;
    MapPoint saved;
    std::array<MapPoint, 3> triangle{};
    int fine = 1;
};
std::optional<ArrowHead> SGrafArrowHead(std::span<MapPoint> run, std::uint16_t flags, double w);
