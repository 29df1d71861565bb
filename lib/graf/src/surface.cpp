// The drawing surface of fills, styled lines, the clipper and the dot fill, over the layer's
// connection and element transforms.
#include "surface.h"

#include "graf/connect.h"
#include "graf/forwardaxis.h"
#include "graf/primitives.h"
#include "graf/transform.h"
#include "platform/dcfine.h"
#include "state.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, kCoordMin, kCoordMax));
}

std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

/// A VDC point at `fine` units to a VDC unit.
MapPoint InVdcUnits(MapPoint p, int fine)
{
    return fine == 1 ? p : MapPoint{Clamp32(std::int64_t{p.x} * fine), Clamp32(std::int64_t{p.y} * fine)};
}

/// A device point at `fine` units to a pixel in the DC's fine units (`fine` is 1 or the DC's).
DevicePoint InDcUnits(DevicePoint p, int fine)
{
    const int factor = Graf().connect.fineScale / fine;
    return factor == 1
               ? p
               : DevicePoint{Clamp32(std::int64_t{p.x} * factor), Clamp32(std::int64_t{p.y} * factor)};
}

/// Appends a VDC ring's device form (both at `fine` units to a pixel), without repeated points or
/// a closing point, as a device ring of the scratch in the DC's fine units; a ring of fewer than
/// three points is taken back.
void AddDeviceRing(RingScratch& scratch, std::span<const MapPoint> vdc, int fine)
{
    if (scratch.device.size() == scratch.count)
        scratch.device.emplace_back();
    std::vector<DevicePoint>& out = scratch.device[scratch.count];
    out.clear();
    for (MapPoint p : vdc) {
        const DevicePoint d = InDcUnits(GrafFineVdcToDevice(p, fine), fine);
        if (out.empty() || !(out.back() == d))
            out.push_back(d);
    }
    if (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    if (out.size() >= 3)
        ++scratch.count;
}

/// Paints the scratch's device rings as one region; true also when there are none, false when no
/// region was made.
bool PaintDeviceRings(const RingScratch& scratch, const Brush& brush, const Background& background,
                      ShapePartsMode parts);

} // namespace

const ElementTransform* GrafModeTransform()
{
    switch (SGrafGetCoordMode()) {
    case kCoordPage:
        return &SGrafElement(kElemPageView);
    case kCoordWorld:
        return &SGrafCurrentTransform();
    default:
        return nullptr;
    }
}

bool GrafSameAxes(const ElementTransform& a, const ElementTransform& b)
{
    return a.worldOriginX == b.worldOriginX && a.worldExtentX == b.worldExtentX &&
           a.vdcExtentX == b.vdcExtentX && a.vdcOriginX == b.vdcOriginX && a.worldOriginY == b.worldOriginY &&
           a.worldExtentY == b.worldExtentY && a.vdcExtentY == b.vdcExtentY && a.vdcOriginY == b.vdcOriginY;
}

int GrafFineScale()
{
    return Graf().connect.fineScale;
}

MapPoint GrafToVdc(MapPoint point)
{
    return GrafToFineVdc(point, 1);
}

MapPoint GrafToFineVdc(MapPoint point, int fine)
{
    const ElementTransform* e = GrafModeTransform();
    if (e == nullptr)
        return InVdcUnits(point, fine);
    return {Clamp32(SGrafForwardFineX(*e, point.x, fine)), Clamp32(SGrafForwardFineY(*e, point.y, fine))};
}

GrafModeAxes GrafPrepareModeAxes(int fine)
{
    const ElementTransform* e = GrafModeTransform();
    if (e == nullptr) {
        const ForwardAxis scaled(0, 1, fine, 0);
        return {scaled, scaled};
    }
    return {SGrafForwardAxisX(*e, fine), SGrafForwardAxisY(*e, fine)};
}

MapPoint GrafFromVdc(MapPoint vdc)
{
    const ElementTransform* e = GrafModeTransform();
    if (e == nullptr)
        return vdc;
    return {SGrafInverseX(*e, Clamp16(vdc.x)), SGrafInverseY(*e, Clamp16(vdc.y))};
}

std::optional<MapRect> GrafVdcClip()
{
    SmallRect r{};
    if (!SGrafElementVdcRect(SGrafCurrentElement(), r) || r.xmax <= r.xmin || r.ymax <= r.ymin)
        return std::nullopt;
    return MapRect{r.xmin, r.ymin, r.xmax, r.ymax};
}

