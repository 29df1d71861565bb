// What every tool shares: arming, the current point, the point buffer, the figure's start, the
// completion and the drawing target.
#include "tools/framework.h"

#include "display/image.h"
#include "drawing/draw.h"
#include "drawing/store.h"
#include "graf/connect.h"
#include "graf/metrics.h"
#include "graf/primitives.h"
#include "lyrnew/props.h"
#include "tools/completions.h"
#include "tools/distwnd.h"
#include "tools/featuresel.h"
#include "tools/layerpick.h"
#include "tools/pageelems.h"
#include "tools/procs.h"
#include "tools/texttool.h"
#include "tools/toolbar.h"

#include <algorithm>
#include <utility>

namespace {

// Made on first use; until ToolSetHost fills it the callbacks are empty, which is why their users
// test them before calling.
ToolHost& Host()
{
    static ToolHost host;
    return host;
}

/// The result rectangle spanned by the anchor and the current point.
void ReportAnchorRect(ToolState& state, bool grow)
{
    state.resultRect = MapRect{std::min(state.anchorPoint.x, state.currentPoint.x),
                               std::min(state.anchorPoint.y, state.currentPoint.y),
                               std::max(state.anchorPoint.x, state.currentPoint.x),
                               std::max(state.anchorPoint.y, state.currentPoint.y)};
    if (grow)
        state.resultRect = ToolGrowByHandleMargin(state.element, state.resultRect);
}

void ReportEmpty(ToolState& state, bool /*grow*/)
{
    state.resultRect = MapRect{0, 0, 0, 0};
}

// Leaves the result rectangle as it was, where ReportEmpty zeroes it.
void ReportNothing(ToolState& /*state*/, bool /*grow*/) {}

// For tools whose work is done by the time the figure completes; 1 is the ordinary success result.
int FinishNone(const EventRecord& /*event*/, ToolState& /*state*/)
{
    return 1;
}

int InvalidateNone(PageElementId /*element*/, const MapRect& /*rect*/)
{
    return 1;
}

int InvalidateResult(PageElementId element, const MapRect& rect)
{
    return MapInvalidate(element, rect, 0);
}

// Closes without re-arming, so completing a measurement does not end the tool from inside its own
// completion.
int FinishDistance(const EventRecord& /*event*/, ToolState& /*state*/)
{
    MapCloseDistanceWindow(false);
    return 1;
}

/// Kinds whose results this program can make; the toolbar leaves the others disabled.
bool KindAvailable(ToolKind kind)
{
    return ToolTableRow(kind).setup != nullptr && ToolKindCompletes(kind);
}

// The kind is worked back from the item number, the reverse of ToolItemOf. A request to enable is
// only a wish: a kind with no setup in the table stays disabled, so callers can pass true without
// checking.
void Enable(std::uint16_t item, bool on)
{
    TbarEnableItem(item, on && KindAvailable(static_cast<ToolKind>(item - kToolFirstItem)));
}

} // namespace

void ToolSetHost(ToolHost host)
{
    Host() = std::move(host);
}

const ToolHost& ToolGetHost()
{
    return Host();
}

WindowHandle ToolPageWindow()
{
    return Host().pageWindow ? Host().pageWindow() : WindowHandle{};
}

bool ToolKindBuilt(ToolKind kind)
{
    return kind != ToolKind::NoAction;
}

bool ToolKindCompletes(ToolKind kind)
{
    return ToolKindBuilt(kind);
}

// Touches only the kind, the mode and the phase. Vertices, tracking and the completion functions
// stay, and are the business of ToolDisarm and ToolSetCompletion.
void ToolResetState(ToolState& state, ToolKind kind, ToolPickMode mode)
{
    state.kind = kind;
    state.activationMode = mode;
    state.state = kToolIdle;
}

