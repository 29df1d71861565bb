// The index slots of a table through the real table layer: the key-column rule and its refusals,
// an extra order swapped in as the key, the limit of seven extra orders, the refusals of a read-only
// table and of an empty slot, finding by name, and the coordinate-column check.
#include "db/database.h"
#include "db/files.h"
#include "db/indexes.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "messages/db.h"
#include "qel/error.h"
#include "qel/message.h"
#include "testsupport/mapdb.h"
#include "testsupport/tablestruct.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Builds a small keyed table in a temporary map database and checks how its index slots change as
// the key column is set and extra orders are added, swapped and rebuilt. MakeTable must run first
// in a test that uses the table, because the other helpers reach it through file_. Slot looks up
// the open file's slot, Table takes the engine handle from it, and Expression reads back which
// order a slot really holds. The tests can thus compare what the Idx calls return with the state
// they leave. The coordinate check at the end works on plain column descriptions and needs no
// table.
class IndexTable : public MapDbTest
{
protected:
    /// A table of character columns of several widths and a number column, keyed on ID.
    void MakeTable()
    {
        // CODE and WIDE sit on either side of the width limit for a key, 100 and 101, and N is
        // there to be refused for its type.
        TestTableStructure s({{"ID", kTbsCharacter, 8},
                              {"CODE", kTbsCharacter, 100},
                              {"WIDE", kTbsCharacter, 101},
                              {"N", kTbsFloat, 8, 2}});
        for (int i = 1; i <= 8; ++i)
            s.Add({extraNames_[i - 1].c_str(), kTbsCharacter, 4});
        s.Key("ID");
        file_ = DbCreateFile(*db_, Path("towns.dbf"), nullptr, nullptr, s);
        ASSERT_TRUE(file_.Valid()) << ErrCodeFull().value;
        ASSERT_EQ(DbCommitFile(*db_, file_), DbResult::Ok);
        // Clears anything creation left pending, so that a code read later comes from the test's
        // own calls.
        ErrReset();
    }

    // Looked up afresh on each call, so it follows file_ when a test closes the table and opens it
    // again.
    FileSlot& Slot() { return db_->files.slots[static_cast<std::size_t>(file_.value)]; }
    TableHandle Table() { return TableHandle{static_cast<std::uint16_t>(Slot().engine)}; }

    /// The key expression of the order in a slot, "" when it holds none.
    std::string Expression(int slot)
    {
        // The handle is used only when the slot is marked present; otherwise the result is the
        // empty string.
        const IndexSlot& ix = Slot().indexes[static_cast<std::size_t>(slot)];
        const OrderInfo* order =
            ix.Has(kIdxPresent) ? DbfOrderInfo(OrderHandle{static_cast<std::uint16_t>(ix.handle)}) : nullptr;
        return order ? order->keyExpression : std::string();
    }

    // Eight names for seven extra slots, so one column is left over to be refused. As a member,
    // the array outlives the structure that is given pointers into it.
    const std::string extraNames_[8] = {"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"};
    FileHandle file_;
};

