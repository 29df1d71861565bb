// Writing a linked column through a feature that has no attribute row, over the sample counties
// linked to a copy of their table: the first write makes one row that the link then finds (also
// while the key index's upkeep is suspended), later writes reuse it, a write that fails leaves no
// row behind, and a key index older than its table is not trusted for the link.
#include "db/access.h"
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/notify.h"
#include "db/partner.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "qel/error.h"
#include "testsupport/filefaults.h"
#include "testsupport/mapdb.h"
#include "testsupport/tablestruct.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LinkedWrite : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        for (const char* ext : {".dbf", ".ndx", ".tat"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("rates") + ext));
        geoFile_ = DbOpenFile(*db_, Path("counties.zgx"), 1);
        ASSERT_TRUE(geoFile_.Valid());
        geo_ = LyrFileLayer(*db_, geoFile_.value);
        tableFile_ = DbOpenFile(*db_, Path("rates.dbf"), 1);
        ASSERT_TRUE(tableFile_.Valid());
        table_ = LyrFileLayer(*db_, tableFile_.value);
    }

    std::int32_t Rows()
    {
        FileProp p;
        EXPECT_GE(DbGetFileProp(*db_, tableFile_, FileAttribute::Records, p, 4), 0);
        return p.number;
    }

    FeatureHandle FirstFeature()
    {
        RecordIterator it;
        const LayerId layers[] = {geo_};
        return DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
    }

    FieldId Column(int n) const { return FieldId::Of(tableFile_.value, n); }

    /// Gives every row of the table copy a key that no county has (before the link, so that the
    /// features keep theirs), then links the copy to the counties.
    void LinkWithoutRows()
    {
        RecordIterator it;
        const LayerId layers[] = {table_};
        int n = 0;
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
             h = DbNextRecord(*db_, it)) {
            std::array<std::uint8_t, 16> key{};
            std::snprintf(reinterpret_cast<char*>(key.data()), key.size(), "Z%04d", n++ % 10000);
            ASSERT_EQ(DbPutValue(*db_, h, FieldId{0}, key, 0), 0);
        }
        ASSERT_EQ(LyrLinkTable(*db_, geo_, table_), 0);
    }

    /// Writes an unemployment rate through the feature; DbPutValue's result.
    int PutRate(FeatureHandle f, double rate)
    {
        std::array<std::uint8_t, sizeof rate> bytes{};
        std::memcpy(bytes.data(), &rate, sizeof rate);
        return DbPutValue(*db_, f, Column(kUnemp), bytes, 0);
    }

    /// The rate read through the feature, or -1 when it does not read as present.
    double Rate(FeatureHandle f)
    {
        std::array<std::uint8_t, 8> bytes{};
        if (DbGetValue(*db_, f, Column(kUnemp), bytes, 0) != 0)
            return -1;
        double rate = 0;
        std::memcpy(&rate, bytes.data(), sizeof rate);
        return rate;
    }

    /// The live rows of the table whose key is `key`, counted row by row.
    int RowsWithKey(const std::string& key)
    {
        const TableHandle t{static_cast<std::uint16_t>(db_->files.slots[tableFile_.value].engine)};
        int n = 0;
        for (std::int32_t row = 0; row < Rows(); ++row) {
            bool out = false;
            std::string text;
            if (DbfGoto(t, row, out) == row && !out && DbfIsDeleted(t) == 0 &&
                DbfGetFieldText(Column(0), text) == 1 && text == key)
                ++n;
        }
        return n;
    }

    static constexpr int kUnemp = 3;

    FileHandle geoFile_, tableFile_;
    LayerId geo_, table_;
};

