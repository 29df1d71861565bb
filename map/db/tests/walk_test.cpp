// Record walks over the sample counties: every feature once, record sets by flags, deleted marks
// and callbacks, positioning, and an engine failure mid-walk reported as a failure.
#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/selextent.h"
#include "db/walk.h"
#include "geometry/coordsys.h"
#include "geometry/mapgeom.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "testsupport/mapdb.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kCounties = 3107;

class Walks : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        // The build makes the sample files; each test works on its own copy.
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".dbf"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext), fs::copy_options::overwrite_existing);
        file_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), 1);
        ASSERT_TRUE(file_.Valid()) << ErrCodeFull().value;
        layer_ = LyrFileLayer(*db_, file_.value);
        ASSERT_TRUE(layer_.Valid());
        set_ = DbRecordSetCreate(*db_);
    }
    void TearDown() override
    {
        DbRecordSetFree(*db_, set_);
        DbCloseFile(*db_, file_, kCloseNoWrite);
        MapDbTest::TearDown();
    }

    /// Walks the layer; the records visited and the walk's last answer.
    std::vector<FeatureHandle> Walk(RecordSetHandle set, FeatureHandle* last = nullptr)
    {
        std::vector<FeatureHandle> seen;
        RecordIterator it;
        const LayerId layers[] = {layer_};
        FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, set, it);
        for (; h.Valid(); h = DbNextRecord(*db_, it))
            seen.push_back(h);
        if (last)
            *last = h;
        return seen;
    }

    FileHandle file_;
    LayerId layer_;
    RecordSetHandle set_;
};

TEST_F(Walks, EveryCountyOnceThenTheEnd)
{
    FeatureHandle last;
    const auto seen = Walk(kNoRecordSet, &last);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCounties));
    EXPECT_EQ(last.value, kWalkEnd);
    EXPECT_FALSE(ErrCodeFull().IsError());
    std::set<std::int32_t> records;
    for (FeatureHandle h : seen) {
        EXPECT_EQ(LyrHandleLayer(*db_, h), layer_);
        records.insert(LyrHandleRecord(*db_, h).value);
    }
    EXPECT_EQ(records.size(), seen.size());
    EXPECT_EQ(DbRecordExists(*db_, seen.back()), 1);
    EXPECT_EQ(DbRecordExists(*db_, LyrPackHandle(*db_, layer_, RecordNumber{kCounties})), 0);

    // Two layers of the same file: every record of the first, then of the second.
    RecordIterator it;
    const LayerId twice[] = {layer_, layer_};
    int count = 0;
    for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, twice, kNoRecordSet, it); h.Valid();
         h = DbNextRecord(*db_, it))
        ++count;
    EXPECT_EQ(count, 2 * kCounties);
    // A bad index id or an empty list visits nothing.
    EXPECT_EQ(DbWalkByIndex(*db_, IndexId{3}, twice, kNoRecordSet, it).value, -1);
    EXPECT_EQ(DbWalkByIndex(*db_, IndexId{0}, {}, kNoRecordSet, it).value, -1);
}

TEST_F(Walks, FlagsDeletedMarksAndCallbacks)
{
    ASSERT_EQ(DbRecordSetFlagTest(*db_, set_, SelectionFlag, SelectionFlag, kFlagTestEqual), 0);
    // Nothing selected: the callback walk returns before reading a record.
    DlgListHandle list =
        LyrListFromBytes(*db_, std::vector<std::uint8_t>{static_cast<std::uint8_t>(layer_.value)});
    int calls = 0;
    const WalkCallback count = [&calls](MapDatabase&, FeatureHandle) { return ++calls, 0; };
    EXPECT_EQ(DbForEachRecord(*db_, nullptr, IndexId{0}, 0, list, set_, count), 0);
    EXPECT_EQ(calls, 0);

    const auto all = Walk(kNoRecordSet);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kCounties));
    for (std::size_t i : {5u, 6u, 100u, 3000u})
        ASSERT_GE(FlgChangeRecord(*db_, all[i], 0, SelectionFlag), 0);
    EXPECT_EQ(DbForEachRecord(*db_, nullptr, IndexId{0}, 0, list, set_, count), 0);
    EXPECT_EQ(calls, 4);

    // A deleted feature drops out unless deleted records are accepted.
    FileSlot* slot = DbFileSlotGet(*db_, file_);
    const GeoFileHandle h{slot->engine};
    ASSERT_EQ(BfGoto(*db_->geo, h, LyrHandleRecord(*db_, all[100]).value),
              LyrHandleRecord(*db_, all[100]).value);
    const std::array<std::uint8_t, 1> on{1};
    ASSERT_GE(BfPutColumnValue(*db_->geo, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Deleted)), on), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, all[100]), 1);
    EXPECT_EQ(DbIsRecordDeleted(*db_, all[101]), 0);
    ASSERT_EQ(DbRecordSetDeleted(*db_, set_, 0), 0);
    EXPECT_EQ(Walk(set_).size(), 3u);
    ASSERT_EQ(DbRecordSetDeleted(*db_, set_, kDeletedAccepted), 0);
    EXPECT_EQ(Walk(set_).size(), 4u);

    // The callback test decides last; a walk callback's non-zero result stops the walk.
    ASSERT_EQ(DbRecordSetFlags(*db_, set_, kSetFlags | kSetDeleted, 0), 0);
    ASSERT_EQ(DbRecordSetCallback(
                  *db_, set_,
                  [&all](MapDatabase&, FeatureHandle r, std::int32_t, std::intptr_t) {
                      return r == all[7] ? 1 : 0;
                  },
                  0),
              0);
    EXPECT_EQ(Walk(set_), std::vector<FeatureHandle>{all[7]});
    calls = 0;
    const WalkCallback cancel = [&calls](MapDatabase&, FeatureHandle) { return ++calls == 3 ? 32769 : 0; };
    EXPECT_EQ(DbForEachRecord(*db_, nullptr, IndexId{0}, 0, list, kNoRecordSet, cancel), 32769);
    EXPECT_EQ(calls, 3);
    DlgListFree(list);
}

