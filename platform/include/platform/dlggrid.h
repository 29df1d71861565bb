// Grid controls of dialogs: a table of rows and typed columns over a data procedure.
//
// A grid covers an area control of a dialog. It keeps no cells of its own: whenever a cell is
// painted it asks the source for the value, and an edit by the user (a toggled check box, or a
// number or text typed into an editable cell) is put through the source, which may refuse it. A
// click on an editable picture cell asks the source to edit it itself (a picker). A text cell of the form
// "\033[<handle>G" shows the bitmap with that handle, scaled into the cell, instead of text. Rows are moved
// by dragging their header; the grid then shows the rows as the source gives them after the move.
//
// Invariants: the grid lives as long as its area control; the source's callbacks are never called
// after the dialog's window is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Dialog;

/// What a column's cells hold.
enum class DlgGridCell : std::uint8_t
{
    Number = 1,  // a 32-bit integer
    Real = 2,    // a double
    Text = 3,    // a text, or a bitmap escape
    Logical = 5, // a check box
};

struct DlgGridColumn
{
    std::string title; // program bytes
    DlgGridCell kind = DlgGridCell::Text;
    int width = 60; // logical pixels
    bool editable = false;
    std::string description; // the header's and the cells' tool tip
    bool bold = false;       // cells in the bold font
    int decimals = -1;       // real cells: digits after the point; -1 the shortest form
};

/// One cell's value; a cell without a value shows nothing.
struct DlgGridValue
{
    std::int32_t number = 0; // numbers and logicals
    std::string text;
    double real = 0;
};

struct DlgGridSource
{
    std::function<int()> rowCount;
    std::function<std::optional<DlgGridValue>(int row, int column)> get;
    /// Takes a user's edit; false refuses it and the cell keeps its value.
    std::function<bool(int row, int column, const DlgGridValue& value)> put;
    /// The user made another row current (not called for DlgGridSetCurrent).
    std::function<void(int row)> currentChanged;
    /// The user dragged row `from` to row `to`.
    std::function<void(int from, int to)> rowMoved;
    /// The user clicked an editable picture cell.
    std::function<void(int row, int column)> editPicture;
    /// True for a cell of an editable column that this row does not let the user change: it shows
    /// its value dimmed. Unset: every cell of an editable column can be changed.
    std::function<bool(int row, int column)> fixed;
};

/// How a grid looks.
struct DlgGridLook
{
    bool rowHandles = true; // row headers by which rows are dragged
    bool header = true;     // the column titles
    bool cells = false;     // single cells are chosen, not whole rows
    bool fill = false;      // the columns share the grid's whole width, as it grows and shrinks
};

/// The escape text that shows a bitmap in a text cell.
std::string DlgGridPictureText(std::uint32_t bitmap);

/// Covers an area control with a grid of the columns over the source. False when the dialog has
/// no such item or a grid is there already.
bool DlgSetItemGrid(Dialog& dialog, std::uint16_t item, std::vector<DlgGridColumn> columns,
                    DlgGridSource source, DlgGridLook look = {});

/// Removes the grid from an area control (another can be set then); false when there is none.
bool DlgGridRemove(Dialog& dialog, std::uint16_t item);

/// Shows the source's rows again: the row count and every cell.
bool DlgGridReload(Dialog& dialog, std::uint16_t item);

/// Repaints one row.
bool DlgGridRefreshRow(Dialog& dialog, std::uint16_t item, int row);

/// Makes a row current without telling the source; -1 makes none current.
bool DlgGridSetCurrent(Dialog& dialog, std::uint16_t item, int row);

/// The current row; -1 when none (or no grid).
int DlgGridCurrent(Dialog& dialog, std::uint16_t item);

/// The pixel size of a cell of the column (the row height and the column's width); 0 x 0 without
/// a grid.
struct DlgGridCellSize
{
    int width = 0;
    int height = 0;
};
DlgGridCellSize DlgGridCellExtent(Dialog& dialog, std::uint16_t item, int column);

/// The average character width, in pixels, of the bold font in which a grid over the area
/// control shows its fixed columns (what column widths given in characters are measured by); 0
/// when the dialog has no such control.
int DlgGridCharWidth(Dialog& dialog, std::uint16_t item);

/// Acts on the grid as the user would: checks or unchecks a logical cell, makes a row current,
/// or drags a row. For tests and scripts; false without a grid or for a cell outside it.
bool DlgGridUserToggle(Dialog& dialog, std::uint16_t item, int row, int column);
bool DlgGridUserSelect(Dialog& dialog, std::uint16_t item, int row);
bool DlgGridUserMove(Dialog& dialog, std::uint16_t item, int from, int to);
/// Types a value into an editable cell and takes it (the source may refuse: false), or clicks a
/// picture cell.
bool DlgGridUserEnter(Dialog& dialog, std::uint16_t item, int row, int column, const std::string& text);
bool DlgGridUserClick(Dialog& dialog, std::uint16_t item, int row, int column);
/// The text a cell shows; none for an empty cell, a picture or a cell outside the grid.
std::optional<std::string> DlgGridCellText(Dialog& dialog, std::uint16_t item, int row, int column);
/// The bitmap a picture cell shows; none for any other cell.
std::optional<std::uint32_t> DlgGridCellPicture(Dialog& dialog, std::uint16_t item, int row, int column);
