// The edge store.
#include "geometry/edgestore.h"

#include "geometry_messages.h"

#include <algorithm>
#include <new>

namespace {

// Orders by x, then by y. Equal points are not before each other, which SwpPutInOrder relies on to
// leave zero-length edges alone.
bool PointBefore(MapPoint a, MapPoint b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

} // namespace

// The whole capacity is reserved at once. As SwpAddFeature refuses to exceed it, adding features
// never moves the edges already stored.
int SwpEdgeStoreCreate(EdgeStore& store)
{
    store = EdgeStore{};
    try {
        store.edges.reserve(kEdgeStoreCapacity);
    } catch (const std::bad_alloc&) {
        ErrSet(kErrGeometry, MsgText(kMsgEdgeStoreNoMemory), ErrArgKind::Text);
        return -1;
    }
    store.capacity = kEdgeStoreCapacity;
    return 0;
}

// With a capacity of 0, SwpAddFeature refuses any shape that has edges until the store is created
// again.
void SwpEdgeStoreFree(EdgeStore& store)
{
    store.edges = {};
    store.capacity = 0;
}

// Keeps the reserved room, the line flags and the other status bits, so the store can be filled
// again without a new create.
void SwpEdgeStoreClear(EdgeStore& store)
{
    store.edges.clear();
    store.status = static_cast<std::uint16_t>(store.status & ~(kStoreShared | kStoreTouches | kStoreSplit));
}

// Keeps the rule that first is never after second. Edge (5,2)-(3,9) becomes (3,9)-(5,2) with
// kEdgeReversed toggled, so a second swap restores the original direction. The split flags name an
// end and must change places with the points.
void SwpPutInOrder(EdgeRecord& edge)
{
    if (!PointBefore(edge.second, edge.first))
        return;
    std::swap(edge.first, edge.second);
    std::uint8_t flags = static_cast<std::uint8_t>(edge.flags ^ kEdgeReversed);
    const bool splitFirst = flags & kEdgeSplitFirst, splitSecond = flags & kEdgeSplitSecond;
    flags = static_cast<std::uint8_t>(flags & ~(kEdgeSplitFirst | kEdgeSplitSecond));
    if (splitFirst)
        flags |= kEdgeSplitSecond;
    if (splitSecond)
        flags |= kEdgeSplitFirst;
    edge.flags = flags;
}

// All or nothing: the edges are counted before any is added, so a full store returns -1 with its
// edges unchanged. A part of four points needs four edges as a polygon and three as a line.
int SwpAddFeature(EdgeStore& store, const ShapeList& shape, bool lineFlag, std::uint8_t input)
{
    if (input <= 1)
        store.lineFlag[input] = lineFlag ? 1 : 0;
    const auto parts = ShapeParts(shape, CountForm::Unsigned16);
    std::size_t needed = 0;
    for (const ShapePart& part : parts)
        if (!part.points.empty())
            needed += part.points.size() - (lineFlag ? 1 : 0);
    if (store.edges.size() + needed > store.capacity) {
        ErrSet(kErrGeometry, MsgText(kMsgEdgeStoreFull), ErrArgKind::Text);
        return -1;
    }
    auto add = [&](MapPoint a, MapPoint b) {
        EdgeRecord edge{a, b, input, 0};
        SwpPutInOrder(edge);
        store.edges.push_back(edge);
    };
    for (const ShapePart& part : parts) {
        const auto pts = part.points;
        if (pts.empty())
            continue;
        // The closing edge from last point to first. A polygon part with one point yields one
        // zero-length edge, in agreement with the count above.
        if (!lineFlag)
            add(pts.back(), pts.front());
        for (std::size_t i = 1; i < pts.size(); ++i)
            add(pts[i - 1], pts[i]);
    }
    return 0;
}

// The second points are not compared, so edges that share their first point and input are
// equivalent.
bool SwpEdgeBefore(const EdgeRecord& a, const EdgeRecord& b)
{
    if (a.first.x != b.first.x)
        return a.first.x < b.first.x;
    if (a.first.y != b.first.y)
        return a.first.y < b.first.y;
    return a.input < b.input;
}

// The stable sort keeps equivalent edges in the order they were added. Each edge must already have
// passed through SwpPutInOrder, because the comparison looks at first only.
void SwpSortEdges(EdgeStore& store)
{
    std::stable_sort(store.edges.begin(), store.edges.end(), SwpEdgeBefore);
}
