// The grid control: an editable table of cells inside a window, whose values come from the caller.
//
// The grid keeps no values of its own. For every cell it shows it asks the columns' data procedure
// (get, display text, flags, row state), and it writes through the same procedure (edit begin and
// end, put). It asks only for the cells on the screen, so a grid of a million rows costs what a
// screenful costs. Rows are all one height; the row count is the caller's.
//
// The grid tells its owner what the user did through the notice procedure: rows picked in the row
// header, a column moved or resized, a row entered, a cell to run, columns to define. Invariants: a
// handle names its grid from GridCreate to GridDestroy (or the destruction of its window) and
// nothing afterwards; the procedures are never called after GridDestroy.
#pragma once

#include "platform/handles.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using GridHandle = Handle32<struct GridTag>;

/// What a cell holds.
enum class CellKind : std::uint8_t
{
    None = 0,    // no value (empty or not convertible)
    Int32 = 1,   // 32-bit signed integer
    Double = 2,  // 64-bit double
    Text = 3,    // text, NUL-terminated, at most 255 characters
    Date = 4,    // 32-bit day number
    Logical = 5, // 16-bit logical or check-box state
    Float = 6,   // 32-bit float
    Int16 = 7,   // 16-bit signed integer
};

inline constexpr std::size_t kCellValueSize = 256;

/// A cell: its kind and its value bytes (little-endian numbers, or NUL-terminated text).
struct GridCell
{
    CellKind kind = CellKind::None;
    std::array<std::uint8_t, kCellValueSize> value{};

    void Clear() { *this = GridCell{}; }
    /// The text of a text cell (up to its NUL).
    std::string Text() const
    {
        const auto* begin = reinterpret_cast<const char*>(value.data());
        return std::string(begin, strnlen(begin, value.size()));
    }
    /// Makes this a text cell; false (the cell cleared) for a text of more than 255 bytes.
    bool SetText(std::string_view text)
    {
        Clear();
        if (text.size() >= value.size())
            return false;
        if (!text.empty()) // an empty view may hold no address at all
            std::memcpy(value.data(), text.data(), text.size());
        kind = CellKind::Text;
        return true;
    }
    std::int16_t Logical() const
    {
        std::int16_t v = 0;
        std::memcpy(&v, value.data(), sizeof v);
        return v;
    }
    void SetLogical(std::int16_t v)
    {
        Clear();
        kind = CellKind::Logical;
        std::memcpy(value.data(), &v, sizeof v);
    }
};

/// Column types.
enum class GridColumnType : std::uint16_t
{
    Text = 1,
    Date = 2,
    Numeric = 3,
    Check = 4, // the selection check box
    Float = 5,
    Double = 6,
    Integer = 7,
    Logical = 8,
    Choice = 9,
    Coord = 10,
};

enum class GridAlign : std::uint8_t
{
    Default = 0,
    Left = 1,
    Right = 2,
    Centre = 3,
};

/// Column flags.
inline constexpr std::uint16_t kGridColumnFixed = 1;
inline constexpr std::uint16_t kGridColumnEditable = 8;
/// On the last column: it widens to fill the grid's width, as the window grows.
inline constexpr std::uint16_t kGridColumnStretch = 16;

/// The descriptor of one column.
struct GridColumn
{
    GridColumnType type = GridColumnType::Text;
    CellKind kind = CellKind::None;
    std::uint16_t width = 10; // in characters
    std::uint16_t flags = 0;
    std::string heading;    // program bytes
    std::string subheading; // the tool tip of the heading
    GridAlign align = GridAlign::Default;
    std::uint32_t data = 0; // the caller's: the field shown
    std::uint32_t code = 0; // the caller's: the field's definition
};

