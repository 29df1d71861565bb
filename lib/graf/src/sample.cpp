// Style samples drawn in device units.
#include "graf/sample.h"

#include "geometry/numeric.h"
#include "graf/connect.h"
#include "graf/fill.h"
#include "graf/primitives.h"
#include "graf/shapes.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "platform/colour.h"
#include "platform/dialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

class ElementScope
{
public:
    ElementScope() : pushed_(SGrafPushElement(kElemNone)) {}
    ~ElementScope()
    {
        if (pushed_)
            SGrafPopElement(false);
    }
    ElementScope(const ElementScope&) = delete;
    ElementScope& operator=(const ElementScope&) = delete;

private:
    bool pushed_;
};

/// Points the device and page elements at the whole surface for a sample, VDC one to one with
/// the device and page units at the surface's resolution, and puts them back afterwards.
class SurfaceScope
{
public:
    explicit SurfaceScope(DcHandle dc)
        : deviceWindow_(SGrafGetWorldWindow(kElemDevice)), deviceViewport_(SGrafGetViewport(kElemDevice)),
          pageWindow_(SGrafGetWorldWindow(kElemPageView)), pageViewport_(SGrafGetViewport(kElemPageView))
    {
        const DeviceRect all = DcClientRect(dc);
        const DeviceCaps caps = DcGetCaps(dc);
        const MapRect r{all.xmin, all.ymin, std::max(all.xmax - 1, all.xmin),
                        std::max(all.ymax - 1, all.ymin)};
        const double perPixel = kPageUnitsPerInch / std::max(caps.dotsPerInchY, 1);
        const MapRect page{0, 0, static_cast<std::int32_t>((r.xmax - r.xmin + 1) * perPixel),
                           static_cast<std::int32_t>((r.ymax - r.ymin + 1) * perPixel)};
        SGrafSetWorldWindow(kElemDevice, r);
        SGrafSetViewport(kElemDevice, r);
        SGrafSetWorldWindow(kElemPageView, page);
        SGrafSetViewport(kElemPageView, r);
    }
    ~SurfaceScope()
    {
        SGrafSetWorldWindow(kElemDevice, deviceWindow_);
        SGrafSetViewport(kElemDevice, deviceViewport_);
        SGrafSetWorldWindow(kElemPageView, pageWindow_);
        SGrafSetViewport(kElemPageView, pageViewport_);
    }
    SurfaceScope(const SurfaceScope&) = delete;
    SurfaceScope& operator=(const SurfaceScope&) = delete;

private:
    static constexpr double kPageUnitsPerInch = 1000.0;
    MapRect deviceWindow_, deviceViewport_, pageWindow_, pageViewport_;
};

