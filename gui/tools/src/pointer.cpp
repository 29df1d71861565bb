// The pointer filter: selecting, moving and resizing on the page, and the zoom, pan and inert
// kinds that share its press, drag and release logic.
#include "db/selextent.h"
#include "display/image.h"
#include "display/layers.h"
#include "display/page.h"
#include "display/pan.h"
#include "display/prefs.h"
#include "display/views.h"
#include "drawing/draw.h"
#include "drawing/find.h"
#include "drawing/store.h"
#include "graf/connect.h"
#include "graf/metrics.h"
#include "select/pick.h"
#include "sys/undo.h"
#include "tools/completions.h"
#include "tools/cursors.h"
#include "tools/featuresel.h"
#include "tools/framework.h"
#include "tools/pageelems.h"
#include "tools/procs.h"
#include "tools/toolbar.h"
#include "tools/transforms.h"
#include "workspace/modified.h"

#include <algorithm>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

/// States of the pointer filter.
constexpr std::int16_t kPressedOnBody = 2;
constexpr std::int16_t kPressedOnGround = 3;
constexpr std::int16_t kPressedOnHandle = 4;
constexpr std::int16_t kMoving = 5;
constexpr std::int16_t kDraggingRect = 6;
constexpr std::int16_t kResizing = 7;

/// The pending presses, shared by every pointer kind.
struct Pending
{
    bool primary = false;
    bool other = false;
};

Pending& P()
{
    static Pending pending;
    return pending;
}

bool Primary(const EventRecord& event)
{
    return (event.p2 & kMouseLeft) != 0;
}

bool Other(const EventRecord& event)
{
    return (event.p2 & kMouseRight) != 0;
}

MapWindowIndex ViewOf(const ToolState& s)
{
    return s.element == kElemMap ? kViewMap : kViewPage;
}

bool OnDrawing(const ToolState& s)
{
    return s.drawTarget == DrawTarget::Page || s.drawTarget == DrawTarget::Map;
}

DobjId CurrentRoot()
{
    return DobjRootOf(DobjCurrentDrawing());
}

/// True when the tool's current point lies within the handle margin of a point of its element.
bool ToolHitPoint(const ToolState& s, MapPoint a)
{
    const MapPoint b = s.currentPoint;
    std::array<std::int32_t, 4> cells{a.x, a.y, b.x, b.y};
    SGrafCvtPoints(cells, s.element, kCvtWorldToDevice);
    return std::abs(cells[0] - cells[2]) <= kToolHandleMargin &&
           std::abs(cells[1] - cells[3]) <= kToolHandleMargin;
}

/// What the pointer hit last: the duplicate offsets its copies by that box.
struct LastHit
{
    std::int16_t object = 0;
    bool element = false;
    DobjDrawing drawing = DobjDrawing::None;
};

LastHit& Last()
{
    static LastHit last;
    return last;
}

/// A rectangle of the tool's world in device units, ordered and grown by the handle margin.
std::array<std::int32_t, 4> GrownInDevice(const ToolState& s, const MapRect& r)
{
    std::array<std::int32_t, 4> cells{r.xmin, r.ymin, r.xmax, r.ymax};
    SGrafCvtRects(cells, s.element, kCvtWorldToDevice);
    return {
        std::min(cells[0], cells[2]) - kToolHandleMargin, std::min(cells[1], cells[3]) - kToolHandleMargin,
        std::max(cells[0], cells[2]) + kToolHandleMargin, std::max(cells[1], cells[3]) + kToolHandleMargin};
}

bool HoldsPoint(const ToolState& s, const std::array<std::int32_t, 4>& box)
{
    std::array<std::int32_t, 2> p{s.currentPoint.x, s.currentPoint.y};
    SGrafCvtPoints(p, s.element, kCvtWorldToDevice);
    return p[0] >= box[0] && p[0] <= box[2] && p[1] >= box[1] && p[1] <= box[3];
}