double GrafUnitsPerVdc(bool legend)
{
    const ElementTransform* e = legend ? &SGrafElement(kElemPageView) : GrafModeTransform();
    if (e == nullptr)
        return 1.0;
    return static_cast<double>(e->worldExtentX) / std::max<std::int16_t>(e->vdcExtentX, 1);
}

int GrafPageWidthToVdc(int pageWidth, int fine)
{
    const ElementTransform& page = SGrafElement(kElemPageView);
    return static_cast<int>(static_cast<double>(pageWidth) * page.vdcExtentX * fine /
                            std::max(page.worldExtentX, 1));
}

bool GrafInLayerLegend()
{
    return SGrafCurrentElement() == kElemLayerLegend && SGrafGetCoordMode() == kCoordWorld;
}

void GrafBeginPageUnits(std::span<MapPoint> points)
{
    for (MapPoint& p : points)
        p = SGrafWindowToViewport(p);
    SGrafPushCoordMode(kCoordPage);
}

void GrafEndPageUnits()
{
    SGrafPopCoordMode(false);
}

MapPoint GrafPageOriginVdc()
{
    const ElementTransform& page = SGrafElement(kElemPageView);
    return {Clamp32(SGrafForwardWideX(page, 0)), Clamp32(SGrafForwardWideY(page, 0))};
}

DevicePoint GrafVdcPointToDevice(MapPoint vdc)
{
    const ElementTransform& d = SGrafElement(kElemDevice);
    return {Clamp32(SGrafForwardWideX(d, vdc.x)), Clamp32(SGrafForwardWideY(d, vdc.y))};
}

DeviceRect GrafInFineUnits(const DeviceRect& rect)
{
    const DevicePoint low = InDcUnits({rect.xmin, rect.ymin}, 1), high = InDcUnits({rect.xmax, rect.ymax}, 1);
    return {low.x, low.y, high.x, high.y};
}

DevicePoint GrafFineVdcToDevice(MapPoint vdc, int fine)
{
    if (fine == 1)
        return GrafVdcPointToDevice(vdc);
    const ElementTransform& d = SGrafElement(kElemDevice);
    return {Clamp32(SGrafFineToDeviceX(d, vdc.x, fine)), Clamp32(SGrafFineToDeviceY(d, vdc.y, fine))};
}

void GrafFineVdcToDevicePoints(std::span<const MapPoint> vdc, int fine, std::span<DevicePoint> out)
{
    const ElementTransform& d = SGrafElement(kElemDevice);
    const ForwardAxis x = SGrafFineDeviceAxisX(d, fine);
    const ForwardAxis y = SGrafFineDeviceAxisY(d, fine);
    std::transform(vdc.begin(), vdc.end(), out.begin(), [&](MapPoint p) {
        return DevicePoint{Clamp32(x(p.x)), Clamp32(y(p.y))};
    });
}

double GrafVdcWidthToDevice(double vdc)
{
    const ElementTransform& d = SGrafElement(kElemDevice);
    return vdc * static_cast<std::uint16_t>(d.vdcExtentX) / std::max(d.worldExtentX, 1);
}

namespace {

/// Paints with a brush and background for one drawing call, restoring the cached ones after.
template <typename Paint>
void WithBrush(DcHandle dc, const Brush& brush, const Background& background, Paint paint)
{
    SGrafFlushPolylines();
    const Brush& current = SGrafCurrentBrush();
    if (brush.raster == current.raster) {
        DcSetBrush(dc, brush);
    } else {
        Brush painted = brush;
        painted.raster = current.raster;
        DcSetBrush(dc, painted);
    }
    DcSetBackground(dc, background);
    paint();
    DcSetBrush(dc, current);
    DcSetBackground(dc, SGrafCurrentBackground());
}

} // namespace

bool GrafPaintVdcRegion(const std::vector<std::vector<MapPoint>>& rings, int fine, const Brush& brush,
                        const Background& background, ShapePartsMode parts)
{
    if (!SGrafGetDC())
        return false;
    RingScratch& scratch = Graf().rings;
    scratch.count = 0;
    for (const std::vector<MapPoint>& ring : rings)
        AddDeviceRing(scratch, ring, fine);
    return PaintDeviceRings(scratch, brush, background, parts);
}

