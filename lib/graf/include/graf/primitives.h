// Plain primitives: filled and outlined rectangles, the window erase, a polygon fill through a
// region, and plain one-stroke lines collected in the polyline buffer.
//
// Plain lines are kept as runs of connected VDC points, joined where consecutive segments meet
// (exactly, or within the pen width), and sent as polylines when the buffer fills or a flush is
// asked for. Before a run or polygon goes out, long stretches of points sharing an x or a y are
// thinned to at most four points. Points leave the layer through element 0 (VDC to device).
#pragma once

#include "geometry/types.h"
#include "platform/dc.h"
#include "platform/geometry.h"

#include <cstdint>
#include <span>
#include <vector>

/// Buffering modes.
inline constexpr std::int16_t kBufferOff = 0;
inline constexpr std::int16_t kBufferOn = 1;
inline constexpr std::int16_t kBufferLarge = 2;

/// Join modes of the polyline buffer.
inline constexpr std::uint8_t kJoinExact = 0;
inline constexpr std::uint8_t kJoinNear = 1;
inline constexpr std::uint8_t kJoinOrient = 2;

/// The rectangle (corners in the current coordinate mode) filled with the brush, or outlined.
void bar(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
void box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
/// Fills the connected window with the background colour.
void clr();
/// Erases the default window in the window colour.
void SGrafEraseWindow();
/// Fills a polygon of VDC points (even-odd); -1 without a DC, else 0.
int gssfill(std::span<const SmallPoint> points);

void SGrafGrowByDCMargins(SmallRect& rect);

/// Thins n VDC points in place (minimum count 2 for polylines, 3 for polygons); the new count.
int SGrafThinRun(std::span<SmallPoint> points, int minimum);

void SGrafSetBuffering(std::int16_t mode);
void SGrafBreakRun();
void SGrafFlush();
/// Sends the buffered runs now, held or not (the pen is about to change).
void SGrafFlushPolylines();
bool SGrafPolylinesOpen();
void SGrafHoldFlush();
void SGrafReleaseFlush();
std::uint8_t SGrafJoinMode();
void SGrafSetJoinMode(std::uint8_t mode);

/// The plain pen, coordinates in the current coordinate mode.
void SGrafPlainMoveTo(std::int32_t x, std::int32_t y);
void SGrafPlainLineTo(std::int32_t x, std::int32_t y);
/// A one-pixel mark.
void SGrafPlainDot(std::int32_t x, std::int32_t y);

/// VDC to device through element 0.
DevicePoint SGrafVdcToDevice(SmallPoint p);
/// An inclusive VDC rectangle as the half-open device rectangle that covers it.
DeviceRect SGrafVdcRectToDevice(const SmallRect& rect);
