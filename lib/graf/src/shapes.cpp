// Shapes: closed shapes with the current attributes, rectangles by four corners (possibly
// turned) with rounded corners and shadows, the extent a drawn shape covers, the pen position of
// styled lines, and dot-density fills.
#include "graf/shapes.h"

#include "graf/connect.h"
#include "graf/fill.h"
#include "graf/lines.h"
#include "graf/primitives.h"
#include "graf/transform.h"
#include "intmath.h"
#include "platform/dcfine.h"
#include "state.h"
#include "surface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCornerSteps = 16;
constexpr int kCornerPoints = 31;
constexpr std::int32_t kInset = 7071;
constexpr std::int32_t kBulge = 2929;
constexpr std::int32_t kScale = 10000;
constexpr std::int32_t kShearLimit = 5;

/// (cos, sin) x 10000 for 0, 3, ..., 45 degrees.
constexpr std::array<std::array<std::int32_t, 2>, kCornerSteps> kArc{{{10000, 0},
                                                                      {9986, 523},
                                                                      {9945, 1045},
                                                                      {9877, 1564},
                                                                      {9781, 2079},
                                                                      {9659, 2588},
                                                                      {9511, 3090},
                                                                      {9336, 3584},
                                                                      {9135, 4067},
                                                                      {8910, 4540},
                                                                      {8660, 5000},
                                                                      {8387, 5446},
                                                                      {8090, 5878},
                                                                      {7771, 6293},
                                                                      {7431, 6691},
                                                                      {7071, 7071}}};

bool SimpleLine()
{
    return SGrafSimpleLineActive();
}

ShapeList ListOf(std::span<const MapPoint> points)
{
    ShapeList list;
    list.cells.reserve(points.size() + 1);
    list.cells.push_back({1, static_cast<std::int32_t>(points.size())});
    list.cells.insert(list.cells.end(), points.begin(), points.end());
    return list;
}

void Grow(MapRect& r, MapPoint p)
{
    r.xmin = std::min(r.xmin, p.x);
    r.ymin = std::min(r.ymin, p.y);
    r.xmax = std::max(r.xmax, p.x);
    r.ymax = std::max(r.ymax, p.y);
}

bool MapElementWorld()
{
    return SGrafGetCoordMode() == kCoordWorld && SGrafCurrentElement() == kElemMap;
}

/// A bar between two corners in the current coordinate mode, painted with the current fill (the
/// shadow's colour while a shadow is drawn), not the connection's last brush.
void ShadowBar(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    const MapPoint a = GrafToVdc({x1, y1}), b = GrafToVdc({x2, y2});
    SGrafFillVdcRect({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
}

/// Two bars that draw the visible part of a plain rectangle's shadow.
void DrawShadowBars(const std::array<MapPoint, 4>& s, std::int32_t dx, std::int32_t dy)
{
    const int index = 2 * (dx > 0 ? 1 : 0) + (dy > 0 ? 1 : 0);
    auto minus = [](MapPoint p, std::int32_t x, std::int32_t y) { return MapPoint{p.x - x, p.y - y}; };
    MapPoint a1{}, a2{}, b1{}, b2{};
    switch (index) {
    case 0:
        a1 = minus(s[0], 0, dy), a2 = minus(s[1], dx, 0), b1 = s[0], b2 = minus(s[3], 0, dy);
        break;
    case 1:
        a1 = s[0], a2 = minus(s[1], dx, dy), b1 = minus(s[1], 0, dy), b2 = s[2];
        break;
    case 2:
        a1 = minus(s[3], dx, dy), a2 = s[2], b1 = s[0], b2 = minus(s[3], 0, dy);
        break;
    default:
        a1 = minus(s[3], dx, 0), a2 = minus(s[2], 0, dy), b1 = minus(s[1], 0, dy), b2 = s[2];
        break;
    }
    ShadowBar(a1.x, a1.y, a2.x, a2.y);
    ShadowBar(b1.x, b1.y, b2.x, b2.y);
}

/// The slant of a rectangle whose top edge is shifted to the right of its bottom edge.
struct Shear
{
    std::int64_t shift = 0; // 0: upright
    std::int64_t bottom = 0, height = 0;
};

/// Moves the top corners of a slanted rectangle above the bottom ones, so that its rounded outline
/// can be built upright, and gives the slant to put back. A shift of up to kShearLimit units is
/// left as it is.
Shear Unshear(std::array<MapPoint, kRoundRectPoints>& k)
{
    const std::int64_t shift = std::max(std::int64_t{k[2].x} - k[3].x, std::int64_t{k[1].x} - k[0].x);
    const std::int64_t height = std::int64_t{k[2].y} - k[3].y;
    if (shift <= kShearLimit || height == 0)
        return {};
    k[2].x = k[3].x;
    k[1].x = k[0].x;
    return {shift, k[3].y, height};
}

/// Slants the points back: each moves right by its height above the bottom edge times the shift
/// over the rectangle's height, so the upright top corners land on the slanted ones.
void Reshear(std::span<MapPoint> points, const Shear& shear)
{
    if (shear.shift == 0)
        return;
    for (MapPoint& p : points)
        p.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            p.x + (std::int64_t{p.y} - shear.bottom) * shear.shift / shear.height, kCoordMin, kCoordMax));
}

} // namespace

