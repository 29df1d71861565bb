// Style samples over area controls: drawn by the graphics layer into a bitmap of the area's size,
// which the area then shows.
#include "samplepaint.h"

#include "platform/colour.h"

namespace thmdlg {

void PaintSample(DlgCanvas& canvas, SampleShape shape, const GraphicAttr& style, int inset, int shadow)
{
    const DcHandle dc = DcOpenBitmap({}, canvas.Width(), canvas.Height());
    if (!dc)
        return;
    const DeviceRect all = DcClientRect(dc);
    DcSetPen(dc, Pen{PenStyle::Null});
    DcSetBrush(dc, SolidBrush(ClrToRgb(ColourValue{kColourNumberedFlag | kSysColourWindow})));
    DcRectangle(dc, all, ShapePartsMode::Fill);
    // Device y grows upward: the shadow falls to the right and below.
    const DeviceRect r{all.xmin + inset, all.ymin + inset + shadow, all.xmax - inset - shadow,
                       all.ymax - inset};
    SGrafDrawSample(dc, r.xmax > r.xmin && r.ymax > r.ymin ? r : all, shape, style);
    const BitmapHandle bitmap = DcCloseBitmap(dc);
    canvas.DrawBitmap(bitmap, 0, 0);
    BitmapDelete(bitmap);
}

std::int32_t ScreenPixelsToPage(int pixels)
{
    const DcHandle dc = DcOpenBitmap({}, 1, 1);
    const std::int32_t length = SGrafPixelsToPage(dc, pixels);
    BitmapDelete(DcCloseBitmap(dc));
    return length;
}

} // namespace thmdlg