// Sets the three functions that ToolComplete calls, as a set for each kind. A kind with no case
// keeps the functions of the tool before it.
void ToolSetCompletion(ToolState& state, ToolKind kind)
{
    switch (kind) {
    case ToolKind::Pointer:
        state.onFinish = FinishNone;
        state.onReport = ReportAnchorRect;
        state.onInvalidate = InvalidateNone;
        break;
    case ToolKind::CircleSelect:
    case ToolKind::PolygonSelect:
        state.onFinish = ToolFinishAreaSelect;
        state.onReport = ReportNothing;
        state.onInvalidate = InvalidateNone;
        break;
    case ToolKind::ZoomIn:
    case ToolKind::ZoomOut:
        state.onFinish = FinishNone;
        state.onReport = ReportAnchorRect;
        state.onInvalidate = InvalidateResult;
        break;
    case ToolKind::Pan:
        state.onFinish = FinishNone;
        state.onReport = ReportEmpty;
        state.onInvalidate = InvalidateResult;
        break;
    case ToolKind::Distance:
        state.onFinish = FinishDistance;
        state.onReport = ReportEmpty;
        state.onInvalidate = InvalidateResult;
        break;
    case ToolKind::Text:
        state.onFinish = ToolFinishText;
        state.onReport = ToolReportNewObject;
        state.onInvalidate = InvalidateResult;
        break;
    case ToolKind::Symbol:
    case ToolKind::Line:
    case ToolKind::Polyline:
    case ToolKind::Rectangle:
    case ToolKind::Circle:
    case ToolKind::Polygon: {
        // Indexed by distance from Symbol, so the order must be that of the enumeration: Rectangle
        // is 3 past Symbol and picks the fourth entry. A kind inserted between them there needs an
        // entry here.
        static constexpr std::array<int (*)(const EventRecord&, ToolState&), 6> kFinish{
            ToolFinishSymbol,    ToolFinishLine,   ToolFinishPolyline,
            ToolFinishRectangle, ToolFinishCircle, ToolFinishPolygon};
        state.onFinish =
            kFinish[static_cast<std::size_t>(static_cast<int>(kind) - static_cast<int>(ToolKind::Symbol))];
        state.onReport = ToolReportNewObject;
        state.onInvalidate = InvalidateResult;
        break;
    }
    default:
        break;
    }
}

// Everything but the page works in the map's element, the features and an unset target included.
// Has to run after each change of the drawing target, since the element decides how the pointer's
// position is converted.
void ToolSetSpace(ToolState& state)
{
    state.element = state.drawTarget == DrawTarget::Page ? kElemVirtualPage : kElemMap;
}

void ToolSelectElement(const ToolState& state)
{
    SGrafPopElement(true);
    SGrafSelectElement(state.element);
    SGrafSetCoordMode(kCoordWorld);
}

// Opens drawing for the lifetime of the object. The element and the mode are read in the
// initialisers, before the body replaces both with the tool's own.
ToolDrawScope::ToolDrawScope(const ToolState& state)
    : flags_(SGrafBegin(WindowHandle{}, DcHandle{})), element_(SGrafCurrentElement()),
      mode_(SGrafGetCoordMode())
{
    ToolSelectElement(state);
}

ToolDrawScope::~ToolDrawScope()
{
    // The graphics layer is left as the tool found it: the element and coordinate mode that the
    // rest of the program drew with.
    SGrafPopElement(true);
    SGrafSelectElement(element_);
    SGrafSetCoordMode(mode_);
    // Closed last, as the element and the mode are restored while drawing is still open.
    SGrafEnd(flags_);
}

// The event carries a device position; it becomes a world position of the state's element, so the
// element must already be right.
void ToolCurrentPoint(const EventRecord& event, ToolState& state)
{
    const EventPoint at = EventParamPoint(event.p1);
    std::array<std::int32_t, 2> cells{at.x, at.y};
    SGrafCvtPoints(cells, state.element, kCvtDeviceToWorld);
    state.currentPoint = MapPoint{cells[0], cells[1]};
}

// Gives the current point held inside the visible extent, and tells whether it was inside to begin
// with: with x visible from 0 to 100, a pointer at 120 gives 100 and false. The extent comes from
// the graphics layer's current selection while the point is converted by the state's element, so
// the two must agree.
bool ToolClampCursor(const EventRecord& event, ToolState& state)
{
    ToolCurrentPoint(event, state);
    const MapRect& visible = SGrafCurrentExtent();
    const MapPoint p = state.currentPoint;
    // The upper bound is raised to the lower one if needed, because std::clamp is undefined when
    // its bounds are reversed.
    state.currentPoint.x = std::clamp(p.x, visible.xmin, std::max(visible.xmin, visible.xmax));
    state.currentPoint.y = std::clamp(p.y, visible.ymin, std::max(visible.ymin, visible.ymax));
    const bool inside = state.currentPoint == p;
    if (Host().showPosition)
        Host().showPosition(inside, state.element == kElemMap, state.currentPoint);
    return inside;
}

