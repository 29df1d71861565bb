// The page view: which part of the page the window shows, at what scale, and the scroll area
// around it.
//
// The window's pixels are the graphics layer's VDC (element 0 maps them one to one); the page
// element (2) maps the visible part of the page, in page units, onto them. Scrolling moves that
// visible part over the scroll area and keeps the map image in step.
#include "display/pageview.h"

#include "display/image.h"
#include "display/prefs.h"
#include "display/views.h"
#include "geometry/numeric.h"
#include "graf/connect.h"
#include "graf/metrics.h"
#include "graf/transform.h"
#include "platform/window.h"
#include "workspace/modified.h"

#include <algorithm>
#include <cmath>

namespace {

struct PageViewState
{
    PageViewRecord record;
    MapRect area{};        // the scroll area, page units
    double sx = 1, sy = 1; // window units per page unit
    std::int32_t ww = 0, wh = 0;
};

PageViewState& State()
{
    static PageViewState state;
    return state;
}

std::int32_t Round(double v)
{
    return DblToInt32Clamped(v + 0.5, -2147483647, 2147483646);
}

/// Moves a rectangle by (dx, dy).
void Shift(MapRect& r, std::int64_t dx, std::int64_t dy)
{
    r = {MapSatAdd(r.xmin, dx), MapSatAdd(r.ymin, dy), MapSatAdd(r.xmax, dx), MapSatAdd(r.ymax, dy)};
}

/// Sets element 2 from the scroll position: the window shows the part of the scroll area at it.
void ApplyPosition()
{
    PageViewState& s = State();
    const PageScrollState& p = s.record.scroll;
    const auto xmin = static_cast<std::int32_t>(s.area.xmin + std::trunc(p.posX / s.sx));
    const auto ymax = static_cast<std::int32_t>(s.area.ymax - std::trunc(p.posY / s.sy));
    const MapRect visible{xmin, Round(ymax - (s.wh - 1) / s.sy), Round(xmin + (s.ww - 1) / s.sx), ymax};
    SGrafSetViewport(kElemDevice, {0, 0, s.ww - 1, s.wh - 1});
    SGrafSetWorldWindow(kElemDevice, {0, 0, s.ww - 1, s.wh - 1});
    SGrafSetViewport(kElemPageView, {0, 0, s.ww - 1, s.wh - 1});
    SGrafSetWorldWindow(kElemPageView, visible);
    SGrafSetCoordMode(SGrafGetCoordMode());
}

/// Shows the scroll state in the window's scroll bars.
void ShowScroll()
{
    const PageScrollState& p = State().record.scroll;
    WindowSetScroll(SGrafDefaultWindow(), WindowScroll{p.rangeX, p.rangeY, p.posX, p.posY});
}

MapRect MapFrameDevice()
{
    std::array<std::int32_t, 4> c{};
    const MapRect& vp = SGrafGetViewport(kElemMap);
    c = {vp.xmin, vp.ymin, vp.xmax, vp.ymax};
    SGrafCvtRects(c, kElemPageView, kCvtPageToVdc);
    return {std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]), std::max(c[1], c[3])};
}

} // namespace

PageViewRecord& PageView()
{
    return State().record;
}

void PageVirtualExtent(MapRect& out)
{
    out = SGrafGetWorldWindow(kElemVirtualPage);
    out.xmax = MapSatAdd(out.xmax, kPageVirtualMargin);
    out.ymin = MapSatSub(out.ymin, kPageVirtualMargin);
}

void PageFullExtent(MapRect& out)
{
    if (MapPrefs().wholeSheet != 0) {
        PageVirtualExtent(out);
        return;
    }
    out = SGrafGetWorldWindow(kElemFrame);
    const std::int64_t dx = (std::int64_t{out.xmax} - out.xmin) / 100;
    const std::int64_t dy = (std::int64_t{out.ymax} - out.ymin) / 100;
    out = {MapSatSub(out.xmin, dx), MapSatSub(out.ymin, dy), MapSatAdd(out.xmax, dx),
           MapSatAdd(out.ymax, dy)};
}

