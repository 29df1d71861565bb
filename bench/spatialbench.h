// Shared inputs of the spatial-index benchmarks: random small rectangles and their GEOS peers.
#pragma once

#include "bfnew/gixtree.h"
#include "qel/error.h"
#include "qel/message.h"

#include <cstdio>
#include <filesystem>
#include <geos_c.h>
#include <random>
#include <string>
#include <vector>

// Makes repeatable rectangles from a seed and loads them into an index file or a GEOS tree, so
// both sides hold the same data. The index builder pulls the rectangles through a callback, while
// the tree is filled by inserts and then queried once.
inline std::vector<MapRect> BenchRectangles(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<MapRect> rects(n);
    for (MapRect& r : rects) {
        const int x = static_cast<int>(rng() % 10000000), y = static_cast<int>(rng() % 10000000);
        // Sides run from 1 to 5000: a remainder of 0 gives 1 and 4999 gives 5000, so no rectangle
        // is empty.
        r = {x, y, x + static_cast<int>(rng() % 5000) + 1, y + static_cast<int>(rng() % 5000) + 1};
    }
    return rects;
}

inline std::string BenchTempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid())))
        .string();
}

/// Builds our index file of the rectangles in layer 0; the slot.
inline int BenchBuildIndex(GixContext& gix, const std::string& path, const std::vector<MapRect>& rects)
{
    std::vector<std::int32_t> counts(1, static_cast<std::int32_t>(rects.size()));
    std::size_t next = 0;
    return GixBuild(gix, path, 1, counts,
                    [&](MapRect& rect, std::int16_t& layer, std::int16_t& kind) -> std::int32_t {
                        // Each call hands out one rectangle and returns its position as the record
                        // number, from 0; the end value follows the last one.
                        if (next == rects.size())
                            return kGixSearchEnd;
                        rect = rects[next];
                        layer = 0;
                        kind = 0;
                        return static_cast<std::int32_t>(next++);
                    });
}

struct GeosTree
{
    GEOSSTRtree* tree = nullptr;
    std::vector<GEOSGeometry*> boxes;
    ~GeosTree()
    {
        // The tree goes first because it still points to the boxes, which it does not own.
        if (tree != nullptr)
            GEOSSTRtree_destroy(tree);
        for (GEOSGeometry* g : boxes)
            GEOSGeom_destroy(g);
    }
};

inline void BenchCount(void*, void* data)
{
    ++*static_cast<long*>(data);
}

/// Fills a GEOS STRtree with the rectangles and makes it build by one query.
inline void BenchBuildGeos(GeosTree& t, const std::vector<MapRect>& rects)
{
    t.tree = GEOSSTRtree_create(10);
    t.boxes.reserve(rects.size());
    for (const MapRect& r : rects) {
        GEOSGeometry* g = GEOSGeom_createRectangle(r.xmin, r.ymin, r.xmax, r.ymax);
        t.boxes.push_back(g);
        GEOSSTRtree_insert(t.tree, g, g);
    }
    // GEOS packs the tree at its first query; without this one, that work would fall into the
    // caller's first search.
    GEOSGeometry* probe = GEOSGeom_createRectangle(0, 0, 1, 1);
    long n = 0;
    GEOSSTRtree_query(t.tree, probe, BenchCount, &n);
    GEOSGeom_destroy(probe);
}

inline void BenchStartMessages()
{
    ErrSetSilent(ErrSilence::Silent);
    MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
}
