// Map views and zoom history (see views.h).
//
// Widths, heights and centres are computed in 64 bits or doubles and saturated into the 32-bit
// coordinate range, so a view zoomed far out never wraps.
#include "display/views.h"

#include "db/database.h"
#include "db/selextent.h"
#include "display/image.h"
#include "display/layers.h"
#include "display/page.h"
#include "display/pageview.h"
#include "display/redraw.h"
#include "display/scale.h"
#include "geometry/coordsys.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "graf/connect.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/views.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "workspace/modified.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

/// Layers whose extent makes the home extent: every visible drawable layer.
constexpr std::uint16_t kExtentMask = 1007;
constexpr int kCirclePoints = 20;
/// The home extent is widened by this fraction of its size on each side.
constexpr std::int32_t kHomeMarginDivisor = 40;
// Indexed by view number, so the order must match that of the records in ViewState.
constexpr std::array<PageElementId, kViewCount> kViewElements{kElemMap, kElemPageView, kElemInset1,
                                                              kElemInset1 + 1, kElemInset1 + 2};
constexpr ErrorCode kErrSelectionUnreadable{45776};

// The zoom functions change the work copy, not the stored records. MapSelectWindow loads it and
// MapStoreWindow writes it back; a change not stored is lost when a view is next selected.
struct ViewState
{
    std::array<MapWindowRecord, kViewCount> records{};
    MapWindowRecord work;
    MapWindowIndex current = kViewMap;
};

ViewState& State()
{
    static ViewState state;
    return state;
}

std::int32_t Sat(double v)
{
    // NaN has no place in the ordering that a clamp relies on, so it is given a fixed result.
    if (std::isnan(v))
        return 0;
    return DblToInt32Clamped(v, kCoordMin, kCoordMax);
}

bool IsPage()
{
    return SGrafCurrentElement() == kElemPageView;
}

/// Re-applies the coordinate mode so the current transform follows a changed window.
void Refresh()
{
    SGrafSetCoordMode(SGrafGetCoordMode());
}

/// The element pushed and the view selected for a scope.
class ViewScope
{
public:
    // The element is pushed before the refresh, so that the transform is rebuilt for the new
    // element.
    explicit ViewScope(MapWindowIndex view) : pushed_(SGrafPushElement(MapViewElement(view)))
    {
        MapSelectWindow(view);
        Refresh();
    }
    // The element is popped only if the push succeeded, or another scope's element would go. The
    // work record is not stored here and the view stays selected, so a caller that wants to keep a
    // change calls MapStoreWindow itself.
    ~ViewScope()
    {
        if (pushed_)
            SGrafPopElement(false);
        Refresh();
    }
    // A copy would pop the same element a second time.
    ViewScope(const ViewScope&) = delete;
    ViewScope& operator=(const ViewScope&) = delete;

private:
    bool pushed_;
};

/// An element pushed for a scope without selecting a view.
class ElementScope
{
public:
    explicit ElementScope(PageElementId id) : pushed_(SGrafPushElement(id)) { Refresh(); }
    ~ElementScope()
    {
        if (pushed_)
            SGrafPopElement(false);
        Refresh();
    }
    ElementScope(const ElementScope&) = delete;
    ElementScope& operator=(const ElementScope&) = delete;

private:
    bool pushed_;
};

/// cos of the home extent's mean latitude for latitude / longitude maps in world mode; else 1.
double LatitudeFactor()
{
    if (SGrafGetCoordMode() != kCoordWorld || IsPage() || MapProjection().kind != ProjectionKind::LatLon)
        return 1.0;
    // The latitudes come from the work record's home, so that must be set before a fit is to
    // follow the right latitude.
    const MapRect& home = State().work.home;
    MapPoint a, b;
    CrdMapToGeo(MapProjection(), {home.xmin, home.ymin}, a);
    CrdMapToGeo(MapProjection(), {home.xmax, home.ymax}, b);
    // Dividing by 2,000,000 takes the mean of the two and turns millionths of a degree into
    // degrees: 40,000,000 and 50,000,000 give 45.
    const double phi = (double(a.y) + double(b.y)) / 2'000'000.0;
    const double c = std::cos(phi * kDegreesToRadians);
    // WidenX divides by this factor, so it is kept above zero even at a pole.
    return c > 1e-9 ? c : 1e-9;
}

