// The contents of the page elements other than the map frames, as the element drawing calls them:
// each draws into the current element (already begun, its viewport narrowed by the content
// margins) and returns a DrawResult.
#pragma once

#include "display/page.h"

/// Theme-legend frame slot 7-10: the legend of the theme assigned to that frame.
DrawResult ThmDrawLegendFrame(int frameSlot);
/// The map legend (element index 11).
DrawResult LegLayout(int index);
/// The scale bar (element index 12).
DrawResult SbarDraw();
/// The title (element index 13).
DrawResult TitleDraw();