void SGrafMoveTo(MapPoint p)
{
    Graf().shape.pen = p;
}

int SGrafLineTo(MapPoint p)
{
    const MapPoint from = Graf().shape.pen;
    const MapPoint points[2] = {from, p};
    SGrafStyledOutline(ListOf(points), true);
    Graf().shape.pen = p;
    return 0;
}

void SGrafLine(MapPoint from, MapPoint to)
{
    SGrafMoveTo(from);
    SGrafLineTo(to);
}

MapPoint SGrafPenPosition()
{
    return Graf().shape.pen;
}

int SGrafStyledLines(const ShapeList& list, bool close)
{
    SGrafStyledOutline(list, !close);
    return 0;
}

MapRect SGrafShapeBounds(const ShapeList& list)
{
    MapRect r = kEmptyRect;
    for (const ShapePart& part : ShapeParts(list))
        for (const MapPoint& p : part.points)
            Grow(r, p);
    return r;
}

int SGrafDrawShape(const ShapeList& list, const MapRect* bounds)
{
    const bool simple = SimpleLine();
    int filled = 0;
    if (SGrafFillOn()) {
        const MapRect b = bounds != nullptr ? *bounds : SGrafShapeBounds(list);
        const bool previous = SGrafSetFillFrames(simple);
        filled = SGrafFillShape(list, b, FillMode::Current);
        SGrafSetFillFrames(previous);
    }
    if (SGrafOutlineOn() && (!simple || filled <= 0))
        SGrafStyledLines(list, true);
    return 0;
}

int SGrafDrawRect(const RectCorners& corners)
{
    return SGrafRectShape(corners, nullptr);
}

void SGrafRotatePoints(std::span<MapPoint> points, double angle, MapPoint pivot)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double ox = (1 - c) * pivot.x + s * pivot.y + 0.5;
    const double oy = (1 - c) * pivot.y - s * pivot.x + 0.5;
    for (MapPoint& p : points) {
        const double x = p.x, y = p.y;
        p = {GrafTrunc(c * x - s * y + ox), GrafTrunc(s * x + c * y + oy)};
    }
}

void SGrafRotatePoints(ShapeList& list, double angle, MapPoint pivot)
{
    std::vector<ShapePart> parts = ShapeParts(list);
    for (const ShapePart& part : parts) {
        const std::size_t first = part.header + 1;
        SGrafRotatePoints(std::span<MapPoint>(list.cells.data() + first, part.points.size()), angle, pivot);
    }
}

