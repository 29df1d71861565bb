// Key-search walks over the sample counties and over tables: searches by ID, name patterns and
// rectangles judged against a plain scan of every record, record sets, bad ids and keys, and the
// refusal of an index that is missing or out of date.
#include "bfnew/gfengine.h"
#include "bfnew/gixtree.h"
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/walk.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "qel/error.h"
#include "testsupport/filefaults.h"
#include "testsupport/mapdb.h"
#include "testsupport/tablestruct.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRecordPropertyRect = 22;
constexpr MapRect kCalifornia{-122000000, 34000000, -118000000, 38000000};

class KeyWalks : public MapDbTest
{
protected:
    void SetUp() override { MapDbTest::SetUp(); }
    void TearDown() override
    {
        DbRecordSetFree(*db_, set_);
        MapDbTest::TearDown();
    }

    /// Copies the sample counties (without the members named) and opens them.
    void OpenCounties(std::initializer_list<const char*> leaveOut = {})
    {
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB", ".dbf"}) {
            bool skip = false;
            for (const char* left : leaveOut)
                skip = skip || std::strcmp(left, ext) == 0;
            if (!skip)
                fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                              dir_ / (std::string("counties") + ext));
        }
        geoFile_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), 1);
        ASSERT_TRUE(geoFile_.Valid()) << ErrCodeFull().value;
        geo_ = LyrFileLayer(*db_, geoFile_.value);
        ASSERT_TRUE(geo_.Valid());
    }

    IndexId GeoIndex(int slot) const { return IndexId::Of(geoFile_, slot); }

    /// Every record a key walk yields, and its last answer.
    std::vector<FeatureHandle> KeyWalk(const WalkKey& key, IndexId index, std::span<const LayerId> layers,
                                       int flags = 0, RecordSetHandle set = kNoRecordSet,
                                       FeatureHandle* last = nullptr)
    {
        std::vector<FeatureHandle> seen;
        RecordIterator it;
        FeatureHandle h = DbWalkByKey(*db_, key, index, flags, layers, set, it);
        for (; h.Valid(); h = DbNextRecord(*db_, it))
            seen.push_back(h);
        if (last)
            *last = h;
        return seen;
    }

    /// Every feature of the geographic layer in record order.
    std::vector<FeatureHandle> AllFeatures()
    {
        std::vector<FeatureHandle> all;
        RecordIterator it;
        const LayerId layers[] = {geo_};
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
             h = DbNextRecord(*db_, it))
            all.push_back(h);
        return all;
    }

    std::string Text(FeatureHandle h, FieldId field)
    {
        std::array<std::uint8_t, kValueBufferSize> buffer{};
        EXPECT_GE(DbGetValue(*db_, h, field, buffer, 0), -2);
        return reinterpret_cast<const char*>(buffer.data());
    }

    std::set<std::int32_t> Records(const std::vector<FeatureHandle>& handles)
    {
        std::set<std::int32_t> out;
        for (FeatureHandle h : handles)
            out.insert(LyrHandleRecord(*db_, h).value);
        return out;
    }

    FileHandle geoFile_;
    LayerId geo_;
    RecordSetHandle set_;
};

TEST_F(KeyWalks, AnIdFindsItsOneFeatureAndAMissingIdIsAnEmptyWalk)
{
    OpenCounties();
    const LayerId layers[] = {geo_};
    // Through the file's own key slot and through the generic id of the same slot.
    for (IndexId index : {GeoIndex(kIdxSlotKey), IndexId{kIdxSlotKey}}) {
        FeatureHandle last;
        const auto found = KeyWalk(WalkKey::Text("06037"), index, layers, 0, kNoRecordSet, &last);
        ASSERT_EQ(found.size(), 1u) << index.value;
        EXPECT_EQ(Text(found[0], FieldId{0}), "06037");
        EXPECT_EQ(last.value, kWalkEnd);
    }

    FeatureHandle last;
    EXPECT_TRUE(
        KeyWalk(WalkKey::Text("99999"), GeoIndex(kIdxSlotKey), layers, 0, kNoRecordSet, &last).empty());
    EXPECT_EQ(last.value, kWalkEnd);
    EXPECT_FALSE(ErrCodeFull().IsError());
    // Nothing found is a walk that ran to its end: the callback is never called.
    DlgListHandle list =
        LyrListFromBytes(*db_, std::vector<std::uint8_t>{static_cast<std::uint8_t>(geo_.value)});
    int calls = 0;
    const std::string missing = "99999";
    EXPECT_EQ(DbForEachRecord(*db_, &missing, GeoIndex(kIdxSlotKey), 0, list, kNoRecordSet,
                              [&](MapDatabase&, FeatureHandle) {
                                  ++calls;
                                  return 0;
                              }),
              0);
    EXPECT_EQ(calls, 0);
    const std::string la = "06037";
    EXPECT_EQ(DbForEachRecord(*db_, &la, GeoIndex(kIdxSlotKey), 0, list, kNoRecordSet,
                              [&](MapDatabase&, FeatureHandle) {
                                  ++calls;
                                  return 0;
                              }),
              0);
    EXPECT_EQ(calls, 1);
    DlgListFree(list);
}

