// Affine transforms of drawing objects, copies, and the conversion of the map drawing between
// coordinate systems. See transform.h.
#include "drawing/transform.h"

#include "drawing/draw.h"
#include "drawing/find.h"
#include "geometry/coordsys.h"
#include "geometry/mapgeom.h"
#include "geometry/numeric.h"
#include "graf/transform.h"
#include "storestate.h"

#include <cmath>
#include <limits>

// Holds the ProjectionObject that the conversions below read, either as their source or as their
// target.
struct DobjProjection
{
    ProjectionObject object;
};

// Stands below the struct because delete needs the complete type. The early returns in
// DobjMakeProjection free through it too.
void DobjProjectionDeleter::operator()(DobjProjection* p) const
{
    delete p;
}

namespace {

constexpr double kFixedOne = 65536.0; // rotations: degrees with 16 fraction bits

/// Through the one checked conversion: a point turned about itself stays where it is, though
/// cos 90 degrees is not quite 0.
std::int32_t Truncated(double v)
{
    return DblToInt32Saturated(v);
}

// Both results come from the untouched input point, worked out in doubles. With a = e = 2, c = 10
// and the other factors 0, (100, 50) becomes (210, 100).
MapPoint Apply(const DobjTransform& t, MapPoint p)
{
    const double x = p.x;
    const double y = p.y;
    return {Truncated(t.a * x + t.b * y + t.c), Truncated(t.d * x + t.e * y + t.f)};
}

// Groups are not listed, so the object functions return 0 for them, and DobjDuplicate has to deal
// with groups before it asks here.
bool HasPoints(DobjKind kind)
{
    return kind == DobjKind::Polyline || kind == DobjKind::Polygon || kind == DobjKind::Rectangle ||
           kind == DobjKind::Symbol || kind == DobjKind::Text;
}

} // namespace

// Returns 0 for an invalid id or a kind without points, otherwise 1. The boxes are not renewed
// here: a caller that needs them must compute the bounds afterwards, as DobjTransformSelected
// does.
int DobjTransformObject(DobjId id, const DobjTransform& transform)
{
    if (!DobjValidId(id) || !HasPoints(DobjRecord(id).kind))
        return 0;
    DobjPointList list = DobjGetPoints(id);
    for (MapPoint& p : list.points)
        p = Apply(transform, p);
    DrawObject object = DobjRead(id);
    if (object.kind == DobjKind::Symbol || object.kind == DobjKind::Text) {
        // Only the size of the vertical factor counts. A mirroring e of -1 leaves sizes alone, and
        // a = 2 with e = 0.5 halves a text height of 1000 to 500.
        const double e = std::fabs(transform.e);
        if (transform.mode == kDobjTransformScaleSizes) {
            if (object.kind == DobjKind::Text)
                object.textHeight = static_cast<float>(object.textHeight * e);
            else
                object.symbolSize = static_cast<float>(object.symbolSize * e);
        } else if (transform.mode == kDobjTransformTurn) {
            // A turn of 90 degrees adds 90 * 65536 = 5898240 to the stored rotation. A symbol
            // whose north field is not 0 keeps its rotation, though its point still moves.
            const auto turn = static_cast<std::int32_t>(transform.angle * kFixedOne);
            if (object.kind == DobjKind::Text)
                object.attr.text.rotation += turn;
            else if (object.north == 0)
                object.attr.symbol.rotation += turn;
        }
        DobjWrite(id, object);
    }
    DobjSetPoints(id, list);
    return 1;
}

// A hidden group is skipped with everything in it. The result is that of the last child not
// hidden, and 0 if there was none.
int DobjTransformChildren(DobjId group, const DobjTransform& transform)
{
    int result = 0;
    for (const DobjId child : DobjChildren(group)) {
        if (DobjIsHidden(child))
            continue;
        result = DobjIsGroup(child) ? DobjTransformChildren(child, transform)
                                    : DobjTransformObject(child, transform);
    }
    return result;
}