namespace {

/// A ring's points in fine VDC, without repeated points: its mode points taken through the mode's
/// axes (no axes in VDC mode), as `Point`s. The count of points the ring has in VDC, a closing point
/// taken off.
template <typename Point, typename ToVdc>
std::size_t RingToVdc(std::span<const MapPoint> points, std::vector<Point>& out, ToVdc toVdc)
{
    out.resize(points.size());
    std::size_t n = 0;
    for (MapPoint p : points) {
        const MapPoint v = toVdc(p);
        const Point q{v.x, v.y};
        if (n == 0 || !(out[n - 1] == q))
            out[n++] = q;
    }
    out.resize(n);
    return n > 1 && out.front() == out.back() ? n - 1 : n;
}

/// Fine VDC points to fine device points, without the repeats that the device makes; the
/// closing point that repeats the first is dropped.
void RingToDevice(std::span<const MapPoint> vdc, std::vector<DevicePoint>& out, const ForwardAxis& x,
                  const ForwardAxis& y)
{
    out.resize(vdc.size());
    std::size_t n = 0;
    for (MapPoint v : vdc) {
        const DevicePoint d{Clamp32(x(v.x)), Clamp32(y(v.y))};
        if (n == 0 || !(out[n - 1] == d))
            out[n++] = d;
    }
    if (n > 1 && out[0] == out[n - 1])
        --n;
    out.resize(n);
}

} // namespace

namespace {

/// A shape's axes from mode units to fine device units.
struct ShapeAxes
{
    GrafModeAxes mode;
    ForwardAxis deviceX;
    ForwardAxis deviceY;
};

/// The axes for the current mode, prepared again only when the mode's transform, the device's or
/// the fine scale differ from the last shape's: preparing an axis divides, and a map converts shape
/// after shape under the same transforms.
const ShapeAxes& PreparedShapeAxes(const ElementTransform* mode, const ElementTransform& device, int fine)
{
    struct Prepared
    {
        bool withMode;
        ElementTransform mode;
        ElementTransform device;
        int fine;
        ShapeAxes axes;
    };
    static std::optional<Prepared> last;
    if (!last || last->fine != fine || last->withMode != (mode != nullptr) ||
        (mode != nullptr && !GrafSameAxes(*mode, last->mode)) || !GrafSameAxes(device, last->device))
        last = Prepared{mode != nullptr,
                        mode != nullptr ? *mode : ElementTransform{},
                        device,
                        fine,
                        {GrafPrepareModeAxes(fine), SGrafFineDeviceAxisX(device, fine),
                         SGrafFineDeviceAxisY(device, fine)}};
    return last->axes;
}

} // namespace

int GrafPaintShapeRegion(const ShapeList& shape, const Brush& brush, const Background& background,
                         ShapePartsMode parts)
{
    if (!SGrafGetDC())
        return 0;
    RingScratch& scratch = Graf().rings;
    scratch.count = 0;
    const ElementTransform* mode = GrafModeTransform();
    const ElementTransform& device = SGrafElement(kElemDevice);
    const int fine = GrafFineScale();
    const ShapeAxes& axes = PreparedShapeAxes(mode, device, fine);
    const GrafModeAxes& modeAxes = axes.mode;
    const ForwardAxis& deviceX = axes.deviceX;
    const ForwardAxis& deviceY = axes.deviceY;
    // Where VDC counts fine device units one to one, a ring's VDC form is its device form.
    const bool vdcIsDevice = deviceX.IsIdentity() && deviceY.IsIdentity();
    bool any = false;
    ShapePartsInto(shape, scratch.parts);
    for (const ShapePart& part : scratch.parts) {
        // From mode units to fine VDC, then to fine device units. A ring counts when its fine VDC
        // form, without repeated points or a closing point, has three points; its device form then
        // drops the device's repeats as AddDeviceRing does.
        if (scratch.device.size() == scratch.count)
            scratch.device.emplace_back();
        std::vector<DevicePoint>& out = scratch.device[scratch.count];
        const auto toVdc = [&](auto& into) {
            return mode == nullptr
                       ? RingToVdc(part.points, into, [fine](MapPoint p) { return InVdcUnits(p, fine); })
                       : RingToVdc(part.points, into, [&](MapPoint p) { return modeAxes(p); });
        };
        const std::size_t vdcPoints = vdcIsDevice ? toVdc(out) : toVdc(scratch.vdc);
        if (vdcPoints < 3)
            continue;
        any = true;
        if (!vdcIsDevice)
            RingToDevice(scratch.vdc, out, deviceX, deviceY);
        else if (out.front() == out.back())
            out.pop_back();
        if (out.size() >= 3)
            ++scratch.count;
    }
    if (!any)
        return 0;
    return PaintDeviceRings(scratch, brush, background, parts) ? 1 : -1;
}

