// The page view: the page layout as the window shows it, a page-to-window scale and a scroll
// position over a scroll area. Setting view 1 turns the requested part of the page (page units,
// thousandths of an inch) into the transforms of the window (element 0) and the page (element 2)
// and into the page window's scroll state.
#pragma once

#include "geometry/types.h"

#include <cstdint>

/// The band beyond the sheet's right and bottom edges that the virtual extent adds.
inline constexpr std::int32_t kPageVirtualMargin = 400;
/// The largest scroll range, in window units.
inline constexpr std::int32_t kPageScrollRangeMax = 32767;

/// The page window's scroll state: the scroll area and the position of the window in it (window
/// units; y from the top).
struct PageScrollState
{
    std::int32_t rangeX = 0, rangeY = 0;
    std::int32_t posX = 0, posY = 0;
};

/// What the page view last set, read by the page window when its size changes.
struct PageViewRecord
{
    MapRect clientRect{}; // the client rectangle when the view was set
    MapRect pageRect{};   // the full page extent in window units
    bool updating = false;
    PageScrollState scroll;
};
PageViewRecord& PageView();

/// Sets the page view to the request (page units), adjusted in place; 0, or 1 on failure (no
/// page window, no size, or a scroll range outside 2 to kPageScrollRangeMax).
int MapSetPageView(MapRect& rect);
void PageFullExtent(MapRect& out);
void PageVirtualExtent(MapRect& out);
/// Scrolls so that the page point `from` moves by to - from (page units).
void PageScrollBy(MapPoint from, MapPoint to);
/// Scrolls the visible page's centre onto the point.
void PageCentreOn(MapPoint point);
/// Scrolls the page window to a position (window units, y from the top), as its scroll bars do.
void PageScrollTo(std::int32_t posX, std::int32_t posY);
