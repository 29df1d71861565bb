// The page elements under the pointer tool.
#include "tools/pageelems.h"

#include "display/image.h"
#include "display/page.h"
#include "display/views.h"
#include "drawing/draw.h"
#include "drawing/find.h"
#include "drawing/store.h"
#include "geometry/numeric.h"
#include "graf/connect.h"
#include "graf/metrics.h"
#include "graf/primitives.h"
#include "graf/shapes.h"
#include "graf/transform.h"
#include "platform/dc.h"
#include "sys/undo.h"
#include "workspace/modified.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Keeps the selection, hit tests, handles and frames of the page elements. An element's position
// is its graphics viewport in page units, so the functions here read it with SGrafGetViewport and
// change it through PageSetElementFrame. Hit tests and selection by click run from the highest
// index down, so the higher index wins where elements overlap. The pointer's position goes through
// PagePoint before it is compared with viewports. The pointer filter calls these functions between
// a press and its release, and adds the selected elements to the selected drawing objects.
constexpr int kFirstSelectable = 1;
// The bound is inclusive. The range starts at 1, which leaves 0 free as the answer for no element
// in PageHitSelected and PageHitHandle.
constexpr int kLastSelectable = kPageElementCount - 1;
/// Half the side of a handle, and the widening of a click test, in device units.
constexpr int kHandleHalf = 3;
constexpr int kHitSlack = 3;

bool Present(int index)
{
    return PageElementAt(index).present != 0;
}

MapRect Ordered(MapRect r)
{
    if (r.xmin > r.xmax)
        std::swap(r.xmin, r.xmax);
    if (r.ymin > r.ymax)
        std::swap(r.ymin, r.ymax);
    return r;
}

std::int32_t Trunc(double v)
{
    return DblToInt32Saturated(v);
}

/// A length of device units as page units, on each axis.
MapPoint DeviceToPageLength(int units)
{
    // The conversions work in place, so each second call takes the result of the first.
    std::array<std::int32_t, 1> w{units}, h{units};
    // Lengths go through the VDC: device to VDC, then VDC to page units.
    SGrafCvtWidths(w, kElemPageView, kCvtDeviceToVdc);
    SGrafCvtWidths(w, kElemPageView, kCvtVdcToWorld);
    SGrafCvtHeights(h, kElemPageView, kCvtDeviceToVdc);
    SGrafCvtHeights(h, kElemPageView, kCvtVdcToWorld);
    // The sign is dropped because callers subtract and add the length around a point. At least 1
    // remains, so a handle or click margin never shrinks to nothing when 3 device units convert to
    // less than one page unit.
    return {std::max(std::abs(w[0]), 1), std::max(std::abs(h[0]), 1)};
}

/// The tool's current point in page units.
MapPoint PagePoint(const ToolState& state)
{
    // In these two cases the point is already in page units; converting it again would displace
    // it.
    if (state.element == kElemVirtualPage || state.drawTarget == DrawTarget::Page)
        return state.currentPoint;
    std::array<std::int32_t, 2> cells{state.currentPoint.x, state.currentPoint.y};
    SGrafCvtPoints(cells, state.element, kCvtWorldToPage);
    return {cells[0], cells[1]};
}

// All four edges count as inside. The rectangle must be ordered: one with xmin above xmax holds no
// point.
bool Contains(const MapRect& r, MapPoint p)
{
    return p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax;
}

/// A handle in the virtual page's world (page units), drawn as the drawing objects' handles are.
void DrawHandleAt(MapPoint centre)
{
    SGrafPushElement(kElemVirtualPage);
    const SGrafCoordModeScope mode(kCoordWorld);
    DobjDrawHandle(centre, false);
    SGrafPopElement(false);
}

} // namespace

void PageSetElementFrame(int index, const MapRect& rect)
{
    // The page frame itself cannot be moved or resized here, and the range is tested before the
    // index reaches PageElementAt.
    if (index == kPageFrame || index < 0 || index >= kPageElementCount)
        return;
    const PageElementId id = PageElementAt(index).elementId;
    const MapRect r = Ordered(rect);
    SGrafSetViewport(id, r);
    // Outside the run from the map frame to the last inset, the world window equals the viewport,
    // so the element's world units are page units. The map frame and the insets keep their own
    // world window, and with it the part of the world they show.
    if (index < kPageMapFrame || index > kPageInset1 + kPageInsetCount - 1)
        SGrafSetWorldWindow(id, r);
}

