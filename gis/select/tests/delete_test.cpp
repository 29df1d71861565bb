// Deleting selected features with their linked rows, and the selection undo that brackets every
// selection change.
#include "db/access.h"
#include "db/fields.h"
#include "db/selextent.h"
#include "db/walk.h"
#include "lyrnew/props.h"
#include "select/delete.h"
#include "selfixture.h"

namespace {

// Runs deletion, selection undo, change announcements and extent queries against a sample county
// layer whose features have linked rows. The fixture opens the layer, builds a one-layer list and
// collects the feature handles, and the tests pick features by their index in that vector. A
// typical test sets SelectionFlag on some of them, calls the function it checks, then looks at
// deleted state, selection, recorded events, message boxes and the pending undo entry. A
// deletion's undo entry holds a reserved flag bit, so several tests also compare the number of
// free bits before and after.
class Delete : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        counties = OpenLinked("us_counties");
        list = LyrListCreate(*db_, counties, 0);
        all = Records(counties);
        // Tests index up to all[9] without checking the bound, so a smaller sample would read past
        // the end of the vector.
        ASSERT_GT(all.size(), 10u);
    }
    void TearDown() override
    {
        // The test that reopens the files frees the list itself and stores an empty handle here,
        // so this call then receives the empty one instead of freeing the same list twice.
        DlgListFree(list);
        SelTest::TearDown();
    }

    // Adds to the current selection instead of replacing it: the mask to clear is 0 and the mask
    // to set is SelectionFlag.
    void Select(std::initializer_list<std::size_t> which)
    {
        for (std::size_t i : which)
            FlgChangeRecord(*db_, all[i], 0, SelectionFlag);
    }
    // Just a return of exactly 1 counts as deleted; other values read as not deleted.
    bool Deleted(FeatureHandle h) { return DbIsRecordDeleted(*db_, h) == 1; }

    /// The number of flag bits that can still be reserved (reserving and giving them back).
    int FreeBits()
    {
        std::vector<std::uint16_t> taken;
        // The loop ends on a reservation that fails, so errors are silenced while it runs and the
        // error state is reset before the test goes on.
        ErrSetSilent(ErrSilence::Silent);
        for (std::uint16_t b = FlgReserveBit(*db_); b != 0; b = FlgReserveBit(*db_))
            taken.push_back(b);
        // Bits go back after the loop has ended. Released inside it, the same bit could be
        // reserved again and again, and the loop would not finish.
        for (std::uint16_t b : taken)
            FlgReleaseBit(*db_, b);
        ErrReset();
        return static_cast<int>(taken.size());
    }

    LayerId counties;
    DlgListHandle list;
    std::vector<FeatureHandle> all;
};

TEST_F(Delete, OneFeatureAndItsRowComeBackSelectedAndGoAgain)
{
    Select({4});
    // The row's handle is taken while the county is live, so the row can still be checked by
    // itself once both are gone.
    const FeatureHandle row = DbLinkedRecord(*db_, all[4]);
    ASSERT_TRUE(row.Valid());
    // The result counts features, not records: one county and its row make two deleted records but
    // return 1.
    EXPECT_EQ(SelDeleteSelected(*db_, list, kNoIndexOrder), 1);
    EXPECT_TRUE(Deleted(all[4]));
    EXPECT_TRUE(Deleted(row));
    EXPECT_FALSE(IsSelected(all[4]));
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::FeatureDelete);

    // Events are cleared before each undo or redo, so the size check below counts what that one
    // step sent.
    events.clear();
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_FALSE(Deleted(all[4]));
    EXPECT_FALSE(Deleted(row));
    EXPECT_TRUE(IsSelected(all[4]));
    EXPECT_TRUE(IsSelected(row));
    ASSERT_EQ(events.size(), 1u);
    // A single feature is announced by its own handle in p1. The next test shows the other form,
    // for several features, with the count in p2.
    EXPECT_EQ(events[0].code, Code(AppEvent::RecordAdded));
    EXPECT_EQ(events[0].p1, all[4].value);

    events.clear();
    EXPECT_EQ(UndoRun(UndoOp::Redo), 0);
    EXPECT_TRUE(Deleted(all[4]));
    EXPECT_TRUE(Deleted(row));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, Code(AppEvent::RecordDeleted));
}