TEST_F(KeyWalks, ANamePatternFindsWhatAScanOfTheNamesFinds)
{
    OpenCounties();
    const FieldId name = FieldId::Of(geoFile_.value, static_cast<int>(GeoColumn::Name));
    std::set<std::int32_t> expected;
    for (FeatureHandle h : AllFeatures())
        if (Text(h, name).rfind("San ", 0) == 0)
            expected.insert(LyrHandleRecord(*db_, h).value);
    ASSERT_GT(expected.size(), 10u);

    const LayerId layers[] = {geo_};
    FeatureHandle last;
    const auto found =
        KeyWalk(WalkKey::Text("San *"), GeoIndex(2), layers, kWalkPattern, kNoRecordSet, &last);
    EXPECT_EQ(Records(found), expected);
    EXPECT_EQ(found.size(), expected.size()); // each once
    EXPECT_EQ(last.value, kWalkEnd);
    // The same text taken literally names no county.
    EXPECT_TRUE(KeyWalk(WalkKey::Text("San *"), GeoIndex(2), layers).empty());

    // While a long operation runs its own loop, a walk takes no step.
    {
        RecordIterator it;
        ASSERT_TRUE(
            DbWalkByKey(*db_, WalkKey::Text("San *"), GeoIndex(2), kWalkPattern, layers, kNoRecordSet, it)
                .Valid());
        DbBusyScope busy(*db_);
        EXPECT_EQ(DbNextRecord(*db_, it).value, -1);
    }

    // A list naming the layer twice visits its matches twice, layer after layer.
    const LayerId twice[] = {geo_, geo_};
    EXPECT_EQ(KeyWalk(WalkKey::Text("San *"), GeoIndex(2), twice, kWalkPattern).size(), 2 * expected.size());
}

TEST_F(KeyWalks, ARectangleFindsEveryFeatureWhoseExtentMeetsIt)
{
    OpenCounties();
    std::set<std::int32_t> expected;
    for (FeatureHandle h : AllFeatures()) {
        std::array<std::uint8_t, sizeof(MapRect)> bytes{};
        ASSERT_EQ(DbGetValue(*db_, h, FieldId{kRecordPropertyRect}, bytes, 0), 0);
        MapRect r;
        std::memcpy(&r, bytes.data(), sizeof r);
        if (r.xmin <= kCalifornia.xmax && r.xmax >= kCalifornia.xmin && r.ymin <= kCalifornia.ymax &&
            r.ymax >= kCalifornia.ymin)
            expected.insert(LyrHandleRecord(*db_, h).value);
    }
    ASSERT_GT(expected.size(), 20u);

    const LayerId layers[] = {geo_};
    RecordIterator it;
    std::set<std::int32_t> found;
    FeatureHandle h =
        DbWalkByKey(*db_, WalkKey::Area(kCalifornia), GeoIndex(kIdxSlotSpatial), 0, layers, kNoRecordSet, it);
    for (; h.Valid(); h = DbNextRecord(*db_, it)) {
        found.insert(LyrHandleRecord(*db_, h).value);
        // The walk tells the rectangle the index holds for the record.
        const MapRect* rect = DbWalkFoundRect(it);
        ASSERT_NE(rect, nullptr);
        std::array<std::uint8_t, sizeof(MapRect)> bytes{};
        ASSERT_EQ(DbGetValue(*db_, h, FieldId{kRecordPropertyRect}, bytes, 0), 0);
        EXPECT_EQ(std::memcmp(rect, bytes.data(), sizeof(MapRect)), 0);
    }
    EXPECT_EQ(h.value, kWalkEnd);
    EXPECT_EQ(found, expected);

    // A record set passes over what it rejects: only the selected matches remain.
    set_ = DbRecordSetCreate(*db_);
    ASSERT_EQ(DbRecordSetFlagTest(*db_, set_, SelectionFlag, SelectionFlag, kFlagTestEqual), 0);
    ASSERT_EQ(DbRecordSetDeleted(*db_, set_, 0), 0); // moves the engine to every record it tests
    std::set<std::int32_t> chosen(expected.begin(), std::next(expected.begin(), 3));
    const auto joaquin = Records(KeyWalk(WalkKey::Text("San Joaquin"), GeoIndex(2), layers));
    ASSERT_EQ(joaquin.size(), 1u);
    chosen.insert(joaquin.begin(), joaquin.end());
    for (std::int32_t r : chosen)
        FlgChangeRecord(*db_, LyrPackHandle(*db_, geo_, RecordNumber{r}), 0, SelectionFlag);
    std::set<std::int32_t> inside;
    for (std::int32_t r : chosen)
        if (expected.count(r) != 0)
            inside.insert(r);
    EXPECT_EQ(Records(KeyWalk(WalkKey::Area(kCalifornia), GeoIndex(kIdxSlotSpatial), layers, 0, set_)),
              inside);
    EXPECT_EQ(Records(KeyWalk(WalkKey::Text("San *"), GeoIndex(2), layers, kWalkPattern, set_)), joaquin);
}

