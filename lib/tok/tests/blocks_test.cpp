/*
 * Checks the block table: entries are added in order, looked up by index, name, mask or dialog id,
 * and their data is locked and unlocked. The fixture installs test handlers as the dialog services
 * before each test and puts the former ones back afterwards, since the setting outlives any one
 * table. Each test builds its own table and compares what lookups and locks return.
 */
#include "qel/error.h"
#include "tok/blocks.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TokResult DialogReader(TokStream&, void*, TokParam, TokParam, int, void*)
{
    return TokResult::Ok;
}
TokResult DialogWriter(TokStream&, void*, TokParam, TokParam, int, void*)
{
    return TokResult::Ok;
}
TokResult OwnReader(TokStream&, void*, TokParam, TokParam, int, void*)
{
    return TokResult::Ok;
}
bool DialogSize(TokBlockDef& entry)
{
    // Only id 1600 has a size, 24 bytes. Any other id, such as 1777, gets 0 and false, and a lock
    // on its pooled data then fails.
    entry.dataSize = static_cast<std::uint16_t>(entry.b == 1600 ? 24 : 0);
    return entry.dataSize != 0;
}

class TokBlocks : public testing::Test
{
protected:
    void SetUp() override
    {
        // The call returns the services it replaces, which TearDown needs to undo the change.
        saved_ = TokSetWorkspaceServices(
            {.dialogReader = DialogReader, .dialogWriter = DialogWriter, .dialogStateSize = DialogSize});
    }
    void TearDown() override { TokSetWorkspaceServices(saved_); }

    TokWorkspaceServices saved_;
};

TEST_F(TokBlocks, EntriesKeepTheirIndexesAndAreFoundByName)
{
    TokBlkTable table;
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(TokBlkAdd(table, {.name = "Block" + std::to_string(i), .mask = i == 3 ? 0u : 1u}), i);
    EXPECT_EQ(TokBlkCount(table), 25);
    EXPECT_EQ(TokBlkFind(table, "bLoCk11"), 11);
    EXPECT_EQ(TokBlkFind(table, "Block3"), -1); // mask 0 is never found by name
    EXPECT_EQ(TokBlkFindMasked(table, "Block11", 2), -1);
    EXPECT_EQ(TokBlkEntry(table, 24)->name, "Block24");
    EXPECT_EQ(TokBlkEntry(table, 25), nullptr);
}

TEST_F(TokBlocks, DialogBlocksGetDefaultHandlersAndAreFoundById)
{
    TokBlkTable table;
    const int first =
        TokBlkAdd(table, {.name = "Find", .b = 1600, .mask = 1, .flags = TokBlockFlag::kDialog});
    const int own = TokBlkAdd(table, {.name = "Own",
                                      .reader = OwnReader,
                                      .b = 1605,
                                      .mask = 1,
                                      .flags = TokBlockFlag::kDialog | TokBlockFlag::kNoDefaultWriter});
    const int last =
        TokBlkAdd(table, {.name = "Find2", .b = 1600, .mask = 1, .flags = TokBlockFlag::kDialog});
    EXPECT_EQ(TokBlkEntry(table, first)->reader, DialogReader);
    EXPECT_EQ(TokBlkEntry(table, first)->writer, DialogWriter);
    EXPECT_EQ(TokBlkEntry(table, own)->reader, OwnReader);
    EXPECT_EQ(TokBlkEntry(table, own)->writer, nullptr);
    // kNoDefaultWriter matters only while adding: it keeps the writer null and is gone from the
    // stored flags.
    EXPECT_EQ(TokBlkEntry(table, own)->flags, TokBlockFlag::kDialog);
    // Two entries share id 1600, and the one added last wins.
    EXPECT_EQ(TokBlkFindDialog(table, 1600), last);
    // The id is compared whole: 0x10000 | 1600 is 67136, whose low 16 bits alone would match 1600.
    EXPECT_EQ(TokBlkFindDialog(table, 0x10000 | 1600), -1);
}

TEST_F(TokBlocks, PooledDataLastsAsLongAsTheTable)
{
    TokBlkTable table;
    const int index =
        TokBlkAdd(table, {.name = "Find", .b = 1600, .mask = 1, .flags = TokBlockFlag::kDialog});
    TokBlkAdd(table, {.name = "Unsized", .b = 1777, .mask = 1, .flags = TokBlockFlag::kDialog});
    {
        const TokBlockDataLock outer(table, index);
        ASSERT_TRUE(outer);
        const TokBlockDataLock inner(table, index);
        EXPECT_EQ(inner.data(), outer.data());
        // Ten letters and the terminating null, 11 bytes, fit in the 24 that DialogSize gives.
        std::memcpy(inner.data(), "remembered", 11);
        EXPECT_EQ(TokBlkEntry(table, index)->lockCount, 2);
    }
    // Both guards have released their locks by now, yet the bytes remain. This lock has no guard,
    // so the explicit unlock must bring the count back to 0.
    const std::optional<void*> again = TokBlkLockDialog(table, 1600);
    ASSERT_TRUE(again);
    EXPECT_STREQ(static_cast<const char*>(*again), "remembered");
    TokBlkUnlockDialog(table, 1600);
    EXPECT_EQ(TokBlkEntry(table, index)->lockCount, 0);
    EXPECT_FALSE(TokBlkLockDialog(table, 1777)); // its size cannot be had

    int value = 0;
    const int pointer = TokBlkAdd(table, {.name = "Ptr", .data = &value, .mask = 1, .flags = 1});
    const int null = TokBlkAdd(table, {.name = "Null", .mask = 1, .flags = 1});
    EXPECT_EQ(TokBlkLockData(table, pointer), std::optional<void*>(&value));
    // With flags 1 the data may be null: the lock succeeds and holds a null pointer, unlike the
    // empty optional of a failure.
    EXPECT_EQ(TokBlkLockData(table, null), std::optional<void*>(nullptr));
    EXPECT_FALSE(TokBlkLockData(table, 99));

    // A window or block entry needs its data; without it the lock fails.
    const int block = TokBlkAdd(table, {.name = "Block", .data = &value, .mask = 1, .flags = 4});
    const int noBlock = TokBlkAdd(table, {.name = "NoBlock", .mask = 1, .flags = 4});
    const int noWindow = TokBlkAdd(table, {.name = "NoWindow", .mask = 1, .flags = 2});
    EXPECT_EQ(TokBlkLockData(table, block), std::optional<void*>(&value));
    EXPECT_FALSE(TokBlkLockData(table, noBlock));
    EXPECT_FALSE(TokBlkLockData(table, noWindow));
    // A failed lock does not raise the count, so no unlock is owed for it.
    EXPECT_EQ(TokBlkEntry(table, noBlock)->lockCount, 0);
}

TEST_F(TokBlocks, AnUnknownDialogIdIsAWarningThatNamesTheBlockModule)
{
    TokBlkTable table;
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    EXPECT_FALSE(TokBlkLockDialog(table, 4242));
    EXPECT_NE(ErrGetInfo().detailText.find("tokblock:966"), std::string::npos) << ErrGetInfo().detailText;
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    TokBlkUnlockDialog(table, 4242);
    EXPECT_NE(ErrGetInfo().detailText.find("tokblock:1055"), std::string::npos) << ErrGetInfo().detailText;
    ErrReset();
}

} // namespace
