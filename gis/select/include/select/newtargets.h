// The New Layer and New Table buttons of the analysis dialogs. The dialogs that make a layer or a
// table belong to the windows beside this module, which uses them through the two makers that
// start-up installs; without them the buttons make nothing.
#pragma once

#include "platform/handles.h"
#include "sys/ids.h"

#include <functional>

struct MapDatabase;

struct AnaNewTargetMakers
{
    /// Runs the New Layer dialog over the owner, offering regions, lines and points; the new
    /// layer, or none.
    std::function<LayerId(WindowHandle owner)> layer;
    /// Runs the New Table dialog over the owner; the new table's layer, or none.
    std::function<LayerId(WindowHandle owner)> table;
};

/// Installs the makers (empty ones remove them).
void AnaSetNewTargetMakers(AnaNewTargetMakers makers);

/// The makers' results; none when no maker is installed. Either way the undo slot is discarded,
/// since making a file or a layer is not undone.
LayerId AnaMakeNewLayer(WindowHandle owner);
/// Whether a New Layer button can make anything: a new layer goes into an open geographic file.
bool AnaCanMakeNewLayer(MapDatabase& db);
LayerId AnaMakeNewTable(WindowHandle owner);
