// Painting a style sample over an area control of a dialog.
#pragma once

#include "graf/sample.h"
#include "platform/dialog.h"

namespace thmdlg {

/// Paints the style as the shape over the whole canvas, on the system window colour.
void PaintSample(DlgCanvas& canvas, SampleShape shape, const GraphicAttr& style);

/// The page-unit length of a number of screen pixels (what a sample as high as its control uses).
std::int32_t ScreenPixelsToPage(int pixels);

} // namespace thmdlg
