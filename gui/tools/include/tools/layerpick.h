// The active-layer choice: which of the map's drawable layers the feature tools work on. It is
// kept current while layers come and go; the toolbar shows the first active layer's name, with
// "*" when several are active.
#pragma once

#include "platform/dialog.h"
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

/// The active-layer dialog and its list of the drawable layers.
inline constexpr std::uint16_t kLpickDialog = 6000;
inline constexpr std::uint16_t kLpickLayerList = 105;

/// The active-layer dialog's state: the list it shows (rows tagged with their layers).
struct ActiveLayerDlgState
{
    std::uint32_t layers = 0;
};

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
/// The marks of `target`'s rows: each row whose layer is marked in `source` is marked.
std::vector<bool> LpickCopyMarks(const ActiveLayerChoice& source, const std::vector<LayerId>& target);
/// Builds the list of the map's drawable layers again, carrying the marks over. 0 while a batch
/// is open (nothing changes), else 1.
int LpickRefresh();
/// Marks the added layers (never a plain table) and recomputes the choice; nothing while a
/// map-database batch is open or announces what it added.
void LpickAddLayers(const std::vector<LayerId>& added);
/// Drops the removed layers' rows; the choice is recomputed by the next refresh.
void LpickRemoveLayers(const std::vector<LayerId>& removed);
/// Marks exactly these layers (the active-layer dialog's result) and recomputes the choice.
void LpickSetMarked(const std::vector<LayerId>& active);
/// The two lines that the toolbar's active-layer control shows.
void LpickLabelTexts(std::string& first, std::string& second);
/// Registers the active-layer dialog's schema.
void LpickRegisterActiveLayerDialog();
/// Runs the active-layer dialog over the map's drawable layers, the active ones marked; a click in
/// the list makes the marked rows the active layers and closes it. True when the choice changed.
bool LpickRunDialog();
/// The dialog's filter: a change of the list's marks becomes the choice and ends the dialog.
std::intptr_t SACTLYRDLGFILTER(Dialog& dialog, const DlgEvent& event);
/// Forgets the choice (start-up, tests).
void LpickReset();
