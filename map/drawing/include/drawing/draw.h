// Drawing the two drawings during a redraw, the boxes of objects and groups, and the selection
// handles of selected objects.
//
// Handles are drawn in the graphics layer's exclusive-or mode, so drawing them again removes
// them; each object's shown and handles-shown bits keep the screen and the store in step. Marks
// change on window output only: printing and pictures leave them alone.
#pragma once

#include "display/page.h"
#include "drawing/store.h"

#include <array>

/// Draws the map drawing (which 0, through the map element) or the page drawing (1, through the
/// virtual page); which -1 only marks the shown marks stale. 0 for an empty drawing, kDrawUserStop
/// when the user stopped it, else the last object's result. In selected-only mode only selected
/// objects that are not groups are drawn, at any depth.
DrawResult DobjDrawRoot(int which, bool selectedOnly);
DrawResult DobjDrawGroup(DobjId group);
/// Draws one object with its style; 0 for id 0.
DrawResult DobjDrawObject(DobjId id);

/// The angle in degrees that turns a symbol at the point to the north of the map; 0 when the map
/// shows no geographic layer or the conversion fails.
double DobjNorthAngle(MapPoint point, DobjDrawing drawing);

/// Grows the group's box by the boxes of its non-hidden children (child groups first). 0.
int DobjGroupBounds(DobjId group);
/// Recomputes the object's box from its points and style and stores it; -1 for a group or a free
/// record (the box is left alone).
int DobjObjectBounds(DobjId id, MapRect* out);
void DobjUpdateBounds(DobjId id);
/// Sets the box of a group and every group nested in it to the empty value.
void DobjResetGroupBoxes(DobjId id);
/// Widens box to hold other; true when box changed.
bool DobjBoxUnion(MapRect& box, const MapRect& other);
/// The stored box, or with extent the box the object's style draws (shadow, rounded corners).
/// False for free and never-used records.
bool DobjGetBox(DobjId id, MapRect& out, bool extent);
/// The corners of a text object's box as the text is laid out; false for other kinds.
bool DobjTextCorners(DobjId id, std::array<MapPoint, 4>& corners);

/// The modes of DobjSelect and DobjDrawHandles: clear (remove), set (show), toggle; and for
/// DobjSelect (and PickNearestObject's action) leave the selection as it is.
inline constexpr int kDobjSelectClear = 0;
inline constexpr int kDobjSelectSet = 1;
inline constexpr int kDobjSelectToggle = 3;
inline constexpr int kDobjSelectLeave = 4;

/// Clears the shown and handles-shown marks of everything under the root and the stale flag.
void DobjClearMarks(DobjId root);
/// Shows (1) or removes (0) the handles of the selected, shown top-level objects of the drawing.
void DobjShowHandles(DobjDrawing drawing, int mode);
/// Draws or removes one object's handles; nothing when its mark already equals mode.
void DobjDrawHandles(DobjId id, int mode);
/// One handle square at a world point, filled or (outline) framed.
void DobjDrawHandle(MapPoint point, bool outline);
/// The square of halfSize VDC units about a world point, as a closed four-point shape.
ShapeList DobjHandleShape(MapPoint point, int halfSize);
/// Unless the mode is kDobjSelectLeave: sets the selection and draws or removes the handles to match.
void DobjSelect(DobjId id, int mode);
/// Sets the selected-only drawing flag; the previous one.
bool DobjSetSelectedOnly(bool flag);
