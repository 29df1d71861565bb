// What every map tool shares: arming and disarming, the current point of a mouse event and its
// clamping to the visible area, the point buffer, the start of the rubber-band figure, the
// completion protocol and the switch of the drawing target.
//
// The tools live below the shell: the shell installs a ToolHost at start-up, through which the
// tools reach the page window, the status bar's position pane and the page window's title.
#pragma once

#include "tools/state.h"

#include <functional>

struct MapDatabase;
#include <string>

/// What the shell gives the tools.
struct ToolHost
{
    std::function<WindowHandle()> pageWindow;
    /// Shows a position in the status bar: on the map (map units), on the page (page units), or
    /// none when the point lay outside the visible area.
    std::function<void(bool inside, bool onMap, MapPoint point)> showPosition;
    /// Titles the page window from the project again.
    std::function<void()> restoreTitle;
    /// The map database (null when none is open).
    std::function<MapDatabase*()> database;
    /// True while a map-database batch is open.
    std::function<bool()> batchOpen;
    /// Runs the settings dialog of a page element (index 1 to 13); -1 when it has none, else what
    /// the dialog returned (0 when it was not confirmed).
    std::function<int(int index)> elementDialog;
    /// The toolbar was made anew (its window changed): whoever shows and hides it learns the new one.
    std::function<void(WindowHandle toolbar)> toolbarRecreated;
};
void ToolSetHost(ToolHost host);
const ToolHost& ToolGetHost();
WindowHandle ToolPageWindow();

/// Set-up functions of the filter families (see ToolSetup).
int ToolSetupPointer(WindowHandle toolbar, ToolKind kind, int operation);
int ToolSetupTwoPoint(WindowHandle toolbar, ToolKind kind, int operation);
int ToolSetupManyPoint(WindowHandle toolbar, ToolKind kind, int operation);
int ToolSetupDistance(WindowHandle toolbar, ToolKind kind, int operation);
int ToolSetupOnePoint(WindowHandle toolbar, ToolKind kind, int operation);

/// True for the kinds whose results the program can make at all, and for the current drawing
/// target (the toolbar enables only those).
bool ToolKindBuilt(ToolKind kind);
bool ToolKindCompletes(ToolKind kind);

void ToolResetState(ToolState& state, ToolKind kind, ToolPickMode mode);
/// Installs the three completion callbacks of a kind (nothing for NoAction and unknown kinds).
void ToolSetCompletion(ToolState& state, ToolKind kind);
/// Element := the virtual page on the page drawing, the map otherwise.
void ToolSetSpace(ToolState& state);

/// CurrentPoint from the event's point, in world coordinates of the tool's element.
void ToolCurrentPoint(const EventRecord& event, ToolState& state);
/// ToolCurrentPoint, then the point is clamped to the visible area of the current element and
/// the position pane refreshed. True when the point lay inside.
bool ToolClampCursor(const EventRecord& event, ToolState& state);

/// Appends CurrentPoint; false when the buffer holds kToolMaxVertices already.
bool ToolAddVertex(ToolState& state);
/// Takes the last vertex back, erasing its segment (see the many-point tool). Returns 1.
int ToolRemoveVertex(ToolState& state);
/// Takes every vertex back, erasing the whole figure, without ending the tool use. The graphics
/// layer must be connected with the tool's element selected.
void ToolTakeBackFigure(ToolState& state);

/// Starts the figure of ProcKind from CurrentPoint and sets Tracking.
void ToolStartTrack(ToolState& state);
/// ToolStartTrack for a figure that starts at AnchorPoint: when the tracker snaps the point to
/// the page's grid, the anchor moves to where it snapped.
void ToolStartTrackFromGrid(ToolState& state);
/// Runs finish, report (grown by the handle margin) and invalidate, in this order. Returns 1.
int ToolComplete(const EventRecord& event, ToolState& state);

/// Grows a rectangle of the element's world by the handle margin (3 device units each side).
MapRect ToolGrowByHandleMargin(PageElementId element, const MapRect& rect);

/// Starts a drawing stretch on the page window with the tool's element selected (the element
/// stack emptied first); ends it on destruction.
class ToolDrawScope
{
public:
    explicit ToolDrawScope(const ToolState& state);
    ~ToolDrawScope();
    ToolDrawScope(const ToolDrawScope&) = delete;
    ToolDrawScope& operator=(const ToolDrawScope&) = delete;

private:
    std::uint16_t flags_;
    PageElementId element_;
    CoordMode mode_;
};
/// Selects the tool's element (emptying the element stack back to its bottom entry first).
void ToolSelectElement(const ToolState& state);

/// Switches what the tools work on; `old` Unset means none. Records the new target at once.
void ToolSetDrawTarget(DrawTarget old, DrawTarget target);

/// The toolbar's buttons for a target: see the toolbar.
void ToolUpdateButtons(DrawTarget target, bool mapHasExtent);
void ToolEnableLayerTools();
/// Enables the tool buttons of a target without pressing the pointer.
void ToolEnableButtonsFor(DrawTarget target);
void ToolEnableDrawingTools();
void ToolEnableFeatureTools();
/// The LayerType of the editable layer, -1 when there is none.
int ToolEditableLayerType();

/// Arms `kind` on the page window (the common part of every set-up, mode 1 or 2): the filter is
/// attached, the completion installed and the state reset. The toolbar's attach sets the cursor.
void ToolArm(ToolKind kind, ToolPickMode mode, EventFilter filter);
/// Removes the armed filter and puts the page window's cursor back.
void ToolDisarm();

/// Opens the settings dialog of the page element under the point of a right or double click:
/// the elements are tried from 13 down, the first whose rectangle holds the point is used; the
/// virtual page has none. Afterwards the element is drawn again unless its dialog was not
/// confirmed. Returns 1.
int ToolOpenElementDialog(const EventRecord& event, ToolState& state);

/// Where a pointer press at CurrentPoint lies: on a handle of what it hit (State 4, HitHandle),
/// on the body of the selection (State 2) or on empty ground (State 3, the result false). Only a
/// press within the selection's frame can hit; on the features only in feature editing, where the
/// selection is hit as a whole.
bool ToolHitTest(ToolState& state);
/// The drawn box of the object or page element that the pointer hit last, while it is still
/// selected in the current drawing; false otherwise.
bool ToolLastHitBox(MapRect& box);

/// The filters of the families.
FilterResult TOOLPOINTERFILTER(EventRecord& event);
FilterResult TOOLTWOPOINTFILTER(EventRecord& event);
FilterResult ToolManyPointFilter(EventRecord& event);
FilterResult ToolDistanceFilter(EventRecord& event);
FilterResult TOOLONEPOINTFILTER(EventRecord& event);

/// Redraws what the armed tool shows in exclusive-or (its figure) after the page window has
/// painted an area: the caller has the page window connected and clipped to that area.
void ToolRepaintOverlay();
