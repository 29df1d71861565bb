// Table rows and point tables through the map database, against the real table layer, spatial
// index and layer manager: a point table's record properties come from its point, writing a
// coordinate keeps the spatial index in step, rows are added with given, taken and generated keys,
// deleted and recalled (also through a linked feature), a point table reopened without its
// settings file keeps its coordinate scale, and a file written without a layer leaves none behind.
#include "bfnew/gfengine.h"
#include "bfnew/gixtree.h"
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "testsupport/mapdb.h"
#include "testsupport/tablestruct.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// Generic record properties of point-table rows.
constexpr FieldId kKey{0}, kLayerProp{1}, kArea{15}, kCentroid{19}, kX{20}, kY{21}, kMbr{22}, kType{31},
    kCoords{30};
constexpr std::int32_t kDouble = 5, kPoint = 13, kText = 9;

class TableRows : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        DbSetKeyBase("KIM");
    }

    /// A committed point table in latitude / longitude with its spatial index: ID (8), LON, LAT.
    FileHandle Sites()
    {
        TestTableStructure s(
            {{"ID", kTbsCharacter, 8}, {"LON", kTbsFloat, 14, 6}, {"LAT", kTbsFloat, 14, 6}});
        s.Key("ID").Points("LON", "LAT");
        const std::string ll = "LL";
        const FileHandle f = DbCreateFile(*db_, Path("sites.dbf"), nullptr, &ll, s);
        EXPECT_TRUE(f.Valid()) << ErrCodeFull().value;
        if (!f.Valid())
            return f;
        EXPECT_EQ(DbCommitFile(*db_, f), DbResult::Ok) << ErrCodeFull().value;
        if (!Slot(f).indexes[kIdxSlotSpatial].Has(kIdxPresent)) {
            EXPECT_EQ(DbRebuildIndexes(*db_, f, 1), 0) << ErrCodeFull().value;
        }
        return f;
    }

    FileSlot& Slot(FileHandle f) { return db_->files.slots[static_cast<std::size_t>(f.value)]; }
    LayerId Layer(FileHandle f) { return LyrFileLayer(*db_, f.value); }

    template <typename T> int Get(FeatureHandle h, FieldId field, T& out, std::int32_t type)
    {
        std::array<std::uint8_t, sizeof(T)> buffer{};
        const int r = DbGetValue(*db_, h, field, buffer, type);
        std::memcpy(&out, buffer.data(), sizeof(T));
        return r;
    }
    template <typename T> int Put(FeatureHandle h, FieldId field, const T& value, std::int32_t type)
    {
        std::array<std::uint8_t, sizeof(T)> buffer{};
        std::memcpy(buffer.data(), &value, sizeof(T));
        return DbPutValue(*db_, h, field, buffer, type);
    }
    std::string Text(FeatureHandle h, FieldId field)
    {
        std::array<std::uint8_t, 64> buffer{};
        EXPECT_GE(DbGetValue(*db_, h, field, buffer, kText), -2);
        return reinterpret_cast<const char*>(buffer.data());
    }
    /// A new row with the key at the point (given in degrees).
    FeatureHandle Site(FileHandle f, const char* key, double lon, double lat)
    {
        const FeatureHandle h = DbAddRecord(*db_, Layer(f), key, kPartOwn);
        EXPECT_TRUE(h.Valid()) << key;
        EXPECT_EQ(Put(h, kX, lon, kDouble), 0);
        EXPECT_EQ(Put(h, kY, lat, kDouble), 0);
        return h;
    }

    /// The rows that the point table's spatial index finds within a rectangle around the point.
    std::vector<std::int32_t> Found(FileHandle f, MapPoint p)
    {
        std::vector<std::int32_t> rows;
        GixSearch search;
        const MapRect around{p.x - 10, p.y - 10, p.x + 10, p.y + 10};
        for (std::int32_t r = GixSearchFirst(*db_->spatial, Slot(f).pointIndex, 0, around, search); r >= 0;
             r = GixSearchNext(*db_->spatial, search))
            rows.push_back(r);
        return rows;
    }
};

