// The "LayerSet" block of earlier map files and layer-settings files: one entry a layer, "Lys"
// and the digit of the layer's type, each a whole layer-settings record of the earlier layout in
// dialog-state form. Reading converts what the earlier record holds (styles by type, the label
// texts and their companions, the label position and the label's text style) into the layer's
// current settings; the layer's other settings stay as they are. The block is never written with
// contents: its writer leaves an empty group.
//
//   LayerSet {
//     Lys0 { Name { STATES } Colour { 16777216 } Style { 1 } Width { 2 } ... }
//   }
#pragma once

#include "tok/handler.h"
#include "tok/stream.h"

#include <cstdint>

struct MapDatabase;
struct LayerSettings;

/// The templates of the earlier record, by the type digit of the entry: 3307 region layers,
/// 3306 line layers, 3305 point and datapoint layers.
inline constexpr std::uint16_t kWksOlderRegionDialog = 3307;
inline constexpr std::uint16_t kWksOlderLineDialog = 3306;
inline constexpr std::uint16_t kWksOlderPointDialog = 3305;

/// The earlier layer-settings record, as far as this system reads it.
struct WksOlderLayerRecord
{
    static constexpr std::size_t kNameSize = 32;
    static constexpr std::size_t kLabelSize = 256;
    static constexpr std::size_t kCompanionSize = 32;

    char name[kNameSize + 1] = {};
    std::uint8_t type = 0;      // 0 region, 1 line, 2 point, 3 datapoint
    std::uint8_t labelCode = 0; // 1, 2, 3, 5, 6: label positions 0 to 4; any other: no labels
    std::int16_t instance = 1;
    std::uint32_t colour = 0; // line colour, or the symbol's
    std::int16_t style = 0;   // line style, or the symbol's number
    std::int16_t width = 0;   // line width, or the symbol's size in points
    std::uint32_t fillForeground = 0;
    std::uint32_t fillBackground = 0;
    std::int16_t fillPattern = 0;
    std::int16_t fillDensity = 0;
    std::uint8_t labelOutline = 0;
    char label1[kLabelSize + 1] = {};
    char companion1[kCompanionSize + 1] = {};
    std::uint8_t labelPlacing = 0; // high 4 bits horizontal, low 4 bits vertical alignment
    std::uint8_t labelStyle = 0;   // numbered text style
    double labelSize = 0;          // points
    std::uint32_t labelColour = 0;
    std::uint32_t labelFill = 0xFFFFFFFF; // the label box's colour; all ones for none
    char label2[kLabelSize + 1] = {};
    char companion2[kCompanionSize + 1] = {};
    float labelSizeFactor = 0;
    std::uint8_t labelFlags = 0; // 0x01 bold, 0x02 italic
};

/// Converts an earlier record into settings: the styles of its type, the labels and their text
/// style. Label height and the label box's second colour come from `defaults` (the template of
/// the layer's type); everything the earlier record does not hold is kept from `into`.
void WksConvertOlderLayer(const WksOlderLayerRecord& record, const LayerSettings& defaults,
                          LayerSettings& into);

/// Reads "LayerSet": data is the FileSlot of a layer-settings file's file (its layers are named
/// behind the file's short name), or null in a map file (layer names taken as they stand). Each
/// entry's layer, when it exists, takes the converted settings and loses its dirty mark. Ok at
/// the closing brace; Failed when the opening brace is missing.
TokResult TOKBLK_RLAYERS(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);

/// Writes an empty "LayerSet" group.
TokResult TOKBLK_WLAYERS(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);

/// Registers the schemas of the three earlier templates.
void WksRegisterOlderLayerDialogs();
