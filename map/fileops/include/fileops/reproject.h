// Converting the coordinates of a feature from one coordinate system to another, the per-feature
// step of re-projecting a file into the map's system and of merging a file from another system.
#pragma once

#include "geometry/coordsys.h"
#include "geometry/types.h"

/// Converts every point of every part of the shape in place from one system to the other. Every
/// point is tried, also after one failed (a failed point takes the kit's substitute point); true
/// only when all succeeded. The part headers are left as they are.
bool SdbConvertShape(const ProjectionObject& from, ShapeList& shape, const ProjectionObject& to);