/// The handle under the point on a box: corners 1, 3, 5, 7, then the middles of the sides 2, 8,
/// 4, 6, then the centre 9; a later match wins. 0 when none.
int HandleOnBox(const ToolState& s, const MapRect& b)
{
    const std::int32_t cx = static_cast<std::int32_t>((std::int64_t{b.xmin} + b.xmax) / 2);
    const std::int32_t cy = static_cast<std::int32_t>((std::int64_t{b.ymin} + b.ymax) / 2);
    const std::array<std::pair<int, MapPoint>, 9> handles{{{1, {b.xmin, b.ymin}},
                                                           {3, {b.xmin, b.ymax}},
                                                           {5, {b.xmax, b.ymax}},
                                                           {7, {b.xmax, b.ymin}},
                                                           {2, {b.xmin, cy}},
                                                           {8, {cx, b.ymin}},
                                                           {4, {cx, b.ymax}},
                                                           {6, {b.xmax, cy}},
                                                           {9, {cx, cy}}}};
    int hit = 0;
    for (const auto& [number, point] : handles)
        if (ToolHitPoint(s, point))
            hit = number;
    return hit;
}

/// The handle of a hit object: a text turns about its anchor only, a symbol has none.
int HandleOfObject(const ToolState& s, DobjId id)
{
    const DrawObject object = DobjRead(id);
    if (object.kind == DobjKind::Symbol)
        return 0;
    if (object.kind == DobjKind::Text) {
        const DobjPointList list = DobjGetPoints(id);
        return !list.points.empty() && ToolHitPoint(s, list.points.front()) ? 9 : 0;
    }
    MapRect box{};
    DobjGetBox(id, box, false);
    return HandleOnBox(s, box);
}

MapDatabase* Database()
{
    const ToolHost& host = ToolGetHost();
    return host.database ? host.database() : nullptr;
}

/// The frame of the feature selection in map units, in feature editing only; false otherwise
/// and when nothing is selected.
bool FeatureSelectionFrame(MapRect& frame)
{
    MapDatabase* db = Database();
    return db != nullptr && SelFeatureEditing() && DbSelectionExtent(*db, frame) == 1;
}

constexpr int kPickLeave = 3;        // take any object and leave its selection alone
constexpr int kPickOnlySelected = 4; // the nearest object only when it is selected (else -2)

/// The frame of what is selected on the drawing target; false when nothing is selected.
bool SelectionFrame(const ToolState& s, MapRect& frame)
{
    frame = kEmptyRect;
    if (s.drawTarget == DrawTarget::Features)
        return FeatureSelectionFrame(frame);
    bool any = DobjCountSelected() > 0;
    DobjSelectionExtent(frame, false);
    if (s.drawTarget == DrawTarget::Page) {
        any = any || PageCountSelected() > 0;
        bool elements = DobjCountSelected() > 0;
        PageSelectedExtent(frame, false, elements);
    }
    return any;
}

/// What a press on the drawings or the page hits: an object whose box holds the point, else a
/// selected page element, with its box. False when it hits neither.
bool HitObjectOrElement(const ToolState& s, DobjId& object, int& element, MapRect& box)
{
    MapRect pick{};
    MapPickRect(s.currentPoint, pick);
    for (DobjId id = DobjFindFirst(CurrentRoot(), pick, kDobjAllKinds, kDobjStateSet, kDobjStateClear); id;
         id = DobjFindNext()) {
        MapRect b{};
        if (DobjGetBox(id, b, false) && HoldsPoint(s, GrownInDevice(s, b))) {
            object = id;
            box = b;
            return true;
        }
    }
    if (s.drawTarget == DrawTarget::Page)
        element = PageHitSelected(s);
    if (element == 0)
        return false;
    box = PageElementRect(element, false);
    return true;
}

} // namespace