/// The window's height / width ratio for the current element.
double WindowRatio()
{
    // The page view takes its shape from the window's client area, the other elements from their
    // viewport. Each path falls back on 1.0 instead of zero, because callers divide by the ratio.
    if (IsPage()) {
        const WindowHandle window = SGrafDefaultWindow();
        if (!WindowExists(window))
            return 1.0;
        const DeviceRect r = WindowClientRect(window);
        return r.Width() > 0 && r.Height() > 0 ? double(r.Height()) / r.Width() : 1.0;
    }
    const MapRect& vp = SGrafGetViewport(SGrafCurrentElement());
    // The viewport's edges both belong to it, hence the added 1: 0 to 199 across and 0 to 99 up
    // give 100 / 200 = 0.5.
    const double ratio = (double(vp.ymax) - vp.ymin + 1) / std::max(1.0, double(vp.xmax) - vp.xmin + 1);
    return ratio > 0 ? ratio : 1.0;
}

// Expects w already multiplied by the cosine. The width needed is h / a, half of what is missing
// goes on each side, and dividing by the cosine turns it back into map units. With h 100, a 0.5, w
// 100 and a cosine of 1, each side moves out by 50.
void WidenX(MapRect& rect, double h, double a, double w, double cosine)
{
    const double d = (h / a - w) / 2 / cosine;
    rect.xmin = MapSatSub(rect.xmin, std::int64_t(std::trunc(d)));
    rect.xmax = MapSatAdd(rect.xmax, std::int64_t(std::trunc(d)));
}

// A negative d shrinks the height, which happens when MapFitExtent keeps the width of a rectangle
// that is too tall.
void GrowY(MapRect& rect, double d)
{
    rect.ymin = MapSatSub(rect.ymin, std::int64_t(std::trunc(d)));
    rect.ymax = MapSatAdd(rect.ymax, std::int64_t(std::trunc(d)));
}

/// The current element's visible area in its world (for the page: the window in page units).
MapRect VisibleArea()
{
    MapRect r;
    if (IsPage()) {
        const MapRect& w = SGrafGetWorldWindow(kElemPageView);
        return w;
    }
    // If the element's visible rectangle cannot be had, its whole world window stands in for it.
    if (!SGrafElementWorldRect(SGrafCurrentElement(), r))
        r = SGrafGetWorldWindow(SGrafCurrentElement());
    return r;
}

void InvalidateWhole()
{
    MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
}

void InvalidateMapAndScaleBar()
{
    MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
    if (PageElementAt(kPageScaleBar).present != 0)
        MapInvalidate(kElemScaleBar, std::nullopt, 0);
}

/// The map's invalidation after a change: the whole window over a stale image, else the map.
void InvalidateMapView()
{
    if (MapImageStale() != 0)
        InvalidateWhole();
    else
        InvalidateMapAndScaleBar();
}

void RequestRedraw()
{
    MapRequestRedraw(true);
    MapSetRedrawFlags(kMapRedrawResume);
}

bool SinglePoint(const MapRect& r)
{
    return r.xmin == r.xmax && r.ymin == r.ymax;
}

double PointRadius()
{
    return MapProjection().kind == ProjectionKind::Units ? kPointZoomRadiusUnits : kPointZoomRadiusMiles;
}

// Whole-number division means that a side under 40 units gets no margin, while one of 4000 units
// gains 100 at each end. Both margins are worked out before the rectangle is changed.
void WidenByFortieth(MapRect& r)
{
    const std::int64_t dx = (std::int64_t{r.xmax} - r.xmin) / kHomeMarginDivisor;
    const std::int64_t dy = (std::int64_t{r.ymax} - r.ymin) / kHomeMarginDivisor;
    r = {MapSatSub(r.xmin, dx), MapSatSub(r.ymin, dy), MapSatAdd(r.xmax, dx), MapSatAdd(r.ymax, dy)};
}

/// The bounding rectangle of the selected features of the visible layers: 1 when there are any, 0
/// when none, -1 when a selected feature cannot be read.
std::int32_t SelectedExtent(MapRect& out)
{
    out = kEmptyRect;
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr || db->flags == nullptr)
        return 0;
    const std::int32_t n = DbSelectionExtent(*db, out);
    return n < 0 ? -1 : n;
}

