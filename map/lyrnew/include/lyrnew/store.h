// The layer store: one per map database, made at start-up and kept for the whole run. It holds
// the layer table (templates included), the name index, the prefix table of feature handles, the
// draw-order block and the current layer with its two parts.
//
// Invariants: layers[i] is null or a record whose settings.ownId is i; the name index, when not
// stale, holds every present record sorted by full name ignoring ASCII case; the current layer's
// geographic and table parts are each held by one lock while current (one lock when both are the
// same record).
#pragma once

#include "bfnew/gfengine.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/settings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GeoLayerHost;

/// One entry of the draw-order block.
struct DrawOrderEntry
{
    LayerId layer;
    std::uint16_t key = 0xFFFF;
};

inline constexpr int kDrawOrderEntries = 252;

struct DrawOrderBlock
{
    bool stale = false;
    std::array<DrawOrderEntry, kDrawOrderEntries> entries{};
    int used = 0; // entries in use, at the front
};

struct LayerStore
{
    std::array<std::unique_ptr<LayerRecord>, kLayerSlots> layers;

    std::vector<LayerRecord*> nameIndex;
    bool namesStale = true;

    std::array<HandlePrefix, kLayerSlots> prefixes{};

    std::unique_ptr<DrawOrderBlock> order;

    LayerRecord* current = nullptr;
    LayerRecord* currentGeo = nullptr;
    LayerRecord* currentTable = nullptr;

    /// The built-in column display settings as the geographic engine made them, taken before any
    /// layer applied its own.
    std::optional<std::vector<std::uint8_t>> columnDefaults;

    /// What the geographic engine calls to make and drop layers (LyrInstallGeoHost).
    std::unique_ptr<GeoLayerHost> geoHost;

    LyrSettingsHandlers settingsHandlers;

    std::uint8_t mode = 0; // database options and the status of the last value access
    std::uint8_t walkFlags[2] = {0, 0};
};

/// Makes the layer manager the geographic engine's layer host (again after the engine started);
/// LyrStoreCreate does it when the engine is there. LyrRemoveGeoHost undoes it.
void LyrInstallGeoHost(MapDatabase& db);
void LyrRemoveGeoHost(MapDatabase& db);

/// The store of the database; null before LyrStoreCreate.
LayerStore* LyrStore(MapDatabase& db);