TEST_F(LinkedWrite, TheFirstWriteMakesOneRowThatLaterWritesReuse)
{
    LinkWithoutRows();
    const FeatureHandle f = FirstFeature();
    ASSERT_TRUE(f.Valid());
    ASSERT_EQ(DbLinkedRecord(*db_, f), kNoTwin);
    const std::int32_t before = Rows();

    // With the key index's upkeep suspended for a batch, the new row is not in the index yet: the
    // link still finds it, and a second write reuses it.
    ASSERT_EQ(DbBeginBatch(*db_, tableFile_, 10, 8), DbResult::Ok);
    ASSERT_EQ(PutRate(f, 4.5), 0) << ErrCodeFull().value;
    ASSERT_EQ(PutRate(f, 5.5), 0) << ErrCodeFull().value;
    EXPECT_EQ(Rows(), before + 1);
    const FeatureHandle row = DbLinkedRecord(*db_, f);
    ASSERT_TRUE(row.Valid());
    EXPECT_EQ(LyrHandleRecord(*db_, row).value, before);
    EXPECT_DOUBLE_EQ(Rate(f), 5.5);
    ASSERT_EQ(DbEndBatch(*db_, tableFile_, 0), DbResult::Ok);

    // With the index rebuilt the row is found through it; still one row holds the key.
    ASSERT_EQ(PutRate(f, 6.5), 0);
    EXPECT_EQ(Rows(), before + 1);
    EXPECT_EQ(DbLinkedRecord(*db_, f), row);
    EXPECT_DOUBLE_EQ(Rate(f), 6.5);
    EXPECT_EQ(RowsWithKey("01001"), 1);

    // The info window's form: text typed into the number column of another county.
    RecordIterator it;
    const LayerId layers[] = {geo_};
    DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
    const FeatureHandle g = DbNextRecord(*db_, it);
    const char typed[] = "7.5";
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(typed), sizeof typed);
    ASSERT_EQ(DbPutValue(*db_, g, Column(kUnemp), bytes, static_cast<std::int32_t>(ValueType::Text)), 0);
    ASSERT_EQ(DbPutValue(*db_, g, Column(kUnemp), bytes, static_cast<std::int32_t>(ValueType::Text)), 0);
    EXPECT_EQ(Rows(), before + 2);
    EXPECT_DOUBLE_EQ(Rate(g), 7.5);
}

TEST_F(LinkedWrite, AWriteThatFailsLeavesNoRow)
{
    LinkWithoutRows();
    const FeatureHandle f = FirstFeature();
    const std::int32_t before = Rows();
    // A value of the wrong size is refused before any row is made.
    const std::array<std::uint8_t, 4> tooShort{};
    EXPECT_EQ(DbPutValue(*db_, f, Column(kUnemp), tooShort, 0), -1);
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(DbLinkedRecord(*db_, f), kNoTwin);

    // A feature whose key is wider than the table's key column gets no row: cut, its key would
    // name another county's row.
    TestTableStructure s({{"FIPS", kTbsCharacter, 4}, {"RATE", kTbsFloat, 5, 1}});
    s.Key("FIPS");
    const FileHandle narrow = DbCreateFile(*db_, Path("narrow.dbf"), nullptr, nullptr, s);
    ASSERT_TRUE(narrow.Valid());
    ASSERT_EQ(DbCommitFile(*db_, narrow), DbResult::Ok);
    ASSERT_EQ(LyrUnlinkTable(*db_, geo_), 0);
    ASSERT_EQ(LyrLinkTable(*db_, geo_, LyrFileLayer(*db_, narrow.value)), 0);
    const double rate = 1.5;
    std::array<std::uint8_t, sizeof rate> bytes{};
    std::memcpy(bytes.data(), &rate, sizeof rate);
    ErrReset();
    EXPECT_EQ(DbPutValue(*db_, f, FieldId::Of(narrow.value, 1), bytes, 0), -1);
    EXPECT_EQ(ErrCodeFull().value, 16994);
    EXPECT_EQ(DbFileRecordCount(*db_, narrow), 0);
}

