// Re-projecting point tables through the real map database, table layer and coordinate kit: there
// and back within the tolerance with deleted rows converted and blank points left, a point too
// wide for its columns refused with the table as it was, the conversion a commit makes once it is
// installed, and the point index that the conversion rebuilds.
#include "bfnew/gixtree.h"
#include "db/indexes.h"
#include "db/tablepoint.h"
#include "fileops/reproject.h"
#include "lyrnew/store.h"
#include "tablefixture.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kTolerance = 20; // millionths of a degree
// 87 W, 41 N in millionths of a degree. 87 W is the central meridian of UTM zone 16, so the point
// converts to an easting of 500000 and a northing of about 4.54 million metres.
const MapPoint kPlace{-87000000, 41000000};

// Builds small tables whose points live in two text columns. A stored number times the slot's
// coordScale gives the integer coordinate, so the same columns can hold degrees or metres as long
// as the scale follows the system.
class ReprojectTable : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        CoordSysDef def;
        ASSERT_EQ(CrdParseName("LL", def), 0);
        ASSERT_EQ(CrdSetupProjection(def, ll_), 0);
        ASSERT_EQ(CrdParseName("UTM16N", def), 0);
        ASSERT_EQ(CrdSetupProjection(def, utm_), 0);
    }

    /// A point table in the system with LON and LAT columns of the width and decimals.
    FileHandle Sites(const std::string& system, int width, int decimals)
    {
        // The width decides which values fit. With 6 decimals "-87.000000" takes 10 characters,
        // but a northing such as "4538000.000000" takes 14, so the tests that store metres use 16.
        const TbsHandle s =
            Structure({{"ID", 9, 8, 0}, {"LON", 6, width, decimals}, {"LAT", 6, width, decimals}}, "ID", 3,
                      "LON", "LAT");
        return CreateTable("sites.dbf", s, &system);
    }

    // Rows count from 0. The table must first be moved to the row, because the point is read from
    // the current row of the slot. A result of 1 stands for a row with a point and 0 for a blank
    // one.
    MapPoint PointOf(FileHandle f, std::int32_t row, int expectedResult = 1)
    {
        bool out = false;
        EXPECT_EQ(DbfGoto(Table(f), row, out), row);
        const TablePoint at = RecReadTablePoint(*DbFileSlotGet(*db_, f));
        EXPECT_EQ(at.result, expectedResult) << row;
        return at.point;
    }

    std::string System(FileHandle f) { return DbFileSlotGet(*db_, f)->desc.coordSysName; }

    ProjectionObject ll_;
    ProjectionObject utm_;
};

TEST_F(ReprojectTable, ToUtmAndBackWithinToleranceDeletedRowsIncluded)
{
    const FileHandle f = Sites("LL", 16, 6);
    ASSERT_TRUE(f.Valid());
    AddRow(f, {"P", "-87.000000", "41.000000"});
    AddRow(f, {"Q", "", ""});
    AddRow(f, {"R", "-86.000000", "40.000000"});
    // Row 2 is R, the third one added; Q, the blank one, is row 1.
    MarkDeleted(f, 2);
    // Degrees are scaled to millionths: "-87.000000" becomes -87000000.
    EXPECT_EQ(DbFileSlotGet(*db_, f)->coordScale, 1e6);

    ASSERT_EQ(SdbReprojectFile(*db_, f, "UTM16N", kReprojectSetMap, {}), DbResult::Ok) << ErrCodeFull().value;
    EXPECT_EQ(System(f), "UTM16N");
    EXPECT_EQ(DbFileSlotGet(*db_, f)->coordScale, 1.0) << "metres are not scaled";
    MapPoint metres;
    // The reference is converted directly, without the table; the stored value may differ from it
    // by one metre of rounding.
    ASSERT_EQ(CrdConvertPoint(ll_, kPlace, utm_, metres), 1);
    const MapPoint p = PointOf(f, 0);
    EXPECT_LE(std::abs(p.x - metres.x), 1);
    EXPECT_LE(std::abs(p.y - metres.y), 1);
    // The blank row must still read as blank. If it had been converted as 0, 0, it would now carry
    // a point.
    PointOf(f, 1, 0);
    // An unconverted longitude would read as -86 at scale 1, far below the limit, whereas 86 W
    // lies east of the central meridian and so beyond 500000.
    EXPECT_GT(PointOf(f, 2).x, 100000) << "the deleted row is in metres too";

    ASSERT_EQ(SdbReprojectFile(*db_, f, "LL", kReprojectSetMap, {}), DbResult::Ok) << ErrCodeFull().value;
    EXPECT_EQ(System(f), "LL");
    const MapPoint back = PointOf(f, 0);
    EXPECT_LE(std::abs(back.x - kPlace.x), kTolerance);
    EXPECT_LE(std::abs(back.y - kPlace.y), kTolerance);
    const MapPoint deleted = PointOf(f, 2);
    EXPECT_LE(std::abs(deleted.x - -86000000), kTolerance);
    EXPECT_LE(std::abs(deleted.y - 40000000), kTolerance);
    PointOf(f, 1, 0);
}

