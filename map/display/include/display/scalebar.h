// The scale bar element's content: a bar of a rounded ground length cut into segments, the
// distances under its divisions and a caption above it, sized from the ground distance that one
// inch of the page covers at the centre of the map.
#pragma once

#include "geometry/types.h"
#include "platform/colour.h"
#include "sys/textattr.h"

#include <cstdint>
#include <string>

/// Vertical places of the bar in its element.
inline constexpr std::int16_t kSbarTop = 0; // any value but the two below
inline constexpr std::int16_t kSbarCentred = 1;
inline constexpr std::int16_t kSbarBottom = 2;

/// Fill styles of the segments.
inline constexpr std::int16_t kSbarPlain = 0;
inline constexpr std::int16_t kSbarCentreLine = 1; // a centre line through every other segment
inline constexpr std::int16_t kSbarFilled = 2;     // every other segment filled

/// The longest caption (characters).
inline constexpr std::size_t kSbarCaptionMax = 79;

/// The page's scale-bar settings.
struct ScaleBarRecord
{
    std::string SbarCaption = "@um"; // empty: no caption
    TextAttr SbarCaptionText;
    TextAttr SbarNumberText;
    std::int16_t SbarSegments = 4;  // below 1 taken as 1
    float SbarSegmentLength = 1.0F; // ground length of one segment, map distance units
    std::int16_t SbarPosition = kSbarCentred;
    std::int16_t SbarFillStyle = kSbarFilled;
    std::int32_t SbarLineWidth = 10; // page units (the drawing takes its low 16 bits)
    ColourValue SbarColour = kColourBlack;
    bool operator==(const ScaleBarRecord&) const = default;
};

/// The page's record (its text styles start as 10-point centred text).
ScaleBarRecord& SbarSettings();
/// Restores the page's record to its defaults.
void SbarInitSettings();

/// The quantities of one drawing, page units unless said otherwise.
struct SbarLayout
{
    MapRect viewport;    // the element's viewport, narrowed for the content
    std::int32_t cx = 0; // its centre
    std::int32_t cy = 0;
    std::int32_t w1 = 0; // a hundredth of its width and height, truncated
    std::int32_t h1 = 0;
    int segments = 1;
    double segmentLength = 0; // ground units
    double perInch = 0;       // ground units per 1000 page units
    double maxGround = 0;     // the ground length of the longest and the shortest bar
    double minGround = 0;
    double barLength = 0; // page units
};

/// Keeps the segment length when the bar is between 20 and 95 hundredths of the element's width,
/// else replaces it by a rounded step; sets the bar's length.
void SbarRoundLength(SbarLayout& layout);
/// The largest of 10, 5, 2 and 1 times the decimal power of x with which n segments stay within
/// the longest bar; that power alone when none does.
double SbarPickStep(const SbarLayout& layout, int n, double x);
/// A distance number: up to 7 significant digits (3 for 0), trailing blanks removed.
std::string SbarFormatNumber(double value);
/// The ground distance of one inch of the page at a point of the map, in the map distance unit;
/// 0.0 when the map element has no transform.
double SbarGroundPerInch(MapPoint point);
