// A point table filled row by row, as a geocoding run or a script fills it: the sample's ZIP-code
// centroids in ZIP order grow its spatial index deeper than a search can follow, yet every walk by
// area and every redraw finds each point once (the rows are read until the commit makes the index
// anew), and a table closed before its commit leaves a whole index behind. Counted against the
// centroids themselves.
#include "bfnew/gixtree.h"
#include "db/drivers.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/tablepoint.h"
#include "db/walkkey.h"
#include "dbf/structure.h"
#include "geometry/mapgeom.h"
#include "mapfixture.h"
#include "testsupport/tablestruct.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace {

struct Centroid
{
    std::string zip;
    MapPoint at;
};

/// The sample's centroids in the order of the list (ascending ZIP codes).
std::vector<Centroid> ReadCentroids()
{
    std::ifstream in(std::string(TAVOR_SYSTEM_DIR) + "/samples/zip_centroids.csv");
    std::vector<Centroid> out;
    std::string line;
    std::getline(in, line); // ZIP,LAT,LON
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string zip, lat, lon;
        if (std::getline(row, zip, ',') && std::getline(row, lat, ',') && std::getline(row, lon))
            out.push_back({zip,
                           {static_cast<std::int32_t>(std::llround(std::stod(lon) * 1e6)),
                            static_cast<std::int32_t>(std::llround(std::stod(lat) * 1e6))}});
    }
    return out;
}

class PointIndexTest : public MapTest
{
protected:
    /// A committed, empty point table ZIP, LON, LAT in latitude / longitude.
    FileHandle MakeTable()
    {
        TestTableStructure s(
            {{"ZIP", kTbsCharacter, 8}, {"LON", kTbsFloat, 14, 6}, {"LAT", kTbsFloat, 14, 6}});
        s.Key("ZIP").Points("LON", "LAT");
        const std::string ll = "LL";
        const FileHandle f = DbCreateFile(*db_, (dir_ / "zips.dbf").string(), nullptr, &ll, s);
        EXPECT_TRUE(f.Valid()) << ErrCodeFull().value;
        EXPECT_EQ(DbCommitFile(*db_, f), DbResult::Ok);
        return f;
    }

    /// Adds the rows one at a time, each written column by column.
    void Fill(LayerId layer, const std::vector<Centroid>& rows)
    {
        const FieldId lon = DbFindField(*db_, layer, "LON"), lat = DbFindField(*db_, layer, "LAT");
        auto put = [&](FeatureHandle h, FieldId f, double v) {
            std::array<std::uint8_t, 8> bytes{};
            std::memcpy(bytes.data(), &v, sizeof v);
            return DbPutValue(*db_, h, f, bytes, static_cast<int>(ValueType::Double));
        };
        for (const Centroid& c : rows) {
            const FeatureHandle h = DbAddRecord(*db_, layer, c.zip, kPartOwn);
            ASSERT_TRUE(h.Valid()) << c.zip;
            ASSERT_EQ(put(h, lon, c.at.x / 1e6), 0);
            ASSERT_EQ(put(h, lat, c.at.y / 1e6), 0);
        }
    }

    static std::int32_t Brute(const std::vector<Centroid>& rows, const MapRect& r)
    {
        return static_cast<std::int32_t>(std::count_if(
            rows.begin(), rows.end(), [&](const Centroid& c) { return CrdPointInRect(c.at, r); }));
    }

    /// The features the map's area walk visits, each once and with its point inside the area;
    /// -1 when the walk fails.
    std::int32_t MapWalked(LayerId layer, const MapRect& area)
    {
        std::set<std::int32_t> seen;
        bool outside = false;
        const int r = MapWalkLayerArea(*db_, layer, area, [&](FeatureHandle h, const MapRect& at) {
            outside = outside || !CrdPointInRect({at.xmin, at.ymin}, area);
            return seen.insert(h.value).second ? 0 : 1;
        });
        EXPECT_FALSE(outside);
        return r == 0 ? static_cast<std::int32_t>(seen.size()) : -1;
    }

    /// The records the database's own rectangle walk finds; -1 when it fails.
    std::int32_t KeyWalked(LayerId layer, const MapRect& area)
    {
        RecordIterator it;
        const LayerId layers[] = {layer};
        std::set<std::int32_t> seen;
        FeatureHandle h = DbWalkByKey(*db_, WalkKey::Area(area), IndexId{kIdxSlotSpatial}, 0, layers,
                                      RecordSetHandle{}, it);
        for (; h.Valid(); h = DbNextRecord(*db_, it))
            seen.insert(h.value);
        return h.value == kWalkEnd ? static_cast<std::int32_t>(seen.size()) : -1;
    }

