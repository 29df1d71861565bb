/*
 * Drives the lists through their handles: a test creates a list, changes cells, rows or states,
 * and reads the outcome back through the same handle. Two helpers build a list with known tags and
 * read its first column as plain strings, so row order can be compared in one step. Lists are
 * reference counted, so each test frees the handles it made. Rows and columns count from 0, and a
 * refused call answers with false, an empty result or -1, depending on what it returns.
 */
#include "platform/dlglist.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A two-column list as the layer lists make it: names and layer ids in column 0, the draw
// position put later in column 1.
DlgListHandle LayerList(const std::vector<std::string>& names)
{
    // The tags follow from the row, 10 + i, so three names get 10, 11 and 12. The find and sort
    // tests rely on these numbers, and the find test also looks for the 65535 in column 1.
    const DlgListHandle list = DlgListCreate(static_cast<int>(names.size()), 2, 0x0101FE00);
    for (std::size_t i = 0; i < names.size(); ++i) {
        DlgListSetCell(list, static_cast<int>(i), 0, names[i], static_cast<std::uint32_t>(10 + i));
        DlgListSetCell(list, static_cast<int>(i), 1, "", 65535);
    }
    return list;
}

std::vector<std::string> Column0(DlgListHandle list)
{
    std::vector<std::string> texts;
    // Dereferencing the text needs a cell in each row; a row that was added but not filled yields
    // an empty string, not a missing one.
    for (int row = 0; row < DlgListCounts(list)->rows; ++row)
        texts.push_back(*DlgListGetText(list, row, 0));
    return texts;
}

} // namespace

TEST(DlgList, CreateGivesRowsAndColumnsAndCellsKeepTextKindAndTag)
{
    const DlgListHandle list = DlgListCreate(3, 2, 0x0101FE00);
    ASSERT_TRUE(list);
    EXPECT_EQ(DlgListCounts(list)->rows, 3);
    EXPECT_EQ(DlgListCounts(list)->columns, 2);
    EXPECT_EQ(DlgListFlags(list), 0x0101FE00u);

    EXPECT_TRUE(DlgListSetCell(list, 0, 0, "Counties", 7));
    // The zero comes first and 0xFF is no ASCII character, so a cell that treated the bytes as a C
    // string would lose them.
    const std::byte bytes[] = {std::byte{0}, std::byte{0xFF}, std::byte{3}};
    EXPECT_TRUE(DlgListSetBinary(list, 1, 0, bytes, 8));
    EXPECT_TRUE(DlgListSetDouble(list, 2, 1, 2.5, 9));

    EXPECT_EQ(*DlgListGetText(list, 0, 0), "Counties");
    EXPECT_EQ(*DlgListGetTag(list, 0, 0), 7u);
    const DlgCell binary = *DlgListGetCell(list, 1, 0);
    EXPECT_EQ(binary.kind, DlgCellKind::Binary);
    // The explicit length 3 is needed: without it the string constructor would stop at the leading
    // zero and give an empty string.
    EXPECT_EQ(binary.bytes, std::string("\0\xFF\x03", 3));
    const DlgCell number = *DlgListGetCell(list, 2, 1);
    EXPECT_EQ(number.kind, DlgCellKind::Double);
    EXPECT_EQ(number.number, 2.5);
    EXPECT_EQ(number.tag, 9u);

    EXPECT_TRUE(SLISTPUTTAG(list, 0, 0, 70));
    EXPECT_EQ(*DlgListGetText(list, 0, 0), "Counties"); // the text stays
    EXPECT_EQ(*DlgListGetTag(list, 0, 0), 70u);

    // Out of range and bad handles fail instead of writing anywhere.
    EXPECT_FALSE(DlgListSetCell(list, 3, 0, "x", 0));
    // Two columns means 0 and 1 are valid, so 2 is the first one outside, as row 3 is for three
    // rows.
    EXPECT_FALSE(DlgListSetCell(list, 0, 2, "x", 0));
    EXPECT_FALSE(DlgListGetCell(list, -1, 0));
    EXPECT_FALSE(DlgListCreate(-1, 2, 0));
    EXPECT_FALSE(DlgListCreate(1, 0, 0));
    DlgListFree(list);
}

TEST(DlgList, IsFreedWithItsLastReferenceAndStaleHandlesFail)
{
    // Measured before the list is made, so lists that already live elsewhere in the process do not
    // disturb the comparison.
    const int before = DlgListLiveCount();
    const DlgListHandle list = DlgListCreate(1, 1, 0);
    // Creating gives one reference and this adds a second. The first free below therefore leaves
    // the list alive and the second one ends it, though both report success.
    EXPECT_TRUE(DlgListAddRef(list));
    EXPECT_TRUE(DlgListFree(list));
    EXPECT_TRUE(DlgListExists(list));
    EXPECT_TRUE(DlgListFree(list));
    EXPECT_FALSE(DlgListExists(list));
    EXPECT_EQ(DlgListLiveCount(), before);

    // A new list never takes the freed handle.
    const DlgListHandle next = DlgListCreate(1, 1, 0);
    EXPECT_NE(next, list);
    EXPECT_FALSE(DlgListFree(list));
    EXPECT_FALSE(DlgListSetCell(list, 0, 0, "x", 0));
    DlgListFree(next);
}