bool ToolHitTest(ToolState& s)
{
    s.state = kPressedOnGround;
    const bool features = s.drawTarget == DrawTarget::Features;
    MapRect frame;
    if (!SelectionFrame(s, frame) || !HoldsPoint(s, GrownInDevice(s, frame)))
        return false;
    // What is hit: on the features the selection as a whole.
    DobjId object;
    int element = 0;
    MapRect box = frame;
    if (!features && !HitObjectOrElement(s, object, element, box))
        return false;
    int handle = 0;
    if (object) {
        handle = HandleOfObject(s, object);
    } else if (element != 0) {
        // A page element's handles are the ones its selection draws; one of another selected
        // element that overlaps this one is not this element's.
        int owner = 0;
        handle = PageHitHandle(s, owner);
        if (owner != element)
            handle = 0;
    } else {
        handle = HandleOnBox(s, box);
    }
    s.hitIsElement = element != 0;
    if (handle != 0) {
        s.state = kPressedOnHandle;
        s.hitHandle = static_cast<std::int16_t>(handle);
        s.hitObject = element != 0 ? static_cast<std::int16_t>(element) : object.value;
    } else if (features || element != 0) {
        s.state = kPressedOnBody;
        s.hitObject = static_cast<std::int16_t>(element);
    } else {
        // The body: the object under the point, else the nearest one (-2: an unselected one near
        // the selection, which moves the selection all the same).
        DobjId body = PickContaining(kDobjAllKinds, kPickLeave, 0, s.currentPoint);
        if (!body)
            body = PickNearestObject(kDobjAllKinds, kDobjStateEither, kPickOnlySelected, s.currentPoint);
        if (!body) {
            s.state = kPressedOnGround;
            return false;
        }
        s.state = kPressedOnBody;
        s.hitObject = body.value;
    }
    if (s.hitObject > 0)
        Last() = {s.hitObject, s.hitIsElement, DobjCurrentDrawing()};
    return true;
}

bool ToolLastHitBox(MapRect& box)
{
    const LastHit& last = Last();
    if (last.object <= 0 || last.drawing != DobjCurrentDrawing())
        return false;
    if (last.element) {
        if (!PageIsElementSelected(last.object))
            return false;
        box = PageElementRect(last.object, true);
        return true;
    }
    const DobjId id{last.object};
    return DobjIsSelected(id) && DobjGetBox(id, box, true);
}

namespace {

/// The frame of what the press hit, in the tool's world.
MapRect HitFrame(const ToolState& s)
{
    if (s.drawTarget == DrawTarget::Features) {
        MapRect frame{};
        FeatureSelectionFrame(frame);
        return frame;
    }
    if (s.hitIsElement)
        return PageElementRect(s.hitObject, false);
    MapRect b{};
    DobjGetBox(DobjId{s.hitObject}, b, false);
    return b;
}

/// The selection's frame: the selected objects and, on the page, the selected elements.
MapRect SelectionFrame(const ToolState& s)
{
    MapRect frame = kEmptyRect;
    DobjSelectionExtent(frame, false);
    bool any = frame.xmin <= frame.xmax && frame.ymin <= frame.ymax;
    if (s.drawTarget == DrawTarget::Page)
        PageSelectedExtent(frame, false, any);
    return any ? frame : MapRect{};
}

int SelectedCount(const ToolState& s)
{
    return DobjCountSelected() + (s.drawTarget == DrawTarget::Page ? PageCountSelected() : 0);
}

/// A rectangle of the map's world in page units (the figures of the map drawing are drawn there).
MapRect ToPage(const ToolState& s, const MapRect& r)
{
    if (s.drawTarget == DrawTarget::Page)
        return r;
    const MapPoint lo = SGrafWindowToViewport({r.xmin, r.ymin});
    const MapPoint hi = SGrafWindowToViewport({r.xmax, r.ymax});
    return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y)};
}

void SetPressCursor(const ToolState& s)
{
    if (s.state == kPressedOnHandle)
        WindowSetCursor(ToolPageWindow(), TbarPressCursorOf(s.hitHandle));
    else if (s.state == kPressedOnBody)
        WindowSetCursor(ToolPageWindow(), TbarPressCursorOf(0));
}

/// Clears the selection of the current drawing and, on the page, of the page elements.
void ToolDeselectAll(const ToolState& s)
{
    const DobjDrawing drawing = DobjCurrentDrawing();
    DobjSaveSelection(CurrentRoot());
    DobjShowHandles(drawing, 0);
    if (s.drawTarget == DrawTarget::Page) {
        PageDrawElementHandles();
        PageDeselectElements();
    }
    DobjSelectAll(CurrentRoot(), DobjMode::Clear);
    UndoDiscard(); // a change of the drawing's selection has no undo: it ends the edit before it
}

