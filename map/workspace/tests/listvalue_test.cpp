/*
 * Writes dialog lists as text, reads them back and compares cells, tags and row states. The text
 * opens with a group of flags, rows and columns; each cell follows as a header group and a data
 * group. A successful read hands over a new list that the test must free, and the live-list count
 * shows whether a failed read left one behind.
 */
#include "platform/dlglist.h"
#include "platform/dlgschema.h"
#include "tok/stream.h"
#include "workspace/dlgstate.h"
#include "workspace/listvalue.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Written(DlgListHandle list)
{
    std::string text;
    TokStream out(&text);
    EXPECT_TRUE(WksWriteListValue(out, list));
    return text;
}

// The caller owns the list in the result and has to free it; the stream itself ends with this
// call.
WksListRead ReadBack(const std::string& text)
{
    TokStream in(text);
    return WksReadListValue(in);
}

TEST(ListValue, CellsOfEveryKindAndRowStatesReadBackAsWritten)
{
    const DlgListHandle list = DlgListCreate(3, 2, 7);
    std::string bytes(300, '\0');
    // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating, so
    // 300 bytes include zeros and values above 127: index 37 gives 259, stored as 3.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(DlgListSetCell(list, 0, 0, "Counties \"2020\"", 11));
    ASSERT_TRUE(DlgListSetBinary(list, 0, 1, std::as_bytes(std::span(bytes.data(), bytes.size())), 12));
    ASSERT_TRUE(DlgListSetDouble(list, 1, 0, -42, 13));
    // 0.1 has no exact binary form, so the equality check further down holds only if the text
    // keeps every bit of the number.
    ASSERT_TRUE(DlgListSetDouble(list, 2, 1, 0.1, 14));
    // Row 0 is left alone, to compare with the selected row 1 and the disabled row 2.
    DlgListRowState(list, 1, DlgRowOp::Select);
    DlgListRowState(list, 2, DlgRowOp::Disable);

    const std::string text = Written(list);
    // The header reads: row 0, column 1, type 0 for binary, tag 12, and at the end the size of 300
    // bytes.
    EXPECT_NE(text.find("{ 0, 1, 0, 12, 0, 1, 300 }"), std::string::npos) << text; // 75 longs follow
    const WksListRead read = ReadBack(text);
    ASSERT_TRUE(read.ok) << text;
    EXPECT_EQ(DlgListFlags(read.list), 7u);
    EXPECT_EQ(DlgListCounts(read.list)->rows, 3);
    EXPECT_EQ(DlgListGetText(read.list, 0, 0), "Counties \"2020\"");
    EXPECT_EQ(DlgListGetTag(read.list, 0, 0), 11u);
    EXPECT_EQ(DlgListGetCell(read.list, 0, 1)->bytes, bytes);
    EXPECT_EQ(DlgListGetCell(read.list, 1, 0)->number, -42);
    EXPECT_EQ(DlgListGetCell(read.list, 2, 1)->number, 0.1);
    EXPECT_EQ(DlgListRowState(read.list, 1, DlgRowOp::IsSelected), 1);
    EXPECT_EQ(DlgListRowState(read.list, 0, DlgRowOp::IsSelected), 0);
    EXPECT_EQ(DlgListRowState(read.list, 2, DlgRowOp::IsEnabled), 0);
    // Writing the list again must give the same text, which also covers whatever the single checks
    // above do not look at.
    EXPECT_EQ(Written(read.list), text);
    DlgListFree(read.list);
    DlgListFree(list);
}

TEST(ListValue, ListsWithoutCellsOrWithoutAListReadBack)
{
    const DlgListHandle empty = DlgListCreate(4, 1, 0);
    const WksListRead read = ReadBack(Written(empty));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(DlgListCounts(read.list)->rows, 4);
    DlgListFree(read.list);
    DlgListFree(empty);

    EXPECT_EQ(Written(DlgListHandle{}), " { { 0, 0, 0 }\n }\n");
    // All-zero counts stand for no list and read back as a success with an empty handle, so ok and
    // list have to be tested separately. Two rows with zero columns, in contrast, count as damage.
    const WksListRead none = ReadBack(Written(DlgListHandle{}));
    EXPECT_TRUE(none.ok);
    EXPECT_FALSE(none.list);
}

