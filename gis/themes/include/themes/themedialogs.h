// The theme dialogs: the Ranges dialog of a ranged theme, the proportional and dot-density dialog,
// and the two legend dialogs, with the store operations that open the right one for a theme.
//
// Every dialog runs modally on copies of the theme's settings, owned by the frame window, and
// stores through the theme store only on OK; an OK that changed something marks the project
// modified and invalidates the map and the theme's legend. Cancel stores nothing (statistics that a
// recompute made current stay: they describe the data, not the settings).
#pragma once

#include "sys/ids.h"

/// Dialog template numbers.
inline constexpr std::uint16_t kRangesDialogId = 1221;
inline constexpr std::uint16_t kPropDialogId = 1211;
inline constexpr std::uint16_t kRangedLegendDialogId = 1261;
inline constexpr std::uint16_t kPropLegendDialogId = 1251;

/// Registers the theme dialogs' schemas.
void ThmRegisterThemeDialogs();

/// Opens the settings dialog of a theme: the Ranges dialog for a ranged kind, else the
/// proportional and dot-density dialog. 0; -1 without a record, or when the theme's field is not
/// valid for the layer (message 33829 shown).
int ThmOpenSettingsDialog(LayerId layer, int slot);
/// The same for the theme's legend dialog.
int ThmOpenLegendDialog(LayerId layer, int slot);

/// The runs themselves; 1 in every case (a load that fails shows no dialog).
int ThmRunRangesDialog(LayerId layer, int slot);
int ThmRunProportionalDialog(LayerId layer, int slot);
int ThmRunRangedLegendDialog(LayerId layer, int slot);
int ThmRunPropLegendDialog(LayerId layer, int slot);
