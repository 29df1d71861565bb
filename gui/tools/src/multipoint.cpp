// The two-point, many-point and distance filters: they collect the points of a new figure and
// hand them to the kind's completion; the distance filter feeds the distance window.
#include "graf/connect.h"
#include "graf/metrics.h"
#include "graf/transform.h"
#include "tools/distwnd.h"
#include "tools/framework.h"
#include "tools/toolbar.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr std::int16_t kCollecting = 2;

bool Primary(const EventRecord& event)
{
    return (event.p2 & kMouseLeft) != 0;
}

bool IsKey(const EventRecord& event, std::intptr_t key)
{
    return event.p1 == key;
}

/// The press that starts a figure on an idle tool.
void StartFigure(ToolState& s)
{
    ToolClearFigure(s);
    ToolSetSpace(s);
    s.procKind = s.kind;
}

/// Ends the figure and runs the completion; `refused` is the press that the full buffer refused.
void FinishFigure(const EventRecord& event, ToolState& s, bool refused)
{
    ToolDrawScope scope(s);
    const bool inside = ToolClampCursor(event, s);
    if (!inside && !refused)
        return;
    if (s.kind != ToolKind::PolygonSelect && SGrafTracking())
        SGrafTrackEnd(s.currentPoint, s.movingPoint, refused);
    s.inputGuard = kGuardCompleting;
    ToolComplete(event, s);
    s.inputGuard = kGuardAfterCompletion;
    // The selection is made while the polygon is on the screen; it is erased before the end of
    // the use, which disarms the tool and forgets the vertices.
    if (s.kind == ToolKind::PolygonSelect)
        ToolTakeBackFigure(s);
    TbarEndTool(true);
}

void ManyPress(const EventRecord& event, ToolState& s)
{
    bool refused = false;
    {
        if (s.state == kToolIdle)
            StartFigure(s);
        ToolDrawScope scope(s);
        if (!ToolClampCursor(event, s))
            return;
        const bool first = s.state != kCollecting;
        if (!first) {
            // The segment ends where the press is, also when no move brought it there (a tablet,
            // a remote display): the vertex is the point that was pressed.
            SGrafTrackMove(s.currentPoint, s.movingPoint, 0);
            SGrafTrackEnd(s.currentPoint, s.movingPoint, false);
        } else {
            s.procKind = s.kind;
            s.state = kCollecting;
            s.movingPoint = s.currentPoint;
        }
        s.anchorPoint = s.movingPoint;
        s.figureFlags = 0;
        if (first)
            ToolStartTrackFromGrid(s);
        else
            ToolStartTrack(s);
        refused = !ToolAddVertex(s);
    }
    if (refused)
        FinishFigure(event, s, true);
}

/// Device units within which two presses are at one place (a click's own slop).
constexpr std::int32_t kSamePlace = 2;

/// Whether the last vertex repeats the one before it: the framework delivers the second press of a
/// double click before the double click itself, and that press adds the point the first one added.
bool LastVertexRepeated(const ToolState& s)
{
    const auto n = static_cast<std::size_t>(std::max<int>(s.vertexCount, 0));
    if (n < 2 || s.vertices.size() < n)
        return false;
    std::array<std::int32_t, 4> cells{s.vertices[n - 2].x, s.vertices[n - 2].y, s.vertices[n - 1].x,
                                      s.vertices[n - 1].y};
    SGrafCvtPoints(cells, s.element, kCvtWorldToDevice);
    return std::abs(cells[0] - cells[2]) <= kSamePlace && std::abs(cells[1] - cells[3]) <= kSamePlace;
}

void ManyKey(const EventRecord& event, ToolState& s)
{
    if (s.state != kCollecting)
        return;
    ToolDrawScope scope(s);
    if (IsKey(event, kEvtKeyBackspace)) {
        ToolRemoveVertex(s);
    } else if (IsKey(event, kEvtKeyEscape)) {
        while (s.vertexCount > 0)
            ToolRemoveVertex(s);
    }
}

bool OnMap(const ToolState& s)
{
    return s.element == kElemMap;
}

/// Ends the measurement: every vertex is taken back (which erases the path) and the use ends.
void EndMeasurement(ToolState& s)
{
    {
        ToolDrawScope scope(s);
        while (s.vertexCount > 0)
            ToolRemoveVertex(s);
    }
    // Taking the last vertex back ended the use; a measurement without vertices ends it here.
    if (ToolPage().activeTool == ToolKind::Distance) {
        s.state = kToolIdle;
        TbarEndTool(true);
    }
}

/// True when the page window lost the activation to a window that ends a measurement: any other
/// than the distance window and the page window itself (none is the frame losing it).
bool LostToAnotherWindow(const EventRecord& event)
{
    if (event.p1 != 0)
        return false;
    const WindowHandle taker{static_cast<std::uint32_t>(event.p2)};
    return taker && taker != MapDistanceWindow() && taker != ToolPageWindow();
}

} // namespace

