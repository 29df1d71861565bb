// Pan and centring (see pan.h).
//
// A pan scrolls the off-screen image and redraws only the uncovered strips when that leaves no
// seams; anything whose look depends on where the drawing starts (pattern and hatch fills, dot
// density, dashed or ticked lines, themes, labels placed by the view) makes it redraw the map
// whole instead.
#include "display/pan.h"

#include "db/database.h"
#include "display/image.h"
#include "display/layers.h"
#include "display/page.h"
#include "display/pageview.h"
#include "display/prefs.h"
#include "display/redraw.h"
#include "display/scale.h"
#include "display/views.h"
#include "graf/brush.h"
#include "graf/connect.h"
#include "graf/styles.h"
#include "graf/transform.h"
#include "lyrnew/props.h"
#include "platform/window.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

bool SeamlessFill(const FillAttr& fill)
{
    const FillDef* def = StyleTablesCurrent().Fill(fill.pattern);
    if (def == nullptr)
        return true;
    if (def->header.hatchCount != 0)
        return false;
    // A pattern of all set (or all clear) bits paints a plain colour, which has no phase.
    for (int i = 0; i < def->header.patternCount && i < kFillPatternSlots; ++i)
        if (SGrafPatternBrush(def->patterns[static_cast<std::size_t>(i)]).result == BrushResult::Built)
            return false;
    return true;
}

bool SeamlessLine(const LineAttr& line)
{
    const LineStyleEntry* entry = StyleTablesCurrent().Line(line.style);
    if (entry == nullptr)
        return true;
    return entry->tickInterval == 0 && std::all_of(entry->dashes.begin(), entry->dashes.end(),
                                                   [](const DashPair& d) { return d.state != 0; });
}

/// Whether drawing strips of the map would show seams against the scrolled image.
bool StripsLeaveSeams()
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return false;
    const PageElementId current = SGrafCurrentElement();
    SGrafSelectElement(kElemMap);
    bool seams = false;
    const std::vector<LayerId> list = MapDrawLayerList(*db);
    LayerDrawInfo info;
    while (!seams && MapNextDrawLayer(list, info).Valid()) {
        const LayerDrawMask m = info.drawMask;
        FillAttr fill;
        LineAttr line;
        seams = (m & (kLayerDrawLabels | kLayerDrawDots)) != 0 || (info.themeCount != 0 && m != 0) ||
                ((m & kLayerDrawFill) != 0 && LyrGetFillAttr(*db, info.layer, kStyleAll, fill) >= 0 &&
                 !SeamlessFill(fill)) ||
                ((m & kLayerDrawLine) != 0 && LyrGetLineAttr(*db, info.layer, kStyleAll, line) >= 0 &&
                 !SeamlessLine(line));
    }
    SGrafSelectElement(current);
    return seams;
}

bool RoundedFrame()
{
    const GraphicAttr& a = PageElementAt(kPageMapFrame).frameAttr;
    return PageElementAt(kPageMapFrame).framed != 0 && (a.drawFlags & kDrawRounded) != 0 &&
           (a.rect.radiusX != 0 || a.rect.radiusY != 0);
}

void RepaintNow()
{
    WindowUpdateNow(SGrafDefaultWindow());
}

MapRect ToWorld(const MapRect& device)
{
    std::array<std::int32_t, 4> c{device.xmin, device.ymin, device.xmax - 1, device.ymax - 1};
    SGrafCvtRects(c, kElemMap, kCvtVdcToWorld);
    return {std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]), std::max(c[1], c[3])};
}

/// The map frame's viewport in window pixels, clipped to the client area.
MapRect VisibleFrame()
{
    std::array<std::int32_t, 4> c{};
    const MapRect& vp = SGrafGetViewport(kElemMap);
    c = {vp.xmin, vp.ymin, vp.xmax, vp.ymax};
    SGrafCvtRects(c, kElemPageView, kCvtPageToVdc);
    MapRect v{std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]) + 1, std::max(c[1], c[3]) + 1};
    const DeviceRect client = WindowClientRect(SGrafDefaultWindow());
    MapRectClip(v, {client.xmin, client.ymin, client.xmax, client.ymax});
    return v;
}

/// Moves the map's window; its scale is that window's from now on, for the strips drawn at once.
void SetMapWindow(const MapRect& w)
{
    SGrafSetWorldWindow(kElemMap, w);
    SGrafSetCoordMode(SGrafGetCoordMode());
    MapScaleChanged(kElemMap);
}

