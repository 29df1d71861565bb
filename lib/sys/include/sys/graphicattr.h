// Graphic attributes: the style record that layers, themes, labels, drawing objects and page
// frames keep (a draw-flags word and six parts), with its flags and part masks.
//
// Plain values that the layers store and the graphics layer draws with; the operations that make
// them current are in graf/attr.h.
#pragma once

#include "platform/colour.h"
#include "sys/textattr.h"

#include <cstdint>

/// Draw flags.
inline constexpr std::uint16_t kDrawFill = 0x0001;
inline constexpr std::uint16_t kDrawOutline = 0x0002;
inline constexpr std::uint16_t kDrawShadow = 0x0004;
inline constexpr std::uint16_t kDrawRounded = 0x0008;
inline constexpr std::uint16_t kDrawWithinBox = 0x0010;
inline constexpr std::uint16_t kDrawTextBox = 0x8000;

/// Part mask bits of SGrafSetAttr.
inline constexpr std::uint16_t kPartLine = 0x0001;
inline constexpr std::uint16_t kPartFill = 0x0002;
inline constexpr std::uint16_t kPartShadow = 0x0004;
inline constexpr std::uint16_t kPartRect = 0x0008;
inline constexpr std::uint16_t kPartSymbol = 0x0010;
inline constexpr std::uint16_t kPartText = 0x0020;
inline constexpr std::uint16_t kPartAll = 0x003F;

/// Line flags.
inline constexpr std::uint16_t kLineArrowStart = 0x0001;
inline constexpr std::uint16_t kLineArrowEnd = 0x0002;
inline constexpr std::uint16_t kLineArrowOnlyWhenRoom = 0x0004; // no arrowhead on a part too short

/// The density stored for a full fill.
inline constexpr std::int16_t kDensityFull = -1;

struct LineAttr
{
    ColourValue colour;
    std::int16_t style = 0; // index into the line-style table
    std::int16_t width = 0; // page units
    std::uint16_t flags = 0;
    bool operator==(const LineAttr&) const = default;
};

struct FillAttr
{
    ColourValue foreground;
    ColourValue background;
    std::int16_t pattern = 0; // index into the fill list
    std::int16_t density = 0; // percent of the foreground; kDensityFull for a full fill
    bool operator==(const FillAttr&) const = default;
};

struct ShadowAttr
{
    ColourValue colour;
    std::int16_t dx = 0; // in the units of the shape drawn
    std::int16_t dy = 0;
    bool operator==(const ShadowAttr&) const = default;
};

struct RectAttr
{
    std::int16_t radiusX = 0; // percent of the width
    std::int16_t radiusY = 0; // percent of the height
    std::uint8_t sameRadius = 0;
    bool operator==(const RectAttr&) const = default;
};

struct SymbolAttr
{
    ColourValue colour;
    std::int32_t rotation = 0; // degrees, 16 fraction bits
    std::int16_t number = 0;   // 0-255 a character of the symbol set; others draw nothing
    std::uint16_t size = 0;    // page units
    bool operator==(const SymbolAttr&) const = default;
};

struct GraphicAttr
{
    std::uint16_t drawFlags = 0;
    LineAttr line;
    FillAttr fill;
    ShadowAttr shadow;
    RectAttr rect;
    SymbolAttr symbol;
    TextAttr text;
    bool operator==(const GraphicAttr&) const = default;
};
