// Finding top-level drawing objects, the selection's extent, and picking under the pointer.
#include "drawing/find.h"

#include "display/layers.h"
#include "drawing/draw.h"
#include "geometry/mapgeom.h"
#include "geometry/pip.h"
#include "graf/primitives.h"
#include "graf/transform.h"
#include "storestate.h"

#include <array>
#include <cmath>

namespace {

// Tests one record against the filters of a search. A filter can be switched off: kDobjEmptyBox as
// the rectangle drops the area test, and kDobjStateEither drops the selected or hidden test.
bool Matches(const DrawObject& record, const MapRect& rect, DobjKindMask mask, int selected, int hidden)
{
    // Each kind is used as a bit of the mask, so one search can ask for several kinds at once.
    if ((static_cast<DobjKindMask>(record.kind) & mask) == 0)
        return false;
    // The relation is asked in both orders, and the object is dropped only when both answer Apart.
    if (!(rect == kDobjEmptyBox) && CrdRectRelation(record.box, rect) == RectRelation::Apart &&
        CrdRectRelation(rect, record.box) == RectRelation::Apart)
        return false;
    if (selected != kDobjStateEither && record.flags.selected != (selected == kDobjStateSet))
        return false;
    if (hidden != kDobjStateEither && record.flags.hidden != (hidden == kDobjStateSet))
        return false;
    return true;
}

// Walks the sibling links from the given object to the next one still marked as found, and leaves
// the cursor just behind it. At the end the cursor becomes kDobjNone, so further calls keep
// returning kDobjNone.
DobjId NextFound(DobjId from)
{
    auto& s = DobjState();
    const std::size_t limit = s.records.size();
    // The walk takes at most as many steps as there are records, so it ends even if the links form
    // a loop.
    std::size_t guard = 0;
    for (DobjId at = from; at && guard < limit; at = DobjRecord(at).next, ++guard)
        if (DobjRecord(at).flags.found) {
            // A result is given once: a caller that moves it further down the same list does not
            // meet it again.
            DobjRecord(at).flags.found = false;
            // The follower is saved before the caller gets the object, so relinking or changing
            // that object does not lose the place in the search.
            s.findCursor = DobjRecord(at).next;
            return at;
        }
    s.findCursor = kDobjNone;
    return kDobjNone;
}

std::vector<MapPoint> BoxRing(const MapRect& b)
{
    return {{b.xmin, b.ymax}, {b.xmax, b.ymax}, {b.xmax, b.ymin}, {b.xmin, b.ymin}};
}

// The first cell is a header holding 1 and the number of points, and the points follow it. Four
// corners thus give five cells, the first being {1, 4}.
ShapeList OneRing(const std::vector<MapPoint>& points)
{
    ShapeList shape;
    shape.cells.push_back({1, static_cast<std::int32_t>(points.size())});
    shape.cells.insert(shape.cells.end(), points.begin(), points.end());
    return shape;
}

MapRect PickRect(MapPoint point)
{
    MapRect rect;
    MapPickRect(point, rect);
    return rect;
}

std::int32_t DistanceTo(std::span<const MapPoint> points, MapPoint point, const MapRect& search, bool open)
{
    double distance = 0;
    int next = -1;
    MapPoint nearest;
    if (points.empty() || CrdDistanceToLine(points, point, search, open, distance, next, nearest) < 0)
        return kDobjNoDistance;
    // Written as a negated comparison so that a NaN is turned away too, along with values too
    // large to be told from kDobjNoDistance.
    if (!(distance < kDobjNoDistance))
        return kDobjNoDistance;
    // The fraction is cut off: 3.2 and 3.9 both become 3, and callers comparing with "<" then keep
    // the earlier object.
    return static_cast<std::int32_t>(distance);
}

/// The visible world rectangle of the current element.
MapRect VisibleArea()
{
    return SGrafCurrentExtent();
}

} // namespace