namespace {

/// Moves the scroll area f and the view r (rw by rh) so that they start at the virtual page v's
/// top left where the view is wider or taller than v, and the view lies in the area; then gives
/// the view its size again.
void PlaceInVirtualPage(MapRect& f, MapRect& r, const MapRect& v, double rw, double rh)
{
    const double vw = double(v.xmax) - v.xmin, vh = double(v.ymax) - v.ymin;
    if (rw > vw) {
        if (f.xmin > v.xmin)
            Shift(f, std::int64_t{v.xmin} - f.xmin, 0);
        if (f.xmax < v.xmax)
            Shift(f, std::int64_t{v.xmax} - f.xmax, 0);
        if (r.xmin > v.xmin)
            Shift(r, std::int64_t{v.xmin} - r.xmin, 0);
    }
    if (rh > vh) {
        if (f.ymax < v.ymax)
            Shift(f, 0, std::int64_t{v.ymax} - f.ymax);
        if (f.ymin > v.ymin)
            Shift(f, 0, std::int64_t{v.ymin} - f.ymin);
        if (r.ymax < v.ymax)
            Shift(r, 0, std::int64_t{v.ymax} - r.ymax);
    }
    if (f.xmin < v.xmin)
        Shift(f, std::int64_t{v.xmin} - f.xmin, 0);
    if (f.ymax > v.ymax)
        Shift(f, 0, std::int64_t{v.ymax} - f.ymax);
    if (r.xmin < f.xmin)
        Shift(r, std::int64_t{f.xmin} - r.xmin, 0);
    if (r.ymax > f.ymax)
        Shift(r, 0, std::int64_t{f.ymax} - r.ymax);
    r.xmax = Round(r.xmin + rw);
    r.ymin = Round(r.ymax - rh);
}

/// Cuts the scroll area f (szw by szh) to the virtual page v on the right, left and bottom.
void CutToVirtualPage(MapRect& f, const MapRect& v, double& szw, double& szh)
{
    if (f.xmax > v.xmax) {
        szw -= double(f.xmax) - v.xmax;
        f.xmax = v.xmax;
    }
    if (f.xmin < v.xmin) {
        szw -= double(v.xmin) - f.xmin;
        f.xmin = v.xmin;
    }
    if (f.ymin < v.ymin) {
        szh -= double(v.ymin) - f.ymin;
        f.ymin = v.ymin;
    }
}

/// Gives the view r the window's shape k (height over width), at least one unit wide, and takes
/// the page's whole width or height where it comes within 2 % of it; the scroll area f (szw by
/// szh) grows to hold the view. The view's size goes to rw and rh.
void ShapeView(MapRect& r, MapRect& f, double k, double& szw, double& szh, double& rw, double& rh)
{
    constexpr double kSnapToPage = 1.02;
    rw = std::max(1.0, double(r.xmax) - r.xmin);
    rh = std::trunc(rw * k);
    const double s1 = szw / rw, s2 = szh / std::max(1.0, rh);
    if (s1 > 1.0 && s1 < kSnapToPage) {
        rw = szw;
        rh = std::trunc(rw * k);
    } else if (s2 > 1.0 && s2 < kSnapToPage) {
        rh = szh;
        rw = std::trunc(rh / k);
    }
    r.xmax = Round(r.xmin + rw);
    r.ymax = Round(r.ymin + rh);
    if (rw > szw) {
        szw = rw;
        f.xmax = Round(f.xmin + rw);
    }
    if (rh > szh) {
        szh = rh;
        f.ymin = Round(f.ymax - rh);
    }
}

/// The scroll bars' state for the range and the view's position in it: a range within two units
/// of the window's is taken as the window's, and a position past a range the window holds is 0.
PageScrollState ScrollState(std::int32_t nx, std::int32_t ny, std::int32_t posx, std::int32_t posy,
                            std::int32_t ww, std::int32_t wh)
{
    constexpr std::int32_t kRangeSlack = 2;
    if (nx - ww >= 1 && nx - ww <= kRangeSlack) {
        nx = ww;
        posx = 0;
    }
    if (ny - wh >= 0 && ny - wh <= kRangeSlack) {
        ny = wh - 1;
        posy = 0;
    }
    if (posy < 0)
        posy = std::min(0, ny - wh + 1);
    if (wh >= ny && posy > 0)
        posy = 0;
    if (ww >= nx && posx > 0)
        posx = 0;
    return {nx, ny, posx, posy};
}

} // namespace