TEST_F(TableRows, APointTablesRecordPropertiesComeFromItsPoint)
{
    const FileHandle f = Sites();
    ASSERT_TRUE(f.Valid());
    EXPECT_EQ(Slot(f).coordScale, 1e6);
    const FeatureHandle h = Site(f, "P", -87.5, 41.25);
    const MapPoint p{-87500000, 41250000};

    MapPoint at;
    EXPECT_EQ(Get(h, kCentroid, at, kPoint), 0);
    EXPECT_EQ(at, p);
    MapRect box;
    EXPECT_EQ(Get(h, kMbr, box, 15), 0);
    EXPECT_EQ(box, (MapRect{p.x, p.y, p.x, p.y}));
    std::array<std::int32_t, 4> coords{};
    EXPECT_EQ(Get(h, kCoords, coords, 17), 0);
    EXPECT_EQ(coords, (std::array<std::int32_t, 4>{1, 1, p.x, p.y}));
    float area = 1;
    EXPECT_EQ(Get(h, kArea, area, 0), -2) << "a point has no area";
    std::int16_t layer = -1;
    EXPECT_EQ(Get(h, kLayerProp, layer, 0), 0);
    EXPECT_EQ(layer, Layer(f).value);
    EXPECT_EQ(Text(h, kKey), "P");
    double lon = 0;
    EXPECT_EQ(Get(h, FieldId{23}, lon, kDouble), 0) << "the rectangle's sides are the columns";
    EXPECT_EQ(lon, -87.5);

    // Writing the point moves the row; the shape facts are refused.
    EXPECT_EQ(Put(h, kCentroid, MapPoint{-86000000, 40500000}, kPoint), 0);
    double lat = 0;
    EXPECT_EQ(Get(h, kY, lat, kDouble), 0);
    EXPECT_EQ(lat, 40.5);
    EXPECT_EQ(Put(h, kType, std::int16_t{2}, 0), -1);
    EXPECT_EQ(Put(h, kCentroid, MapPoint{1, 2}, kDouble), -1) << "a point is written as a point";

    // A row without a point reads blank and is not in the index.
    const FeatureHandle empty = DbAddRecord(*db_, Layer(f), "Q", kPartOwn);
    ASSERT_TRUE(empty.Valid());
    EXPECT_EQ(Get(empty, kCentroid, at, kPoint), -2);
    EXPECT_TRUE(Found(f, MapPoint{0, 0}).empty());

    // The origin is a blank point: writing it succeeds and it reads back blank.
    EXPECT_EQ(Put(h, kCentroid, MapPoint{0, 0}, kPoint), 0) << ErrCodeFull().value;
    EXPECT_EQ(Get(h, kCentroid, at, kPoint), -2);
}

// A point whose latitude its column cannot hold is refused, and the row keeps the point it had,
// not the new longitude beside the old latitude; the spatial index finds it where it was.
TEST_F(TableRows, APointTheColumnsCannotHoldLeavesTheRowAsItWas)
{
    TestTableStructure s({{"ID", kTbsCharacter, 8}, {"LON", kTbsFloat, 14, 6}, {"LAT", kTbsFloat, 10, 6}});
    s.Key("ID").Points("LON", "LAT");
    const std::string ll = "LL";
    const FileHandle f = DbCreateFile(*db_, Path("narrow.dbf"), nullptr, &ll, s);
    ASSERT_TRUE(f.Valid()) << ErrCodeFull().value;
    ASSERT_EQ(DbCommitFile(*db_, f), DbResult::Ok) << ErrCodeFull().value;
    if (!Slot(f).indexes[kIdxSlotSpatial].Has(kIdxPresent)) {
        ASSERT_EQ(DbRebuildIndexes(*db_, f, 1), 0) << ErrCodeFull().value;
    }
    const FeatureHandle a = Site(f, "A", -87.0, 41.0);
    const FeatureHandle b = Site(f, "B", -80.0, 35.0);
    Text(b, kKey);
    ErrReset();
    EXPECT_EQ(Put(a, kCentroid, MapPoint{-86000000, 2147483647}, kPoint), -1);
    EXPECT_EQ(ErrCodeFull().value, 12513);
    double x = 0, y = 0;
    EXPECT_EQ(Get(a, kX, x, kDouble), 0);
    EXPECT_EQ(Get(a, kY, y, kDouble), 0);
    EXPECT_EQ(x, -87.0);
    EXPECT_EQ(y, 41.0);
    Text(b, kKey);
    EXPECT_EQ(Found(f, MapPoint{-87000000, 41000000}), (std::vector<std::int32_t>{0}));
}

