// The drawing surface of fills, styled lines, the clipper and the dot fill, over the layer's
// connection and element transforms.
#include "surface.h"

#include "graf/connect.h"
#include "graf/primitives.h"
#include "graf/transform.h"
#include "state.h"

#include <algorithm>
#include <cmath>

namespace {

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, kCoordMin, kCoordMax));
}

std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

/// The transform that maps the current mode's units onto VDC; none in VDC mode.
const ElementTransform* ModeTransform()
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

std::vector<DevicePoint> DeviceRing(std::span<const MapPoint> ring)
{
    std::vector<DevicePoint> out;
    out.reserve(ring.size());
    for (MapPoint p : ring) {
        const DevicePoint d = GrafVdcPointToDevice(p);
        if (out.empty() || !(out.back() == d))
            out.push_back(d);
    }
    if (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    return out;
}

} // namespace

MapPoint GrafToVdc(MapPoint point)
{
    const ElementTransform* e = ModeTransform();
    if (e == nullptr)
        return point;
    return {Clamp32(SGrafForwardWideX(*e, point.x)), Clamp32(SGrafForwardWideY(*e, point.y))};
}

MapPoint GrafFromVdc(MapPoint vdc)
{
    const ElementTransform* e = ModeTransform();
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
    const ElementTransform* e = legend ? &SGrafElement(kElemPageView) : ModeTransform();
    if (e == nullptr)
        return 1.0;
    return static_cast<double>(e->worldExtentX) / std::max<std::int16_t>(e->vdcExtentX, 1);
}

int GrafPageWidthToVdc(int pageWidth)
{
    const ElementTransform& page = SGrafElement(kElemPageView);
    return static_cast<int>(static_cast<double>(pageWidth) * page.vdcExtentX /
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
    Brush painted = brush;
    painted.raster = SGrafCurrentBrush().raster;
    DcSetBrush(dc, painted);
    DcSetBackground(dc, background);
    paint();
    DcSetBrush(dc, SGrafCurrentBrush());
    DcSetBackground(dc, SGrafCurrentBackground());
}

} // namespace

bool GrafPaintVdcRegion(const std::vector<std::vector<MapPoint>>& rings, const Brush& brush,
                        const Background& background, ShapePartsMode parts)
{
    const DcHandle dc = SGrafGetDC();
    if (!dc)
        return false;
    std::vector<std::vector<DevicePoint>> device;
    for (const std::vector<MapPoint>& ring : rings) {
        std::vector<DevicePoint> d = DeviceRing(ring);
        if (d.size() >= 3)
            device.push_back(std::move(d));
    }
    // Rings that collapse on the device (a sliver left by the clipper) paint nothing: no failure.
    if (device.empty())
        return true;
    const RegionHandle region =
        device.size() == 1 ? RegionFromPolygon(device.front()) : RegionFromPolygons(device);
    if (!region)
        return false;
    WithBrush(dc, brush, background, [&] { DcDrawRegion(dc, region, parts); });
    RegionDelete(region);
    return true;
}

bool GrafPaintVdcRect(const MapRect& rect, const Brush& brush, const Background& background,
                      ShapePartsMode parts)
{
    const DcHandle dc = SGrafGetDC();
    if (!dc)
        return false;
    const DevicePoint low = GrafVdcPointToDevice({rect.xmin, rect.ymin});
    const DevicePoint high = GrafVdcPointToDevice({rect.xmax + 1, rect.ymax + 1});
    const DeviceRect device{low.x, low.y, high.x, high.y};
    WithBrush(dc, brush, background, [&] { DcRectangle(dc, device, parts); });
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
    const PlacedSymbol* cached = CachedPlacement(code, std::max(size, 1.0), rotationDegrees);
    if (cached == nullptr || cached->parts.empty())
        return 0;
    const DeviceRect& b = cached->bounds;
    const DeviceRect moved{b.xmin + pixel.x, b.ymin + pixel.y, b.xmax + pixel.x, b.ymax + pixel.y};
    if (!Meets(moved, DcClientRect(dc)))
        return 0;
    PlacedSymbol symbol = *cached;
    symbol.bounds = moved;
    for (PlacedSymbolPart& part : symbol.parts)
        for (std::vector<DevicePoint>& ring : part.rings)
            for (DevicePoint& p : ring)
                p = {p.x + pixel.x, p.y + pixel.y};
    SGrafFlushPolylines();
    const int painted = SymbolPaint(dc, symbol, colour);
    DcSetPen(dc, SGrafCurrentPen());
    DcSetBrush(dc, SGrafCurrentBrush());
    return painted;
}