int MapSetPageView(MapRect& r)
{
    PageViewState& s = State();
    const WindowHandle window = SGrafDefaultWindow();
    if (!WindowExists(window))
        return 1;
    const DeviceRect client = WindowClientRect(window);
    const std::int32_t ww = client.Width(), wh = client.Height();
    if (ww <= 0 || wh <= 0)
        return 1;
    s.record.updating = true;
    MapRect f;
    PageFullExtent(f);
    const MapRect f0 = f;
    MapRect v;
    PageVirtualExtent(v);
    double szw = double(f.xmax) - f.xmin, szh = double(f.ymax) - f.ymin;
    double rw = 0, rh = 0;
    ShapeView(r, f, double(wh) / ww, szw, szh, rw, rh);
    PlaceInVirtualPage(f, r, v, rw, rh);
    CutToVirtualPage(f, v, szw, szh);
    const double sx = ww / rw, sy = wh / std::max(1.0, rh);
    const std::int32_t nx = Round(szw * sx), ny = Round(szh * sy);
    if (nx < 2 || nx > kPageScrollRangeMax || ny < 2 || ny > kPageScrollRangeMax) {
        s.record.updating = false;
        return 1;
    }
    s.area = f;
    s.sx = sx;
    s.sy = sy;
    s.ww = ww;
    s.wh = wh;
    s.record.scroll = ScrollState(nx, ny, Round((double(r.xmin) - f.xmin) * sx),
                                  Round((double(f.ymax) - r.ymax) * sy), ww, wh);
    ApplyPosition();
    ShowScroll();
    s.record.pageRect = {Round((double(f0.xmin) - f.xmin) * sx), Round((double(f.ymax) - f0.ymax) * sy),
                         Round((double(f0.xmax) - f.xmin) * sx), Round((double(f.ymax) - f0.ymin) * sy)};
    s.record.clientRect = {client.xmin, client.ymin, client.xmax, client.ymax};
    s.record.updating = false;
    return 0;
}

void PageScrollTo(std::int32_t posX, std::int32_t posY)
{
    PageViewState& s = State();
    PageScrollState& p = s.record.scroll;
    const std::int32_t x = std::clamp(posX, 0, std::max(0, p.rangeX - s.ww));
    const std::int32_t y = std::clamp(posY, 0, std::max(0, p.rangeY - s.wh));
    if (x == p.posX && y == p.posY) {
        ShowScroll();
        return;
    }
    const MapRect before = MapFrameDevice();
    p.posX = x;
    p.posY = y;
    ApplyPosition();
    ShowScroll();
    const MapRect after = MapFrameDevice();
    MapShiftImage(after.xmin - before.xmin, after.ymin - before.ymin);
    const MapRect client{0, 0, s.ww, s.wh};
    if (after.xmin != before.xmin)
        MapScrollImage(client, true);
    if (after.ymin != before.ymin)
        MapScrollImage(client, false);
    WindowInvalidateAll(SGrafDefaultWindow());
}

void PageScrollBy(MapPoint from, MapPoint to)
{
    const PageViewState& s = State();
    const auto dx = static_cast<std::int32_t>(std::trunc((double(to.x) - from.x) * s.sx));
    const auto dy = static_cast<std::int32_t>(std::trunc((double(to.y) - from.y) * s.sy));
    PageScrollTo(s.record.scroll.posX - dx, s.record.scroll.posY + dy);
    WksSetModified();
}

void PageCentreOn(MapPoint point)
{
    const MapRect& visible = SGrafGetWorldWindow(kElemPageView);
    const MapPoint centre{static_cast<std::int32_t>((std::int64_t{visible.xmin} + visible.xmax) / 2),
                          static_cast<std::int32_t>((std::int64_t{visible.ymin} + visible.ymax) / 2)};
    PageScrollBy(point, centre);
}
