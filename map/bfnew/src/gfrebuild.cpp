// The rebuild of a set's spatial index from its record file by the geosort.
#include "gfinternal.h"
#include "qel/error.h"

#include <cstdio>

namespace {

constexpr int kRebuildSpatial = 1;

int RebuildSpatial(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c)
{
    std::vector<std::int32_t> counts(kGixSetLayers, 0);
    std::int64_t total = 0;
    for (int i = 0; i < set.subLayerCount; ++i) {
        counts[i] = set.dir[i].records - set.dir[i].deleted;
        total += set.dir[i].records;
    }
    if (set.spatial >= 0)
        GixClose(*engine.gix, set.spatial);
    set.spatial = -1;
    total = std::min<std::int64_t>(total, set.header.recordCount);
    std::int32_t next = 0;
    const GixFeatureSource source = [&](MapRect& rect, std::int16_t& layer,
                                        std::int16_t& kind) -> std::int32_t {
        while (next < total) {
            const std::int32_t r = next++;
            if (gfe::MakeCurrent(engine, set, c, r) < 0 || !gfe::ReadFixed(set, c)) {
                ErrSet(ErrorCode{0});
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
    set.indexStale = true;
    int result = 0;
    if ((what & kRebuildSpatial) != 0 || set.spatial < 0 || set.indexStale)
        result = RebuildSpatial(engine, set, *c);
    if (result >= 0) {
        set.indexStale = false;
        if (!gfe::WriteKind(set.main, static_cast<std::uint16_t>(GeoKindWord::MainClean)))
            result = -1;
        set.written = true;
    }
    set.keepIndexes = true;
    return result;
}
