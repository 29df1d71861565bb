// dissolve: the sample counties merged into one region per state, our pairwise union of each
// state's counties against GEOS's unary union of the same polygons. The shapes are read from the
// map database before either is timed; both answers' areas are compared.
#include "analysisbench.h"
#include "geometry/overlay.h"

#include <map>

int main()
{
    AnalysisBench bench("dissolve");
    const LayerId counties = bench.OpenSample("us_counties");
    std::map<std::string, std::vector<ShapeList>> byState;
    const FieldId state = DbFindField(bench.Db(), counties, "STATE");
    for (FeatureHandle h : bench.Records(counties))
        byState[bench.Text(h, state)].push_back(bench.Shape(h));

    initGEOS(nullptr, nullptr);
    std::vector<GEOSGeometry*> collections;
    for (const auto& [name, shapes] : byState) {
        std::vector<GEOSGeometry*> polygons;
        for (const ShapeList& s : shapes)
            BenchAddPolygons(s, polygons);
        collections.push_back(GEOSGeom_createCollection(GEOS_MULTIPOLYGON, polygons.data(),
                                                        static_cast<unsigned>(polygons.size())));
    }

    double oursArea = 0, peerArea = 0;
    const double ours = BenchMedianSeconds([&] {
        oursArea = 0;
        for (const auto& [name, shapes] : byState) {
            ShapeList united;
            if (CrdUnionRegions(shapes, united) != 0) {
                std::fprintf(stderr, "dissolve: %s (%zu counties)\n", name.c_str(), shapes.size());
                bench.Die("a union failed");
            }
            oursArea += BenchArea(united);
        }
    });
    const double peer = BenchMedianSeconds([&] {
        peerArea = 0;
        for (GEOSGeometry* c : collections) {
            GEOSGeometry* u = GEOSUnaryUnion(c);
            if (u == nullptr)
                bench.Die("GEOS could not unite a state");
            double a = 0;
            GEOSArea(u, &a);
            peerArea += a;
            GEOSGeom_destroy(u);
        }
    });
    for (GEOSGeometry* c : collections)
        GEOSGeom_destroy(c);
    finishGEOS();
    if (std::fabs(oursArea - peerArea) > peerArea * 1e-6)
        std::fprintf(stderr, "dissolve: area %.0f against %.0f\n", oursArea, peerArea);
    BenchReport("dissolve", ours, peer);
    return ours <= peer ? 0 : 1;
}