TEST_F(TableRows, MovingAPointKeepsTheSpatialIndexInStep)
{
    const FileHandle f = Sites();
    ASSERT_TRUE(f.Valid());
    const FeatureHandle a = Site(f, "A", -87.0, 41.0);
    const FeatureHandle b = Site(f, "B", -80.0, 35.0);
    const MapPoint oldA{-87000000, 41000000};
    const MapPoint newA{-86000000, 40000000};
    // Leaving a row puts its point into the index.
    Text(b, kKey);
    Text(a, kKey);
    EXPECT_EQ(Found(f, oldA), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(Found(f, MapPoint{-80000000, 35000000}), (std::vector<std::int32_t>{1}));

    // Writing LON takes the old point out at once; the new one goes in when the row is left.
    ASSERT_EQ(Put(a, kX, -86.0, kDouble), 0);
    EXPECT_TRUE(Found(f, oldA).empty());
    EXPECT_TRUE(Slot(f).Has(kSlotPointMoved));
    ASSERT_EQ(Put(a, kY, 40.0, kDouble), 0);
    MapPoint at;
    EXPECT_EQ(Get(a, kCentroid, at, kPoint), 0);
    EXPECT_EQ(at, newA) << "the pending row reads its columns";
    Text(b, kKey);
    EXPECT_FALSE(Slot(f).Has(kSlotPointMoved));
    EXPECT_EQ(Found(f, newA), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(Found(f, oldA).empty());

    // Deleting takes a row out, recalling puts it back; a close writes a pending point.
    ASSERT_EQ(DbDeleteRecord(*db_, b, kPartOwn), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, b), 1);
    Text(a, kKey);
    EXPECT_TRUE(Found(f, MapPoint{-80000000, 35000000}).empty());
    ASSERT_EQ(DbUndeleteRecord(*db_, b, kPartOwn), 0);
    EXPECT_EQ(Found(f, MapPoint{-80000000, 35000000}), (std::vector<std::int32_t>{1}));
    ASSERT_EQ(Put(b, kX, -79.0, kDouble), 0);
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    const FileHandle again = DbOpenFile(*db_, Path("sites.dbf"), 1);
    ASSERT_TRUE(again.Valid());
    EXPECT_FALSE(Slot(again).indexes[kIdxSlotSpatial].Has(kIdxMissing));
    EXPECT_EQ(Found(again, MapPoint{-79000000, 35000000}), (std::vector<std::int32_t>{1}));
}

TEST_F(TableRows, RowsAreAddedWithGivenTakenAndGeneratedKeysAndRecalled)
{
    const FileHandle f = Sites();
    ASSERT_TRUE(f.Valid());
    const LayerId layer = Layer(f);
    for (const char* key : {"ROAD", "X1", "X2"})
        ASSERT_TRUE(DbAddRecord(*db_, layer, key, kPartOwn).Valid()) << key;
    // A taken key adds nothing; a free one is made from it.
    EXPECT_FALSE(DbAddRecord(*db_, layer, "ROAD", kPartOwn).Valid());
    std::string key = "ROAD";
    EXPECT_EQ(DbMakeUniqueKey(*db_, layer, key, 32), 0);
    EXPECT_EQ(key, "ROAD-0");
    key = "FREE";
    EXPECT_EQ(DbMakeUniqueKey(*db_, layer, key, 32), 1);
    EXPECT_EQ(key, "FREE");
    // A blank key is generated from the user name and the row count.
    const FeatureHandle generated = DbAddRecord(*db_, layer, "  ", kPartOwn);
    ASSERT_TRUE(generated.Valid());
    EXPECT_EQ(Text(generated, kKey), "KIM3");
    EXPECT_EQ(DbFileRecordCount(*db_, f), 4);

    // Adding the key of a deleted row recalls that row, blanked.
    const FeatureHandle q = Site(f, "Q", -70.0, 30.0);
    ASSERT_EQ(DbDeleteRecord(*db_, q, kPartOwn), 0);
    const FeatureHandle back = DbAddRecord(*db_, layer, "Q", kPartOwn);
    ASSERT_TRUE(back.Valid());
    EXPECT_EQ(LyrHandleRecord(*db_, back), LyrHandleRecord(*db_, q));
    EXPECT_EQ(DbIsRecordDeleted(*db_, back), 0);
    double lon = 0;
    EXPECT_EQ(Get(back, kX, lon, kDouble), -2);
    EXPECT_EQ(DbFileRecordCount(*db_, f), 5);

    // With key checks off a taken key is taken unchecked for features; a table still refuses a
    // second live row of one key.
    DbSetOption(*db_, 2, 0);
    EXPECT_FALSE(DbAddRecord(*db_, layer, "ROAD", kPartOwn).Valid());
}

TEST_F(TableRows, ARealTableGetsRowsWithKeysCutToItsKeyWidth)
{
    fs::copy_file(TAVOR_SOURCE_DIR "/samples/us_counties.dbf", dir_ / "counties.dbf");
    const FileHandle f = DbOpenFile(*db_, Path("counties.dbf"), 1);
    ASSERT_TRUE(f.Valid());
    ASSERT_EQ(DbCommitFile(*db_, f), DbResult::Ok) << ErrCodeFull().value;
    const LayerId layer = Layer(f);
    // FIPS is five wide: the user name gives way to the counter's digits.
    const FeatureHandle h = DbAddRecord(*db_, layer, "", kPartOwn);
    ASSERT_TRUE(h.Valid()) << ErrCodeFull().value;
    EXPECT_EQ(Text(h, kKey), "K3107");
    EXPECT_EQ(DbFileRecordCount(*db_, f), 3108);
    EXPECT_FALSE(DbAddRecord(*db_, layer, "01001", kPartOwn).Valid()) << "a live county holds it";

    ASSERT_EQ(DbDeleteRecord(*db_, h, kPartOwn), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, h), 1);
    ASSERT_EQ(DbUndeleteRecord(*db_, h, kPartOwn), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, h), 0);
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);

    // A read-only table adds nothing and refuses deletes with 12505.
    const FileHandle ro = DbOpenFile(*db_, Path("counties.dbf"), 0);
    ASSERT_TRUE(ro.Valid());
    EXPECT_FALSE(DbAddRecord(*db_, Layer(ro), "ZZZZZ", kPartOwn).Valid());
    ErrReset();
    EXPECT_EQ(DbDeleteRecord(*db_, LyrPackHandle(*db_, Layer(ro), RecordNumber{0}), kPartOwn), -1);
    EXPECT_EQ(ErrCodeFull().value, 12505);
}

