// Geographic file sets, as the map database opens one: the main file (header, sub-layer
// directory, coordinate heap), the record file, the spatial index and the name index, opened
// read-only through the geographic-file engine, then read in every way the program reads a set:
// its attributes and extents, every feature's columns and shape, each layer's features, a
// rectangle search over the spatial index, name searches and the saved user blocks; then opened
// for writing, its first features read and written back (a changed name and the shape again, which
// moves their entries in the spatial and name indexes), a feature appended, and the set closed.
//
// Input: the members' bytes in the order .zgx, .zgr, .zgi, .NDB, separated by
// kFuzzMemberSeparator; a member that the input does not reach is not written. The seeds in
// cases/geoset/ are small sets made from the sample shapefiles and cities.
#include "bfnew/gfengine.h"
#include "bfnew/gixtree.h"
#include "bfnew/nameindex.h"
#include "fuzzsupport.h"
#include "qel/error.h"

#include <cstdlib>

namespace {

constexpr int kFileId = 1;
constexpr std::int32_t kMaxFeatures = 500;
constexpr int kMaxHits = 200;
/// Features changed in the set opened for writing.
constexpr std::int32_t kMaxEdits = 20;
constexpr const char* kMembers[] = {"Fuzz.zgx", "Fuzz.zgr", "Fuzz.zgi", "Fuzz.NDB"};

struct Engine
{
    std::unique_ptr<GixContext> gix;
    IndexStores stores;
    std::unique_ptr<GeoFileEngine> engine;
};

Engine& TheEngine()
{
    static Engine e;
    return e;
}

void ReadFeature(GeoFileEngine& engine, GeoFileHandle file)
{
    for (int column = 0; column < kGeoColumnCount; ++column) {
        std::string text;
        BfGetColumnText(engine, GeoFieldId::Of(file, column), text);
    }
    ShapeList shape;
    BfPrefetchShape(engine, file);
    BfGetShape(engine, file, shape);
}

/// Gives the current feature another name and stores its shape again.
void EditFeature(GeoFileEngine& engine, GeoFileHandle file)
{
    const GeoFieldId name = GeoFieldId::Of(file, static_cast<int>(GeoColumn::Name));
    std::string text;
    BfGetColumnText(engine, name, text);
    BfPutColumnText(engine, name, text + "x");
    ShapeList shape;
    if (BfGetShape(engine, file, shape) >= 0)
        BfPutShape(engine, file, &shape);
}

void EditFeatures(GeoFileEngine& engine, GeoFileHandle file)
{
    for (std::int32_t record = 0; record < kMaxEdits; ++record) {
        if (BfGoto(engine, file, record) < 0)
            break;
        ReadFeature(engine, file);
        EditFeature(engine, file);
    }
    if (BfAppendFeature(engine, file) >= 0)
        BfPutColumnText(engine, GeoFieldId::Of(file, static_cast<int>(GeoColumn::Name)), "Appended");
}

void ReadFeatures(GeoFileEngine& engine, GeoFileHandle file)
{
    for (std::int32_t record = 0; record < kMaxFeatures; ++record) {
        if (BfGoto(engine, file, record) < 0)
            break;
        ReadFeature(engine, file);
    }
}

template <typename First> void Hits(GeoFileEngine& engine, First&& first)
{
    FeatureSearch search;
    std::int32_t hit = first(search);
    for (int n = 0; hit >= 0 && n < kMaxHits; ++n)
        hit = BfFindNext(engine, search);
}

void ReadLayer(GeoFileEngine& engine, GeoFileHandle file, LayerId layer)
{
    std::int32_t total = 0, deleted = 0;
    BfRecordCounts(engine, file, layer, total, deleted);
    Hits(engine, [&](FeatureSearch& s) {
        return BfFindFirst(engine, file, nullptr, kGeoKeyPosition, layer, true, s);
    });
    if (const auto extent = BfFileSetExtent(engine, file))
        Hits(engine, [&](FeatureSearch& s) {
            return BfFindFirst(engine, file, &*extent, kGeoKeyRectangle, layer, true, s);
        });
    for (const int type : {kGeoKeyId, kGeoKeyName, kGeoKeyName2, kGeoKeyPhonetic})
        Hits(engine,
             [&](FeatureSearch& s) { return BfFindFirst(engine, file, "*", type, layer, true, true, s); });
    Hits(engine, [&](FeatureSearch& s) {
        return BfFindFirstLiteral(engine, file, "C001", kGeoKeyId, layer, true, s);
    });
    BfFindByKey(engine, file, kGeoKeyName, layer, 1, 0);
    BfFindByKey(engine, file, kGeoKeyPosition, layer, 1, 2);
    NdbIdKeyTable ids;
    BfReadIdKeys(engine, file, layer, ids);
}

void ReadSet(GeoFileEngine& engine, GeoFileHandle file)
{
    BfIndexStatus(engine, file);
    BfFileSetSize(engine, file);
    const int layers = BfSubLayerCount(engine, file);
    MapRect extent;
    for (int layer = 0; layer < layers && layer < 256; ++layer) {
        const LayerId id{static_cast<std::int16_t>(layer)};
        BfSubLayerExtent(engine, file, std::span<const LayerId>(&id, 1), extent);
        ReadLayer(engine, file, id);
    }
    ReadFeatures(engine, file);
    for (int slot = 0; slot < 10; ++slot) {
        std::vector<std::uint8_t> block;
        BfReadUserBlock(engine, file, slot, &block);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartMessages();
    Engine& e = TheEngine();
    e.gix = GixStartup();
    if (CdxStartup(e.stores) != 0 || NdbStartup(e.stores) != 0)
        std::abort();
    e.engine = BfStartup(*e.gix, e.stores);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GeoFileEngine& engine = *TheEngine().engine;
    const auto members = FuzzMembers(data, size, std::size(kMembers));
    for (std::size_t i = 0; i < members.size(); ++i)
        if (i == 0 || !members[i].empty())
            FuzzWriteFile(kMembers[i], members[i]);
    const std::string path = FuzzPath(kMembers[0]);
    GeoFileAttr attr;
    BfReadFileAttr(path, attr);
    const GeoFileHandle file = BfOpenFileSet(engine, kFileId, path, GeoOpenMode::ReadOnly);
    if (file.value >= 0) {
        ReadSet(engine, file);
        BfCloseFileSet(engine, file);
    }
    // Opened for writing, the set is checked further and its header is written back at the close.
    const GeoFileHandle writable = BfOpenFileSet(engine, kFileId, path, GeoOpenMode::ReadWrite);
    if (writable.value >= 0) {
        ReadFeatures(engine, writable);
        EditFeatures(engine, writable);
        BfCloseFileSet(engine, writable);
    }
    FuzzEndInput();
    FuzzClearDir();
    return 0;
}
