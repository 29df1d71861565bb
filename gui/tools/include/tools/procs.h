// The tracking procedures: what a tool's rubber-band figure looks like and how the tracked point
// is constrained. The graphics layer's tracking calls the procedure of the figure with an
// operation: begin, constrain, draw (once to draw, once more at the same place to erase) and end.
// Every figure is drawn in exclusive-or, so drawing it twice restores the pixels.
#pragma once

#include "tools/state.h"

#include <array>

/// Results of a procedure.
inline constexpr int kProcDone = 0;
inline constexpr int kProcChanged = 1;
inline constexpr int kProcNothing = 2;

using ToolProcedure = int (*)(MapPoint& point, ToolState& state, int operation);

int ToolProcMarker(MapPoint& point, ToolState& state, int operation);
int ToolProcLine(MapPoint& point, ToolState& state, int operation);
int ToolProcRect(MapPoint& point, ToolState& state, int operation);
int ToolProcCircle(MapPoint& point, ToolState& state, int operation);
int ToolProcMove(MapPoint& point, ToolState& state, int operation);
int ToolProcRotate(MapPoint& point, ToolState& state, int operation);

/// The procedure of the state's ProcKind and figure flags; null for the kinds without a figure.
ToolProcedure ToolProcedureOf(const ToolState& state);

/// One plain segment in the current element's world (rubber-band mode is the caller's).
void ToolDrawSegment(MapPoint from, MapPoint to);

/// x' = a x + b y + c, y' = d x + e y + f, each truncated toward zero.
using ToolMatrix = std::array<double, 6>;
void ToolTransformPoint(MapPoint& point, const ToolMatrix& m);
ToolMatrix ToolRotationMatrix(MapPoint centre, double angle);
double ToolScaledDistance(MapPoint p, MapPoint q, double dx, double dy);
/// The direction from p to q in radians, 0 <= angle < 2 pi (0 for a vector shorter than 1e-7).
double ToolAngleOf(MapPoint p, MapPoint q);
/// The rotation shown for an angle in degrees: above 180 as -(360 - angle).
double ToolShownAngle(double degrees);
