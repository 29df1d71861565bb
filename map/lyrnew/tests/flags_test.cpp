// The record flag store: bits, counters, bulk changes, combines, twins and scans.
#include "lyr_fixture.h"
#include "lyrnew/current.h"

namespace {

// Two layers on files of different kinds, with ten records each, so that the separate counters for
// geographic files and tables can be checked.
class FlagTest : public LayerTest
{
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        geo = Make(OpenFile(1, "PARCELS", FileKind::Geographic), "Parcels", LayerType::Region);
        table = Make(OpenFile(2, "OWNERS", FileKind::Table), "OWNERS", LayerType::Notype);
        ASSERT_EQ(FlgSetRecordCount(*db, 1, 10), 0);
        ASSERT_EQ(FlgSetRecordCount(*db, 2, 10), 0);
    }

    FeatureHandle H(LayerId layer, std::int32_t record)
    {
        return LyrPackHandle(*db, layer, RecordNumber{record});
    }
    // Reads all sixteen bits of a record's cell. The cell starts at 0, which is what a failed read
    // would normally show.
    std::uint16_t Cell(LayerId layer, std::int32_t record)
    {
        std::uint16_t cell = 0;
        FlgGetRecord(*db, H(layer, record), 0xFFFF, cell);
        return cell;
    }

    LayerId geo, table;
};

// The first free bit is 1024, or bit 10, so six bits are left for reserving. One call and the five
// in the loop use them up, the next returns 0 with an error, and a released bit is handed out
// again.
TEST_F(FlagTest, TheFixedBitsAreTakenAndSixteenIsTheLimit)
{
    EXPECT_EQ(db->flags->inUse, kFixedFlags);
    EXPECT_EQ(FlgReserveBit(*db), 1024);
    for (int i = 0; i < 5; ++i)
        FlgReserveBit(*db);
    ErrReset();
    EXPECT_EQ(FlgReserveBit(*db), 0);
    EXPECT_EQ(ErrCodeFull().value, 33169);
    FlgReleaseBit(*db, 1024);
    EXPECT_EQ(FlgReserveBit(*db), 1024);
}

// The size is (records / 256 + 1) * 256 in whole numbers. 255 records still fit one page of 256
// cells, while exactly 256 already take a second page, so there is always a cell beyond the last
// record.
TEST_F(FlagTest, CapacityIsWholePagesWithRoomForOneMore)
{
    struct Case
    {
        std::int32_t records;
        std::size_t cells;
    };
    for (const Case c : {Case{0, 256}, Case{255, 256}, Case{256, 512}, Case{1000, 1024}}) {
        ASSERT_EQ(FlgSetRecordCount(*db, 5, c.records), 0);
        EXPECT_EQ(FlgArrayOf(*db, 5)->cells.size(), c.cells) << c.records;
    }
}

TEST_F(FlagTest, CountersFollowEveryChange)
{
    // After these two calls record 1 holds both bits and record 2 only SelectionFlag. The toggle
    // below leaves record 2 with ScriptFlag4 alone, which moves the counts from 2 and 1 to 1 and
    // 2.
    FlgSetByMode(*db, H(geo, 1), SelectionFlag | ScriptFlag4, kFlagSet);
    FlgSetByMode(*db, H(geo, 2), SelectionFlag, kFlagSet);
    EXPECT_EQ(FlgCountBit(*db, kFlagKindGeo, SelectionFlag), 2);
    // Toggling a partly set mask sets the clear bit and clears the set one in one change.
    FlgSetByMode(*db, H(geo, 2), SelectionFlag | ScriptFlag4, kFlagToggle);
    EXPECT_EQ(Cell(geo, 2), ScriptFlag4);
    EXPECT_EQ(FlgCountBit(*db, kFlagKindGeo, SelectionFlag), 1);
    EXPECT_EQ(FlgCountBit(*db, kFlagKindGeo, ScriptFlag4), 2);
    // The low half of the argument is the first mask and the high half, shifted by 16, the second
    // one.
    EXPECT_EQ(FlgMatchRecord(*db, H(geo, 1), SelectionFlag | (SelectionFlag << 16), kFlagTestEqual), 1);
    EXPECT_EQ(FlgMatchRecord(*db, H(geo, 2), SelectionFlag | (ScriptFlag4 << 16), kFlagTestOneOf), 1);
    EXPECT_EQ(FlgMatchRecord(*db, H(geo, 1), SelectionFlag | (ScriptFlag4 << 16), kFlagTestOneOf), 0);

    // No record here was given RedrawFlag, so a match is ruled out, while ScriptFlag4 is in use.
    // An empty mask gives 0 and an unknown test gives 0xFFFF.
    EXPECT_EQ(FlgMayMatch(*db, RedrawFlag, RedrawFlag, kFlagTestEqual), 0);
    EXPECT_EQ(FlgMayMatch(*db, ScriptFlag4, ScriptFlag4, kFlagTestEqual), 1);
    EXPECT_EQ(FlgMayMatch(*db, 0, 0, kFlagTestEqual), 0);
    EXPECT_EQ(FlgMayMatch(*db, 0, 0, 9), 0xFFFF);

    // A clear without a list works on every file without a walk and zeroes the counters.
    FlgChangeAll(*db, SelectionFlag | ScriptFlag4, 0);
    EXPECT_EQ(FlgCountBit(*db, kFlagKindAll, SelectionFlag), 0);
    EXPECT_EQ(FlgCountBit(*db, kFlagKindAll, ScriptFlag4), 0);
    EXPECT_EQ(Cell(geo, 1), 0);
}