// Starts the view afresh with an empty history and the map's home. The map's record must already
// hold that home, so callers run MapFullExtent first. The result still has to be stored.
void ApplyHome(MapWindowIndex view)
{
    MapSelectWindow(view);
    State().work = MapWindowRecord{};
    State().work.home = State().records[kViewMap].home;
}

} // namespace

// The second operand is 64 bits wide so that a difference of two coordinates can be passed in
// without overflow before the sum is clamped.
std::int32_t MapSatAdd(std::int32_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, kCoordMin, kCoordMax));
}

std::int32_t MapSatSub(std::int32_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} - b, kCoordMin, kCoordMax));
}

// An index out of range gives kElemNone, which the zoom functions use to refuse a bad view before
// they touch any state.
PageElementId MapViewElement(MapWindowIndex view)
{
    if (view < 0 || view >= kViewCount)
        return kElemNone;
    return kViewElements[static_cast<std::size_t>(view)];
}

// Replaces the work copy, so changes to the previous view must be stored first. A bad index leaves
// the selection as it was.
void MapSelectWindow(MapWindowIndex view)
{
    ViewState& s = State();
    if (view < 0 || view >= kViewCount)
        return;
    s.current = view;
    s.work = s.records[static_cast<std::size_t>(view)];
}

void MapStoreWindow(MapWindowIndex view)
{
    if (view >= 0 && view < kViewCount)
        State().records[static_cast<std::size_t>(view)] = State().work;
}

// Reads the stored record, so changes still in the work copy do not show here. The index is
// clamped, so a bad one gives the nearest view's record.
const MapWindowRecord& MapWindowAt(MapWindowIndex view)
{
    return State().records[static_cast<std::size_t>(std::clamp<int>(view, 0, kViewCount - 1))];
}

void MapViewsReset()
{
    State() = ViewState{};
}

// Records what is visible now, so a zoom that can be undone must call this before it sets the new
// extent. Equal indices mean an empty history, so one slot stays unused. In a ring of 4 starting
// at 0 and 0, three pushes give newest 3; the fourth wraps newest to 0 and moves oldest to 1,
// dropping the oldest entry.
void MapZoomPush()
{
    MapWindowRecord& w = State().work;
    w.newest = static_cast<std::int16_t>((w.newest + 1) % kZoomRingSize);
    if (w.newest == w.oldest)
        w.oldest = static_cast<std::int16_t>((w.oldest + 1) % kZoomRingSize);
    w.ring[static_cast<std::size_t>(w.newest)] = VisibleArea();
}

// Applies an extent to the current element and returns 1 on success and 0 on failure, unlike
// MapZoomTo, where 0 is success. The page goes through MapSetPageView, whose result is turned
// round to match. The view record is not stored here.
int MapSetViewExtent(MapRect rect, bool fit)
{
    if (fit)
        MapFitAspect(WindowRatio(), rect);
    const PageElementId element = SGrafCurrentElement();
    if (element == kElemPageView)
        return MapSetPageView(rect) == 0 ? 1 : 0;
    SGrafSetWorldWindow(element, rect);
    Refresh();
    MapScaleChanged(element);
    return 1;
}

// Grows one side to match the ratio and shrinks neither. With a ratio of 0.5, a cosine of 1 and a
// rectangle of 100 by 100, r is 0.5, so the width becomes 200 and xmin moves left by 50.
void MapFitAspect(double ratio, MapRect& rect)
{
    double w = double(rect.xmax) - rect.xmin;
    double h = double(rect.ymax) - rect.ymin;
    // An empty side is given a size, since the height is divided by just below and a zero width
    // would make r zero.
    if (w == 0) {
        w = 10;
        rect.xmin = MapSatSub(rect.xmin, 9);
    }
    if (h == 0) {
        h = 10;
        rect.ymin = MapSatSub(rect.ymin, 9);
    }
    double r = ratio * (w * LatitudeFactor()) / h;
    // Written as a negated test so that NaN is caught as well.
    if (!(r > 0))
        r = 1;
    if (r > 1) {
        const double grown = h * r;
        rect.ymin = MapSatSub(rect.ymin, std::int64_t(std::trunc((grown - h) / 2 + 0.5)));
        h = grown;
    } else {
        const double grown = w / r;
        rect.xmin = MapSatSub(rect.xmin, std::int64_t(std::trunc((grown - w) / 2 + 0.5)));
        w = grown;
    }
    // The upper edges are rebuilt from the lower ones and the rounded sizes, so if a lower edge
    // was clamped the size is kept by moving the upper edge further.
    rect.xmax = Sat(double(rect.xmin) + std::trunc(w + 0.5));
    rect.ymax = Sat(double(rect.ymin) + std::trunc(h + 0.5));
}