TEST(DlgList, CopyIsIndependent)
{
    const DlgListHandle list = LayerList({"A", "B"});
    // Selected before copying, so the copy has to carry the row states as well as the cells.
    DlgListRowState(list, 1, DlgRowOp::Select);
    const DlgListHandle copy = DlgListCopy(list);
    ASSERT_TRUE(copy);
    DlgListSetCell(list, 0, 0, "changed", 0);
    EXPECT_EQ(Column0(copy), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(DlgListRowState(copy, 1, DlgRowOp::IsSelected), 1);
    // The original goes first, which shows that the copy does not depend on its storage or its
    // reference.
    DlgListFree(list);
    EXPECT_TRUE(DlgListExists(copy));
    DlgListFree(copy);
}

TEST(DlgList, RowCountAppendInsertAndDelete)
{
    const DlgListHandle list = LayerList({"A", "B"});
    // Append and insert return the index of the new row: two rows 0 and 1 become three, so the
    // answer is 2.
    EXPECT_EQ(DlgListAppendRow(list), 2);
    DlgListSetCell(list, 2, 0, "C", 0);
    EXPECT_EQ(DlgListInsertRow(list, 0), 0);
    DlgListSetCell(list, 0, 0, "first", 0);
    EXPECT_EQ(Column0(list), (std::vector<std::string>{"first", "A", "B", "C"}));
    EXPECT_TRUE(DlgListDeleteRow(list, 1));
    EXPECT_EQ(Column0(list), (std::vector<std::string>{"first", "B", "C"}));
    EXPECT_FALSE(DlgListDeleteRow(list, 3));
    // Three rows are left, so 4 lies beyond even the position just after the last row.
    EXPECT_EQ(DlgListInsertRow(list, 4), -1);

    // Grows with empty rows, then cuts to the rows filled.
    EXPECT_TRUE(DlgListSetRowCount(list, 5));
    EXPECT_EQ(*DlgListGetText(list, 4, 0), "");
    EXPECT_EQ(DlgListRowState(list, 4, DlgRowOp::IsEnabled), 1);
    // Rows are dropped from the end: "first", "B", "C" and two empty rows become "first" and "B".
    EXPECT_TRUE(DlgListSetRowCount(list, 2));
    EXPECT_EQ(Column0(list), (std::vector<std::string>{"first", "B"}));
    EXPECT_FALSE(DlgListSetRowCount(list, -1));
    DlgListFree(list);
}

TEST(DlgList, RowStates)
{
    const DlgListHandle list = LayerList({"A", "B", "C"});
    struct Step
    {
        int row;
        DlgRowOp op;
        int answer;
    };
    // The steps run in order on one list, so an answer depends on the steps before it and a new
    // step belongs where its state holds. Select adds to the selection, so rows 0 and 2 are both
    // selected; Mark on row 1 then leaves row 1 alone selected. Disabling is separate from
    // selection, and row 3 is outside, hence -1.
    const Step steps[] = {
        {0, DlgRowOp::IsSelected, 0}, {0, DlgRowOp::Select, 1},     {2, DlgRowOp::Select, 1},
        {0, DlgRowOp::IsSelected, 1}, {2, DlgRowOp::IsSelected, 1}, {1, DlgRowOp::Mark, 1},
        {0, DlgRowOp::IsSelected, 0}, {1, DlgRowOp::IsSelected, 1}, {2, DlgRowOp::IsSelected, 0},
        {1, DlgRowOp::Deselect, 1},   {1, DlgRowOp::IsSelected, 0}, {0, DlgRowOp::Select, 1},
        {0, DlgRowOp::ClearAll, 1},   {0, DlgRowOp::IsSelected, 0}, {2, DlgRowOp::IsEnabled, 1},
        {2, DlgRowOp::Disable, 1},    {2, DlgRowOp::IsEnabled, 0},  {2, DlgRowOp::Enable, 1},
        {2, DlgRowOp::IsEnabled, 1},  {3, DlgRowOp::Select, -1},
    };
    for (const Step& step : steps)
        EXPECT_EQ(DlgListRowState(list, step.row, step.op), step.answer)
            << "row " << step.row << " op " << static_cast<int>(step.op);
    DlgListFree(list);
}

TEST(DlgList, FindByTagTextSelectedAndAfterAStartRow)
{
    const DlgListHandle list = LayerList({"Roads", "rivers", "Roads", "Towns"});
    EXPECT_EQ(DlgListFind(list, DlgFind::ByTag, {12, {}}), 2);
    EXPECT_EQ(DlgListFind(list, DlgFind::ByTag, {99, {}}), -1);
    EXPECT_EQ(DlgListFind(list, DlgFind::ByText, {0, "Roads"}), 0);
    // The start row itself is skipped: starting after row 0 finds the second "Roads" in row 2.
    EXPECT_EQ(DlgListFind(list, DlgFind::ByText | DlgFind::AfterStart, {0, "Roads"}, 0), 2);
    EXPECT_EQ(DlgListFind(list, DlgFind::ByText, {0, "Rivers"}), -1);
    EXPECT_EQ(DlgListFind(list, DlgFind::ByTextNoCase, {0, "RIVERS"}), 1);
    // The last argument is the column. All four rows hold 65535 there, so the first one wins.
    EXPECT_EQ(DlgListFind(list, DlgFind::ByTag, {65535, {}}, 0, 1), 0); // in column 1

    EXPECT_EQ(DlgListFind(list, DlgFind::Selected, {}), -1);
    DlgListRowState(list, 1, DlgRowOp::Select);
    DlgListRowState(list, 3, DlgRowOp::Select);
    EXPECT_EQ(DlgListFind(list, DlgFind::Selected, {}), 1);
    EXPECT_EQ(DlgListFind(list, DlgFind::SelectedAlso | DlgFind::AfterStart, {}, 1), 3);
    EXPECT_EQ(DlgListFind(list, DlgFind::Selected | DlgFind::AfterStart, {}, 3), -1);
    DlgListFree(list);
}

TEST(DlgList, SortsByTextOrPutTagStablyWithStatesAndByCallback)
{
    // "Areas" and "areas" differ only in case and compare as equal, so they must keep their order
    // from here.
    const DlgListHandle list = LayerList({"towns", "Areas", "roads", "areas"});
    DlgListRowState(list, 0, DlgRowOp::Select); // "towns" stays selected wherever it goes
    ASSERT_TRUE(DlgListSort(list, 0, static_cast<std::uint32_t>(DlgSortKey::Text), false));
    EXPECT_EQ(Column0(list), (std::vector<std::string>{"Areas", "areas", "roads", "towns"}));
    EXPECT_EQ(DlgListRowState(list, 3, DlgRowOp::IsSelected), 1);
    EXPECT_EQ(*DlgListGetTag(list, 3, 0), 10u); // the tags travel with their rows

    // The draw positions put in column 1 order the list by key 4.
    const std::uint32_t positions[] = {3, 1, 0, 2};
    // The rows now read Areas, areas, roads, towns and get 3, 1, 0, 2, so ascending tags give
    // roads, areas, towns, Areas.
    for (int row = 0; row < 4; ++row)
        SLISTPUTTAG(list, row, 1, positions[row]);
    ASSERT_TRUE(DlgListSort(list, 1, static_cast<std::uint32_t>(DlgSortKey::Tag), false));
    EXPECT_EQ(Column0(list), (std::vector<std::string>{"roads", "areas", "towns", "Areas"}));
    ASSERT_TRUE(DlgListSort(list, 1, static_cast<std::uint32_t>(DlgSortKey::Tag), true));
    EXPECT_EQ(Column0(list), (std::vector<std::string>{"Areas", "towns", "areas", "roads"}));

    // A callback gets the caller's key bits and reads rows through the handle.
    std::uint32_t keysSeen = 0;
    // Negative when the first row's text is shorter, zero when the lengths match. The casts come
    // before the subtraction because unsigned sizes would wrap.
    const auto byLength = [&](const DlgListRow& a, const DlgListRow& b, std::uint32_t keys) {
        keysSeen = keys;
        return static_cast<int>(DlgListGetText(a.list, a.row, 0)->size()) -
               static_cast<int>(DlgListGetText(b.list, b.row, 0)->size());
    };
    ASSERT_TRUE(DlgListSort(list, 0, 0x100, false, byLength));
    EXPECT_EQ(keysSeen, 0x100u);
    EXPECT_EQ(Column0(list), (std::vector<std::string>{"Areas", "towns", "areas", "roads"})); // all length 5
    // Row 1 was "towns"; with three letters against five it has to move to the front.
    DlgListSetCell(list, 1, 0, "bus", 0);
    ASSERT_TRUE(DlgListSort(list, 0, 0x100, false, byLength));
    EXPECT_EQ(Column0(list)[0], "bus");
    EXPECT_FALSE(DlgListSort(list, 2, 1, false));
    DlgListFree(list);
}