/// Ctrl toggles, Shift adds, no modifier starts a new selection.
struct SelectMode
{
    bool toggle;
    bool add;
};
SelectMode ModeOf(const EventRecord& event)
{
    const bool toggle = (event.p2 & kEvtKeyControl) != 0;
    return {toggle, !toggle && (event.p2 & kEvtKeyShift) != 0};
}

constexpr int kPickSelect = 0;
constexpr int kPickToggle = 2;

void ToolSelectObjectAt(const EventRecord& event, ToolState& s)
{
    const SelectMode mode = ModeOf(event);
    if (!mode.toggle && !mode.add)
        ToolDeselectAll(s);
    DobjId picked = PickContaining(kDobjAllKinds, mode.add ? kPickSelect : kPickToggle, 0, s.currentPoint);
    if (!picked)
        picked = PickNearestObject(kDobjAllKinds, mode.add ? kDobjStateClear : kDobjStateEither, 0,
                                   s.currentPoint);
    if (picked.value > 0) {
        ToolPickUpStyle(picked);
        UndoDiscard();
        return;
    }
    if (s.drawTarget == DrawTarget::Page)
        PageSelectAt(s, mode.add, false);
}

void ToolSelectObjectsInRect(const EventRecord& event, ToolState& s)
{
    const SelectMode mode = ModeOf(event);
    if (!mode.toggle && !mode.add)
        ToolDeselectAll(s);
    std::vector<DobjId> found;
    for (DobjId id =
             DobjFindFirst(CurrentRoot(), s.resultRect, kDobjAllKinds, kDobjStateEither, kDobjStateClear);
         id; id = DobjFindNext())
        found.push_back(id);
    for (const DobjId id : found)
        DobjSelect(id, mode.add ? kDobjSelectSet : kDobjSelectToggle);
    if (!found.empty()) {
        ToolPickUpStyle(found.back());
        UndoDiscard();
        return;
    }
    if (s.drawTarget == DrawTarget::Page)
        PageSelectAt(s, mode.add, true);
}

void Press(const EventRecord& event, ToolState& s)
{
    ToolDrawScope scope(s);
    ToolClearFigure(s);
    ToolSetSpace(s);
    s.procKind = s.kind;
    ToolSelectElement(s);
    const bool inside = ToolClampCursor(event, s);
    if (!inside || !Primary(event))
        return;
    switch (s.procKind) {
    case ToolKind::Pointer:
        ToolHitTest(s);
        SetPressCursor(s);
        break;
    case ToolKind::ZoomIn:
    case ToolKind::ZoomOut:
    case ToolKind::Pan:
        s.state = kPressedOnGround;
        break;
    default:
        break;
    }
}

/// The pan outline: the visible area as offsets from the current point, in page units.
void SetDragLimits(ToolState& s)
{
    const DeviceRect client = WindowClientRect(ToolPageWindow());
    std::array<std::int32_t, 4> cells{client.xmin, client.ymin, client.xmax, client.ymax};
    SGrafCvtRects(cells, s.element, kCvtDeviceToWorld);
    const MapRect& v = SGrafCurrentExtent();
    MapRect l{std::max(std::min(cells[0], cells[2]), v.xmin), std::max(std::min(cells[1], cells[3]), v.ymin),
              std::min(std::max(cells[0], cells[2]), v.xmax), std::min(std::max(cells[1], cells[3]), v.ymax)};
    MapPoint p = s.currentPoint;
    if (s.drawTarget != DrawTarget::Page) {
        const MapPoint lo = SGrafWindowToViewport({l.xmin, l.ymin});
        const MapPoint hi = SGrafWindowToViewport({l.xmax, l.ymax});
        l = {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y)};
        p = SGrafWindowToViewport(p);
    }
    s.dragFrame = {l.xmin - p.x, l.ymin - p.y, l.xmax - p.x, l.ymax - p.y};
}