TEST_F(Walks, SeekCountsOnlyAcceptedRecords)
{
    const auto all = Walk(kNoRecordSet);
    EXPECT_EQ(DbSeekRecord(*db_, layer_, kNoFeature, 0, 0, IndexId{0}, kNoRecordSet), all.front());
    EXPECT_EQ(DbSeekRecord(*db_, layer_, kNoFeature, 0, 2, IndexId{0}, kNoRecordSet), all.back());
    EXPECT_EQ(DbSeekRecord(*db_, layer_, all[10], -3, 1, IndexId{0}, kNoRecordSet), all[7]);
    EXPECT_EQ(DbSeekRecord(*db_, layer_, all.back(), 1, 1, IndexId{0}, kNoRecordSet).value, kWalkEnd);

    // Accept only every tenth record: the first is rejected, so mode 0 gives the first accepted.
    std::set<std::int32_t> tenth;
    for (std::size_t i = 3; i < all.size(); i += 10)
        tenth.insert(all[i].value);
    ASSERT_EQ(DbRecordSetCallback(
                  *db_, set_,
                  [&tenth](MapDatabase&, FeatureHandle r, std::int32_t, std::intptr_t) {
                      return tenth.count(r.value) ? 1 : 0;
                  },
                  0),
              0);
    EXPECT_EQ(DbSeekRecord(*db_, layer_, kNoFeature, 0, 0, IndexId{0}, set_), all[3]);
    EXPECT_EQ(DbSeekRecord(*db_, layer_, all[3], 2, 1, IndexId{0}, set_), all[23]);
    EXPECT_EQ(DbSeekRecord(*db_, layer_, all[23], -1, 1, IndexId{0}, set_), all[13]);
    ErrReset();
    EXPECT_EQ(DbSeekRecord(*db_, layer_, all[3], 1, 5, IndexId{0}, set_).value, -1);
    EXPECT_EQ(ErrCodeFull().value, 32877);
    ErrReset();
}

TEST_F(Walks, AnEngineFailureMidWalkIsAFailureNotTheEnd)
{
    // The record file loses its second half behind the engine's back.
    const fs::path records = dir_ / "counties.zgr";
    fs::resize_file(records, fs::file_size(records) / 2);
    FeatureHandle last;
    const auto seen = Walk(kNoRecordSet, &last);
    EXPECT_LT(seen.size(), static_cast<std::size_t>(kCounties));
    EXPECT_EQ(last.value, -1);
    EXPECT_TRUE(ErrCodeFull().IsError());
    ErrReset();

    DlgListHandle list =
        LyrListFromBytes(*db_, std::vector<std::uint8_t>{static_cast<std::uint8_t>(layer_.value)});
    EXPECT_EQ(DbForEachRecord(*db_, nullptr, IndexId{0}, 0, list, kNoRecordSet,
                              [](MapDatabase&, FeatureHandle) { return 0; }),
              -1);
    DlgListFree(list);
    ErrReset();
}