int DobjTransformSelected(DobjKindMask mask, const DobjTransform& transform, bool handles, bool redraw)
{
    const DobjDrawing drawing = DobjCurrentDrawing();
    const DobjId root = DobjRootOf(drawing);
    if (handles)
        DobjShowHandles(drawing, 0);
    // The ids are gathered before any object changes, because DobjFindNext takes no argument and
    // so continues a search whose state is kept outside this function.
    std::vector<DobjId> selected;
    for (DobjId id = DobjFindFirst(root, kDobjEmptyBox, mask, kDobjStateSet, kDobjStateClear); id;
         id = DobjFindNext())
        selected.push_back(id);
    for (const DobjId id : selected) {
        const bool group = DobjIsGroup(id);
        // This draw must see the old geometry, so it comes before the transform; the matching one
        // below follows the new bounds.
        if (redraw)
            group ? DobjDrawGroup(id) : DobjDrawObject(id);
        if (group) {
            DobjTransformChildren(id, transform);
            // A group's bounds depend on its children, so they are renewed only once all of those
            // have their new points.
            DobjResetGroupBoxes(id);
            DobjGroupBounds(id);
        } else {
            DobjTransformObject(id, transform);
            DobjObjectBounds(id, nullptr);
        }
        if (redraw)
            group ? DobjDrawGroup(id) : DobjDrawObject(id);
    }
    if (handles)
        DobjShowHandles(drawing, 1);
    return 0;
}

// Scales about the origin by selecting everything on the page, so the page is left with nothing
// selected. Text and symbol sizes follow sy alone. Returns 0 if the page root has no child.
int DobjScalePageDrawing(int, double sx, double sy)
{
    const DobjDrawing before = DobjCurrentDrawing();
    // DobjTransformSelected takes its root from the current drawing, so the page must be current
    // while it runs; the caller's drawing is put back at the end.
    DobjSetCurrentDrawing(DobjDrawing::Page);
    int result = 0;
    if (DobjRecord(kDobjPageRoot).firstChild) {
        DobjSelectAll(kDobjPageRoot, DobjMode::Set);
        DobjTransform scale;
        scale.a = sx;
        scale.e = sy;
        scale.mode = kDobjTransformScaleSizes;
        DobjTransformSelected(kDobjAllKinds, scale, false, false);
        DobjSelectAll(kDobjPageRoot, DobjMode::Clear);
        result = 1;
    }
    DobjSetCurrentDrawing(before);
    return result;
}

namespace {

/// Frees a copy that could not be finished: it was never linked anywhere.
void DropCopy(DobjId id)
{
    // Children go first, while the group's links still lead to them.
    if (DobjIsGroup(id))
        for (const DobjId child : DobjChildren(id))
            DropCopy(child);
    DobjPointFree(DobjRecord(id).points);
    // Cleared before the id is given back, so that the record no longer names a block already
    // freed.
    DobjRecord(id).points = 0;
    DobjFreeId(id);
}

} // namespace

// Returns a copy that is not yet linked to any parent; the caller has to append it. If one member
// of a group cannot be copied, the whole partial copy is dropped and kDobjNone returned. Hidden
// members are copied and transformed too, unlike in DobjTransformChildren.
DobjId DobjDuplicate(DobjId id, const DobjTransform& transform)
{
    if (!DobjValidId(id))
        return kDobjNone;
    // Taken by value, so it holds good whatever DobjNewId does to the stored records.
    const DrawObject source = DobjRecord(id);
    if (source.kind == DobjKind::Group) {
        const DobjId copy = DobjNewId();
        if (!copy)
            return kDobjNone;
        DobjRecord(copy).kind = DobjKind::Group;
        DobjRecord(copy).drawing = source.drawing;
        for (const DobjId child : DobjChildren(id)) {
            const DobjId childCopy = DobjDuplicate(child, transform);
            if (!childCopy) {
                DropCopy(copy);
                return kDobjNone;
            }
            DobjAppendChild(copy, childCopy);
        }
        return copy;
    }
    if (!HasPoints(source.kind))
        return kDobjNone;
    const DobjId copy = DobjNewId();
    if (!copy)
        return kDobjNone;
    DrawObject record = source;
    // The copied record still carries the source's sibling link and point block. Both are cleared
    // before the allocation below, since a failure there calls DropCopy, which would otherwise
    // free the source's points.
    record.next = kDobjNone;
    record.points = 0;
    record.flags.selected = record.flags.shown = record.flags.handlesShown = record.flags.found = false;
    DobjRecord(copy) = record;
    const DobjPointBlock block = DobjPointAlloc(8);
    if (block == 0) {
        DropCopy(copy);
        return kDobjNone;
    }
    DobjAttachPoints(copy, block, source.kind);
    DobjSetPoints(copy, DobjGetPoints(id));
    DobjTransformObject(copy, transform);
    return copy;
}