std::array<MapPoint, kRoundRectPoints> SGrafRoundRectPoints(const RectCorners& k, const RectAttr& rect,
                                                            bool withinBox, bool mapElement)
{
    // 64-bit products: a percentage times a wide rectangle does not overflow.
    std::int64_t rx = std::int64_t{rect.radiusX} * (std::int64_t{k[2].x} - k[1].x) / 100;
    std::int64_t ry = std::int64_t{rect.radiusY} * (std::int64_t{k[2].y} - k[3].y) / 100;
    if (rect.sameRadius != 0)
        rx = ry = std::min(rx, ry);
    const std::int64_t dx = withinBox ? rx : rx * kInset / kScale;
    const std::int64_t dy = withinBox ? ry : ry * kInset / kScale;
    struct Corner
    {
        std::int64_t cx, cy;
        int sx1, sy1, sx2, sy2; // signs of the two halves' offsets
        bool firstSin;          // the first half runs (sin, cos), the second (cos, sin)
    };
    const Corner corners[4] = {
        {k[0].x + dx, k[0].y + dy, -1, -1, -1, -1, true},
        {k[1].x + dx, k[1].y - dy, -1, 1, -1, 1, false},
        {k[2].x - dx, k[2].y - dy, 1, 1, 1, 1, true},
        {k[3].x - dx, k[3].y + dy, 1, -1, 1, -1, false},
    };
    std::array<MapPoint, kRoundRectPoints> out{};
    std::size_t n = 0;
    auto point = [&](const Corner& c, std::int32_t fx, std::int32_t fy, int sx, int sy) {
        if (mapElement) {
            out[n++] = {GrafTrunc(double(c.cx) + sx * double(rx) * fx / 10000.0),
                        GrafTrunc(double(c.cy) + sy * double(ry) * fy / 10000.0)};
        } else {
            out[n++] = {static_cast<std::int32_t>(c.cx + sx * (rx * fx / kScale)),
                        static_cast<std::int32_t>(c.cy + sy * (ry * fy / kScale))};
        }
    };
    for (const Corner& c : corners) {
        for (int i = 0; i < kCornerSteps; ++i) {
            const auto [co, si] = kArc[i];
            if (c.firstSin)
                point(c, si, co, c.sx1, c.sy1);
            else
                point(c, co, si, c.sx1, c.sy1);
        }
        for (int i = kCornerSteps - 2; i >= 0; --i) {
            const auto [co, si] = kArc[i];
            if (c.firstSin)
                point(c, co, si, c.sx2, c.sy2);
            else
                point(c, si, co, c.sx2, c.sy2);
        }
    }
    static_assert(4 * kCornerPoints == kRoundRectPoints);
    return out;
}

namespace {

/// The points of a rectangle's outline: four corners, or a rounded rectangle's kRoundRectPoints.
using RectWork = std::array<MapPoint, kRoundRectPoints>;

/// Draws an upright rectangle with no rounding or shadow: through the shape path where page
/// coordinates, an element's world coordinates or a styled outline need it, else straight as a
/// VDC rectangle, filled with the current fill and outlined with the connection's pen.
void DrawPlainRect(const RectWork& work)
{
    const CoordMode mode = SGrafGetCoordMode();
    const bool viaShape = mode == kCoordPage || (SGrafCurrentElement() != kElemNone && mode != kCoordVdc) ||
                          (SGrafOutlineOn() && !SimpleLine());
    if (viaShape) {
        const bool previous = SGrafSetFillRectangle(true);
        SGrafDrawShape(ListOf(std::span(work.data(), 4)), nullptr);
        SGrafSetFillRectangle(previous);
        return;
    }
    if (!SGrafHasDC())
        return;
    SmallRect r{static_cast<std::int16_t>(std::min(work[0].x, work[2].x)),
                static_cast<std::int16_t>(std::min(work[0].y, work[2].y)),
                static_cast<std::int16_t>(std::max(work[0].x, work[2].x)),
                static_cast<std::int16_t>(std::max(work[0].y, work[2].y))};
    SGrafGrowByDCMargins(r);
    // The fill paints with the current fill's brush: the connection's brush is whatever was
    // painted last, which left a plain VDC rectangle (the page's clear) in another colour.
    if (SGrafFillOn())
        SGrafFillVdcRect({r.xmin, r.ymin, r.xmax, r.ymax});
    if (SGrafOutlineOn())
        DcFineRectangle(SGrafGetDC(), GrafInFineUnits(SGrafVdcRectToDevice(r)), ShapePartsMode::Outline);
}

/// The offset of an upright rectangle's shadow: the style's, or in a map element's world
/// coordinates a tenth of the shorter side in the style's directions. A shadow longer than a
/// quarter of the rectangle's side is cut to a quarter.
MapPoint ShadowOffset(const ShadowAttr& style, std::int64_t width, std::int64_t height)
{
    constexpr std::int64_t kWorldShadowPart = 10;    // a map element's shadow: a tenth of the shorter side
    constexpr std::int32_t kTinyWorldShadow = 100;   // ... or this where the tenth is nothing
    constexpr std::int64_t kShadowMostPart = 4;      // no shadow longer than a quarter of the side
    constexpr std::int64_t kUnlimitedQuotient = 999; // no offset: no limit
    std::int32_t dx = style.dx, dy = style.dy;
    if (MapElementWorld()) {
        const std::int64_t m = std::min(std::llabs(width), std::llabs(height)) / kWorldShadowPart;
        dx = m == 0 ? kTinyWorldShadow : static_cast<std::int32_t>(style.dx < 0 ? -m : m);
        dy = m == 0 ? -kTinyWorldShadow : static_cast<std::int32_t>(style.dy < 0 ? -m : m);
    }
    const std::int64_t qx = dx == 0 ? kUnlimitedQuotient : width / std::abs(dx);
    const std::int64_t qy = dy == 0 ? kUnlimitedQuotient : height / std::abs(dy);
    if (qx < kShadowMostPart || qy < kShadowMostPart) {
        const auto limit = static_cast<std::int16_t>(qy < kShadowMostPart ? height / kShadowMostPart
                                                                          : width / kShadowMostPart);
        dx = dx < 0 ? -std::abs(limit) : std::abs(limit);
        dy = dy < 0 ? -std::abs(limit) : std::abs(limit);
    }
    return {dx, dy};
}

/// Keeps a rectangle and its shadow within the rectangle's box: moves the outline's points away
/// from the shadow, each quarter of the outline (one side's corner) on its own.
void ShiftWithinBox(std::span<MapPoint> outline, std::int32_t dx, std::int32_t dy)
{
    const std::size_t quarter = std::max<std::size_t>(outline.size() / 4, 1);
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const std::size_t q = i / quarter;
        MapPoint& p = outline[i];
        if (((q == 0 || q == 1) && dx <= 0) || ((q == 2 || q == 3) && dx > 0))
            p.x -= dx;
        if (((q == 0 || q == 3) && dy <= 0) || ((q == 1 || q == 2) && dy > 0))
            p.y -= dy;
    }
}

