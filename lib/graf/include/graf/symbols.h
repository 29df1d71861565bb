// The outlines of the "Zevov S" symbol set, by character code.
//
// Point features, legend samples, dot fills and vertex marks draw symbols: one character code of
// the set each. Codes 33 to 212 (180 codes) have an outline; every other code has none and is
// drawn as the fallback, code 37. A few codes have fixed roles: 33 is the neutral symbol, 37 the
// fallback, 43 the cross of vertex marks, 47 the default symbol of themes (a filled circle).
//
// An outline lives in a design square of kSymbolEm units centred on the origin, y growing upward
// as device coordinates do; every point lies within +-kSymbolEm / 2, and the square is the
// symbol's cell, so a symbol of size s device units measures s x s. An outline is a list of parts
// painted in order in the symbol colour:
//   - a fill part is one or more closed rings filled together by the even-odd rule, so a ring
//     inside another cuts a hole;
//   - a stroke part is one polyline, open or closed, drawn with a pen of the part's width.
// Curves are already flattened into points. The outlines are compiled at build time from the text
// source resources/symbols/zevov-s.sym.
#pragma once

#include "platform/geometry.h"
#include "platform/handles.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr int kSymbolEm = 1000; // design units per cell side
inline constexpr int kSymbolFirstCode = 33;
inline constexpr int kSymbolLastCode = 212;
inline constexpr int kSymbolCount = kSymbolLastCode - kSymbolFirstCode + 1;

inline constexpr int kSymbolNeutral = 33;
inline constexpr int kSymbolFallback = 37;
inline constexpr int kSymbolCross = 43;
inline constexpr int kSymbolThemeDefault = 47;

struct SymbolVertex
{
    std::int16_t x = 0;
    std::int16_t y = 0;
};

enum class SymbolPaint : std::uint8_t
{
    Fill,
    Stroke,
};

struct SymbolPart
{
    SymbolPaint paint = SymbolPaint::Fill;
    bool closed = true;           // strokes: the last point joins the first; fills are always closed
    std::int16_t strokeWidth = 0; // design units; 0 for fills
    std::span<const std::uint16_t> ringSizes; // points of each ring (one entry for a stroke)
    std::span<const SymbolVertex> points;     // the rings' points one after the other
};

struct SymbolOutline
{
    std::uint8_t code = 0;
    std::string_view name; // a short English name, e.g. "filled circle"
    std::span<const SymbolPart> parts;
};

/// The outline of a code; null when the code has none (outside 33 to 212).
const SymbolOutline* SymbolOutlineOf(int code);

/// The outline drawn for a character code 0 to 255: its own, else the fallback's. Null for codes
/// outside 0 to 255, which draw nothing.
const SymbolOutline* SymbolOutlineOrFallback(int code);

/// One part of a placed symbol, in device coordinates.
struct PlacedSymbolPart
{
    SymbolPaint paint = SymbolPaint::Fill;
    bool closed = true;
    int strokeWidth = 0; // device units, at least 1 for strokes
    std::vector<std::vector<DevicePoint>> rings;
};

struct PlacedSymbol
{
    std::vector<PlacedSymbolPart> parts; // empty when nothing is to be drawn
    DeviceRect bounds;                   // the turned cell, half-open; empty when nothing is drawn
};

/// Places an outline on the device: its centre at (cx, cy) in device units, `size` device units
/// per cell side, turned counter-clockwise by `rotationDegrees`. The centre is a double, so that a
/// symbol whose point lies far outside the 16-bit device range neither wraps nor overflows: the
/// result is empty unless the turned cell meets `visible`. Sizes below 1 are taken as 1.
PlacedSymbol SymbolPlace(const SymbolOutline& outline, double cx, double cy, double size,
                         double rotationDegrees, const DeviceRect& visible);

/// Paints a placed symbol into a context in one colour: fills by the even-odd rule, strokes with a
/// round pen. With `fine` the symbol was placed in the context's fine units (platform/dcfine.h)
/// and is painted in them. Returns the number of parts painted.
int SymbolPaint(DcHandle dc, const PlacedSymbol& symbol, Rgb colour, bool fine = false);
