// List objects: rows of cells in a table of lists reached by handle.
#include "platform/dlglist.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

namespace {

// These bits of a find mode select the kind of key in Matches(). The two bits below lie outside
// the mask and are tested on their own, so they can be combined with a key.
constexpr std::uint16_t kKeyMask = 0x0207;
constexpr std::uint16_t kSelectedBit = 0x0010;
constexpr std::uint16_t kAfterStartBit = 0x0400;

// A row has as many cells as its list has columns. New rows come from EmptyRow() to keep this so,
// and CellAt() relies on it when it checks the column against the list alone.
struct Row
{
    std::vector<DlgCell> cells;
    bool selected = false;
    bool enabled = true;
};

struct List
{
    int columns = 1;
    std::uint32_t flags = 0;
    int references = 1;
    std::vector<Row> rows;
};

// Map nodes stay where they are when other lists are added or freed, so a pointer from Find()
// holds until its own list is erased.
struct ListTable
{
    std::map<std::uint32_t, List> lists;
    std::uint32_t lastHandle = 0;
};

ListTable& Table()
{
    static ListTable table;
    return table;
}

List* Find(DlgListHandle handle)
{
    const auto found = Table().lists.find(handle.value);
    return found == Table().lists.end() ? nullptr : &found->second;
}

Row EmptyRow(int columns)
{
    Row row;
    row.cells.resize(static_cast<std::size_t>(columns));
    return row;
}

// The cell functions below share this one range check, and null covers an unknown handle as well
// as a bad row or column. The pointer is for immediate use: adding, removing or sorting rows can
// move the cells.
DlgCell* CellAt(DlgListHandle handle, int row, int column)
{
    List* list = Find(handle);
    if (list == nullptr || row < 0 || column < 0 || row >= static_cast<int>(list->rows.size()) ||
        column >= list->columns)
        return nullptr;
    return &list->rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

DlgListHandle Insert(List list)
{
    ListTable& table = Table();
    // The counter runs on and does not go back to freed numbers until it wraps, so a stale handle
    // is unlikely to meet a new list soon. After 4294967295 it becomes 0, which is skipped, and
    // then 1, or the next number not in use.
    do
        ++table.lastHandle;
    while (table.lastHandle == 0 || table.lists.count(table.lastHandle) != 0);
    table.lists.emplace(table.lastHandle, std::move(list));
    return DlgListHandle{table.lastHandle};
}

char Lower(char c)
{
    // Only the letters A to Z change; bytes outside ASCII pass through and so must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Comparing as unsigned puts bytes above 127 after the ASCII letters, whether or not char
        // is signed on the platform.
        const auto x = static_cast<unsigned char>(Lower(a[i]));
        const auto y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text begins the other, the shorter comes first: "ab" against "ABC" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool Matches(const Row& row, std::uint16_t mode, const DlgFindKey& key, int column)
{
    const DlgCell& cell = row.cells[static_cast<std::size_t>(column)];
    // The selected bit counts only when none of the three key kinds applies; with a key present,
    // the selection is not looked at. Both text modes require a text cell, so a binary cell with
    // the same bytes does not match.
    switch (mode & kKeyMask) {
    case static_cast<std::uint16_t>(DlgFind::ByTag):
        return cell.tag == key.tag;
    case static_cast<std::uint16_t>(DlgFind::ByText):
        return cell.kind == DlgCellKind::Text && cell.bytes == key.text;
    case static_cast<std::uint16_t>(DlgFind::ByTextNoCase):
        return cell.kind == DlgCellKind::Text && CompareNoCase(cell.bytes, key.text) == 0;
    default:
        return (mode & kSelectedBit) != 0 && row.selected;
    }
}

int CompareByKeys(const List& list, std::size_t a, std::size_t b, int column, std::uint32_t keys)
{
    const DlgCell& x = list.rows[a].cells[static_cast<std::size_t>(column)];
    const DlgCell& y = list.rows[b].cells[static_cast<std::size_t>(column)];
    // Text decides first and the tag breaks ties. Bytes are compared whatever the cell's kind, and
    // a cell set by DlgListSetDouble has none, so such cells tie with each other and come before
    // any text in ascending order. With neither key set, all rows are equal and keep their order.
    if ((keys & static_cast<std::uint32_t>(DlgSortKey::Text)) != 0) {
        const int byText = CompareNoCase(x.bytes, y.bytes);
        if (byText != 0)
            return byText;
    }
    if ((keys & static_cast<std::uint32_t>(DlgSortKey::Tag)) != 0 && x.tag != y.tag)
        return x.tag < y.tag ? -1 : 1;
    return 0;
}

} // namespace

DlgListHandle DlgListCreate(int rows, int columns, std::uint32_t flags)
{
    // A list may start without rows but needs at least one column. The caller receives the first
    // reference and gives it back through DlgListFree.
    if (rows < 0 || columns < 1)
        return {};
    List list;
    list.columns = columns;
    list.flags = flags;
    list.rows.assign(static_cast<std::size_t>(rows), EmptyRow(columns));
    return Insert(std::move(list));
}

bool DlgListAddRef(DlgListHandle handle)
{
    List* list = Find(handle);
    if (list == nullptr)
        return false;
    ++list->references;
    return true;
}

bool DlgListFree(DlgListHandle handle)
{
    List* list = Find(handle);
    if (list == nullptr)
        return false;
    // A list created and then passed to DlgListAddRef has two references: the first free leaves it
    // in place, the second erases it. After that the list pointer is dead, and further calls with
    // the handle return false.
    if (--list->references == 0)
        Table().lists.erase(handle.value);
    return true;
}

DlgListHandle DlgListCopy(DlgListHandle handle)
{
    const List* list = Find(handle);
    if (list == nullptr)
        return {};
    // Cells, flags and the state of each row are copied in full, so the two lists share nothing.
    // The count restarts at 1, because holders of the original hold no claim on the copy.
    List copy = *list;
    copy.references = 1;
    return Insert(std::move(copy));
}

bool DlgListExists(DlgListHandle handle)
{
    return Find(handle) != nullptr;
}

bool DlgListSetRowCount(DlgListHandle handle, int rows)
{
    List* list = Find(handle);
    if (list == nullptr || rows < 0)
        return false;
    // Shrinking drops rows from the end with their cells; growing adds empty, enabled, unselected
    // rows there. The rows that remain are not touched.
    list->rows.resize(static_cast<std::size_t>(rows), EmptyRow(list->columns));
    return true;
}

int DlgListAppendRow(DlgListHandle handle)
{
    List* list = Find(handle);
    if (list == nullptr)
        return -1;
    list->rows.push_back(EmptyRow(list->columns));
    return static_cast<int>(list->rows.size()) - 1;
}

int DlgListInsertRow(DlgListHandle handle, int row)
{
    List* list = Find(handle);
    // A row equal to the row count is allowed and appends; DlgListDeleteRow is stricter, as it
    // needs a row that exists.
    if (list == nullptr || row < 0 || row > static_cast<int>(list->rows.size()))
        return -1;
    list->rows.insert(list->rows.begin() + row, EmptyRow(list->columns));
    return row;
}

bool DlgListDeleteRow(DlgListHandle handle, int row)
{
    List* list = Find(handle);
    if (list == nullptr || row < 0 || row >= static_cast<int>(list->rows.size()))
        return false;
    list->rows.erase(list->rows.begin() + row);
    return true;
}

bool DlgListSetCell(DlgListHandle handle, int row, int column, std::string_view text, std::uint32_t tag)
{
    // The setters replace the whole cell: kind, contents and tag together. To keep a tag, the
    // caller has to pass it again.
    DlgCell* cell = CellAt(handle, row, column);
    if (cell == nullptr)
        return false;
    *cell = DlgCell{DlgCellKind::Text, std::string(text), 0, tag};
    return true;
}

bool DlgListSetBinary(DlgListHandle handle, int row, int column, std::span<const std::byte> bytes,
                      std::uint32_t tag)
{
    DlgCell* cell = CellAt(handle, row, column);
    if (cell == nullptr)
        return false;
    *cell = DlgCell{DlgCellKind::Binary,
                    std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0, tag};
    return true;
}

bool DlgListSetDouble(DlgListHandle handle, int row, int column, double value, std::uint32_t tag)
{
    DlgCell* cell = CellAt(handle, row, column);
    if (cell == nullptr)
        return false;
    *cell = DlgCell{DlgCellKind::Double, {}, value, tag};
    return true;
}

bool SLISTPUTTAG(DlgListHandle handle, int row, int column, std::uint32_t tag)
{
    DlgCell* cell = CellAt(handle, row, column);
    if (cell == nullptr)
        return false;
    // The contents and kind of the cell stay as they are, unlike with the setters above.
    cell->tag = tag;
    return true;
}

std::optional<DlgCell> DlgListGetCell(DlgListHandle handle, int row, int column)
{
    const DlgCell* cell = CellAt(handle, row, column);
    if (cell == nullptr)
        return std::nullopt;
    return *cell;
}

std::optional<std::string> DlgListGetText(DlgListHandle handle, int row, int column)
{
    const DlgCell* cell = CellAt(handle, row, column);
    if (cell == nullptr)
        return std::nullopt;
    // An empty string means the cell exists but holds no text, or an empty one; no value at all
    // means there is no such cell.
    return cell->kind == DlgCellKind::Text ? cell->bytes : std::string();
}

std::optional<std::uint32_t> DlgListGetTag(DlgListHandle handle, int row, int column)
{
    const DlgCell* cell = CellAt(handle, row, column);
    if (cell == nullptr)
        return std::nullopt;
    return cell->tag;
}

std::optional<DlgListSize> DlgListCounts(DlgListHandle handle)
{
    const List* list = Find(handle);
    if (list == nullptr)
        return std::nullopt;
    return DlgListSize{static_cast<int>(list->rows.size()), list->columns};
}

std::uint32_t DlgListFlags(DlgListHandle handle)
{
    const List* list = Find(handle);
    // An unknown handle gives 0, the same as a list created without flags; DlgListExists tells
    // them apart.
    return list != nullptr ? list->flags : 0;
}

int DlgListRowState(DlgListHandle handle, int row, DlgRowOp op)
{
    List* list = Find(handle);
    if (list == nullptr)
        return -1;
    // This comes before the range check because it concerns all rows; the row argument is ignored
    // and the call succeeds on an empty list too.
    if (op == DlgRowOp::ClearAll) {
        for (Row& each : list->rows)
            each.selected = false;
        return 1;
    }
    if (row < 0 || row >= static_cast<int>(list->rows.size()))
        return -1;
    Row& target = list->rows[static_cast<std::size_t>(row)];
    switch (op) {
    case DlgRowOp::Select:
        target.selected = true;
        return 1;
    case DlgRowOp::Deselect:
        target.selected = false;
        return 1;
    // Marking leaves this row as the only selected one, where Select adds to the selection. The
    // range check above has passed by now, so a bad row does not wipe the existing selection.
    case DlgRowOp::Mark:
        for (Row& each : list->rows)
            each.selected = false;
        target.selected = true;
        return 1;
    // The queries answer 1 or 0, so a caller must tell 0 from the -1 of a failed call. Selected
    // and enabled are independent: disabling a row does not deselect it.
    case DlgRowOp::IsSelected:
        return target.selected ? 1 : 0;
    case DlgRowOp::Enable:
        target.enabled = true;
        return 1;
    case DlgRowOp::Disable:
        target.enabled = false;
        return 1;
    case DlgRowOp::IsEnabled:
        return target.enabled ? 1 : 0;
    default:
        return -1;
    }
}

int DlgListFind(DlgListHandle handle, DlgFind mode, const DlgFindKey& key, int start, int column)
{
    const List* list = Find(handle);
    const auto bits = static_cast<std::uint16_t>(mode);
    if (list == nullptr || column < 0 || column >= list->columns)
        return -1;
    int first = std::max(start, 0);
    // With this bit the search begins behind the given row, so passing the last hit finds the next
    // one: start 4 looks from row 5, and start -1 from row 0. Without it, row 4 itself is looked
    // at first.
    if ((bits & kAfterStartBit) != 0)
        first = start + 1 < 0 ? 0 : start + 1;
    for (int row = first; row < static_cast<int>(list->rows.size()); ++row)
        if (Matches(list->rows[static_cast<std::size_t>(row)], bits, key, column))
            return row;
    return -1;
}

bool DlgListSort(DlgListHandle handle, int column, std::uint32_t keys, bool descending,
                 const DlgListCompare& compare)
{
    List* list = Find(handle);
    if (list == nullptr || column < 0 || column >= list->columns)
        return false;
    // Row numbers are sorted instead of the rows. The comparison can then refer to rows by their
    // old places, and rows are moved just once at the end.
    std::vector<std::size_t> order(list->rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The callback reads rows through the handle, so the list must stay unchanged until the
    // order is known.
    const auto ordered = [&](std::size_t a, std::size_t b) {
        const int result = compare ? compare(DlgListRow{handle, static_cast<int>(a)},
                                             DlgListRow{handle, static_cast<int>(b)}, keys)
                                   : CompareByKeys(*list, a, b, column, keys);
        // For descending order the sign is turned round rather than the finished result reversed,
        // so rows that compare equal keep their earlier order in both directions.
        return descending ? result > 0 : result < 0;
    };
    std::stable_sort(order.begin(), order.end(), ordered);
    std::vector<Row> sorted;
    sorted.reserve(order.size());
    // An order of 2, 0, 1 puts the old row 2 first. Whole rows are moved, so their selected and
    // enabled states go along with the cells.
    for (std::size_t index : order)
        sorted.push_back(std::move(list->rows[index]));
    list->rows = std::move(sorted);
    return true;
}

int DlgListLiveCount()
{
    // Lists are counted, not references: one list with three holders counts as 1.
    return static_cast<int>(Table().lists.size());
}
