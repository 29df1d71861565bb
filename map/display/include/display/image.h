// The off-screen map image: on window output the page's map frame is drawn into a bitmap that
// lives from one redraw to the next, so that a repaint over an up-to-date image only copies it.
// This holds the image, the page areas made stale since it was last drawn (the pending area, in
// device units), the partial redraw of a stale area, the periodic copy during a long redraw, and
// the shifting of the image when the page scrolls or the map pans.
//
// Only the page's map frame goes through the image; insets and every other element draw straight
// to the window.
#pragma once

#include "geometry/types.h"
#include "graf/transform.h"
#include "platform/handles.h"

#include <cstdint>
#include <optional>

/// The empty pending area.
inline constexpr MapRect kNoPendingArea{10'000'000, 10'000'000, -10'000'000, -10'000'000};
/// The least time between two copies of the image during a redraw (ms).
inline constexpr std::uint32_t kImageRefreshInterval = 1300;
/// MapInvalidate flag: record the area as pending for the image.
inline constexpr int kInvalidateImage = 1;

/// Schedules a repaint of part of the page window: the rectangle in the element's world
/// coordinates, or without one the drawn extent of the element's frame (element 4: the whole
/// window). With kInvalidateImage the area also becomes pending for the image. Elements 0 and 2
/// are ignored. 0.
int MapInvalidate(PageElementId element, const std::optional<MapRect>& rect, int flags);

/// Starts drawing the page's map frame on window output: 1 when the valid image was only copied
/// (nothing to draw), else 0 with `imageDc` set to the image's drawing context (none: draw
/// straight to the window).
int MapImageBegin(DcHandle& imageDc);
/// Ends drawing into the image: the context is closed (the bitmap kept) and the clip window that
/// MapImageBegin replaced is restored.
void MapImageEnd(DcHandle& imageDc);
/// Copies the image to the window at the image rectangle (window output only).
void MapImageCopy();
/// MapImageCopy when more than kImageRefreshInterval ms have passed since the last copy.
void MapTimedRefresh();
/// Valid or not; valid also empties the pending area.
void MapSetImageValid(bool valid);
/// Switches the image on or off; off deletes the bitmap.
void MapImageEnable(bool on);
int MapImageStale();
int MapImageValid();
int MapImageActive();
/// Keeps the image in step with a scrolled page window (the new visible window rectangle, device
/// units).
void MapScrollImage(const MapRect& visible, bool horizontal);
/// Moves the image rectangle (the map frame was moved on the page).
void MapShiftImage(std::int32_t dx, std::int32_t dy);
/// Scrolls the image's pixels by (dx, dy) device units (y upward); false without a bitmap.
bool MapScrollImageBits(std::int32_t dx, std::int32_t dy);
/// Intersects a with b in place; an empty or inverted result is left for the caller to test.
void MapRectClip(MapRect& a, const MapRect& b);
/// The pending area (device units) and the image rectangle, for the pan and the tests.
const MapRect& MapPendingArea();
/// The image bitmap (none while a context is open on it or when there is none).
BitmapHandle MapImageBitmap();
/// Drops the image and its state (shutdown, tests).
void MapImageReset();