// The arguments of FlgChangeRecord are the bits to clear, then the bits to set. Selection is
// passed on in both directions, from feature to row and back, while HighlightFlag stays with the
// record it was set on.
TEST_F(FlagTest, SynchronisedBitsReachTheTwinAndOthersDoNot)
{
    ASSERT_EQ(LyrLink(*db, geo, table), 0);
    // The record access installs the twin of a record: here row r of the table is feature r.
    FlgSetTwinResolver(*db, [this](MapDatabase&, FeatureHandle h) {
        // Whichever layer the handle belongs to, the twin is the same record number in the other
        // one.
        const LayerId other = LyrHandleLayer(*db, h) == geo ? table : geo;
        return LyrPackHandle(*db, other, LyrHandleRecord(*db, h));
    });
    FlgChangeRecord(*db, H(geo, 3), 0, SelectionFlag | HighlightFlag);
    EXPECT_EQ(Cell(geo, 3), SelectionFlag | HighlightFlag);
    EXPECT_EQ(Cell(table, 3), SelectionFlag);
    FlgChangeRecord(*db, H(table, 3), SelectionFlag, 0);
    EXPECT_EQ(Cell(geo, 3), HighlightFlag);
}

TEST_F(FlagTest, CombinesAndSwapsKeepTheCounters)
{
    // Records 0 to 3 hold the four pairs of (target, source).
    const std::uint16_t target = ScriptFlag5, source = ScriptFlag6;
    // The index is the pair read as a binary number, target first: record 2 has the target bit set
    // and the source bit clear. The expected values below follow this order.
    const std::uint16_t pairs[] = {0, source, target, static_cast<std::uint16_t>(target | source)};
    struct Case
    {
        int op;
        bool expected[4];
    };
    // kCombineAndNot keeps the target where the source is clear, so only record 2 stays set. The
    // last case, 7, is no known operation and must leave the target as it was, which is 0, 0, 1,
    // 1.
    const Case cases[] = {{kCombineCopy, {0, 1, 0, 1}},
                          {kCombineNot, {1, 0, 1, 0}},
                          {kCombineAnd, {0, 0, 0, 1}},
                          {kCombineOr, {0, 1, 1, 1}},
                          {kCombineXor, {0, 1, 1, 0}},
                          {kCombineAndNot, {0, 0, 1, 0}},
                          {7, {0, 0, 1, 1}}};
    for (const Case& c : cases) {
        // Clearing both bits first keeps one operation's result from leaking into the next.
        FlgChangeAll(*db, target | source, 0);
        for (int r = 0; r < 4; ++r)
            FlgWriteCell(*db, H(table, r), 0, pairs[r]);
        FlgCombineAll(*db, target, c.op, source);
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ((Cell(table, r) & target) != 0, c.expected[r]) << c.op << " " << r;
            // The source bit must come through every operation unchanged.
            EXPECT_EQ(Cell(table, r) & source, pairs[r] & source);
        }
        int count = 0;
        // All ten records are counted, not just the four prepared ones, because kCombineNot can
        // also set the target in records 4 to 9, whose source bit is clear.
        for (int r = 0; r < 10; ++r)
            count += (Cell(table, r) & target) ? 1 : 0;
        EXPECT_EQ(FlgCountBit(*db, kFlagKindTable, target), count) << c.op;
    }
    // Exchanging two bits moves their contents and their counts, the bits themselves stay.
    FlgChangeAll(*db, target | source, 0);
    FlgWriteCell(*db, H(table, 5), 0, SelectionFlag);
    FlgSwapBits(*db, SelectionFlag, target);
    EXPECT_EQ(Cell(table, 5), target);
    EXPECT_EQ(FlgCountBit(*db, kFlagKindTable, SelectionFlag), 0);
    EXPECT_EQ(FlgCountBit(*db, kFlagKindTable, target), 1);
}

TEST_F(FlagTest, ScansFindMatchesInRecordOrderAndStopAfterTheLast)
{
    // The bits are set out of order on purpose, so the ascending result shows that the scan goes
    // by record number.
    for (int r : {7, 2, 5})
        FlgChangeRecord(*db, H(table, r), 0, SelectionFlag);
    FlagCursor cursor;
    std::vector<std::int32_t> found;
    for (FeatureHandle h = FlgFindFirst(*db, table, SelectionFlag, SelectionFlag, '=', cursor); h.Valid();
         h = FlgFindNext(*db, cursor))
        found.push_back(LyrHandleRecord(*db, h).value);
    EXPECT_EQ(found, (std::vector<std::int32_t>{2, 5, 7}));
    // expected holds the number of matches still to come, and it is down to 0 once the third has
    // been returned.
    EXPECT_EQ(cursor.expected, 0);

    // Seven records lack the bit; the first of them is returned and six remain to come.
    EXPECT_EQ(LyrHandleRecord(*db, FlgFindFirst(*db, table, SelectionFlag, 0, '=', cursor)).value, 0);
    EXPECT_EQ(cursor.expected, 6);
    // An unknown comparison character gives an invalid handle instead of a scan.
    EXPECT_FALSE(FlgFindFirst(*db, table, SelectionFlag, 0, '?', cursor).Valid());
}

} // namespace
