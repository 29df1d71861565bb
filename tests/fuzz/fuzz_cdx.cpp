// Compound-index (CDX) files, as the name index of a geographic set opens them: the open (tag
// directory, each tag's header), the layer table rebuilt from the tag names, and every way the
// program reads the tags: each tag walked whole, skips from both ends, the key searches of every
// key type (literal and wildcard), the ID key table, and the current keys.
//
// Input: the index file's bytes. The seeds in cases/cdx/ are the name indexes of the sample sets.
#include "bfnew/cdxaccess.h"
#include "bfnew/nameindex.h"
#include "fuzzsupport.h"
#include "qel/error.h"

#include <cstdlib>

namespace {

constexpr int kMaxHits = 50;

IndexStores& Stores()
{
    static IndexStores stores;
    return stores;
}

void WalkTags(IndexStores& db, NdbFile* file)
{
    int tags = 0;
    for (CdxTag* tag = CdxTagNext(db, file->index, nullptr); tag != nullptr && tags < 64;
         tag = CdxTagNext(db, file->index, tag), ++tags) {
        std::string name, expression, filter;
        CdxTagInfo(db, tag, &name, &expression, &filter);
        CdxForEachKey(db, tag, [](std::string_view, std::int32_t) {});
        CdxSkip(db, tag, 3, 1);
        std::string key;
        CdxCurrentKey(db, tag, &key);
        CdxSkip(db, tag, -2, 2);
        CdxCurrentKey(db, tag, &key);
    }
}

void Search(IndexStores& db, NdbFile* file, std::int16_t layer, std::int16_t type, std::string_view query,
            bool pattern)
{
    NameSearch search;
    std::int32_t hit = NdbSearchFirst(db, file, type, query, layer, pattern, search);
    for (int n = 0; hit >= 0 && n < kMaxHits; ++n)
        hit = NdbSearchNext(db, search);
}

void ReadLayer(IndexStores& db, NdbFile* file, std::int16_t layer)
{
    for (const std::uint16_t from : {kNdbSkipFromFirst, kNdbSkipFromLast})
        for (const std::uint16_t key : {kNdbName, kNdbName2, kNdbId, kNdbPhonetic}) {
            NdbSkip(db, file, layer, from == kNdbSkipFromFirst ? 2 : -2,
                    static_cast<std::uint16_t>(from | key));
            std::string current;
            NdbCurrentKey(db, file, layer, &current, key);
        }
    for (std::int16_t type = 1; type <= 4; ++type) {
        Search(db, file, layer, type, "A", false);
        Search(db, file, layer, type, "*a?", true);
    }
    CdxFindState find;
    for (std::int32_t hit = NdbKeyFindFirst(db, file, layer, "M", kNdbName | kNdbFindPrefix, find), n = 0;
         hit >= 0 && n < kMaxHits; ++n)
        hit = NdbKeyFindNext(db, find);
    NdbIdKeyTable ids;
    if (ids.Build(db, file, layer)) {
        const NdbIdKeyTable::Key queries[] = {NdbIdKeyTable::QueryKey("01"), NdbIdKeyTable::QueryKey("ZZ")};
        ids.FindAll(queries);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartMessages();
    if (CdxStartup(Stores()) != 0 || NdbStartup(Stores()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IndexStores& db = Stores();
    const std::string path = FuzzWriteFile("Fuzz.NDB", std::span<const std::uint8_t>(data, size));
    if (NdbFile* file = NdbOpen(db, path, 0)) {
        WalkTags(db, file);
        const std::vector<NdbLayerEntry> layers = file->layers;
        for (const NdbLayerEntry& entry : layers)
            ReadLayer(db, file, entry.layer);
        NdbClose(db, file);
    }
    FuzzEndInput();
    FuzzClearDir();
    return 0;
}
