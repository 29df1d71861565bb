// Start-up of the drawing-object store: the empty store, its painter in the page redraw and its
// reader and writer in the project blocks, and the shutdown calls in the resource log.
#pragma once

#include "sys/rlog.h"

/// Makes the store and connects it; the log gets, newest first at shutdown, the release of the map
/// drawing and of the store's state.
void DobjStart(ResourceLog* log);

/// Connects (or disconnects) the store's reader, writer and object count to the project's drawing
/// blocks; DobjStart does it. A drawing that cannot be read whole is reported with its message.
void DobjConnectProjectBlocks(bool connect);