// Adds the current point as it stands, duplicates included. A full buffer is left unchanged and
// gives false. The count always mirrors the buffer's size and is narrowed to 16 bits, so the limit
// has to fit them.
bool ToolAddVertex(ToolState& state)
{
    if (state.vertexCount >= kToolMaxVertices)
        return false;
    state.vertices.push_back(state.currentPoint);
    state.vertexCount = static_cast<std::int16_t>(state.vertices.size());
    return true;
}

namespace {

/// Takes the last vertex back off the screen and out of the buffer; true when none is left.
bool TakeBackVertex(ToolState& state)
{
    const int n = state.vertexCount;
    if (n == 0)
        return true;
    // With the vertices A, B and C, the fixed segment from C to B is drawn a second time in
    // rubber-band mode, which erases it. The live segment is then ended, B becomes the anchor,
    // tracking starts again from there, and A and B remain.
    if (n > 1) {
        const MapPoint last = state.vertices[static_cast<std::size_t>(n - 1)];
        const MapPoint before = state.vertices[static_cast<std::size_t>(n - 2)];
        SGrafRubberBandOn();
        ToolDrawSegment(last, before);
        SGrafFlush();
        SGrafRubberBandOff();
        SGrafTrackEnd(state.currentPoint, state.movingPoint, true);
        state.anchorPoint = before;
        state.figureFlags = 0;
        ToolStartTrack(state);
        state.vertices.pop_back();
        state.vertexCount = static_cast<std::int16_t>(n - 1);
        return false;
    }
    // A single vertex has no fixed segment, only the live one to erase. Tracking is not started
    // again, since no figure is left to follow the pointer.
    SGrafTrackEnd(state.currentPoint, state.movingPoint, true);
    state.vertices.clear();
    state.vertexCount = 0;
    return true;
}

} // namespace

// Ends because each pass that returns false has dropped one vertex. Drawing must be open in the
// tool's element, as ToolDisarm arranges with a ToolDrawScope.
void ToolTakeBackFigure(ToolState& state)
{
    while (!TakeBackVertex(state)) {
    }
}

int ToolRemoveVertex(ToolState& state)
{
    // TakeBackVertex also answers true for an empty buffer, so without this test removing a vertex
    // before any was set would end the tool.
    if (state.vertexCount == 0)
        return 1;
    if (TakeBackVertex(state))
        TbarEndTool(true);
    return 1;
}

// The tool's procedure is looked up once and serves the whole track, so a change of tool needs a
// new track. Without a procedure nothing follows the pointer, though the state is still marked as
// tracking.
void ToolStartTrack(ToolState& state)
{
    state.tracking = true;
    const ToolProcedure procedure = ToolProcedureOf(state);
    if (procedure == nullptr)
        return;
    // The tracker keeps this pointer for later calls, so the state must stay where it is until the
    // track ends.
    ToolState* figure = &state;
    SGrafTrackBegin(
        state.currentPoint, state.movingPoint,
        [figure, procedure](MapPoint& pointer, MapPoint& /*tracked*/, int phase) {
            procedure(pointer, *figure, phase);
        },
        true);
}

// Expects the anchor to be at the press already. If the grid moves a press at 103 to 100, the
// first track is ended, the anchor becomes 100 and a second track starts from it; when nothing
// moved, the first track simply goes on.
void ToolStartTrackFromGrid(ToolState& state)
{
    ToolStartTrack(state);
    if (!SGrafTracking() || state.movingPoint == state.anchorPoint)
        return;
    // The tracker snapped the press to the page's grid: the figure starts where it snapped.
    SGrafTrackEnd(state.currentPoint, state.movingPoint, true);
    state.anchorPoint = state.movingPoint;
    ToolStartTrack(state);
}