MapRect PageElementRect(int index, bool withFrame)
{
    const PageElement& element = PageElementAt(index);
    MapRect r = SGrafGetViewport(element.elementId);
    if (withFrame) {
        // The shape is passed as a copy, because r takes the extent that is returned. The
        // attributes are copied too, so the call works on a local and not on the element's own
        // frame style.
        const MapRect box = r;
        GraphicAttr attr = element.frameAttr;
        const SGrafCoordModeScope mode(kCoordPage);
        SGrafShapeExtent(kShapeKindRect, r, &box, nullptr, &attr);
    }
    return r;
}

bool PageIsElementSelected(int index)
{
    // The range test comes first, so an index such as 0 for no element gives false without a
    // lookup of its mark.
    return index >= kFirstSelectable && index <= kLastSelectable && PageElementSelected(index);
}

int PageCountSelected()
{
    int count = 0;
    for (int i = kLastSelectable; i >= kFirstSelectable; --i)
        if (Present(i) && PageElementSelected(i))
            ++count;
    return count;
}

int DobjCountSelected()
{
    return DobjCountKind(kDobjAllKinds);
}

int PageDeselectElements()
{
    // Only the marks change. Handles on screen have to be dealt with before this call, as
    // ToolDeselectAll does, since PageDrawElementHandle skips unmarked elements.
    for (int i = kFirstSelectable; i <= kLastSelectable; ++i)
        PageSetElementSelected(i, false);
    return 1;
}

int ToolHitNumberOfHandle(int handle)
{
    // Handles are drawn corners first, then the middles of the sides; hits count around the
    // frame from (xmin, ymin) up the left side, corner and side by turns; 9 is the centre.
    static constexpr std::array<int, 9> kHitNumber{1, 3, 5, 7, 2, 8, 4, 6, 9};
    // For example, handle 2 at (xmin, ymax) gives 3, and handle 5 in the middle of the left side
    // gives 2. The numbers must agree with HandleOnBox and with the order of the rows in
    // SetUpResize. Values outside 1 to 9 are clamped.
    return kHitNumber[static_cast<std::size_t>(std::clamp(handle, 1, 9) - 1)];
}

MapRect PageHandleRect(const MapRect& r, int handle)
{
    // The sum is taken in 64 bits: 2,000,000,000 and 2,100,000,000 add up to more than 32 bits
    // hold, while their middle, 2,050,000,000, fits.
    const std::int32_t xc = static_cast<std::int32_t>((std::int64_t{r.xmin} + r.xmax) / 2);
    const std::int32_t yc = static_cast<std::int32_t>((std::int64_t{r.ymin} + r.ymax) / 2);
    // The order is the one that ToolHitNumberOfHandle translates; a change here needs the same
    // change there.
    const std::array<MapPoint, 8> at{MapPoint{r.xmin, r.ymin}, MapPoint{r.xmin, r.ymax},
                                     MapPoint{r.xmax, r.ymax}, MapPoint{r.xmax, r.ymin},
                                     MapPoint{r.xmin, yc},     MapPoint{xc, r.ymin},
                                     MapPoint{xc, r.ymax},     MapPoint{r.xmax, yc}};
    const MapPoint p = at[static_cast<std::size_t>(std::clamp(handle, 1, 8) - 1)];
    const MapPoint half = DeviceToPageLength(kHandleHalf);
    return {p.x - half.x, p.y - half.y, p.x + half.x, p.y + half.y};
}

int PageDrawElementHandle(int index)
{
    if (!Present(index) || !PageIsElementSelected(index) || !SGrafHasDC())
        return 1;
    const MapRect r = SGrafGetViewport(PageElementAt(index).elementId);
    for (int handle = 1; handle <= 8; ++handle) {
        const MapRect h = PageHandleRect(r, handle);
        // The middle of the handle's rectangle is the handle's point again, so drawing and hit
        // testing take their positions from the same table.
        DrawHandleAt({static_cast<std::int32_t>((std::int64_t{h.xmin} + h.xmax) / 2),
                      static_cast<std::int32_t>((std::int64_t{h.ymin} + h.ymax) / 2)});
    }
    return 1;
}

void PageDrawElementHandles()
{
    if (!SGrafHasDC())
        return;
    const bool was = SGrafGetRubberBandMode();
    SGrafSetRubberBandMode(true);
    for (int i = kLastSelectable; i >= kFirstSelectable; --i)
        PageDrawElementHandle(i);
    // The mode found on entry is put back, since a caller may already be in rubber band mode.
    SGrafSetRubberBandMode(was);
}

bool PageHitElement(const ToolState& state, int index)
{
    if (!Present(index))
        return false;
    const MapPoint slack = DeviceToPageLength(kHitSlack);
    MapRect r = SGrafGetViewport(PageElementAt(index).elementId);
    // The margin is constant on screen at any zoom, and it lets a click catch an element that is
    // only a line wide.
    r = {r.xmin - slack.x, r.ymin - slack.y, r.xmax + slack.x, r.ymax + slack.y};
    return Contains(r, PagePoint(state));
}

