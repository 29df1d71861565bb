// The page elements as the pointer tool handles them: their rectangles, the selection marks with
// their eight handles, the hit tests, the move and the resize of the selected elements, and the
// extent of the selection.
//
// Invariants: only indices 1 to 13 are ever selected (0, the virtual page, never); every walk
// goes from 13 down to 1 and skips elements that are not present; the handles are drawn in
// exclusive-or, so drawing them again removes them, and whoever changes a selected element
// removes its handles first and draws them again afterwards.
#pragma once

#include "geometry/types.h"
#include "graf/attr.h"
#include "tools/state.h"

/// Gives the element a new rectangle in page units (nothing for the frame around the map, index
/// 1); the map frame and the insets keep their world windows.
void PageSetElementFrame(int index, const MapRect& rect);
/// The element's rectangle in page units, with its drawn frame when withFrame.
MapRect PageElementRect(int index, bool withFrame);
bool PageIsElementSelected(int index);
int PageCountSelected();
/// The selected drawing objects of the current drawing.
int DobjCountSelected();
int PageDeselectElements();
/// Draws (or, drawn again, removes) the handles of one selected element / of all of them.
int PageDrawElementHandle(int index);
void PageDrawElementHandles();
/// True when the tool's current point lies in the element, widened by 3 device units.
bool PageHitElement(const ToolState& state, int index);
/// The first selected element the current point hits, from 13 down; 0 when none.
int PageHitSelected(const ToolState& state);
/// True when the element with its frame overlaps the tool's ResultRect, unless the rectangle lies
/// wholly inside the element.
bool PageElementInRect(const ToolState& state, int index);
/// Selects by click (byArea false: the first element hit, from 13 down) or by rectangle; add
/// keeps the marks, else a hit toggles. True when an element was hit.
bool PageSelectAt(const ToolState& state, bool add, bool byArea);
/// Grows rect by the rectangles of the selected elements.
void PageSelectedExtent(MapRect& rect, bool withFrame, bool& any);
/// Moves the selected elements by the translation (c, f) of the transform.
void PageMoveSelected(const ToolState& state, std::int32_t dx, std::int32_t dy);
/// Maps both corners of every selected element through x' = a x + b y + c, y' = d x + e y + f;
/// a mirroring transform leaves an ordered rectangle.
void PageTransformElements(const std::array<double, 6>& transform);
/// The rectangle of a handle (1 to 8) of an element's rectangle, in page units.
MapRect PageHandleRect(const MapRect& element, int handle);
/// The hit number of a handle in drawing order (1 to 9): 1 (xmin, ymin), 2 the side x = xmin,
/// 3 (xmin, ymax), 4 the side y = ymax, 5 (xmax, ymax), 6 the side x = xmax, 7 (xmax, ymin), 8 the
/// side y = ymin, 9 the centre.
int ToolHitNumberOfHandle(int handle);
/// The hit number of the handle of a selected element under the point, 0 when none; `index` gets
/// the element.
int PageHitHandle(const ToolState& state, int& index);

/// The current drawing style takes the element's frame style: its draw flags, its line but for
/// the line's flags, its fill, shadow and rounded corners.
void PageLoadElementStyle(int index);
/// Every selected element takes the style as its frame style and is drawn again (the map's image
/// too when the map frame's fill changed).
void PageApplyStyleToSelected(const GraphicAttr& attr);
/// Deletes the selected objects of the current drawing, each area drawn again; the project is
/// marked modified when any went. The number deleted.
int ToolDeleteSelectedObjects(const ToolState& state);
