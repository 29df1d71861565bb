// Graphic attributes: the operations that make a style record (sys/graphicattr.h), or some of its
// parts, the current drawing state.
//
// Styles are applied, not passed: drawing operations use the current state that the last
// SGrafSetAttr or part setter made. Every part setter copies its part into the current state
// first, so the state always holds what was last asked for, and keeps a validity switch that the
// drawing operations test.
#pragma once

#include "sys/graphicattr.h"

#include <cstdint>

/// Points (a real number) as page units.
constexpr std::int32_t PointsToPage(std::int32_t hundredths)
{
    return hundredths * 10 / 72;
}

/// Makes the parts of the mask current; the or of the part setters' results.
int SGrafSetAttr(const GraphicAttr& attr, std::uint16_t mask);
/// Stores the draw flags and returns the previous ones.
std::uint16_t SGrafSetDrawFlags(std::uint16_t flags);

/// The line part through the line styles (SGrafSetLineStyle), the fill part through the fill
/// set-up (SGrafSetFillStyle); each gives the setter's result, and the part is valid when it is 1.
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
