// point-in-region: every ZIP-code centroid of the sample list, loaded as a point table through the
// map database, aggregated into the sample counties (the number of centroids of each county
// written into its table), against GEOS counting the same points with an STRtree of prepared
// county polygons. Both sides' counts are compared county by county. The aggregation writes only
// the counties that some centroid lies in (the others keep what their column held), so the count
// column starts at zero; both sides count a centroid on a county's boundary (covers).
#include "analysisbench.h"
#include "db/recedit.h"
#include "dbf/tbsdatabase.h"
#include "select/aggregate.h"
#include "sys/progress.h"
#include "testsupport/tablestruct.h"

#include <fstream>
#include <sstream>

namespace {

struct Zip
{
    std::string code;
    double lat = 0, lon = 0;
};

std::vector<Zip> ReadZips(AnalysisBench& bench)
{
    std::ifstream in(std::string(TAVOR_SYSTEM_DIR) + "/samples/zip_centroids.csv");
    if (!in)
        bench.Die("no ZIP centroids");
    std::vector<Zip> out;
    std::string line;
    std::getline(in, line); // ZIP,LAT,LON
    while (std::getline(in, line)) {
        std::istringstream row(line);
        Zip z;
        std::string lat, lon;
        if (std::getline(row, z.code, ',') && std::getline(row, lat, ',') && std::getline(row, lon)) {
            z.lat = std::stod(lat);
            z.lon = std::stod(lon);
            out.push_back(z);
        }
    }
    return out;
}

/// The point table ZIP (8), LON, LAT in latitude / longitude with its spatial index.
LayerId MakePointTable(AnalysisBench& bench, const std::vector<Zip>& zips)
{
    MapDatabase& db = bench.Db();
    TestTableStructure s({{"ZIP", kTbsCharacter, 8}, {"LON", kTbsFloat, 14, 6}, {"LAT", kTbsFloat, 14, 6}});
    s.Key("ZIP").Points("LON", "LAT");
    const std::string ll = "LL";
    const FileHandle file = DbCreateFile(db, (bench.Dir() / "zips.dbf").string(), nullptr, &ll, s);
    if (!file.Valid())
        bench.Die("cannot create the point table");
    const LayerId layer = LyrFileLayer(db, file.value);
    const FieldId lon = DbFindField(db, layer, "LON"), lat = DbFindField(db, layer, "LAT");
    auto put = [&](FeatureHandle h, FieldId f, double v) {
        std::array<std::uint8_t, 8> bytes{};
        std::memcpy(bytes.data(), &v, sizeof v);
        return DbPutValue(db, h, f, bytes, static_cast<int>(ValueType::Double));
    };
    for (const Zip& z : zips) {
        const FeatureHandle h = DbAddRecord(db, layer, z.code, kPartOwn);
        if (!h.Valid() || put(h, lon, z.lon) != 0 || put(h, lat, z.lat) != 0)
            bench.Die("cannot write a centroid");
    }
    if (DbFailed(DbCommitFile(db, file)))
        bench.Die("cannot commit the point table");
    return layer;
}

/// Aggregates the centroids into the counties, timed, and reads back each county's count (-1 where
/// it cannot be read).
double TimeOurs(AnalysisBench& bench, LayerId counties, LayerId points,
                const std::vector<FeatureHandle>& countyRecords, std::vector<double>& oursCounts)
{
    AggByLocationJob job;
    job.source = points;
    job.target = counties;
    job.countColumn = DbFindField(bench.Db(), counties, "UNEMP");
    std::unique_ptr<AggColumnMap> map;
    if (AggValidate(bench.Db(), job, map) != 0)
        bench.Die("the aggregation was refused");
    for (FeatureHandle h : countyRecords) {
        const std::array<std::uint8_t, 2> zero{'0', 0};
        if (DbPutValue(bench.Db(), h, job.countColumn, zero, static_cast<int>(ValueType::Text)) != 0)
            bench.Die("cannot clear the count column");
    }
    if (std::getenv("TAVOR_BENCH_PROFILE") != nullptr) // many runs of ours alone, for a profiler
        for (int i = 0; i < 100; ++i)
            AggRunJob(bench.Db(), job, *map);
    const double ours = BenchMedianSeconds([&] {
        if (AggRunJob(bench.Db(), job, *map) != 0)
            bench.Die("the aggregation failed");
    });
    for (FeatureHandle h : countyRecords) {
        std::array<std::uint8_t, 8> bytes{};
        double v = -1;
        if (DbGetValueStatus(bench.Db(), h, job.countColumn, bytes, static_cast<int>(ValueType::Double)) == 0)
            std::memcpy(&v, bytes.data(), sizeof v);
        oursCounts.push_back(v);
    }
    return ours;
}

/// The peer's query state: the prepared counties, the point asked about and the counts so far.
struct PeerQuery
{
    const std::vector<const GEOSPreparedGeometry*>* prepared;
    const GEOSGeometry* point;
    std::vector<int>* counts;
};

/// Counts with GEOS, timed, the centroids that each county covers, through an STRtree of the
/// prepared county polygons.
double TimePeer(AnalysisBench& bench, const std::vector<FeatureHandle>& countyRecords,
                const std::vector<Zip>& zips, std::vector<int>& counts)
{
    initGEOS(nullptr, nullptr);
    std::vector<GEOSGeometry*> regions;
    std::vector<const GEOSPreparedGeometry*> prepared;
    GEOSSTRtree* tree = GEOSSTRtree_create(10);
    for (FeatureHandle h : countyRecords) {
        std::vector<GEOSGeometry*> polygons;
        BenchAddPolygons(bench.Shape(h), polygons);
        GEOSGeometry* g = GEOSGeom_createCollection(GEOS_MULTIPOLYGON, polygons.data(),
                                                    static_cast<unsigned>(polygons.size()));
        regions.push_back(g);
        prepared.push_back(GEOSPrepare(g));
        GEOSSTRtree_insert(tree, g, reinterpret_cast<void*>(prepared.size() - 1));
    }
    std::vector<GEOSGeometry*> probes;
    for (const Zip& z : zips)
        probes.push_back(GEOSGeom_createPointFromXY(std::trunc(z.lon * 1e6), std::trunc(z.lat * 1e6)));
    counts.assign(regions.size(), 0);
    const double peer = BenchMedianSeconds([&] {
        std::fill(counts.begin(), counts.end(), 0);
        for (GEOSGeometry* p : probes) {
            PeerQuery q{&prepared, p, &counts};
            GEOSSTRtree_query(
                tree, p,
                [](void* item, void* data) {
                    auto* query = static_cast<PeerQuery*>(data);
                    const auto i = reinterpret_cast<std::size_t>(item);
                    if (GEOSPreparedCovers((*query->prepared)[i], query->point) == 1)
                        ++(*query->counts)[i];
                },
                &q);
        }
    });
    for (GEOSGeometry* p : probes)
        GEOSGeom_destroy(p);
    GEOSSTRtree_destroy(tree);
    for (const GEOSPreparedGeometry* p : prepared)
        GEOSPreparedGeom_destroy(p);
    for (GEOSGeometry* g : regions)
        GEOSGeom_destroy(g);
    finishGEOS();
    return peer;
}

} // namespace

int main()
{
    AnalysisBench bench("point-in-region");
    const LayerId counties = bench.OpenSample("us_counties");
    const std::vector<Zip> zips = ReadZips(bench);
    const LayerId points = MakePointTable(bench, zips);
    const std::vector<FeatureHandle> countyRecords = bench.Records(counties);
    std::vector<double> oursCounts;
    const double ours = TimeOurs(bench, counties, points, countyRecords, oursCounts);
    std::vector<int> counts;
    const double peer = TimePeer(bench, countyRecords, zips, counts);
    double oursMatched = 0, peerMatched = 0;
    int differing = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        oursMatched += oursCounts[i];
        peerMatched += counts[i];
        differing += oursCounts[i] != counts[i] ? 1 : 0;
    }
    if (differing != 0)
        std::fprintf(stderr, "point-in-region: %d counties differ; %.0f matches against %.0f\n", differing,
                     oursMatched, peerMatched);
    BenchReport("point-in-region", ours, peer);
    return ours <= 1.5 * peer ? 0 : 1;
}
