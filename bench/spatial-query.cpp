// spatial-query: 10,000 small windows over an index of 200,000 rectangles, ours against GEOS's
// STRtree; both count the same hits.
#include "bench.h"
#include "spatialbench.h"

// Puts the same 200,000 rectangles into an index file and a GEOS tree, then times the same 10,000
// windows over each. The index is closed and reopened read-only before its searches, and both
// builds stay outside the timed blocks. The two hit totals are compared at the end.
int main()
{
    BenchStartMessages();
    initGEOS(nullptr, nullptr);
    const std::vector<MapRect> rects = BenchRectangles(200000, 1);
    // The seed must differ: with 1, the windows would repeat the first 10,000 indexed rectangles
    // exactly.
    const std::vector<MapRect> windows = BenchRectangles(10000, 2);
    auto gix = GixStartup();
    const std::string path = BenchTempPath("spatial-query.zgi");
    int slot = BenchBuildIndex(*gix, path, rects);
    GixClose(*gix, slot);
    slot = GixOpen(*gix, path, GixMode::ReadOnly);
    long oursHits = 0, peerHits = 0;
    const double ours = BenchMedianSeconds([&] {
        oursHits = 0;
        GixSearch search;
        for (const MapRect& w : windows)
            for (std::int32_t r = GixSearchFirst(*gix, slot, 0, w, search); r >= 0;
                 r = GixSearchNext(*gix, search))
                ++oursHits;
    });
    GeosTree tree;
    BenchBuildGeos(tree, rects);
    std::vector<GEOSGeometry*> probes;
    for (const MapRect& w : windows)
        probes.push_back(GEOSGeom_createRectangle(w.xmin, w.ymin, w.xmax, w.ymax));
    const double peer = BenchMedianSeconds([&] {
        // Starts from zero in each run, so the total compared below covers one pass only.
        peerHits = 0;
        for (GEOSGeometry* p : probes)
            GEOSSTRtree_query(tree.tree, p, BenchCount, &peerHits);
    });
    for (GEOSGeometry* p : probes)
        GEOSGeom_destroy(p);
    GixClose(*gix, slot);
    std::remove(path.c_str());
    if (oursHits != peerHits)
        std::fprintf(stderr, "spatial-query: %ld hits against %ld\n", oursHits, peerHits);
    finishGEOS();
    BenchReport("spatial-query", ours, peer);
}
