// The range table's columns, cell values and pictures.
#include "rangetable.h"

#include "display/thmtext.h"
#include "geometry/numeric.h"
#include "graf/sample.h"
#include "platform/stylepicker.h"

#include <cmath>

namespace {

// What a column looks like whatever the method: the texts point at literals that last for the
// whole program, and the width is in characters, which SetColumns turns into pixels.
struct ColumnDef
{
    std::string_view title;
    std::string_view description;
    DlgGridCell kind;
    int widthChars;
};

// By code. Min and Max show ten digits (a country's population) in the bold font, whose digits
// are wider than its average character; the label of the others and no-data rows spans the
// number, Min and Max columns above it.
constexpr std::array<ColumnDef, kRngColumnCodes> kColumns{{
    {"", "Range number", DlgGridCell::Number, 3},
    {"Min", "Minimum value in the range", DlgGridCell::Real, 14},
    {"Max", "Maximum value in the range", DlgGridCell::Real, 14},
    {"#", "Actual count of features in this range", DlgGridCell::Number, 7},
    {"User #", "Count of features in this range", DlgGridCell::Number, 7},
    {"%", "Actual percent of features in this range", DlgGridCell::Real, 7},
    {"User %", "Requested percent of features in this range", DlgGridCell::Real, 7},
    {"Values", "List of values to match", DlgGridCell::Text, 27},
    {"Pattern", "Fill pattern for features in this range", DlgGridCell::Text, 8},
    {"Color", "Foreground color for features in this range", DlgGridCell::Text, 8},
    {"Back", "Background color for features in this range", DlgGridCell::Text, 8},
    {"Sample", "Sample of fill for this range", DlgGridCell::Text, 8},
    {"Style", "Line style for features in this range", DlgGridCell::Text, 8},
    {"Width", "Line width for features in this range", DlgGridCell::Real, 7},
    {"Color", "Line color for features in this range", DlgGridCell::Text, 8},
    {"Sample", "Sample of line for this range", DlgGridCell::Text, 8},
    {"Symbol", "Symbol pattern for features in this range", DlgGridCell::Text, 8},
    {"Size", "Symbol size for features in this range", DlgGridCell::Real, 7},
    {"Color", "Symbol color for features in this range", DlgGridCell::Text, 8},
    {"Sample", "Sample of symbol for this range", DlgGridCell::Text, 8},
    {"", "", DlgGridCell::Text, 31},
    {"", "", DlgGridCell::Text, 7},
}};

/// The character width of the table's bold font, in pixels, where it cannot be measured.
constexpr int kCharWidthFallback = 8;
/// The width in characters of a picture column.
constexpr int kPictureChars = 8;
/// Thousandths of an inch in a point, as the width and size cells convert.
constexpr double kPointsPerInch = 72.0;
// With 72 points to the inch, 125 page units make 125 * 72 / 1000 = 9 points; Put applies the
// inverse when a cell is edited.
constexpr double kPageUnitsPerInch = 1000.0;
/// A share in per mille shown as a percentage.
constexpr double kShareScale = 10.0;
/// The width of a line-style picture's line, in pixels.
constexpr int kStylePictureLine = 5;
// Size limit handed to ThmFormatValueList when a value-list cell is shown.
constexpr std::size_t kValueTextSize = 256;

// The enum value is the index, without a check, so the entries of kColumns must stay in the order
// of RngColumnCode and a new code needs its entry at the same place.
const ColumnDef& Def(RngColumnCode code)
{
    return kColumns[static_cast<std::size_t>(code)];
}

/// The picture index of a code; -1 for a code without a picture.
int PictureIndex(RngColumnCode code)
{
    switch (code) {
    case RngColumnCode::FillPattern:
        return 0;
    case RngColumnCode::FillColour:
        return 1;
    case RngColumnCode::BackColour:
        return 2;
    case RngColumnCode::FillSample:
        return 3;
    case RngColumnCode::LineStyle:
        return 4;
    case RngColumnCode::LineColour:
        return 5;
    case RngColumnCode::LineSample:
        return 6;
    case RngColumnCode::Symbol:
        return 7;
    case RngColumnCode::SymbolColour:
        return 8;
    case RngColumnCode::SymbolSample:
        return 9;
    default:
        return -1;
    }
}

// Gives the address of the colour that a swatch column edits, or null for every other code.
// DrawPicture and EditPicture also use the null to tell swatches from the other columns. The
// pointer leads into the row and is good only until the rows are resized.
ColourValue* ColourOf(RangeRecord& row, RngColumnCode code)
{
    switch (code) {
    case RngColumnCode::FillColour:
        return &row.style.fill.foreground;
    case RngColumnCode::BackColour:
        return &row.style.fill.background;
    case RngColumnCode::LineColour:
        return &row.style.line.colour;
    case RngColumnCode::SymbolColour:
        return &row.style.symbol.colour;
    default:
        return nullptr;
    }
}

/// Truncates, saturating at plus or minus 2^31 - 1 (a NaN at the upper limit): symmetric limits,
/// which the shared DblToInt32Clamped leaves to its caller.
std::int32_t Truncated(double v)
{
    constexpr std::int32_t kLimit = 2147483647;
    // NaN is handled first because it compares false with both limits. Otherwise 12.9 gives 12,
    // and 3e9 and -3e9 give 2147483647 and -2147483647.
    return std::isnan(v) ? kLimit : DblToInt32Clamped(v, -kLimit, kLimit);
}

void DrawColourSwatch(DcHandle dc, const DeviceRect& r, ColourValue colour)
{
    DcSetPen(dc, Pen{PenStyle::Solid, kRgbBlack, 1});
    // The absence of a colour is handled before the conversion to RGB and is drawn as a white box
    // with a diagonal, which sets it apart from a plain white swatch.
    if (ClrIsNone(colour)) {
        DcSetBrush(dc, SolidBrush(kRgbWhite));
        DcRectangle(dc, r, ShapePartsMode::Fill | ShapePartsMode::Outline);
        DcMoveTo(dc, {r.xmin, r.ymin});
        DcLineTo(dc, {r.xmax - 1, r.ymax - 1});
        return;
    }
    DcSetBrush(dc, SolidBrush(ClrToRgb(colour)));
    DcRectangle(dc, r, ShapePartsMode::Fill | ShapePartsMode::Outline);
}

} // namespace