TEST_F(ReprojectTable, AFailureLeavesTheTableAsItWasAndAsterisksAreNoPoint)
{
    FileHandle f = Sites("LL", 11, 6);
    ASSERT_TRUE(f.Valid());
    AddRow(f, {"P", "-87.000000", "41.000000"});
    AddRow(f, {"Q", "-86.000000", "40.000000"});
    // Closing, reopening and committing bring the family on disk to rest, so the snapshot below
    // holds nothing that a later step would still change.
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    f = DbOpenFile(*db_, Path("sites.dbf"), 1);
    ASSERT_TRUE(f.Valid());
    ASSERT_EQ(DbCommitFile(*db_, f), DbResult::Ok);
    const auto before = Snapshot();
    // The caller's nonzero value stops the conversion and comes back as the result, hence the
    // comparison as an int.
    EXPECT_EQ(static_cast<int>(SdbReprojectFile(*db_, f, "UTM16N", kReprojectSetMap,
                                                [](MapDatabase&, FeatureHandle) { return 5; })),
              5);
    ASSERT_TRUE(DbIsFileOpen(*db_, f));
    EXPECT_EQ(System(f), "LL");
    // Exact equality is right here: the text was not rewritten, so no rounding has taken place.
    EXPECT_EQ(PointOf(f, 0), kPlace);
    EXPECT_EQ(Snapshot(), before);

    // A value its column cannot hold (here one that only fits as "2.12346e12") fails the write.
    bool out = false;
    ASSERT_EQ(DbfGoto(Table(f), 0, out), 0);
    // Divided by the scale 1e-3, the x value is 2123456789000, 13 digits for a column of 11. The
    // row has to be current before the write, which is what the goto above ensures.
    EXPECT_FALSE(RecWriteTablePoint(*DbFileSlotGet(*db_, f), MapPoint{2123456789, 1}, 1e-3));
    EXPECT_EQ(ErrCodeFull().value, 12513);
}

TEST_F(ReprojectTable, ACommitConvertsAPointTableIntoTheMapsSystemOnceInstalled)
{
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                      dir_ / (std::string("counties") + ext));
    LyrInstallGeoHost(*db_);
    const FileHandle counties = DbOpenFile(*db_, Path("counties.zgx"), 0);
    ASSERT_TRUE(counties.Valid());
    // This commit comes before the table's because the map's system must already be LL, as the
    // next line checks, when the table in UTM16N is added.
    ASSERT_EQ(DbCommitFile(*db_, counties), DbResult::Ok);
    ASSERT_EQ(MapProjection().def.name, "LL");

    MapPoint metres;
    ASSERT_EQ(CrdConvertPoint(ll_, kPlace, utm_, metres), 1);
    const std::string utm = "UTM16N";
    const TbsHandle s =
        Structure({{"ID", 9, 8, 0}, {"LON", 6, 16, 6}, {"LAT", 6, 16, 6}}, "ID", 3, "LON", "LAT");
    const FileHandle f = DbCreateFile(*db_, Path("sites.dbf"), nullptr, &utm, s);
    ASSERT_TRUE(f.Valid());
    // The metres are stored as plain whole numbers, matching the scale of 1 for a table in UTM.
    AddRow(f, {"P", std::to_string(metres.x).c_str(), std::to_string(metres.y).c_str()});

    // Installed only after the counties were committed, so that the table's commit is the one that
    // calls it.
    SdbInstallReprojectHook(*db_);
    ASSERT_EQ(DbCommitFile(*db_, f), DbResult::Ok) << ErrCodeFull().value;
    EXPECT_EQ(System(f), "LL");
    const MapPoint p = PointOf(f, 0);
    EXPECT_LE(std::abs(p.x - kPlace.x), kTolerance);
    EXPECT_LE(std::abs(p.y - kPlace.y), kTolerance);
}

TEST_F(ReprojectTable, ThePointIndexHoldsTheLiveLocatedRowsAndTheTablesSystem)
{
    const FileHandle f = Sites("LL", 16, 6);
    ASSERT_TRUE(f.Valid());
    AddRow(f, {"P", "-87.000000", "41.000000"});
    AddRow(f, {"Q", "", ""});
    AddRow(f, {"R", "-86.000000", "40.000000"});
    // A point of 0, 0 counts as no location, so of the four rows only P is both live and located.
    AddRow(f, {"S", "0", "0"});
    MarkDeleted(f, 2);
    FileSlot& slot = *DbFileSlotGet(*db_, f);
    ASSERT_EQ(IdxBuildPointIndex(*db_, slot), 1);
    GixSearch search;
    const MapRect everything{kCoordMin, kCoordMin, kCoordMax, kCoordMax};
    // The search yields row numbers: 0 is P, and the next call has to report the end at once.
    EXPECT_EQ(GixSearchFirst(*db_->spatial, slot.pointIndex, 0, everything, search), 0);
    EXPECT_EQ(GixSearchNext(*db_->spatial, search), kGixSearchEnd) << "blank, zero and deleted rows stay out";
    // The index carries the coordinate system of its points in an auxiliary block. Decoding it
    // shows which system the indexed coordinates belong to.
    std::array<std::uint8_t, kCoordSysDefSize> stored{};
    ASSERT_EQ(GixReadAuxBlock(*db_->spatial, slot.pointIndex, stored), 1);
    const auto system = CoordSysDecode(stored);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->name, "LL");

    // A read-only table's index is not rebuilt.
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    const FileHandle readOnly = DbOpenFile(*db_, Path("sites.dbf"), 0);
    ASSERT_TRUE(readOnly.Valid());
    // The slot is looked up again through the new handle, since the reference used above belonged
    // to the file that was closed.
    EXPECT_EQ(IdxBuildPointIndex(*db_, *DbFileSlotGet(*db_, readOnly)), -1);
    EXPECT_EQ(ErrCodeFull().value, 12505);
}

} // namespace
