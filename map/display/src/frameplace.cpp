// Places for legend frames that were never placed. See frameplace.h.
#include "display/frameplace.h"

#include "display/image.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "graf/transform.h"

namespace {

/// The map frame's width and height, divided by these, give a placed frame's width and height and
/// its inset from the map frame's edges.
constexpr std::int32_t kWidthShare = 4;
constexpr std::int32_t kHeightShare = 3;
constexpr std::int32_t kInsetShare = 20;

} // namespace

bool PageFrameUnplaced(int index)
{
    const MapRect& r = SGrafGetViewport(PageElementAt(index).elementId);
    return r.xmax - r.xmin <= 1 || r.ymax - r.ymin <= 1;
}

bool PagePlaceOverMap(int index, int column, MapCorner corner)
{
    if (!PageFrameUnplaced(index))
        return false;
    const MapRect& map = SGrafGetViewport(kElemMap);
    const std::int32_t w = (map.xmax - map.xmin) / kWidthShare;
    const std::int32_t h = (map.ymax - map.ymin) / kHeightShare;
    const std::int32_t inset = (map.xmax - map.xmin) / kInsetShare;
    if (w <= 1 || h <= 1)
        return false;
    const std::int32_t step = column * (w + inset);
    const std::int32_t x =
        corner == MapCorner::LowerLeft ? map.xmin + inset + step : map.xmax - inset - step - w;
    const MapRect place{x, map.ymin + inset, x + w, map.ymin + inset + h};
    const PageElementId element = PageElementAt(index).elementId;
    SGrafSetViewport(element, place);
    SGrafSetWorldWindow(element, place);
    MapInvalidate(element, std::nullopt, 0);
    return true;
}

bool PagePlaceMapLegend(MapDatabase& db)
{
    if (PageElementAt(kPageMapLegend).present == 0 || !PageFrameUnplaced(kPageMapLegend) ||
        LegCollectEntries(db, MapLegend()).empty())
        return false;
    return PagePlaceOverMap(kPageMapLegend, 0, MapCorner::LowerRight);
}
