// The box that a layer's labels are drawn in once the user turns it on (the label style's box
// check box): solid white with a thin black outline. The shipped layer defaults and the sample
// projects give it to every label style, so that a box never comes out in the black of colours
// that were never set, and the check box alone draws it on the map.
#pragma once

#include "platform/colour.h"
#include "sys/graphicattr.h"

#include <cstdint>

/// Gives a label style the box's outline and fill and draws both when the box is on. The box
/// itself (kDrawTextBox) stays as it is.
inline void SetLabelBox(GraphicAttr& style)
{
    constexpr std::int16_t kSolidLine = 1;   // the line-style table's solid line
    constexpr std::int16_t kSolidFill = 1;   // the fill list's solid fill
    constexpr std::int16_t kThinOutline = 1; // page units: the thinnest line the device draws
    style.drawFlags |= kDrawFill | kDrawOutline;
    style.line = {kColourBlack, kSolidLine, kThinOutline, 0};
    style.fill = {kColourWhite, kColourWhite, kSolidFill, kDensityFull};
}
