// Fill styles and fill dispatch: solid, pattern and hatch fills of shapes and polygons, and the
// dot-density fill.
//
// A fill set-up (SGrafSetFillStyle, SGrafSetSolidFill, SGrafSetDotFill) makes the current fill;
// the fill operations then use it: styles are applied, not passed. A shape that lies outside the
// clip rectangle draws nothing; one wholly inside goes to a region directly; any other is clipped
// first (clip.h). Regions fill by the even-odd rule, so holes stay open.
//
// Results: positive when something was drawn, 0 when nothing was (outside the clip rectangle,
// empty shape, the none colour, no active fill), negative on failure (-1 no region, -3 no table
// for the dot fill).
#pragma once

#include "graf/clip.h"
#include "platform/colour.h"

#include <cstdint>
#include <span>

/// Sets up a fill from its colours, pattern number and density percentage: 1 when it will draw,
/// 0 when nothing would be drawn. Colour 1 is the foreground, colour 2 the background; density
/// 0 fills solid in colour 2, 100 (and any value outside 0 to 100) in colour 1 unmixed, and values
/// between mix colour 1 into the background for pattern fills or choose the hatch spacing.
int SGrafSetFillStyle(ColourValue colour1, ColourValue colour2, int pattern, int density);

/// A solid fill in one colour; 0 when the colour is none.
int SGrafSetSolidFill(ColourValue colour);

/// Whether a fill set-up found something to draw.
bool SGrafFillActive();

/// The index of the size in an ascending list nearest the fill-size preference (a tie goes to the
/// larger size).
int SGrafNearestSize(std::span<const std::uint16_t> sizes);

/// The fill-size preference (default 10), set once at start-up; returns 1.
int SGrafSetFillSizePref(int value);

/// Region fills also frame the polygon with the current pen; returns the previous setting.
bool SGrafSetFillFrames(bool on);

/// While on, the clipped shape is an axis-aligned rectangle and is filled as one.
bool SGrafSetFillRectangle(bool on);

/// How SGrafFillShape fills.
enum class FillMode : int
{
    Current = 0, // the current fill
    Dots = 1,    // the current dot fill
};

/// Fills a shape whose bounding rectangle in current units is `bounds`. A shape wholly inside the
/// clip rectangle skips the clipper, unless key input is quiet or the rectangle switch is on.
int SGrafFillShape(const ShapeList& shape, const MapRect& bounds, FillMode mode);

/// Fills one polygon with the current fill.
int SGrafFillPoints(std::span<const MapPoint> points);

/// Fills a clipped area with the current fill; n entries, or 0 for none. While key input is quiet
/// (KeyQuietMode) a polygon is not filled, though the result is still n; the rectangle switch's
/// rectangle still fills.
int SGrafFillClipped(const PointArea& area);
/// Fills a VDC rectangle with the current fill, as a shape's fill paints it. 1, or 0 without a
/// connection.
int SGrafFillVdcRect(const MapRect& rect);

/// What a dot fill draws: dot colour, background (none: no background), the symbol and its size
/// in page units (sizes above 14 draw the symbol, smaller ones one pixel per dot), and the count.
struct DotFillSpec
{
    ColourValue dotColour = kColourBlack;
    ColourValue background = kColourNone;
    std::int16_t symbol = 47;
    std::uint16_t symbolSize = 0;
    std::uint32_t count = 0;
};

/// Sets up the dot fill: 0 nothing to draw, 1 ready, or the result of SGrafSetSolidFill when the
/// two colours are equal.
int SGrafSetDotFill(const DotFillSpec& spec);
/// Whether the last dot-fill set-up found something to draw (the dot fill's status).
bool SGrafDotFillActive();

/// Places the dots over a clipped area; `ratio` is the share of the shape that survived the
/// clipping. 0 after placing dots; the background fill's result when no dot is placed.
int SGrafDotFill(const PointArea& area, double ratio);

/// The 15-bit linear congruential generator of the dot fill: seeding and the next value.
void SGrafDotSeed(std::uint32_t seed);
int SGrafDotNextRandom();
/// A pseudo-random pixel number 0 .. b from two successive values.
std::uint32_t SGrafDotRandom(std::uint32_t b);