// With fitHeight the width is fixed and the height follows it, growing or shrinking, which is what
// a zoom to a given scale needs. Without it the rectangle only grows, so its content stays in
// view.
void MapFitExtent(MapRect& rect, bool fitHeight)
{
    const double a = WindowRatio();
    const double cosine = LatitudeFactor();
    const double w = (double(rect.xmax) - rect.xmin) * cosine;
    const double h = double(rect.ymax) - rect.ymin;
    // No width, or taller than the ratio while the width may grow: widen; else grow the height.
    if (!(w > 0) || (!fitHeight && std::abs(h / w) > a))
        WidenX(rect, h, a, w, cosine);
    else
        GrowY(rect, (a * w - h) / 2);
}

// Unlike MapFitExtent, a rectangle with no width or no height collapses to its centre point.
// MapZoomOutTo recognises that by equal x edges and leaves the view alone.
void MapFitRect(MapRect& rect)
{
    const double a = WindowRatio();
    const double cosine = LatitudeFactor();
    const double w = (double(rect.xmax) - rect.xmin) * cosine;
    const double h = double(rect.ymax) - rect.ymin;
    if (!(w > 0) || !(h > 0)) {
        const auto cx = static_cast<std::int32_t>(rect.xmin + (std::int64_t{rect.xmax} - rect.xmin) / 2);
        const auto cy = static_cast<std::int32_t>(rect.ymin + (std::int64_t{rect.ymax} - rect.ymin) / 2);
        rect = {cx, cy, cx, cy};
    } else if (std::abs(h / w) > a) {
        WidenX(rect, h, a, w, cosine);
    } else {
        GrowY(rect, (a * w - h) / 2);
    }
}

// Returns 1 when the rectangle is wide enough and 0 when not. The limit is a quarter of the device
// width: an extent of 800 device units needs at least 200 map units. It reads the current
// transform, so the element must already be pushed. The page has no limit.
int MapCheckMinWidth(const MapRect& rect)
{
    if (IsPage())
        return 1;
    const std::int64_t width = std::int64_t{rect.xmax} - rect.xmin;
    const std::int64_t quarter = SGrafCurrentTransform().deviceExtentX / 4;
    return width < 0 || width < quarter ? 0 : 1;
}

void MapFullExtent()
{
    ViewState& s = State();
    if (IsPage()) {
        PageFullExtent(s.work.home);
        return;
    }
    MapRect extent = kEmptyRect;
    MapDatabase* db = DbCurrentDatabase();
    // The extent is used only if its edges are in order, as a lookup that succeeds without finding
    // anything need not give a real rectangle.
    const bool found = db != nullptr && db->layers != nullptr &&
                       LyrGetExtentByMask(*db, kExtentMask, extent) >= 0 && extent.xmin <= extent.xmax &&
                       extent.ymin <= extent.ymax;
    if (!found) {
        extent = kDefaultHomeExtent;
    } else if (SinglePoint(extent)) {
        const MapPoint centre{extent.xmin, extent.ymin};
        // A single point has no size to widen, so a circle around it sets the extent. If that
        // fails, one unit on each side still gives a rectangle with an area.
        if (MapCirclePolygon(PointRadius(), centre, extent) < 0)
            extent = {centre.x - 1, centre.y - 1, centre.x + 1, centre.y + 1};
    } else {
        WidenByFortieth(extent);
    }
    s.work.home = extent;
    // The map's home goes straight into its stored record as well, because the insets take theirs
    // from there. This holds even when the caller does not store the work copy.
    s.records[kViewMap].home = extent;
}