/// Takes away for the sample the clip window that a page redraw may have left (in the page
/// window's device units, which would clip the sample away), and puts it back afterwards.
class ClipScope
{
public:
    ClipScope() : had_(SGrafGetClipWindow(saved_))
    {
        if (had_)
            SGrafSetClipWindow(std::nullopt);
    }
    ~ClipScope()
    {
        if (had_)
            SGrafSetClipWindow(MapRect{saved_.xmin, saved_.ymin, saved_.xmax, saved_.ymax});
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    SmallRect saved_{};
    bool had_;
};

/// The device rectangle in the current element's (VDC) units, corners in drawing order.
MapRect ToVdc(const DeviceRect& rect)
{
    std::array<std::int32_t, 4> cells{rect.xmin, rect.ymin, rect.xmax - 1, rect.ymax - 1};
    SGrafCvtRects(cells, 0, kCvtDeviceToVdc);
    return {std::min(cells[0], cells[2]), std::min(cells[1], cells[3]), std::max(cells[0], cells[2]),
            std::max(cells[1], cells[3])};
}

MapPoint Centre(const MapRect& r)
{
    return {static_cast<std::int32_t>((std::int64_t{r.xmin} + r.xmax) / 2),
            static_cast<std::int32_t>((std::int64_t{r.ymin} + r.ymax) / 2)};
}

std::int32_t PixelsToPage(std::int32_t pixels)
{
    std::array<std::int32_t, 1> cell{pixels};
    SGrafCvtHeights(cell, 0, kCvtDeviceToVdc);
    SGrafCvtHeights(cell, 0, kCvtVdcToPage);
    return std::abs(cell[0]);
}

/// A box in the style's line, fill, shadow and corners.
int DrawBox(const MapRect& r, const GraphicAttr& style)
{
    if (SGrafSetAttr(style, kPartLine | kPartFill | kPartShadow | kPartRect) == 0)
        return 0;
    SGrafSetDrawFlags(style.drawFlags);
    const RectCorners corners = RectToCorners(r);
    if ((style.drawFlags & (kDrawRounded | kDrawShadow)) != 0)
        return SGrafDrawRect(corners);
    // As a shape, so that pattern and hatch fills take their own brushes.
    const std::vector<std::vector<MapPoint>> ring{
        {corners[0], corners[1], corners[2], corners[3], corners[0]}};
    const bool previous = SGrafSetFillRectangle(true);
    const int result = SGrafDrawShape(ShapeFromParts(ring), nullptr);
    SGrafSetFillRectangle(previous);
    return result;
}

/// A figure like a house's outline standing on the rectangle's foot, filled and outlined.
int DrawFigure(const MapRect& r, const GraphicAttr& style)
{
    if (SGrafSetAttr(style, kPartLine | kPartFill) == 0)
        return 0;
    SGrafSetDrawFlags(static_cast<std::uint16_t>(style.drawFlags | kDrawFill | kDrawOutline));
    // y grows upward: the figure's foot is at ymin.
    const std::int32_t w = r.xmax - r.xmin, h = r.ymax - r.ymin;
    const std::vector<std::vector<MapPoint>> ring{{{r.xmin + 1, r.ymin + 1},
                                                   {r.xmin + w / 3, r.ymin + h / 2},
                                                   {r.xmin + w / 3, r.ymax - 1},
                                                   {r.xmin + 2 * w / 3, r.ymax - 1},
                                                   {r.xmax - 1, r.ymax - h / 2},
                                                   {r.xmax - w / 3, r.ymin + 1},
                                                   {r.xmin + 1, r.ymin + 1}}};
    return SGrafDrawShape(ShapeFromParts(ring), nullptr);
}

/// The text in the style, centred. A text larger than nine tenths of the rectangle either way is
/// made smaller, so that the sample shows whole.
int DrawSampleText(const MapRect& r, GraphicAttr style, std::string_view text)
{
    constexpr std::uint16_t parts = kPartLine | kPartFill | kPartShadow | kPartRect | kPartText;
    constexpr std::int64_t kRoomTenths = 9;
    if (SGrafSetAttr(style, parts) == 0)
        return 0;
    std::int32_t w = 0, h = 0;
    const std::int64_t roomX = std::int64_t{r.xmax - r.xmin} * kRoomTenths / 10,
                       roomY = std::int64_t{r.ymax - r.ymin} * kRoomTenths / 10;
    if (TextStrVDCSize(text, w, h) && w > 0 && h > 0 && (w > roomX || h > roomY) && roomX > 0 && roomY > 0) {
        const double factor = std::min(static_cast<double>(roomX) / w, static_cast<double>(roomY) / h);
        style.text.size = static_cast<std::uint16_t>(DblToInt32Clamped(
            std::floor(style.text.size * factor), 1, std::numeric_limits<std::uint16_t>::max()));
        if (SGrafSetAttr(style, parts) == 0)
            return 0;
    }
    SGrafSetDrawFlags(style.drawFlags);
    return SGrafDrawText(text, Centre(r));
}

int DrawShape(const DeviceRect& device, SampleShape shape, GraphicAttr style, std::string_view text)
{
    const MapRect r = ToVdc(device);
    switch (shape) {
    case SampleShape::Box:
        return DrawBox(r, style);
    case SampleShape::Line: {
        if (SGrafSetLineAttr(style.line) == 0)
            return 0;
        const std::int32_t y = Centre(r).y;
        SGrafLine({r.xmin, y}, {r.xmax, y});
        return 0;
    }
    case SampleShape::Symbol:
    case SampleShape::SymbolSize: {
        if (shape == SampleShape::Symbol)
            style.symbol.size = static_cast<std::uint16_t>(
                PixelsToPage(std::max(1, std::abs(device.ymax - device.ymin) - 1)));
        if (SGrafSetSymbolAttr(style.symbol) == 0)
            return 0;
        MapPoint at = Centre(r);
        return SGrafDrawSymbol(at);
    }
    case SampleShape::Figure:
        return DrawFigure(r, style);
    case SampleShape::Text:
        return DrawSampleText(r, style, text);
    }
    return 0;
}

} // namespace

int SGrafDrawSample(DcHandle dc, const DeviceRect& rect, SampleShape shape, const GraphicAttr& style,
                    std::string_view text)
{
    if (!dc || rect.xmax <= rect.xmin || rect.ymax <= rect.ymin)
        return 0;
    // The element's clip that the drawing sets on the context stays behind it: the caller's own
    // drawing afterwards (a picker's frame around the sample) must not be clipped to the sample.
    const std::optional<DeviceRect> callersClip = DcGetClip(dc);
    int result = 0;
    {
        SGrafSession session({}, dc);
        SurfaceScope surface(dc);
        ClipScope clip;
        ElementScope element;
        result = DrawShape(rect, shape, style, text);
        // Buffered strokes go out while the surface's transforms still hold.
        SGrafFlushPolylines();
    }
    DcSetClip(dc, callersClip);
    return result;
}

std::int32_t SGrafPixelsToPage(DcHandle dc, std::int32_t pixels)
{
    SGrafSession session({}, dc);
    SurfaceScope surface(dc);
    ElementScope element;
    return PixelsToPage(pixels);
}

void SGrafPaintCanvasSample(DlgCanvas& canvas, SampleShape shape, const GraphicAttr& style, int inset,
                            int shadow)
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

std::int32_t SGrafScreenPixelsToPage(int pixels)
{
    const DcHandle dc = DcOpenBitmap({}, 1, 1);
    const std::int32_t length = SGrafPixelsToPage(dc, pixels);
    BitmapDelete(DcCloseBitmap(dc));
    return length;
}