TEST_F(Delete, SeveralAreAnnouncedWithTheListAndTheCount)
{
    Select({1, 2, 7});
    const int before = FreeBits();
    EXPECT_EQ(SelDeleteSelected(*db_, list, kNoIndexOrder), 3);
    EXPECT_EQ(FreeBits(), before - 1); // the deletion's bit lives with its undo entry
    EXPECT_EQ(FlgCountRecords(*db_, {}, SelectionFlag, SelectionFlag, 0), 0);
    events.clear();
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    for (std::size_t i : {1u, 2u, 7u}) {
        EXPECT_FALSE(Deleted(all[i]));
        EXPECT_TRUE(IsSelected(all[i]));
    }
    // Feature 3 lies between restored ones but was not selected before the deletion, so undo must
    // leave it unselected.
    EXPECT_FALSE(IsSelected(all[3]));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, Code(AppEvent::RecordsRestored));
    EXPECT_EQ(events[0].p2, 3);
    events.clear();
    EXPECT_EQ(UndoRun(UndoOp::Redo), 0);
    EXPECT_TRUE(Deleted(all[2]));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, Code(AppEvent::RecordsDeleted));
    EXPECT_EQ(events[0].p2, 3);
    // Discarding the entry gives its bit back, which brings the count from before - 1 to before
    // again.
    UndoDiscard();
    EXPECT_EQ(FreeBits(), before);
}

TEST_F(Delete, AFailedDeletionRestoresWhatWentBeforeItAndSelectsItAgain)
{
    // The states open read-only after the counties: their feature cannot be deleted, and the two
    // counties deleted before it come back with their rows, selected.
    CopySample("us_states", {".zgx", ".zgr", ".zgi", ".zgl"}, "us_states", ".zgx");
    const FileHandle file = DbOpenFile(*db_, Path("us_states.zgx"), 0);
    ASSERT_TRUE(file.Valid()) << PendingText();
    const LayerId states = LyrFileLayer(*db_, file.value);
    const FeatureHandle state = Records(states)[0];
    Select({1, 2});
    FlgChangeRecord(*db_, state, 0, SelectionFlag);
    const FeatureHandle row = DbLinkedRecord(*db_, all[2]);
    ASSERT_TRUE(row.Valid());
    const int before = FreeBits();
    // The order matters: with the counties first, two deletions have already succeeded when the
    // state fails. With the states first there would be nothing to bring back.
    const DlgListHandle both = ActiveList({counties, states});
    // A failed deletion returns 0, the same value as when nothing is selected; the message box
    // below tells the two apart.
    EXPECT_EQ(SelDeleteSelected(*db_, both, kNoIndexOrder), 0);
    DlgListFree(both);
    for (FeatureHandle h : {all[1], all[2], row, state}) {
        EXPECT_FALSE(Deleted(h));
        EXPECT_TRUE(IsSelected(h));
    }
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), MsgText(MessageNumber{24577}));
    // The rolled-back deletion must leave no entry to undo, and the bit it reserved must be free
    // again.
    EXPECT_NE(UndoGetKind(UndoOp::Undo), UndoKind::FeatureDelete);
    EXPECT_EQ(FreeBits(), before);
}