// Marks all matching direct children of root in one pass and returns the first; DobjFindNext hands
// out the rest. Marks and cursor live in the shared drawing state, so a second search started
// before the first is finished takes over its cursor.
DobjId DobjFindFirst(DobjId root, MapRect rect, DobjKindMask mask, int selected, int hidden)
{
    DobjId first;
    for (const DobjId child : DobjChildren(root)) {
        DrawObject& record = DobjRecord(child);
        // Assigned for non-matching children as well, which wipes marks left by an earlier search
        // that was not run to its end.
        record.flags.found = Matches(record, rect, mask, selected, hidden);
        if (record.flags.found && !first)
            first = child;
    }
    DobjState().findCursor = first ? DobjRecord(first).next : kDobjNone;
    if (first)
        DobjRecord(first).flags.found = false;
    return first;
}

DobjId DobjFindNext()
{
    return NextFound(DobjState().findCursor);
}

// Counts selected objects at the top level of the current drawing; a group counts once, by its own
// kind. For kDobjAllKinds the stored counter is returned without a walk.
std::int32_t DobjCountKind(DobjKindMask mask)
{
    if (mask == kDobjAllKinds)
        return DobjCountersOf(DobjCurrentDrawing()).selected;
    std::int32_t count = 0;
    for (const DobjId child : DobjChildren(DobjRootOf(DobjCurrentDrawing()))) {
        const DrawObject& record = DobjRecord(child);
        if (record.flags.selected && !record.flags.hidden &&
            (static_cast<DobjKindMask>(record.kind) & mask) != 0)
            ++count;
    }
    return count;
}

// With no visible selected object, out stays kDobjEmptyBox. The return value is 0 in either case,
// so callers must look at out.
int DobjSelectionExtent(MapRect& out, bool extent)
{
    out = kDobjEmptyBox;
    for (const DobjId child : DobjChildren(DobjRootOf(DobjCurrentDrawing()))) {
        const DrawObject& record = DobjRecord(child);
        if (!record.flags.selected || record.flags.hidden)
            continue;
        MapRect box;
        if (DobjGetBox(child, box, extent))
            DobjBoxUnion(out, box);
    }
    return 0;
}

bool PickObjectContains(DobjId id, MapPoint point)
{
    if (!DobjValidId(id))
        return false;
    const DrawObject& record = DobjRecord(id);
    switch (record.kind) {
    case DobjKind::Polyline: {
        const DobjPointList list = DobjGetPoints(id);
        // A line has no inside, so it counts as hit when a distance is found within the pick
        // rectangle around the point.
        return DistanceTo(list.points, point, PickRect(point), true) != kDobjNoDistance;
    }
    case DobjKind::Polygon:
    case DobjKind::Rectangle:
        return CrdPointInShape(point, OneRing(DobjGetPoints(id).points)) != 0;
    case DobjKind::Symbol:
        return CrdPointInRect(point, record.box);
    case DobjKind::Text: {
        std::array<MapPoint, 4> corners;
        if (!DobjTextCorners(id, corners))
            return false;
        return CrdPointInShape(point, OneRing({corners.begin(), corners.end()})) != 0;
    }
    // A group is hit through its members, at any depth, so a point in a gap between them misses
    // even though it lies in the group's box.
    case DobjKind::Group:
        for (const DobjId child : DobjChildren(id))
            if (PickObjectContains(child, point))
                return true;
        return false;
    default:
        return false;
    }
}