/// Where a rectangle is drawn: turned back by theta about the pivot once built upright.
struct RectPlace
{
    bool rotated = false;
    double theta = 0;
    MapPoint pivot;
};

/// Draws the shadow of an upright outline at the offset, turned as the rectangle is, or grows the
/// extent by it when there is one. A plain rectangle's shadow is two bars beside it.
void DrawRectShadow(std::span<const MapPoint> outline, MapPoint offset, const RectPlace& place, bool rounded,
                    MapRect* extent)
{
    if (extent == nullptr)
        SGrafShadowAttrsBegin();
    RectWork shade{};
    for (std::size_t i = 0; i < outline.size(); ++i)
        shade[i] = {outline[i].x + offset.x, outline[i].y + offset.y};
    const std::span<MapPoint> shadow(shade.data(), outline.size());
    if (place.rotated)
        SGrafRotatePoints(shadow, place.theta, place.pivot);
    if (extent != nullptr) {
        for (const MapPoint& p : shadow)
            Grow(*extent, p);
        return;
    }
    if (!place.rotated && !rounded)
        DrawShadowBars({shade[0], shade[1], shade[2], shade[3]}, offset.x, offset.y);
    else
        SGrafDrawShape(ListOf(shadow), nullptr);
    SGrafShadowAttrsEnd();
}

} // namespace

int SGrafRectShape(const RectCorners& corners, MapRect* extent)
{
    RectWork work{};
    std::size_t count = 4;
    std::copy(corners.begin(), corners.end(), work.begin());
    if (extent != nullptr)
        *extent = kEmptyRect;
    // Upright test: turn the rectangle upright about its first corner.
    RectPlace place{work[3].y != work[0].y, 0, work[0]};
    if (place.rotated) {
        place.theta = std::atan2(double(work[3].y) - work[0].y, double(work[3].x) - work[0].x);
        SGrafRotatePoints(std::span(work.data(), 4), -place.theta, place.pivot);
        work[3].y = work[0].y;
        work[2].y = work[1].y;
    }
    const std::int64_t width = std::int64_t{work[3].x} - work[0].x;
    const std::int64_t height = std::int64_t{work[1].y} - work[0].y;
    const bool rounded = SGrafRoundedOn(), shadow = SGrafShadowOn();
    if (!place.rotated && !rounded && !shadow && extent == nullptr) {
        DrawPlainRect(work);
        return 0;
    }
    const GraphicAttr& attr = SGrafCurrentAttr();
    if (rounded) {
        const Shear shear = MapElementWorld() ? Shear{} : Unshear(work);
        const RectCorners upright{work[0], work[1], work[2], work[3]};
        const auto outline = SGrafRoundRectPoints(upright, attr.rect, (attr.drawFlags & kDrawWithinBox) != 0,
                                                  SGrafCurrentElement() == kElemMap);
        std::copy(outline.begin(), outline.end(), work.begin());
        count = outline.size();
        Reshear(std::span(work.data(), count), shear);
    }
    const std::span<MapPoint> outline(work.data(), count);
    if (shadow && SGrafShadowValid()) {
        const MapPoint offset = ShadowOffset(attr.shadow, width, height);
        if ((attr.drawFlags & kDrawWithinBox) != 0)
            ShiftWithinBox(outline, offset.x, offset.y);
        DrawRectShadow(outline, offset, place, rounded, extent);
    }
    if (place.rotated)
        SGrafRotatePoints(outline, place.theta, place.pivot);
    if (extent != nullptr) {
        for (const MapPoint& p : outline)
            Grow(*extent, p);
        return 0;
    }
    SGrafDrawShape(ListOf(outline), nullptr);
    return 0;
}

