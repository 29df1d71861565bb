// The installed canvas and the linear canvas over a drawing context.
#include "graf/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Borrowed pointer: GrafSetCanvas hands back the one it replaces and deletes nothing, so a caller
// can put the old canvas back later.
GrafCanvas* g_canvas = nullptr;

/// A double as a 32-bit coordinate: rounded, and held inside the coordinate range so that far-off
/// values stay far off instead of wrapping.
std::int32_t ToCoord(double value)
{
    constexpr double kLow = kCoordMin;
    constexpr double kHigh = kCoordMax;
    if (!(value >= kLow)) // also NaN
        return kCoordMin;
    if (value > kHigh)
        return kCoordMax;
    return static_cast<std::int32_t>(std::lround(value));
}

// Device units per world unit, worked out in double so the differences cannot overflow 32 bits. A
// world of 0 to 1000 on a device of 0 to 500 gives 0.5; an empty world gives 1.0 instead of a
// division by zero.
double Scale(std::int32_t deviceLow, std::int32_t deviceHigh, std::int32_t worldLow, std::int32_t worldHigh)
{
    const double world = static_cast<double>(worldHigh) - worldLow;
    if (world == 0)
        return 1.0;
    return (static_cast<double>(deviceHigh) - deviceLow) / world;
}

} // namespace

bool GrafCanvas::ColourVisible(ColourValue colour) const
{
    return !ClrIsNone(colour);
}

Rgb GrafCanvas::ColourRgb(ColourValue colour) const
{
    return ClrToRgb(colour);
}

GrafDeviceCanvas::GrafDeviceCanvas(DcHandle dc, const MapRect& world, const MapRect& device)
    : dc_(dc), world_(world), device_(device)
{
    // Computes the scales from device_, which the initialiser list has already set.
    SetWorld(world);
}

void GrafDeviceCanvas::SetWorld(const MapRect& world)
{
    world_ = world;
    sx_ = Scale(device_.xmin, device_.xmax, world.xmin, world.xmax);
    sy_ = Scale(device_.ymin, device_.ymax, world.ymin, world.ymax);
}

MapPoint GrafDeviceCanvas::ToVdc(MapPoint point) const
{
    return {ToCoord(device_.xmin + (static_cast<double>(point.x) - world_.xmin) * sx_),
            ToCoord(device_.ymin + (static_cast<double>(point.y) - world_.ymin) * sy_)};
}

// Inverse of ToVdc. With world_.xmin 100, device_.xmin 10 and sx_ 0.5, device x 110 gives 300;
// both directions round, so a round trip need not return the exact point.
MapPoint GrafDeviceCanvas::FromVdc(MapPoint vdc) const
{
    return {ToCoord(world_.xmin + (static_cast<double>(vdc.x) - device_.xmin) / sx_),
            ToCoord(world_.ymin + (static_cast<double>(vdc.y) - device_.ymin) / sy_)};
}

std::optional<MapRect> GrafDeviceCanvas::VdcClip() const
{
    if (device_.xmax <= device_.xmin || device_.ymax <= device_.ymin)
        return std::nullopt;
    return device_;
}

double GrafDeviceCanvas::UnitsPerVdc(bool /*legend*/) const
{
    return 1.0 / sx_;
}

// Truncates toward zero: width 3 at a scale of 0.5 gives 1.
int GrafDeviceCanvas::PageWidthToVdc(int pageWidth) const
{
    return static_cast<int>(pageWidth * sx_);
}

GrafCanvas* GrafSetCanvas(GrafCanvas* canvas)
{
    GrafCanvas* previous = g_canvas;
    g_canvas = canvas;
    return previous;
}

GrafCanvas* GrafCurrentCanvas()
{
    return g_canvas;
}
