// A white bitmap connected to the graphics layer, for drawing through it in tests: element 2 maps
// page units one to one onto the bitmap's pixels, and the map element (made current in world
// mode) maps a world window onto the whole page, so that everything drawn goes through the
// layer's own element transforms and its connection.
#pragma once

#include "graf/connect.h"
#include "graf/transform.h"
#include "platform/dc.h"

#include <optional>

class DrawSheet
{
public:
    /// A sheet of w x h pixels whose world window is `world` (default: the pixels themselves), with
    /// `pagePerPixel` page units to a pixel.
    DrawSheet(int w, int h, std::optional<MapRect> world = std::nullopt, int pagePerPixel = 1)
        : dc_(DcOpenBitmap({}, w, h)), w_(w), h_(h)
    {
        const MapRect pixels{0, 0, w - 1, h - 1};
        const MapRect page{0, 0, w * pagePerPixel - 1, h * pagePerPixel - 1};
        SGrafSetDefaultDeviceRect({0, 0, static_cast<std::int16_t>(w - 1), static_cast<std::int16_t>(h - 1)});
        SGrafSelectDevice(OutputKind::Bitmap);
        SGrafSetWorldWindow(kElemPageView, page);
        SGrafSetViewport(kElemMap, page);
        SGrafSetWorldWindow(kElemMap, world.value_or(pixels));
        flags_ = SGrafBegin(WindowHandle{}, dc_);
        SGrafSelectElement(kElemMap);
        SGrafSetCoordMode(kCoordWorld);
    }
    ~DrawSheet()
    {
        Close();
        if (bitmap_)
            BitmapDelete(bitmap_);
    }
    DrawSheet(const DrawSheet&) = delete;
    DrawSheet& operator=(const DrawSheet&) = delete;

    DcHandle Dc() const { return dc_; }
    int Width() const { return w_; }
    int Height() const { return h_; }

    /// Ends drawing; pixels can be read from then on.
    BitmapHandle Close()
    {
        if (dc_) {
            SGrafEnd(flags_);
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
    std::uint16_t flags_ = 0;
};
