// The project's modified flag: set by every change that a workspace file keeps (settings, layers,
// themes, page layout, windows, drawings, dialog settings), cleared only by a full load, a full
// save and the opening of a map file as an unnamed project. It lives this low so that every part
// of the program that makes such a change can set it.
#pragma once

void WksSetModified();
/// Clears the flag and tells the listener, which takes what it keeps as it stands for unchanged.
void WksClearModified();
/// Called by every WksClearModified; start-up installs the theme store's. Returns the one before.
using WksClearedListener = void (*)();
WksClearedListener WksSetClearedListener(WksClearedListener listener);
/// True when nothing kept by the workspace changed since the last full load or save.
bool WksIsUnmodified();
