// The page settings of older workspace files: the dialog-state records of the older title,
// scale-bar and layer-legend templates, the older page-frame block and the older window block,
// and their conversion into the page's current records after such a file is read.
//
//   TitleSet { Title { "Unemployment" } TitleFace { 2 } TitleSize { 18 } ... }
//
// The older records keep their fields at the byte offsets of their templates (below); a record
// that a file did not fill holds zeros, which convert to empty texts and default text styles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint16_t kOlderScaleBarDialog = 3300;
inline constexpr std::uint16_t kOlderTitleDialog = 3301;
inline constexpr std::uint16_t kOlderLegendDialog = 3302;
inline constexpr std::uint16_t kOlderPageFramesDialog = 3303;
inline constexpr std::uint16_t kOlderWindowsDialog = 6025;

inline constexpr std::size_t kOlderTitleSize = 202;
inline constexpr std::size_t kOlderScaleBarSize = 98;
inline constexpr std::size_t kOlderLegendSize = 113;
inline constexpr std::size_t kOlderWindowsSize = 8;

/// Registers the schemas of the older templates (the older page frames read as the current ones).
void PageRegisterOlderDialogs();

/// The page frames of an older file: the palette is the default one, the virtual page shows the
/// frame grown by 500 page units on every side, and the frames take the older layout's styles:
/// the page (0) and the map frame (1) drawn with fill and outline (and the page a shadow), the
/// frames of the legends, title, scale bar and insets outlined on no colour, the rest hidden.
void PageApplyOlderFrames();

/// The title, scale-bar and layer-legend settings from the older records (zeroed first, then
/// filled from the fields of the older record); a record of another size changes nothing.
void PageApplyOlderTitle(std::span<const std::byte> record);
void PageApplyOlderScaleBar(std::span<const std::byte> record);
void PageApplyOlderLegend(std::span<const std::byte> record);