    /// Every point once, in the whole plane, in the box of a third of the rows and at one point.
    void ExpectAllFound(LayerId layer, const std::vector<Centroid>& rows)
    {
        MapRect third = kEmptyRect;
        for (std::size_t i = rows.size() / 3; i < 2 * rows.size() / 3; ++i)
            CrdRectUnion(third, {rows[i].at.x, rows[i].at.y, rows[i].at.x, rows[i].at.y});
        const MapPoint one = rows[rows.size() / 2].at;
        const MapRect areas[] = {
            {kCoordMin, kCoordMin, kCoordMax, kCoordMax}, third, {one.x, one.y, one.x, one.y}};
        for (const MapRect& area : areas) {
            SCOPED_TRACE(area.xmin);
            const std::int32_t expected = Brute(rows, area);
            EXPECT_GT(expected, 0);
            EXPECT_EQ(MapWalked(layer, area), expected);
            EXPECT_EQ(KeyWalked(layer, area), expected);
        }
    }

    /// Redraws the page; the rows marked drawn, which are those inside the map's world window.
    std::int32_t Drawn(LayerId layer, const std::vector<Centroid>& rows)
    {
        EXPECT_GE(RedrawAll(), 0);
        EXPECT_EQ(FlgCountLayer(*db_, layer, DrawnFlag, DrawnFlag),
                  Brute(rows, SGrafGetWorldWindow(kElemMap)));
        return FlgCountLayer(*db_, layer, DrawnFlag, DrawnFlag);
    }

    FileSlot& Slot(FileHandle f) { return *DbFileSlotGet(*db_, f); }
};

/// Counts the records of an index file by a search of its whole layer, in an engine of its own.
std::int32_t CountOnDisk(const std::string& path)
{
    const auto gix = GixStartup();
    const int slot = GixOpen(*gix, path, GixMode::ReadOnly);
    if (slot < 0)
        return slot;
    GixSearch search;
    std::int32_t found = 0;
    std::int32_t r = GixSearchFirst(*gix, slot, 0, {kCoordMin, kCoordMin, kCoordMax, kCoordMax}, search);
    for (; r >= 0; r = GixSearchNext(*gix, search))
        ++found;
    GixShutdown(*gix);
    return r == kGixSearchEnd ? found : r;
}

} // namespace

TEST_F(PointIndexTest, ATableFilledInZipOrderIsWalkedAndDrawnWholeBeforeAndAfterItsCommit)
{
    const std::vector<Centroid> rows = ReadCentroids();
    ASSERT_GT(rows.size(), 30'000u);
    const FileHandle f = MakeTable();
    ASSERT_TRUE(f.Valid());
    const LayerId zips = LyrFileLayer(*db_, f.value);
    ASSERT_NO_FATAL_FAILURE(Fill(zips, rows));
    EXPECT_FALSE(RecPointIndexSearchable(*db_, Slot(f))) << "rows in ZIP order make the index too deep";
    ExpectAllFound(zips, rows);
    const std::int32_t drawn = Drawn(zips, rows);
    EXPECT_GT(drawn, 30'000);

    ASSERT_EQ(DbCommitFile(*db_, f), DbResult::Ok);
    EXPECT_TRUE(RecPointIndexSearchable(*db_, Slot(f))) << "the commit made the index anew";
    ExpectAllFound(zips, rows);
    EXPECT_EQ(Drawn(zips, rows), drawn);
}

TEST_F(PointIndexTest, ATableClosedBeforeItsCommitLeavesAWholeIndex)
{
    // Falling pairs: each point below and left of the ones before, its twin just beside it.
    std::vector<Centroid> rows;
    for (std::int32_t i = 0; i < 600; ++i) {
        const std::int32_t v = -(i / 2) * 20'000 + (i % 2) * 10'000;
        rows.push_back({"P" + std::to_string(i), {-80'000'000 + v, 40'000'000 + v}});
    }
    const FileHandle f = MakeTable();
    ASSERT_TRUE(f.Valid());
    const LayerId layer = LyrFileLayer(*db_, f.value);
    ASSERT_NO_FATAL_FAILURE(Fill(layer, rows));
    ASSERT_FALSE(RecPointIndexSearchable(*db_, Slot(f)));
    ExpectAllFound(layer, rows);
    const std::string index = DrvTableIndexPath(Slot(f), kIdxSlotSpatial);
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    EXPECT_EQ(CountOnDisk(index), static_cast<std::int32_t>(rows.size()));
}
