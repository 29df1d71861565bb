// The New layer dialog: adds an empty layer of a chosen kind (regions, lines or points) with a name
// and a description to an open geographic file; and the making of a new file for scripts.
#pragma once

#include "platform/dialog.h"
#include "platform/handles.h"
#include "sys/ids.h"

#include <cstdint>
#include <string_view>

/// The dialog's template.
inline constexpr std::uint16_t kNewLayerDialog = 6048;

/// Kind bits of the kinds offered.
inline constexpr std::uint16_t kNewLayerRegions = 0x01;
inline constexpr std::uint16_t kNewLayerLines = 0x02;
inline constexpr std::uint16_t kNewLayerPoints = 0x04;
inline constexpr std::uint16_t kNewLayerFourth = 0x08;
inline constexpr std::uint16_t kNewLayerAllKinds = 0x07;

inline constexpr std::size_t kNewLayerNameSize = 17;
inline constexpr std::size_t kNewLayerDescriptionSize = 81;

/// The dialog's state record.
struct NewLayerState
{
    std::uint16_t allowedKinds;
    std::uint16_t chosenKind;
    std::int32_t file; // the chosen open file; -1 none
    char name[kNewLayerNameSize];
    char description[kNewLayerDescriptionSize];
    std::int32_t result; // the new layer; -1 until one was made
};

void LyrRegisterNewLayerDialog();

/// Runs the dialog; the new layer, or -1 when none was made.
LayerId LyrNewLayerDialog(WindowHandle owner, std::uint16_t allowedKinds);

/// The dialog's filter.
std::intptr_t NEWLAYERFILTER(Dialog& dialog, const DlgEvent& event);

/// Checks the entries and makes the layer: true when it was made (its id in the state); false
/// after telling the user what is wrong, the dialog staying open.
bool LyrNewLayerApply(NewLayerState& state);

/// Adds a sub-layer of the kind bit (1 regions, 2 lines, 4 points) to an open file and stores its
/// description; -1 for another kind, without a map database (an error pending) or when the layer
/// manager refuses (its error pending).
LayerId LyrNewSubLayer(int file, std::string_view name, std::uint16_t kind, std::string_view description);
