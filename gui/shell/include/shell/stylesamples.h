// The style samples that the fill, line and symbol pickers and the style previews show: the
// dialog service's style request (how many styles of a kind, their names and codes, and one
// sample drawn into an item rectangle), and the sampler that the platform's pickers use.
#pragma once

#include "platform/dc.h"

#include <cstdint>
#include <string>
#include <vector>

/// The style request's kinds (low word of its p) and operations (high word).
inline constexpr std::uint16_t kStyleKindFill = 18;
inline constexpr std::uint16_t kStyleKindLine = 20;
inline constexpr std::uint16_t kStyleKindSymbol = 21;
inline constexpr std::uint16_t kStyleOpCount = 1;
inline constexpr std::uint16_t kStyleOpName = 2;
inline constexpr std::uint16_t kStyleOpCodes = 3;
inline constexpr std::uint16_t kStyleOpDraw = 4;
/// Symbols are the characters 32-126 and 128-212 of the symbol set.
inline constexpr int kStyleSymbolCount = 180;

/// Sample flags of a draw request.
inline constexpr std::uint16_t kSampleFrame = 0x01;
inline constexpr std::uint16_t kSampleFill = 0x02;
inline constexpr std::uint16_t kSampleLine = 0x04;
inline constexpr std::uint16_t kSampleSymbol = 0x08;
inline constexpr std::uint16_t kSampleFillOutline = 0x10;
inline constexpr std::uint16_t kSampleLineRecord = 0x20;
inline constexpr std::uint16_t kSampleNumbers = 0x40;

/// What a draw request draws: the style values and where.
struct StyleSampleRecord
{
    std::uint32_t colour = 0;    // c: line or symbol colour value
    std::int32_t style = 0;      // s: line style or symbol code
    std::int32_t size = 0;       // z: line width
    std::uint32_t lineFlags = 0; // the line attribute's fourth word
    std::uint32_t fillFore = 0;  // first fill colour
    std::uint32_t fillBack = 0;  // second fill colour
    std::int32_t fillStyle = 0;  // fill pattern
    DeviceRect item;             // the item rectangle (device coordinates, y upward)
    DeviceRect control;          // the control window's rectangle
    DcHandle dc;
    std::uint16_t flags = 0;
};

/// The number of styles of a kind (fills and lines of the style library, 180 symbols); -1 for
/// another kind.
int StyleCount(std::uint16_t kind);
/// "Fill%ld", "Line%ld" or "Symbol%ld" with the number.
std::string StyleName(std::uint16_t kind, std::int32_t number);
/// What a drop list shows beside a style's sample: its name in the style library (a symbol's with
/// its first letter capitalised), else StyleName.
std::string StyleTitle(std::uint16_t kind, std::int32_t number);
/// The codes of a kind: fills and lines 0 to count - 1, symbols 32-126 and 128-212.
std::vector<std::int32_t> StyleCodes(std::uint16_t kind);
/// Draws the sample that the first matching flag asks for (2, 4, 8, 0x10, 0x20, 0x40), framed with
/// flag 1; the drawing result, 0 when no flag matches.
int StyleDrawSample(const StyleSampleRecord& record);

/// Gives the platform's pickers and previews these samples.
void StyleSamplesInstall();