/// Linked writes through the first counties, each making its row, unbatched and inside a batch
/// that suspends the key index's upkeep: both give the same rows.
class LinkedWriteBatch : public LinkedWrite, public testing::WithParamInterface<bool>
{
protected:
    std::string KeyOf(FeatureHandle f)
    {
        std::array<std::uint8_t, 256> key{};
        EXPECT_GE(DbGetValue(*db_, f, FieldId{0}, key, 0), 0);
        return reinterpret_cast<const char*>(key.data());
    }
};

TEST_P(LinkedWriteBatch, ABatchOfLinkedWritesGivesTheRowsUnbatchedWritesGive)
{
    constexpr int kWritten = 300;
    const bool batched = GetParam();
    LinkWithoutRows();
    std::vector<FeatureHandle> features;
    RecordIterator it;
    const LayerId layers[] = {geo_};
    for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
         h.Valid() && features.size() < kWritten + 1; h = DbNextRecord(*db_, it))
        features.push_back(h);
    ASSERT_EQ(features.size(), kWritten + 1u);
    const std::int32_t before = Rows();
    if (batched) {
        ASSERT_EQ(DbBeginBatch(*db_, tableFile_, kWritten, 8), DbResult::Ok);
    }
    for (int i = 0; i < kWritten; ++i) {
        ASSERT_EQ(PutRate(features[i], i), 0) << i;       // makes the row
        ASSERT_EQ(PutRate(features[i], i + 0.5), 0) << i; // finds it again
    }
    // A row of the table given the key of a county that has none yet: the county links to it.
    const FeatureHandle spare = LyrPackHandle(*db_, table_, RecordNumber{0});
    const std::string spareKey = KeyOf(features[kWritten]);
    const std::span keyBytes(reinterpret_cast<const std::uint8_t*>(spareKey.c_str()), spareKey.size() + 1);
    ASSERT_EQ(DbPutValue(*db_, spare, FieldId{0}, keyBytes, 0), 0) << ErrCodeFull().value;
    // And a county's row given a new key, which its county takes too: they stay linked.
    const std::string oldKey = KeyOf(features[0]);
    const FeatureHandle firstRow = LyrPackHandle(*db_, table_, RecordNumber{before});
    const char moved[] = "Y0000";
    ASSERT_EQ(DbPutValue(*db_, firstRow, FieldId{0},
                         std::span(reinterpret_cast<const std::uint8_t*>(moved), sizeof moved), 0),
              0);

    const auto check = [&](const char* when) {
        EXPECT_EQ(Rows(), before + kWritten) << when;
        EXPECT_EQ(KeyOf(features[0]), "Y0000") << when;
        EXPECT_EQ(RowsWithKey(oldKey), 0) << when;
        for (int i = 0; i < kWritten; ++i) {
            const FeatureHandle row = DbLinkedRecord(*db_, features[i]);
            ASSERT_EQ(LyrHandleRecord(*db_, row).value, before + i) << when << " " << i;
            EXPECT_DOUBLE_EQ(Rate(features[i]), i + 0.5) << when << " " << i;
        }
        EXPECT_EQ(LyrHandleRecord(*db_, DbLinkedRecord(*db_, features[kWritten])).value, 0) << when;
        for (const int i : {0, 1, kWritten / 2, kWritten - 1})
            EXPECT_EQ(RowsWithKey(KeyOf(features[i])), 1) << when << " " << i;
    };
    check("in the batch");
    if (batched) {
        ASSERT_EQ(DbEndBatch(*db_, tableFile_, 0), DbResult::Ok);
    }
    check("after it");
}

INSTANTIATE_TEST_SUITE_P(Batch, LinkedWriteBatch, testing::Bool());