// The dialog is held by reference and must outlive the table. No grid is attached yet: that is
// left to SetColumns, while SetRows(0) sets up the one spare record.
RngTable::RngTable(Dialog& dialog, std::uint16_t place, LayerId layer, int slot, ExprType valueType,
                   bool first, ChangeCallback changed)
    : dialog_(dialog), place_(place), layer_(layer), slot_(slot), valueType_(valueType), first_(first),
      changed_(std::move(changed))
{
    SetRows(0);
}

// The grid goes first, because its source calls back into this object and hands out the bitmaps
// that are deleted next.
RngTable::~RngTable()
{
    DlgGridRemove(dialog_, place_);
    FreePictures();
}

// Clears each handle after deleting its bitmap. That makes a second call harmless and lets
// DrawPicture create a new bitmap, at the current size, the next time the cell is drawn.
void RngTable::FreePictures()
{
    for (Cells& cells : cells_)
        for (BitmapHandle& picture : cells.pictures)
            if (picture) {
                BitmapDelete(picture);
                picture = {};
            }
}

// Replaces the grid with one for the given columns and keeps the rows' data. Pictures are not
// drawn here, so the caller has to follow up with DrawRow for each row, as ApplyMethod does.
void RngTable::SetColumns(const RngColumns& columns)
{
    columns_ = columns;
    if (columns_.codes.size() > kRngColumnsMax)
        columns_.codes.resize(kRngColumnsMax);
    // Gives both lists the same length after the cut to kRngColumnsMax; a column that came without
    // a flag becomes read-only.
    columns_.editable.resize(columns_.codes.size(), false);
    const int measured = DlgGridCharWidth(dialog_, place_);
    // An unmeasurable font gives no positive width, and the columns would collapse. With the
    // fallback of 8 pixels, a Min column of 14 characters is 112 pixels wide.
    const int charWidth = measured > 0 ? measured : kCharWidthFallback;
    std::vector<DlgGridColumn> defs;
    for (std::size_t c = 0; c < columns_.codes.size(); ++c) {
        const ColumnDef& def = Def(columns_.codes[c]);
        DlgGridColumn column;
        column.title = std::string(def.title);
        column.description = std::string(def.description);
        column.kind = def.kind;
        column.width = charWidth * def.widthChars;
        column.editable = columns_.editable[c];
        // Bold marks the cells that the user cannot change, so computed and editable columns can
        // be told apart at sight.
        column.bold = !column.editable;
        // Points and percentages are kept in finer units than the number shown and need a decimal;
        // other columns keep the default.
        if (columns_.codes[c] == RngColumnCode::LineWidth || columns_.codes[c] == RngColumnCode::SymbolSize ||
            columns_.codes[c] == RngColumnCode::ActualShare ||
            columns_.codes[c] == RngColumnCode::RequestedShare)
            column.decimals = 1;
        defs.push_back(std::move(column));
    }
    DlgGridRemove(dialog_, place_);
    DlgGridSource source;
    // The grid holds no data of its own but asks through these functions, which capture this. The
    // table must therefore not be moved or copied while the grid is attached.
    source.rowCount = [this] { return rowCount_; };
    source.get = [this](int row, int column) { return Get(row, column); };
    source.put = [this](int row, int column, const DlgGridValue& value) { return Put(row, column, value); };
    source.editPicture = [this](int row, int column) { EditPicture(row, column); };
    DlgGridLook look;
    look.rowHandles = false;
    // Only the range table has a title row; the others and no-data rows sit under it and share its
    // titles.
    look.header = first_;
    look.cells = true;
    DlgSetItemGrid(dialog_, place_, std::move(defs), std::move(source), look);
    // The last column, normally the sample, sets the size for all pictures. This fits because
    // every picture column is 8 characters wide.
    const DlgGridCellSize size =
        DlgGridCellExtent(dialog_, place_, static_cast<int>(columns_.codes.size()) - 1);
    const int lastChars = columns_.codes.empty() ? kPictureChars : Def(columns_.codes.back()).widthChars;
    const int width = size.width > 0 ? size.width : charWidth * lastChars;
    const int height = size.height > 0 ? size.height : 20;
    // Existing bitmaps keep the size they were made with, because DrawPicture draws into them
    // again. They are dropped when the cell size changes, or they would no longer fit.
    if (width != pictureWidth_ || height != pictureHeight_) {
        FreePictures();
        pictureWidth_ = width;
        pictureHeight_ = height;
    }
    DlgGridReload(dialog_, place_);
}