/// The frames the move figure drags, as offsets from the current point (in page units).
void SetUpMoveFrames(ToolState& s)
{
    if (s.procKind == ToolKind::Pan) {
        SetDragLimits(s);
        s.figureFlags = kFigurePan;
        return;
    }
    if (s.drawTarget == DrawTarget::Features) {
        // In feature editing the figure is the feature selection's frame.
        s.dragFrame = s.dragFrame2 = ToPage(s, HitFrame(s));
        s.figureFlags = 0;
    } else {
        s.dragFrame = ToPage(s, SelectionFrame(s));
        s.dragFrame2 = s.hitObject > 0 ? ToPage(s, HitFrame(s)) : s.dragFrame;
        s.figureFlags = SelectedCount(s) >= 2 ? kFigureSeveral : 0;
    }
    const MapPoint p =
        s.drawTarget == DrawTarget::Page ? s.currentPoint : SGrafWindowToViewport(s.currentPoint);
    for (MapRect* r : {&s.dragFrame, &s.dragFrame2})
        *r = {r->xmin - p.x, r->ymin - p.y, r->xmax - p.x, r->ymax - p.y};
}

void StartMoveTrack(ToolState& s)
{
    ToolState* figure = &s;
    const auto begin = [figure] {
        SGrafTrackBegin(
            figure->currentPoint, figure->movingPoint,
            [figure](MapPoint& pointer, MapPoint& /*tracked*/, int phase) {
                ToolProcMove(pointer, *figure, phase);
            },
            true);
    };
    const MapPoint start = s.currentPoint;
    SetUpMoveFrames(s);
    s.anchorPoint = s.currentPoint;
    s.tracking = true;
    begin();
    if (s.movingPoint != start) {
        // The tracker snapped the start to the page's grid: the move counts from there, so that
        // a drag along one axis moves along that axis only.
        SGrafTrackEnd(s.currentPoint, s.movingPoint, true);
        SetUpMoveFrames(s);
        s.anchorPoint = s.currentPoint;
        begin();
    }
}

/// The first selected text of the current drawing when it is the one selected object.
DobjId SingleSelectedText()
{
    if (DobjCountKind(kDobjAllKinds) != 1 || DobjCountKind(DobjMaskOf(DobjKind::Text)) != 1)
        return kDobjNone;
    return DobjFindFirst(CurrentRoot(), kEmptyRect, DobjMaskOf(DobjKind::Text), kDobjStateSet,
                         kDobjStateClear);
}

/// The frames of a turn, in page units: a single text's own box, upright, about its anchor with
/// its angle; else the selection's drawn frame and the hit object's box about the frame's middle.
void ToolBeginTransform(ToolState& s)
{
    MapRect extent = kEmptyRect;
    DobjSelectionExtent(extent, true);
    s.dragFrame = ToPage(s, extent);
    std::array<MapPoint, 4> corners{};
    const DobjId text = SingleSelectedText();
    const DobjPointList list = text ? DobjGetPoints(text) : DobjPointList{};
    if (text && !list.points.empty() && DobjTextCorners(text, corners)) {
        const bool page = s.drawTarget == DrawTarget::Page;
        const MapPoint anchor = page ? list.points.front() : SGrafWindowToViewport(list.points.front());
        s.anchorPoint = s.centre = anchor;
        const double degrees = DobjRead(text).attr.text.rotation / 65536.0;
        s.textAngle = degrees * std::numbers::pi / 180.0;
        const ToolMatrix upright = ToolRotationMatrix(anchor, -s.textAngle);
        for (MapPoint& c : corners) {
            if (!page)
                c = SGrafWindowToViewport(c);
            if (degrees != 0.0)
                ToolTransformPoint(c, upright);
        }
        s.dragFrame2 = {std::min(corners[0].x, corners[2].x), std::min(corners[1].y, corners[3].y),
                        std::max(corners[0].x, corners[2].x), std::max(corners[1].y, corners[3].y)};
        s.dragFrame = s.dragFrame2;
        s.singleText = true;
        return;
    }
    MapRect hit{};
    if (s.hitObject > 0)
        DobjGetBox(DobjId{s.hitObject}, hit, true);
    s.dragFrame2 = s.hitObject > 0 ? ToPage(s, hit) : s.dragFrame;
    s.singleText = false;
    s.textAngle = 0.0;
    s.anchorPoint = {static_cast<std::int32_t>((std::int64_t{s.dragFrame.xmin} + s.dragFrame.xmax + 1) / 2),
                     static_cast<std::int32_t>((std::int64_t{s.dragFrame.ymin} + s.dragFrame.ymax + 1) / 2)};
}