TEST_F(KeyWalks, BadIdsKeysAndListsVisitNothing)
{
    OpenCounties();
    const LayerId layers[] = {geo_};
    const struct
    {
        WalkKey key;
        IndexId index;
        std::vector<LayerId> list;
    } cases[] = {
        {WalkKey{}, GeoIndex(kIdxSlotKey), {geo_}},                       // no key
        {WalkKey::Text("06037"), GeoIndex(kIdxSlotKey), {}},              // no layers
        {WalkKey::Text("06037"), GeoIndex(13), {geo_}},                   // no such slot
        {WalkKey::Text("06037"), IndexId{7}, {geo_}},                     // generic ids stop at 6
        {WalkKey::Text("06037"), IndexId::Of(FileHandle{99}, 1), {geo_}}, // another file's index
        {WalkKey::Area(kCalifornia), GeoIndex(kIdxSlotKey), {geo_}},      // a rectangle for an ID
        {WalkKey::Text("06037"), GeoIndex(kIdxSlotSpatial), {geo_}},      // a text for a rectangle
        {WalkKey::Text("06037"), GeoIndex(10), {geo_}},                   // no search type
    };
    for (const auto& c : cases) {
        FeatureHandle last;
        EXPECT_TRUE(KeyWalk(c.key, c.index, c.list, 0, kNoRecordSet, &last).empty()) << c.index.value;
        EXPECT_EQ(last.value, -1) << c.index.value;
    }
    // The index walk is untouched: slot 0 is no key walk.
    EXPECT_EQ(KeyWalk(WalkKey::Text("06037"), GeoIndex(0), layers).size(), 0u);
}

TEST_F(KeyWalks, AMissingIndexFailsTheSearchInsteadOfFindingNothing)
{
    OpenCounties({".zgi", ".NDB"});
    const LayerId layers[] = {geo_};
    for (IndexId index : {GeoIndex(kIdxSlotKey), GeoIndex(kIdxSlotSpatial)}) {
        ErrReset();
        const WalkKey key =
            index.Slot() == kIdxSlotSpatial ? WalkKey::Area(kCalifornia) : WalkKey::Text("06037");
        FeatureHandle last;
        EXPECT_TRUE(KeyWalk(key, index, layers, 0, kNoRecordSet, &last).empty());
        EXPECT_EQ(last.value, -1);
        EXPECT_EQ(ErrCodeFull().value, kErrIndexMissing);
    }
    // Once rebuilt the same searches find their features.
    ErrReset();
    ASSERT_EQ(DbRebuildIndexes(*db_, geoFile_, 0), 0);
    EXPECT_EQ(KeyWalk(WalkKey::Text("06037"), GeoIndex(kIdxSlotKey), layers).size(), 1u);
    EXPECT_FALSE(KeyWalk(WalkKey::Area(kCalifornia), GeoIndex(kIdxSlotSpatial), layers).empty());
}