// Changes the number of rows and keeps the contents of those that remain. The vectors never shrink
// below one element, so rowCount_ and not their size says how many rows are real.
void RngTable::SetRows(int count)
{
    const auto size = static_cast<std::size_t>(std::max(count, 1));
    // The bitmaps of rows about to be cut off are deleted while their handles can still be
    // reached; the resize below discards the handles.
    for (std::size_t i = size; i < cells_.size(); ++i)
        for (BitmapHandle& picture : cells_[i].pictures)
            if (picture)
                BitmapDelete(picture);
    rows_.resize(size);
    cells_.resize(size);
    // Rows that become real start from a default record without pictures. The loop begins at the
    // old count, not the old size, so the spare element is cleared too: from 0 to 2 rows it resets
    // rows 0 and 1. For this rowCount_ must still hold the old value here.
    for (int i = rowCount_; i < count; ++i) {
        rows_[static_cast<std::size_t>(i)] = RangeRecord{};
        for (BitmapHandle& picture : cells_[static_cast<std::size_t>(i)].pictures)
            if (picture) {
                BitmapDelete(picture);
                picture = {};
            }
    }
    // A negative count is treated as no rows.
    rowCount_ = std::max(count, 0);
    DlgGridReload(dialog_, place_);
}

// The row must already exist, so SetRows comes first; a label for any other row is dropped without
// notice. The text shows in the RowLabel column only.
void RngTable::SetLabel(int row, std::string label)
{
    if (row >= 0 && static_cast<std::size_t>(row) < cells_.size())
        cells_[static_cast<std::size_t>(row)].label = std::move(label);
}

