// Drawing the two drawings, the boxes of objects and groups, and the selection handles.
#include "drawing/draw.h"

#include "db/database.h"
#include "display/page.h"
#include "display/redraw.h"
#include "geometry/coordsys.h"
#include "graf/connect.h"
#include "graf/fill.h"
#include "graf/primitives.h"
#include "graf/shapes.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "lyrnew/lookup.h"
#include "storestate.h"
#include "sys/events.h"

#include <cmath>
#include <numbers>

namespace {

// Layers that make the map geographic: regions, lines, points and data points.
constexpr std::uint16_t kGeographicLayerMask = 1007;
// Half the side of a handle square, in VDC units.
constexpr std::int32_t kHandleHalf = 3;
constexpr ColourValue kHandleColour{0x01000000};
// Half a degree, in millionths, for finding the direction of north.
constexpr std::int32_t kNorthStep = 500000;

// The shown and handle marks describe what is on the window, so they are kept up only for this
// target.
bool WindowOutput()
{
    return PageOutputTarget() == kOutputWindow;
}

PageElementId ElementOf(DobjDrawing drawing)
{
    return drawing == DobjDrawing::Map ? kElemMap : kElemVirtualPage;
}

using ElementScope = DobjElementScope;

/// Connects the default window when nothing is connected, for measuring text and symbols.
class MeasureScope
{
public:
    // Flags of 0 mean that this scope began nothing, so a connection made by a caller is left open
    // at the end.
    MeasureScope() : flags_(SGrafHasDC() ? 0 : SGrafBegin(WindowHandle{}, DcHandle{})) {}
    ~MeasureScope()
    {
        if (flags_ != 0)
            SGrafEnd(flags_);
    }
    MeasureScope(const MeasureScope&) = delete;
    MeasureScope& operator=(const MeasureScope&) = delete;

private:
    std::uint16_t flags_;
};

// Puts a header cell {1, n} in front of the points: three points give the four cells {1, 3}, p0,
// p1, p2.
ShapeList OnePart(const std::vector<MapPoint>& points)
{
    ShapeList list;
    list.cells.reserve(points.size() + 1);
    list.cells.push_back({1, static_cast<std::int32_t>(points.size())});
    list.cells.insert(list.cells.end(), points.begin(), points.end());
    return list;
}

bool HasVisibleMapLayer()
{
    MapDatabase* db = DbCurrentDatabase();
    return db != nullptr && LyrCountByMask(*db, kGeographicLayerMask) > 0;
}

// Goes through the map element's current window, so a result holds only until that window changes.
MapPoint MapToPage(MapPoint p)
{
    std::int32_t cells[2] = {p.x, p.y};
    SGrafCvtPoints(cells, kElemMap, kCvtWorldToPage);
    return {cells[0], cells[1]};
}

MapPoint PageToMap(MapPoint p)
{
    std::int32_t cells[2] = {p.x, p.y};
    SGrafCvtPoints(cells, kElemMap, kCvtPageToWorld);
    return {cells[0], cells[1]};
}

// Returns a negative or other special result of the graphics layer as it is. An object with too
// few points draws nothing and counts as a success with 0.
DrawResult DrawKind(const DrawObject& object, DobjPointList& list, DobjId id)
{
    // The changes for drawing are made on a copy, so the flag added for rectangles never reaches
    // the stored object.
    DrawObject copy = object;
    const std::uint16_t mask = DobjPartMask(copy.kind);
    // A rectangle keeps its rounded corners and its shadow within its corners, where its handles
    // are, as the style dialog's sample shows it; otherwise the corners bulge out of the box.
    if (copy.kind == DobjKind::Rectangle)
        copy.attr.drawFlags |= kDrawWithinBox;
    // A symbol with north set is turned anew at each drawing, since its angle depends on its place
    // and on the map. Rotation is kept in 65536ths of a degree: 45 degrees are stored as 2949120.
    if (copy.kind == DobjKind::Symbol && copy.north != 0 && !list.points.empty()) {
        copy.attr.symbol.rotation =
            static_cast<std::int32_t>(DobjNorthAngle(list.points[0], copy.drawing) * 65536.0);
        // Unlike the rectangle's flag, the new rotation is also written back to the record.
        DobjRecord(id).attr.symbol.rotation = copy.attr.symbol.rotation;
    }
    // Both 1 and 0 let the drawing go on; another value ends it and becomes the result.
    const int applied = SGrafSetAttr(copy.attr, mask);
    if (applied != 1 && applied != 0)
        return static_cast<DrawResult>(applied);
    switch (copy.kind) {
    case DobjKind::Polyline:
        return static_cast<DrawResult>(SGrafStyledLines(OnePart(list.points), false));
    case DobjKind::Polygon:
        return static_cast<DrawResult>(SGrafDrawShape(OnePart(list.points), nullptr));
    case DobjKind::Rectangle: {
        if (list.points.size() < 4)
            return 0;
        const RectCorners corners{list.points[0], list.points[1], list.points[2], list.points[3]};
        return static_cast<DrawResult>(SGrafDrawRect(corners));
    }
    case DobjKind::Symbol: {
        if (list.points.empty())
            return 0;
        MapPoint at = list.points[0];
        return static_cast<DrawResult>(SGrafDrawSymbol(at));
    }
    case DobjKind::Text:
        if (list.points.empty())
            return 0;
        return static_cast<DrawResult>(SGrafDrawText(list.text, list.points[0]));
    default:
        return 0;
    }
}

// Gives the four corners, then the middles of the four sides, then the centre.
std::array<MapPoint, 9> HandlePoints(const MapRect& b)
{
    // Added in 64 bits, since two cells of 2000000000 give a sum beyond 32 bits; half of it fits
    // again.
    const auto cx = static_cast<std::int32_t>((static_cast<std::int64_t>(b.xmin) + b.xmax) / 2);
    const auto cy = static_cast<std::int32_t>((static_cast<std::int64_t>(b.ymin) + b.ymax) / 2);
    return {MapPoint{b.xmin, b.ymin},
            {b.xmin, b.ymax},
            {b.xmax, b.ymax},
            {b.xmax, b.ymin},
            {b.xmin, cy},
            {cx, b.ymin},
            {cx, b.ymax},
            {b.xmax, cy},
            {cx, cy}};
}

} // namespace

