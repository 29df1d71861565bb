// The distance window: while the distance tool is armed, a small window in the page window's lower
// left corner shows the length of the segment being measured and the running total. On the map
// the lengths are ground distances in the distance unit; on the page, page lengths kept in inches
// and shown in the page display unit.
#pragma once

#include "geometry/types.h"
#include "platform/handles.h"

#include <string>

/// What MapDistanceSegment does with the segment.
inline constexpr int kDistShow = 0;
inline constexpr int kDistAdd = 1;
inline constexpr int kDistSubtract = -1;

/// The event that the page window gets when the user closed the distance window (the tool then
/// ends its measurement).
inline constexpr std::uint16_t kEvtDistanceWindowClosed = 1482;

/// Makes the window (or returns the one there is).
WindowHandle MapOpenDistanceWindow(WindowHandle parent, bool onMap);
/// Closes the window when there is one (a close request that names the tool as its sender); with
/// reArm the tool's use ends. True.
bool MapCloseDistanceWindow(bool reArm);
/// Updates the values from the segment p-q and repaints the window.
void MapDistanceSegment(MapPoint p, MapPoint q, bool onMap, int op);
WindowHandle MapDistanceWindow();
/// The values measured: the segment and the total including the segment (on the page in inches).
double MapDistanceSegmentValue();
double MapDistanceTotalValue();
/// The text of the two value rows as painted ("%10.4f"), on the page in the page display unit.
std::string MapDistanceRowText(int row);
/// The label of a value row: its word and the unit's name ("Total (in):").
std::string MapDistanceRowLabel(int row);

/// A length in the unit the distance tools show: on the map a ground distance in miles in the
/// distance unit of the unit mode, on the page a length in page units (thousandths of an inch) in
/// the page display unit.
double MapDistanceInUnit(double length, bool onMap);
/// A ground distance given in the distance unit of the unit mode, in miles (the inverse of
/// MapDistanceInUnit on the map).
double MapGroundFromUnit(double value);
/// The name of that unit, as the distance window's labels give it.
std::string MapDistanceUnitName(bool onMap);
