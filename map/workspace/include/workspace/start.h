// Start-up and shutdown of the workspace files' services: the default handlers of dialog blocks
// in every block table, and the names of layers in saved settings.
#pragma once

/// Installs TOKBLK_RDLG, TOKBLK_WDLG and WksDialogStateSize as the token files' dialog services
/// (the form services stay as they are) and names layers through the layer manager.
void WksStart();

/// Removes the dialog services (the form services stay) and the layer naming.
void WksStop();
