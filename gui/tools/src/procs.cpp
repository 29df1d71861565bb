// The tracking procedures of the tools' figures.
#include "tools/procs.h"

#include "display/prefs.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "graf/connect.h"
#include "graf/metrics.h"
#include "graf/primitives.h"
#include "graf/transform.h"
#include "qel/message.h"
#include "tools/distwnd.h"
#include "tools/framework.h"
#include "tools/radiusdlg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <messages/tools.h>
#include <numbers>

namespace {

// Multiplying by this turns degrees into radians, as for the circle points; dividing turns radians
// back into degrees for the angle in the title.
constexpr double kDegree = 0.017453292519943295;
/// How far a moved frame may leave the visible area, as a share of its own size.
constexpr double kMoveOverhang = 0.45;
/// The points of a page circle's quadrant (0 to 90 degrees in steps of 10).
constexpr int kQuadrantPoints = 10;
constexpr int kMapCirclePoints = 25;

/// The values all figures share.
struct Shared
{
    double hx = 1.0;
    double hy = 1.0;
    bool bottom = false, right = false, top = false, left = false;
    MapRect limits{};
};

Shared& K()
{
    static Shared shared;
    return shared;
}

std::int32_t Trunc(double v)
{
    return DblToInt32Saturated(v);
}

MapRect Normalised(MapPoint a, MapPoint b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The upper bound is raised to the lower one because std::clamp is undefined when its bounds are
// reversed. With xmin 10 and xmax 5, x becomes 10.
void ClampToVisible(MapPoint& p)
{
    const MapRect& v = SGrafCurrentExtent();
    p.x = std::clamp(p.x, v.xmin, std::max(v.xmin, v.xmax));
    p.y = std::clamp(p.y, v.ymin, std::max(v.ymin, v.ymax));
}

void Outline(const MapRect& r)
{
    SGrafPlainMoveTo(r.xmin, r.ymin);
    SGrafPlainLineTo(r.xmax, r.ymin);
    SGrafPlainLineTo(r.xmax, r.ymax);
    SGrafPlainLineTo(r.xmin, r.ymax);
    SGrafPlainLineTo(r.xmin, r.ymin);
}

/// The sides of a rectangle, each only when its side flag is set.
void SidedOutline(const MapRect& r)
{
    const Shared& k = K();
    const std::array<std::pair<MapPoint, MapPoint>, 4> sides{{{{r.xmin, r.ymin}, {r.xmax, r.ymin}},
                                                              {{r.xmax, r.ymin}, {r.xmax, r.ymax}},
                                                              {{r.xmax, r.ymax}, {r.xmin, r.ymax}},
                                                              {{r.xmin, r.ymax}, {r.xmin, r.ymin}}}};
    // The order must match that of sides above, since both arrays are read with the same index.
    const std::array<bool, 4> shown{k.bottom, k.right, k.top, k.left};
    for (std::size_t i = 0; i < sides.size(); ++i)
        if (shown[i])
            ToolDrawSegment(sides[i].first, sides[i].second);
}

// Marks the sides on which dragFrame2 differs from dragFrame, so that a side both frames share is
// not drawn a second time. On the page, frames with equal ymin but different xmax give bottom
// false and right true. Off the page each flag is taken from the opposite side. ToolProcRect and
// ToolProcMove call this at kTrackBegin, and only for kFigureSeveral; their drawing reads the
// flags under the same condition.
void SetSideFlags(const ToolState& s)
{
    Shared& k = K();
    const MapRect& f = s.dragFrame;
    const MapRect& h = s.dragFrame2;
    if (s.drawTarget == DrawTarget::Page) {
        k.bottom = h.ymin != f.ymin;
        k.right = h.xmax != f.xmax;
        k.top = h.ymax != f.ymax;
        k.left = h.xmin != f.xmin;
    } else {
        k.bottom = h.ymax != f.ymax;
        k.right = h.xmin != f.xmin;
        k.top = h.ymin != f.ymin;
        k.left = h.xmax != f.xmax;
    }
}

/// Runs a drawing in page coordinates (element 4) when the tools work on the map or features:
/// the point is converted there and back.
class PageSpace
{
public:
    // The original point is saved before the body overwrites the caller's variable. Code in the
    // scope must therefore read the point after this object is built, and any change it makes to
    // the point is lost at the end of the scope.
    PageSpace(const ToolState& s, MapPoint& point) : point_(point), saved_(point)
    {
        if (s.drawTarget == DrawTarget::Page)
            return;
        point = SGrafWindowToViewport(point);
        pushed_ = SGrafPushElement(kElemVirtualPage);
        SGrafSetCoordMode(kCoordWorld);
    }
    // Pops only what the constructor pushed, then sets world mode again for the element that is
    // current afterwards. The point is written back in either case, so the caller's state keeps
    // the tool's own coordinates.
    ~PageSpace()
    {
        if (pushed_) {
            SGrafPopElement(false);
            SGrafSetCoordMode(kCoordWorld);
        }
        point_ = saved_;
    }
    // A copy would pop the element a second time.
    PageSpace(const PageSpace&) = delete;
    PageSpace& operator=(const PageSpace&) = delete;

private:
    MapPoint& point_;
    MapPoint saved_;
    bool pushed_ = false;
};

// Does nothing without a page window. The event carries the address of a local copy of the text,
// which is gone once this function returns.
void ShowTitle(const std::string& text)
{
    if (const WindowHandle page = ToolPageWindow()) {
        std::string title = text;
        EventSend(page, FrameworkEvent::SetText, 0, EventParam(&title));
    }
}

/// The radius in the page window's title while the circle is dragged: on the map the ground
/// distance in the distance unit, on the page the page length in the page display unit.
void ToolShowRadius(const ToolState& s)
{
    const bool onMap = s.drawTarget != DrawTarget::Page;
    ShowTitle(MsgFormat(kMsgToolRadius, MapDistanceInUnit(s.radius, onMap), MapDistanceUnitName(onMap)));
}

void RestoreTitle()
{
    // The hook is optional and is skipped when the host has not set it.
    if (ToolGetHost().restoreTitle)
        ToolGetHost().restoreTitle();
}

// Stores the radius in the state, where ToolShowRadius and the circle dialog's caller find it,
// then draws 36 chords. The radius is measured in scaled units and multiplied back per axis, so
// unequal scales give an ellipse in coordinates. With both scales 1, an anchor at (0, 0) and a
// point at (30, 40), the radius is 50.
void DrawPageCircle(ToolState& s)
{
    s.radius = ToolScaledDistance(s.anchorPoint, s.movingPoint, s.scaleX, s.scaleY);
    const double rx = s.radius * s.scaleX, ry = s.radius * s.scaleY;
    // Only one quadrant is computed; the other three mirror these offsets by changing signs.
    std::array<MapPoint, kQuadrantPoints> offsets{};
    for (int i = 0; i < kQuadrantPoints; ++i) {
        const double a = i * 10 * kDegree;
        offsets[static_cast<std::size_t>(i)] = {Trunc(std::cos(a) * rx), Trunc(std::sin(a) * ry)};
    }
    const MapPoint c = s.centre;
    SGrafPlainMoveTo(c.x + offsets[0].x, c.y + offsets[0].y);
    for (int i = 1; i < kQuadrantPoints; ++i)
        SGrafPlainLineTo(c.x + offsets[static_cast<std::size_t>(i)].x,
                         c.y + offsets[static_cast<std::size_t>(i)].y);
    // The index runs down here and up in the next loop, so the angle keeps growing: 100 to 180,
    // then 190 to 270, then 280 to 360 degrees. Starting at the second or the last but one entry
    // avoids repeating the axis point the previous loop ended on, and the last loop closes the
    // circle at entry 0.
    for (int i = kQuadrantPoints - 2; i >= 0; --i)
        SGrafPlainLineTo(c.x - offsets[static_cast<std::size_t>(i)].x,
                         c.y + offsets[static_cast<std::size_t>(i)].y);
    for (int i = 1; i < kQuadrantPoints; ++i)
        SGrafPlainLineTo(c.x - offsets[static_cast<std::size_t>(i)].x,
                         c.y - offsets[static_cast<std::size_t>(i)].y);
    for (int i = kQuadrantPoints - 2; i >= 0; --i)
        SGrafPlainLineTo(c.x + offsets[static_cast<std::size_t>(i)].x,
                         c.y - offsets[static_cast<std::size_t>(i)].y);
}

/// The map's circle is measured on the ground (miles, great-circle where the projection has it)
/// and drawn part by part, since it may be split at longitude 180.
void DrawMapCircle(ToolState& s)
{
    s.radius = CrdDistance(s.centre, s.movingPoint);
    // Both scales take the radius itself here, unlike on the page, where they stay as they were
    // and only feed the calculation.
    s.scaleX = s.scaleY = s.radius;
    ShapeList circle;
    CrdCirclePolygon(s.centre, s.radius, kMapCirclePoints, circle);
    for (const ShapePart& part : ShapeParts(circle)) {
        if (part.points.empty())
            continue;
        // Starting at the last point closes the part without an extra segment at the end. The test
        // for an empty part must come first, since back() needs at least one point.
        SGrafPlainMoveTo(part.points.back().x, part.points.back().y);
        for (const MapPoint p : part.points)
            SGrafPlainLineTo(p.x, p.y);
    }
}

// The corners follow the perimeter, so joining neighbours and then the last with the first gives
// the outline. Another order would draw diagonals.
void Corners(const MapRect& r, std::array<MapPoint, 4>& out)
{
    out = {MapPoint{r.xmin, r.ymin}, MapPoint{r.xmax, r.ymin}, MapPoint{r.xmax, r.ymax},
           MapPoint{r.xmin, r.ymax}};
}

// Turns the corners one by one and joins them, because a turned frame is no longer parallel to the
// axes and cannot be held in a MapRect.
void TurnedOutline(const MapRect& r, const ToolMatrix& m)
{
    std::array<MapPoint, 4> c{};
    Corners(r, c);
    for (MapPoint& p : c)
        ToolTransformPoint(p, m);
    SGrafPlainMoveTo(c[3].x, c[3].y);
    for (const MapPoint& p : c)
        SGrafPlainLineTo(p.x, p.y);
}

} // namespace

void ToolDrawSegment(MapPoint from, MapPoint to)
{
    SGrafPlainMoveTo(from.x, from.y);
    SGrafPlainLineTo(to.x, to.y);
}

// The matrix is two rows of three: the factors for x and y, then the shift. Both old coordinates
// are read first, since the new y also depends on the old x.
void ToolTransformPoint(MapPoint& point, const ToolMatrix& m)
{
    const double x = point.x, y = point.y;
    point = {Trunc(m[0] * x + m[1] * y + m[2]), Trunc(m[3] * x + m[4] * y + m[5])};
}

// The shift terms keep c in place. For c = (10, 0) and a quarter turn the rows are (0, -1, 10) and
// (1, 0, -10), which takes (20, 0) to (10, 10). The angle is in radians.
ToolMatrix ToolRotationMatrix(MapPoint c, double a)
{
    const double cs = std::cos(a), sn = std::sin(a);
    return {cs, -sn, c.x * (1 - cs) + sn * c.y, sn, cs, c.y * (1 - cs) - sn * c.x};
}

// Each axis is divided by its own scale before the lengths are combined; a scale of 0 counts as 1
// to avoid dividing by zero. From (0, 0) to (30, 40) with scales of 10 the result is 5. The
// differences are taken in double, so distant points do not overflow.
double ToolScaledDistance(MapPoint p, MapPoint q, double dx, double dy)
{
    const double x = (double(q.x) - p.x) / (dx == 0.0 ? 1.0 : dx);
    const double y = (double(q.y) - p.y) / (dy == 0.0 ? 1.0 : dy);
    return std::sqrt(x * x + y * y);
}

// The direction from p to q in radians, counted from the positive x axis and lifted from atan2's
// signed range to 0 up to a full turn: straight along negative y gives 270 degrees, not -90.
// Coinciding points give 0.
double ToolAngleOf(MapPoint p, MapPoint q)
{
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    if (std::abs(dx) < 1e-7 && std::abs(dy) < 1e-7)
        return 0.0;
    double a = std::atan2(dy, dx);
    if (a < 0)
        a += 2 * std::numbers::pi;
    return a;
}

// Expects 0 to 360 and shows the upper half as negative: 270 becomes -90, while 180 stays 180.
double ToolShownAngle(double degrees)
{
    return degrees > 180.0 ? -(360.0 - degrees) : degrees;
}

// The base of the other procedures, which hand it the steps they do not treat themselves. A moved
// point is clamped in place through the reference, and the result is kProcNothing whether or not
// it changed. kTrackBegin must run before the first kTrackDraw, as it works out the marker's size
// for the current extent.
int ToolProcMarker(MapPoint& point, ToolState& s, int operation)
{
    Shared& k = K();
    switch (operation) {
    case kTrackMoved:
        ClampToVisible(point);
        return kProcNothing;
    case kTrackBegin: {
        ClampToVisible(s.movingPoint);
        const MapRect& v = SGrafCurrentExtent();
        std::array<std::int32_t, 2> widths{v.xmax - v.xmin, v.ymax - v.ymin};
        // The copy is converted in place while widths keeps the world lengths, since the marker's
        // size comes from the ratio of the two. Entry 0 is the width and entry 1 the height.
        std::array<std::int32_t, 2> devices = widths;
        // Lengths go through the VDC: world to VDC, then VDC to the device.
        SGrafCvtWidths(std::span(devices).first(1), 0, kCvtWorldToVdc);
        SGrafCvtWidths(std::span(devices).first(1), 0, kCvtVdcToDevice);
        SGrafCvtHeights(std::span(devices).last(1), 0, kCvtWorldToVdc);
        SGrafCvtHeights(std::span(devices).last(1), 0, kCvtVdcToDevice);
        // At least 1, because the size is a divisor below.
        const double size = std::max<double>(MapPrefs().markerSize, 1.0);
        // Turns the marker size into a half length in world units. A world width of 8000 on 800
        // device units with size 16 gives perMarker 100 and a result of 20. The floor of 1e-9
        // guards against a device length of 0, and the result is never below 1.
        const auto half = [size](double world, double device) {
            const double perMarker = std::max(device * 2.0 / size, 1e-9);
            return std::max(world / perMarker / 4.0, 1.0);
        };
        // A converted length may come out negative, so only its magnitude counts.
        k.hx = half(widths[0], std::abs(devices[0]));
        k.hy = half(widths[1], std::abs(devices[1]));
        return kProcDone;
    }
    case kTrackDraw: {
        SGrafSetRubberBandMode(true);
        const MapPoint m = s.movingPoint;
        const std::int16_t look = SGrafTrackLook();
        // Look 0 is a small cross with an open centre: with hx at 20 each horizontal arm runs from
        // 5 to 20 units away from the point. Look 1 is a pair of lines across the whole visible
        // extent. Any other look draws nothing but still reports kProcDone.
        if (look == 0) {
            const auto hx = Trunc(k.hx), hy = Trunc(k.hy), qx = Trunc(k.hx / 4), qy = Trunc(k.hy / 4);
            ToolDrawSegment({m.x, m.y - hy}, {m.x, m.y - qy});
            ToolDrawSegment({m.x, m.y + qy}, {m.x, m.y + hy});
            ToolDrawSegment({m.x - hx, m.y}, {m.x - qx, m.y});
            ToolDrawSegment({m.x + qx, m.y}, {m.x + hx, m.y});
        } else if (look == 1) {
            const MapRect& v = SGrafCurrentExtent();
            ToolDrawSegment({m.x, v.ymin}, {m.x, v.ymax});
            ToolDrawSegment({v.xmin, m.y}, {v.xmax, m.y});
        }
        return kProcDone;
    }
    default:
        return kProcNothing;
    }
}

int ToolProcLine(MapPoint& point, ToolState& s, int operation)
{
    if (operation == kTrackDraw) {
        SGrafSetRubberBandMode(true);
        ToolDrawSegment(s.movingPoint, s.anchorPoint);
        return kProcDone;
    }
    if (operation == kTrackMoved || operation == kTrackBegin || operation == kTrackEnd) {
        // Used for its effect on the point and the marker size only; its result is dropped and the
        // step counts as done.
        ToolProcMarker(point, s, operation);
        return kProcDone;
    }
    return kProcNothing;
}

int ToolProcRect(MapPoint& point, ToolState& s, int operation)
{
    switch (operation) {
    case kTrackDraw: {
        const MapPoint m = s.movingPoint;
        MapPoint a = s.anchorPoint;
        // The anchor is the centre of a symmetric rectangle, so the opposite corner is the moving
        // point mirrored in it: anchor (10, 10) and point (14, 13) give (6, 7). Doubling in
        // floating point avoids integer overflow.
        if ((s.figureFlags & kFigureSymmetric) != 0)
            a = {Trunc(2.0 * a.x - m.x), Trunc(2.0 * a.y - m.y)};
        SGrafSetRubberBandMode(true);
        // Compared in device units because corners that differ in world units can still fall on
        // the same column or row. The rectangle is then drawn as one segment instead of sides
        // lying on top of each other.
        std::array<std::int32_t, 4> device{a.x, a.y, m.x, m.y};
        SGrafCvtPoints(device, 0, kCvtWorldToDevice);
        const MapRect r = Normalised(a, m);
        if (device[0] == device[2] || device[1] == device[3]) {
            ToolDrawSegment(a, m);
        } else if (SGrafTrackLook() == 1) {
            // Only the two sides meeting at a are drawn. The other two run through m along the
            // full lines that ToolProcMarker adds below for this look.
            SGrafPlainMoveTo(a.x, m.y);
            SGrafPlainLineTo(a.x, a.y);
            SGrafPlainLineTo(m.x, a.y);
        } else if ((s.figureFlags & kFigureSeveral) == 0 ||
                   (K().bottom && K().right && K().top && K().left)) {
            Outline(r);
        } else {
            SidedOutline(r);
        }
        // With several figures the rectangle stands for dragFrame2, and dragFrame is drawn as it
        // would follow the same stretching. The frames are in page coordinates, so off the page
        // the target is converted first and the page element is pushed for the drawing.
        if ((s.figureFlags & kFigureSeveral) != 0) {
            MapRect f = s.dragFrame2;
            MapRect target = r;
            bool pushed = false;
            if (s.drawTarget != DrawTarget::Page) {
                const MapPoint lo = SGrafWindowToViewport({r.xmin, r.ymin});
                const MapPoint hi = SGrafWindowToViewport({r.xmax, r.ymax});
                target = Normalised(lo, hi);
                pushed = SGrafPushElement(kElemVirtualPage);
                SGrafSetCoordMode(kCoordWorld);
            }
            // A frame without width counts as 1 wide, which avoids dividing by zero; the next line
            // does the same for the height.
            const double sx = double(target.xmax - target.xmin) / std::max(1, f.xmax - f.xmin);
            const double sy = double(target.ymax - target.ymin) / std::max(1, f.ymax - f.ymin);
            // Scales and shifts so that f lands exactly on target. If f spans x 100 to 200 and
            // target 300 to 500, sx is 2 and the shift 100, so an edge of dragFrame at 120 goes to
            // 340.
            const ToolMatrix m2{sx, 0, target.xmin - sx * f.xmin, 0, sy, target.ymin - sy * f.ymin};
            MapPoint lo{s.dragFrame.xmin, s.dragFrame.ymin}, hi{s.dragFrame.xmax, s.dragFrame.ymax};
            ToolTransformPoint(lo, m2);
            ToolTransformPoint(hi, m2);
            Outline(Normalised(lo, hi));
            // The element must be popped before the marker is drawn, since the marker uses the
            // moving point in the tool's own coordinates.
            if (pushed) {
                SGrafPopElement(false);
                SGrafSetCoordMode(kCoordWorld);
            }
        }
        ToolProcMarker(point, s, kTrackDraw);
        return kProcDone;
    }
    case kTrackBegin:
        if ((s.figureFlags & kFigureSeveral) != 0)
            SetSideFlags(s);
        point = s.movingPoint;
        return ToolProcMarker(point, s, kTrackBegin);
    case kTrackMoved:
        // The locked coordinate is kept from the last position, so only movement along the free
        // axis counts as a change. These branches return before the clamping in ToolProcMarker,
        // and kFigureOnlyX wins if both flags are set.
        if ((s.figureFlags & kFigureOnlyX) != 0) {
            point.y = s.movingPoint.y;
            return point != s.movingPoint ? kProcChanged : kProcDone;
        }
        if ((s.figureFlags & kFigureOnlyY) != 0) {
            point.x = s.movingPoint.x;
            return point != s.movingPoint ? kProcChanged : kProcDone;
        }
        return ToolProcMarker(point, s, kTrackMoved);
    default:
        return ToolProcMarker(point, s, operation);
    }
}

// The centre is fixed at the anchor when the drag begins, and the radius is worked out again at
// each draw. circleTable stays true from the beginning until the dialog at the end has returned.
int ToolProcCircle(MapPoint& point, ToolState& s, int operation)
{
    switch (operation) {
    case kTrackBegin:
        s.circleTable = true;
        s.scaleX = s.scaleY = 1.0;
        s.radius = 0.0;
        s.centre = s.anchorPoint;
        return ToolProcMarker(point, s, kTrackBegin);
    case kTrackDraw:
        SGrafSetRubberBandMode(true);
        ToolDrawSegment(s.centre, s.movingPoint);
        if (s.drawTarget == DrawTarget::Page)
            DrawPageCircle(s);
        else
            DrawMapCircle(s);
        // Must follow the drawing, which is what updates s.radius.
        ToolShowRadius(s);
        return ToolProcMarker(point, s, kTrackDraw);
    case kTrackEnd:
        ToolCircleDialog(s);
        RestoreTitle();
        s.circleTable = false;
        return kProcDone;
    case kTrackMoved:
        return ToolProcMarker(point, s, kTrackMoved);
    default:
        return kProcNothing;
    }
}

int ToolProcMove(MapPoint& point, ToolState& s, int operation)
{
    Shared& k = K();
    switch (operation) {
    case kTrackBegin: {
        ToolProcMarker(point, s, kTrackBegin);
        MapRect& f = s.dragFrame;
        // A frame narrower than 3 units grows by one on each side, in the state itself: 100 to 101
        // becomes 99 to 102. This comes before SetSideFlags and the limits, so both use the
        // widened frame.
        if (f.xmax - f.xmin < 3) {
            --f.xmin;
            ++f.xmax;
        }
        if (f.ymax - f.ymin < 3) {
            --f.ymin;
            ++f.ymax;
        }
        if ((s.figureFlags & kFigureSeveral) != 0)
            SetSideFlags(s);
        const MapRect& v = SGrafCurrentExtent();
        const double w = double(f.xmax) - f.xmin, h = double(f.ymax) - f.ymin;
        // The limits apply to the moving point, not to the frame's edges. A visible x range of 0
        // to 1000 and a frame 200 wide allow the point from -90 to 1090.
        k.limits = {Trunc(v.xmin - kMoveOverhang * w), Trunc(v.ymin - kMoveOverhang * h),
                    Trunc(v.xmax + kMoveOverhang * w), Trunc(v.ymax + kMoveOverhang * h)};
        return kProcDone;
    }
    case kTrackMoved:
        point.x = std::clamp(point.x, k.limits.xmin, std::max(k.limits.xmin, k.limits.xmax));
        point.y = std::clamp(point.y, k.limits.ymin, std::max(k.limits.ymin, k.limits.ymax));
        return point != s.movingPoint ? kProcChanged : kProcDone;
    case kTrackDraw: {
        SGrafSetRubberBandMode(true);
        // Must be built before m is read, because it converts s.movingPoint in place.
        PageSpace space(s, s.movingPoint);
        const MapPoint m = s.movingPoint;
        const MapRect& f = s.dragFrame;
        // In a move the frames are offsets from the moving point, not positions, so the point is
        // added to each edge.
        const MapRect placed{m.x + f.xmin, m.y + f.ymin, m.x + f.xmax, m.y + f.ymax};
        Outline(placed);
        if ((s.figureFlags & kFigureSeveral) != 0) {
            const MapRect& h = s.dragFrame2;
            SidedOutline({m.x + h.xmin, m.y + h.ymin, m.x + h.xmax, m.y + h.ymax});
        }
        // A panned frame is marked by its two diagonals.
        if ((s.figureFlags & kFigurePan) != 0) {
            ToolDrawSegment({placed.xmin, placed.ymin}, {placed.xmax, placed.ymax});
            ToolDrawSegment({placed.xmax, placed.ymin}, {placed.xmin, placed.ymax});
        }
        return kProcDone;
    }
    case kTrackEnd:
        return kProcDone;
    default:
        return kProcNothing;
    }
}

int ToolProcRotate(MapPoint& point, ToolState& s, int operation)
{
    switch (operation) {
    case kTrackBegin:
        ToolProcMarker(point, s, kTrackBegin);
        if (s.singleText) {
            // The reference line for a single text runs from its centre to the middle of its right
            // edge, turned to the text's present angle. The centre is taken from the state and
            // must already be set.
            s.refPoint = {s.dragFrame2.xmax, s.centre.y};
            ToolTransformPoint(s.refPoint, ToolRotationMatrix(s.centre, s.textAngle));
        } else {
            s.refPoint = s.movingPoint;
            // The edges are added in double, as their sum may exceed 32 bits. For several figures
            // the centre is replaced below by that of dragFrame.
            s.centre = {Trunc((double(s.dragFrame2.xmin) + s.dragFrame2.xmax) / 2),
                        Trunc((double(s.dragFrame2.ymin) + s.dragFrame2.ymax) / 2)};
        }
        s.startAngle = 0.0;
        if (!s.singleText && (s.figureFlags & kFigureSeveral) != 0) {
            s.centre = {Trunc((double(s.dragFrame.xmin) + s.dragFrame.xmax) / 2),
                        Trunc((double(s.dragFrame.ymin) + s.dragFrame.ymax) / 2)};
            MapPoint press = s.movingPoint;
            if (s.drawTarget == DrawTarget::Map)
                press = SGrafWindowToViewport(press);
            // The direction of the press becomes the zero of the turn, so the frames do not jump
            // when the drag begins: pressed at 30 degrees and dragged to 75, they turn by 45. In
            // the other cases startAngle stays 0 and the frame turns to the pointer's own
            // direction.
            s.startAngle = ToolAngleOf(s.centre, press);
        }
        s.currentAngle = 0.0;
        return kProcDone;
    case kTrackDraw: {
        SGrafSetRubberBandMode(true);
        {
            PageSpace space(s, s.movingPoint);
            ToolDrawSegment(s.centre, s.movingPoint);
            s.currentAngle = ToolAngleOf(s.centre, s.movingPoint);
            const ToolMatrix m = ToolRotationMatrix(s.centre, s.currentAngle - s.startAngle);
            TurnedOutline(s.dragFrame2, m);
            if (!s.singleText && (s.figureFlags & kFigureSeveral) != 0)
                TurnedOutline(s.dragFrame, m);
            const bool ref = s.singleText || (s.figureFlags & kFigureSeveral) != 0;
            // Without a stored reference point the line is level, from the centre to the frame's
            // right edge, which is the direction of angle 0.
            ToolDrawSegment(s.centre, ref ? s.refPoint : MapPoint{s.dragFrame.xmax, s.centre.y});
        }
        double degrees = (s.currentAngle - s.startAngle - (s.singleText ? s.textAngle : 0.0)) / kDegree;
        // fmod keeps the sign of its first operand, so two full turns are added first. A start at
        // 350 and a current angle of 10 degrees give -340, then 380, and finally 20.
        degrees = std::fmod(degrees + 720.0, 360.0);
        ShowTitle(MsgFormat(kMsgToolAngle, ToolShownAngle(degrees)));
        return ToolProcMarker(point, s, kTrackDraw);
    }
    case kTrackEnd:
        if (s.singleText) {
            // During the drag startAngle was 0 and the text angle was subtracted only for the
            // title. Setting it here makes currentAngle minus startAngle the turn from the old
            // angle: a text at 30 degrees released at 75 gives 45.
            s.startAngle = s.textAngle;
            s.anchorPoint = s.centre;
        }
        RestoreTitle();
        return kProcDone;
    case kTrackMoved:
        return ToolProcMarker(point, s, kTrackMoved);
    default:
        return kProcNothing;
    }
}

// The pointer rotates or stretches depending on kFigureRotate. Kinds not listed give a null
// pointer, so the result must be tested before it is called.
ToolProcedure ToolProcedureOf(const ToolState& s)
{
    switch (s.procKind) {
    case ToolKind::Pointer:
        return (s.figureFlags & kFigureRotate) != 0 ? ToolProcRotate : ToolProcRect;
    case ToolKind::CircleSelect:
    case ToolKind::Circle:
        return ToolProcCircle;
    case ToolKind::ZoomIn:
    case ToolKind::ZoomOut:
    case ToolKind::Rectangle:
        return ToolProcRect;
    case ToolKind::PolygonSelect:
    case ToolKind::Distance:
    case ToolKind::Line:
    case ToolKind::Polyline:
    case ToolKind::Polygon:
        return ToolProcLine;
    default:
        return nullptr;
    }
}