class TableKeyWalks : public KeyWalks
{
protected:
    /// Opens a copy of the counties' table, with its key index built.
    void OpenTable()
    {
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties.dbf"), dir_ / "counties.dbf");
        tableFile_ = DbOpenFile(*db_, (dir_ / "counties.dbf").string(), 1);
        ASSERT_TRUE(tableFile_.Valid()) << ErrCodeFull().value;
        table_ = LyrFileLayer(*db_, tableFile_.value);
        ASSERT_TRUE(table_.Valid());
        // The sample table comes without index files: making FIPS its key builds the key index.
        ASSERT_EQ(IdxSetKeyColumn(*db_, Slot(), "FIPS"), 0) << ErrCodeFull().value;
        ASSERT_TRUE(Slot().indexes[kIdxSlotKey].Has(kIdxPresent));
        ASSERT_FALSE(Slot().indexes[kIdxSlotKey].Has(kIdxMissing));
        ErrReset();
    }

    FileSlot& Slot() { return db_->files.slots[static_cast<std::size_t>(tableFile_.value)]; }

    /// The rows the order in the slot finds for the key, after the rebuild that a missing mark asks
    /// for (rebuilt says whether it did).
    std::size_t FoundThroughSlot(int slot, const char* key, bool& rebuilt)
    {
        rebuilt = Slot().indexes[static_cast<std::size_t>(slot)].Has(kIdxMissing);
        if (rebuilt) {
            EXPECT_EQ(DbRebuildIndexes(*db_, tableFile_, 0), 0) << ErrCodeFull().value;
        }
        const LayerId layers[] = {table_};
        return KeyWalk(WalkKey::Text(key), IndexId::Of(tableFile_, slot), layers).size();
    }

    /// Closes everything and empties the test's folder, for the next run of a loop.
    void StartAfresh()
    {
        DbCloseFiles(*db_);
        for (const auto& entry : fs::directory_iterator(dir_))
            fs::remove(entry.path());
    }
    TableHandle Table() { return TableHandle{static_cast<std::uint16_t>(Slot().engine)}; }

    /// The text of a column of a row, read from the table directly.
    std::string Column(std::int32_t row, const char* name)
    {
        bool out = false;
        EXPECT_EQ(DbfGoto(Table(), row, out), row);
        DbfValue v;
        EXPECT_EQ(DbfGetValue(DbfFieldByName(Table(), name), v), 1);
        return v.text;
    }

    /// The rows of the table whose column starts with the prefix, by a scan of every row.
    std::set<std::int32_t> RowsStartingWith(const char* name, std::string_view prefix)
    {
        std::set<std::int32_t> rows;
        const std::int32_t count = static_cast<std::int32_t>(DbfTableSlot(Table())->recordCount);
        for (std::int32_t row = 0; row < count; ++row)
            if (Column(row, name).rfind(prefix, 0) == 0)
                rows.insert(row);
        return rows;
    }

    FileHandle tableFile_;
    LayerId table_;
};

TEST_F(TableKeyWalks, TheKeyOrderSeeksAKeyAndFindsAPattern)
{
    OpenTable();
    const LayerId layers[] = {table_};
    const IndexId key = IndexId::Of(tableFile_, kIdxSlotKey);
    const auto one = KeyWalk(WalkKey::Text("06037"), key, layers);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(LyrHandleLayer(*db_, one[0]), table_);
    EXPECT_EQ(Column(LyrHandleRecord(*db_, one[0]).value, "FIPS"), "06037");
    FeatureHandle last;
    EXPECT_TRUE(KeyWalk(WalkKey::Text("99999"), key, layers, 0, kNoRecordSet, &last).empty());
    EXPECT_EQ(last.value, kWalkEnd);

    const std::set<std::int32_t> california = RowsStartingWith("FIPS", "06");
    ASSERT_EQ(california.size(), 58u);
    const auto found = KeyWalk(WalkKey::Text("06*"), key, layers, kWalkPattern, kNoRecordSet, &last);
    EXPECT_EQ(Records(found), california);
    EXPECT_EQ(found.size(), california.size());
    EXPECT_EQ(last.value, kWalkEnd);

    // A deleted row is passed over by a record set that refuses deleted records.
    const std::int32_t gone = *std::next(california.begin(), 10);
    bool out = false;
    ASSERT_EQ(DbfGoto(Table(), gone, out), gone);
    ASSERT_EQ(DbfSetDeleted(Table(), true), 1);
    set_ = DbRecordSetCreate(*db_);
    ASSERT_EQ(DbRecordSetDeleted(*db_, set_, 0), 0);
    std::set<std::int32_t> live = california;
    live.erase(gone);
    EXPECT_EQ(Records(KeyWalk(WalkKey::Text("06*"), key, layers, kWalkPattern, set_)), live);
}