TEST(ListValue, DamagedValuesFailAndLeaveNoList)
{
    // Most lists here have 2 rows and 1 column, so row 2 and column 1 are the first indexes out of
    // range. In "too few bytes" two longs supply 8 bytes where the header announces 9.
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        {"too many rows", " { { 0, 100000, 1 } }"},
        {"no columns", " { { 0, 2, 0 } }"},
        {"too many columns", " { { 0, 2, 1000 } }"},
        {"negative rows", " { { 0, -1, 1 } }"},
        {"a cell below the last row", " { { 0, 2, 1 } { 2, 0, 1, 0, 0, 1, 1 } { a } }"},
        {"a cell beside the last column", " { { 0, 2, 1 } { 0, 1, 1, 0, 0, 1, 1 } { a } }"},
        {"a negative row", " { { 0, 2, 1 } { -1, 0, 1, 0, 0, 1, 1 } { a } }"},
        {"a huge cell", " { { 0, 2, 1 } { 0, 0, 0, 0, 0, 1, 2000000000 } { 1 } }"},
        {"too few bytes", " { { 0, 2, 1 } { 0, 0, 0, 0, 0, 1, 9 } { 1, 2 } }"},
        {"an unknown type", " { { 0, 2, 1 } { 0, 0, 9, 0, 0, 1, 4 } { 1 } }"},
        {"a short header", " { { 0, 2, 1 } { 0, 0, 1 } { a } }"},
        {"the end of the file", " { { 0, 2, 1 } { 0, 0, 1, 0, 0, 1, 1 } { a }"},
        {"no counts", " { }"},
    };
    // Several cases break only after valid counts, when a list may already exist; the count must
    // return to this value each time.
    const int before = DlgListLiveCount();
    for (const auto& c : cases) {
        const WksListRead read = ReadBack(c.text);
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_EQ(DlgListLiveCount(), before) << c.what;
    }
}

struct ListState
{
    // This is the value of a list handle, not a number of rows.
    std::uint32_t rows;
    std::int32_t count;
};

TEST(ListValue, ADialogStateBlockCarriesItsListControl)
{
    constexpr std::uint16_t kListDialog = 9911;
    DlgRegister({kListDialog,
                 "list.ui",
                 sizeof(ListState),
                 {{100, "Rows", DlgControlType::List, DlgBind(&ListState::rows)},
                  {101, "Count", DlgControlType::Edit, DlgBind(&ListState::count)}}});
    ListState state{DlgListCreate(2, 1, 0).value, 5};
    DlgListSetCell(DlgListHandle{state.rows}, 1, 0, "second", 2);
    std::string text;
    TokStream out(&text);
    ASSERT_TRUE(WksWriteDialogState(out, kListDialog, &state));

    // The target starts with a list of its own, because the reader has to free the one it
    // replaces. The count is taken after this creation, so an unchanged count means one list freed
    // and one made.
    ListState read{DlgListCreate(1, 1, 0).value, 0};
    const int before = DlgListLiveCount();
    TokStream in(text);
    ASSERT_TRUE(WksReadDialogState(in, kListDialog, &read)) << text;
    EXPECT_EQ(DlgListLiveCount(), before); // the old list went, the new one came
    EXPECT_EQ(DlgListGetText(DlgListHandle{read.rows}, 1, 0), "second");
    EXPECT_EQ(read.count, 5);
    // The field now holds the handle of the list that was read, which belongs to the test like the
    // one in state.
    DlgListFree(DlgListHandle{read.rows});
    DlgListFree(DlgListHandle{state.rows});
}

} // namespace