TEST_F(LinkedWrite, WithoutRowsMadeOnWriteAValueForAFeatureWithoutARowIsDropped)
{
    LinkWithoutRows();
    ASSERT_EQ(DbSetOption(*db_, static_cast<int>(DbOption::CreateRowOnWrite), 0), 0);
    const FeatureHandle f = FirstFeature();
    const std::int32_t before = Rows();
    ErrReset();
    EXPECT_EQ(PutRate(f, 4.5), 0);
    EXPECT_FALSE(ErrCodeFull().IsError());
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(DbLinkedRecord(*db_, f), kNoTwin);
    EXPECT_EQ(Rate(f), -1) << "the column still reads blank";
    // A key is not dropped: written into a twin that is not there, it fails.
    const char key[] = "01001";
    EXPECT_EQ(
        DbPutValue(*db_, f, Column(0), std::span(reinterpret_cast<const std::uint8_t*>(key), sizeof key), 0),
        -1);
    EXPECT_EQ(Rows(), before);
    // With the option on again, the same write makes the row.
    ASSERT_EQ(DbSetOption(*db_, static_cast<int>(DbOption::CreateRowOnWrite), 1), 0);
    EXPECT_EQ(PutRate(f, 4.5), 0);
    EXPECT_EQ(Rows(), before + 1);
    EXPECT_DOUBLE_EQ(Rate(f), 4.5);
}

// A batch whose indexes cannot be rebuilt at its end leaves them missing, not trusted while they
// still hold the keys from before the batch: a row whose key changed in the batch is still found.
TEST_F(LinkedWrite, ABatchWhoseIndexesCannotBeRebuiltLeavesThemUntrusted)
{
    ASSERT_EQ(LyrLinkTable(*db_, geo_, table_), 0);
    RecordIterator it;
    const LayerId layers[] = {geo_};
    const FeatureHandle first = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
    const FeatureHandle second = DbNextRecord(*db_, it);
    ASSERT_EQ(LyrHandleRecord(*db_, DbLinkedRecord(*db_, first)).value, 0);
    ASSERT_EQ(DbBeginBatch(*db_, tableFile_, 10, 8), DbResult::Ok);
    // The first county and its row take a new key.
    const char key[] = "Z0000";
    ASSERT_EQ(DbPutValue(*db_, LyrPackHandle(*db_, table_, RecordNumber{0}), FieldId{0},
                         std::span(reinterpret_cast<const std::uint8_t*>(key), sizeof key), 0),
              0);
    const auto linked = [&](FeatureHandle f) { return LyrHandleRecord(*db_, DbLinkedRecord(*db_, f)).value; };
    EXPECT_EQ(linked(second), 1);
    EXPECT_EQ(linked(first), 0);
    {
        TestFileFaults faults(1);
        EXPECT_EQ(DbEndBatch(*db_, tableFile_, 0), DbResult::Failed);
        EXPECT_TRUE(faults.Fired());
    }
    EXPECT_EQ(linked(second), 1);
    EXPECT_EQ(linked(first), 0) << "the index from before the batch has no Z0000";
    // The next rebuild makes them whole again.
    ASSERT_EQ(DbRebuildIndexes(*db_, tableFile_, 0), 0) << ErrCodeFull().value;
    EXPECT_FALSE(db_->files.slots[tableFile_.value].indexes[kIdxSlotKey].Has(kIdxMissing));
    EXPECT_EQ(linked(second), 1);
    EXPECT_EQ(linked(first), 0);
}

// Rows made for features look for a deleted row with the key to recall only while the table may
// hold one: once a pass found none, until a row is deleted.
TEST_F(LinkedWrite, ARowDeletedAfterRowsWereMadeIsStillRecalledForItsKey)
{
    LinkWithoutRows();
    const FeatureHandle f = FirstFeature();
    ASSERT_EQ(PutRate(f, 2.5), 0);
    const std::int32_t rows = Rows();
    ASSERT_EQ(DbDeleteRecord(*db_, LyrPackHandle(*db_, table_, RecordNumber{5}), kPartOwn), 0);
    const FeatureHandle recalled = DbAddRecord(*db_, table_, "Z0005", kPartOwn);
    EXPECT_EQ(LyrHandleRecord(*db_, recalled).value, 5);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(RowsWithKey("Z0005"), 1);
}

