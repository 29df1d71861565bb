// Older map and project files: after a read, the blocks that only earlier versions write become
// the current state (the page frames' styles, the title, scale-bar and layer-legend settings, the
// themes and a default window arrangement). A file without such blocks passes unchanged.
#pragma once

/// Converts the older blocks that the last read of the map-file block table met, in the order of
/// kOlderBlockNames; a block whose record cannot be had is left out. The read's own blocks are
/// not touched.
void WksApplyMapBlocks();

/// What the "Windows" block does instead of its stored values: the default arrangement of the
/// page window and the toolbar, which the shell installs. Null does nothing.
using WksArrangeWindows = void (*)();
WksArrangeWindows WksSetDefaultArrangement(WksArrangeWindows arrange);
