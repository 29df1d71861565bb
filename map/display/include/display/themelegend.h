// Theme legends: which of the four theme-legend frames of the page (element indices 7 to 10)
// shows the legend of which theme, and the drawing of a frame's legend (ThmDrawLegendFrame, in
// elements.h): a title, then one row per range or entry, each with a swatch in the theme's style
// and a text, laid out in columns in a world 10000 units high.
#pragma once

#include "sys/ids.h"

#include <cstdint>
#include <string>

/// The frame slots (the element indices of the four theme-legend frames); a theme's frame of 0 or
/// less is none.
inline constexpr int kLegendFrameFirst = 7;
inline constexpr int kLegendFrameLast = 10;
inline constexpr int kLegendFrameNone = -1;

/// Installs the frame assignment into the theme store, which runs it after making records (start-up).
void ThmLegendStart();

/// The theme whose legend the frame shows: the first theme slot, below its layer's count of themes
/// in use, of a visible layer whose frame is the slot. 0, or -1 with layer -1 when there is none.
int ThmFindLegendFrame(int frameSlot, LayerId& layer, int& themeSlot);
/// The frame of a theme slot; -1 when the layer has no theme record.
int ThmGetLegendFrame(LayerId layer, int themeSlot);
/// Schedules a repaint of the theme's legend frame when it has one: 0, or -1 without a record.
int ThmInvalidateLegendFrame(LayerId layer, int themeSlot);
/// Sets the frame of a theme slot: 0, or -1 when no record can be made.
int ThmSetLegendFrame(LayerId layer, int themeSlot, int frameSlot);
/// Gives every theme in use without a frame the first free frame (showing its element) and hides
/// frames 8 to 10 that stay free; 0.
int ThmAssignLegendFrames();

/// A theme variable: the layer and field expression of the theme whose legend frame 7 (the first)
/// or frame 8 (the second) shows, which the page variables v1 and v2 name. Workspaces of the older
/// form put their first and second theme into these two frames.
struct ThemeVariable
{
    std::string layerName; // with its file prefix
    std::string text;      // the field expression
};
/// The first (0) or second (1) theme variable; empty texts when that frame shows no theme.
ThemeVariable ThmThemeVariable(int which);
