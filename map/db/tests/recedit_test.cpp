// Adding features with given, taken and generated keys, free keys, and the deleted mark, over a
// copy of the sample counties.
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "testsupport/mapdb.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kCounties = 3107;

class RecEdit : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        DbSetKeyBase("KIM");
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        file_ = DbOpenFile(*db_, (dir_ / "counties.zgx").string(), 1);
        ASSERT_TRUE(file_.Valid());
        layer_ = LyrFileLayer(*db_, file_.value);
    }
    void TearDown() override
    {
        DbCloseFile(*db_, file_, kCloseNoWrite);
        MapDbTest::TearDown();
    }

    std::string Key(FeatureHandle h)
    {
        std::array<std::uint8_t, 64> buffer{};
        EXPECT_EQ(DbGetValue(*db_, h, FieldId{0}, buffer, 0), 0);
        return reinterpret_cast<const char*>(buffer.data());
    }

    std::int32_t Count(RecordSetHandle set)
    {
        RecordIterator it;
        const LayerId layers[] = {layer_};
        std::int32_t n = 0;
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, set, it); h.Valid();
             h = DbNextRecord(*db_, it))
            ++n;
        return n;
    }

    FileHandle file_;
    LayerId layer_;
};

TEST_F(RecEdit, AddsWithGivenAndGeneratedKeys)
{
    const FeatureHandle road = DbAddRecord(*db_, layer_, "  ROAD ", kPartOwn);
    ASSERT_TRUE(road.Valid());
    EXPECT_EQ(Key(road), "ROAD");
    EXPECT_EQ(DbFileRecordCount(*db_, file_), kCounties + 1);
    EXPECT_EQ(Count(kNoRecordSet), kCounties + 1);
    // A key a live feature holds adds nothing while keys are checked.
    EXPECT_FALSE(DbAddRecord(*db_, layer_, "ROAD", kPartOwn).Valid());
    EXPECT_EQ(DbFileRecordCount(*db_, file_), kCounties + 1);
    // A blank key becomes the user name and the record count, or the next free number.
    const FeatureHandle generated = DbAddRecord(*db_, layer_, "   ", kPartOwn);
    ASSERT_TRUE(generated.Valid());
    EXPECT_EQ(Key(generated), "KIM3108");
    EXPECT_EQ(Key(DbAddRecord(*db_, layer_, "", kPartOwn)), "KIM3109");
    // With key checks off the same key may be added twice.
    DbSetOption(*db_, static_cast<int>(DbOption::CheckKeys), 0);
    const FeatureHandle twice = DbAddRecord(*db_, layer_, "ROAD", kPartOwn);
    ASSERT_TRUE(twice.Valid());
    EXPECT_EQ(Key(twice), "ROAD");
    DbSetOption(*db_, static_cast<int>(DbOption::CheckKeys), 1);
    // A request for a part the layer does not have adds nothing.
    EXPECT_FALSE(DbAddRecord(*db_, layer_, "TABLEONLY", kPartTable).Valid());
}

TEST_F(RecEdit, UniqueKeysBySuffixAndGeneration)
{
    ASSERT_TRUE(DbAddRecord(*db_, layer_, "ROAD", kPartOwn).Valid());
    ASSERT_TRUE(DbAddRecord(*db_, layer_, "ROAD-0", kPartOwn).Valid());
    std::string key = "ROAD";
    EXPECT_EQ(DbMakeUniqueKey(*db_, layer_, key, 11), 0);
    EXPECT_EQ(key, "ROAD-1");
    key = "FREE";
    EXPECT_EQ(DbMakeUniqueKey(*db_, layer_, key, 11), 1);
    EXPECT_EQ(key, "FREE");
    key = "";
    EXPECT_EQ(DbMakeUniqueKey(*db_, layer_, key, 11), 2);
    EXPECT_EQ(key, "KIM3109");
    key = "";
    EXPECT_EQ(DbMakeUniqueKey(*db_, layer_, key, 4), 3);
    EXPECT_EQ(key, "KIM");
}