TEST_F(TableKeyWalks, AnExtraOrderOnAColumnIsSearchedByItsSlot)
{
    OpenTable();
    const int slot = IdxCreateIndex(*db_, Slot(), DbfFieldByName(Table(), "NAME"));
    ASSERT_GE(slot, kIdxFirstExtra) << ErrCodeFull().value;
    const IndexId byName = IndexId::Of(tableFile_, slot);
    const LayerId layers[] = {table_};
    const auto found = KeyWalk(WalkKey::Text("San *"), byName, layers, kWalkPattern);
    EXPECT_EQ(Records(found), RowsStartingWith("NAME", "San "));
    // The walk leaves the table in the order it was in.
    EXPECT_EQ(DbfSelectOrder(Table(), {}).Order(), kDbfRecordOrder);
}

TEST_F(TableKeyWalks, AnOrderMovedAfterItsCloseFailedIsMissingUntilRebuilt)
{
    // Each file call of the move fails in turn, until the move makes none: a row added since the
    // open is in the key order only while the order is open, so an order whose close failed has
    // lost it, and must come to its new slot marked missing.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        OpenTable();
        ASSERT_GE(DbfAppendBlank(Table()), 0);
        ASSERT_EQ(DbfPutFieldText(DbfFieldByName(Table(), "FIPS"), "99001"), 1);
        int to = -1;
        bool fired = false;
        {
            const TestFileFaults fault(n, ENOSPC);
            to = IdxMoveToExtraSlot(*db_, Slot(), kIdxSlotKey, -1);
            fired = fault.Fired();
        }
        ErrReset();
        // A move that failed leaves the order where it was, opened again.
        const int at = to >= 0 ? to : kIdxSlotKey;
        ASSERT_TRUE(Slot().indexes[static_cast<std::size_t>(at)].Has(kIdxPresent)) << "slot " << at;
        bool rebuilt = false;
        EXPECT_EQ(FoundThroughSlot(at, "99001", rebuilt), 1u)
            << (rebuilt ? "rebuilt" : "the order is taken as current without the new row");
        StartAfresh();
        if (!fired)
            break;
    }
}

TEST_F(TableKeyWalks, OrdersSwappedForANewKeyAreSoundOrMissingWhateverCallFails)
{
    // The key moves from FIPS to NAME, whose extra order swaps into the key slot, while each file
    // call fails in turn: every order the table is left with finds the row added since the open,
    // at once or after the rebuild its missing mark asks for.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        OpenTable();
        const int extra = IdxCreateIndex(*db_, Slot(), DbfFieldByName(Table(), "NAME"));
        ASSERT_GE(extra, kIdxFirstExtra) << ErrCodeFull().value;
        ASSERT_GE(DbfAppendBlank(Table()), 0);
        ASSERT_EQ(DbfPutFieldText(DbfFieldByName(Table(), "FIPS"), "99001"), 1);
        ASSERT_EQ(DbfPutFieldText(DbfFieldByName(Table(), "NAME"), "Zzyzx"), 1);
        bool fired = false;
        {
            const TestFileFaults fault(n, ENOSPC);
            IdxSetKeyColumn(*db_, Slot(), "NAME");
            fired = fault.Fired();
        }
        ErrReset();
        for (const int slot : {kIdxSlotKey, extra}) {
            const IndexSlot& ix = Slot().indexes[static_cast<std::size_t>(slot)];
            if (!ix.Has(kIdxPresent))
                continue;
            const OrderInfo* order = DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(ix.handle)});
            ASSERT_NE(order, nullptr);
            const std::string expression = order->keyExpression;
            bool rebuilt = false;
            EXPECT_EQ(FoundThroughSlot(slot, expression == "FIPS" ? "99001" : "Zzyzx", rebuilt), 1u)
                << "slot " << slot << " on " << expression << (rebuilt ? ", rebuilt" : "");
        }
        StartAfresh();
        if (!fired)
            break;
    }
}