int PageHitSelected(const ToolState& state)
{
    for (int i = kLastSelectable; i >= kFirstSelectable; --i)
        if (Present(i) && PageElementSelected(i) && PageHitElement(state, i))
            return i;
    return 0;
}

// Returns the hit number, not the drawing number, and sets index to the element that owns the
// handle. That may be a different element from the one PageHitSelected finds, so the caller has to
// compare them. On a small element whose handles overlap, a corner wins over a side because
// corners are tried first.
int PageHitHandle(const ToolState& state, int& index)
{
    const MapPoint p = PagePoint(state);
    for (int i = kLastSelectable; i >= kFirstSelectable; --i) {
        if (!Present(i) || !PageElementSelected(i))
            continue;
        const MapRect r = SGrafGetViewport(PageElementAt(i).elementId);
        for (int handle = 1; handle <= 8; ++handle)
            if (Contains(PageHandleRect(r, handle), p)) {
                index = i;
                return ToolHitNumberOfHandle(handle);
            }
    }
    index = 0;
    return 0;
}

bool PageElementInRect(const ToolState& state, int index)
{
    if (!Present(index))
        return false;
    const MapRect e = PageElementRect(index, true);
    const MapRect& d = state.resultRect;
    const bool overlaps = d.xmin <= e.xmax && d.xmax >= e.xmin && d.ymin <= e.ymax && d.ymax >= e.ymin;
    const bool inside = Contains(e, {d.xmin, d.ymin}) && Contains(e, {d.xmax, d.ymax});
    // A rectangle drawn wholly within an element does not select it. With an element at {0, 0,
    // 100, 100}, a drag of {10, 10, 50, 50} gives false, while {50, 50, 150, 150} and {-10, -10,
    // 110, 110} give true.
    return overlaps && !inside;
}

bool PageSelectAt(const ToolState& state, bool add, bool byArea)
{
    bool any = false;
    // Without a drawing connection the marks change and no handle is drawn.
    const bool drawing = SGrafHasDC();
    const bool was = SGrafGetRubberBandMode();
    SGrafPushElement(kElemVirtualPage);
    if (drawing)
        SGrafSetRubberBandMode(true);
    for (int i = kLastSelectable; i >= kFirstSelectable; --i) {
        if (!Present(i))
            continue;
        const bool hit = byArea ? PageElementInRect(state, i) : PageHitElement(state, i);
        if (!hit)
            continue;
        any = true;
        const bool marked = PageElementSelected(i);
        // Adding leaves a marked element marked and does not draw its handles a second time. A
        // plain click comes through the toggle branch: the caller has cleared all marks first, so
        // the toggle can only set one.
        if (add) {
            PageSetElementSelected(i, true);
            PageLoadElementStyle(i);
            if (!marked)
                PageDrawElementHandle(i);
        } else {
            // A toggle changes the page's selection, which has no undo: it ends the edit before it.
            if (marked) {
                // The handles are drawn while the mark is still set, because PageDrawElementHandle
                // does nothing for an unmarked element. For the same reason the mark is set first
                // when selecting.
                PageDrawElementHandle(i);
                PageSetElementSelected(i, false);
            } else {
                PageSetElementSelected(i, true);
                PageLoadElementStyle(i);
                PageDrawElementHandle(i);
            }
            UndoDiscard();
        }
        // A click takes only the first element hit; an area goes on through them all.
        if (!byArea)
            break;
    }
    if (drawing)
        SGrafSetRubberBandMode(was);
    SGrafPopElement(false);
    return any;
}

void PageSelectedExtent(MapRect& rect, bool withFrame, bool& any)
{
    for (int i = kLastSelectable; i >= kFirstSelectable; --i) {
        if (!Present(i) || !PageElementSelected(i))
            continue;
        const MapRect r = PageElementRect(i, withFrame);
        // The caller's any tells whether rect already holds something. If true, {0, 0, 10, 10}
        // joined with {5, 5, 20, 8} gives {0, 0, 20, 10}; if false, the first element replaces
        // rect.
        rect = any ? MapRect{std::min(rect.xmin, r.xmin), std::min(rect.ymin, r.ymin),
                             std::max(rect.xmax, r.xmax), std::max(rect.ymax, r.ymax)}
                   : r;
        any = true;
    }
}