TEST_F(TableRows, DeletingALinkedFeatureMarksItsRowWhenAsked)
{
    // The sample pair as the build makes it, linked by its key FIPS.
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB", ".dbf", ".ndx", ".tat"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                      dir_ / (std::string("us_counties") + ext));
    const FileHandle geo = DbOpenFile(*db_, Path("us_counties.zgx"), 1);
    ASSERT_TRUE(geo.Valid());
    const LayerId counties = Layer(geo);
    const FileHandle table = DbOpenFile(*db_, Path("us_counties.dbf"), 1);
    ASSERT_TRUE(table.Valid());
    ASSERT_EQ(DbCommitFile(*db_, table), DbResult::Ok);
    ASSERT_EQ(LyrLinkTable(*db_, counties, Layer(table)), 0);

    RecordIterator it;
    const LayerId layers[] = {counties};
    const FeatureHandle first = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
    FeatureHandle second = DbNextRecord(*db_, it);
    ASSERT_TRUE(first.Valid() && second.Valid());
    const FeatureHandle firstRow = DbLinkedRecord(*db_, first);
    const FeatureHandle secondRow = DbLinkedRecord(*db_, second);
    ASSERT_TRUE(firstRow.Valid() && secondRow.Valid());

    ASSERT_EQ(DbDeleteRecord(*db_, first, kPartOwn | kPartLinked), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, first), 1);
    EXPECT_EQ(DbIsRecordDeleted(*db_, firstRow), 1);
    ASSERT_EQ(DbDeleteRecord(*db_, second, kPartOwn), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, second), 1);
    EXPECT_EQ(DbIsRecordDeleted(*db_, secondRow), 0) << "the row was not asked for";
    ASSERT_EQ(DbUndeleteRecord(*db_, firstRow, kPartOwn | kPartLinked), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, first), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, firstRow), 0);

    // A new row through the table layer gets the table's key; a new feature of the pair both.
    const FeatureHandle row = DbAddRecord(*db_, Layer(table), "99999", kPartOwn);
    ASSERT_TRUE(row.Valid());
    EXPECT_EQ(Text(row, kKey), "99999");
    const FeatureHandle both = DbAddRecord(*db_, counties, "99998", kPartOwn | kPartLinked);
    ASSERT_TRUE(both.Valid());
    EXPECT_EQ(LyrHandleLayer(*db_, both), counties);
    const FeatureHandle twin = DbLinkedRecord(*db_, both);
    ASSERT_TRUE(twin.Valid());
    EXPECT_EQ(Text(twin, kKey), "99998");
}