/// The corners of a resize by the dragged handle: which corner moves, which stays, which axis.
void SetUpResize(ToolState& s)
{
    const MapRect f = HitFrame(s);
    struct Row
    {
        MapPoint current, anchor;
        FigureFlags flags;
    };
    const std::array<Row, 8> rows{{{{f.xmin, f.ymin}, {f.xmax, f.ymax}, 0},
                                   {{f.xmin, f.ymin}, {f.xmax, f.ymax}, kFigureOnlyX},
                                   {{f.xmin, f.ymax}, {f.xmax, f.ymin}, 0},
                                   {{f.xmax, f.ymax}, {f.xmin, f.ymin}, kFigureOnlyY},
                                   {{f.xmax, f.ymax}, {f.xmin, f.ymin}, 0},
                                   {{f.xmax, f.ymax}, {f.xmin, f.ymin}, kFigureOnlyX},
                                   {{f.xmax, f.ymin}, {f.xmin, f.ymax}, 0},
                                   {{f.xmin, f.ymin}, {f.xmax, f.ymax}, kFigureOnlyY}}};
    if (s.hitHandle >= 1 && s.hitHandle <= 8) {
        const Row& row = rows[static_cast<std::size_t>(s.hitHandle - 1)];
        s.currentPoint = row.current;
        s.anchorPoint = row.anchor;
        s.figureFlags = row.flags;
    }
    s.resultRect = {std::min(s.anchorPoint.x, s.currentPoint.x), std::min(s.anchorPoint.y, s.currentPoint.y),
                    std::max(s.anchorPoint.x, s.currentPoint.x), std::max(s.anchorPoint.y, s.currentPoint.y)};
    if (s.drawTarget == DrawTarget::Features) {
        // The feature selection resizes about its centre, and turns about it by the centre handle.
        s.figureFlags |= kFigureSymmetric;
        s.anchorPoint = {static_cast<std::int32_t>((std::int64_t{f.xmin} + f.xmax) / 2),
                         static_cast<std::int32_t>((std::int64_t{f.ymin} + f.ymax) / 2)};
        if (s.hitHandle == 9) {
            s.figureFlags |= kFigureRotate;
            s.dragFrame = s.dragFrame2 = ToPage(s, f);
            s.singleText = false;
        }
    } else if (s.hitHandle == 9) {
        // The centre handle turns the selection: a single text about its anchor, anything else
        // about the middle of its frame.
        s.figureFlags = kFigureRotate;
        ToolBeginTransform(s);
        s.currentPoint = s.movingPoint = s.currentPoint;
        if (!s.singleText && SelectedCount(s) >= 2)
            s.figureFlags |= kFigureSeveral;
    } else if (SelectedCount(s) >= 2) {
        s.figureFlags |= kFigureSeveral;
        s.dragFrame = SelectionFrame(s);
        s.dragFrame2 = f;
    }
    ToolStartTrack(s);
}

void Drag(const EventRecord& event, ToolState& s)
{
    if (!P().primary)
        return;
    ToolDrawScope scope(s);
    const MapPoint previous = s.currentPoint;
    if (s.state == kPressedOnBody || s.state == kPressedOnGround || s.state == kPressedOnHandle) {
        ToolClampCursor(event, s);
        std::array<std::int32_t, 4> cells{previous.x, previous.y, s.currentPoint.x, s.currentPoint.y};
        SGrafCvtPoints(cells, s.element, kCvtWorldToDevice);
        if (std::abs(cells[2] - cells[0]) <= kToolDragSlack &&
            std::abs(cells[3] - cells[1]) <= kToolDragSlack) {
            s.currentPoint = previous;
            return;
        }
        s.state = static_cast<std::int16_t>(s.state + 3);
        s.currentPoint = previous;
    } else {
        ToolClampCursor(event, s);
    }
    switch (s.state) {
    case kMoving:
        if (!s.tracking)
            StartMoveTrack(s);
        break;
    case kDraggingRect:
        if (!s.tracking) {
            s.anchorPoint = s.currentPoint;
            if (s.procKind == ToolKind::Pan) {
                StartMoveTrack(s);
            } else if (s.procKind == ToolKind::NoAction) {
                s.tracking = true;
            } else {
                s.figureFlags = 0;
                ToolStartTrack(s);
            }
        }
        break;
    case kResizing:
        if (!s.tracking)
            SetUpResize(s);
        break;
    default:
        return;
    }
    ToolClampCursor(event, s);
    if (SGrafTracking())
        SGrafTrackMove(s.currentPoint, s.movingPoint, 0);
}

