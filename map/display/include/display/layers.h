// Layer drawing: the features of the visible layers drawn into one map frame (the page's map
// frame or an inset), in draw order, with up to four passes per layer (fill, line, dot density,
// symbol) over the features whose spatial-index rectangle meets the visible area; labels after
// the layers of the page's map frame.
//
// Each pass walks its layer alone through the spatial index. A constant (unthemed) style is
// looked up and applied once per pass; settings are read before the per-feature loop. On window
// output the page's map frame is drawn through the off-screen image.
#pragma once

#include "display/page.h"
#include "geometry/types.h"
#include "sys/ids.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct MapDatabase;

/// Features a pass draws between two refresh points.
inline constexpr std::int16_t kYieldRegionFill = 20;
inline constexpr std::int16_t kYieldLineFill = 50;
inline constexpr std::int16_t kYieldLines = 50;
inline constexpr std::int16_t kYieldDots = 10;
inline constexpr std::int16_t kYieldSymbols = 40;

/// Draws the layers of the map frame at the element index (2 the page's map frame, 3-5 the
/// insets) over the search area (world coordinates of the current element). The element has been
/// begun. 0 or more done, kDrawUserStop, kDrawPrinterStop, or a negative failure.
DrawResult MapDrawLayers(int index, const MapRect& area, bool scriptCall);

/// 1 when the last MapDrawLayers drew no layers because automatic map drawing is off and no
/// redraw was requested.
int MapDrawSkipped();
/// Sets the redraw-requested flag; the previous flag.
bool MapRequestRedraw(bool on);

/// 1 when only the layer's selected features are drawn (draw mode 1, or the layer's
/// selected-only state).
int MapLayerSelectedOnly(LayerId layer);

/// The draw list: every visible Region, Line, Point and Dpoint layer, by draw position (0 first).
std::vector<LayerId> MapDrawLayerList(MapDatabase& db);
/// Advances info.index to the next layer of the list and fills the info; the layer, or none at
/// the end.
LayerId MapNextDrawLayer(std::span<const LayerId> list, LayerDrawInfo& info);
/// The draw bits of a layer at the current element's scale.
LayerDrawMask MapLayerDrawMask(const LayerDrawInfo& info);

/// Visits the features of one layer whose spatial-index rectangle meets the area, with each
/// feature's record current in the geographic engine: `visit` gets the handle and the index
/// rectangle and returns non-zero to stop. The first non-zero result, 0 at the end, -1 when the
/// walk failed. Layers without a geographic file visit nothing. A point table's rows come from its
/// spatial index (or its rows, while the index is unsound) and the table does not move.
using MapFeatureVisit = std::function<int(FeatureHandle feature, const MapRect& rect)>;
int MapWalkLayerArea(MapDatabase& db, LayerId layer, const MapRect& area, const MapFeatureVisit& visit);

/// The four passes over one layer; each returns 0 at once when the layer's draw mask lacks its bit.
DrawResult MapDrawFillPass(const LayerDrawInfo& info, const MapRect& area, bool mainFrame);
DrawResult MapDrawLinePass(const LayerDrawInfo& info, const MapRect& area, bool mainFrame);
DrawResult MapDrawDotPass(const LayerDrawInfo& info, const MapRect& area, bool mainFrame);
DrawResult MapDrawSymbolPass(const LayerDrawInfo& info, const MapRect& area, bool mainFrame);
/// 1 when a Region layer's constant one-pixel outline can be drawn by the fill pass.
int MapCanOutlineWithFill(const LayerDrawInfo& info, const MapRect& area);

/// The feature's shape and bounding rectangle; 0, or -1 when it cannot be read.
int MapFeatureLocation(MapDatabase& db, FeatureHandle feature, ShapeList& shape, MapRect& rect);
/// The feature's anchor (centroid), label point and label angle (hundredths of a degree).
int MapFeatureAnchor(MapDatabase& db, FeatureHandle feature, MapPoint& anchor, MapPoint& labelPoint,
                     std::int16_t& labelAngle);

/// The pick rectangle around a point of the current element's world: half the pick tolerance
/// (thousandths of an inch) on each side, at least one world unit, clipped to the visible area.
void MapPickRect(MapPoint point, MapRect& out);
/// Features drawn by the last MapDrawLayers.
std::int32_t MapDrawnCount();
