// Style samples: a style drawn small into a rectangle of a drawing context, as the dialogs' style
// cells, pickers and previews show it.
//
// A sample draws in device units (element 18 pushed for the call), connected to the context for
// the call only, and leaves the current element and connection as it found them. Sizes that a
// style keeps in page units (line widths, symbol sizes, text sizes) are the style's own unless the
// shape says otherwise.
#pragma once

#include "graf/attr.h"
#include "platform/dc.h"

#include <string_view>

class DlgCanvas;

/// What a sample draws.
enum class SampleShape : std::uint8_t
{
    Box,        // the rectangle with the style's fill (and outline when its draw flags say so)
    Line,       // a horizontal line through the middle, from the left edge to the right
    Symbol,     // the symbol centred, as high as the rectangle less one pixel
    SymbolSize, // the symbol centred at the style's own size
    Text,       // the sample text in the text style at the centre, in a box when the draw flags say so
    Figure,     // a closed six-sided figure through the rectangle, filled and outlined
};

/// Draws the style as the shape into the rectangle (device coordinates, y upward) of the context:
/// the drawing result, 0 when the style's part was refused (nothing drawn). `text` is what a text
/// sample shows.
int SGrafDrawSample(DcHandle dc, const DeviceRect& rect, SampleShape shape, const GraphicAttr& style,
                    std::string_view text = "Aa");

/// The page-unit length of a number of device pixels on the context (heights).
std::int32_t SGrafPixelsToPage(DcHandle dc, std::int32_t pixels);

/// Paints the style as the shape over a dialog's area control: drawn into a bitmap of the
/// canvas's size on the system window colour, inset by so many pixels on each side (the shadow's
/// side: more), and shown by the canvas.
void SGrafPaintCanvasSample(DlgCanvas& canvas, SampleShape shape, const GraphicAttr& style, int inset = 0,
                            int shadow = 0);
/// The page-unit length of a number of screen pixels (what a sample as high as its control uses).
std::int32_t SGrafScreenPixelsToPage(int pixels);
