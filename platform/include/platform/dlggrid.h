// Grid controls: a table of cells over an area control of a dialog, whose values come from the
// owner's data source one visible cell at a time.
//
// The grid keeps no values of its own: every paint asks the source for the cells it shows, and an
// edit hands the typed value to the source, which may refuse it. Picture cells show a bitmap that
// the source owns; a click (or Enter) on an editable picture cell asks the source to edit it
// itself (a picker). Columns have a title, a description shown as the header's tool tip, a kind,
// a width in pixels and a font weight; the grid's rows are numbered from 0.
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Dialog;

enum class DlgGridKind : std::uint8_t
{
    Integer,
    Real,
    Text,
    Picture,
};

struct DlgGridColumn
{
    std::string title;
    std::string description;
    DlgGridKind kind = DlgGridKind::Text;
    int width = 60; // pixels
    bool editable = false;
    bool bold = false;
    int decimals = -1; // real cells: digits after the point; -1 the shortest form
};

/// One cell's value; the member of the column's kind is the one used.
struct DlgGridValue
{
    std::int32_t integer = 0;
    double real = 0;
    std::string text; // program bytes
    BitmapHandle picture;
};

/// What a grid shows. Get gives no value for an empty cell; Put returns false to refuse an edit.
class DlgGridSource
{
public:
    virtual ~DlgGridSource() = default;
    virtual std::optional<DlgGridValue> Get(int row, int column) = 0;
    virtual bool Put(int row, int column, const DlgGridValue& value) = 0;
    /// An editable picture cell was clicked.
    virtual void EditPicture(int /*row*/, int /*column*/) {}
};

/// Covers an area control with a grid of the columns and rows over the source, which must outlive
/// the grid (or the grid be removed first). A grid already there is replaced. `compact` leaves
/// out the header (a grid of rows that line up under another). False for an unknown item.
bool DlgGridCreate(Dialog& dialog, std::uint16_t item, std::vector<DlgGridColumn> columns, int rows,
                   DlgGridSource* source, bool compact = false);
/// Removes the grid from the control.
bool DlgGridRemove(Dialog& dialog, std::uint16_t item);
bool DlgGridSetRows(Dialog& dialog, std::uint16_t item, int rows);
int DlgGridRows(Dialog& dialog, std::uint16_t item);
/// Repaints one cell, or everything with row -1.
bool DlgGridRepaint(Dialog& dialog, std::uint16_t item, int row = -1, int column = -1);
/// The size in pixels of a cell of the column (what a picture for it should measure).
std::optional<std::pair<int, int>> DlgGridCellSize(Dialog& dialog, std::uint16_t item, int column);
/// Enters a value into a cell as if the user typed it there; false when the source refused it or
/// there is no such cell. For tests and scripts.
bool DlgGridEnter(Dialog& dialog, std::uint16_t item, int row, int column, const std::string& text);
/// Clicks a picture cell as the user does.
bool DlgGridClick(Dialog& dialog, std::uint16_t item, int row, int column);
/// The text a cell shows (pictures: empty).
std::optional<std::string> DlgGridCellText(Dialog& dialog, std::uint16_t item, int row, int column);
