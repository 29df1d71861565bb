// spatial-build: our geosort writing an index file of 200,000 rectangles against building GEOS's
// STRtree of the same rectangles.
#include "bench.h"
#include "spatialbench.h"

int main()
{
    BenchStartMessages();
    initGEOS(nullptr, nullptr);
    const std::vector<MapRect> rects = BenchRectangles(200000, 1);
    auto gix = GixStartup();
    const std::string path = BenchTempPath("spatial-build.zgi");
    const double ours = BenchMedianSeconds([&] {
        const int slot = BenchBuildIndex(*gix, path, rects);
        if (slot < 0 || GixClose(*gix, slot) != 0)
            std::abort();
    });
    std::remove(path.c_str());
    const double peer = BenchMedianSeconds([&] {
        GeosTree tree;
        BenchBuildGeos(tree, rects);
    });
    finishGEOS();
    BenchReport("spatial-build", ours, peer);
}