// Draws one drawing from its root, then the handles of its selected objects if it is the current
// one. For a cleared page it only notes that the marks no longer match the window.
DrawResult DobjDrawRoot(int which, bool selectedOnly)
{
    auto& s = DobjState();
    if (which == kPaintPageCleared) {
        s.marksStale = true;
        return 0;
    }
    // Looked up once per drawing and shared, so that DobjNorthAngle needn't ask the database for
    // each symbol.
    s.visibleMapLayer = HasVisibleMapLayer();
    const DobjDrawing drawing = which == kPaintMapDrawing ? DobjDrawing::Map : DobjDrawing::Page;
    const DobjId root = DobjRootOf(drawing);
    if (!DobjRecord(root).firstChild)
        return 0;
    // The marks must be clear before drawing. DobjShowHandles goes by the shown flags set during
    // it, and DobjDrawHandles would skip an object whose handles still count as shown.
    if (WindowOutput())
        DobjClearMarks(root);
    ElementScope element(ElementOf(drawing));
    auto& computed = s.boundsComputed[static_cast<std::size_t>(drawing)];
    // Bounds are worked out for the whole tree only at the first drawing; later changes have to
    // update their own boxes.
    if (!computed) {
        computed = true;
        DobjGroupBounds(root);
    }
    // DobjDrawGroup reads this from the shared state, not from a parameter, so it must be switched
    // off again or later drawings would leave out the unselected objects.
    DobjSetSelectedOnly(selectedOnly);
    const DrawResult result = DobjDrawGroup(root);
    DobjSetSelectedOnly(false);
    if (WindowOutput()) {
        // A current drawing other than the map counts as the page.
        const bool current =
            drawing == DobjDrawing::Map ? s.current == DobjDrawing::Map : s.current != DobjDrawing::Map;
        if (current)
            DobjShowHandles(drawing, 1);
    }
    return result;
}