// The order matters: finishing makes the object, reporting works out the result rectangle from it,
// and invalidating redraws that rectangle. The finish result is not looked at, so a failed finish
// is reported too, with ToolReportNewObject falling back to the anchor point. Returns 1 in every
// case.
int ToolComplete(const EventRecord& event, ToolState& state)
{
    if (state.onFinish)
        state.onFinish(event, state);
    if (state.onReport)
        state.onReport(state, true);
    if (state.onInvalidate)
        state.onInvalidate(state.element, state.resultRect);
    return 1;
}

// The margin is added in device pixels, so it covers the handles equally at any zoom. With a
// margin of 3, a device span of 10 to 50 becomes 7 to 53 before it is converted back.
MapRect ToolGrowByHandleMargin(PageElementId element, const MapRect& rect)
{
    std::array<std::int32_t, 4> cells{rect.xmin, rect.ymin, rect.xmax, rect.ymax};
    SGrafCvtRects(cells, element, kCvtWorldToDevice);
    cells[0] -= kToolHandleMargin;
    cells[1] -= kToolHandleMargin;
    cells[2] += kToolHandleMargin;
    cells[3] += kToolHandleMargin;
    SGrafCvtRects(cells, element, kCvtDeviceToWorld);
    // Put in order again, in case the conversion reverses an axis.
    return MapRect{std::min(cells[0], cells[2]), std::min(cells[1], cells[3]), std::max(cells[0], cells[2]),
                   std::max(cells[1], cells[3])};
}

// The state takes the new kind last, so while the toolbar attaches the filter it still names the
// tool before. The drawing target and the element are not changed here.
void ToolArm(ToolKind kind, ToolPickMode mode, EventFilter filter)
{
    ToolState& state = ToolCurrentState();
    TbarAttachTool(kTbarAttach, std::move(filter), kind);
    ToolSetCompletion(state, kind);
    ToolResetState(state, kind, mode);
}

// Can be called with or without a figure under way, and leaves no track and no vertices. The input
// guard is read but not reset; the distance tool clears its own.
void ToolDisarm()
{
    ToolState& state = ToolCurrentState();
    // A figure under way (another tool picked while the vertices of a polyline or a measurement
    // were collected) is taken back vertex by vertex, which erases its fixed segments too; a
    // completed figure is drawn again by its result or taken back by its own tool.
    const bool underWay = state.inputGuard != kGuardCompleting && state.inputGuard != kGuardAfterCompletion;
    if (underWay && state.vertexCount > 1 && SGrafTracking()) {
        ToolDrawScope scope(state);
        ToolTakeBackFigure(state);
    }
    // Catches a track with fewer than two vertices and one that is completing. Taking back a whole
    // figure has already ended its track.
    if (SGrafTracking()) {
        ToolDrawScope scope(state);
        SGrafTrackEnd(state.currentPoint, state.movingPoint, true);
    }
    state.tracking = false;
    state.vertices.clear();
    state.vertexCount = 0;
    // Detached last, with the kind the state still holds.
    TbarAttachTool(kTbarDetach, {}, state.kind);
}

namespace {

// The arming and disarming that the tool families share, differing only in the filter. An unknown
// operation changes nothing and returns 0.
int SetupFamily(ToolKind kind, int operation, FilterResult (*filter)(EventRecord&))
{
    if (operation == kToolArmOnce || operation == kToolArmStay) {
        ToolArm(kind, operation == kToolArmOnce ? ToolPickMode::OneUse : ToolPickMode::Stay, filter);
        return 1;
    }
    if (operation == kToolDisarm) {
        ToolDisarm();
        return 1;
    }
    return 0;
}

} // namespace

// This and the setups below differ only in the filter they pass; the toolbar window goes unused.
int ToolSetupPointer(WindowHandle /*toolbar*/, ToolKind kind, int operation)
{
    return SetupFamily(kind, operation, TOOLPOINTERFILTER);
}

int ToolSetupTwoPoint(WindowHandle /*toolbar*/, ToolKind kind, int operation)
{
    return SetupFamily(kind, operation, TOOLTWOPOINTFILTER);
}

int ToolSetupManyPoint(WindowHandle /*toolbar*/, ToolKind kind, int operation)
{
    return SetupFamily(kind, operation, ToolManyPointFilter);
}

