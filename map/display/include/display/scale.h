// Map scale: the ground distance that one inch of the page covers at the centre of a map frame,
// as a scale denominator (1 : n), or map units per inch for plain-unit maps; the cached scale of
// the map; width and scale conversions; the zoom to a scale; and the map-scale dialog.
#pragma once

#include "adl/context.h"
#include "geometry/types.h"
#include "graf/transform.h"
#include "platform/dlgschema.h"

#include <cstdint>

inline constexpr double kInchesPerMile = 63360.0;
/// Page units in an inch.
inline constexpr std::int32_t kPagePerInch = 1000;

double MapScaleAt(PageElementId element, MapPoint point);
double MapElementScale(PageElementId element);
/// Marks the map's cached scale stale (the map's world window changed).
void MapScaleChanged(PageElementId element);
double MapScaleToWidth(PageElementId element, double scale, bool useWidth);
double MapWidthToScale(PageElementId element, double miles, bool useWidth);
/// Sets the current element's view about a centre so that its scale matches; 0 or -1.
int MapZoomToScale(double scale, MapPoint centre);

/// MAPSCALE and MAPINSET of the expression language: the element being drawn (0 outside a
/// drawing) and an element's scale. Start-up installs it as the display part of the language's
/// host.
AdlDisplayAccess& MapScaleAccess();

/// The map-scale dialog's state: the scale, the ground width in miles, the centre (millionths of
/// a degree).
struct MapScaleDialogBlock
{
    double scale = 0;
    double widthMiles = 0;
    std::int32_t centreLat = 0;
    std::int32_t centreLon = 0;
    bool operator==(const MapScaleDialogBlock&) const = default;
};
inline constexpr std::uint16_t kMapScaleDialog = 1401;
inline constexpr std::uint16_t kItemScaleValue = 101;
inline constexpr std::uint16_t kItemScaleWidth = 110;
inline constexpr std::uint16_t kItemScaleLat = 120;
inline constexpr std::uint16_t kItemScaleLon = 121;
const DlgSchema& MapScaleDialogSchema();
void MapScaleRegisterDialogs();

/// Keeps the two fields in step: a changed scale recomputes the width, else a changed width
/// recomputes the scale. `last` holds the values seen before.
void MapScaleSyncFields(MapScaleDialogBlock& block, MapScaleDialogBlock& last);
/// Fills the block from the map.
MapScaleDialogBlock MapScaleFillBlock();
/// Applies an edited block to the map's view; 1.
int MapScaleApply(const MapScaleDialogBlock& block);
/// The menu command: the dialog, then the new view; 1.
int MapCmdScale();