// Gives the position among the columns now shown, or -1 when the current method and kind leave
// that column out. The answer is valid only until the next SetColumns.
int RngTable::ColumnOf(RngColumnCode code) const
{
    for (std::size_t c = 0; c < columns_.codes.size(); ++c)
        if (columns_.codes[c] == code)
            return static_cast<int>(c);
    return -1;
}

// Draws one cell's picture from the row's current style into the bitmap kept for it. The grid is
// not told, so the caller refreshes the row. Codes without a picture and calls before SetColumns
// has set a size do nothing.
void RngTable::DrawPicture(int row, RngColumnCode code)
{
    const int index = PictureIndex(code);
    if (index < 0 || row < 0 || row >= rowCount_ || pictureWidth_ <= 0 || pictureHeight_ <= 0)
        return;
    BitmapHandle& picture = cells_[static_cast<std::size_t>(row)].pictures[static_cast<std::size_t>(index)];
    // A bitmap from an earlier draw is used again, and a new one is made only for an empty cell.
    // If no drawing context can be had, the cell keeps what it held.
    const DcHandle dc = picture ? DcOpenBitmap(picture) : DcOpenBitmap({}, pictureWidth_, pictureHeight_);
    if (!dc)
        return;
    const DeviceRect all = DcClientRect(dc);
    // The null pen leaves the background without a border, and filling all of it first wipes what
    // an earlier draw left in a reused bitmap.
    DcSetPen(dc, Pen{PenStyle::Null});
    DcSetBrush(dc, SolidBrush(ClrToRgb(ColourValue{kColourNumberedFlag | kSysColourWindow})));
    DcRectangle(dc, all, ShapePartsMode::Fill);
    const int w = all.xmax - all.xmin, h = all.ymax - all.ymin;
    // Leaves a margin of about an eighth on each side. In a bitmap of 64 by 20 the picture runs
    // from 8 to 56 across and, with integer division, from 2 to 17 down.
    const DeviceRect inner{all.xmin + w / 8, all.ymin + h / 8, all.xmin + w * 7 / 8, all.ymin + h * 7 / 8};
    RangeRecord& range = rows_[static_cast<std::size_t>(row)];
    GraphicAttr style;
    if (ColourValue* colour = ColourOf(range, code)) {
        DrawColourSwatch(dc, inner, *colour);
    } else {
        switch (code) {
        case RngColumnCode::FillPattern:
            style.drawFlags = kDrawFill;
            // The pattern is drawn in black on white whatever the range's colours, so it can be
            // read even if the two colours are alike. The combined look belongs to the sample
            // column.
            style.fill = {kColourBlack, kColourWhite, range.style.fill.pattern, kDensityFull};
            SGrafDrawSample(dc, inner, SampleShape::Box, style);
            break;
        case RngColumnCode::FillSample:
            // Works on a copy, so the aspects applied for the sample do not get into the row's own
            // style, which is what OK stores.
            style = range.style;
            ThmApplyAspects(layer_, slot_, style);
            style.fill.density = kDensityFull;
            style.drawFlags = kDrawFill;
            SGrafDrawSample(dc, inner, SampleShape::Box, style);
            break;
        case RngColumnCode::LineStyle:
            // The width is a fixed number of pixels converted to page units, so that a dash
            // pattern can be made out even if the range's own line is hair-thin.
            style.line = {kColourBlack, range.style.line.style,
                          static_cast<std::int16_t>(SGrafPixelsToPage(dc, kStylePictureLine)), 0};
            SGrafDrawSample(dc, inner, SampleShape::Line, style);
            break;
        case RngColumnCode::LineSample:
            style = range.style;
            ThmApplyAspects(layer_, slot_, style);
            SGrafDrawSample(dc, inner, SampleShape::Line, style);
            break;
        case RngColumnCode::Symbol:
            style.symbol = {kColourBlack, 0, range.style.symbol.number, 0};
            SGrafDrawSample(dc, inner, SampleShape::Symbol, style);
            break;
        case RngColumnCode::SymbolSample:
            style = range.style;
            ThmApplyAspects(layer_, slot_, style);
            SGrafDrawSample(dc, inner, SampleShape::Symbol, style);
            break;
        default:
            break;
        }
    }
    // Closing the context gives back the bitmap's handle; for a new bitmap this is the moment when
    // the table takes ownership of it.
    picture = DcCloseBitmap(dc);
}

