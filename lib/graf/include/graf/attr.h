// Graphic attributes: the style record that layers, themes, labels, drawing objects and page
// frames keep (a draw-flags word and six parts), and the operations that make a record, or some of
// its parts, the current drawing state.
//
// Styles are applied, not passed: drawing operations use the current state that the last
// SGrafSetAttr or part setter made. Every part setter copies its part into the current state
// first, so the state always holds what was last asked for, and keeps a validity switch that the
// drawing operations test.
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

/// Points (a real number) as page units.
constexpr std::int32_t PointsToPage(std::int32_t hundredths)
{
    return hundredths * 10 / 72;
}

/// Makes the parts of the mask current; the or of the part setters' results.
int SGrafSetAttr(const GraphicAttr& attr, std::uint16_t mask);
/// Stores the draw flags and returns the previous ones.
std::uint16_t SGrafSetDrawFlags(std::uint16_t flags);
std::uint16_t SGrafDrawFlags();

/// The line part through the line styles (SGrafSetLineStyle), the fill part through the fill
/// set-up (SGrafSetFillValues); each gives the setter's result, and the part is valid when it is 1.
int SGrafSetLineAttr(const LineAttr& line);
int SGrafSetFillAttr(const FillAttr& fill);
int SGrafSetShadowAttr(const ShadowAttr& shadow);
void SGrafSetRectAttr(const RectAttr& rect);
/// Text and symbols: text.h.
int SGrafSetSymbolAttr(const SymbolAttr& symbol);
int SGrafSetTextAttr(const TextAttr& text);

bool SGrafFillOn();
bool SGrafOutlineOn();
bool SGrafShadowOn();
bool SGrafRoundedOn();
bool SGrafTextBoxOn();

/// The current state; parts are changed only through the setters.
const GraphicAttr& SGrafCurrentAttr();
/// Sets the whole current state to zeros (a new DC is connected).
void SGrafClearAttr();

/// The validity switches of the parts.
bool SGrafLineValid();
bool SGrafFillValid();
bool SGrafShadowValid();
bool SGrafSymbolValid();
bool SGrafTextValid();

/// A copy of the current state: the attribute, the pen position and which font was used last.
struct GrafAttrState
{
    GraphicAttr attr;
    std::int32_t penX = 0, penY = 0;
    std::uint16_t symbolLast = 0;
};
/// Sets the validity switch of a part (the part setters of text, symbols, lines and fills).
void SGrafSetPartValid(std::uint16_t part, bool valid);

void SGrafSaveAttrState(GrafAttrState& out);

/// Brackets the drawing of a shadow: solid fill in the shadow colour, no outline.
void SGrafShadowAttrsBegin();
void SGrafShadowAttrsEnd();
