// The project's modified flag: set by every change that a workspace file keeps (settings, layers,
// themes, page layout, windows, drawings, dialog settings), cleared only by a full load, a full
// save and the opening of a map file as an unnamed project. It lives this low so that every part
// of the program that makes such a change can set it.
#pragma once

void WksSetModified();
void WksClearModified();
/// True when nothing kept by the workspace changed since the last full load or save.
bool WksIsUnmodified();