TEST_F(IndexTable, TheKeyColumnMustBeACharacterColumnOfAtMostAHundred)
{
    MakeTable();
    struct Case
    {
        const char* column;
        int result;
        std::uint16_t error;
        std::string argument;
    };
    // The accepted column comes last: the checks after the loop read the state it leaves, with ID
    // as the key it replaced.
    const Case cases[] = {
        {"NOPE", -1, 29176, "NOPE"},
        {"N", -1, 29178, MsgText(kMsgKeyNotCharacter)},
        {"WIDE", -1, 29178, MsgText(kMsgKeyTooWide)},
        {"CODE", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Without this, CODE, which expects 0, would still see the 29178 left by WIDE.
        ErrReset();
        EXPECT_EQ(IdxSetKeyColumn(*db_, Slot(), c.column), c.result);
        EXPECT_EQ(ErrCodeFull().value, c.error);
        if (c.error != 0) {
            EXPECT_EQ(ErrGetInfo().detailText, c.argument);
        }
    }
    EXPECT_EQ(Expression(kIdxSlotKey), "CODE");
    EXPECT_EQ(Slot().keyColumn, DbfFieldByName(Table(), "CODE"));
    // The key index it replaced goes on as an extra order.
    EXPECT_EQ(Expression(kIdxFirstExtra), "ID");
}

TEST_F(IndexTable, AnExtraOrderOnTheColumnIsSwappedInAsTheKey)
{
    MakeTable();
    const int extra = IdxCreateIndex(*db_, Slot(), DbfFieldByName(Table(), "E1"));
    ASSERT_EQ(extra, kIdxFirstExtra) << ErrCodeFull().value;
    // Counted after E1 has its order and before the key changes. A swap keeps the count at 6,
    // while building another order for the key would use up one more slot.
    const int free = IdxCountFreeExtra(Slot());
    ASSERT_EQ(IdxSetKeyColumn(*db_, Slot(), "E1"), 0) << ErrCodeFull().value;
    EXPECT_EQ(Expression(kIdxSlotKey), "E1");
    // The old key lands in the very slot E1 came from.
    EXPECT_EQ(Expression(extra), "ID");
    EXPECT_EQ(IdxCountFreeExtra(Slot()), free) << "an order was built instead of swapped";
    EXPECT_FALSE(Slot().indexes[kIdxSlotKey].Has(kIdxMissing));
    // The role flags belong to the position, so the swapped orders must carry the flags of their
    // new slots.
    EXPECT_TRUE(Slot().indexes[kIdxSlotKey].Has(kIdxKey));
    EXPECT_TRUE(Slot().indexes[static_cast<std::size_t>(extra)].Has(kIdxExtra));
}

TEST_F(IndexTable, SevenExtraOrdersAreTheMostAndOnlyAWritableTableRebuildsThem)
{
    MakeTable();
    // E1 to E7 fill the slots in sequence, the last at kIdxFirstExtra + 6.
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(IdxCreateIndex(*db_, Slot(), DbfFieldByName(Table(), extraNames_[i].c_str())),
                  kIdxFirstExtra + i)
            << ErrCodeFull().value;
    EXPECT_EQ(IdxCountFreeExtra(Slot()), 0);
    EXPECT_EQ(IdxCreateIndex(*db_, Slot(), DbfFieldByName(Table(), "E8")), -1);
    EXPECT_EQ(ErrCodeFull().value, 41363);
    EXPECT_EQ(ErrGetInfo().detailText.find(Path("towns.dbf")) != std::string::npos, true)
        << ErrGetInfo().detailText;

    // Found by its key expression, trimmed and in any case; the empty slot 3 has no description.
    EXPECT_EQ(IdxFindTableIndex(*db_, Slot(), "  e3 "), kIdxFirstExtra + 2);
    // The column E8 exists but has no order, so the search goes by orders and not by columns.
    EXPECT_EQ(IdxFindTableIndex(*db_, Slot(), "E8"), -1);
    ErrReset();
    IndexInfo info;
    EXPECT_EQ(IdxTableIndexInfo(*db_, Slot(), 3, info), -1);
    EXPECT_EQ(ErrCodeFull().value, 32884);
    ASSERT_EQ(IdxTableIndexInfo(*db_, Slot(), kIdxFirstExtra + 6, info), 0);
    EXPECT_EQ(info.name, "E7");
    EXPECT_EQ(info.description, MsgText(MessageNumber{18450}));

    // A rebuild makes the orders marked missing again, with flag 2 every one.
    IdxSetMissing(Slot(), static_cast<std::uint16_t>(1u << (kIdxFirstExtra + 1)), false);
    // The mask has one bit per slot number; this one is E2's.
    EXPECT_EQ(IdxMissingMask(Slot()), 1u << (kIdxFirstExtra + 1));
    EXPECT_EQ(IdxRebuildTable(*db_, Slot(), 0), 0) << ErrCodeFull().value;
    EXPECT_EQ(IdxMissingMask(Slot()), 0u);
    // Nothing is marked missing here, so this covers a full rebuild of orders that are already
    // whole.
    EXPECT_EQ(IdxRebuildTable(*db_, Slot(), 2), 0) << ErrCodeFull().value;
    EXPECT_EQ(IdxMissingMask(Slot()), 0u);
    EXPECT_EQ(Expression(kIdxFirstExtra + 1), "E2");

    ASSERT_EQ(DbCloseFile(*db_, file_), DbResult::Ok);
    file_ = DbOpenFile(*db_, Path("towns.dbf"), 0);
    ASSERT_TRUE(file_.Valid()) << ErrCodeFull().value;
    ErrReset();
    // Flag 2 asks for every order, so the refusal cannot depend on whether one is missing.
    EXPECT_EQ(IdxRebuildTable(*db_, Slot(), 2), -1);
    EXPECT_EQ(ErrCodeFull().value, 12505);
}

TEST_F(IndexTable, ASlotNumberOutOfRangeIsAWarningAndAGeographicFileDescribesItsNamedSlots)
{
    MakeTable();
    IndexInfo info;
    ErrReset();
    // Slots count from 0, so the number of slots is itself the first number out of range.
    EXPECT_EQ(IdxTableIndexInfo(*db_, Slot(), kDbIndexSlots, info), -1);
    EXPECT_EQ(ErrCodeFull(), kErrInternal);

    for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB"})
        std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_states") + ext,
                                   Path(std::string("states") + ext));
    const FileHandle geo = DbOpenFile(*db_, Path("states.zgx"), 0);
    ASSERT_TRUE(geo.Valid()) << ErrCodeFull().value;
    // Taken from geo, since Slot() still leads to the table in file_.
    FileSlot& slot = db_->files.slots[static_cast<std::size_t>(geo.value)];
    struct Case
    {
        int slot;
        int result;
        std::uint16_t error;
    };
    for (const Case c :
         {Case{0, 0, 0}, Case{1, 0, 0}, Case{4, -1, 33275}, Case{5, -1, 33275}, Case{6, -1, 32769}}) {
        SCOPED_TRACE(c.slot);
        ErrReset();
        EXPECT_EQ(IdxGeoIndexInfo(*db_, slot, c.slot, info), c.result);
        EXPECT_EQ(ErrCodeFull().value, c.error);
    }
    // Asked again because the last call in the loop was the refused one for slot 6.
    ASSERT_EQ(IdxGeoIndexInfo(*db_, slot, 1, info), 0);
    EXPECT_EQ(info.name, MsgText(MessageNumber{18435}));
    EXPECT_EQ(info.description, MsgText(MessageNumber{18434}));
}