// Pushing the map element keeps MapFullExtent off its page branch. The work copy is reset and not
// stored, so the map's record changes only in its home.
void MapComputeFullExtent()
{
    ElementScope scope(kElemMap);
    State().work = MapWindowRecord{};
    MapFullExtent();
}

// Gives the bounding rectangle of the circle, not the circle itself. If no polygon can be made it
// returns -1 and leaves the rectangle untouched.
int MapCirclePolygon(double radius, MapPoint centre, MapRect& rect)
{
    ShapeList shape;
    if (CrdCirclePolygon(centre, radius, kCirclePoints, shape) < 0 || shape.cells.size() < 2)
        return -1;
    rect = kEmptyRect;
    for (const ShapePart& part : ShapeParts(shape))
        for (const MapPoint& p : part.points)
            rect = {std::min(rect.xmin, p.x), std::min(rect.ymin, p.y), std::max(rect.xmax, p.x),
                    std::max(rect.ymax, p.y)};
    return rect.xmin <= rect.xmax ? 0 : -1;
}

// Makes the rectangle fill the view. The width is checked before anything changes, so a refused
// zoom adds no history. The previous extent is pushed before the new one is set, and the record is
// stored only once that has succeeded.
int MapZoomTo(MapRect rect, MapWindowIndex view)
{
    if (MapViewElement(view) == kElemNone)
        return -1;
    {
        ViewScope scope(view);
        if (MapCheckMinWidth(rect) == 0)
            return -1;
        if (view == kViewMap)
            InvalidateMapView();
        else
            InvalidateWhole();
        MapFitExtent(rect, false);
        MapZoomPush();
        if (MapSetViewExtent(rect, true) == 0)
            return -1;
        MapStoreWindow(view);
    }
    // This runs after the scope has ended, so the previous element is current again when the new
    // picture is requested.
    if (view == kViewMap) {
        InvalidateMapAndScaleBar();
        RequestRedraw();
    } else {
        InvalidateWhole();
    }
    return 0;
}

// Shrinks what is now visible into the rectangle. If 0 to 100 is visible and the rectangle is 25
// to 75, the scale is 2 and each margin of 25 becomes 50, so the new extent is -50 to 150 and the
// old view fills its middle half.
int MapZoomOutTo(MapRect rect, MapWindowIndex view)
{
    if (MapViewElement(view) == kElemNone)
        return -1;
    {
        ViewScope scope(view);
        MapFitRect(rect);
        const MapRect v = VisibleArea();
        // An empty rectangle gives no scale and would divide by zero below, so the call ends with
        // nothing changed.
        if (rect.xmin == rect.xmax)
            return 0;
        const double vw = double(v.xmax) - v.xmin, vh = double(v.ymax) - v.ymin;
        double s = vw / (double(rect.xmax) - rect.xmin);
        auto compute = [&](double k) {
            return MapRect{MapSatSub(v.xmin, std::int64_t(std::trunc((double(rect.xmin) - v.xmin) * k))),
                           MapSatSub(v.ymin, std::int64_t(std::trunc((double(rect.ymin) - v.ymin) * k))),
                           MapSatAdd(v.xmax, std::int64_t(std::trunc((double(v.xmax) - rect.xmax) * k))),
                           MapSatAdd(v.ymax, std::int64_t(std::trunc((double(v.ymax) - rect.ymax) * k)))};
        };
        MapRect n = compute(s);
        const double s2 = std::min(vw / std::max(1.0, double(n.xmax) - n.xmin),
                                   vh / std::max(1.0, double(n.ymax) - n.ymin));
        if (s2 >= s) {
            s = s2;
            n = compute(s);
        }
        if (MapCheckMinWidth(n) == 0)
            return -1;
        MapZoomPush();
        if (MapSetViewExtent(n, true) == 0)
            return -1;
        MapStoreWindow(view);
    }
    if (view == kViewPage) {
        InvalidateWhole();
    } else {
        InvalidateMapView();
        RequestRedraw();
    }
    return 0;
}

