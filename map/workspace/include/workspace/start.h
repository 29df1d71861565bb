// Start-up and shutdown of the workspace files' services: the default handlers of dialog blocks
// in every block table, and the names of layers in saved settings.
#pragma once

/// Installs TOKBLK_RDLG, TOKBLK_WDLG and WksDialogStateSize as the token files' dialog services
/// (the form services stay as they are), names layers through the layer manager, registers the
/// schemas of the stored records, and gives the table layer the handlers of its side files (the
/// field side file's readers, the attribute side file's "FileAttr" and "LyrSett"). The layer
/// manager's companion files get theirs per database (WksInstallLayerSettings).
void WksStart();

/// Removes what WksStart installed; the form services stay.
void WksStop();
