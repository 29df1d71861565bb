// The active-layer choice: which of the map's drawable layers the feature tools work on. It is
// kept current while layers come and go; the toolbar shows the first active layer's name, with
// "*" when several are active.
#pragma once

#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <vector>

/// The layers the choice offers: the map's drawable layers.
inline constexpr std::uint16_t kLpickDrawableMask = 1007;

/// The choice codes.
inline constexpr int kLpickNotBuilt = -10;
inline constexpr int kLpickSeveral = -11;
inline constexpr int kLpickOne = -12;
inline constexpr int kLpickNone = -13;

struct ActiveLayerChoice
{
    std::vector<LayerId> layers; // the map's drawable layers in map order
    std::vector<bool> marked;    // one mark per layer: active
    LayerId first{};             // the one active layer, or the first found
    int firstType = -1;
    int choice = kLpickNotBuilt;
};

ActiveLayerChoice& LpickChoice();
/// The map's drawable layers in map order, as they are now.
std::vector<LayerId> LpickDrawableLayers();
/// Builds the list of the map's drawable layers again, carrying the marks over. 0 while a batch
/// is open (nothing changes), else 1.
int LpickRefresh();
/// Marks the added layers (never a plain table) and recomputes the choice.
void LpickAddLayers(const std::vector<LayerId>& added);
/// Drops the removed layers' rows; the choice is recomputed by the next refresh.
void LpickRemoveLayers(const std::vector<LayerId>& removed);
/// Marks exactly these layers (the active-layer dialog's result) and recomputes the choice.
void LpickSetMarked(const std::vector<LayerId>& active);
/// The two lines that the toolbar's active-layer control shows.
void LpickLabelTexts(std::string& first, std::string& second);
/// Runs the active-layer dialog; true when the choice changed.
bool LpickRunDialog();
/// Forgets the choice (start-up, tests).
void LpickReset();