// Builds a rectangle around the point with the visible size divided by the factor. With 1000 units
// visible and a factor of 2 it is 500 wide: zooming in shows just that, zooming out fits the old
// view into it and shows 2000.
int MapZoomByFactor(MapPoint point, double factor, MapWindowIndex view, bool in)
{
    const PageElementId element = MapViewElement(view);
    if (element == kElemNone)
        return -1;
    MapRect v;
    {
        ElementScope scope(element);
        // Taken by value, since it is used after the scope has restored the other element.
        v = VisibleArea();
    }
    // Keeps the divisor within its limits before it is used below.
    factor = std::clamp(factor, kZoomFactorMin, kZoomFactorMax);
    const std::int64_t hx = std::int64_t(std::trunc((double(v.xmax) - v.xmin) / factor + 0.5)) / 2;
    const std::int64_t hy = std::int64_t(std::trunc((double(v.ymax) - v.ymin) / factor + 0.5)) / 2;
    const MapRect r{MapSatSub(point.x, hx), MapSatSub(point.y, hy), MapSatAdd(point.x, hx),
                    MapSatAdd(point.y, hy)};
    return in ? MapZoomTo(r, view) : MapZoomOutTo(r, view);
}

// Works on the current element and the work copy, so the caller opens a ViewScope and stores the
// record. MapFullExtent must come before the extent is set, as it fills in the home.
int MapZoomFull()
{
    MapZoomPush();
    MapFullExtent();
    MapSetViewExtent(State().work.home, true);
    MapInvalidateView();
    return kViewCmdDone;
}

int MapZoomBack()
{
    MapWindowRecord& w = State().work;
    // With no history left, going back shows the home extent, and repeated calls stay there.
    if (w.newest == w.oldest) {
        MapSetViewExtent(w.home, true);
    } else {
        MapSetViewExtent(w.ring[static_cast<std::size_t>(w.newest)], true);
        // Adding the ring size less one steps back without going below zero: in a ring of 4, index
        // 0 goes to 3. The extent left behind is not pushed, so there is no way forward again.
        w.newest = static_cast<std::int16_t>((w.newest + kZoomRingSize - 1) % kZoomRingSize);
    }
    MapInvalidateView();
    return kViewCmdDone;
}

// An unreadable selection is reported as an error and returns 0, while an empty one only shows a
// message and counts as done.
int MapZoomSelection()
{
    MapRect r;
    const std::int32_t n = SelectedExtent(r);
    if (n < 0) {
        ErrSet(kErrSelectionUnreadable);
        ErrFlush();
        return 0;
    }
    if (n == 0) {
        ErrShowText(MsgText(kMsgNoSelectionToZoom));
        return kViewCmdDone;
    }
    // A fraction of a single point's size is zero, so a circle of fixed radius gives the view its
    // width.
    if (SinglePoint(r)) {
        MapZoomCircle(PointRadius(), {r.xmin, r.ymin});
        return kViewCmdDone;
    }
    WidenByFortieth(r);
    MapZoomPush();
    MapFitExtent(r, false);
    MapSetViewExtent(r, true);
    MapInvalidateView();
    return kViewCmdDone;
}

// Works out the extent MapZoomSelection would aim at, without changing the view. Returns 1 with
// the result set, 0 when nothing is selected or the circle around a point is too narrow, and -1 on
// failure. The output is written only with 1.
int MapSelectionViewExtent(MapRect& out)
{
    MapRect r;
    const std::int32_t n = SelectedExtent(r);
    if (n <= 0)
        return n < 0 ? -1 : 0;
    if (SinglePoint(r)) {
        if (MapCirclePolygon(PointRadius(), {r.xmin, r.ymin}, r) < 0)
            return -1;
        MapFitExtent(r, false);
        if (MapCheckMinWidth(r) == 0)
            return 0;
    } else {
        WidenByFortieth(r);
        MapFitExtent(r, false);
    }
    out = r;
    return 1;
}

// Returns 1 when the view changed, 0 when the circle is too small for the view, and a negative
// value on failure. The push follows the checks, so a refused zoom leaves the history alone.
int MapZoomCircle(double radius, MapPoint centre)
{
    MapRect r;
    const int made = MapCirclePolygon(radius, centre, r);
    if (made < 0)
        return made;
    MapFitExtent(r, false);
    if (MapCheckMinWidth(r) == 0)
        return 0;
    MapZoomPush();
    if (MapSetViewExtent(r, true) == 0)
        return -1;
    MapInvalidateView();
    return 1;
}

