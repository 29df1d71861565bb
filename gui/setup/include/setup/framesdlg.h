// The Frames dialog: the control panel of the page layout. For each framed element it shows a
// sample of the frame style and whether the element is present and framed; further buttons open
// the Layers dialog and the map legend, title and scale-bar dialogs. The check boxes act on the
// page at once; the changed elements are repainted when the dialog closes.
#pragma once

#include "display/page.h"

#include <array>
#include <cstdint>

inline constexpr std::uint16_t kFramesDialog = 1161;
/// The rows of the dialog: the page-element index of each.
inline constexpr std::array<int, 9> kFramesRows{1, 2, 11, 7, 8, 9, 10, 13, 12};

struct FramesDialogState
{
    std::array<std::uint8_t, kPageElementCount> present;
    std::array<std::uint8_t, kPageElementCount> framed;
};

void ThmRegisterFramesDialog();

/// The Frames command: runs the dialog; 1.
int ThmRunFrames();
