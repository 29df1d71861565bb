// Selecting at a point and in an area: what the map window's select tools do when a gesture ends.
//
// A click selects the feature under the pointer, choosing among several candidates when one is
// plainly nearest and asking the user otherwise; a rectangle, polygon or circle selects through
// the location engine's area search. The keys held decide whether the selection is replaced,
// added to, reduced or toggled. Every gesture is one undoable selection change and is announced to
// the windows. Only the marked (active) rows of the tool's layer list take part.
#pragma once

#include "geometry/types.h"
#include "platform/dlglist.h"
#include "platform/handles.h"
#include "sys/ids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MapDatabase;

/// Key-state bits of a finishing gesture: Ctrl toggles, Shift adds, Ctrl+Shift removes (reported
/// as the remove bit alone). None of them replaces the selection.
inline constexpr std::uint16_t kSelKeyRemove = 0x01;
inline constexpr std::uint16_t kSelKeyToggle = 0x02;
inline constexpr std::uint16_t kSelKeyAdd = 0x10;

/// What a select gesture selects.
enum class SelGesture : int
{
    Point = 0,
    Rectangle = 1,
    Circle = 2,
    Polygon = 3,
    Nothing = 4,
};

/// The area tool's shape setting.
enum class SelAreaShape : int
{
    AsGiven = 0,
    Circle = 1,
    Polygon = 2,
};

/// The state a select tool hands over at the end of its gesture (map coordinates).
struct SelToolState
{
    DlgListHandle layers;   // the active-layer list; its marked rows take part
    std::uint16_t keys = 0; // kSelKey* bits of the finishing event
    MapPoint point;         // the click, or the circle's centre
    MapRect drag;           // the rectangle dragged
    ShapeList polygon;      // the polygon drawn (one part)
    double radius = 0;      // the circle's radius in the current distance unit
    MapPoint current;       // the pointer now (for SelGetDragRect)
    WindowHandle sender;    // the page window, which announces the change
    SelAreaShape areaShape = SelAreaShape::AsGiven;
};

/// Candidates of a click, at most this many.
inline constexpr int kSelMaxCandidates = 10;
/// The distance of an empty candidate slot.
inline constexpr double kSelNoDistance = 1.7976931348623157e308;
/// Two candidates whose distances differ by no more than this are a tie.
inline constexpr double kSelTieDistance = 2.220446049250313e-16;

/// Candidate kinds of SelHitCandidates.
inline constexpr int kHitRegions = 0x1;
inline constexpr int kHitLines = 0x2;
inline constexpr int kHitPoints = 0x4;
inline constexpr int kHitDpoints = 0x8;
inline constexpr int kHitAll = 0xF;

struct SelCandidate
{
    FeatureHandle record;
    double distance = kSelNoDistance;
};

/// Asks the user to pick one of several candidates (the select-multiple-features dialog): the
/// index chosen, or -1 for Cancel. Tests install their own; the default runs the dialog.
using SelChooser = std::function<int(const std::vector<std::string>& rows)>;
SelChooser SelSetChooser(SelChooser chooser);

/// Ends a select gesture: one undoable selection change, highlighted and announced. 1 always (the
/// gesture is consumed, also when the change was refused or cancelled).
int SelFinishSelectTool(MapDatabase& db, const SelToolState& state, SelGesture type);
/// Ends an area gesture: the tool's shape setting chooses the type (AsGiven keeps `type`).
int SelFinishAreaTool(MapDatabase& db, const SelToolState& state, SelGesture type);

/// The candidates at a point among the marked rows of the list (lines and points near it, nearest
/// first, then the regions that contain it), at most capacity. The number found, or 0 after
/// error 12894 when the search failed. The pick rectangle is taken in the current map element.
int SelHitCandidates(MapDatabase& db, MapPoint point, DlgListHandle layers, int kinds,
                     std::vector<SelCandidate>& out, int capacity);
/// 1 with the index of the candidate to take when one is plainly the one meant, else 0.
int SelPickAmong(MapDatabase& db, const std::vector<SelCandidate>& candidates, int& index);

/// The area kinds of SelAreaRun.
enum class SelAreaKind : int
{
    Rectangle = 0,
    Polygon = 1,
    Circle = 2,
};
/// Applies the mode (FlgSetByMode) to the features of the list's marked rows that the shape
/// selects; strict unless partial selection is on. 0, or a status for SelEndUndo.
int SelAreaRun(MapDatabase& db, const ShapeList& shape, SelAreaKind kind, DlgListHandle layers, int mode);
/// SelAreaRun with the 30-point polygon of the circle (radius in the current distance unit).
int SelCircleRun(MapDatabase& db, MapPoint centre, double radius, DlgListHandle layers, int mode);
inline constexpr int kSelCirclePoints = 30;
/// The polygon SelCircleRun uses.
ShapeList SelCirclePolygon(MapPoint centre, double radius);

/// Whether an area selection takes features that lie partly inside (else only wholly inside).
void SelSetPartialSelection(bool on);
bool SelPartialSelection();

/// Whether feature editing is on (the handles are drawn then); map display sets it.
void SelSetFeatureEditing(bool on);
bool SelFeatureEditing();
/// In feature editing, draws the handles of the selection's bounding rectangle in exclusive-or
/// mode inside the current drawing connection. 1.
int SelDrawHandles(MapDatabase& db);
/// The selection's bounding rectangle grown by the tool's current point, in viewport
/// coordinates of the map element, relative to that point. 1.
int SelGetDragRect(MapDatabase& db, const SelToolState& state, MapRect& out);
