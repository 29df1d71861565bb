// Map scale (see scale.h): the scale of an element at a point, the cached scale of the map, the
// conversions between scale and ground width, the bisection that zooms to a scale, and the
// map-scale dialog.
#include "display/scale.h"

#include "display/image.h"
#include "display/layers.h"
#include "display/views.h"
#include "geometry/coordsys.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "graf/connect.h"
#include "graf/transform.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "workspace/modified.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/// Half an inch of the page on each side of a point measures the scale.
constexpr std::int32_t kHalfInch = kPagePerInch / 2;
/// The bisection stops after this many rounds even if it has not settled.
constexpr int kBisectionRounds = 200;
// The dialog schema attaches these two codes to the scale and width edits, and the dialog's filter
// reacts to nothing else.
constexpr std::uint16_t kEventScaleEdited = 2716;
constexpr std::uint16_t kEventWidthEdited = 2717;
/// The significant digits the dialog shows of the scale and the width (1:27090039, 3249.44 miles).
constexpr std::uint8_t kShownDigits = 6;

// Serves the map element alone; other elements are measured on each request. It starts stale, so
// the initial 1.0 is not handed out as a scale before a first measurement.
struct ScaleState
{
    double cached = 1.0;
    bool stale = true;
};

ScaleState& State()
{
    static ScaleState state;
    return state;
}

bool HasCoordSys()
{
    return MapProjection().usable;
}

bool PlainUnits()
{
    return MapProjection().kind == ProjectionKind::Units;
}

/// The ground distance of one inch of the page about a page point of the current element.
double InchDistance(MapPoint page)
{
    // Both conversions use the current element's transform, so the caller has to push the right
    // element first. The two points lie one page inch apart, which makes the result a distance per
    // inch without any division.
    const MapPoint a = SGrafViewportToWindow({page.x - kHalfInch, page.y});
    const MapPoint b = SGrafViewportToWindow({page.x + kHalfInch, page.y});
    return CrdDistance(a, b);
}

/// The frame width of the element in page units: its width, or the smaller side.
double FrameWidth(PageElementId element, bool useWidth)
{
    const MapRect& vp = SGrafGetViewport(element);
    const double w = double(vp.xmax) - vp.xmin, h = double(vp.ymax) - vp.ymin;
    return useWidth ? w : std::min(w, h);
}

MapPoint Centre(const MapRect& r)
{
    // The sum is taken in 64 bits because two large coordinates can overflow 32: 2,000,000,000 +
    // 2,100,000,000 does not fit, while half of it, 2,050,000,000, does.
    return {static_cast<std::int32_t>((std::int64_t{r.xmin} + r.xmax) / 2),
            static_cast<std::int32_t>((std::int64_t{r.ymin} + r.ymax) / 2)};
}

// Makes an element current for one scope and pops it only if the push succeeded. Copying is
// deleted because a second destructor would pop a second time.
class ElementPush
{
public:
    explicit ElementPush(PageElementId id) : pushed_(SGrafPushElement(id))
    {
        SGrafSetCoordMode(SGrafGetCoordMode());
    }
    ~ElementPush()
    {
        if (pushed_)
            SGrafPopElement(false);
        SGrafSetCoordMode(SGrafGetCoordMode());
    }
    ElementPush(const ElementPush&) = delete;
    ElementPush& operator=(const ElementPush&) = delete;

private:
    bool pushed_;
};

std::intptr_t SMAPSCALEFILTER(Dialog& dialog, const DlgEvent& event, MapScaleDialogBlock& last)
{
    if (event.code.value != kEventScaleEdited && event.code.value != kEventWidthEdited)
        return 1;
    DlgStateLock lock(dialog);
    auto* block = lock.As<MapScaleDialogBlock>();
    if (block == nullptr)
        return 1;
    // Kept to see which field the sync changes. Only the derived field is refilled, so the text
    // the user is typing is left alone.
    const MapScaleDialogBlock before = *block;
    MapScaleSyncFields(*block, last);
    if (block->widthMiles != before.widthMiles)
        DlgRefill(dialog, kItemScaleWidth);
    if (block->scale != before.scale)
        DlgRefill(dialog, kItemScaleValue);
    return 1;
}

