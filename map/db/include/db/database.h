// The map database: the one object through which the upper parts reach data.
//
// It owns the stores of the lower engines (compound-index context, name index, edit store, file
// slots and layer store, record flag store, spatial index, table layer, geographic-file engine),
// started in that fixed order and stopped in the reverse order of their dependencies. A store's bit
// in `started` is set only once it started, and only stores whose bit is set are stopped, so a
// half-built database tears down exactly what it made. Every map-database call takes the database
// first; engine callbacks that receive none use DbCurrentDatabase().
#pragma once

#include "bfnew/stores.h"
#include "db/fileslot.h"
#include "db/notify.h"
#include "db/result.h"
#include "sys/ids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

struct GixContext;
struct GeoFileEngine;
class GeoLayerHost;
/// The layer manager's store of layers, names, handle prefixes and the draw order (map/lyrnew).
struct LayerStore;
/// One layer's record in the layer store (map/lyrnew).
struct LayerRecord;
/// The record flag store (map/lyrnew).
struct FlagStore;

/// The application context handed to the framework with every call made for this database.
struct AppContext;
/// The map as the expression language reads it (lib/adl).
class AdlMapAccess;
class LinkedValueCache;

/// The stores that a database starts, by their bit in MapDatabase::started.
enum class DbStore : std::uint32_t
{
    CompoundIndex = 0x002,
    NameIndex = 0x004,
    GeoEngine = 0x008,
    LayerStore = 0x010,
    FlagStore = 0x020,
    SpatialIndex = 0x040,
    TableLayer = 0x080,
    EditStore = 0x100,
};

/// Every store bit: the started set of a fully made database.
inline constexpr std::uint32_t kDbAllStores = 0x1FE;

/// Slots of the table layer and of the spatial index, and the depth of the spatial search stack.
inline constexpr int kDbTableSlots = 128;
inline constexpr int kDbSpatialSlots = 128;
inline constexpr int kDbSpatialStackDepth = 100;

/// The two database options and the status of the last value access.
struct DbOptions
{
    bool readMode = false;        // the page window reads feature rectangles
    bool createRowOnWrite = true; // option 1: writing an attribute through a feature without a row creates it
    bool checkKeys = true;        // option 2: new and changed keys are checked against the records
    std::uint8_t status = 0; // DbStatus of the last value access: 0 error, 1 blank, 2 partly blank, 3 present
};

struct MapDatabase
{
    AppContext* app = nullptr;
    std::uint32_t started = 0;

    /// The lower engines' stores. The index stores hold the compound-index context, the name-index
    /// state and the edit store; the spatial index and the geographic engine are owned here.
    IndexStores indexStores;
    std::unique_ptr<GixContext> spatial;
    std::unique_ptr<GeoFileEngine> geo;

    /// The open files: 129 slots, 0 and 128 reserved (made with the layer store's bit).
    FileTable files;

    /// Written by the layer manager's and the flag store's own start-up and cleared by their
    /// shutdown; null while they are not started.
    LayerStore* layers = nullptr;
    FlagStore* flags = nullptr;

    /// What the geographic engine calls to make the layers of a file set; installed by the layer
    /// manager, null until then (the engine then numbers layers by sub-layer).
    GeoLayerHost* layerHost = nullptr;

    NotifyHook hook;
    DbOptions options;

    /// What a commit calls to convert a file whose system is not the map's into the map's system
    /// (the system's name is given); installed by the whole-file operations, which sit above the
    /// database. Empty until then: such a file then keeps its system.
    std::function<DbResult(MapDatabase&, FileHandle, std::string_view)> reproject;

    /// Changes with every notification, so that whoever keeps field lookups (the expression
    /// language) looks again once files, layers, links or structures may have changed.
    std::uint32_t fieldStamp = 1;

    /// The expression language's map host, installed while the database exists.
    std::unique_ptr<AdlMapAccess> exprHost;

    /// The values that features read from their linked tables, kept by key (access.cpp).
    std::unique_ptr<LinkedValueCache> linkedValues;

    /// Non-zero while a long operation runs its own message loop; changed only through the layer
    /// manager's busy-count operations.
    std::uint16_t busy = 0;

    bool Started(DbStore store) const { return (started & static_cast<std::uint32_t>(store)) != 0; }

    MapDatabase();
    ~MapDatabase();
    MapDatabase(const MapDatabase&) = delete;
    MapDatabase& operator=(const MapDatabase&) = delete;
};

/// Creates and starts the database and makes it the process-wide current one and the map that
/// expressions read. Null when memory runs out or any store fails to start (the store reports its
/// own error); then every store that did start has been stopped again.
std::unique_ptr<MapDatabase> DbCreateDatabase(AppContext* app);

/// Removes the database from the expression language, closes every open file (with its
/// notifications) and stops every started store, in the order
/// geographic engine, table layer, spatial index, flag store, layer store, name index, edit store,
/// compound-index context. A null database does nothing.
void DbDestroyDatabase(AppContext* app, std::unique_ptr<MapDatabase> db);

/// The process-wide current database (the last one created and not yet destroyed), or null.
MapDatabase* DbCurrentDatabase();