TEST_F(TableKeyWalks, AStaleKeyIndexFailsTheSearch)
{
    OpenTable();
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, tableFile_)));
    // The table is now newer than its key index.
    const auto keyIndex = dir_ / "counties.ndx";
    ASSERT_TRUE(fs::exists(keyIndex));
    fs::last_write_time(dir_ / "counties.dbf", fs::last_write_time(keyIndex) + std::chrono::hours(1));
    tableFile_ = DbOpenFile(*db_, (dir_ / "counties.dbf").string(), 0);
    ASSERT_TRUE(tableFile_.Valid());
    table_ = LyrFileLayer(*db_, tableFile_.value);
    ASSERT_TRUE(Slot().indexes[kIdxSlotKey].Has(kIdxMissing));
    ErrReset();
    const LayerId layers[] = {table_};
    FeatureHandle last;
    EXPECT_TRUE(
        KeyWalk(WalkKey::Text("06037"), IndexId::Of(tableFile_, kIdxSlotKey), layers, 0, kNoRecordSet, &last)
            .empty());
    EXPECT_EQ(last.value, -1);
    EXPECT_EQ(ErrCodeFull().value, kErrIndexMissing);
}

TEST_F(TableKeyWalks, APointTableIsSearchedThroughItsSpatialIndex)
{
    // A point table of a grid of sites, 1 to 10 degrees, with a sound spatial index of its rows.
    TestTableStructure tbs({{"ID", kTbsCharacter, 10}, {"LAT", kTbsFloat, 12, 6}, {"LON", kTbsFloat, 13, 6}});
    tbs.Key("ID");
    const std::string path = (dir_ / "sites.dbf").string();
    tableFile_ = DbCreateFile(*db_, path, nullptr, nullptr, tbs);
    ASSERT_TRUE(tableFile_.Valid());
    std::vector<MapPoint> points;
    for (int lat = 1; lat <= 10; ++lat)
        for (int lon = 1; lon <= 10; ++lon) {
            ASSERT_GE(DbfAppendBlank(Table()), 0);
            ASSERT_EQ(DbfPutFieldText(FieldOf(Table(), 0), std::to_string(points.size())), 1);
            ASSERT_EQ(DbfPutFieldText(FieldOf(Table(), 1), std::to_string(lat)), 1);
            ASSERT_EQ(DbfPutFieldText(FieldOf(Table(), 2), std::to_string(lon)), 1);
            points.push_back({lon * 1000000, lat * 1000000});
        }
    ASSERT_FALSE(DbFailed(DbCloseFile(*db_, tableFile_)));
    const std::string index = (dir_ / "sites.zpi").string();
    fs::remove(index);
    const int gix = GixCreate(*db_->spatial, index, 1);
    ASSERT_GE(gix, 0);
    CoordSysDef ll;
    ASSERT_EQ(CrdParseName("LL", ll), 0);
    ASSERT_GE(GixWriteAuxBlock(*db_->spatial, gix, CoordSysEncode(ll)), 0);
    for (std::size_t row = 0; row < points.size(); ++row) {
        const MapPoint p = points[row];
        ASSERT_EQ(
            GixInsert(*db_->spatial, gix, 0, MapRect{p.x, p.y, p.x, p.y}, static_cast<std::int32_t>(row), 2),
            0);
    }
    ASSERT_EQ(GixClose(*db_->spatial, gix), 0);
    tableFile_ = DbOpenFile(*db_, path, 0);
    ASSERT_TRUE(tableFile_.Valid());
    ASSERT_TRUE(Slot().IsPointTable());
    table_ = LyrFileLayer(*db_, tableFile_.value);

    const MapRect area{2500000, 3000000, 4000000, 5500000}; // longitudes 3 to 4, latitudes 3 to 5
    std::set<std::int32_t> expected;
    for (std::size_t row = 0; row < points.size(); ++row)
        if (points[row].x >= area.xmin && points[row].x <= area.xmax && points[row].y >= area.ymin &&
            points[row].y <= area.ymax)
            expected.insert(static_cast<std::int32_t>(row));
    ASSERT_EQ(expected.size(), 6u);
    const LayerId layers[] = {table_};
    FeatureHandle last;
    const auto found = KeyWalk(WalkKey::Area(area), IndexId::Of(tableFile_, kIdxSlotSpatial), layers, 0,
                               kNoRecordSet, &last);
    EXPECT_EQ(Records(found), expected);
    EXPECT_EQ(last.value, kWalkEnd);
    // The generic id of slot 5 reaches the same index.
    EXPECT_EQ(Records(KeyWalk(WalkKey::Area(area), IndexId{kIdxSlotSpatial}, layers)), expected);
    // A text is no key for a rectangle search.
    EXPECT_TRUE(
        KeyWalk(WalkKey::Text("1"), IndexId{kIdxSlotSpatial}, layers, 0, kNoRecordSet, &last).empty());
    EXPECT_EQ(last.value, -1);
}

} // namespace
