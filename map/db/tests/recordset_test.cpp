// Record sets: tests switched on only with their parameters, refusals, getters, handles.
#include "db/database.h"
#include "db/recordset.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own database
// and one record set that has no tests switched on.
class RecordSets : public testing::Test
{
protected:
    MapDatabase db;
    // Must stay declared after db: members are initialised in declaration order, and this
    // initialiser already uses the database.
    RecordSetHandle set = DbRecordSetCreate(db);
    void TearDown() override { DbRecordSetFree(db, set); }
};

TEST_F(RecordSets, HandlesAreValidUntilFreed)
{
    // The "no record set" handle counts as valid, has no flags and can be freed with success,
    // while -1 is refused as a handle.
    EXPECT_EQ(DbRecordSetIsValid(db, kNoRecordSet), 1);
    EXPECT_EQ(DbRecordSetIsValid(db, RecordSetHandle{-1}), 0);
    EXPECT_EQ(DbRecordSetIsValid(db, set), 1);
    EXPECT_EQ(DbRecordSetGetFlags(db, set), 0);
    EXPECT_EQ(DbRecordSetGetFlags(db, kNoRecordSet), 0);

    const RecordSetHandle other = DbRecordSetCreate(db);
    EXPECT_NE(other, set);
    EXPECT_EQ(DbRecordSetFree(db, other), 0);
    EXPECT_EQ(DbRecordSetIsValid(db, other), 0);
    EXPECT_EQ(DbRecordSetFree(db, other), -1);
    // On a freed handle the answer is -1, which keeps it distinct from 0, the answer for a valid
    // set with no tests on.
    EXPECT_EQ(DbRecordSetGetFlags(db, other), -1);
    EXPECT_EQ(DbRecordSetFlagTest(db, other, 1, 1, 1), -1);
    EXPECT_EQ(DbRecordSetFree(db, kNoRecordSet), 0);
    // A freed handle never names a later record set.
    const RecordSetHandle later = DbRecordSetCreate(db);
    EXPECT_NE(later, other);
    DbRecordSetFree(db, later);
}

TEST_F(RecordSets, TestsNeedTheirParameters)
{
    // Nothing set yet: only the deleted test can be switched on.
    EXPECT_EQ(DbRecordSetFlags(db, set, 0, kSetCallback | kSetDeleted | kSetExpression | kSetFlags), -1);
    // The -1 above does not mean that nothing happened: the tests lacking parameters were refused,
    // but the deleted test from the same call stayed on.
    EXPECT_EQ(DbRecordSetGetFlags(db, set), kSetDeleted);

    // The mask is usable here, so it is mode 4 that gets refused; modes 2 and 3 are accepted
    // further down.
    EXPECT_EQ(DbRecordSetFlagTest(db, set, 0x1, 0x1, 4), -1);
    EXPECT_EQ(DbRecordSetGetFlags(db, set), kSetDeleted);
    EXPECT_EQ(DbRecordSetExpr(db, set, "", 0), -1);
    // The limit lies between 255 and 256 characters: 256 fails here, 255 succeeds below.
    EXPECT_EQ(DbRecordSetExpr(db, set, std::string(256, 'X'), 0), -1);
    EXPECT_EQ(DbRecordSetGetFlags(db, set), kSetDeleted);

    EXPECT_EQ(DbRecordSetExpr(db, set, std::string(255, 'X'), 7), 0);
    // A wanted value of 0 is fine, meaning bit 0x4 must be clear; only a zero mask is refused.
    EXPECT_EQ(DbRecordSetFlagTest(db, set, 0x4, 0x0, 2), 0);
    EXPECT_EQ(DbRecordSetCallback(
                  db, set, [](MapDatabase&, FeatureHandle, std::int32_t, std::intptr_t) { return 1; }, 42),
              0);
    // Each successful setter switched its own test on, with no further call to DbRecordSetFlags.
    EXPECT_EQ(DbRecordSetGetFlags(db, set), kSetCallback | kSetDeleted | kSetExpression | kSetFlags);

    // A bit both cleared and set is only set; clearing removes the others.
    EXPECT_EQ(DbRecordSetFlags(db, set, kSetCallback | kSetDeleted | kSetFlags, kSetFlags), 0);
    EXPECT_EQ(DbRecordSetGetFlags(db, set), kSetExpression | kSetFlags);

    // A zero mask cannot be tested: the test goes off.
    EXPECT_EQ(DbRecordSetFlagTest(db, set, 0, 0, 1), -1);
    EXPECT_EQ(DbRecordSetGetFlags(db, set), kSetExpression);
    // A failed long text turns a working expression test off.
    EXPECT_EQ(DbRecordSetExpr(db, set, std::string(300, 'Y'), 0), -1);
    EXPECT_EQ(DbRecordSetGetFlags(db, set), 0);
}

TEST_F(RecordSets, GettersReturnWhatWasSet)
{
    ASSERT_EQ(DbRecordSetFlagTest(db, set, 0x3, 0x1, 3), 0);
    ASSERT_EQ(DbRecordSetDeleted(db, set, kDeletedAccepted), 0);
    ASSERT_EQ(DbRecordSetExpr(db, set, "POP > 10", 5), 0);
    int calls = 0;
    ASSERT_EQ(DbRecordSetCallback(
                  db, set,
                  [&calls](MapDatabase&, FeatureHandle h, std::int32_t kind, std::intptr_t arg) {
                      ++calls;
                      // Answers 1 only if handle, kind and argument all arrive intact, so the
                      // result checked at the end covers all three.
                      return h.value == 7 && kind == kRecordSetCallbackKind && arg == 9 ? 1 : 0;
                  },
                  9),
              0);

    // The numbers expected for mask, value, mode, option and argument are nonzero, so a getter
    // that succeeds without writing them would be caught.
    std::uint16_t mask = 0, value = 0;
    std::int16_t mode = 0, deleted = 0, option = 0;
    std::string text;
    RecordSetCallback callback;
    std::intptr_t argument = 0;
    ASSERT_EQ(DbRecordSetGetFlagTest(db, set, &mask, &value, &mode), 0);
    EXPECT_EQ(mask, 0x3);
    EXPECT_EQ(value, 0x1);
    EXPECT_EQ(mode, 3);
    ASSERT_EQ(DbRecordSetGetDeleted(db, set, &deleted), 0);
    EXPECT_EQ(deleted, kDeletedAccepted);
    ASSERT_EQ(DbRecordSetGetExpr(db, set, &text, &option), 0);
    EXPECT_EQ(text, "POP > 10");
    EXPECT_EQ(option, 5);
    ASSERT_EQ(DbRecordSetGetCallback(db, set, &callback, &argument), 0);
    EXPECT_EQ(argument, 9);
    EXPECT_EQ(callback(db, FeatureHandle{7}, kRecordSetCallbackKind, argument), 1);
    // Exactly one call: storing the callback and reading it back must not run it.
    EXPECT_EQ(calls, 1);
}

} // namespace