FilterResult TOOLTWOPOINTFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    ToolState& s = ToolCurrentState();
    if (event.Is(FrameworkEvent::ButtonDown) && Primary(event) && s.state == kToolIdle) {
        StartFigure(s);
        ToolDrawScope scope(s);
        if (!ToolClampCursor(event, s))
            return FilterResult::Continue;
        WindowCaptureMouse(ToolPageWindow());
        s.state = kCollecting;
        s.anchorPoint = s.currentPoint;
        s.figureFlags = 0;
        ToolStartTrackFromGrid(s);
    } else if (event.Is(FrameworkEvent::Drag) && s.state == kCollecting) {
        ToolDrawScope scope(s);
        ToolClampCursor(event, s);
        SGrafTrackMove(s.currentPoint, s.movingPoint, 0);
    } else if (event.Is(FrameworkEvent::Drag) || event.Is(FrameworkEvent::PointerMove)) {
        ToolDrawScope scope(s);
        ToolClampCursor(event, s);
    } else if (event.Is(FrameworkEvent::ButtonUp) && Primary(event) && s.state == kCollecting) {
        {
            ToolDrawScope scope(s);
            ToolClampCursor(event, s);
            SGrafTrackEnd(s.currentPoint, s.movingPoint, true);
            ToolComplete(event, s);
        }
        s.state = kToolIdle;
        TbarEndTool(true);
        WindowReleaseMouse();
    }
    return FilterResult::Continue;
}

FilterResult ToolManyPointFilter(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    ToolState& s = ToolCurrentState();
    if (s.inputGuard == kGuardCompleting)
        return FilterResult::Continue;
    if (event.Is(FrameworkEvent::ButtonDown) && Primary(event) &&
        (s.state == kToolIdle || s.state == kCollecting)) {
        ManyPress(event, s);
    } else if (event.Is(FrameworkEvent::DoubleClick) && Primary(event) && s.state == kCollecting) {
        if (LastVertexRepeated(s)) {
            ToolDrawScope scope(s);
            ToolRemoveVertex(s);
        }
        FinishFigure(event, s, false);
    } else if (event.Is(FrameworkEvent::PointerMove) || event.Is(FrameworkEvent::Drag)) {
        ToolDrawScope scope(s);
        ToolClampCursor(event, s);
        if (s.state == kCollecting)
            SGrafTrackMove(s.currentPoint, s.movingPoint, 0);
    } else if (event.Is(FrameworkEvent::Key)) {
        ManyKey(event, s);
    }
    return FilterResult::Continue;
}

FilterResult ToolDistanceFilter(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    ToolState& s = ToolCurrentState();
    if (event.Is(FrameworkEvent::ButtonDown) && Primary(event)) {
        if (s.state == kCollecting) {
            ToolDrawScope scope(s);
            if (ToolClampCursor(event, s))
                MapDistanceSegment(s.anchorPoint, s.movingPoint, OnMap(s), kDistAdd);
        }
        return ToolManyPointFilter(event);
    }
    if (event.Is(FrameworkEvent::PointerMove) || event.Is(FrameworkEvent::Drag)) {
        ToolManyPointFilter(event);
        if (s.state == kCollecting)
            MapDistanceSegment(s.anchorPoint, s.movingPoint, OnMap(s), kDistShow);
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::Key) && s.state == kCollecting) {
        if (IsKey(event, kEvtKeyBackspace)) {
            const int n = s.vertexCount;
            if (n >= 2)
                MapDistanceSegment(s.vertices[static_cast<std::size_t>(n - 2)],
                                   s.vertices[static_cast<std::size_t>(n - 1)], OnMap(s), kDistSubtract);
            ToolManyPointFilter(event);
            if (s.vertexCount > 0)
                MapDistanceSegment(s.anchorPoint, s.movingPoint, OnMap(s), kDistShow);
            else
                s.state = kToolIdle;
        } else if (IsKey(event, kEvtKeyEscape)) {
            ToolManyPointFilter(event);
            s.state = kToolIdle;
        } else {
            ToolManyPointFilter(event);
        }
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::DoubleClick) && Primary(event) && s.state == kCollecting) {
        EndMeasurement(s);
        return FilterResult::Continue;
    }
    // Closing the distance window or activating another window ends the measurement.
    if (event.Is(EventCode(kEvtDistanceWindowClosed))) {
        EndMeasurement(s);
        return FilterResult::Continue;
    }
    if (event.Is(FrameworkEvent::Activate)) {
        if (LostToAnotherWindow(event)) {
            s.inputGuard = kGuardAfterCompletion;
            EndMeasurement(s);
        }
        return FilterResult::Continue;
    }
    return ToolManyPointFilter(event);
}

FilterResult TOOLONEPOINTFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    ToolState& s = ToolCurrentState();
    if (event.Is(FrameworkEvent::PointerMove)) {
        ToolDrawScope scope(s);
        ToolClampCursor(event, s);
    } else if (event.Is(FrameworkEvent::ButtonUp) && Primary(event)) {
        bool inside = false;
        {
            StartFigure(s);
            ToolDrawScope scope(s);
            inside = ToolClampCursor(event, s);
            if (inside)
                ToolComplete(event, s);
        }
        if (inside)
            TbarEndTool(true);
    }
    return FilterResult::Continue;
}