// Draws the children in their stored order, so later ones lie over earlier ones. A negative result
// ends the loop and is passed up.
DrawResult DobjDrawGroup(DobjId group)
{
    DrawResult result = 0;
    const bool window = WindowOutput();
    for (const DobjId child : DobjChildren(group)) {
        if (result < 0)
            break;
        if (EvtPoll())
            return kDrawUserStop;
        if (DobjIsHidden(child))
            continue;
        // A group is entered even when only selected objects are wanted; the test is made on the
        // objects inside it.
        if (DobjIsGroup(child)) {
            result = DobjDrawGroup(child);
            // A group that the user interrupted isn't wholly on the window, so it isn't marked as
            // shown.
            if (window && result != kDrawUserStop)
                DobjSetShown(child, DobjMode::Set);
        } else if (!DobjState().selectedOnly || DobjIsSelected(child)) {
            result = DobjDrawObject(child);
        }
    }
    return result;
}

DrawResult DobjDrawObject(DobjId id)
{
    if (!id || !DobjValidId(id))
        return 0;
    // Polled here as well, because an object can be drawn without going through DobjDrawGroup.
    if (EvtPoll())
        return kDrawUserStop;
    DobjPointList list = DobjGetPoints(id);
    const DrawObject object = DobjRead(id);
    const DrawResult result = DrawKind(object, list, id);
    // Output to another target, such as the bitmap of a copied picture, leaves the window's marks
    // as they are.
    if (WindowOutput() && result != kDrawUserStop)
        DobjSetShown(id, DobjMode::Set);
    return result;
}

// Finds north by taking a second point a little further north and comparing where both lie on the
// page. The angle is in degrees relative to the positive y direction: an offset of (0, 100) gives
// 0 and one of (100, 0) gives -90. Without a visible geographic layer, or if a projection step
// fails, it is 0.
double DobjNorthAngle(MapPoint point, DobjDrawing drawing)
{
    if (!DobjState().visibleMapLayer)
        return 0;
    ElementScope element(kElemMap);
    const MapPoint mapPoint = drawing == DobjDrawing::Page ? PageToMap(point) : point;
    const MapPoint page1 = MapToPage(mapPoint);
    MapPoint geo;
    if (CrdMapToGeo(MapProjection(), mapPoint, geo) == 0)
        return 0;
    // Geographic cells are in millionths of a degree, so 52000000 becomes 52500000.
    geo.y += kNorthStep;
    MapPoint north;
    if (CrdGeoToMap(MapProjection(), geo, north) == 0)
        return 0;
    const MapPoint page2 = MapToPage(north);
    const double dx = static_cast<double>(page2.x) - page1.x;
    const double dy = static_cast<double>(page2.y) - page1.y;
    const double direction = dx == 0 && dy == 0 ? 0.0 : std::atan2(dy, dx);
    const double angle = std::fmod(direction - std::numbers::pi / 2, 2 * std::numbers::pi);
    return angle * 180.0 / std::numbers::pi;
}

// Widens the box in place and tells whether it changed. {0, 0, 10, 10} with {5, 5, 20, 8} becomes
// {0, 0, 20, 10} and gives true; adding {2, 2, 3, 3} then gives false. Callers start from
// kDobjEmptyBox, which must therefore give way to the first box added.
bool DobjBoxUnion(MapRect& box, const MapRect& other)
{
    const MapRect before = box;
    box.xmin = std::min(box.xmin, other.xmin);
    box.ymin = std::min(box.ymin, other.ymin);
    box.xmax = std::max(box.xmax, other.xmax);
    box.ymax = std::max(box.ymax, other.ymax);
    return !(box == before);
}