TEST_F(TableRows, ATableWithoutAKeyIndexIsNotLinked)
{
    // The pair without the table's key index: a link would find no row for any feature.
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB", ".dbf"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                      dir_ / (std::string("us_counties") + ext));
    const FileHandle geo = DbOpenFile(*db_, Path("us_counties.zgx"), 0);
    ASSERT_TRUE(geo.Valid());
    const FileHandle table = DbOpenFile(*db_, Path("us_counties.dbf"), 0);
    ASSERT_TRUE(table.Valid());
    EXPECT_EQ(LyrLinkTable(*db_, Layer(geo), Layer(table)), -1);
    EXPECT_EQ(LyrIsLinked(*db_, Layer(geo)), 0);
}

TEST_F(TableRows, APointTableReopenedWithoutItsSettingsFileKeepsItsScale)
{
    const FileHandle f = Sites();
    ASSERT_TRUE(f.Valid());
    Site(f, "P", -87.5, 41.25);
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    fs::remove(dir_ / "sites.tat");
    const FileHandle again = DbOpenFile(*db_, Path("sites.dbf"), 1);
    ASSERT_TRUE(again.Valid());
    ASSERT_EQ(DbCommitFile(*db_, again), DbResult::Ok);
    EXPECT_EQ(Slot(again).desc.subkind, FileSubkind::PointTable);
    EXPECT_EQ(Slot(again).coordScale, 1e6);
    MapPoint at;
    EXPECT_EQ(Get(LyrPackHandle(*db_, Layer(again), RecordNumber{0}), kCentroid, at, kPoint), 0);
    EXPECT_EQ(at, (MapPoint{-87500000, 41250000}));
}

TEST_F(TableRows, AFileWrittenWithoutALayerLeavesNoneBehind)
{
    const std::string path = Path("copy.zgx");
    const std::string ll = "LL";
    const FileHandle f = DbCreateFile(*db_, path, nullptr, &ll, TbsHandle{}, kOpenNoLayer);
    ASSERT_TRUE(f.Valid()) << ErrCodeFull().value;
    ASSERT_GE(BfAddSubLayer(*db_->geo, GeoFileHandle{Slot(f).engine}, "Towns", LayerType::Point).value, 0);
    ASSERT_EQ(DbCloseFile(*db_, f), DbResult::Ok);
    EXPECT_EQ(LyrFindByFullName(*db_, "COPY:Towns").value, -1);
    const FileHandle again = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(again.Valid()) << ErrCodeFull().value;
    EXPECT_TRUE(LyrFindByFullName(*db_, "COPY:Towns").Valid());
}

} // namespace

namespace {

TEST_F(TableRows, AFeatureAddedToALaterLayerBelongsToItAtOnce)
{
    const std::string ll = "LL";
    const FileHandle f = DbCreateFile(*db_, Path("two.zgx"), nullptr, &ll, TbsHandle{});
    ASSERT_TRUE(f.Valid()) << ErrCodeFull().value;
    const LayerId first = LyrAddSubLayer(*db_, f.value, "Roads", std::nullopt, LayerType::Line);
    const LayerId second = LyrAddSubLayer(*db_, f.value, "Parks", std::nullopt, LayerType::Region);
    ASSERT_TRUE(first.Valid() && second.Valid());
    const FeatureHandle park = DbAddRecord(*db_, second, "P1", kPartGeo);
    ASSERT_TRUE(park.Valid());
    EXPECT_EQ(DbRecordExists(*db_, park), 1);
    const FeatureHandle road = DbAddRecord(*db_, first, "R1", kPartGeo);
    EXPECT_EQ(DbRecordExists(*db_, road), 1);
    EXPECT_EQ(DbRecordExists(*db_, park), 1);
    // A record of the file that belongs to the other layer is none of this layer's.
    EXPECT_EQ(DbRecordExists(*db_, LyrPackHandle(*db_, first, LyrHandleRecord(*db_, park))), 0);
    EXPECT_EQ(DbRecordExists(*db_, LyrPackHandle(*db_, second, LyrHandleRecord(*db_, road))), 0);
}

} // namespace
