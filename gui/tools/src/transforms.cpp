// Moving and resizing the selection.
#include "tools/transforms.h"

#include "display/image.h"
#include "tools/framework.h"
#include "tools/pageelems.h"
#include "workspace/modified.h"

#include <algorithm>

namespace {

/// The drawn area of the selection: on the page, the selected elements with their frames.
bool SelectionArea(const ToolState& state, MapRect& area)
{
    bool any = false;
    if (state.drawTarget == DrawTarget::Page)
        PageSelectedExtent(area, true, any);
    return any;
}

void InvalidateArea(const ToolState& state, const MapRect& area)
{
    MapInvalidate(state.element, ToolGrowByHandleMargin(state.element, area), 0);
}

} // namespace

int ToolMoveObjects(ToolState& state, int /*mode*/)
{
    const std::int32_t dx = state.movingPoint.x - state.anchorPoint.x;
    const std::int32_t dy = state.movingPoint.y - state.anchorPoint.y;
    MapRect before{};
    const bool any = SelectionArea(state, before);
    if (state.drawTarget == DrawTarget::Page) {
        PageDrawElementHandles();
        PageMoveSelected(state, dx, dy);
        PageDrawElementHandles();
    }
    MapRect after{};
    if (any) {
        SelectionArea(state, after);
        InvalidateArea(state, before);
        InvalidateArea(state, after);
    }
    WksSetModified();
    return 1;
}

int ToolResizeObjects(ToolState& state)
{
    const MapRect old = state.resultRect;
    MapRect before{};
    const bool any = SelectionArea(state, before);
    const MapPoint a = state.anchorPoint, c = state.currentPoint;
    const MapRect fresh{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    state.resultRect = fresh;
    if (fresh.xmin == fresh.xmax || fresh.ymin == fresh.ymax)
        return 1;
    // Both rectangles are ordered, so a corner dragged past the opposite one gives an ordered
    // frame on the other side rather than an inverted one.
    double sx = 1.0, sy = 1.0, tx = 0.0, ty = 0.0;
    if (old.xmax != old.xmin) {
        sx = double(fresh.xmax - fresh.xmin) / double(old.xmax - old.xmin);
        tx = fresh.xmin - sx * old.xmin;
    }
    if (old.ymax != old.ymin) {
        sy = double(fresh.ymax - fresh.ymin) / double(old.ymax - old.ymin);
        ty = fresh.ymin - sy * old.ymin;
    }
    if (state.drawTarget == DrawTarget::Page) {
        PageDrawElementHandles();
        PageTransformElements({sx, 0.0, tx, 0.0, sy, ty});
        PageDrawElementHandles();
    }
    if (any) {
        MapRect after{};
        SelectionArea(state, after);
        InvalidateArea(state, before);
        InvalidateArea(state, after);
    }
    WksSetModified();
    return 1;
}