// Finds half the width, h, that shows the wanted scale across the view, then lets the height
// follow. Like MapZoomFull it acts on the current element and leaves storing to the caller.
int MapZoomScaleAt(MapPoint centre, double denominator, double unitsPerMetre)
{
    std::int64_t h = 0;
    if (IsPage()) {
        const WindowHandle window = SGrafDefaultWindow();
        if (!WindowExists(window))
            return -1;
        // The window's width in thousandths of an inch.
        const double width =
            WindowClientRect(window).Width() * 1000.0 / std::max(1, DcGetCaps({}).dotsPerInchX);
        // A window 960 pixels wide at 96 per inch is 10,000 thousandths, so a denominator of 1
        // gives h = 5000.
        h = std::int64_t(std::trunc(denominator * width / 2));
    } else {
        const MapRect& vp = SGrafGetViewport(SGrafCurrentElement());
        double f = CrdScaleAt(MapProjection(), centre);
        // With 39.37 inches to the metre, this turns a scale counted in the caller's unit into
        // inches per map unit. The 1000 below does the same for thousandths of an inch, and the 2
        // halves the width.
        if (MapProjection().kind != ProjectionKind::Units)
            f = f * 39.37007874015748 / unitsPerMetre;
        h = std::int64_t(std::trunc((double(vp.xmax) - vp.xmin) * denominator / (f * 1000 * 2)));
    }
    // The rectangle starts with no height. Asking MapFitExtent to fit the height keeps the width,
    // and with it the scale.
    MapRect r{MapSatSub(centre.x, h), centre.y, MapSatAdd(centre.x, h), centre.y};
    MapFitExtent(r, true);
    if (MapCheckMinWidth(r) == 0)
        return -1;
    MapZoomPush();
    if (MapSetViewExtent(r, true) == 0)
        return -1;
    MapInvalidateView();
    return 0;
}

// Resets the map and the insets to the home extent and drops their histories. The map must come
// first, because ApplyHome copies its stored home into each inset. The page view is left alone.
void MapZoomAllViews()
{
    {
        ElementScope scope(kElemMap);
        MapSelectWindow(kViewMap);
        State().work = MapWindowRecord{};
        MapFullExtent();
        MapSetViewExtent(State().work.home, true);
        MapStoreWindow(kViewMap);
    }
    for (MapWindowIndex view = kViewInset1; view < kViewCount; ++view) {
        ElementScope scope(MapViewElement(view));
        ApplyHome(view);
        MapSetViewExtent(State().work.home, true);
        MapStoreWindow(view);
    }
}

// Keeps the width each view shows and adapts the height to its viewport. The histories are cleared
// and the home is worked out again once for all these views.
void MapRefitAllViews()
{
    {
        ElementScope scope(kElemMap);
        State().work = MapWindowRecord{};
        MapFullExtent();
    }
    const MapRect home = State().records[kViewMap].home;
    for (const MapWindowIndex view : {kViewMap, kViewInset1, MapWindowIndex(3), MapWindowIndex(4)}) {
        ElementScope scope(MapViewElement(view));
        State().current = view;
        State().work = MapWindowRecord{};
        // The home is set before the fit, since LatitudeFactor reads it from the work copy.
        State().work.home = home;
        MapRect r = SGrafGetWorldWindow(MapViewElement(view));
        MapFitExtent(r, true);
        MapSetViewExtent(r, true);
        MapStoreWindow(view);
    }
}

// The push comes after the extent is set, so the cleared history starts with the full page itself,
// not with the view shown before.
void MapZoomPageFull()
{
    ElementScope scope(kElemPageView);
    State().current = kViewPage;
    State().work = MapWindowRecord{};
    MapFullExtent();
    MapSetViewExtent(State().work.home, true);
    MapZoomPush();
    MapStoreWindow(kViewPage);
}

// Like MapZoomPageFull but without a push, so the page view starts with an empty history.
void MapResetPageView()
{
    ElementScope scope(kElemPageView);
    State().current = kViewPage;
    State().work = MapWindowRecord{};
    MapFullExtent();
    MapSetViewExtent(State().work.home, true);
    MapStoreWindow(kViewPage);
}

