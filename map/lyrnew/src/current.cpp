// The current layer and its two parts, held by locks while current; the built-in column display
// settings of a geographic layer travel with the layer while it is not current.
#include "lyrnew/current.h"

#include "bfnew/gfengine.h"
#include "lyrint.h"

using namespace lyr;

namespace {

/// Bytes of one column in a column-settings block: display character, flags, width, byte.
constexpr std::size_t kColumnSettingBytes = 4;

GeoFileEngine* Engine(MapDatabase& db)
{
    return db.geo.get();
}

std::vector<std::uint8_t> SnapshotColumns(const GeoFileEngine& engine)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(engine.columns.size() * kColumnSettingBytes);
    for (const GeoColumnDesc& c : engine.columns) {
        bytes.push_back(static_cast<std::uint8_t>(c.display));
        bytes.push_back(c.flags);
        bytes.push_back(c.displayWidth);
        bytes.push_back(c.displayByte);
    }
    return bytes;
}

void ApplyColumns(GeoFileEngine& engine, const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t i = 0; i < engine.columns.size() && (i + 1) * kColumnSettingBytes <= bytes.size(); ++i) {
        GeoColumnDesc& c = engine.columns[i];
        const std::uint8_t* b = &bytes[i * kColumnSettingBytes];
        c.display = static_cast<char>(b[0]);
        c.flags = b[1];
        c.displayWidth = b[2];
        c.displayByte = b[3];
    }
}

/// The engine's columns as built, before any layer applied its own: the defaults of a layer
/// without a column-settings block.
const std::vector<std::uint8_t>& DefaultColumns(LayerStore& store, GeoFileEngine& engine)
{
    if (!store.columnDefaults)
        store.columnDefaults = SnapshotColumns(engine);
    return *store.columnDefaults;
}

bool IsGeoFile(const LayerRecord* r)
{
    return r && r->file && SlotKind(*r->file) == kKindGeo;
}

/// Keeps the engine's column display settings in the layer's block; marks it dirty on a change.
void SaveColumns(MapDatabase& db, LayerRecord& geo)
{
    GeoFileEngine* engine = Engine(db);
    if (!engine || !IsGeoFile(&geo))
        return;
    DefaultColumns(*LyrStore(db), *engine);
    std::vector<std::uint8_t> now = SnapshotColumns(*engine);
    if (!geo.columnSettings || *geo.columnSettings != now) {
        if (geo.columnSettings)
            geo.dirty = 1;
        geo.columnSettings = std::move(now);
    }
}

void LoadColumns(MapDatabase& db, const LayerRecord& geo)
{
    GeoFileEngine* engine = Engine(db);
    if (!engine || !IsGeoFile(&geo))
        return;
    const std::vector<std::uint8_t>& defaults = DefaultColumns(*LyrStore(db), *engine);
    ApplyColumns(*engine, geo.columnSettings ? *geo.columnSettings : defaults);
}

/// Releases the three references and their locks.
void ReleaseCurrent(MapDatabase& db, LayerStore& store)
{
    LayerRecord* geo = store.currentGeo;
    LayerRecord* table = store.currentTable;
    if (geo)
        SaveColumns(db, *geo);
    if (geo)
        LyrUnlock(db, geo->settings.ownId);
    if (table && table != geo)
        LyrUnlock(db, table->settings.ownId);
    store.current = store.currentGeo = store.currentTable = nullptr;
}

} // namespace

int LyrSetCurrent(MapDatabase& db, LayerId id)
{
    LayerStore* store = LyrStore(db);
    if (!store || DbIsBusy(db))
        return kDbFailed;
    if (store->current) {
        if (store->current->settings.ownId == id)
            return kDbOk;
        if (store->current->linked == id && store->current->linked != store->current->settings.ownId) {
            store->current = store->current == store->currentGeo ? store->currentTable : store->currentGeo;
            return kDbOk;
        }
        ReleaseCurrent(db, *store);
    }
    if (id.value == -1)
        return kDbFailed;
    LayerRecord* layer = LyrLock(db, id, Access::Read);
    if (!layer)
        return kDbFailed;
    LayerRecord* linked = nullptr;
    if (layer->linked != id)
        linked = LyrLock(db, layer->linked, Access::Read);
    store->current = layer;
    if (layer->file && SlotKind(*layer->file) == kKindTable) {
        store->currentTable = layer;
        store->currentGeo = SlotIsPointRole(*layer->file) ? layer : linked;
    } else {
        store->currentGeo = layer;
        store->currentTable = linked;
    }
    if (store->currentGeo)
        LoadColumns(db, *store->currentGeo);
    return 1;
}

int LyrClearCurrent(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    if (!store || DbIsBusy(db))
        return kDbFailed;
    ReleaseCurrent(db, *store);
    return kDbOk;
}

LayerRecord* LyrCurrentRecord(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    return store ? store->current : nullptr;
}

LayerId LyrCurrentId(MapDatabase& db)
{
    const LayerRecord* r = LyrCurrentRecord(db);
    return r ? r->settings.ownId : kNoLayer;
}

LayerRecord* LyrCurrentGeo(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    return store ? store->currentGeo : nullptr;
}

LayerRecord* LyrCurrentTable(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    return store ? store->currentTable : nullptr;
}
