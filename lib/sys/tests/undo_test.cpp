/*
 * Checks the single undo slot: pushing an entry, running it as undo or redo, and discarding it.
 * Entries carry a handler that logs the operation it is asked for, so the tests see which calls
 * reached it and in what order. The slot and the error code outlive a test, so the fixture clears
 * both before and after.
 */
#include "qel/error.h"
#include "sys/undo.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class Undo : public testing::Test
{
protected:
    void SetUp() override
    {
        UndoReset();
        ErrSet(ErrorCode{});
    }
    void TearDown() override
    {
        UndoReset();
        ErrSet(ErrorCode{});
    }

    // An entry whose handler logs the ops it is asked for and answers with result.
    UndoEntry Entry(std::vector<UndoOp>& log, std::int16_t result = 0, UndoKind kind = UndoKind::FieldEdit)
    {
        UndoEntry e;
        e.kind = kind;
        // The log is captured by reference, so the handler may run only while the test's vector
        // exists.
        e.handler = [&log, result](UndoEntry& entry) {
            log.push_back(entry.op);
            return result;
        };
        return e;
    }
};

} // namespace

TEST_F(Undo, DiscardOfAnEmptySlotCallsNothing)
{
    EXPECT_EQ(UndoDiscard(), 0);
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
}

TEST_F(Undo, RunsFlipBetweenUndoAndRedo)
{
    std::vector<UndoOp> log;
    ASSERT_EQ(UndoPush(Entry(log)), 0);
    std::vector<UndoOp> opsAfter;
    // A successful run turns the entry round: after Undo the slot offers Redo, and after Redo it
    // offers Undo again.
    for (UndoOp op : {UndoOp::Undo, UndoOp::Redo, UndoOp::Undo}) {
        EXPECT_EQ(UndoRun(op), 0);
        opsAfter.push_back(UndoGetOp());
    }
    EXPECT_EQ(log, (std::vector<UndoOp>{UndoOp::Undo, UndoOp::Redo, UndoOp::Undo}));
    EXPECT_EQ(opsAfter, (std::vector<UndoOp>{UndoOp::Redo, UndoOp::Undo, UndoOp::Redo}));
    EXPECT_EQ(UndoGetKind(UndoOp::Redo), UndoKind::FieldEdit);
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None); // full slot, other op
}

TEST_F(Undo, RedoRightAfterAPushIsRefused)
{
    std::vector<UndoOp> log;
    UndoPush(Entry(log));
    // A fresh entry can only be undone. The refusal sets an error, leaves the handler uncalled and
    // keeps the entry ready for Undo.
    EXPECT_EQ(UndoRun(UndoOp::Redo), -1);
    EXPECT_EQ(ErrCodeFull(), ErrorCode{kErrUndoMisuse});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(UndoGetOp(), UndoOp::Undo);
}

TEST_F(Undo, APushDiscardsThePreviousEntryAndItsData)
{
    std::vector<UndoOp> first, second;
    auto saved = std::make_shared<int>(5);
    UndoEntry e = Entry(first);
    e.data = saved;
    UndoPush(std::move(e));
    // One reference is the test's own and the other belongs to the entry in the slot.
    EXPECT_EQ(saved.use_count(), 2);
    UndoPush(Entry(second, 0, UndoKind::TablePaste));
    EXPECT_EQ(first, std::vector<UndoOp>{UndoOp::Discard});
    // The old entry must release its data as well as receive its Discard call, or the saved state
    // would stay in memory.
    EXPECT_EQ(saved.use_count(), 1);
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::TablePaste);
}

TEST_F(Undo, ARefusingDiscardKeepsTheNewEntryOutAndTheOldOneGone)
{
    std::vector<UndoOp> first, second;
    // The handler's nonzero answer to Discard makes the next push fail.
    UndoPush(Entry(first, 1));
    EXPECT_EQ(UndoPush(Entry(second)), -1);
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
    // The slot is already empty, so the refusing handler is not asked a second time.
    EXPECT_EQ(UndoDiscard(), 0);
}

TEST_F(Undo, AnIncompleteEntryIsRefused)
{
    std::vector<UndoOp> log;
    UndoEntry noHandler;
    noHandler.kind = UndoKind::SelectionChange;
    EXPECT_EQ(UndoPush(std::move(noHandler)), -1);
    EXPECT_EQ(ErrCodeFull(), ErrorCode{kErrUndoMisuse});
    // The opposite case: a handler is present, but the kind None marks an empty slot and cannot
    // describe an entry.
    EXPECT_EQ(UndoPush(Entry(log, 0, UndoKind::None)), -1);
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
}

TEST_F(Undo, AHandlerWhoseEditDiscardsTheSlotKeepsItsEntry)
{
    // Undoing an edit is itself an edit, and every edit discards the slot first.
    std::vector<UndoOp> log;
    UndoEntry e;
    e.kind = UndoKind::FeatureDelete;
    e.handler = [&log](UndoEntry& entry) {
        log.push_back(entry.op);
        // Without this condition a Discard would call UndoDiscard from inside a discard.
        if (entry.op != UndoOp::Discard)
            UndoDiscard();
        return std::int16_t{0};
    };
    UndoPush(std::move(e));
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_EQ(UndoGetKind(UndoOp::Redo), UndoKind::FeatureDelete);
    UndoShutdown();
    // The log holds a single Discard, so the nested UndoDiscard and UndoShutdown together run the
    // handler's clean-up once.
    EXPECT_EQ(log, (std::vector<UndoOp>{UndoOp::Undo, UndoOp::Discard}));
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
}