// Works from the innermost groups outwards. The group's stored box is widened and never shrunk, so
// after a member moved inwards or went away DobjResetGroupBoxes has to come first.
int DobjGroupBounds(DobjId group)
{
    if (!DobjIsGroup(group))
        return 0;
    const DobjDrawing drawing = DobjRecord(group).drawing;
    ElementScope element(drawing == DobjDrawing::Map ? kElemMap : kElemVirtualPage);
    int result = 0;
    for (const DobjId child : DobjChildren(group)) {
        if (result != 0)
            break;
        // Hidden members don't count towards the box of their group.
        if (DobjIsHidden(child))
            continue;
        MapRect box = kDobjEmptyBox;
        if (DobjIsGroup(child)) {
            // The inner group must be worked out first, since its stored box is what gets added.
            result = DobjGroupBounds(child);
            box = DobjRecord(child).box;
        } else if (DobjObjectBounds(child, &box) < 0) {
            continue;
        }
        DobjBoxUnion(DobjRecord(group).box, box);
    }
    return result;
}

// Measures the object and stores the box in its record as well as in out, which may be null. On a
// failure it returns -1 and leaves both untouched.
int DobjObjectBounds(DobjId id, MapRect* out)
{
    if (!DobjValidId(id))
        return -1;
    const DrawObject object = DobjRead(id);
    const DobjPointList list = DobjGetPoints(id);
    MapRect box = kDobjEmptyBox;
    switch (object.kind) {
    case DobjKind::Polyline:
    case DobjKind::Polygon:
    case DobjKind::Rectangle:
        for (const MapPoint p : list.points)
            DobjBoxUnion(box, {p.x, p.y, p.x, p.y});
        break;
    case DobjKind::Symbol: {
        if (list.points.empty())
            return -1;
        // Symbol sizes come from the graphics layer, which needs a connected device even when
        // nothing is being drawn.
        MeasureScope measure;
        ElementScope element(ElementOf(object.drawing));
        SGrafSetSymbolAttr(object.attr.symbol);
        std::array<std::int32_t, 2> xs{};
        std::array<std::int32_t, 2> ys{};
        SGrafSymbolHalfExtent(object.attr.symbol.number, xs, ys);
        // The half extents are used in page units, so a map symbol is measured on the page and its
        // corners are turned back into map units. A centre of (100, 200) with half extents 5 and 8
        // gives (95, 192) to (105, 208).
        const MapPoint centre =
            object.drawing == DobjDrawing::Map ? MapToPage(list.points[0]) : list.points[0];
        MapPoint low{centre.x - std::abs(xs[0]), centre.y - std::abs(ys[0])};
        MapPoint high{centre.x + std::abs(xs[0]), centre.y + std::abs(ys[0])};
        if (object.drawing == DobjDrawing::Map) {
            low = PageToMap(low);
            high = PageToMap(high);
        }
        // Ordered again, as the way back to map units can swap low and high.
        box = {std::min(low.x, high.x), std::min(low.y, high.y), std::max(low.x, high.x),
               std::max(low.y, high.y)};
        break;
    }
    case DobjKind::Text: {
        std::array<MapPoint, 4> corners;
        if (!DobjTextCorners(id, corners))
            return -1;
        // Text may be turned, so its box is the upright rectangle around all four corners.
        for (const MapPoint p : corners)
            DobjBoxUnion(box, {p.x, p.y, p.x, p.y});
        break;
    }
    default:
        return -1;
    }
    DobjRecord(id).box = box;
    if (out != nullptr)
        *out = box;
    return 0;
}

// Updates this object or group alone; the boxes of the groups that contain it aren't touched.
void DobjUpdateBounds(DobjId id)
{
    if (DobjIsGroup(id))
        DobjGroupBounds(id);
    else
        DobjObjectBounds(id, nullptr);
}

// Empties the boxes of the group and the groups inside it, so that DobjGroupBounds can build them
// afresh. Other objects keep theirs.
void DobjResetGroupBoxes(DobjId id)
{
    if (!DobjIsGroup(id))
        return;
    DobjRecord(id).box = kDobjEmptyBox;
    for (const DobjId child : DobjChildren(id))
        DobjResetGroupBoxes(child);
}

