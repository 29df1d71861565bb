// The edit store over real slot files in the swap directory.
#include "edits/edits.h"
#include "qel/error.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Starts the index engine before the store and ends them in the reverse order, because closing the
// remaining slots at shutdown still needs the engine.
class EditStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        // Stands in for the map's layers whatever mask is asked for; slots opened afterwards get
        // the tags 0, 2 and 7.
        db_.layerNumbers = [](std::uint16_t) { return std::vector<std::int16_t>{0, 2, 7}; };
        ASSERT_EQ(CdxStartup(db_), 0);
        ASSERT_EQ(EdStartup(db_), 0);
    }
    void TearDown() override
    {
        EdShutdown(db_);
        CdxShutdown(db_);
    }
    IndexStores db_;
};

TEST_F(EditStoreTest, BinaryRecordsTravelWholeAndReplaceTheirKey)
{
    int slot = EdSlotOpen(db_, 4, 13, false);
    ASSERT_EQ(slot, 1);
    // The explicit length keeps the leading zero byte in the key. The last byte, 0x20, would be
    // lost if binary keys were trimmed like text keys.
    const std::string key("\x00\x01\xFE\x20", 4);
    std::array<std::uint8_t, 13> data{0, 0, 7, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(EdPut(db_, slot, 2, key, data), 0);
    // Byte 2 travels in the record number, so this changes 458752 to 589824 while the entry text
    // stays the same. A replacement that compared texts alone would miss it.
    data[2] = 9;
    ASSERT_EQ(EdPut(db_, slot, 2, key, data), 0) << "the same key replaces";
    ASSERT_EQ(EdPut(db_, slot, 7, key, data), 0) << "another layer keeps its own";
    std::array<std::uint8_t, 13> out{};
    ASSERT_EQ(EdGet(db_, slot, 2, key, out), 0);
    EXPECT_EQ(out, data);
    // Layer 0 has a tag but no record, which must look to the caller just like a layer without a
    // tag.
    EXPECT_EQ(EdGet(db_, slot, 0, key, out), -1);
    EXPECT_EQ(EdGet(db_, slot, 5, key, out), -1) << "a layer without a tag";

    // Layer 0 holds nothing, so the listing starts with layer 2.
    EditCursor cursor;
    std::string keyOut;
    std::int16_t layer = -1;
    std::vector<std::int16_t> layers;
    for (EditCursor* c = EdFirst(db_, slot, cursor, &keyOut, out, &layer); c;
         c = EdNext(cursor, &keyOut, out, &layer)) {
        layers.push_back(layer);
        EXPECT_EQ(keyOut, key);
        EXPECT_EQ(out, data);
    }
    EXPECT_EQ(layers, (std::vector<std::int16_t>{2, 7}));
    EXPECT_EQ(EdSlotClose(db_, slot), 0);
    EXPECT_EQ(EdPut(db_, slot, 2, key, data), -1) << "a closed slot";
    // Slot 0, the failure value of EdSlotOpen, must be refused by the listing too.
    EXPECT_EQ(EdFirst(db_, 0, cursor, nullptr, out, nullptr), nullptr);
}

TEST_F(EditStoreTest, TextKeysDoNotMatchLongerKeys)
{
    int slot = EdSlotOpen(db_, 6, 2, true);
    ASSERT_GT(slot, 0);
    std::array<std::uint8_t, 2> a{1, 2}, b{3, 4}, out{};
    // The longer key goes in first: without padding, the prefix search for "AB" would find "ABC",
    // and the second put would remove that record. Padded to six characters the two differ at the
    // third.
    ASSERT_EQ(EdPut(db_, slot, 0, "ABC", a), 0);
    ASSERT_EQ(EdPut(db_, slot, 0, "AB", b), 0);
    ASSERT_EQ(EdGet(db_, slot, 0, "ABC", out), 0);
    EXPECT_EQ(out, a);
    ASSERT_EQ(EdGet(db_, slot, 0, "AB", out), 0);
    EXPECT_EQ(out, b);
}

TEST_F(EditStoreTest, TenSlotsAndTheirFiles)
{
    std::vector<int> slots;
    for (int i = 0; i < kEdSlots; ++i)
        slots.push_back(EdSlotOpen(db_, 2, 2, true));
    EXPECT_EQ(slots.back(), kEdSlots);
    EXPECT_EQ(EdSlotOpen(db_, 2, 2, true), 0) << "an eleventh slot";
    // The path is fetched while the slot is open, since closing it clears the index pointer needed
    // to ask for it.
    std::string path = db_.cdx->engine.Path(db_.edits->slots[0].index);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(EdSlotClose(db_, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(path)) << "closing deletes the file";
    // Slot 1 has just been freed, so the 0 comes from the size check (514 characters against 255)
    // and not from a lack of slots.
    EXPECT_EQ(EdSlotOpen(db_, 200, 60, false), 0) << "key and data beyond one entry";
}

// The layer-to-tag look-up forgets a closed slot: a slot opened next, whose index and tags may take
// the freed memory, files a record under the layer it was given.
TEST_F(EditStoreTest, AClosedSlotLeavesNoTagLookUpBehind)
{
    db_.layerNumbers = [](std::uint16_t) { return std::vector<std::int16_t>{2}; };
    int first = EdSlotOpen(db_, 2, 2, true);
    std::array<std::uint8_t, 2> data{5, 6}, out{};
    ASSERT_EQ(EdPut(db_, first, 2, "A", data), 0);
    ASSERT_EQ(EdSlotClose(db_, first), 0);
    EXPECT_EQ(db_.edits->lookupIndex, nullptr);
    EXPECT_EQ(db_.edits->lookupTag, nullptr);

    // Layer 8 now comes first, where the old slot had layer 2. A remembered tag at a reused
    // address could then belong to layer 8 and take a record meant for layer 2.
    db_.layerNumbers = [](std::uint16_t) { return std::vector<std::int16_t>{8, 2}; };
    int next = EdSlotOpen(db_, 2, 2, true);
    // The lowest free slot is reused, so the number is the same although the file behind it is
    // new.
    ASSERT_EQ(next, first);
    ASSERT_EQ(EdPut(db_, next, 2, "A", data), 0);
    EXPECT_EQ(EdGet(db_, next, 8, "A", out), -1);
    EditCursor cursor;
    std::int16_t layer = -1;
    // Listing the slot shows where the record really went: one entry under layer 2 and nothing
    // after it. EdGet alone could be misled by the same stale look-up as EdPut.
    ASSERT_NE(EdFirst(db_, next, cursor, nullptr, out, &layer), nullptr);
    EXPECT_EQ(layer, 2);
    EXPECT_EQ(EdNext(cursor, nullptr, out, &layer), nullptr);
}

} // namespace
