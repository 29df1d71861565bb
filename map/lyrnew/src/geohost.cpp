// The layer host of the geographic engine: the engine makes and drops the layers of a file set's
// sub-layers through it.
#include "bfnew/gfengine.h"
#include "lyrint.h"
#include "lyrnew/lookup.h"

using namespace lyr;

namespace {

// Gives the geographic engine a way to create, copy, name, find and delete layers. Calls that name
// a file first go through Slot, which turns the file's id into its slot, and then on to the
// matching Lyr function. LyrInstallGeoHost makes the one host and hands it to the engine;
// LyrRemoveGeoHost detaches it again while the layer store keeps the object.
class LayerHost final : public GeoLayerHost
{
public:
    explicit LayerHost(MapDatabase& db) : db_(db) {}

    LayerId CreateLayer(GeoFileHandle file, std::string_view name, int subLayer, LayerType type) override
    {
        FileSlot* slot = Slot(file);
        return slot ? LyrCreate(db_, name, subLayer, type, *slot) : kNoLayer;
    }

    LayerId CreateLayerLike(LayerId source, GeoFileHandle file, std::string_view name, int subLayer) override
    {
        FileSlot* slot = Slot(file);
        return slot ? LyrCreateCopy(db_, source, name, subLayer, *slot) : kNoLayer;
    }

    void DeleteLayer(LayerId layer) override { LyrDelete(db_, layer); }

    void DeleteLayersOfFile(GeoFileHandle file) override
    {
        if (FileSlot* slot = Slot(file))
            LyrDeleteOfFile(db_, *slot);
    }

    std::string LayerName(LayerId layer) override { return LyrNameCopy(db_, layer).value_or(std::string()); }

    LayerId FindLayer(std::string_view fullName) override
    {
        const LayerId found = LyrFindByName(db_, fullName, kNameFull);
        // Turns a negative result into kNoLayer.
        return found.value >= 0 ? found : kNoLayer;
    }

private:
    FileSlot* Slot(GeoFileHandle file)
    {
        // Id 0 is refused like a negative one, so callers return kNoLayer or do nothing.
        const int id = file.FileId();
        if (id <= 0 || id >= kDbFileSlots)
            return nullptr;
        return &db_.files.slots[static_cast<std::size_t>(id)];
    }

    MapDatabase& db_;
};

} // namespace

void LyrInstallGeoHost(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    if (!store)
        return;
    // Made once; a second call reuses it and can hand it to an engine opened since.
    if (!store->geoHost)
        store->geoHost = std::make_unique<LayerHost>(db);
    db.layerHost = store->geoHost.get();
    if (db.geo)
        BfInstallLayerHost(*db.geo, store->geoHost.get());
}

void LyrRemoveGeoHost(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    if (db.geo && store && db.layerHost == store->geoHost.get())
        BfInstallLayerHost(*db.geo, nullptr);
    db.layerHost = nullptr;
}