// Gives the stored box or, with extent set, the area the object covers with its attributes. Roots
// and groups have no outline of their own and give the stored box either way. Nothing is measured
// anew here, so the record's box must be up to date.
bool DobjGetBox(DobjId id, MapRect& out, bool extent)
{
    if (!DobjValidId(id))
        return false;
    const DrawObject& record = DobjRecord(id);
    // Ids below 3 are treated as roots and skip the test for a record without a kind.
    const bool root = id.value < 3;
    if (!root && static_cast<int>(record.kind) == 0)
        return false;
    out = record.box;
    if (!extent || root || record.kind == DobjKind::Group)
        return true;
    const DrawObject object = DobjRead(id);
    const ShapeList shape = OnePart(DobjGetPoints(id).points);
    // Starts as the stored box, which SGrafShapeExtent then adjusts; the record itself isn't
    // changed.
    MapRect drawn = out;
    ElementScope element(ElementOf(object.drawing));
    SGrafShapeExtent(static_cast<int>(object.kind), drawn, &record.box, &shape, &object.attr);
    out = drawn;
    return true;
}

// Leaves corners unset when it returns false, so callers must check the result before using them.
bool DobjTextCorners(DobjId id, std::array<MapPoint, 4>& corners)
{
    if (!DobjValidId(id) || DobjRecord(id).kind != DobjKind::Text)
        return false;
    const DrawObject object = DobjRead(id);
    const DobjPointList list = DobjGetPoints(id);
    if (list.points.empty())
        return false;
    MeasureScope measure;
    // The box is laid out in page units, a map text's about its anchor's place on the page.
    ElementScope element(kElemVirtualPage);
    // The text attributes have to be set before measuring, since the corners are worked out from
    // the current ones.
    SGrafSetAttr(object.attr, DobjPartMask(DobjKind::Text));
    const MapPoint anchor = object.drawing == DobjDrawing::Map ? MapToPage(list.points[0]) : list.points[0];
    SGrafTextBoxCorners(list.text, anchor, corners);
    if (object.drawing == DobjDrawing::Map)
        for (MapPoint& p : corners)
            p = PageToMap(p);
    return true;
}

namespace {

// Covers every level below the root, hidden objects included, but not the root itself.
void ClearMarksUnder(DobjId root)
{
    for (const DobjId child : DobjChildren(root)) {
        DobjSetShown(child, DobjMode::Clear);
        DobjSetHandleMark(child, DobjMode::Clear);
        if (DobjIsGroup(child))
            ClearMarksUnder(child);
    }
}

} // namespace

void DobjClearMarks(DobjId root)
{
    ClearMarksUnder(root);
    // The marks agree with the window again, which ends the state set when the page was cleared.
    DobjState().marksStale = false;
}

// Looks only at the direct children of the root: a selected group gets handles around its box, its
// members none of their own.
void DobjShowHandles(DobjDrawing drawing, int mode)
{
    const DobjCounters counters = DobjCountersOf(drawing);
    if (counters.selected < 1 || counters.shown < 1)
        return;
    for (const DobjId child : DobjChildren(DobjRootOf(drawing))) {
        const DobjFlags& flags = DobjRecord(child).flags;
        // An object that hasn't been painted gets no handles, even if it is selected.
        if (flags.selected && flags.shown && !flags.hidden)
            DobjDrawHandles(child, mode);
    }
}

namespace {

/// The flag change of a selection mode: toggle, set, or (any other) clear.
DobjMode FlagMode(int mode)
{
    return mode == kDobjSelectToggle ? DobjMode::Toggle
           : mode == kDobjSelectSet  ? DobjMode::Set
                                     : DobjMode::Clear;
}

} // namespace

