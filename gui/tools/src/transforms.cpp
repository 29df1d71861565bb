// Moving and resizing the selection.
#include "tools/transforms.h"

#include "display/image.h"
#include "drawing/draw.h"
#include "drawing/find.h"
#include "drawing/transform.h"
#include "sys/undo.h"
#include "tools/framework.h"
#include "tools/pageelems.h"
#include "tools/procs.h"
#include "workspace/modified.h"

#include <algorithm>
#include <vector>

namespace {

/// The drawn area of the selection of the current drawing; on the page with the selected
/// elements and their frames.
bool SelectionArea(const ToolState& state, MapRect& area)
{
    bool any = false;
    if (state.drawTarget == DrawTarget::Page || state.drawTarget == DrawTarget::Map) {
        MapRect objects = kEmptyRect;
        DobjSelectionExtent(objects, true);
        if (objects.xmin <= objects.xmax && objects.ymin <= objects.ymax) {
            area = objects;
            any = true;
        }
    }
    if (state.drawTarget == DrawTarget::Page)
        PageSelectedExtent(area, true, any);
    return any;
}

/// Applies a transform to the selected objects of the current drawing, their handles moved along.
void TransformObjects(const ToolState& state, const DobjTransform& t)
{
    if (state.drawTarget == DrawTarget::Page || state.drawTarget == DrawTarget::Map)
        DobjTransformSelected(kDobjAllKinds, t, true, false);
}

void InvalidateArea(const ToolState& state, const MapRect& area)
{
    MapInvalidate(state.element, ToolGrowByHandleMargin(state.element, area), 0);
}

/// A transform has no undo of its own: it ends the undoable edit before it, and changes the project.
void EndTransform()
{
    UndoDiscard();
    WksSetModified();
}

} // namespace

/// Copies of the selected objects moved by the transform take their place in the selection.
void DuplicateObjects(const DobjTransform& t)
{
    const DobjId root = DobjRootOf(DobjCurrentDrawing());
    std::vector<DobjId> sources;
    for (DobjId id = DobjFindFirst(root, kEmptyRect, kDobjAllKinds, kDobjStateSet, kDobjStateClear); id;
         id = DobjFindNext())
        sources.push_back(id);
    for (const DobjId id : sources) {
        const DobjId copy = DobjDuplicate(id, t);
        if (!copy)
            continue;
        DobjSetSelected(id, DobjMode::Clear);
        DobjAppendChild(root, copy);
        DobjSetSelected(copy, DobjMode::Set);
        if (DobjIsGroup(copy)) {
            DobjResetGroupBoxes(copy);
            DobjGroupBounds(copy);
        } else {
            DobjObjectBounds(copy, nullptr);
        }
    }
}

int ToolMoveObjects(ToolState& state, int mode)
{
    const std::int32_t dx = state.movingPoint.x - state.anchorPoint.x;
    const std::int32_t dy = state.movingPoint.y - state.anchorPoint.y;
    MapRect before{};
    const bool any = SelectionArea(state, before);
    DobjTransform t;
    t.c = dx;
    t.f = dy;
    t.mode = 1;
    if (mode == kToolMoveDuplicate) {
        if (state.drawTarget == DrawTarget::Page || state.drawTarget == DrawTarget::Map) {
            DobjShowHandles(DobjCurrentDrawing(), 0);
            DuplicateObjects(t);
        }
    } else {
        TransformObjects(state, t);
    }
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
    EndTransform();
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
    // A frame squeezed to no width or height is refused; an axis on which the frame had no size to
    // begin with (a level or upright line) keeps scale 1, whatever the drag did on it.
    const bool flatX = old.xmax == old.xmin, flatY = old.ymax == old.ymin;
    if ((fresh.xmin == fresh.xmax && !flatX) || (fresh.ymin == fresh.ymax && !flatY))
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
    DobjTransform t;
    t.a = sx;
    t.c = tx;
    t.e = sy;
    t.f = ty;
    t.mode = kDobjTransformScaleSizes;
    TransformObjects(state, t);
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
    EndTransform();
    return 1;
}

int ToolRotateObjects(ToolState& state)
{
    if (DobjCountKind(kDobjAllKinds) == 0)
        return 13;
    const double alpha = state.currentAngle - state.startAngle;
    MapRect before{};
    SelectionArea(state, before);
    MapRect objects = kEmptyRect;
    DobjSelectionExtent(objects, true);
    MapPoint centre{static_cast<std::int32_t>((std::int64_t{objects.xmin} + objects.xmax) / 2),
                    static_cast<std::int32_t>((std::int64_t{objects.ymin} + objects.ymax) / 2)};
    // A single text turns about its anchor.
    if (DobjCountKind(kDobjAllKinds) == 1 && DobjCountKind(DobjMaskOf(DobjKind::Text)) == 1) {
        const DobjId text = DobjFindFirst(DobjRootOf(DobjCurrentDrawing()), kEmptyRect,
                                          DobjMaskOf(DobjKind::Text), kDobjStateSet, kDobjStateClear);
        if (const DobjPointList list = DobjGetPoints(text); text && !list.points.empty())
            centre = list.points.front();
    }
    const ToolMatrix m = ToolRotationMatrix(centre, alpha);
    DobjTransform t;
    t.a = m[0];
    t.b = m[1];
    t.c = m[2];
    t.d = m[3];
    t.e = m[4];
    t.f = m[5];
    t.angle = alpha / 0.017453292519943295;
    t.mode = kDobjTransformTurn;
    TransformObjects(state, t);
    MapRect after{};
    SelectionArea(state, after);
    InvalidateArea(state, before);
    InvalidateArea(state, after);
    EndTransform();
    return 1;
}
