// Pan and centring: moving the map's view by a drag (scrolling the off-screen image and drawing
// only the uncovered strips when that leaves no seams), and bringing a point to the centre.
#pragma once

#include "geometry/types.h"

/// Moves the map's view so that the map point `from` comes to where `to` was.
void MapPan(MapPoint from, MapPoint to);
void MapCentreOn(MapPoint point);
void MapPanBy(MapPoint from, MapPoint to, bool map);
void MapCentreOnPoint(MapPoint point, bool map);