void EndFigure(const EventRecord& event, ToolState& s)
{
    ToolClampCursor(event, s);
    if (SGrafTracking())
        SGrafTrackEnd(s.currentPoint, s.movingPoint, true);
    s.resultRect = {std::min(s.anchorPoint.x, s.currentPoint.x), std::min(s.anchorPoint.y, s.currentPoint.y),
                    std::max(s.anchorPoint.x, s.currentPoint.x), std::max(s.anchorPoint.y, s.currentPoint.y)};
}

void FinishMove(const EventRecord& event, ToolState& s)
{
    {
        ToolDrawScope scope(s);
        const MapRect keep = s.resultRect;
        EndFigure(event, s);
        (void)keep;
        if (s.procKind == ToolKind::Pointer && OnDrawing(s))
            ToolMoveObjects(s, kToolMoveSelection);
    }
}

/// A click of the zoom tools: in or out by the preference's factor about the point.
void ToolZoomAtPoint(const ToolState& s)
{
    MapZoomByFactor(s.currentPoint, MapPrefs().zoomFactor, ViewOf(s), s.procKind == ToolKind::ZoomIn);
    WksSetModified();
}

void ToolZoomToRect(ToolState& s)
{
    if (s.procKind == ToolKind::ZoomIn)
        MapZoomTo(s.resultRect, ViewOf(s));
    else
        MapZoomOutTo(s.resultRect, ViewOf(s));
    WksSetModified();
}

void FinishRect(const EventRecord& event, ToolState& s)
{
    s.inputGuard = kGuardCompleting;
    {
        ToolDrawScope scope(s);
        EndFigure(event, s);
        if (s.procKind == ToolKind::Pointer && OnDrawing(s))
            ToolSelectObjectsInRect(event, s);
        else if (s.procKind == ToolKind::Pointer)
            ToolSelectFeatures(event, s, SelGesture::Rectangle);
    }
    if ((s.procKind == ToolKind::ZoomIn || s.procKind == ToolKind::ZoomOut) &&
        s.movingPoint.x != s.anchorPoint.x && s.movingPoint.y != s.anchorPoint.y)
        ToolZoomToRect(s);
    if (s.procKind == ToolKind::Pan && s.movingPoint != s.anchorPoint) {
        MapPanBy(s.anchorPoint, s.movingPoint, s.element == kElemMap);
        WksSetModified();
    }
    s.inputGuard = kGuardAfterCompletion;
}

void FinishResize(const EventRecord& event, ToolState& s)
{
    ToolDrawScope scope(s);
    const MapRect old = s.resultRect;
    ToolClampCursor(event, s);
    if (SGrafTracking())
        SGrafTrackEnd(s.currentPoint, s.movingPoint, true);
    s.resultRect = old;
    if (s.procKind != ToolKind::Pointer || !OnDrawing(s))
        return;
    if ((s.figureFlags & kFigureRotate) != 0)
        ToolRotateObjects(s);
    else
        ToolResizeObjects(s);
}

