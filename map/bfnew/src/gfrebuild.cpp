// The rebuild of a set's indexes from its record file: the spatial index by the geosort, the name
// index by collecting every feature's keys into key buckets and filling all tags from them.
//
// While a rebuild runs, the main kind word says the indexes are not current, so an interrupted
// rebuild leaves the set opening without indexes until the next rebuild succeeds.
#include "bfnew/phonetic.h"
#include "gfinternal.h"
#include "messages/bfnew.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"

#include <cstdio>

namespace {

constexpr int kRebuildSpatial = 1;
constexpr int kRebuildNames = 2;
constexpr int kNameIndexNotMade = -18;
constexpr int kBucketsPerLayer = 4;
constexpr int kBucketId = 0, kBucketName = 1, kBucketName2 = 2, kBucketPhonetic = 3;

/// Runs a worker under the progress dialog when the framework runs, else directly.
std::int32_t RunWithProgress(std::uint16_t text, std::int32_t total,
                             const std::function<std::int32_t()>& work)
{
    if (!FrameworkStarted())
        return work();
    return ProgRunTitled(MsgText(MessageNumber{text}), total, ProgFlags::Bar,
                         [&] { return RunResult{work()}; })
        .value;
}

/// Closes an index that the rebuild replaces whole. A failure to write or close it loses nothing,
/// so it is not the rebuild's and leaves no error behind.
void CloseReplaced(const std::function<bool()>& close)
{
    const bool hadError = ErrCodeFull().IsError();
    if (!close() && !hadError)
        ErrSet(kErrNone);
}

int RebuildSpatial(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c)
{
    std::vector<std::int32_t> counts(kGixSetLayers, 0);
    std::int64_t total = 0;
    for (int i = 0; i < set.subLayerCount; ++i) {
        counts[i] = set.dir[i].records - set.dir[i].deleted;
        total += set.dir[i].records;
    }
    if (set.spatial >= 0)
        CloseReplaced([&] { return GixClose(*engine.gix, set.spatial) >= 0; });
    set.spatial = -1;
    total = std::min<std::int64_t>(total, set.header.recordCount);
    std::int32_t next = 0;
    const GixFeatureSource source = [&](MapRect& rect, std::int16_t& layer,
                                        std::int16_t& kind) -> std::int32_t {
        while (next < total) {
            const std::int32_t r = next++;
            if (gfe::MakeCurrent(engine, set, c, r) < 0 || !gfe::ReadFixed(set, c)) {
                ErrSet(kErrNone);
                return kGixSearchEnd;
            }
            if (c.stored.Deleted())
                continue;
            rect = c.stored.Extent();
            layer = c.stored.SubLayer();
            kind = static_cast<std::int16_t>(c.stored.Kind());
            return r;
        }
        return kGixSearchEnd;
    };
    const int slot = GixBuild(*engine.gix, set.spatialPath, kGixSetLayers, counts, source);
    if (slot < 0)
        return slot;
    if (set.mode != GeoOpenMode::ReadWrite) {
        GixClose(*engine.gix, slot);
        set.spatial = GixOpen(*engine.gix, set.spatialPath, GixMode::ReadOnly);
        return set.spatial;
    }
    set.spatial = slot;
    return slot;
}

/// Puts one record of a bucket: the record number, little-endian, then the key text.
bool PutKey(IndexStores& db, KeyBucketFile* buckets, int bucket, std::uint32_t number, const std::string& key)
{
    std::string record(4, '\0');
    for (int i = 0; i < 4; ++i)
        record[static_cast<std::size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
    record += key;
    return KbfPut(db, buckets, static_cast<std::uint16_t>(bucket), record) == 0;
}

/// Collects the keys of every feature that is not deleted into the buckets of its sub-layer; the
/// number of keys put, or -1.
std::int32_t CollectKeys(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, KeyBucketFile* buckets)
{
    IndexStores& db = *engine.stores;
    std::int32_t put = 0;
    const auto put1 = [&](int bucket, std::uint32_t number, const std::string& key) {
        if (!PutKey(db, buckets, bucket, number, key))
            return false;
        ++put;
        return true;
    };
    const auto records = static_cast<std::int32_t>(set.header.recordCount);
    for (std::int32_t r = 0; r < records; ++r) {
        if (gfe::MakeCurrent(engine, set, c, r) < 0 || !gfe::ReadFixed(set, c))
            return -1;
        if (c.stored.Deleted())
            continue;
        if (!gfe::ReadInfo(set, c))
            return -1;
        const int base = c.stored.SubLayer() * kBucketsPerLayer;
        const auto number = static_cast<std::uint32_t>(r);
        std::string key;
        gfe::MakeNameKey(c.stored, kGeoKeyId, key);
        if (!put1(base + kBucketId, number, key))
            return -1;
        gfe::MakeNameKey(c.stored, kGeoKeyName, key);
        if (!put1(base + kBucketName, number, key))
            return -1;
        if (gfe::MakeNameKey(c.stored, kGeoKeyName2, key) && !put1(base + kBucketName2, number, key))
            return -1;
        if (set.dir[c.stored.SubLayer()].type == static_cast<std::uint8_t>(LayerType::Line)) {
            if (gfe::MakeNameKey(c.stored, kGeoKeyPhonetic, key) &&
                !put1(base + kBucketPhonetic, number, key))
                return -1;
            if (gfe::MakeNameKey(c.stored, kGeoKeyPhonetic2, key) &&
                !put1(base + kBucketPhonetic, number | kGeoSecondNameBit, key))
                return -1;
        }
        ProgUpdate(r + 1);
    }
    return put;
}

/// Makes a new name index with the tags of every sub-layer and fills it; 0, or negative. The set
/// is open for writing (the rebuild asks for its cursor so), and the index stays open so.
int RebuildNames(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c)
{
    IndexStores& db = *engine.stores;
    if (set.names != nullptr)
        CloseReplaced([&] { return NdbClose(db, set.names) == 0; });
    set.names = NdbCreate(db, set.namePath);
    set.namesStamp = ++engine.nameIndexOpens;
    if (set.names == nullptr) {
        std::remove(set.namePath.c_str());
        return kNameIndexNotMade;
    }
    int last = -1;
    bool ok = true;
    for (int i = 0; i < set.subLayerCount && ok; ++i) {
        if (set.dir[i].name.empty())
            continue;
        last = i;
        ok = NdbAddLayer(db, set.names, static_cast<std::int16_t>(i),
                         gfe::NameKeyBits(static_cast<LayerType>(set.dir[i].type))) == 0;
    }
    if (ok && last >= 0) {
        KeyBucketFile* buckets = KbfCreate(db, static_cast<std::uint16_t>((last + 1) * kBucketsPerLayer));
        ok = buckets != nullptr;
        std::int32_t keys = -1;
        if (ok)
            keys = RunWithProgress(kMsgRebuildNameCollect.value,
                                   static_cast<std::int32_t>(set.header.recordCount),
                                   [&] { return CollectKeys(engine, set, c, buckets); });
        ok = ok && keys >= 0;
        if (ok) {
            buckets->fed = 0;
            const CdxFeedProc feed = NEXTIXKEY;
            ok = RunWithProgress(kMsgRebuildNameFill.value, keys,
                                 [&] { return NdbRefillWorker(db, set.names, feed, buckets); }) == 0;
        }
        if (buckets != nullptr)
            KbfClose(db, buckets);
    }
    if (!ok) {
        NdbClose(db, set.names);
        set.names = nullptr;
        return -1;
    }
    return 0;
}

} // namespace

int BfRebuildIndexes(GeoFileEngine& engine, GeoFileHandle file, int what)
{
    if (what == 0)
        return 0;
    if (BfFlushFileSet(engine, file) < 0)
        return -2;
    FeatureCursor* c = gfe::SetCursor(engine, file, GeoOpenMode::ReadWrite);
    if (c == nullptr)
        return -2;
    GeoFileSet& set = *c->set;
    if (!gfe::WriteKind(set.main, static_cast<std::uint16_t>(GeoKindWord::MainStale)))
        return -1;
    // Indexes not current are rebuilt whatever was asked: an open one may miss changes.
    if (set.spatial < 0 || set.indexStale)
        what |= kRebuildSpatial;
    if (set.names == nullptr || set.indexStale)
        what |= kRebuildNames;
    set.indexStale = true;
    int result = 0;
    if ((what & kRebuildSpatial) != 0)
        result = RebuildSpatial(engine, set, *c);
    if (result >= 0 && (what & kRebuildNames) != 0)
        result = RebuildNames(engine, set, *c);
    if (result >= 0) {
        set.indexStale = false;
        if (!gfe::WriteKind(set.main, static_cast<std::uint16_t>(GeoKindWord::MainClean)))
            result = -1;
        set.written = true;
    }
    set.keepIndexes = true;
    return result;
}