// Showing and clearing draw the very same squares, so clearing relies on rubber band mode to undo
// the earlier ones. The handle mark must therefore always match what is on the window.
void DobjDrawHandles(DobjId id, int mode)
{
    if (!DobjValidId(id) || !id)
        return;
    const DrawObject& record = DobjRecord(id);
    // Handles already in the wanted state are left alone, since drawing them once more would
    // reverse them. A toggle isn't stopped here.
    if ((mode == kDobjSelectClear || mode == kDobjSelectSet) &&
        record.flags.handlesShown == (mode == kDobjSelectSet))
        return;
    // Without a device nothing is drawn, so the mark must stay as it was too.
    if (!SGrafHasDC())
        return;
    ElementScope element(ElementOf(record.drawing));
    const bool before = SGrafSetRubberBandMode(true);
    // Symbols and texts hang on a single point and get one handle there; the others get nine
    // around the box.
    if (record.kind == DobjKind::Symbol || record.kind == DobjKind::Text) {
        const DobjPointList list = DobjGetPoints(id);
        if (!list.points.empty())
            DobjDrawHandle(list.points[0], false);
    } else {
        for (const MapPoint p : HandlePoints(record.box))
            DobjDrawHandle(p, false);
    }
    SGrafSetRubberBandMode(before);
    DobjSetHandleMark(id, FlagMode(mode));
}

// The size is added in VDC units after the conversion, so a handle is equally large at every map
// scale. A point at (50, 50) gives a square from 47 to 53.
void DobjDrawHandle(MapPoint point, bool outline)
{
    const SmallPoint at = SGrafWorldToVdc(point);
    const bool pushed = SGrafPushCoordMode(kCoordVdc);
    SGrafSetFillStyle(kHandleColour, kHandleColour, 1, 100);
    if (outline)
        box(at.x - kHandleHalf, at.y - kHandleHalf, at.x + kHandleHalf, at.y + kHandleHalf);
    else
        bar(at.x - kHandleHalf, at.y - kHandleHalf, at.x + kHandleHalf, at.y + kHandleHalf);
    // Popped only if the push took place, or the caller's own mode would be lost.
    if (pushed)
        SGrafPopCoordMode(false);
}

// Gives the outline of a handle in world units. The corners are offset in VDC units and then
// converted back, which keeps the size on the window independent of the scale.
ShapeList DobjHandleShape(MapPoint point, int halfSize)
{
    const SmallPoint at = SGrafWorldToVdc(point);
    auto corner = [&](int dx, int dy) {
        return SGrafVdcToWorld({static_cast<std::int16_t>(at.x + dx), static_cast<std::int16_t>(at.y + dy)});
    };
    ShapeList shape;
    shape.cells = {{1, 4},
                   corner(-halfSize, -halfSize),
                   corner(halfSize, -halfSize),
                   corner(halfSize, halfSize),
                   corner(-halfSize, halfSize)};
    return shape;
}

// The leave mode must return first, because FlagMode would turn it into a clear. The selected flag
// changes even when no device is connected and no handles can be drawn.
void DobjSelect(DobjId id, int mode)
{
    if (mode == kDobjSelectLeave)
        return;
    DobjSetSelected(id, FlagMode(mode));
    DobjDrawHandles(id, mode);
}

// Returns the former value, so that a caller can put it back.
bool DobjSetSelectedOnly(bool flag)
{
    auto& s = DobjState();
    const bool before = s.selectedOnly;
    s.selectedOnly = flag;
    return before;
}

// Creates an object and appends it to the root of the drawing named in its new record, so it is
// drawn over the existing ones. Returns kDobjNone when no id is to be had.
DobjId DobjMakeObject(DobjKind kind, const GraphicAttr& attr, const DobjPointList& list)
{
    const DobjId id = DobjNewId();
    if (!id)
        return kDobjNone;
    DrawObject object = DobjRead(id);
    object.kind = kind;
    object.attr = attr;
    // The size in the attributes is also kept in a field of the object itself, for the two kinds
    // that have one.
    if (kind == DobjKind::Symbol)
        object.symbolSize = attr.symbol.size;
    else if (kind == DobjKind::Text)
        object.textHeight = attr.text.size;
    DobjWrite(id, object);
    DobjSetPoints(id, list);
    DobjAppendChild(DobjRootOf(object.drawing), id);
    // Comes after the points are stored, since the box is measured from them. The object stays
    // even if it can't be measured, such as a symbol without a point.
    DobjObjectBounds(id, nullptr);
    return id;
}