// Redraws every picture of a row and then refreshes it once. Columns of numbers and text pass
// through DrawPicture without effect.
void RngTable::DrawRow(int row)
{
    for (const RngColumnCode code : columns_.codes)
        DrawPicture(row, code);
    DlgGridRefreshRow(dialog_, place_, row);
}

void RngTable::RedrawSample(int row)
{
    if (columns_.codes.empty())
        return;
    // Relies on the sample being the last column, as ChooseColumns arranges for the ranged kinds.
    // If the last column has no picture, nothing is drawn and the row is just refreshed.
    const RngColumnCode last = columns_.codes.back();
    DrawPicture(row, last);
    DlgGridRefreshRow(dialog_, place_, row);
}

// For changes to numbers alone, such as those after a recompute: the pictures stay as they are. A
// change of style needs DrawRow instead.
void RngTable::Repaint()
{
    for (int row = 0; row < rowCount_; ++row)
        DlgGridRefreshRow(dialog_, place_, row);
}

// The handle still belongs to the table and must not be deleted by the caller. It is empty for a
// row out of range, a code without a picture and a cell not yet drawn.
BitmapHandle RngTable::Picture(int row, RngColumnCode code) const
{
    const int index = PictureIndex(code);
    if (index < 0 || row < 0 || row >= rowCount_)
        return {};
    return cells_[static_cast<std::size_t>(row)].pictures[static_cast<std::size_t>(index)];
}

// Serves the grid's read requests. No value comes back for a cell outside the table or for a
// picture that has not been drawn; a blank cell, by contrast, gets an empty value.
std::optional<DlgGridValue> RngTable::Get(int row, int column)
{
    if (row < 0 || row >= rowCount_ || column < 0 || column >= static_cast<int>(columns_.codes.size()))
        return std::nullopt;
    const RangeRecord& r = rows_[static_cast<std::size_t>(row)];
    const RngColumnCode code = columns_.codes[static_cast<std::size_t>(column)];
    DlgGridValue value;
    switch (code) {
    case RngColumnCode::Number:
        // Rows count from 0 inside and from 1 on the screen.
        value.number = row + 1;
        break;
    case RngColumnCode::Minimum:
        value.real = r.minimum;
        break;
    case RngColumnCode::Maximum:
        value.real = r.maximum;
        break;
    case RngColumnCode::ActualCount:
        value.number = r.actualCount;
        break;
    case RngColumnCode::RequestedCount:
        value.number = r.requestedCount;
        break;
    case RngColumnCode::ActualShare:
        // Shares are held in per mille, so a stored 125 is shown as 12.5.
        value.real = r.actualShare / kShareScale;
        break;
    case RngColumnCode::RequestedShare:
        value.real = r.requestedShare / kShareScale;
        break;
    case RngColumnCode::Values:
        ThmFormatValueList(r.valueList, value.text, kValueTextSize);
        break;
    case RngColumnCode::LineWidth:
        // The field is a signed 16-bit number but is read as unsigned, so that a large width does
        // not turn negative: 40000 units, held as -25536, still show as 2880 points.
        value.real = static_cast<std::uint16_t>(r.style.line.width) * kPointsPerInch / kPageUnitsPerInch;
        break;
    case RngColumnCode::SymbolSize:
        value.real = r.style.symbol.size * kPointsPerInch / kPageUnitsPerInch;
        break;
    case RngColumnCode::RowLabel:
        value.text = cells_[static_cast<std::size_t>(row)].label;
        break;
    case RngColumnCode::Blank:
        break;
    default: {
        const BitmapHandle picture = Picture(row, code);
        if (!picture)
            return std::nullopt;
        // Picture cells are text cells whose text stands for the bitmap, so the bitmap must stay
        // alive for as long as the grid may draw it.
        value.text = DlgGridPictureText(picture.value);
        break;
    }
    }
    return value;
}

