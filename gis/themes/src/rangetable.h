// The range table: the grid in which the Ranges dialog shows and edits the ranges of a ranged
// theme (one row a range: number, bounds, counts, shares, value list, style cells and a sample of
// the whole style), and, with other columns and two rows, the others row and the no-data row.
//
// The table owns its rows (copies of the theme's RangeRecords) and the pictures of their style
// cells; a picture is made when its row is drawn and redrawn only when its value changes. Every
// edit calls the owner's change callback with the column's code first.
#pragma once

#include "display/themes.h"
#include "platform/dialog.h"
#include "platform/dlggrid.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

/// The columns a range table can show; the numbers are the codes the dialog chooses columns by.
enum class RngColumnCode : std::int16_t
{
    Number = 0,
    Minimum = 1,
    Maximum = 2,
    ActualCount = 3,
    RequestedCount = 4,
    ActualShare = 5,
    RequestedShare = 6,
    Values = 7,
    FillPattern = 8,
    FillColour = 9,
    BackColour = 10,
    FillSample = 11,
    LineStyle = 12,
    LineWidth = 13,
    LineColour = 14,
    LineSample = 15,
    Symbol = 16,
    SymbolSize = 17,
    SymbolColour = 18,
    SymbolSample = 19,
    RowLabel = 20,
    Blank = 21,
};
inline constexpr int kRngColumnCodes = 22;
inline constexpr int kRngColumnsMax = 20;
/// The picture columns, in the order of a row's pictures.
inline constexpr int kRngPictures = 10;

/// The table's columns: codes in display order with their editable flags.
struct RngColumns
{
    std::vector<RngColumnCode> codes;
    std::vector<bool> editable;
};

class RngTable
{
public:
    using ChangeCallback = std::function<void(RngColumnCode)>;

    /// A table over an area control of the dialog; nothing is shown before SetColumns.
    RngTable(Dialog& dialog, std::uint16_t place, LayerId layer, int slot, ExprType valueType, bool first,
             ChangeCallback changed);
    ~RngTable();
    RngTable(const RngTable&) = delete;
    RngTable& operator=(const RngTable&) = delete;

    /// Makes the grid again with these columns; the rows are kept.
    void SetColumns(const RngColumns& columns);
    /// Resizes the rows to max(count, 1); rows from the old count on start zeroed.
    void SetRows(int count);
    int Rows() const { return rowCount_; }
    RangeRecord& Row(int row) { return rows_[static_cast<std::size_t>(row)]; }
    std::vector<RangeRecord>& RowsData() { return rows_; }
    void SetLabel(int row, std::string label);

    /// Redraws every picture of a row, or only its sample (and its cell).
    void DrawRow(int row);
    void RedrawSample(int row);
    void Repaint();
    const RngColumns& Columns() const { return columns_; }
    /// The picture of a cell (none while not made); for tests.
    BitmapHandle Picture(int row, RngColumnCode code) const;

    /// The grid's data procedure: a cell's value, or none; and an edit, refused with false.
    std::optional<DlgGridValue> Get(int row, int column);
    bool Put(int row, int column, const DlgGridValue& value);
    /// A click on an editable picture cell: its picker or the colour picker.
    void EditPicture(int row, int column);

private:
    struct Cells
    {
        std::string label;
        std::array<BitmapHandle, kRngPictures> pictures{};
    };
    void DrawPicture(int row, RngColumnCode code);
    void FreePictures();
    int ColumnOf(RngColumnCode code) const;

    Dialog& dialog_;
    std::uint16_t place_;
    LayerId layer_;
    int slot_;
    ExprType valueType_;
    bool first_;
    ChangeCallback changed_;
    RngColumns columns_;
    int rowCount_ = 0;
    std::vector<RangeRecord> rows_;
    std::vector<Cells> cells_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
};
