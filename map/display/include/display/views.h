// Map views and zoom history: five zoomable views (the map, the page, three insets), each one
// coordinate frame of the graphics layer, each with a ring of the last nine views for going back
// and its home (full) extent; the rules every new view passes (aspect fit with the latitude
// correction, minimum width, history push, store, invalidation); the zoom operations and the view
// commands.
//
// Every operation on one view is bracketed: its element pushed, the view selected into the
// working copy, the change, the working copy stored, the element popped (ViewScope).
#pragma once

#include "geometry/types.h"
#include "graf/transform.h"

#include <array>
#include <cstdint>

using MapWindowIndex = std::int16_t;
inline constexpr MapWindowIndex kViewMap = 0;
inline constexpr MapWindowIndex kViewPage = 1;
inline constexpr MapWindowIndex kViewInset1 = 2;
inline constexpr int kViewCount = 5;
inline constexpr int kZoomRingSize = 10;

/// The home extent when no layer has an extent.
inline constexpr MapRect kDefaultHomeExtent{0, 0, 11000, 8500};
/// Radius of the view around a single point: plain-unit maps, and miles otherwise.
inline constexpr double kPointZoomRadiusUnits = 500.0;
inline constexpr double kPointZoomRadiusMiles = 0.125;
/// The zoom factor of the zoom tool is clamped to this range.
inline constexpr double kZoomFactorMin = 1.0;
inline constexpr double kZoomFactorMax = 10.0;
/// Results of the view commands.
inline constexpr int kViewCmdDone = 13;

struct MapWindowRecord
{
    std::array<MapRect, kZoomRingSize> ring{};
    std::int16_t newest = 0;
    std::int16_t oldest = 0; // the ring is empty when newest == oldest
    MapRect home{};
    bool operator==(const MapWindowRecord&) const = default;
};

/// The coordinate frame of a view; kElemNone for an unknown view.
PageElementId MapViewElement(MapWindowIndex view);

void MapSelectWindow(MapWindowIndex view);
void MapStoreWindow(MapWindowIndex view);
/// The stored record of a view (tests, the workspace).
const MapWindowRecord& MapWindowAt(MapWindowIndex view);
/// Empties every record (start-up, tests).
void MapViewsReset();

void MapZoomPush();
/// Applies an extent to the current element, fitted to the window's aspect when `fit`; 1, or 0
/// when the page view could not be set.
int MapSetViewExtent(MapRect rect, bool fit);
void MapFitAspect(double ratio, MapRect& rect);
void MapFitExtent(MapRect& rect, bool fitHeight);
void MapFitRect(MapRect& rect);
int MapCheckMinWidth(const MapRect& rect);
/// The extent that shows the selected features of the visible layers as Zoom to Selection frames
/// them: a single point as the box of the point circle, anything else widened by a fortieth on each
/// side, fitted to the window's aspect. 1 with the extent, 0 when nothing is selected or the box is
/// narrower than the smallest view, -1 when a selected feature cannot be read.
int MapSelectionViewExtent(MapRect& out);
void MapFullExtent();
void MapComputeFullExtent();

int MapZoomTo(MapRect rect, MapWindowIndex view);
int MapZoomOutTo(MapRect rect, MapWindowIndex view);
int MapZoomByFactor(MapPoint point, double factor, MapWindowIndex view, bool in);
int MapZoomFull();
int MapZoomBack();
int MapZoomSelection();
int MapZoomCircle(double radius, MapPoint centre);
int MapZoomScaleAt(MapPoint centre, double denominator, double unitsPerMetre);
void MapZoomAllViews();
void MapRefitAllViews();
void MapZoomPageFull();
void MapResetPageView();
void MapZoomPageFullHistory(bool store);
void MapZoomPageActualSize();
int MapZoomPageToMapFrame();
void MapInvalidateView();
/// The closed 20-point circle polygon about a point and its bounding rectangle; negative on
/// failure.
int MapCirclePolygon(double radius, MapPoint centre, MapRect& rect);

/// Saturating 32-bit sums of coordinates.
std::int32_t MapSatAdd(std::int32_t a, std::int64_t b);
std::int32_t MapSatSub(std::int32_t a, std::int64_t b);

/// The view commands of the menu; all return 0.
int MapCmdZoomSelection();
int MapCmdZoomFull();
int MapCmdPageActualSize();
int MapCmdPageFull();
int MapCmdPageToMapFrame();
int MapCmdZoomBack();
int MapCmdRedraw();
