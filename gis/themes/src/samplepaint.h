// Painting a style sample over an area control of a dialog.
#pragma once

#include "graf/sample.h"
#include "platform/dialog.h"

namespace thmdlg {

/// Paints the style as the shape over the canvas, inset by so many pixels on each side (the
/// shadow's side: more), on the system window colour.
void PaintSample(DlgCanvas& canvas, SampleShape shape, const GraphicAttr& style, int inset = 0,
                 int shadow = 0);

/// The page-unit length of a number of screen pixels (what a sample as high as its control uses).
std::int32_t ScreenPixelsToPage(int pixels);

} // namespace thmdlg