void Click(const EventRecord& event, ToolState& s)
{
    if (!Primary(event)) {
        if (s.procKind == ToolKind::Pointer && s.state == kToolIdle) {
            {
                ToolDrawScope scope(s);
                ToolCurrentPoint(event, s);
            }
            ToolOpenElementDialog(event, s);
        }
        return;
    }
    bool inside = false;
    {
        ToolDrawScope scope(s);
        inside = ToolClampCursor(event, s);
        if (s.procKind == ToolKind::Pointer && OnDrawing(s)) {
            if (inside)
                ToolSelectObjectAt(event, s);
            else
                ToolDeselectAll(s);
        }
    }
    if (s.procKind == ToolKind::Pointer && s.drawTarget == DrawTarget::Features) {
        ToolSelectFeatures(event, s, inside ? SelGesture::Point : SelGesture::Nothing);
        return;
    }
    // Zooms and pans redraw the page: the drawing connection is given back first.
    if (!inside)
        return;
    if (s.procKind == ToolKind::ZoomIn || s.procKind == ToolKind::ZoomOut) {
        ToolZoomAtPoint(s);
    } else if (s.procKind == ToolKind::Pan) {
        MapCentreOnPoint(s.currentPoint, s.element == kElemMap);
        WksSetModified();
    }
}

/// A press that has not been dragged yet: the states between a press and the first drag.
bool PressedWithoutDrag(const ToolState& s)
{
    return s.state == kPressedOnBody || s.state == kPressedOnGround || s.state == kPressedOnHandle;
}

void Release(const EventRecord& event, ToolState& s)
{
    Pending& p = P();
    if (p.other && !p.primary && s.state != 0 && Other(event)) {
        Click(event, s);
    } else if (p.primary && Primary(event)) {
        switch (s.state) {
        case kMoving:
            FinishMove(event, s);
            break;
        case kDraggingRect:
            FinishRect(event, s);
            break;
        case kResizing:
            FinishResize(event, s);
            break;
        default:
            if (s.state != 0)
                Click(event, s);
            break;
        }
        s.tracking = false;
        TbarEndTool(true);
    }
    if (Primary(event))
        p.primary = false;
    if (Other(event))
        p.other = false;
}

} // namespace

FilterResult TOOLPOINTERFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    ToolState& s = ToolCurrentState();
    if (s.inputGuard == kGuardCompleting || SGrafHasDC())
        return FilterResult::Continue;
    if (event.Is(FrameworkEvent::ButtonDown)) {
        if (s.state == kToolIdle && !(Primary(event) && P().primary))
            Press(event, s);
        if (Primary(event))
            P().primary = true;
        if (Other(event))
            P().other = true;
    } else if (event.Is(FrameworkEvent::Drag)) {
        Drag(event, s);
    } else if (event.Is(FrameworkEvent::PointerMove)) {
        ToolDrawScope scope(s);
        ToolClampCursor(event, s);
    } else if (event.Is(FrameworkEvent::ButtonUp)) {
        Release(event, s);
    } else if (event.Is(FrameworkEvent::DoubleClick) && Primary(event) && s.kind == ToolKind::Pointer &&
               (s.state == kToolIdle || PressedWithoutDrag(s))) {
        // The double click comes after its own press, which found something under the point: that
        // press is forgotten, and the release that follows is a click as after an idle one.
        s.state = kToolIdle;
        {
            ToolDrawScope scope(s);
            ToolSetSpace(s);
            ToolCurrentPoint(event, s);
        }
        ToolOpenElementDialog(event, s);
    }
    return FilterResult::Continue;
}

int ToolOpenElementDialog(const EventRecord& /*event*/, ToolState& s)
{
    const ToolHost& host = ToolGetHost();
    if (!host.elementDialog)
        return 1;
    MapPoint p = s.currentPoint;
    if (s.element != kElemVirtualPage) {
        std::array<std::int32_t, 2> cells{p.x, p.y};
        SGrafCvtPoints(cells, s.element, kCvtWorldToPage);
        p = {cells[0], cells[1]};
    }
    for (int index = kPageElementCount - 1; index >= kPageFrame; --index) {
        const PageElement& element = PageElementAt(index);
        if (element.present == 0)
            continue;
        const MapRect r = SGrafGetViewport(element.elementId);
        if (p.x < r.xmin || p.x > r.xmax || p.y < r.ymin || p.y > r.ymax)
            continue;
        const int result = host.elementDialog(index);
        if (result > 0)
            MapInvalidate(element.elementId, std::nullopt, kInvalidateImage);
        return 1;
    }
    return 1;
}