/// The keys a run of new features takes are found through the name index: only a live feature
/// with exactly the key holds it.
TEST_F(RecEdit, AKeyIsHeldByALiveFeatureWithExactlyIt)
{
    const FeatureHandle road = DbAddRecord(*db_, layer_, "ROAD", kPartOwn);
    ASSERT_TRUE(road.Valid());
    std::string key = "road";
    EXPECT_EQ(DbMakeUniqueKey(*db_, layer_, key, 11), 1) << "another case is another key";
    key = "ROA";
    EXPECT_EQ(DbMakeUniqueKey(*db_, layer_, key, 11), 1) << "a key's beginning is not the key";
    ASSERT_EQ(DbDeleteRecord(*db_, road, kPartOwn), 0);
    key = "ROAD";
    EXPECT_EQ(DbMakeUniqueKey(*db_, layer_, key, 11), 1) << "a deleted feature holds no key";
    EXPECT_EQ(key, "ROAD");
}

TEST_F(RecEdit, DeletedMarksComeAndGo)
{
    RecordIterator it;
    const LayerId layers[] = {layer_};
    const FeatureHandle first = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
    const FeatureHandle second = DbNextRecord(*db_, it);
    const RecordSetHandle live = DbRecordSetCreate(*db_);
    ASSERT_EQ(DbRecordSetDeleted(*db_, live, 0), 0);
    ASSERT_EQ(DbDeleteRecord(*db_, first, kPartOwn | kPartLinked), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, first), 1);
    EXPECT_EQ(DbIsRecordDeleted(*db_, second), 0);
    EXPECT_EQ(Count(live), kCounties - 1);
    ASSERT_EQ(DbUndeleteRecord(*db_, first, kPartOwn), 0);
    EXPECT_EQ(DbIsRecordDeleted(*db_, first), 0);
    EXPECT_EQ(Count(live), kCounties);
    // The key of a deleted feature is free again.
    const std::string key = Key(second);
    ASSERT_EQ(DbDeleteRecord(*db_, second, kPartOwn), 0);
    EXPECT_TRUE(DbAddRecord(*db_, layer_, key, kPartOwn).Valid());
    DbRecordSetFree(*db_, live);
}

TEST_F(RecEdit, ANewTableRecallsADeletedRowOnceOneWasDeleted)
{
    const TbsHandle s = TbsCreate();
    TbsSetProperty(s, {}, TbsCode::LinkKind, TbsValue::Number(1));
    const TbsFieldId id = TbsAppendField(s);
    TbsSetProperty(s, id, TbsCode::Name, TbsValue::Text("ID"));
    TbsSetProperty(s, id, TbsCode::ValueType, TbsValue::Number(9));
    TbsSetProperty(s, id, TbsCode::Width, TbsValue::Number(10));
    TbsSetProperty(s, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
    const std::string description = "Keys";
    const FileHandle table = DbCreateFile(*db_, (dir_ / "keys.dbf").string(), &description, nullptr, s);
    TbsDestroy(s);
    ASSERT_TRUE(table.Valid()) << ErrCodeFull().value;
    const LayerId layer = LyrFileLayer(*db_, table.value);
    // A new table's rows are appended without a search for deleted rows.
    const FeatureHandle a = DbAddRecord(*db_, layer, "A", kPartOwn);
    ASSERT_TRUE(a.Valid());
    ASSERT_TRUE(DbAddRecord(*db_, layer, "B", kPartOwn).Valid());
    EXPECT_FALSE(DbAddRecord(*db_, layer, "B", kPartOwn).Valid()); // a live row holds it
    EXPECT_EQ(DbFileRecordCount(*db_, table), 2);
    // Once a row is deleted, adding its key recalls it rather than appending a row.
    ASSERT_EQ(DbDeleteRecord(*db_, a, kPartOwn), 0);
    EXPECT_TRUE(DbAddRecord(*db_, layer, "A", kPartOwn).Valid());
    EXPECT_EQ(DbFileRecordCount(*db_, table), 2);
    DbCloseFile(*db_, table, kCloseDelete);
}

} // namespace