TEST_F(Delete, DeletedFeaturesAndTheirRowsStayDeletedWhenTheFilesOpenAgain)
{
    // Three counties deleted for good, a fourth deleted and brought back by undo; then the files
    // close and open again: the map and its table hold the others, each county with its own row.
    const LayerId table = LyrGetLinked(*db_, counties);
    ASSERT_TRUE(table.Valid());
    const FieldId fips = DbFindField(*db_, table, "FIPS");
    auto fipsOfRow = [&](FeatureHandle row) {
        std::array<std::uint8_t, 256> text{};
        // EXPECT is used because ASSERT returns without a value and so cannot compile in a lambda
        // that returns a string.
        EXPECT_EQ(DbGetValue(*db_, row, fips, text, static_cast<std::int32_t>(ValueType::Text)), 0);
        return std::string(reinterpret_cast<const char*>(text.data()));
    };
    // The FIPS codes of a layer's live records, read through the link for a map.
    auto fipsOf = [&](LayerId layer, bool linked) {
        std::vector<std::string> out;
        for (FeatureHandle h : Records(layer))
            if (!Deleted(h))
                out.push_back(fipsOfRow(linked ? DbLinkedRecord(*db_, h) : h));
        // Sorting makes the comparison independent of the order in which records are visited.
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> kept = fipsOf(counties, true);
    ASSERT_EQ(kept.size(), all.size());
    for (std::size_t i : {1u, 2u, 7u})
        std::erase(kept, fipsOfRow(DbLinkedRecord(*db_, all[i])));
    // std::erase removes all equal elements, so a loss of exactly three shows that none of these
    // codes is shared with another county.
    ASSERT_EQ(kept.size(), all.size() - 3);
    Select({1, 2, 7});
    EXPECT_EQ(SelDeleteSelected(*db_, list, kNoIndexOrder), 3);
    Select({4});
    EXPECT_EQ(SelDeleteSelected(*db_, list, kNoIndexOrder), 1);
    // Undo reaches the latest deletion, that of feature 4. The earlier three stay deleted, which
    // is why the result equals the list worked out without them.
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_EQ(fipsOf(counties, true), kept);

    // The list and the undo entry refer to the open layers, so both are dropped before the files
    // close. The emptied handle keeps TearDown from freeing the list again.
    DlgListFree(list);
    list = {};
    UndoDiscard();
    ASSERT_EQ(DbCloseFiles(*db_), DbResult::Ok) << PendingText();
    const FileHandle geo = DbOpenFile(*db_, Path("us_counties.zgx"), 1);
    ASSERT_TRUE(geo.Valid()) << PendingText();
    const FileHandle rows = DbOpenFile(*db_, Path("us_counties.dbf"), 1);
    ASSERT_TRUE(rows.Valid()) << PendingText();
    ASSERT_FALSE(DbFailed(DbCommitFile(*db_, rows)));
    const LayerId map = LyrFileLayer(*db_, geo.value);
    ASSERT_EQ(LyrGetLinked(*db_, map), LyrFileLayer(*db_, rows.value));
    // The codes are read twice, straight from the table and then through the map's links, so a
    // wrong row count and a broken link show up separately.
    EXPECT_EQ(fipsOf(LyrFileLayer(*db_, rows.value), false), kept);
    EXPECT_EQ(fipsOf(map, true), kept);
    std::int32_t total = 0, deleted = 0;
    ASSERT_EQ(LyrCountRecords(*db_, map, total, &deleted), 0);
    // The total includes deleted records, so the difference is the number of live counties, three
    // fewer than at the start.
    EXPECT_EQ(total - deleted, static_cast<std::int32_t>(kept.size()));
}

TEST_F(Delete, WithoutAFreeBitTheDeletionRunsWithoutUndo)
{
    Select({6});
    SelUndoHandle undo; // a pending entry, which the deletion without undo discards
    ASSERT_EQ(SelBeginUndo(*db_, list, 0, undo), 1);
    EXPECT_EQ(SelEndUndo(*db_, 0, std::move(undo)), 1);
    // Counted while the pending entry still holds its bit. If 5 are free here, the test takes
    // those 5, and 6 must be free at the end.
    const int before = FreeBits();
    std::vector<std::uint16_t> taken;
    ErrSetSilent(ErrSilence::Silent);
    for (std::uint16_t b = FlgReserveBit(*db_); b != 0; b = FlgReserveBit(*db_))
        taken.push_back(b);
    ErrReset();
    boxes.clear();
    EXPECT_EQ(SelDeleteSelected(*db_, list, kNoIndexOrder), 1); // the box answered OK
    EXPECT_TRUE(Deleted(all[6]));
    const std::string question = MsgText(MessageNumber{24576});
    // The question is searched for inside each box, since the box may hold more text than the
    // question itself.
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                            [&](const std::string& box) { return box.find(question) != std::string::npos; }),
              1);
    // None means both that the earlier entry was discarded and that the deletion added no entry of
    // its own.
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
    for (std::uint16_t b : taken)
        FlgReleaseBit(*db_, b);
    EXPECT_EQ(FreeBits(), before + 1); // the discarded entry's bit is back, and no other was kept
}