// Keeps the history, unlike MapZoomPageFull. Without store, the push and the new home exist only
// in the work copy and go when a view is next selected.
void MapZoomPageFullHistory(bool store)
{
    ViewScope scope(kViewPage);
    MapZoomPush();
    MapFullExtent();
    MapSetViewExtent(State().work.home, true);
    MapInvalidateView();
    if (store)
        MapStoreWindow(kViewPage);
}

void MapZoomPageActualSize()
{
    ViewScope scope(kViewPage);
    MapZoomPush();
    MapFullExtent();
    MapSetViewExtent(State().work.home, true);
    SGrafSetCoordMode(kCoordWorld);
    const MapRect& sheet = SGrafGetWorldWindow(kElemVirtualPage);
    const MapPoint centre{static_cast<std::int32_t>((std::int64_t{sheet.xmin} + sheet.xmax) / 2),
                          static_cast<std::int32_t>((std::int64_t{sheet.ymin} + sheet.ymax) / 2)};
    // On the page the scale comes from the window and its dots per inch, so the last argument
    // plays no part. This call pushes again, so the full page set above becomes a history entry of
    // its own.
    MapZoomScaleAt(centre, 1.0, 1.0);
    MapStoreWindow(kViewPage);
}

// The map's viewport lies in page units, so it can serve directly as the page view's extent. The
// page view must therefore be the current element and the selected view.
int MapZoomPageToMapFrame()
{
    MapZoomPush();
    MapSetViewExtent(SGrafGetViewport(kElemMap), true);
    MapInvalidateView();
    WksSetModified();
    return kViewCmdDone;
}

// Goes by the selected view, not the pushed element, so a caller that used only an ElementScope
// must have set the current view itself.
void MapInvalidateView()
{
    switch (State().current) {
    case kViewMap:
        InvalidateMapAndScaleBar();
        break;
    case kViewPage:
        InvalidateWhole();
        break;
    default:
        MapInvalidate(MapViewElement(State().current), std::nullopt, 0);
        break;
    }
}

int MapCmdZoomFull()
{
    RequestRedraw();
    InvalidateMapView();
    WksSetModified(); // the project keeps the map's view
    ViewScope scope(kViewMap);
    MapZoomFull();
    // The new view and its history entry are only in the work copy until this call.
    MapStoreWindow(kViewMap);
    return 0;
}

int MapCmdZoomSelection()
{
    RequestRedraw();
    {
        ViewScope scope(kViewMap);
        MapZoomSelection();
        MapStoreWindow(kViewMap);
    }
    InvalidateMapView();
    WksSetModified();
    return 0;
}

int MapCmdZoomBack()
{
    RequestRedraw();
    {
        ViewScope scope(kViewMap);
        MapZoomBack();
        // Storing also keeps the step back in the history, so the next call goes one view further.
        MapStoreWindow(kViewMap);
    }
    InvalidateMapView();
    WksSetModified();
    return 0;
}

// The extent depends on the window's client width, which the first round can alter, so a second
// round works it out again.
int MapCmdPageActualSize()
{
    for (int i = 0; i < 2; ++i) {
        InvalidateWhole();
        MapZoomPageActualSize();
    }
    return 0;
}

int MapCmdPageFull()
{
    // A change of the page view can show or hide scroll bars and so change the window: three
    // rounds settle it.
    for (int i = 0; i < 3; ++i) {
        // The scope is opened anew in each round, so the transform is refreshed and the record
        // reloaded for the window as the last round left it.
        ViewScope scope(kViewPage);
        MapZoomFull();
        MapStoreWindow(kViewPage);
    }
    return 0;
}

int MapCmdPageToMapFrame()
{
    for (int i = 0; i < 3; ++i) {
        ViewScope scope(kViewPage);
        MapZoomPageToMapFrame();
        MapStoreWindow(kViewPage);
    }
    return 0;
}

// Repaints everything without changing a view, so the project is not marked as modified.
int MapCmdRedraw()
{
    MapRequestRedraw(true);
    InvalidateWhole();
    MapSetRedrawFlags(kMapRedrawResume);
    return 0;
}
