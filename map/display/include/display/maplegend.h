// The map legend element's content: the visible layers of the map that are listed in the legend,
// each with a sample of its own style (a box, a line or a symbol) and its name or description, in
// one or more columns under an optional title. The legend is laid out in a world 10000 units high,
// whatever its size on the page.
#pragma once

#include "display/page.h"
#include "sys/ids.h"
#include "sys/textattr.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MapDatabase;

/// The longest legend title (characters).
inline constexpr std::size_t kLegendTitleMax = 79;

/// Entry text sources.
inline constexpr std::int16_t kLegendTextName = 0;
inline constexpr std::int16_t kLegendTextDescription = 1;

/// The page's map-legend settings.
struct MapLegendSettings
{
    TextAttr titleStyle;
    std::string title;                   // empty: no title
    std::array<std::uint8_t, 20> kept{}; // not read by drawing, kept and saved
    std::int16_t columns = 1;            // 0 is drawn (and stored back) as 1
    std::int16_t swatchSize = 18;        // points
    std::int16_t textSource = kLegendTextName;
    TextAttr rowStyle; // its size is the row text size
    std::int16_t compactRows = 1;
    std::uint8_t fitText = 1;    // shrink the row text until it fits
    std::int16_t sortByText = 0; // 1: entries in the order of their text, else draw order
    bool operator==(const MapLegendSettings&) const = default;
};

/// The page's settings (their text styles start as 12-point and 9-point text).
MapLegendSettings& MapLegend();
/// Restores the page's settings to their defaults.
void LegInitSettings();

/// The layers the legend lists: the visible Region, Line, Point and Dpoint layers whose
/// display-mode word is 1, in draw order, or in the order of the text shown when sorting by text.
std::vector<LayerId> LegCollectEntries(MapDatabase& db, const MapLegendSettings& settings);

/// Draws the layer's sample in the swatch rectangle (world units of the legend), by its type: a
/// box of half size `half` around the centre for a Region layer, a line for a Line layer, the
/// symbol at the centre for a Point or Dpoint layer. Sets the record-count page variable to the
/// layer's record count first. The graphics layer's result; 0 for a layer of another type.
DrawResult LegDrawSwatch(MapDatabase& db, LayerId layer, const MapRect& swatch, std::int32_t half);