class ScaleAccess : public AdlDisplayAccess
{
public:
    std::int32_t CurrentElement() override { return SGrafHasDC() ? SGrafCurrentElement() : 0; }
    double ElementScale(std::int32_t element) override
    {
        // The index is range-checked before the cast; a number that names no element gets 1.0.
        return element >= 0 && element < kElementCount ? MapElementScale(static_cast<PageElementId>(element))
                                                       : 1.0;
    }
};

} // namespace

AdlDisplayAccess& MapScaleAccess()
{
    static ScaleAccess access;
    return access;
}

double MapScaleAt(PageElementId element, MapPoint point)
{
    if (!HasCoordSys())
        return 1.0;
    double d = 0;
    {
        // The inner scope pops the element before the result is converted. Both the point
        // conversion and the measurement need it to be current.
        ElementPush push(element);
        d = InchDistance(SGrafWindowToViewport(point));
    }
    // Miles per page inch times inches per mile gives the plain ratio 1:n. On a plain-unit map the
    // distance is already in map units and stays units per inch.
    return PlainUnits() ? d : d * kInchesPerMile;
}

double MapElementScale(PageElementId element)
{
    ScaleState& s = State();
    // The cached value holds until MapScaleChanged marks the map stale, so code that alters the
    // map's view must call it or the old scale keeps coming back.
    if (element == kElemMap && !s.stale)
        return s.cached;
    const double scale = MapScaleAt(element, Centre(SGrafGetWorldWindow(element)));
    if (element == kElemMap) {
        s.cached = scale;
        s.stale = false;
    }
    return scale;
}

void MapScaleChanged(PageElementId element)
{
    // The status bar's width pane is refreshed by the shell when it next shows the map's width.
    if (element == kElemMap)
        State().stale = true;
}

double MapScaleToWidth(PageElementId element, double scale, bool useWidth)
{
    // With 63,360 inches in a mile, 1:27090039 is about 427.557 miles per inch, and a frame 7.6
    // inches wide then covers 3249.44 miles.
    return (scale / kInchesPerMile) * (FrameWidth(element, useWidth) / kPagePerInch);
}

double MapWidthToScale(PageElementId element, double miles, bool useWidth)
{
    const double inches = FrameWidth(element, useWidth) / kPagePerInch;
    return inches > 0 ? miles / inches * kInchesPerMile : 0.0;
}

int MapZoomToScale(double target, MapPoint centre)
{
    // From here the target is a ground distance per page inch, the same unit InchDistance returns.
    if (!PlainUnits())
        target /= kInchesPerMile;
    const PageElementId element = SGrafCurrentElement();
    ElementPush push(element);
    // Copied, not referenced, because the rounds below replace the view and a failure has to
    // restore this one.
    const MapRect w0 = SGrafGetWorldWindow(element);
    const MapRect& vp = SGrafGetViewport(element);
    const MapPoint c = Centre(vp);
    const MapPoint cw = SGrafViewportToWindow(c);
    const MapPoint edge = SGrafViewportToWindow({vp.xmax, c.y});
    // The half width is the length of a vector, so it also holds when the page's horizontal is not
    // horizontal on the map.
    const double w0Half = std::hypot(double(edge.x) - cw.x, double(edge.y) - cw.y);
    double d = InchDistance(c);
    // The negated comparisons also reject NaN, and the view has not been touched yet.
    if (!(d > 0) || !(target > 0))
        return -1;
    // The first guess assumes ground distance grows in proportion to the window. A half width of
    // 1000 at 2 miles per inch with a target of 6 starts at 3000, searched between 1500 and 15000.
    double h = w0Half * target / d;
    double lo = 0.5 * h, hi = 5 * h;
    double last = 0;
    MapRect r{};
    for (int round = 0; round < kBisectionRounds; ++round) {
        // Settled once the whole-unit half width repeats. An exact hit changes neither h nor the
        // bounds, so the next round ends here.
        if (std::trunc(h) == last)
            break;
        last = std::trunc(h);
        // A typed scale far beyond the map's range asks for a half width no coordinate holds.
        const std::int32_t half = DblToInt32Clamped(h, 0, kCoordMax);
        r = {MapSatSub(centre.x, half), centre.y, MapSatAdd(centre.x, half), centre.y};
        MapFitExtent(r, true);
        if (MapCheckMinWidth(r) == 0) {
            MapSetViewExtent(w0, true);
            return -1;
        }
        // The trial view has to be in place before measuring, since InchDistance reads the current
        // transform.
        MapSetViewExtent(r, true);
        d = InchDistance(c);
        if (d < target) {
            // Too little ground per inch means zoomed in too far, so the window widens: from 3000
            // with an upper bound of 15000 the next try is 9000.
            lo = h;
            h = (h + hi) / 2;
        } else if (d > target) {
            hi = h;
            h = (h + lo) / 2;
        }
    }
    MapSetViewExtent(r, true);
    MapInvalidateView();
    return 0;
}

