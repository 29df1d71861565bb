// List objects: the rows that list controls show (layer, field, index and file lists).
//
// A list is a table of rows and columns; each cell holds a text, binary bytes or a double, and a
// 32-bit tag; each row has a selected and an enabled state. Lists are reached by 32-bit handles
// (0 = none) because records, dialogs and scripts store them. A list lives while it has
// references: create gives one, DlgListAddRef adds one (a dialog's list control takes one), and
// DlgListFree releases one; the last release frees the list. A released handle is never reused
// while the program runs, so a stale handle fails instead of reaching another list.
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

using DlgListHandle = Handle32<struct DlgListTag>;

/// What a cell holds.
enum class DlgCellKind : std::uint8_t
{
    Text = 0,
    Binary = 1,
    Double = 2,
};

/// A copy of one cell.
struct DlgCell
{
    DlgCellKind kind = DlgCellKind::Text;
    std::string bytes; // the text, or the binary bytes
    double number = 0;
    std::uint32_t tag = 0;
};

/// Row-state operations.
enum class DlgRowOp : std::uint16_t
{
    Select = 1, // add the row to the selection
    Deselect = 2,
    ClearAll = 4,    // deselect every row (the row argument is ignored)
    Mark = 5,        // make the row the only selected one
    IsSelected = 11, // 1 when selected
    Enable = 15,
    Disable = 16,
    IsEnabled = 17, // 1 when enabled
};

/// Find modes: one key (or Selected), optionally with AfterStart.
enum class DlgFind : std::uint16_t
{
    ByTag = 0x201,        // the cell's tag equals the key's tag
    ByText = 0x202,       // the cell's text equals the key's text exactly
    ByTextNoCase = 0x204, // the same, ignoring ASCII case
    Selected = 0x010,     // the first selected row
    SelectedAlso = 0x210, // the same
    AfterStart = 0x400,   // search rows after the start row only
};

constexpr DlgFind operator|(DlgFind a, DlgFind b)
{
    return static_cast<DlgFind>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

/// Sort key bits. Bits above these are not interpreted here; they go to the compare callback.
enum class DlgSortKey : std::uint32_t
{
    Text = 1, // the column's text, ignoring ASCII case
    Tag = 4,  // the column's tag, unsigned
};

constexpr std::uint32_t operator|(DlgSortKey a, DlgSortKey b)
{
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}

/// A row as a compare callback sees it.
struct DlgListRow
{
    DlgListHandle list;
    int row = 0;
};

/// Orders two rows for DlgListSort: negative, 0 or positive. Gets the caller's key bits.
using DlgListCompare = std::function<int(const DlgListRow& a, const DlgListRow& b, std::uint32_t keys)>;

/// Creates a list with `rows` empty rows (enabled, not selected) and `columns` columns (at least
/// 1). `flags` is kept with the list for its list control. Returns 0 for bad counts.
DlgListHandle DlgListCreate(int rows, int columns, std::uint32_t flags);

/// Adds a reference. False for an unknown handle.
bool DlgListAddRef(DlgListHandle list);

/// Releases a reference; the last one frees the list. False for an unknown handle.
bool DlgListFree(DlgListHandle list);

/// Releases the reference that its code holds to a list when it leaves scope, unless the code
/// hands the reference on (release).
class DlgListGuard
{
public:
    explicit DlgListGuard(DlgListHandle list = {}) : list_(list) {}
    ~DlgListGuard()
    {
        if (list_)
            DlgListFree(list_);
    }
    DlgListGuard(const DlgListGuard&) = delete;
    DlgListGuard& operator=(const DlgListGuard&) = delete;
    DlgListHandle get() const { return list_; }
    explicit operator bool() const { return static_cast<bool>(list_); }
    /// Hands the reference on: the guard releases nothing.
    DlgListHandle release()
    {
        const DlgListHandle list = list_;
        list_ = {};
        return list;
    }

private:
    DlgListHandle list_;
};

/// A new list (one reference) with the same rows, cells, states and flags; 0 for an unknown handle.
DlgListHandle DlgListCopy(DlgListHandle list);

/// True while the handle names a list.
bool DlgListExists(DlgListHandle list);

/// Grows (with empty rows) or cuts the list to `rows` rows. False for an unknown handle or a
/// negative count.
bool DlgListSetRowCount(DlgListHandle list, int rows);

/// Appends an empty row; its index, or -1 for an unknown handle.
int DlgListAppendRow(DlgListHandle list);

/// Inserts an empty row before `row` (the row count appends); its index, or -1.
int DlgListInsertRow(DlgListHandle list, int row);

/// Deletes a row; later rows move up. False for an unknown handle or row.
bool DlgListDeleteRow(DlgListHandle list, int row);

/// Writes a cell: a text (bytes, copied), binary bytes or a double, each with a tag. False for an
/// unknown handle, row or column.
bool DlgListSetCell(DlgListHandle list, int row, int column, std::string_view text, std::uint32_t tag);
bool DlgListSetBinary(DlgListHandle list, int row, int column, std::span<const std::byte> bytes,
                      std::uint32_t tag);
bool DlgListSetDouble(DlgListHandle list, int row, int column, double value, std::uint32_t tag);

/// Replaces a cell's tag; its content stays.
bool SLISTPUTTAG(DlgListHandle list, int row, int column, std::uint32_t tag);

/// Reads a cell; none for an unknown handle, row or column.
std::optional<DlgCell> DlgListGetCell(DlgListHandle list, int row, int column);

/// The text of a text cell (empty for other kinds); none as for DlgListGetCell.
std::optional<std::string> DlgListGetText(DlgListHandle list, int row, int column);

/// A cell's tag; none as for DlgListGetCell.
std::optional<std::uint32_t> DlgListGetTag(DlgListHandle list, int row, int column);

/// Rows and columns; none for an unknown handle.
struct DlgListSize
{
    int rows = 0;
    int columns = 0;
};
std::optional<DlgListSize> DlgListCounts(DlgListHandle list);

/// The flags the list was created with; 0 for an unknown handle.
std::uint32_t DlgListFlags(DlgListHandle list);

/// A row-state operation. Queries answer 1 or 0; changes answer 1 when done. -1 for an unknown
/// handle or row.
int DlgListRowState(DlgListHandle list, int row, DlgRowOp op);

/// The key of a find: a tag or a text.
struct DlgFindKey
{
    std::uint32_t tag = 0;
    std::string_view text;
};

/// The first row from `start` on (after `start` with AfterStart) that matches in `column`; -1
/// when none or for an unknown handle.
int DlgListFind(DlgListHandle list, DlgFind mode, const DlgFindKey& key, int start = 0, int column = 0);

/// Sorts the rows (stably, states travel with their rows) by the column's text and/or tag as the
/// key bits say, or by the callback when one is given. Descending reverses the order. False for an
/// unknown handle or column.
bool DlgListSort(DlgListHandle list, int column, std::uint32_t keys, bool descending,
                 const DlgListCompare& compare = {});

/// The number of lists alive.
int DlgListLiveCount();
