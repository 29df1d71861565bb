// Legend frames that were never placed. Page elements start with a one-unit viewport in the
// page's corner (the second to fourth theme legends and the map legend among them); such a frame
// can be switched on, but it can be neither seen nor grabbed with the pointer. When a legend that
// has something to show is still such a speck, the program gives it a place over the map frame,
// from where the user moves and sizes it. A frame with a place of its own is never moved.
#pragma once

#include "db/database.h"

/// Whether the element's viewport is still the speck it starts as (one unit wide or high).
bool PageFrameUnplaced(int index);

/// The corner of the map frame over which an unplaced frame is put.
enum class MapCorner
{
    LowerLeft,
    LowerRight,
};

/// Puts an unplaced element over a lower corner of the map frame: a quarter of the map frame's
/// width and a third of its height, inset by a twentieth of its width, `column` frames in from
/// the corner. Invalidates its area. False, and nothing changes, when the element has a place or
/// the map frame is too small to hold one.
bool PagePlaceOverMap(int index, int column, MapCorner corner);

/// Gives the map legend a place over the lower right of the map frame when it is on the page,
/// lists at least one layer and was never placed. True when it was placed.
bool PagePlaceMapLegend(MapDatabase& db);