TEST_F(Delete, NothingSelectedKeepsThePendingEntry)
{
    Select({3});
    SelUndoHandle undo;
    ASSERT_EQ(SelBeginUndo(*db_, list, 0, undo), 1);
    EXPECT_EQ(SelEndUndo(*db_, 0, std::move(undo)), 1);
    // Clears the selection behind the entry's back, so the deletion finds nothing to do while an
    // entry is pending.
    FlgChangeAll(*db_, SelectionFlag, 0);
    EXPECT_EQ(SelDeleteSelected(*db_, list, kNoIndexOrder), 0);
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::SelectionChange);
    // An empty list handle gives -1, unlike a valid list with nothing selected, which gives 0.
    EXPECT_EQ(SelDeleteSelected(*db_, {}, kNoIndexOrder), -1);
}

TEST_F(Delete, AFailedChangeRestoresEveryLayerAndSaysSo)
{
    const LayerId states = OpenLinked("us_states");
    const FeatureHandle state = Records(states)[0];
    Select({0, 5});
    FlgChangeRecord(*db_, state, 0, SelectionFlag);
    SelUndoHandle undo;
    // The list names the counties alone, yet the state's selection must come back too: the undo
    // covers layers outside the list.
    ASSERT_EQ(SelBeginUndo(*db_, list, 0, undo), 1);
    // The change clears everything, the states too, then fails.
    FlgChangeAll(*db_, SelectionFlag, 0);
    // Feature 9 was not selected at the start, so the restore has to clear flags as well as set
    // them.
    FlgChangeRecord(*db_, all[9], 0, SelectionFlag);
    ErrSet(ErrorCode{12505});
    EXPECT_EQ(SelEndUndo(*db_, -1, std::move(undo)), 0);
    EXPECT_TRUE(IsSelected(all[0]));
    EXPECT_TRUE(IsSelected(all[5]));
    EXPECT_FALSE(IsSelected(all[9]));
    EXPECT_TRUE(IsSelected(state));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], MsgText(MessageNumber{24577}));
    // A failure already reported restores silently.
    ASSERT_EQ(SelBeginUndo(*db_, list, 0, undo), 1);
    FlgChangeAll(*db_, SelectionFlag, 0);
    // This status restores the selection as -1 does but adds no box, so the count stays at the one
    // from the first failure.
    EXPECT_EQ(SelEndUndo(*db_, kSelStatusReported, std::move(undo)), 0);
    EXPECT_TRUE(IsSelected(all[5]));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Delete, AnnouncementsGoPerListOrPerLayer)
{
    const LayerId states = OpenLinked("us_states");
    const LayerId rivers = OpenLinked("us_rivers");
    const DlgListHandle three = ActiveList({counties, states, rivers});
    // With no layer given, a layer event goes out once for each of the three layers in list order,
    // so events[1] carries the states.
    SelNotifyChange(*db_, {}, three, LayerId{}, AppEvent::SelectionOfLayerChanged, -1, -1, 0);
    EXPECT_EQ(Codes(), std::vector<std::uint16_t>(3, Code(AppEvent::SelectionOfLayerChanged)));
    EXPECT_EQ(events[1].p1, states.value);
    events.clear();
    SelNotifyChange(*db_, {}, three, states, AppEvent::SelectionOfListChanged, -1, -1, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(static_cast<std::uint32_t>(events[0].p1), three.value); // a one-layer list of its own
    // A -1 passed in the call arrives as an unsigned 32-bit value with all bits set.
    EXPECT_EQ(events[0].p2, 0xFFFFFFFF);
    events.clear();
    SelNotifyChange(*db_, {}, {}, LayerId{}, AppEvent::SelectionOfListChanged, -1, -1, 0);
    EXPECT_TRUE(events.empty());
    DlgListFree(three);
}

TEST_F(Delete, TheExtentOfNothingIsTheEmptyRectangle)
{
    MapRect r;
    EXPECT_EQ(SelGetSelectedExtent(*db_, r), 0);
    EXPECT_EQ(r, kEmptyRect);
    Select({2, 3});
    EXPECT_EQ(SelGetSelectedExtent(*db_, r), 2);
    // Shows that the rectangle was really filled in and is no longer the empty one.
    EXPECT_LT(r.xmin, r.xmax);
    MapRect sel;
    // The two functions must agree on the rectangle though their results differ: the first returns
    // the number of features, 2, and this one returns 1.
    EXPECT_EQ(DbSelectionExtent(*db_, sel), 1);
    EXPECT_EQ(sel, r);
}

} // namespace