std::int32_t SGrafShapeExtent(int kind, MapRect& extent, const MapRect* box, const ShapeList* list,
                              const GraphicAttr* attr)
{
    const GraphicAttr& a = attr != nullptr ? *attr : SGrafCurrentAttr();
    const MapRect base = box != nullptr ? *box : (list != nullptr ? SGrafShapeBounds(*list) : kEmptyRect);
    std::int64_t left = 0, right = 0, bottom = 0, top = 0;
    if (kind == kShapeKindRect || kind == kShapeKindText) {
        if ((a.drawFlags & kDrawShadow) != 0) {
            (a.shadow.dx > 0 ? right : left) += std::abs(a.shadow.dx);
            (a.shadow.dy > 0 ? top : bottom) += std::abs(a.shadow.dy);
        }
        if ((a.drawFlags & kDrawRounded) != 0) {
            std::int64_t rx =
                std::int64_t{a.rect.radiusX} * (std::int64_t{base.xmax} - base.xmin) / 100 * kBulge / kScale;
            std::int64_t ry =
                std::int64_t{a.rect.radiusY} * (std::int64_t{base.ymax} - base.ymin) / 100 * kBulge / kScale;
            if (a.rect.sameRadius != 0)
                rx = ry = std::min(rx, ry);
            left += rx;
            right += rx;
            bottom += ry;
            top += ry;
        }
    }
    if (kind == kShapeKindSymbol) {
        std::int32_t s[1] = {a.symbol.size};
        SGrafCvtWidths(s, 0, kCvtPageToWorld);
        left += s[0];
        right += s[0];
        bottom += s[0];
        top += s[0];
    } else {
        std::int32_t w[1] = {a.line.width};
        SGrafCvtWidths(w, kElemPageView, kCvtPageToVdc);
        if (w[0] == 0)
            w[0] = 1;
        w[0] *= 5;
        SGrafCvtWidths(w, 0, kCvtVdcToWorld);
        const std::int32_t grow = w[0] < 2 ? 1 : w[0] / 2;
        left += grow;
        right += grow;
        bottom += grow;
        top += grow;
    }
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, kCoordMin, kCoordMax));
    };
    extent = {clamp(base.xmin - left), clamp(base.ymin - bottom), clamp(base.xmax + right),
              clamp(base.ymax + top)};
    return static_cast<std::int32_t>(top);
}

int SGrafDotDensityFill(const ShapeList& list, const MapRect* bounds, std::int32_t count,
                        ColourValue background)
{
    const SymbolAttr& symbol = SGrafCurrentAttr().symbol;
    SGrafSetDotFill(DotFillSpec{symbol.colour, background, symbol.number, symbol.size,
                                static_cast<std::uint32_t>(std::max<std::int32_t>(count, 0))});
    const MapRect b = bounds != nullptr ? *bounds : SGrafShapeBounds(list);
    const bool simple = SimpleLine();
    const bool previous = SGrafSetFillFrames(simple);
    SGrafFillShape(list, b, FillMode::Dots);
    SGrafSetFillFrames(previous);
    if (SGrafOutlineOn() && !simple)
        SGrafStyledLines(list, true);
    return SGrafDotFillActive() ? 1 : 0;
}
