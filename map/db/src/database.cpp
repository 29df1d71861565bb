// Start-up and shutdown of the map database and its stores.
//
// The stores start in a fixed order and each sets its bit only once it started; teardown stops
// exactly the stores whose bits are set, in the order that keeps each store's users stopped
// before it. The layer store's bit covers the file slots, which the database makes itself, and the
// layer manager's store; the layer manager becomes the geographic engine's layer host once the
// engine started.
#include "db/database.h"

#include "bfnew/cdxaccess.h"
#include "bfnew/gfengine.h"
#include "bfnew/gixtree.h"
#include "bfnew/nameindex.h"
#include "db/files.h"
#include "db/partner.h"
#include "dbf/table.h"
#include "edits/edits.h"
#include "exprhost.h"
#include "linkedvalues.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/store.h"

namespace {

MapDatabase* gCurrent = nullptr;

void Mark(MapDatabase& db, DbStore store)
{
    db.started |= static_cast<std::uint32_t>(store);
}

/// Numbers the slots and marks the two reserved ones.
void MakeFileSlots(FileTable& table)
{
    for (int i = 0; i < kDbFileSlots; ++i) {
        FileSlot& slot = table.slots[static_cast<std::size_t>(i)];
        slot = FileSlot{};
        slot.number = static_cast<std::int16_t>(i);
        for (int n = 0; n < kDbIndexSlots; ++n)
            slot.indexes[static_cast<std::size_t>(n)].number = static_cast<std::int16_t>(n);
    }
    table.slots[0].engine = kSlotReserved;
    table.slots[kDbLastFileSlot].engine = kSlotReserved;
    table.made = true;
}

/// The numbers of the layers that the walk by mask gives, hidden ones left out: the edit store
/// gives a new slot one tag for each.
std::vector<std::int16_t> LayerNumbersByMask(MapDatabase& db, std::uint16_t mask)
{
    std::vector<std::int16_t> numbers;
    for (LayerId id = LyrNextByMask(db, mask, kNoLayer); id.value >= 0; id = LyrNextByMask(db, mask, id))
        numbers.push_back(id.value);
    return numbers;
}

/// Starts the stores in their fixed order; false at the first that fails.
bool StartStores(MapDatabase& db)
{
    if (CdxStartup(db.indexStores) != 0)
        return false;
    Mark(db, DbStore::CompoundIndex);
    if (NdbStartup(db.indexStores) != 0)
        return false;
    Mark(db, DbStore::NameIndex);
    if (EdStartup(db.indexStores) != 0)
        return false;
    Mark(db, DbStore::EditStore);
    MakeFileSlots(db.files);
    if (LyrStoreCreate(db) != 0)
        return false;
    Mark(db, DbStore::LayerStore);
    db.indexStores.layerNumbers = [&db](std::uint16_t mask) { return LayerNumbersByMask(db, mask); };
    if (FlgCreateStore(db) != 0)
        return false;
    // Selections of a linked pair follow the twin found by key.
    FlgSetTwinResolver(db, [](MapDatabase& d, FeatureHandle h) { return DbLinkedRecord(d, h); });
    FlgSetTwinBatchResolver(
        db, [](MapDatabase& d, std::span<const FeatureHandle> records, std::vector<FeatureHandle>& twins) {
            return DbLinkedRecords(d, records, twins);
        });
    Mark(db, DbStore::FlagStore);
    db.spatial = GixStartup(kDbSpatialSlots, kDbSpatialStackDepth);
    if (!db.spatial)
        return false;
    Mark(db, DbStore::SpatialIndex);
    if (DbfStartup(kDbTableSlots) != 0)
        return false;
    Mark(db, DbStore::TableLayer);
    db.geo = BfStartup(*db.spatial, db.indexStores);
    if (!db.geo)
        return false;
    Mark(db, DbStore::GeoEngine);
    LyrInstallGeoHost(db);
    return true;
}

void StopStores(MapDatabase& db)
{
    if (db.Started(DbStore::GeoEngine) && db.geo) {
        LyrRemoveGeoHost(db);
        BfShutdown(*db.geo);
        db.geo.reset();
    }
    if (db.Started(DbStore::TableLayer))
        DbfShutdown();
    if (db.Started(DbStore::SpatialIndex) && db.spatial) {
        GixShutdown(*db.spatial);
        db.spatial.reset();
    }
    if (db.Started(DbStore::FlagStore))
        FlgDestroyStore(db);
    if (db.Started(DbStore::LayerStore)) {
        db.indexStores.layerNumbers = nullptr;
        LyrStoreDestroy(db);
    }
    if (db.Started(DbStore::NameIndex))
        NdbShutdown(db.indexStores);
    if (db.Started(DbStore::EditStore))
        EdShutdown(db.indexStores);
    if (db.Started(DbStore::CompoundIndex))
        CdxShutdown(db.indexStores);
}

} // namespace

namespace {

/// The first field stamp of a new database: far from every stamp an earlier one started at, so that
/// a lookup kept from a database since closed does not take a new one's stamp for its own.
std::uint32_t FirstFieldStamp()
{
    static std::uint32_t next = 1;
    const std::uint32_t first = next;
    next += 1u << 20;
    return first;
}

} // namespace

MapDatabase::MapDatabase() : fieldStamp(FirstFieldStamp()), linkedValues(std::make_unique<LinkedValueCache>())
{
}
MapDatabase::~MapDatabase() = default;

std::unique_ptr<MapDatabase> DbCreateDatabase(AppContext* app)
{
    auto db = std::make_unique<MapDatabase>();
    db->app = app;
    gCurrent = db.get();
    if (!StartStores(*db)) {
        DbDestroyDatabase(app, std::move(db));
        return nullptr;
    }
    db->exprHost = DbMakeExprHost(*db);
    return db;
}

void DbDestroyDatabase(AppContext*, std::unique_ptr<MapDatabase> db)
{
    if (!db)
        return;
    db->exprHost.reset();
    // With nothing open the close would only leave "nothing is open" pending at shutdown.
    if (db->Started(DbStore::LayerStore) && DbCountFilesByMask(*db, kMaskAllFiles) > 0)
        DbCloseFiles(*db);
    StopStores(*db);
    // Engine callbacks must never reach a freed database.
    if (gCurrent == db.get())
        gCurrent = nullptr;
}

MapDatabase* DbCurrentDatabase()
{
    return gCurrent;
}