// Two rows trade keys through the map database; the table is committed, closed and opened again:
// each county is linked to the row that holds its key now, through the key index on disk.
TEST_F(LinkedWrite, RowsThatTradeKeysAreFoundByTheirNewKeysOnceTheTableIsOpenedAgain)
{
    RecordIterator it;
    const LayerId layers[] = {table_};
    const FeatureHandle row0 = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
    const FeatureHandle row1 = DbNextRecord(*db_, it);
    ASSERT_EQ(LyrHandleRecord(*db_, row0).value, 0);
    ASSERT_EQ(LyrHandleRecord(*db_, row1).value, 1);
    const auto put = [&](FeatureHandle row, const char* key) {
        std::array<std::uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), key, std::strlen(key));
        ASSERT_EQ(DbPutValue(*db_, row, FieldId{0}, bytes, 0), 0) << key;
    };
    put(row0, "Z0000");
    put(row1, "01001");
    put(row0, "01003");
    ASSERT_EQ(DbCommitFile(*db_, tableFile_), DbResult::Ok);
    ASSERT_EQ(DbCloseFile(*db_, tableFile_), DbResult::Ok);

    tableFile_ = DbOpenFile(*db_, Path("rates.dbf"), 1);
    ASSERT_TRUE(tableFile_.Valid()) << PendingText();
    table_ = LyrFileLayer(*db_, tableFile_.value);
    ASSERT_EQ(LyrLinkTable(*db_, geo_, table_), 0);
    RecordIterator features;
    const LayerId counties[] = {geo_};
    const FeatureHandle autauga = DbWalkByIndex(*db_, IndexId{0}, counties, kNoRecordSet, features);
    const FeatureHandle baldwin = DbNextRecord(*db_, features);
    const FeatureHandle autaugaRow = DbLinkedRecord(*db_, autauga);
    const FeatureHandle baldwinRow = DbLinkedRecord(*db_, baldwin);
    ASSERT_TRUE(autaugaRow.Valid() && baldwinRow.Valid());
    EXPECT_EQ(LyrHandleRecord(*db_, autaugaRow).value, 1);
    EXPECT_EQ(LyrHandleRecord(*db_, baldwinRow).value, 0);
    EXPECT_DOUBLE_EQ(Rate(autauga), 9.1); // the rate that row 1, Baldwin's, holds
    EXPECT_DOUBLE_EQ(Rate(baldwin), 9.7);
}

class StaleIndex : public MapDbTest
{
};

TEST_F(StaleIndex, AFeatureIsNotLinkedToARowWhoseKeyChangedBehindTheIndex)
{
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                      dir_ / (std::string("counties") + ext));
    for (const char* ext : {".ndx", ".dbf"})
        fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                      dir_ / (std::string("rates") + ext));
    {
        // The first key's first digit changed by another program, which kept no index.
        constexpr std::streamoff kFirstKey = 161 + 1;
        std::fstream io(Path("rates.dbf"), std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(kFirstKey);
        io.write("Z", 1);
    }
    fs::last_write_time(Path("rates.dbf"), fs::last_write_time(Path("rates.ndx")) + std::chrono::hours(1));
    const FileHandle geo = DbOpenFile(*db_, Path("counties.zgx"), 1);
    const FileHandle table = DbOpenFile(*db_, Path("rates.dbf"), 1);
    ASSERT_TRUE(geo.Valid() && table.Valid());
    const LayerId g = LyrFileLayer(*db_, geo.value);
    ASSERT_EQ(LyrLinkTable(*db_, g, LyrFileLayer(*db_, table.value)), 0);
    RecordIterator it;
    const LayerId layers[] = {g};
    const FeatureHandle first = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
    const FeatureHandle second = DbNextRecord(*db_, it);
    EXPECT_EQ(DbLinkedRecord(*db_, first), kNoTwin) << "row 0 now holds Z1001";
    const FeatureHandle twin = DbLinkedRecord(*db_, second);
    ASSERT_TRUE(twin.Valid());
    EXPECT_EQ(LyrHandleRecord(*db_, twin).value, 1);
}

} // namespace
