// New features of the editable layer: what the drawing tools make while they work on the features.
// A feature is a record added to the one active layer with its geometry written through the map
// database; it is selected and announced only when the geometry is in place, and a record whose
// geometry could not be written is deleted again, so that no feature without geometry is left.
#pragma once

#include "geometry/types.h"
#include "tools/state.h"

/// The result of a new feature when there is no editable layer or no record could be added.
inline constexpr int kToolNoFeature = -1;

/// Adds a feature with the shape to the editable layer (the one active layer): 0, kToolNoFeature,
/// or the map database's failed status of the geometry write (the record is then deleted again).
/// A made feature is selected and every window hears of it.
int ToolNewFeature(const ShapeList& shape);
/// The same for a point feature at the state's current point.
int ToolNewPointFeature(const ToolState& state);
/// The shape of a new feature: one part of the points.
ShapeList ToolFeatureShape(const std::vector<MapPoint>& points);
/// The circle of a new region feature about the centre, the radius a ground distance in miles (as
/// the circle tool measures it on the map): on latitude / longitude maps a great circle, whose
/// parts stay apart where it crosses longitude 180.
ShapeList ToolFeatureCircle(MapPoint centre, double radiusMiles, int points);