// A flag-scan walk answers for its own steps only: an error that earlier work left pending (a
// count over a layer that is gone) fails neither a later count nor the selection extent.
TEST_F(Walks, AFlagScanFailsOnlyOnItsOwnErrors)
{
    const auto all = Walk(kNoRecordSet);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kCounties));
    for (std::size_t i : {5u, 6u, 100u, 3000u})
        ASSERT_GE(FlgChangeRecord(*db_, all[i], 0, SelectionFlag), 0);
    ASSERT_EQ(DbRecordSetFlagTest(*db_, set_, SelectionFlag, SelectionFlag, kFlagTestEqual), 0);
    ASSERT_EQ(DbRecordSetDeleted(*db_, set_, 0), 0);
    MapRect before;
    ASSERT_EQ(DbSelectionExtent(*db_, before), 1);

    EXPECT_LT(FlgCountLayer(*db_, LayerId{99}, SelectionFlag, SelectionFlag), 1);
    ASSERT_TRUE(ErrCodeFull().IsError());
    EXPECT_EQ(FlgCountLayer(*db_, layer_, SelectionFlag, SelectionFlag), 4);
    MapRect after;
    EXPECT_EQ(DbSelectionExtent(*db_, after), 1);
    EXPECT_EQ(after, before);
    FeatureHandle last;
    EXPECT_EQ(Walk(set_, &last).size(), 4u);
    EXPECT_EQ(last.value, kWalkEnd);
    ErrReset();
}

// The selection extent takes the selected records of the visible layers only, grows a point's
// rectangle by half its measured symbol on each side (and a region's not at all), and gives the
// empty rectangle when nothing counts.
TEST_F(Walks, SelectionExtentGrowsPointsBySymbolsOnVisibleLayersOnly)
{
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".dbf"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_cities") + ext,
                      dir_ / (std::string("cities") + ext), fs::copy_options::overwrite_existing);
    const FileHandle cities = DbOpenFile(*db_, (dir_ / "cities.zgx").string(), 1);
    ASSERT_TRUE(cities.Valid()) << ErrCodeFull().value;
    const LayerId points = LyrFileLayer(*db_, cities.value);
    ASSERT_EQ(LyrGetType(*db_, points), static_cast<int>(LayerType::Point));
    const auto rectOf = [&](FeatureHandle h) {
        std::array<std::uint8_t, 16> b{};
        EXPECT_EQ(DbGetValue(*db_, h, FieldId{22}, b, 0), 0);
        std::int32_t w[4];
        std::memcpy(w, b.data(), sizeof w); // little-endian words, as the host keeps them
        return MapRect{w[0], w[1], w[2], w[3]};
    };
    int measured = 0;
    const DbSymbolMeasure tenBySix = [&](MapDatabase&, LayerId layer, std::int32_t& w, std::int32_t& h) {
        EXPECT_EQ(layer, points) << "only point layers are measured";
        ++measured;
        w = 10;
        h = 6;
        return true;
    };

    MapRect extent;
    EXPECT_EQ(DbSelectionExtent(*db_, extent, tenBySix), 0);
    EXPECT_TRUE(CrdRectIsReset(extent));

    RecordIterator it;
    const LayerId cityLayers[] = {points};
    const FeatureHandle city = DbWalkByIndex(*db_, IndexId{0}, cityLayers, kNoRecordSet, it);
    ASSERT_TRUE(city.Valid());
    ASSERT_GE(FlgChangeRecord(*db_, city, 0, SelectionFlag), 0);
    const MapRect at = rectOf(city);
    ASSERT_EQ(DbSelectionExtent(*db_, extent, tenBySix), 1);
    EXPECT_EQ(extent, (MapRect{at.xmin - 5, at.ymin - 3, at.xmax + 5, at.ymax + 3}));
    EXPECT_EQ(measured, 1);

    const auto counties = Walk(kNoRecordSet);
    ASSERT_GE(FlgChangeRecord(*db_, counties[10], 0, SelectionFlag), 0);
    MapRect both = rectOf(counties[10]);
    CrdRectUnion(both, {at.xmin - 5, at.ymin - 3, at.xmax + 5, at.ymax + 3});
    ASSERT_EQ(DbSelectionExtent(*db_, extent, tenBySix), 1);
    EXPECT_EQ(extent, both);

    ASSERT_GE(LyrSetState(*db_, points, LayerState::kVisible, 0, 1), 0);
    ASSERT_EQ(DbSelectionExtent(*db_, extent, tenBySix), 1);
    EXPECT_EQ(extent, rectOf(counties[10])) << "a hidden layer's selection does not count";
    ASSERT_GE(LyrSetState(*db_, layer_, LayerState::kVisible, 0, 1), 0);
    EXPECT_EQ(DbSelectionExtent(*db_, extent, tenBySix), -1) << "no visible layer: no list to walk";
    EXPECT_TRUE(CrdRectIsReset(extent));
    DbCloseFile(*db_, cities, kCloseNoWrite);
}

} // namespace