// Passes on the negative code of the step that failed, and sets out only when both steps succeed,
// so a failure leaves the caller's pointer as it was.
int DobjMakeProjection(std::string_view name, DobjProjectionPtr& out)
{
    auto projection = DobjProjectionPtr(new DobjProjection);
    int result = CrdParseName(name, projection->object.def);
    if (result < 0)
        return result;
    result = CrdSetupProjection(projection->object.def, projection->object);
    if (result < 0)
        return result;
    out = std::move(projection);
    return result;
}

namespace {

// Latitudes are in millionths of a degree: y = 60000000 is 60 degrees and gives 0.5.
double LatitudeCosine(MapPoint p)
{
    return std::cos(p.y / 1e6 * kDegreesToRadians);
}

/// A symbol or text: its point, and its size and direction kept on the ground.
void ConvertSized(DobjId id, const ProjectionObject& from, const ProjectionObject& to)
{
    // Two points stand in for the object: p0 at its position and p1 one size away along its
    // rotation. Both are converted, and the angle and distance between the results become the new
    // rotation and size.
    DrawObject object = DobjRead(id);
    DobjPointList list = DobjGetPoints(id);
    if (list.points.empty())
        return;
    const bool text = object.kind == DobjKind::Text;
    // Text heights are brought to the unit of symbol sizes, 7200 to 1000, so a height of 1440
    // counts as 200. The inverse factor is applied when the new height is stored.
    const double size = text ? object.textHeight * 1000.0 / 7200.0 : object.symbolSize;
    const double rotation =
        (text ? object.attr.text.rotation : object.attr.symbol.rotation) / kFixedOne * kDegreesToRadians;
    // The scope lasts until the function returns, so both uses of DobjMapScaleRatio fall under it.
    DobjElementScope element(kElemMap);
    const double s = size / DobjMapScaleRatio();
    double dx = s * std::cos(rotation);
    const double dy = s * std::sin(rotation);
    const MapPoint p0 = list.points[0];
    // A degree of longitude shortens with the cosine of the latitude, so the x offset is widened
    // to cover the same ground: at 60 degrees 1000 becomes 2000. Close to the poles the cosine
    // nears 0 and the division is left out.
    if (from.kind == ProjectionKind::LatLon) {
        const double c = LatitudeCosine(p0);
        if (c > 0.001)
            dx /= c;
    }
    const MapPoint p1{Truncated(p0.x + dx), Truncated(p0.y + dy)};
    MapPoint q0;
    MapPoint q1;
    CrdConvertPoint(from, p0, to, q0);
    CrdConvertPoint(from, p1, to, q1);
    // The reverse correction: the x offset is narrowed before angle and distance are measured.
    // Subtracting in double keeps two far apart longitudes from overflowing 32 bits.
    if (to.kind == ProjectionKind::LatLon)
        q1.x = Truncated(q0.x + (static_cast<double>(q1.x) - q0.x) * LatitudeCosine(q0));
    list.points[0] = q0;
    const auto angle = static_cast<std::int32_t>(CrdPointAngle(q0, q1) * kFixedOne);
    const double newSize = CrdPlaneDistance(q0, q1) * DobjMapScaleRatio();
    if (text) {
        object.attr.text.rotation = angle;
        object.textHeight = static_cast<float>(newSize * 7200.0 / 1000.0);
    } else {
        object.attr.symbol.rotation = angle;
        object.symbolSize = static_cast<float>(newSize);
    }
    DobjWrite(id, object);
    DobjSetPoints(id, list);
}

} // namespace

