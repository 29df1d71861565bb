// Start-up and shutdown of the workspace files' services: the default handlers of dialog blocks
// in every block table, and the names of layers in saved settings.
#pragma once

/// Installs TOKBLK_RDLG, TOKBLK_WDLG and WksDialogStateSize as the token files' dialog services
/// (the form services stay as they are), names layers through the layer manager, and gives the
/// table layer the readers of the field side file.
void WksStart();

/// Removes what WksStart installed; the form services and the table layer's other side-file
/// handlers stay.
void WksStop();