// Takes an edited value from the grid and returns whether it was accepted. Widths and sizes also
// redraw the sample, as they are part of its look; the new bounds and requests wait for a
// recompute.
bool RngTable::Put(int row, int column, const DlgGridValue& value)
{
    if (row < 0 || row >= rowCount_ || column < 0 || column >= static_cast<int>(columns_.codes.size()))
        return false;
    const RngColumnCode code = columns_.codes[static_cast<std::size_t>(column)];
    // The callback runs before the row is written and receives only the column's code, so it must
    // not look for the new value in the table.
    if (changed_)
        changed_(code);
    RangeRecord& r = rows_[static_cast<std::size_t>(row)];
    switch (code) {
    case RngColumnCode::Minimum:
        r.minimum = value.real;
        return true;
    case RngColumnCode::Maximum:
        r.maximum = value.real;
        return true;
    case RngColumnCode::RequestedCount:
        r.requestedCount = value.number;
        return true;
    case RngColumnCode::RequestedShare:
        // Back to per mille, cut and not rounded: 12.57 becomes 125.7 and is kept as 125.
        r.requestedShare = Truncated(value.real * kShareScale);
        return true;
    case RngColumnCode::Values: {
        std::string list;
        // A result of 0 refuses the text. Parsing goes into a local string, so a refused entry
        // leaves the row's earlier list in place.
        if (ThmParseValueList(value.text, list, valueType_ == ExprType::Number) == 0)
            return false;
        r.valueList = list;
        return true;
    }
    case RngColumnCode::LineWidth:
        r.style.line.width =
            static_cast<std::int16_t>(Truncated(value.real * kPageUnitsPerInch / kPointsPerInch));
        RedrawSample(row);
        return true;
    case RngColumnCode::SymbolSize:
        r.style.symbol.size =
            static_cast<std::uint16_t>(Truncated(value.real * kPageUnitsPerInch / kPointsPerInch));
        RedrawSample(row);
        return true;
    default:
        return false;
    }
}

// Opens the picker that suits the column and changes the row in place. Samples and columns of
// numbers or text have no picker, so they fall out at the default case.
void RngTable::EditPicture(int row, int column)
{
    if (row < 0 || row >= rowCount_ || column < 0 || column >= static_cast<int>(columns_.codes.size()))
        return;
    const RngColumnCode code = columns_.codes[static_cast<std::size_t>(column)];
    RangeRecord& r = rows_[static_cast<std::size_t>(row)];
    // Swatches come first because all four of them share one picker. Their branch ends here, so
    // the switch below deals with patterns, line styles and symbols only.
    if (ColourValue* colour = ColourOf(r, code)) {
        // A cancelled pick returns before the callback, so it does not set the dialog's changed
        // mark.
        if (!ClrPick(DlgWindow(dialog_), *colour))
            return;
        if (changed_)
            changed_(code);
        // Two pictures depend on the colour: the swatch itself and the sample at the end of the
        // row.
        DrawPicture(row, code);
        DlgGridRefreshRow(dialog_, place_, row);
        RedrawSample(row);
        return;
    }
    std::optional<std::int32_t> chosen;
    switch (code) {
    case RngColumnCode::FillPattern:
        chosen = DlgPickStyle(DlgWindow(dialog_), DlgStyleKind::Fill, r.style.fill.pattern);
        if (chosen)
            r.style.fill.pattern = static_cast<std::int16_t>(*chosen);
        break;
    case RngColumnCode::LineStyle:
        chosen = DlgPickStyle(DlgWindow(dialog_), DlgStyleKind::Line, r.style.line.style);
        if (chosen)
            r.style.line.style = static_cast<std::int16_t>(*chosen);
        break;
    case RngColumnCode::Symbol:
        chosen = DlgPickStyle(DlgWindow(dialog_), DlgStyleKind::Symbol, r.style.symbol.number);
        if (chosen)
            r.style.symbol.number = static_cast<std::int16_t>(*chosen);
        break;
    default:
        return;
    }
    // An empty result means that the user chose nothing: the row was left alone above, so there is
    // nothing to redraw or report.
    if (!chosen)
        return;
    DrawPicture(row, code);
    DlgGridRefreshRow(dialog_, place_, row);
    RedrawSample(row);
    if (changed_)
        changed_(code);
}
