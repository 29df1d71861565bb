// What the drawing tools make when their figure is complete: a new object of the current drawing
// (the page drawing or the map drawing) with the current drawing style, selected at once, and the
// pick-up of a selected object's style into the current drawing style.
#pragma once

#include "drawing/store.h"
#include "tools/state.h"

#include <string>
#include <vector>

/// Error 41382: no object id or point block could be had.
inline constexpr int kToolNoObjectError = 41382;
/// The result of a finish callback after an error.
inline constexpr int kToolFinishFailed = 0xFF00;

/// The finish callbacks of the symbol, line, polyline, rectangle, circle and polygon tools.
int ToolFinishSymbol(const EventRecord& event, ToolState& state);
int ToolFinishLine(const EventRecord& event, ToolState& state);
int ToolFinishPolyline(const EventRecord& event, ToolState& state);
int ToolFinishRectangle(const EventRecord& event, ToolState& state);
int ToolFinishCircle(const EventRecord& event, ToolState& state);
int ToolFinishPolygon(const EventRecord& event, ToolState& state);

/// Makes an object of the kind from the points in the current drawing, with the current style,
/// shown and selected; the project is marked modified. 0 (error 41382 recorded) when no id or
/// point block can be had. A text object takes the text at its one point.
DobjId ToolCreateObject(DobjKind kind, const std::vector<MapPoint>& points, const std::string& text = {});
/// The current drawing style of a new run: filled and outlined in black on white, a thin solid
/// line, a shadow down and to the right, slightly rounded corners, symbol 37 and 18-point Arial.
void ToolResetDefaults();
/// The planar circle of n points about the centre (radius at least 0.2), truncated to integers.
std::vector<MapPoint> ToolCirclePolygon(MapPoint centre, double radius, int n);
/// The current drawing style takes the parts of the object's style that its kind has.
void ToolPickUpStyle(DobjId id);
/// The report callback of the drawing kinds: the drawn box of the new object.
void ToolReportNewObject(ToolState& state, bool grow);