int ToolSetupOnePoint(WindowHandle /*toolbar*/, ToolKind kind, int operation)
{
    return SetupFamily(kind, operation, TOOLONEPOINTFILTER);
}

int ToolSetupDistance(WindowHandle /*toolbar*/, ToolKind kind, int operation)
{
    // Arming comes first and the window after it, measuring on the page only when the page is the
    // target. On disarming the figure is taken back while the guard is still set, and then the
    // window closes and the guard is cleared.
    const int result = SetupFamily(kind, operation, ToolDistanceFilter);
    ToolState& state = ToolCurrentState();
    if (operation == kToolArmOnce || operation == kToolArmStay) {
        MapOpenDistanceWindow(ToolPageWindow(), state.drawTarget != DrawTarget::Page);
        state.inputGuard = kGuardDistance;
    } else if (operation == kToolDisarm) {
        MapCloseDistanceWindow(false);
        state.inputGuard = 0;
    }
    return result;
}

// The page's target changes at once, because ToolEnableLayerTools reads it and would otherwise
// return without doing anything. The tool state keeps the old target and element until the end, so
// a ToolDrawScope opened during the button change still selects the element the old figure was
// drawn in. An unchanged target only sets the page's value.
void ToolSetDrawTarget(DrawTarget old, DrawTarget target)
{
    ToolState& state = ToolCurrentState();
    ToolPage().drawTarget = target;
    if (old == target)
        return;
    {
        const std::uint16_t began = SGrafBegin(WindowHandle{}, DcHandle{});
        const PageElementId element = SGrafCurrentElement();
        const CoordMode mode = SGrafGetCoordMode();
        if (target == DrawTarget::Features)
            ToolEnableLayerTools();
        else
            ToolEnableDrawingTools();
        // The handles of what the tools worked on go, those of the new target's selection come.
        if (old == DrawTarget::Page) {
            SGrafSelectElement(kElemVirtualPage);
            DobjShowHandles(DobjDrawing::Page, 0);
            PageDrawElementHandles();
        } else if (old == DrawTarget::Map) {
            SGrafSelectElement(kElemMap);
            DobjShowHandles(DobjDrawing::Map, 0);
        }
        // The current drawing is switched between the two handle steps, so the old handles are
        // dealt with while their drawing is still current. The features have no drawing.
        DobjSetCurrentDrawing(target == DrawTarget::Page  ? DobjDrawing::Page
                              : target == DrawTarget::Map ? DobjDrawing::Map
                                                          : DobjDrawing::None);
        if (target == DrawTarget::Page) {
            SGrafSelectElement(kElemVirtualPage);
            DobjShowHandles(DobjDrawing::Page, 1);
            PageDrawElementHandles();
        } else if (target == DrawTarget::Map) {
            SGrafSelectElement(kElemMap);
            DobjShowHandles(DobjDrawing::Map, 1);
        }
        SGrafSelectElement(element);
        SGrafSetCoordMode(mode);
        SGrafEnd(began);
    }
    state.drawTarget = target;
    // Reads the target set just above, so it cannot come earlier.
    ToolSetSpace(state);
    TbarSetToolCursor(state.kind);
    if (const WindowHandle control = TbarItemWindow(kTbarLayerItem))
        WindowInvalidateAll(control);
}

// On the features the tools up to Pan and the distance tool are on, text is off, and the layer's
// type decides the shapes. On the page and the map drawing every drawing tool is on and the two
// area selections are off, as they select features.
void ToolEnableButtonsFor(DrawTarget target)
{
    if (target == DrawTarget::Features) {
        for (int kind = 0; kind <= static_cast<int>(ToolKind::Pan); ++kind)
            Enable(ToolItemOf(static_cast<ToolKind>(kind)), true);
        Enable(ToolItemOf(ToolKind::Distance), true);
        Enable(ToolItemOf(ToolKind::Text), false);
        ToolEnableFeatureTools();
        return;
    }
    Enable(ToolItemOf(ToolKind::Pointer), true);
    Enable(ToolItemOf(ToolKind::CircleSelect), false);
    Enable(ToolItemOf(ToolKind::PolygonSelect), false);
    for (const ToolKind kind : {ToolKind::ZoomIn, ToolKind::ZoomOut, ToolKind::Pan, ToolKind::Distance,
                                ToolKind::Text, ToolKind::Symbol, ToolKind::Line, ToolKind::Polyline,
                                ToolKind::Rectangle, ToolKind::Circle, ToolKind::Polygon})
        Enable(ToolItemOf(kind), true);
}

