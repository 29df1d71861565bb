// Copy as picture: the visible part of the page, or the selected drawing objects zoomed to fill
// the picture, drawn by the ordinary page redraw into a bitmap that goes on the clipboard.
//
// The bitmap is never larger than kCopyPicMaxSide pixels on a side: a larger area is drawn scaled
// down, every element's transform with it. The page window's state (output target, draw mode,
// clip window, device and page-view rectangles, the map element's world window) is put back in
// every case.
#pragma once

#include "geometry/types.h"
#include "platform/handles.h"

#include <cstdint>
#include <optional>

/// What is copied: the page, the selected features, the selected drawing objects.
inline constexpr int kCopyPicPage = 0;
inline constexpr int kCopyPicFeatures = 1;
inline constexpr int kCopyPicObjects = 2;
/// The only picture type made: a bitmap. Nothing asks for a vector picture, so no other type is
/// made (the render gives none for it).
inline constexpr int kCopyPicBitmap = 1;
/// The longest side of a copied picture, in pixels.
inline constexpr int kCopyPicMaxSide = 4096;
/// Device coordinates are 16-bit: a rectangle is scaled down to fit this.
inline constexpr std::int32_t kCopyPicFitLimit = 32000;

/// What the tools work on: the features, or the drawing of that number (DobjDrawing).
inline constexpr int kCopyTargetFeatures = 0, kCopyTargetPage = 1, kCopyTargetMap = 2;

/// Puts the picture of the kind on the clipboard; target is what the tools work on. 0, or -1 with error 723
/// recorded when no picture could be made or the clipboard refused it.
int ToolCmdCopyPicture(int kind, int target);
/// The kind the page window copies for the target: on the features the selected features when
/// any is selected, on a drawing its objects when one is selected; else the page.
int CopyPicKindFor(int target);

BitmapHandle CopyPicPage(int type);
/// The selected features of the visible layers, the map frame showing them alone
/// (MapSelectionViewExtent); none when nothing is selected.
BitmapHandle CopyPicSelection(int type);
BitmapHandle CopyPicObjects(int type, int target);
/// Draws the page rectangle (page units) with the draw mode into a new bitmap; none on failure.
BitmapHandle CopyPicRender(const MapRect& page, std::uint16_t drawMode, int type);
/// The graphics layer's extra clip window, when one is set.
std::optional<MapRect> CopyPicSaveClip();
/// Puts a saved clip window back; clears it when none was set.
void CopyPicRestoreClip(const std::optional<MapRect>& saved);
/// The rectangle scaled down so that no coordinate exceeds kCopyPicFitLimit.
MapRect CopyPicFit16(const MapRect& in);
/// 0, or -1 with error 723 when the bitmap is none or the clipboard refuses it.
int CopyPicToClipboard(BitmapHandle bitmap);
