// A white bitmap with a device canvas on it, for drawing through the graphics layer in tests.
#pragma once

#include "graf/canvas.h"
#include "platform/dc.h"

#include <optional>

class DrawSheet
{
public:
    /// A sheet of w x h pixels whose world window is `world` (default: the pixels themselves).
    DrawSheet(int w, int h, std::optional<MapRect> world = std::nullopt)
        : dc_(DcOpenBitmap({}, w, h)), w_(w), h_(h),
          canvas_(dc_, world.value_or(MapRect{0, 0, w - 1, h - 1}), MapRect{0, 0, w - 1, h - 1}),
          scope_(canvas_)
    {
    }
    ~DrawSheet()
    {
        Close();
        if (bitmap_)
            BitmapDelete(bitmap_);
    }
    DrawSheet(const DrawSheet&) = delete;
    DrawSheet& operator=(const DrawSheet&) = delete;

    GrafDeviceCanvas& Canvas() { return canvas_; }
    int Width() const { return w_; }
    int Height() const { return h_; }

    /// Ends drawing; pixels can be read from then on.
    BitmapHandle Close()
    {
        if (dc_) {
            bitmap_ = DcCloseBitmap(dc_);
            dc_ = {};
        }
        return bitmap_;
    }
    Rgb Pixel(int x, int y)
    {
        Close();
        return BitmapPixel(bitmap_, x, y).value_or(kRgbWhite);
    }
    bool Inked(int x, int y) { return !(Pixel(x, y) == kRgbWhite); }

private:
    DcHandle dc_;
    BitmapHandle bitmap_;
    int w_, h_;
    GrafDeviceCanvas canvas_;
    GrafCanvasScope scope_;
};