/// Scrolls the image by the move and redraws the uncovered strips (device units).
void ScrollAndRedrawStrips(const MapRect& w, std::int64_t ddx, std::int64_t ddy)
{
    const MapRect frame = VisibleFrame();
    MapRect v = frame;
    MapRect s = frame;
    MapScrollImageBits(static_cast<std::int32_t>(ddx), static_cast<std::int32_t>(ddy));
    if (ddx >= 0)
        v.xmax = static_cast<std::int32_t>(std::min<std::int64_t>(v.xmax, v.xmin + ddx));
    else
        v.xmin = static_cast<std::int32_t>(std::max<std::int64_t>(v.xmin, v.xmax + ddx));
    if (ddy >= 0)
        s.ymax = static_cast<std::int32_t>(std::min<std::int64_t>(s.ymax, s.ymin + ddy));
    else
        s.ymin = static_cast<std::int32_t>(std::max<std::int64_t>(s.ymin, s.ymax + ddy));
    if (ddx >= 0)
        s.xmin = v.xmax;
    else
        s.xmax = v.xmin;
    MapInvalidate(kElemMap, std::nullopt, 0);
    MapSetImageValid(true);
    SetMapWindow(w);
    RepaintNow();
    if (ddx != 0) {
        MapRequestRedraw(true);
        MapSetRedrawFlags(kMapRedrawResume);
        MapInvalidate(kElemMap, ToWorld(v), kInvalidateImage);
        RepaintNow();
    }
    if (ddy != 0 && s.xmin < s.xmax)
        MapInvalidate(kElemMap, ToWorld(s), kInvalidateImage);
}

} // namespace

void MapPan(MapPoint from, MapPoint to)
{
    const bool pushed = SGrafPushElement(kElemMap);
    SGrafSetCoordMode(SGrafGetCoordMode());
    MapSelectWindow(kViewMap);
    MapZoomPush();
    // The move is snapped to whole pixels, so that the scrolled image and a redraw agree.
    const ElementTransform& t = SGrafElement(kElemMap);
    const double perPixelX = double(t.worldExtentX) / std::max<std::int16_t>(t.vdcExtentX, 1);
    const double perPixelY = double(t.worldExtentY) / std::max<std::int16_t>(t.vdcExtentY, 1);
    const auto ddx = static_cast<std::int64_t>(std::llround((double(to.x) - from.x) / perPixelX));
    const auto ddy = static_cast<std::int64_t>(std::llround((double(to.y) - from.y) / perPixelY));
    const auto dx = static_cast<std::int64_t>(std::llround(double(ddx) * perPixelX));
    const auto dy = static_cast<std::int64_t>(std::llround(double(ddy) * perPixelY));
    const MapRect& old = SGrafGetWorldWindow(kElemMap);
    const MapRect w{MapSatSub(old.xmin, dx), MapSatSub(old.ymin, dy), MapSatSub(old.xmax, dx),
                    MapSatSub(old.ymax, dy)};
    const bool whole = MapImageActive() == 0 || (MapImageStale() != 0 && MapPrefs().panKeepsImage == 0) ||
                       RoundedFrame() || StripsLeaveSeams();
    if (whole) {
        MapRequestRedraw(true);
        MapSetRedrawFlags(kMapRedrawResume);
        MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
        SetMapWindow(w);
    } else {
        ScrollAndRedrawStrips(w, ddx, ddy);
    }
    MapStoreWindow(kViewMap);
    if (pushed)
        SGrafPopElement(false);
    SGrafSetCoordMode(SGrafGetCoordMode());
    MapRequestRedraw(true);
    RepaintNow();
}

void MapCentreOn(MapPoint point)
{
    const MapRect& w = SGrafGetWorldWindow(kElemMap);
    MapPan(point, {static_cast<std::int32_t>((std::int64_t{w.xmin} + w.xmax) / 2),
                   static_cast<std::int32_t>((std::int64_t{w.ymin} + w.ymax) / 2)});
}

void MapPanBy(MapPoint from, MapPoint to, bool map)
{
    if (map)
        MapPan(from, to);
    else
        PageScrollBy(from, to);
}

void MapCentreOnPoint(MapPoint point, bool map)
{
    if (map)
        MapCentreOn(point);
    else
        PageCentreOn(point);
}
