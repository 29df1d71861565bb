// The theme settings block of project and map files: the themes of every layer and the defaults
// record, one layer block per theme record, layers named by their full names so that a workspace
// reads back into a map whose layer ids differ.
//
//   Thematic {
//     Layer {
//       LyrName { "_DfltValues_" }
//       LyrThLeg { ... }              the header, template 1242
//       LyrTheme0 { ... }             the body of slot 0, template 1243
//       LyrThXtra0 {
//         Rng0 { ... } ... Rng31 { ... }        the ranges, template 1247
//         PLegDesc0 { "" } PLegVal0 { 1e+36 } ... the proportional legend entries
//       }
//       LyrTheme1 { ... } LyrThXtra1 { ... }
//     }
//     ...
//   }
//
// Reading checks every count, kind, slot, range and entry number that comes from the file: numbers
// outside their tables are skipped or clamped, never used as indexes.
#pragma once

#include "sys/ids.h"
#include "tok/handler.h"
#include "tok/stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/// The dialog templates through which the header, a body and a range are stored.
inline constexpr std::uint16_t kThmHeaderTemplate = 1242;
inline constexpr std::uint16_t kThmBodyTemplate = 1243;
inline constexpr std::uint16_t kThmRangeTemplate = 1247;

/// The name the defaults record is saved under.
inline constexpr std::string_view kThmDefaultsName = "_DfltValues_";
/// The longest layer name written; the longest read.
inline constexpr std::size_t kThmLayerNameMax = 50;
inline constexpr std::size_t kThmLayerNameReadMax = 133;

/// The writer of the "Thematic" block: Ok when the whole block was written, Failed when a write
/// failed (the block is then left unclosed).
TokResult STOKWRITETHEMESETTINGS(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                                 void* argument);
/// The reader: Ok, or Failed when a brace that must open a block is missing. A layer name that no
/// layer has records error 8613 with the name and its settings are skipped; an unreadable name
/// fails the read.
TokResult STOKREADTHEMESETTINGS(TokStream& in, void* data, TokParam a, TokParam b, int instance,
                                void* argument);

/// Registers the schemas of the three templates.
void ThmRegisterDialogs();

/// Which theme settings a script names: the header, the body of a slot, or one range of a slot.
enum class ThmSettingsPart
{
    Header,
    Body,
    Range,
};

/// Theme settings as the dialog state record of their template, which the files save.
struct ThmSettingsBlock
{
    std::uint16_t templateId = 0;
    std::vector<std::byte> state;
};

/// The settings of a layer's theme (the layer's record is made when it has none); none for a slot
/// or range outside the tables, or when no record can be made.
std::optional<ThmSettingsBlock> ThmReadSettingsBlock(LayerId layer, ThmSettingsPart part, int slot,
                                                     int range);
/// Stores settings read by ThmReadSettingsBlock and changed; false when they do not fit the part.
bool ThmWriteSettingsBlock(LayerId layer, ThmSettingsPart part, int slot, int range,
                           const ThmSettingsBlock& block);