void ToolEnableDrawingTools()
{
    TbarPressPointer();
    // Page stands for the map drawing as well, since only the features are told apart there.
    ToolEnableButtonsFor(DrawTarget::Page);
}

void ToolEnableLayerTools()
{
    if (ToolPage().drawTarget != DrawTarget::Features)
        return;
    ToolEnableButtonsFor(DrawTarget::Features);
    TbarPressPointer();
}

// Regions take the rectangle, circle and polygon, lines the line and polyline, points the symbol.
// With no editable layer the type is -1, which matches none of them and switches all six off.
void ToolEnableFeatureTools()
{
    const int type = ToolEditableLayerType();
    const bool region = type == static_cast<int>(LayerType::Region);
    const bool line = type == static_cast<int>(LayerType::Line);
    const bool point =
        type == static_cast<int>(LayerType::Point) || type == static_cast<int>(LayerType::Dpoint);
    Enable(ToolItemOf(ToolKind::Rectangle), region);
    Enable(ToolItemOf(ToolKind::Circle), region);
    Enable(ToolItemOf(ToolKind::Polygon), region);
    Enable(ToolItemOf(ToolKind::Line), line);
    Enable(ToolItemOf(ToolKind::Polyline), line);
    Enable(ToolItemOf(ToolKind::Symbol), point);
}

// The type of the layer that new features would go into, or -1 unless exactly one valid, writable
// layer is chosen.
int ToolEditableLayerType()
{
    const ActiveLayerChoice& choice = LpickChoice();
    MapDatabase* db = Host().database ? Host().database() : nullptr;
    if (db == nullptr || choice.choice != kLpickOne || !choice.first.Valid())
        return -1;
    if (LyrIsReadOnly(*db, choice.first) != 0)
        return -1;
    return LyrGetType(*db, choice.first);
}

// When the map has no extent, the layer and map drawing buttons cannot be used, so a target
// resting on either moves the pressed button to the page drawing. Otherwise the layer button is
// only repainted.
void ToolUpdateButtons(DrawTarget target, bool mapHasExtent)
{
    if (mapHasExtent || (target != DrawTarget::Features && target != DrawTarget::Map)) {
        if (const WindowHandle control = TbarItemWindow(kTbarLayerItem))
            WindowInvalidateAll(control);
    } else {
        TbarPressItem(kTbarPageDrawingItem, true);
        TbarPressItem(kTbarLayerItem, false);
        TbarPressItem(kTbarMapDrawingItem, false);
    }
    TbarEnableItem(kTbarLayerItem, mapHasExtent);
    TbarEnableItem(kTbarMapDrawingItem, mapHasExtent);
}

// Draws again what lies over the page after a repaint has wiped it: the page's handles and the
// figure under way. It must not run over an intact figure, as a second rubber-band drawing erases
// the first, which is what TakeBackVertex relies on.
void ToolRepaintOverlay()
{
    ToolState& state = ToolCurrentState();
    const SGrafCoordModeScope keepMode(SGrafGetCoordMode());
    SGrafPushElement(kElemVirtualPage);
    if (ToolPage().drawTarget == DrawTarget::Page)
        PageDrawElementHandles();
    SGrafPopElement(false);
    if (!SGrafTracking())
        return;
    SGrafPushElement(state.element);
    SGrafSetCoordMode(kCoordWorld);
    // Fixed segments join neighbouring vertices, so 4 vertices give 3. The live one is redrawn
    // separately by the tracker below.
    if (state.vertexCount > 1) {
        SGrafRubberBandOn();
        for (int i = 1; i < state.vertexCount; ++i)
            ToolDrawSegment(state.vertices[static_cast<std::size_t>(i)],
                            state.vertices[static_cast<std::size_t>(i - 1)]);
        SGrafFlush();
        SGrafRubberBandOff();
    }
    SGrafTrackRedrawAt(state.movingPoint, state.movingPoint);
    SGrafPopElement(false);
}
