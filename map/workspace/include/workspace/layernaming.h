// The names of layers in dialog-state blocks, taken from the layer manager of the current map
// database.
#pragma once

#include "workspace/dlgstate.h"

/// Layer naming through the layer manager of the current database (DbCurrentDatabase): full
/// names with their file prefix, lookups by full name and by the name behind the prefix. Without
/// a current database no layer is known. Fields are not named by it (its field entries are null).
WksLayerNaming WksLayerManagerNaming();