std::int32_t PickObjectDistance(DobjId id, MapPoint point, bool visibleArea)
{
    if (!DobjValidId(id))
        return kDobjNoDistance;
    // The search area decides how far away an outline may be and still be measured: the whole
    // visible area, or just the surroundings of the point.
    const MapRect search = visibleArea ? VisibleArea() : PickRect(point);
    const DrawObject& record = DobjRecord(id);
    switch (record.kind) {
    case DobjKind::Polyline:
        return DistanceTo(DobjGetPoints(id).points, point, search, true);
    case DobjKind::Polygon:
    case DobjKind::Rectangle:
        // Passed as not open, so the edge from the last point back to the first is measured too.
        return DistanceTo(DobjGetPoints(id).points, point, search, false);
    case DobjKind::Symbol:
    case DobjKind::Group:
        return DistanceTo(BoxRing(record.box), point, search, true);
    case DobjKind::Text: {
        std::array<MapPoint, 4> corners;
        if (!DobjTextCorners(id, corners))
            return kDobjNoDistance;
        return DistanceTo(corners, point, search, true);
    }
    default:
        return kDobjNoDistance;
    }
}

DobjId PickContaining(DobjKindMask mask, int modeIndex, int, MapPoint point)
{
    static constexpr std::array<int, 4> kModes{1, 0, 3, 4};
    // An index outside the table is clamped first: 7 becomes 3 and gives mode 4, while 0 gives
    // mode 1 and 1 gives mode 0.
    const int mode = kModes[static_cast<std::size_t>(std::clamp(modeIndex, 0, 3))];
    std::vector<DobjId> candidates;
    const DobjId root = DobjRootOf(DobjCurrentDrawing());
    for (DobjId id = DobjFindFirst(root, PickRect(point), mask, kDobjStateEither, kDobjStateClear); id;
         id = DobjFindNext()) {
        const DrawObject& record = DobjRecord(id);
        // Once the list is full the loop still runs on, which uses up the remaining found marks.
        if (!record.flags.shown || static_cast<int>(candidates.size()) >= kDobjPickMax)
            continue;
        // Mode 1 considers just unselected objects and mode 0 just selected ones; the other modes
        // take both.
        if ((mode == 1 && record.flags.selected) || (mode == 0 && !record.flags.selected))
            continue;
        if (PickObjectContains(id, point))
            candidates.push_back(id);
    }
    if (candidates.empty())
        return kDobjNone;
    DobjId result = candidates.front();
    if (candidates.size() > 1) {
        std::int32_t best = kDobjNoDistance;
        result = kDobjNone;
        for (const DobjId id : candidates) {
            // Among overlapping objects the one with the nearest outline wins. The visible area is
            // searched because the point may lie deep inside a polygon whose edges are far outside
            // the pick rectangle.
            const std::int32_t distance = PickObjectDistance(id, point, true);
            if (distance < best) {
                best = distance;
                result = id;
            }
        }
        // No candidate had a measurable distance, so the selection is left as it was.
        if (!result)
            return kDobjNone;
    }
    DobjSelect(result, mode);
    return result;
}

DobjId PickNearestObject(DobjKindMask mask, int stateIndex, int action, MapPoint point)
{
    // State 0 picks among unselected objects, 1 among selected ones, and 2 among both.
    const int state = std::clamp(stateIndex, 0, 2);
    const DobjId root = DobjRootOf(DobjCurrentDrawing());
    DobjId result;
    std::int32_t best = kDobjNoDistance;
    for (DobjId id = DobjFindFirst(root, PickRect(point), mask, kDobjStateEither, kDobjStateClear); id;
         id = DobjFindNext()) {
        const DrawObject& record = DobjRecord(id);
        if (!record.flags.shown || (state == 0 && record.flags.selected) ||
            (state == 1 && !record.flags.selected))
            continue;
        // Measured within the pick rectangle, unlike in PickContaining: what counts here is being
        // near an outline, not being inside it.
        const std::int32_t distance = PickObjectDistance(id, point, false);
        if (distance < best) {
            best = distance;
            result = id;
        }
    }
    if (!result)
        return kDobjNone;
    // The selection stays untouched here; the id -2 tells the caller that an object was found but
    // is not selected, as opposed to kDobjNone for nothing found.
    if (action == kDobjSelectLeave)
        return DobjIsSelected(result) ? result : DobjId{-2};
    DobjSelect(result, kDobjSelectToggle);
    SGrafFlush();
    return result;
}