/// What the data procedure is asked.
enum class GridOp : std::uint8_t
{
    Get = 1,         // the cell's value into the cell
    Put = 2,         // write the cell's value
    Unavailable = 3, // true when the cell is read-only
    RowState = 4,    // true when the row is selected
    EditBegin = 5,   // the value as edit text
    EditEnd = 6,     // take the edit text, convert and put
    DisplayText = 7, // the value as display text
    CellFlags = 8,   // unused by the grid; kept for the protocol
    ListItem = 9,    // a choice cell's list: item n (an Int32 cell on entry) as a text; false past the end
};

/// The most items a choice cell's list shows.
inline constexpr std::int32_t kGridChoiceItemsMax = 256;

/// (column, row, cell, op) → done / true.
using GridDataProc =
    std::function<bool(const GridColumn& column, std::int32_t row, GridCell& cell, GridOp op)>;

/// What the user did.
enum class GridNoticeCode : std::uint16_t
{
    ColumnMoved = 2254,   // column: the moved one, target: the one it now stands before, fixed
    SelectRows = 2257,    // mode, row (-1: every row)
    SelectRange = 2258,   // first (the anchor), row, kind (mode - 3)
    DefineColumns = 2259, // the corner was double-clicked
    RowEntered = 2260,    // row
    RunCell = 2261,       // column, row
    ColumnResized = 2266, // column, width in characters
};

struct GridNotice
{
    GridNoticeCode code{};
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t first = 0;
    std::int32_t target = 0;
    std::int32_t mode = 0; // SelectRows: 1 select only, 2 toggle; SelectRange: kind
    std::int32_t value = 0;
};
using GridNoticeProc = std::function<void(const GridNotice&)>;

/// Where a grid lies: the parent's client area less the margins (logical pixels), following it.
struct GridPlacement
{
    std::int32_t left = 4, top = 24, right = 4, bottom = 4;
};

/// Makes a grid in a window's client area, or filling a dialog's control; none when the window does
/// not exist.
GridHandle GridCreate(WindowHandle parent, const GridPlacement& placement, std::vector<GridColumn> columns,
                      std::int32_t rows, GridDataProc data, GridNoticeProc notice);
/// Ends any edit without writing it and removes the grid. False when it names none.
bool GridDestroy(GridHandle grid);
bool GridExists(GridHandle grid);

/// A new row count; the current cell stays where it can.
void GridSetRowCount(GridHandle grid, std::int32_t rows);
std::int32_t GridRowCount(GridHandle grid);
/// Repaints the whole grid, or rows first to last (either order).
void GridRepaint(GridHandle grid);
void GridRepaintRows(GridHandle grid, std::int32_t first, std::int32_t last);
/// Ends an edit in progress, writing its text through the data procedure.
void GridEndEdit(GridHandle grid);
/// Shows or hides the grid.
void GridShow(GridHandle grid, bool visible);
/// Gives the grid the keyboard focus (in a window not shown yet, once it shows).
void GridFocus(GridHandle grid);

struct GridCellPos
{
    std::int32_t column = -1;
    std::int32_t row = -1;
    constexpr bool operator==(const GridCellPos&) const = default;
};
/// The current cell; none when the grid has none.
std::optional<GridCellPos> GridCurrentCell(GridHandle grid);
/// Moves the current cell (and the view) to a cell.
void GridSetCurrentCell(GridHandle grid, GridCellPos cell);
/// The first and last rows on the screen.
std::pair<std::int32_t, std::int32_t> GridVisibleRows(GridHandle grid);
/// One row more, the current cell moved to column 0 of `row`.
void GridInsertRow(GridHandle grid, std::int32_t row);
/// Width of a column in characters (after a resize by the user).
std::int32_t GridColumnWidth(GridHandle grid, std::int32_t column);

/// The display text of a cell (get, then display text); false when it has none.
bool GridCellText(GridHandle grid, GridCellPos cell, GridCell& out);
/// Sets a cell from a text cell (edit end); false when the data procedure refused it.
bool GridSetCellText(GridHandle grid, GridCellPos cell, const GridCell& text);
