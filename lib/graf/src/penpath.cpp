// The pen path.
#include "penpath.h"

#include "graf/canvas.h"
#include "platform/dc.h"

#include <vector>

namespace {

// Limits the memory of a long path, which is then painted in pieces.
constexpr std::size_t kPathFlushPoints = 4096;

struct PenPath
{
    GrafPen pen;
    std::vector<DevicePoint> points;
};

PenPath g_path;

// Changes only the type; the coordinates pass through unscaled.
DevicePoint Device(MapPoint p)
{
    return {p.x, p.y};
}

} // namespace

// The points are dropped even when nothing can be painted, so a path never carries over to another
// canvas after a flush.
void GrafPenFlush()
{
    GrafCanvas* canvas = GrafCurrentCanvas();
    if (canvas != nullptr && canvas->Dc() && g_path.points.size() >= 2) {
        DcSetPen(canvas->Dc(), Pen{PenStyle::Solid, g_path.pen.colour, g_path.pen.width, RasterCode::Copy});
        DcPolyline(canvas->Dc(), g_path.points);
    }
    g_path.points.clear();
}

void GrafPenSet(const GrafPen& pen)
{
    // Must come before the new pen is stored, since the flush paints with the stored one.
    GrafPenFlush();
    g_path.pen = pen;
    if (g_path.pen.width < 1)
        g_path.pen.width = 1;
}

const GrafPen& GrafPenCurrent()
{
    return g_path.pen;
}

void GrafPenMoveTo(MapPoint vdc)
{
    if (!g_path.points.empty() && g_path.points.back() == Device(vdc))
        return;
    GrafPenFlush();
    g_path.points.push_back(Device(vdc));
}

void GrafPenLineTo(MapPoint vdc)
{
    // Without a move before it, the first point only starts the path.
    if (g_path.points.empty()) {
        g_path.points.push_back(Device(vdc));
        return;
    }
    if (g_path.points.back() == Device(vdc))
        return;
    g_path.points.push_back(Device(vdc));
    if (g_path.points.size() >= kPathFlushPoints) {
        // Copied because the flush empties the vector; as the first point of the next piece it
        // leaves no gap.
        const DevicePoint last = g_path.points.back();
        GrafPenFlush();
        g_path.points.push_back(last);
    }
}

void GrafPenFillPolygon(std::span<const MapPoint> vdc, Rgb colour)
{
    GrafCanvas* canvas = GrafCurrentCanvas();
    if (canvas == nullptr || !canvas->Dc() || vdc.size() < 3)
        return;
    // Lines drawn earlier are painted first, so that the polygon lies over them.
    GrafPenFlush();
    std::vector<DevicePoint> ring;
    for (MapPoint p : vdc)
        ring.push_back(Device(p));
    const RegionHandle region = RegionFromPolygon(ring);
    if (!region)
        return;
    DcSetBrush(canvas->Dc(), SolidBrush(colour));
    DcDrawRegion(canvas->Dc(), region, ShapeParts::Fill);
    RegionDelete(region);
}