// Direction 1 converts from the given projection to the map's; any other value converts from the
// map's to the given one.
int DobjConvertProjection(DobjId id, const DobjProjection& projection, int direction)
{
    if (!DobjValidId(id) || !HasPoints(DobjRecord(id).kind))
        return 0;
    const ProjectionObject& from = direction == 1 ? projection.object : MapProjection();
    const ProjectionObject& to = direction == 1 ? MapProjection() : projection.object;
    const DobjKind kind = DobjRecord(id).kind;
    if (kind == DobjKind::Symbol || kind == DobjKind::Text) {
        ConvertSized(id, from, to);
        return 1;
    }
    DobjPointList list = DobjGetPoints(id);
    for (MapPoint& p : list.points) {
        // Starting from p means a point is kept as it is should the conversion write nothing.
        MapPoint out = p;
        CrdConvertPoint(from, p, to, out);
        p = out;
    }
    DobjSetPoints(id, list);
    return 1;
}

int DobjConvertGroup(DobjId group, const DobjProjection& projection, int direction)
{
    int result = 0;
    for (const DobjId child : DobjChildren(group)) {
        if (result < 0)
            break;
        if (DobjIsHidden(child))
            continue;
        if (DobjIsGroup(child)) {
            // Boxes are reset on the way down and computed on the way up, so inner groups have
            // their bounds before the outer group takes its own.
            DobjResetGroupBoxes(child);
            result = DobjConvertGroup(child, projection, direction);
            DobjGroupBounds(child);
        } else {
            result = DobjConvertProjection(child, projection, direction);
            DobjObjectBounds(child, nullptr);
        }
    }
    return result;
}

// Reads the map's present projection as the source, so it must run before that is changed, and
// does not change it itself. The new projection is built first, so a bad name returns its error
// with the drawing untouched.
int DobjReproject(std::string_view name)
{
    if (name == MapProjection().def.name)
        return 0;
    DobjProjectionPtr projection;
    const int made = DobjMakeProjection(name, projection);
    if (made < 0)
        return made;
    DobjResetGroupBoxes(kDobjMapRoot);
    DobjConvertGroup(kDobjMapRoot, *projection, 0);
    DobjGroupBounds(kDobjMapRoot);
    return 0;
}

namespace {

// Each group is stored ahead of its members, and hidden objects are included.
void SaveTree(DobjId group, DobjSavedDrawing& saved)
{
    for (const DobjId child : DobjChildren(group)) {
        saved.objects.push_back({child, DobjRecord(child), DobjGetPoints(child)});
        if (DobjIsGroup(child))
            SaveTree(child, saved);
    }
}

} // namespace

DobjSavedDrawing DobjSaveMapDrawing()
{
    DobjSavedDrawing saved;
    if (!DobjValidId(kDobjMapRoot))
        return saved;
    saved.objects.push_back({kDobjMapRoot, DobjRecord(kDobjMapRoot), {}});
    SaveTree(kDobjMapRoot, saved);
    return saved;
}

// Matches objects by id and skips ids no longer valid. The saved records bring back their links to
// siblings and children as well.
void DobjRestoreMapDrawing(const DobjSavedDrawing& saved)
{
    for (const DobjSavedDrawing::Object& object : saved.objects) {
        if (!DobjValidId(object.id))
            continue;
        DrawObject& record = DobjRecord(object.id);
        // The point block stays the object's own, its contents put back; the selection flags stay
        // as they are now, with the counters that follow them.
        const DobjPointBlock block = record.points;
        const DobjFlags flags = record.flags;
        record = object.record;
        record.points = block;
        record.flags = flags;
        if (block != 0)
            DobjSetPoints(object.id, object.points);
    }
}
