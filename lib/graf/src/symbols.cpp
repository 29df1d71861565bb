// Symbol outlines by code, their placement on the device and their painting.
#include "graf/symbols.h"

#include "platform/dc.h"
#include "platform/dcfine.h"
#include "symboltable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Finds a symbol's outline by its code, places it on the device as rings of rounded points, and
// paints those rings. SymbolPlace scales, turns and rounds an outline about a centre, and
// SymbolPaint needs only the resulting PlacedSymbol, so one placement can be painted again without
// the outline. A placement comes back without parts when its centre is out of range or its cell
// misses the visible rectangle.
constexpr int kCodeCount = 256;
constexpr double kDegree = 3.14159265358979323846 / 180.0;
// Placed coordinates stay well inside 32 bits so that the platform's arithmetic cannot overflow.
constexpr double kPlaceLimit = 1 << 28;

// Filled on the first call and kept, so a lookup is one index. It holds pointers into the storage
// of SymbolTable, which must therefore stay in place, and codes that have no outline stay null.
const std::array<const SymbolOutline*, kCodeCount>& ByCode()
{
    static const std::array<const SymbolOutline*, kCodeCount> table = [] {
        std::array<const SymbolOutline*, kCodeCount> t{};
        for (const SymbolOutline& o : SymbolTable())
            t[o.code] = &o;
        return t;
    }();
    return table;
}

// Maximum edges are exclusive: a rectangle ending at x 10 does not meet one that starts at x 10.
bool Meets(const DeviceRect& a, const DeviceRect& b)
{
    return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

} // namespace

const SymbolOutline* SymbolOutlineOf(int code)
{
    if (code < 0 || code >= kCodeCount)
        return nullptr;
    return ByCode()[static_cast<std::size_t>(code)];
}

const SymbolOutline* SymbolOutlineOrFallback(int code)
{
    // Tested here as well, because otherwise a code outside 0 to 255 would get the fallback
    // instead of null. A code in range still gives null when the fallback itself has no outline.
    if (code < 0 || code >= kCodeCount)
        return nullptr;
    const SymbolOutline* own = SymbolOutlineOf(code);
    return own != nullptr ? own : SymbolOutlineOf(kSymbolFallback);
}

PlacedSymbol SymbolPlace(const SymbolOutline& outline, double cx, double cy, double size,
                         double rotationDegrees, const DeviceRect& visible)
{
    PlacedSymbol placed;
    size = std::max(size, 1.0);
    // The turned cell lies within the circle through the cell's corners.
    const double reach = size * 0.7072 + 2;
    // Written as a negated test so that a NaN centre, for which each comparison is false, is
    // refused too. It comes before the casts below, which need values that fit 32 bits.
    if (!(std::fabs(cx) < kPlaceLimit && std::fabs(cy) < kPlaceLimit))
        return placed;
    // The added 1 makes the maximum edges exclusive, as Meets expects. With cx 10.5 and size 10,
    // reach is 9.072 and the cell runs from x 1 to 21.
    const DeviceRect cell{static_cast<std::int32_t>(std::floor(cx - reach)),
                          static_cast<std::int32_t>(std::floor(cy - reach)),
                          static_cast<std::int32_t>(std::ceil(cx + reach)) + 1,
                          static_cast<std::int32_t>(std::ceil(cy + reach)) + 1};
    if (!Meets(cell, visible))
        return placed;
    placed.bounds = cell;
    const double scale = size / kSymbolEm;
    // Only the fraction of the centre takes part in the rounding. With cx 100.5 and a turned
    // offset of 2.25 the point is 100 + floor(0.5 + 2.25 + 0.5) = 103, and with cx 101.5 it is
    // 104.
    const double wholeX = std::floor(cx), wholeY = std::floor(cy);
    const double partX = cx - wholeX, partY = cy - wholeY;
    const double c = std::cos(rotationDegrees * kDegree), s = std::sin(rotationDegrees * kDegree);
    for (const SymbolPart& part : outline.parts) {
        PlacedSymbolPart out;
        out.paint = part.paint;
        out.closed = part.closed;
        // A stroke keeps at least one unit of width however small the symbol gets.
        out.strokeWidth = part.paint == SymbolPaint::Stroke
                              ? std::max(1, static_cast<int>(std::lround(part.strokeWidth * scale)))
                              : 0;
        // The points of a part's rings lie one after another in a single list, and this is where
        // the current ring starts: sizes 4 and 3 start at 0 and 4.
        std::size_t at = 0;
        for (std::uint16_t n : part.ringSizes) {
            std::vector<DevicePoint> ring;
            ring.reserve(n);
            for (std::size_t i = 0; i < n && at + i < part.points.size(); ++i) {
                const SymbolVertex v = part.points[at + i];
                const double x = v.x * scale, y = v.y * scale;
                // Rounded about the centre's own pixel, so that moving the centre by whole units
                // moves every point by exactly as much.
                const DevicePoint p{
                    static_cast<std::int32_t>(wholeX + std::floor(partX + x * c - y * s + 0.5)),
                    static_cast<std::int32_t>(wholeY + std::floor(partY + x * s + y * c + 0.5))};
                // Small sizes round neighbouring vertices onto one point, and such repeats are
                // dropped. Only the previous point is compared, so the last may still equal the
                // first.
                if (ring.empty() || !(ring.back() == p))
                    ring.push_back(p);
            }
            at += n;
            out.rings.push_back(std::move(ring));
        }
        placed.parts.push_back(std::move(out));
    }
    return placed;
}

// Returns the number of parts painted. The brush and pen it sets stay set, so a caller that tracks
// them must restore them. When `fine` is true the rings must have been placed in the DC's fine
// units.
int SymbolPaint(DcHandle dc, const PlacedSymbol& symbol, Rgb colour, bool fine)
{
    if (!dc)
        return 0;
    int painted = 0;
    for (const PlacedSymbolPart& part : symbol.parts) {
        if (part.paint == SymbolPaint::Fill) {
            std::vector<std::vector<DevicePoint>> rings;
            // Fewer than three points enclose no area; a part left with no ring is skipped and not
            // counted.
            for (const auto& r : part.rings)
                if (r.size() >= 3)
                    rings.push_back(r);
            if (rings.empty())
                continue;
            DcSetBrush(dc, SolidBrush(colour));
            if (fine) {
                DcFinePolygons(dc, rings, ShapePartsMode::Fill);
            } else {
                const RegionHandle region = RegionFromPolygons(rings);
                if (!region)
                    continue;
                DcDrawRegion(dc, region, ShapePartsMode::Fill);
                // The region belongs to this loop and is released once it has been drawn.
                RegionDelete(region);
            }
            ++painted;
            continue;
        }
        for (const auto& r : part.rings) {
            if (r.empty())
                continue;
            std::vector<DevicePoint> line = r;
            if (part.closed)
                line.push_back(r.front());
            // A ring that collapsed to one point is doubled into a line of two equal points. A
            // closed ring already has its second point from the step above.
            if (line.size() == 1)
                line.push_back(line.front());
            DcSetPen(dc, Pen{PenStyle::Solid, colour, part.strokeWidth, RasterCode::Copy});
            if (fine)
                DcFinePolyline(dc, line);
            else
                DcPolyline(dc, line);
        }
        ++painted;
    }
    return painted;
}
