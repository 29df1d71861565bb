// The map database's notification hook: turns each notification of the database into an internal
// event for the frame and the registered windows. While the database runs a batch of changes
// (nested begin and end notifications) the hook collects the changes instead of sending them,
// tells the windows to hold their updates, and replays what it collected when the outermost batch
// ends, so that the windows refresh once.
//
// Invariants: outside a batch nothing is collected; a batch keeps only the last changed layer of
// each of two classes (Region, Line and Point layers; Dpoint and Notype layers), the last column
// list, and the layers added during it that were not removed again. Every replay ends with the
// layer-set change and a posted batch-over event.
#pragma once

#include "db/notify.h"

#include <cstdint>

struct MapDatabase;

/// The hook's answer: 0 for a known kind, -1 for any other (nothing changes).
std::int32_t SSDBNOTIFYCALLBACK(MapDatabase& db, NotifyKind kind, std::intptr_t p1, std::intptr_t p2,
                                std::intptr_t p3);

/// Clears the batch state and installs the hook; DbSetNotifyHook's result (0 when installed).
int AppInstallDbHook(MapDatabase& db);

/// Called before the database is destroyed: frees what a batch still holds. 0.
int AppRemoveDbHook(MapDatabase& db);

/// True while a batch is open, and while the layers it added are announced after its end.
bool AppIsNotifyBatchOpen();