namespace {

bool PaintDeviceRings(const RingScratch& scratch, const Brush& brush, const Background& background,
                      ShapePartsMode parts)
{
    // Rings that collapse on the device (a sliver left by the clipper) paint nothing: no failure.
    if (scratch.count == 0)
        return true;
    const DcHandle dc = SGrafGetDC();
    WithBrush(dc, brush, background, [&] {
        DcFinePolygons(dc, std::span<const std::vector<DevicePoint>>(scratch.device.data(), scratch.count),
                       parts);
    });
    return true;
}

} // namespace

bool GrafPaintVdcRect(const MapRect& rect, int fine, const Brush& brush, const Background& background,
                      ShapePartsMode parts)
{
    const DcHandle dc = SGrafGetDC();
    if (!dc)
        return false;
    const DevicePoint low = InDcUnits(GrafFineVdcToDevice({rect.xmin, rect.ymin}, fine), fine);
    const DevicePoint high = InDcUnits(GrafFineVdcToDevice({rect.xmax + 1, rect.ymax + 1}, fine), fine);
    const DeviceRect device{low.x, low.y, high.x, high.y};
    WithBrush(dc, brush, background, [&] { DcFineRectangle(dc, device, parts); });
    return true;
}

namespace {

/// The cached placement of a symbol at (0.5, 0.5); null for a code without an outline.
const PlacedSymbol* CachedPlacement(int code, double size, double rotation)
{
    std::vector<PlacedSymbolCacheEntry>& cache = Graf().symbolCache;
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->code == code && it->size == size && it->rotation == rotation) {
            std::rotate(it, it + 1, cache.end());
            return &cache.back().placed;
        }
    const SymbolOutline* outline = SymbolOutlineOrFallback(code);
    if (outline == nullptr)
        return nullptr;
    if (cache.size() >= kPlacedSymbolCache)
        cache.erase(cache.begin());
    constexpr std::int32_t kAll = 1 << 30;
    cache.push_back(
        {code, size, rotation, SymbolPlace(*outline, 0.5, 0.5, size, rotation, {-kAll, -kAll, kAll, kAll})});
    return &cache.back().placed;
}

bool Meets(const DeviceRect& a, const DeviceRect& b)
{
    return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

} // namespace

int GrafPaintSymbol(int code, DevicePoint pixel, double size, double rotationDegrees, Rgb colour)
{
    const DcHandle dc = SGrafGetDC();
    if (!dc)
        return 0;
    // Placed in fine units, about the fine pixel in the middle of the device pixel.
    const int fine = GrafFineScale();
    const PlacedSymbol* cached = CachedPlacement(code, std::max(size, 1.0) * fine, rotationDegrees);
    if (cached == nullptr || cached->parts.empty())
        return 0;
    pixel = {Clamp32(std::int64_t{pixel.x} * fine + fine / 2),
             Clamp32(std::int64_t{pixel.y} * fine + fine / 2)};
    const DeviceRect& b = cached->bounds;
    const DeviceRect moved{b.xmin + pixel.x, b.ymin + pixel.y, b.xmax + pixel.x, b.ymax + pixel.y};
    if (!Meets(moved, GrafInFineUnits(DcClientRect(dc))))
        return 0;
    PlacedSymbol symbol = *cached;
    symbol.bounds = moved;
    for (PlacedSymbolPart& part : symbol.parts)
        for (std::vector<DevicePoint>& ring : part.rings)
            for (DevicePoint& p : ring)
                p = {p.x + pixel.x, p.y + pixel.y};
    SGrafFlushPolylines();
    const int painted = SymbolPaint(dc, symbol, colour, true);
    DcSetPen(dc, SGrafCurrentPen());
    DcSetBrush(dc, SGrafCurrentBrush());
    return painted;
}
