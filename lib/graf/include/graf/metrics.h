// Device metrics and rubber-band tracking.
//
// The metrics say how many screen pixels make up 1000 page units (thousandths of an inch), from
// the screen's real resolution, equal on both axes unless the preferences give a physical screen
// size; they are measured once and kept until reset. Tracking draws a tool's figure in rubber-band
// mode (inverting the pixels it touches, so drawing it twice removes it) and moves it with the
// pointer, snapped to a grid on the page.
#pragma once

#include "geometry/types.h"
#include "platform/dc.h"

#include <cstdint>
#include <functional>

/// Phases of the tool's draw callback.
inline constexpr int kTrackBegin = -2;
inline constexpr int kTrackMoved = -1;
inline constexpr int kTrackDraw = 0;
inline constexpr int kTrackEnd = -3;

struct DeviceMetrics
{
    std::uint16_t physicalWidth = 0; // thousandths of an inch
    std::uint16_t physicalHeight = 0;
    std::uint16_t pixelWidth = 0;
    std::uint16_t pixelHeight = 0;
    std::uint16_t perThousandX = 0; // pixels per 1000 page units
    std::uint16_t perThousandY = 0;
};

/// The physical screen size of the preferences (0, 0: measure the screen).
void SGrafSetScreenSizePrefs(std::uint16_t width, std::uint16_t height);
/// 0 when it measured now; 1 when measured before or the device did not count as measured.
int SGrafDeviceMetrics();
const DeviceMetrics& SGrafMetrics();
void SGrafResetDeviceMetrics();
/// The character cell of the default font; 0 when measured, 1 when the defaults 8 x 16 were given.
int SGrafDefaultFontSize(std::int16_t* width, std::int16_t* height);
/// The default font's line height and character width in pixels, at least 1.
int SGrafDefaultLineHeight();
int SGrafDefaultCharWidth();
/// 1 when no drawing window is current.
int SGrafWindowRect(MapRect& out);
int SGrafWindowPhysicalSize(MapPoint& out);

std::int32_t SGrafSnapToGrid(std::int32_t value, std::int32_t step);
MapPoint SGrafSnapPoint(MapPoint point, MapPoint grid);

void SGrafRubberBandOn();
void SGrafRubberBandOff();

using TrackCallback = std::function<void(MapPoint& pointer, MapPoint& tracked, int phase)>;
int SGrafTrackBegin(MapPoint& pointer, MapPoint& tracked, TrackCallback callback, bool draw);
int SGrafTrackMove(MapPoint& pointer, MapPoint& tracked, int poll);
int SGrafTrackEnd(MapPoint& pointer, MapPoint& tracked, bool erase);
int SGrafTrackRedrawAt(MapPoint point, MapPoint& tracked);
std::int16_t SGrafTrackLook();
bool SGrafTracking();