const DlgSchema& MapScaleDialogSchema()
{
    static const DlgSchema schema = [] {
        using S = MapScaleDialogBlock;
        DlgSchema s{kMapScaleDialog, "mapscale.ui", sizeof(S), {}};
        auto& c = s.controls;
        c.push_back({kItemScaleValue, "Scale", DlgControlType::Edit, DlgBindReal(&S::scale, kShownDigits),
                     DlgControlFlags::None, kEventScaleEdited, 0});
        c.push_back({kItemScaleWidth, "Width", DlgControlType::Edit,
                     DlgBindReal(&S::widthMiles, kShownDigits), DlgControlFlags::None, kEventWidthEdited, 0});
        c.push_back({kItemScaleLat, "CentreLat", DlgControlType::Edit, DlgBind(&S::centreLat),
                     DlgControlFlags::None, 0, 0});
        c.push_back({kItemScaleLon, "CentreLon", DlgControlType::Edit, DlgBind(&S::centreLon),
                     DlgControlFlags::None, 0, 0});
        c.push_back({kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
        c.push_back({kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
        return s;
    }();
    return schema;
}

void MapScaleRegisterDialogs()
{
    DlgRegister(MapScaleDialogSchema());
}

void MapScaleSyncFields(MapScaleDialogBlock& block, MapScaleDialogBlock& last)
{
    // The scale wins if both fields differ. Recording the derived value in last as well keeps it
    // from looking like an edit at the next event and being converted back.
    if (block.scale != last.scale) {
        last.scale = block.scale;
        block.widthMiles = MapScaleToWidth(kElemMap, block.scale, true);
        last.widthMiles = block.widthMiles;
    } else if (block.widthMiles != last.widthMiles) {
        last.widthMiles = block.widthMiles;
        block.scale = MapWidthToScale(kElemMap, block.widthMiles, true);
        last.scale = block.scale;
    }
}

MapScaleDialogBlock MapScaleFillBlock()
{
    MapScaleDialogBlock block;
    MapPoint geo;
    CrdMapToGeo(MapProjection(), Centre(SGrafGetWorldWindow(kElemMap)), geo);
    block.centreLat = geo.y;
    block.centreLon = geo.x;
    block.scale = MapElementScale(kElemMap);
    // Derived from the scale by the same formula the sync uses, so the two fields agree when the
    // dialog opens.
    block.widthMiles = MapScaleToWidth(kElemMap, block.scale, true);
    return block;
}

int MapScaleApply(const MapScaleDialogBlock& block)
{
    {
        // MapZoomToScale works on the current element, so the map must be pushed first.
        ElementPush push(kElemMap);
        MapSelectWindow(kViewMap);
        MapZoomPush();
        MapPoint centre;
        // Longitude is x and latitude is y, the reverse of the order of the dialog's fields.
        CrdGeoToMap(MapProjection(), {block.centreLon, block.centreLat}, centre);
        MapZoomToScale(block.scale, centre);
        MapStoreWindow(kViewMap);
    }
    MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
    WksSetModified();
    MapRequestRedraw(true);
    return 1;
}

int MapCmdScale()
{
    MapScaleDialogBlock block = MapScaleFillBlock();
    // Starting equal to the block, it makes the first event convert only what the user really
    // changed.
    MapScaleDialogBlock last = block;
    const MapScaleDialogBlock before = block;
    const int answer = DlgModal(WindowFrame(), kMapScaleDialog, block, [&last](Dialog& d, const DlgEvent& e) {
        return SMAPSCALEFILTER(d, e, last);
    });
    // Pressing OK with the fields unchanged neither zooms nor marks the workspace modified.
    if (answer != kDlgOk || block == before)
        return 1;
    return MapScaleApply(block);
}