void PageMoveSelected(const ToolState& state, std::int32_t dx, std::int32_t dy)
{
    for (int i = kLastSelectable; i >= kFirstSelectable; --i) {
        if (!Present(i) || !PageElementSelected(i) || i == kPageFrame)
            continue;
        const MapRect v = SGrafGetViewport(PageElementAt(i).elementId);
        PageSetElementFrame(i, {v.xmin + dx, v.ymin + dy, v.xmax + dx, v.ymax + dy});
        if (i == kPageMapFrame) {
            // The origin is converted along with the offset, and the difference drops the shift
            // between the two systems. If world x 0 falls on device 40 and dx on 90, the image
            // moves by 50.
            std::array<std::int32_t, 4> cells{0, 0, dx, dy};
            SGrafCvtPoints(cells, state.element, kCvtWorldToDevice);
            MapShiftImage(cells[2] - cells[0], cells[3] - cells[1]);
        }
    }
    WksSetModified();
}

void PageTransformElements(const std::array<double, 6>& t)
{
    for (int i = kLastSelectable; i >= kFirstSelectable; --i) {
        if (!Present(i) || !PageElementSelected(i) || i == kPageFrame)
            continue;
        const MapRect v = SGrafGetViewport(PageElementAt(i).elementId);
        const auto map = [&t](std::int32_t x, std::int32_t y) {
            return MapPoint{Trunc(t[0] * x + t[1] * y + t[2]), Trunc(t[3] * x + t[4] * y + t[5])};
        };
        // With t = {-1, 0, 100, 0, 1, 0}, an element from x 10 to 30 maps to 90 and 70, and is
        // stored as 70 to 90.
        const MapPoint lo = map(v.xmin, v.ymin), hi = map(v.xmax, v.ymax);
        // A mirroring transform swaps the corners: the element keeps an ordered rectangle.
        PageSetElementFrame(i, Ordered({lo.x, lo.y, hi.x, hi.y}));
        if (i == kPageMapFrame)
            MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
    }
    MapRefitAllViews();
    WksSetModified();
}

void PageLoadElementStyle(int index)
{
    const GraphicAttr& frame = PageElementAt(index).frameAttr;
    GraphicAttr& style = DobjDefaultAttr();
    style.drawFlags = frame.drawFlags;
    // The line is copied as a whole, so the default style's own line flags are saved and put back
    // around the copy.
    const std::uint16_t keep = style.line.flags;
    style.line = frame.line;
    style.line.flags = keep;
    style.fill = frame.fill;
    style.shadow = frame.shadow;
    style.rect = frame.rect;
}

void PageApplyStyleToSelected(const GraphicAttr& attr)
{
    for (int i = kLastSelectable; i >= kFirstSelectable; --i) {
        PageElement& element = PageElementAt(i);
        if (element.present == 0 || !PageElementSelected(i))
            continue;
        bool image = false;
        // The fills are compared before the new style is stored below; afterwards they would
        // always be equal. Only a changed fill asks for a new map image.
        if (i == kPageMapFrame)
            image = element.frameAttr.fill != attr.fill;
        else if (i == kPageFrame && element.frameAttr.fill != attr.fill)
            MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
        element.frameAttr = attr;
        MapInvalidate(element.elementId, std::nullopt, image ? kInvalidateImage : 0);
    }
    WksSetModified();
}

int ToolDeleteSelectedObjects(const ToolState& state)
{
    const DobjId root = DobjRootOf(DobjCurrentDrawing());
    // The objects are collected before any is deleted, so that deletion does not disturb the
    // running search, and each box is read while its object still exists.
    std::vector<std::pair<DobjId, MapRect>> doomed;
    for (DobjId id = DobjFindFirst(root, kEmptyRect, kDobjAllKinds, kDobjStateSet, kDobjStateEither); id;
         id = DobjFindNext()) {
        MapRect box{};
        DobjGetBox(id, box, true);
        doomed.emplace_back(id, box);
    }
    for (const auto& [id, box] : doomed) {
        DobjSetSelected(id, DobjMode::Clear);
        DobjDelete(root, id);
        std::array<std::int32_t, 4> cells{box.xmin, box.ymin, box.xmax, box.ymax};
        SGrafCvtRects(cells, state.element, kCvtWorldToDevice);
        cells[0] -= kHandleHalf;
        cells[1] -= kHandleHalf;
        cells[2] += kHandleHalf;
        cells[3] += kHandleHalf;
        SGrafCvtRects(cells, state.element, kCvtDeviceToWorld);
        MapInvalidate(state.element,
                      MapRect{std::min(cells[0], cells[2]), std::min(cells[1], cells[3]),
                              std::max(cells[0], cells[2]), std::max(cells[1], cells[3])},
                      0);
    }
    // With nothing selected, the workspace is not marked as modified and the result is 0.
    if (!doomed.empty())
        WksSetModified();
    return static_cast<int>(doomed.size());
}
