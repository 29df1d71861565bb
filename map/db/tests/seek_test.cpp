// Positioning through an index over the sample counties and their table: first, last and steps
// in the order of the keys, judged against the keys sorted, with and without a record set.
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/seek.h"
#include "db/walk.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "qel/error.h"
#include "testsupport/mapdb.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Seek : public MapDbTest
{
protected:
    void SetUp() override { MapDbTest::SetUp(); }
    void TearDown() override
    {
        DbRecordSetFree(*db_, set_);
        MapDbTest::TearDown();
    }

    /// Opens a copy of a sample family member set and answers the file and its layer.
    FileHandle Open(std::initializer_list<const char*> exts, const char* opened, LayerId& layer)
    {
        for (const char* ext : exts)
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        const FileHandle file = DbOpenFile(*db_, (dir_ / (std::string("counties") + opened)).string(), 1);
        EXPECT_TRUE(file.Valid()) << ErrCodeFull().value;
        layer = LyrFileLayer(*db_, file.value);
        return file;
    }

    /// The key of a record: the feature's ID or the row's FIPS.
    std::string Key(FeatureHandle h)
    {
        std::array<std::uint8_t, kValueBufferSize> buffer{};
        if (DbGetValue(*db_, h, FieldId{0}, buffer, 0) == 0)
            return reinterpret_cast<const char*>(buffer.data());
        const TableHandle table{
            static_cast<std::uint16_t>(db_->files.slots[static_cast<std::size_t>(file_.value)].engine)};
        bool out = false;
        EXPECT_EQ(DbfGoto(table, LyrHandleRecord(*db_, h).value, out), LyrHandleRecord(*db_, h).value);
        DbfValue v;
        EXPECT_EQ(DbfGetValue(DbfFieldByName(table, "FIPS"), v), 1);
        return v.text;
    }

    /// Every record of the layer in record order (a table's through its record-number order).
    std::vector<FeatureHandle> All(LayerId layer)
    {
        const bool table = DbGetFileKind(*db_, file_) == FileKind::Table;
        const auto step = [&](FeatureHandle from, int mode) {
            return table ? RecSeek(*db_, layer, IndexId::Of(file_, kIdxSlotOrder), from.Valid() ? 1 : 0, mode,
                                   from)
                         : DbSeekRecord(*db_, layer, from, from.Valid() ? 1 : 0, mode, IndexId{0},
                                        kNoRecordSet);
        };
        std::vector<FeatureHandle> all;
        for (FeatureHandle h = step(kNoFeature, kSeekFirst); h.Valid(); h = step(h, kSeekFrom))
            all.push_back(h);
        return all;
    }

    /// The keys of the records sorted, as the key order has them.
    std::vector<std::string> SortedKeys(LayerId layer)
    {
        std::vector<std::string> keys;
        for (FeatureHandle h : All(layer))
            keys.push_back(Key(h));
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    /// First, last and steps through the key order agree with the sorted keys.
    void ExpectKeyOrder(LayerId layer, IndexId key)
    {
        const std::vector<std::string> sorted = SortedKeys(layer);
        ASSERT_EQ(sorted.size(), 3107u);
        const FeatureHandle first = RecSeek(*db_, layer, key, 0, kSeekFirst, kNoFeature);
        ASSERT_TRUE(first.Valid()) << ErrCodeFull().value;
        EXPECT_EQ(Key(first), sorted.front());
        const FeatureHandle last = RecSeek(*db_, layer, key, 0, kSeekLast, kNoFeature);
        ASSERT_TRUE(last.Valid());
        EXPECT_EQ(Key(last), sorted.back());
        const FeatureHandle tenth = RecSeek(*db_, layer, key, 9, kSeekFirst, kNoFeature);
        ASSERT_TRUE(tenth.Valid());
        EXPECT_EQ(Key(tenth), sorted[9]);
        const FeatureHandle seventh = RecSeek(*db_, layer, key, -3, kSeekFrom, tenth);
        ASSERT_TRUE(seventh.Valid());
        EXPECT_EQ(Key(seventh), sorted[6]);
        const FeatureHandle eleventh = RecSeek(*db_, layer, key, 1, kSeekFrom, tenth);
        ASSERT_TRUE(eleventh.Valid());
        EXPECT_EQ(Key(eleventh), sorted[10]);
        // Off either end: the end, no failure.
        EXPECT_EQ(RecSeek(*db_, layer, key, 1, kSeekFrom, last).value, kWalkEnd);
        EXPECT_EQ(RecSeek(*db_, layer, key, -1, kSeekFrom, first).value, kWalkEnd);
        EXPECT_FALSE(ErrCodeFull().IsError());
        // A bad mode or slot.
        EXPECT_EQ(RecSeek(*db_, layer, key, 0, 3, kNoFeature).value, -1);
        EXPECT_EQ(RecSeek(*db_, layer, IndexId::Of(file_, 13), 0, kSeekFirst, kNoFeature).value, -1);

        // With a record set, only the selected records count.
        std::vector<FeatureHandle> chosen;
        for (FeatureHandle h : All(layer))
            if (Key(h) == sorted[100] || Key(h) == sorted[2000] || Key(h) == sorted[3000])
                chosen.push_back(h);
        ASSERT_EQ(chosen.size(), 3u);
        for (FeatureHandle h : chosen)
            ASSERT_EQ(FlgChangeRecord(*db_, h, 0, SelectionFlag), 0);
        set_ = DbRecordSetCreate(*db_);
        ASSERT_EQ(DbRecordSetFlagTest(*db_, set_, SelectionFlag, SelectionFlag, kFlagTestEqual), 0);
        const FeatureHandle a = DbSeekRecord(*db_, layer, kNoFeature, 0, 0, key, set_);
        ASSERT_TRUE(a.Valid());
        EXPECT_EQ(Key(a), sorted[100]);
        const FeatureHandle b = DbSeekRecord(*db_, layer, a, 1, 1, key, set_);
        ASSERT_TRUE(b.Valid());
        EXPECT_EQ(Key(b), sorted[2000]);
        const FeatureHandle c = DbSeekRecord(*db_, layer, kNoFeature, 0, 2, key, set_);
        ASSERT_TRUE(c.Valid());
        EXPECT_EQ(Key(c), sorted[3000]);
    }

    FileHandle file_;
    RecordSetHandle set_;
};

TEST_F(Seek, AGeographicLayerStepsInTheOrderOfItsIds)
{
    LayerId layer;
    file_ = Open({".zgx", ".zgr", ".zgi", ".NDB"}, ".zgx", layer);
    ExpectKeyOrder(layer, IndexId::Of(file_, kIdxSlotKey));
    // Slot 0 of a geographic file is its current index: the IDs again.
    const FeatureHandle first = RecSeek(*db_, layer, IndexId{0}, 0, kSeekFirst, kNoFeature);
    ASSERT_TRUE(first.Valid());
    EXPECT_EQ(Key(first), SortedKeys(layer).front());
}

TEST_F(Seek, ATableStepsInItsKeyOrderAndItsRecordOrder)
{
    LayerId layer;
    file_ = Open({".dbf"}, ".dbf", layer);
    ASSERT_EQ(IdxSetKeyColumn(*db_, db_->files.slots[static_cast<std::size_t>(file_.value)], "FIPS"), 0);
    ErrReset();
    ExpectKeyOrder(layer, IndexId::Of(file_, kIdxSlotKey));
    // Slot 0 is the record-number order.
    EXPECT_EQ(LyrHandleRecord(*db_, RecSeek(*db_, layer, IndexId{0}, 0, kSeekLast, kNoFeature)).value, 3106);
    EXPECT_EQ(LyrHandleRecord(*db_, RecSeek(*db_, layer, IndexId{0}, 5, kSeekFirst, kNoFeature)).value, 5);
}

TEST_F(Seek, AMissingNameIndexIsAFailure)
{
    LayerId layer;
    file_ = Open({".zgx", ".zgr", ".zgi"}, ".zgx", layer);
    EXPECT_EQ(RecSeek(*db_, layer, IndexId::Of(file_, kIdxSlotKey), 0, kSeekFirst, kNoFeature).value, -1);
    EXPECT_EQ(ErrCodeFull().value, kErrIndexMissing);
}

} // namespace