TEST_F(IndexTable, CoordinateColumnsAreCheckedInOrderAndScaledInDegrees)
{
    struct Case
    {
        CoordColumnDesc x;
        CoordColumnDesc y;
        const char* system;
        CoordColumnCheck result;
        double scale;
    };
    // Rows with several faults show the order of the checks: with both columns not numeric and no
    // system, X is reported. The least widths are 11 for X and 10 for Y, as the last row passes
    // both and fails only on the system. Six decimals give a scale of 10^6 under LL in either
    // case, but 1 under UTM16N.
    const Case cases[] = {
        {{true, 12, 6}, {true, 11, 6}, "LL", CoordColumnCheck::Ok, 1'000'000},
        {{true, 12, 6}, {true, 11, 6}, "ll", CoordColumnCheck::Ok, 1'000'000},
        {{true, 12, 0}, {true, 11, 0}, "LL", CoordColumnCheck::Ok, 1.0},
        {{true, 12, 6}, {true, 11, 6}, "UTM16N", CoordColumnCheck::Ok, 1.0},
        {{false, 12, 0}, {false, 11, 0}, "", CoordColumnCheck::XNotNumeric, 0},
        {{true, 10, 0}, {true, 9, 0}, "LL", CoordColumnCheck::XTooNarrow, 0},
        {{true, 11, 0}, {false, 11, 0}, "LL", CoordColumnCheck::YNotNumeric, 0},
        {{true, 11, 0}, {true, 9, 0}, "LL", CoordColumnCheck::YTooNarrow, 0},
        {{true, 11, 0}, {true, 10, 0}, "", CoordColumnCheck::NoCoordSys, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x.width) + " " + std::to_string(c.y.width) + " " + c.system);
        double scale = 0;
        EXPECT_EQ(IdxCheckCoordColumns(c.x, c.y, c.system, scale), c.result);
        // Refused rows hold 0 only as a filler, so their scale is not compared.
        if (c.result == CoordColumnCheck::Ok) {
            EXPECT_EQ(scale, c.scale);
        }
    }
}

} // namespace
