// Grid controls: a QTableView over a model that asks the source for the visible cells only.
#include "platform/dlggrid.h"

#include "checkcells.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "registry.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {

/// The significant digits of a real cell: all it shows when there is room, the least it shows.
constexpr int kMostDigits = 12;
constexpr int kLeastDigits = 6;
/// The room a cell's frame and margins take from its text, in pixels.
constexpr int kCellPadding = 8;

/// The bitmap of a picture escape; none for any other text.
std::optional<std::uint32_t> PictureOf(const std::string& text)
{
    // The shortest text that passes has four characters: escape, bracket, one digit and 'G'.
    // "\033[G" has only three and stays ordinary text, so the loop below always has a digit to
    // read.
    if (text.size() < 4 || text[0] != '\033' || text[1] != '[' || text.back() != 'G')
        return std::nullopt;
    std::uint32_t handle = 0;
    // The loop skips the two leading characters and the closing 'G'. For "\033[17G" it reads
    // positions 2 and 3, and the handle goes 0, 1, 17. Any other character between them, even a
    // blank or a sign, makes the whole string plain text.
    for (std::size_t i = 2; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        handle = handle * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    return handle;
}

// The model keeps no cell values: each query goes to the callbacks of the source, so a repaint
// shows whatever the source holds at that moment. Callbacks may be left unset, which is why each
// one is tested before it is called. The column list does not change after construction, so a
// column number checked once against columnCount() stays good.
class GridModel : public QAbstractTableModel
{
public:
    GridModel(std::vector<DlgGridColumn> columns, DlgGridSource source, QObject* parent)
        : QAbstractTableModel(parent), columns_(std::move(columns)), source_(std::move(source))
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent stands for a cell, and cells of a flat table have no children, hence 0. A
        // source without a row count gives an empty grid, and a negative count is raised to 0
        // because the row checks elsewhere compare against this result.
        return parent.isValid() || !source_.rowCount ? 0 : std::max(0, source_.rowCount());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    /// The text of a number or text cell as shown; none for an empty cell or a picture.
    std::optional<QString> Shown(int row, int c) const
    {
        // Only the column is checked here. The row goes to the source as it is, so a caller with a
        // row from outside must compare it with rowCount() first, as DlgGridCellText does.
        if (!source_.get || c < 0 || c >= columnCount({}))
            return std::nullopt;
        const auto value = source_.get(row, c);
        if (!value)
            return std::nullopt;
        const DlgGridColumn& column = columns_[static_cast<std::size_t>(c)];
        switch (column.kind) {
        case DlgGridCell::Number:
            return QString::number(value->number);
        case DlgGridCell::Real:
            // With decimals set to 2, 1234.5 becomes "1234.50"; with a negative setting it becomes
            // "1234.5", up to twelve significant digits. The column width plays no part here,
            // unlike in FittedReal().
            return column.decimals >= 0 ? QString::number(value->real, 'f', column.decimals)
                                        : QString::number(value->real, 'g', kMostDigits);
        case DlgGridCell::Text:
            if (PictureOf(value->text))
                return std::nullopt;
            return QString::fromStdString(TextToUtf8(value->text));
        case DlgGridCell::Logical:
            return std::nullopt;
        }
        return std::nullopt;
    }

    /// A real cell's text as its column shows it: the shortest form, with fewer significant digits
    /// (down to kLeastDigits) when that would not fit the column; an edit starts from all of them.
    static QString FittedReal(double v, const DlgGridColumn& column)
    {
        // A fixed number of decimals is a promise of the column, so such a text is not shortened
        // even when it is wider than the cell.
        if (column.decimals >= 0)
            return QString::number(v, 'f', column.decimals);
        // The text is measured in the default application font, made bold under the same condition
        // as in the font answer of data(). If one of the two changes alone, the measured width no
        // longer matches what is drawn.
        QFont font;
        font.setBold(column.bold);
        const QFontMetrics metrics(font);
        const int room = column.width - kCellPadding;
        QString text;
        // A column 60 pixels wide leaves room for 52. One third starts as 0.333333333333 and loses
        // a digit per pass until it fits. If even 0.333333 is too wide, the loop ends without a
        // break and that six-digit text is returned.
        for (int digits = kMostDigits; digits >= kLeastDigits; --digits) {
            text = QString::number(v, 'g', digits);
            if (metrics.horizontalAdvance(text) <= room)
                break;
        }
        return text;
    }

    // The range test comes first because it guards the vector access after it. Enter() and
    // Clicked() rely on this to accept any column number from their callers.
    bool Editable(int c) const
    {
        return c >= 0 && c < columnCount({}) && columns_[static_cast<std::size_t>(c)].editable;
    }

    /// Hands typed text to the source as the column's kind; false when it does not read as one or
    /// the source refuses it.
    bool Enter(int row, int c, const QString& text)
    {
        // Rows and columns can come straight from DlgGridUserEnter as well as from a valid index
        // of the view, so both are checked before the source sees them.
        if (!source_.put || !Editable(c) || row < 0 || row >= rowCount({}))
            return false;
        DlgGridValue v;
        bool ok = true;
        switch (columns_[static_cast<std::size_t>(c)].kind) {
        // The C locale reads a point as the decimal sign whatever the user's settings are. It
        // matches QString::number in Shown(), so a text offered for editing can be read back.
        // Empty text fails the conversion and the cell keeps its value.
        case DlgGridCell::Number:
            v.number = QLocale::c().toInt(text.trimmed(), &ok);
            break;
        case DlgGridCell::Real:
            v.real = QLocale::c().toDouble(text.trimmed(), &ok);
            break;
        case DlgGridCell::Text:
            v.text = TextFromUtf8(text.toStdString());
            break;
        // A check box has no typed form; its changes arrive through the check state branch of
        // setData().
        case DlgGridCell::Logical:
            return false;
        }
        if (!ok || !source_.put(row, c, v))
            return false;
        // The whole row is announced, not just the edited cell, so that other cells of the row
        // which the source changed along with it are redrawn too. A refused entry returns before
        // this and announces nothing.
        emit dataChanged(index(row, 0), index(row, columnCount({}) - 1));
        return true;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !source_.get)
            return {};
        const DlgGridColumn& column = columns_[static_cast<std::size_t>(index.column())];
        if (role == Qt::ToolTipRole)
            return column.description.empty()
                       ? QVariant()
                       : QVariant(QString::fromStdString(TextToUtf8(column.description)));
        if (role == Qt::FontRole) {
            if (!column.bold)
                return {};
            QFont font;
            font.setBold(true);
            return font;
        }
        // The edit value is a string even in number columns, so the default delegate opens a line
        // edit instead of a spin box and setData() receives the text as typed. An empty cell gives
        // an empty string, which still lets the editor open.
        if (role == Qt::EditRole)
            return Shown(index.row(), index.column()).value_or(QString());
        // A view asks for many roles per cell when it paints. Those not served here leave before
        // source_.get is called, which keeps the number of calls to the source down.
        if (role != Qt::DisplayRole && role != Qt::CheckStateRole && role != Qt::UserRole &&
            role != Qt::TextAlignmentRole)
            return {};
        if (role == Qt::TextAlignmentRole)
            return column.kind == DlgGridCell::Number || column.kind == DlgGridCell::Real
                       ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                       : QVariant();
        const auto value = source_.get(index.row(), index.column());
        if (!value)
            return {};
        switch (column.kind) {
        case DlgGridCell::Logical:
            // Any number other than 0 counts as ticked. The cell answers no display role, so no
            // "0" or "1" appears beside the box.
            return role == Qt::CheckStateRole ? QVariant(value->number != 0 ? Qt::Checked : Qt::Unchecked)
                                              : QVariant();
        case DlgGridCell::Number:
            return role == Qt::DisplayRole ? QVariant(value->number) : QVariant();
        case DlgGridCell::Real:
            return role == Qt::DisplayRole ? QVariant(FittedReal(value->real, column)) : QVariant();
        case DlgGridCell::Text:
            // A picture answers only the user role, where PictureDelegate looks for it. The
            // display role stays empty for it, so the escape text itself is not drawn.
            if (const auto picture = PictureOf(value->text))
                return role == Qt::UserRole ? QVariant(*picture) : QVariant();
            return role == Qt::DisplayRole ? QVariant(QString::fromStdString(TextToUtf8(value->text)))
                                           : QVariant();
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Typed text takes the same path as DlgGridUserEnter, with the same parsing and refusal
        // rules.
        if (index.isValid() && role == Qt::EditRole)
            return Enter(index.row(), index.column(), value.toString());
        if (!index.isValid() || role != Qt::CheckStateRole || !source_.put)
            return false;
        DlgGridValue v;
        // Qt::Checked has the value 2, so the state is turned into a plain 1 or 0 before the
        // source gets it.
        v.number = value.toInt() == Qt::Checked ? 1 : 0;
        const bool taken = source_.put(index.row(), index.column(), v);
        // The row is announced even when the source refused the change: the view then asks again
        // and the box returns to the state the source holds.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount({}) - 1));
        return taken;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.isValid()) {
            const DlgGridColumn& column = columns_[static_cast<std::size_t>(index.column())];
            // The fixed callback decides cell by cell, so one column can mix boxes that can be
            // ticked with dimmed ones. Leaving out ItemIsEnabled is what dims the box.
            if (column.kind == DlgGridCell::Logical && column.editable) {
                if (source_.fixed && source_.fixed(index.row(), index.column()))
                    return Qt::ItemIsSelectable; // shown dimmed, as a box that cannot be ticked
                f |= Qt::ItemIsUserCheckable;
            } else if (column.editable && column.kind != DlgGridCell::Logical && !IsPicture(index))
                f |= Qt::ItemIsEditable;
        }
        return f;
    }

    /// The user clicked a cell: an editable picture cell is edited by the source.
    void Clicked(int row, int c)
    {
        // A row out of range makes index() return an invalid index, which IsPicture() turns down,
        // so the source is not called for a cell that does not exist. Picture cells lack the
        // editable flag, so no text editor opens over them and this call is their way to be
        // edited.
        if (Editable(c) && source_.editPicture && IsPicture(index(row, c)))
            source_.editPicture(row, c);
    }

    bool IsPicture(const QModelIndex& index) const
    {
        // The kind is tested before the source is asked, because flags() calls this often and only
        // text columns can hold a picture.
        if (!index.isValid() ||
            columns_[static_cast<std::size_t>(index.column())].kind != DlgGridCell::Text || !source_.get)
            return false;
        const auto value = source_.get(index.row(), index.column());
        return value && PictureOf(value->text).has_value();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::ToolTipRole && orientation == Qt::Horizontal && section >= 0 &&
            section < columnCount({}))
            return QString::fromStdString(
                TextToUtf8(columns_[static_cast<std::size_t>(section)].description));
        if (role == Qt::FontRole && orientation == Qt::Horizontal) {
            QFont font;
            font.setBold(true);
            return font;
        }
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal && section >= 0 && section < columnCount({}))
            return QString::fromStdString(TextToUtf8(columns_[static_cast<std::size_t>(section)].title));
        // Row headers are the handles by which rows are dragged.
        return orientation == Qt::Vertical ? QVariant(QStringLiteral("\u2261")) : QVariant();
    }

    void Reload()
    {
        // With no cached values there is nothing to do between the two calls; the reset alone
        // makes the view ask for row count and cells again. It also drops the current cell and the
        // selection, so a caller that wants them back must note the row beforehand, as
        // DlgGridReload does.
        beginResetModel();
        endResetModel();
    }

    const DlgGridSource& Source() const { return source_; }
    const std::vector<DlgGridColumn>& Columns() const { return columns_; }

private:
    std::vector<DlgGridColumn> columns_;
    DlgGridSource source_;
};

/// Draws picture cells from their bitmaps; other cells as usual.
class PictureDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only picture cells give a valid value for this role, so it serves as the test between
        // the two ways of painting.
        const QVariant picture = index.data(Qt::UserRole);
        if (!picture.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The base class does not paint this cell, so the selection colour has to be laid down
        // here, before the image. A handle without an image leaves just this background.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        const QImage* image = BitmapImage(BitmapHandle{picture.toUInt()});
        if (image == nullptr)
            return;
        // A picture made for the cell is drawn as it is, centred: scaling by a pixel or two would
        // drop the hairlines of line samples. A larger one is scaled down smoothly.
        const QRect cell = option.rect.adjusted(1, 1, -1, -1);
        // The size is in logical pixels: an image 64 pixels wide with a device pixel ratio of 2
        // counts as 32, the unit in which the cell rectangle is given. Comparing raw pixels would
        // shrink sharp images that do fit.
        const QSize size = image->deviceIndependentSize().toSize();
        if (size.width() <= option.rect.width() && size.height() <= option.rect.height()) {
            const QPoint at(option.rect.x() + (option.rect.width() - size.width()) / 2,
                            option.rect.y() + (option.rect.height() - size.height()) / 2);
            painter->drawImage(at, *image);
            return;
        }
        // The same painter goes on to draw other cells, so the smoothing hint must be undone after
        // this one.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(cell, *image);
        painter->restore();
    }
};

/// The grid widget with its model; found by its object name on the area control.
class GridView : public QTableView
{
public:
    GridView(QWidget* parent, GridModel* model, const DlgGridLook& look) : QTableView(parent), model_(model)
    {
        // GridOf() finds the view by this name; the two strings must stay equal or the public
        // functions no longer find a grid.
        setObjectName(QStringLiteral("dlggrid"));
        // The model arrives without a parent. From here on the view owns it, and deleting the view
        // frees both.
        model_->setParent(this);
        setModel(model_);
        setItemDelegate(new PictureDelegate(this));
        setStyle(CentredCheckStyle());
        setSelectionBehavior(look.cells ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
        verticalHeader()->setVisible(look.rowHandles);
        horizontalHeader()->setVisible(look.header);
        setIconSize(QSize(16, 16));
        connect(this, &QTableView::clicked, this,
                [this](const QModelIndex& index) { model_->Clicked(index.row(), index.column()); });
        connect(this, &QTableView::activated, this,
                [this](const QModelIndex& index) { model_->Clicked(index.row(), index.column()); });
        setWordWrap(false);
        verticalHeader()->setSectionsMovable(true);
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setHighlightSections(false);
        const auto& columns = model_->Columns();
        // Every column is as wide as asked: the header's own minimum (the font's widest letter
        // and margins) would widen a narrow one and put a grid out of line with one above it.
        int narrowest = horizontalHeader()->minimumSectionSize();
        // With a header minimum of 30 and columns of 80, 16 and 0, the result is 16. A width of 0
        // is left out, as it would pull the minimum for all columns down to nothing.
        for (const DlgGridColumn& column : columns)
            if (column.width > 0)
                narrowest = std::min(narrowest, column.width);
        // This has to precede the widths below, since the header raises a smaller width to its
        // minimum at the moment it is set.
        horizontalHeader()->setMinimumSectionSize(narrowest);
        for (std::size_t i = 0; i < columns.size(); ++i)
            setColumnWidth(static_cast<int>(i), columns[i].width);
        horizontalHeader()->setStretchLastSection(false);
        // In stretch mode the header shares out the width of the view, and the widths set above no
        // longer decide the layout.
        if (look.fill)
            horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        // The selection model exists only once setModel() has run, so this connection cannot move
        // further up.
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) {
                    if (quiet_ == 0 && current.isValid() && model_->Source().currentChanged)
                        model_->Source().currentChanged(current.row());
                });
        connect(verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
            if (quiet_ > 0)
                return;
            // Say the user drags row 2 to the top: the signal brings from 2 and to 0, and the
            // section is moved back from 0 to 2. That move raises the same signal again, which
            // quiet_ stops. Screen positions thus stay equal to model rows, and from and to can be
            // handed to the source as row numbers.
            ++quiet_;
            verticalHeader()->moveSection(to, from); // the source decides the new order
            --quiet_;
            // The source is told after quiet_ has dropped, so changes it makes to the current row
            // by ordinary means are reported as usual.
            Moved(from, to);
        });
    }

    GridModel* Model() const { return model_; }

    void Moved(int from, int to)
    {
        if (model_->Source().rowMoved)
            model_->Source().rowMoved(from, to);
    }

    void SetCurrentQuietly(int row)
    {
        ++quiet_;
        // A row outside the model, such as -1, clears both the current cell and the selection. In
        // either case quiet_ keeps currentChanged from being called, so a source may set the row
        // from its own callback without being called back in turn.
        if (row < 0 || row >= model_->rowCount({}))
            selectionModel()->clearCurrentIndex(), clearSelection();
        else
            selectRow(row);
        --quiet_;
    }

private:
    GridModel* model_;
    // Above zero while the code itself moves the current row or a section, so the handlers can
    // tell that from the user's actions. It is a count and not a flag so that such stretches may
    // nest.
    int quiet_ = 0;
};

// The grid is looked up anew on each call and no pointer is kept between calls, so after
// DlgGridRemove the result is null. It is also null when the item has no widget.
GridView* GridOf(Dialog& dialog, std::uint16_t item)
{
    QWidget* area = WidgetOf(DlgItemWindow(dialog, item));
    return area == nullptr ? nullptr : area->findChild<GridView*>(QStringLiteral("dlggrid"));
}

} // namespace

std::string DlgGridPictureText(std::uint32_t bitmap)
{
    // This is the form PictureOf() reads: 17 gives "\033[17G". The largest handle has ten digits,
    // which with the three other characters and the final zero makes 14 bytes, well within the
    // buffer.
    char text[24];
    std::snprintf(text, sizeof text, "\033[%luG", static_cast<unsigned long>(bitmap));
    return text;
}

bool DlgSetItemGrid(Dialog& dialog, std::uint16_t item, std::vector<DlgGridColumn> columns,
                    DlgGridSource source, DlgGridLook look)
{
    QWidget* area = WidgetOf(DlgItemWindow(dialog, item));
    // An item holds one grid at most. To change the columns, remove the old grid first; a second
    // call without that leaves the existing one as it is and returns false.
    if (area == nullptr || GridOf(dialog, item) != nullptr)
        return false;
    auto* layout = area->layout();
    // A layout already on the area is reused, which is also the case after a grid was removed,
    // because DlgGridRemove leaves the layout in place.
    if (layout == nullptr) {
        layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* model = new GridModel(std::move(columns), std::move(source), nullptr);
    layout->addWidget(new GridView(area, model, look));
    return true;
}

bool DlgGridRemove(Dialog& dialog, std::uint16_t item)
{
    GridView* grid = GridOf(dialog, item);
    // The model is a child of the view and goes with it, along with the callbacks it holds.
    // Deleting null does nothing, so a missing grid needs no test of its own.
    delete grid;
    return grid != nullptr;
}

bool DlgGridReload(Dialog& dialog, std::uint16_t item)
{
    GridView* grid = GridOf(dialog, item);
    if (grid == nullptr)
        return false;
    // The row must be read before the reset, which makes the current index invalid. If the source
    // now has fewer rows than that, the selection is cleared; currentChanged is not called either
    // way.
    const int current = grid->currentIndex().row();
    grid->Model()->Reload();
    grid->SetCurrentQuietly(current);
    return true;
}

bool DlgGridRefreshRow(Dialog& dialog, std::uint16_t item, int row)
{
    GridView* grid = GridOf(dialog, item);
    if (grid == nullptr)
        return false;
    GridModel* model = grid->Model();
    emit model->dataChanged(model->index(row, 0), model->index(row, model->columnCount({}) - 1));
    grid->viewport()->update();
    return true;
}

bool DlgGridSetCurrent(Dialog& dialog, std::uint16_t item, int row)
{
    GridView* grid = GridOf(dialog, item);
    if (grid == nullptr)
        return false;
    grid->SetCurrentQuietly(row);
    return true;
}

int DlgGridCurrent(Dialog& dialog, std::uint16_t item)
{
    GridView* grid = GridOf(dialog, item);
    return grid == nullptr || !grid->currentIndex().isValid() ? -1 : grid->currentIndex().row();
}

DlgGridCellSize DlgGridCellExtent(Dialog& dialog, std::uint16_t item, int column)
{
    GridView* grid = GridOf(dialog, item);
    if (grid == nullptr)
        return {};
    // The two pixels are the one-pixel border which PictureDelegate leaves on each side: a column
    // of 50 and a row of 24 give 48 by 22. The width is the actual one, which in a filled grid
    // differs from the one asked for.
    return {grid->columnWidth(column) - 2, grid->verticalHeader()->defaultSectionSize() - 2};
}

int DlgGridCharWidth(Dialog& dialog, std::uint16_t item)
{
    QWidget* area = WidgetOf(DlgItemWindow(dialog, item));
    if (area == nullptr)
        return 0;
    // Only the area control is needed, not the grid, so column widths can be worked out before
    // DlgSetItemGrid is called.
    QFont bold = area->font();
    bold.setBold(true);
    return QFontMetrics(bold).averageCharWidth();
}

bool DlgGridUserEnter(Dialog& dialog, std::uint16_t item, int row, int column, const std::string& text)
{
    GridView* grid = GridOf(dialog, item);
    return grid != nullptr && grid->Model()->Enter(row, column, QString::fromStdString(TextToUtf8(text)));
}

bool DlgGridUserClick(Dialog& dialog, std::uint16_t item, int row, int column)
{
    GridView* grid = GridOf(dialog, item);
    // Only the row is checked here, as Clicked() checks the column. True means the grid and row
    // exist, not that a picture was edited.
    if (grid == nullptr || row < 0 || row >= grid->Model()->rowCount({}))
        return false;
    grid->Model()->Clicked(row, column);
    return true;
}

std::optional<std::string> DlgGridCellText(Dialog& dialog, std::uint16_t item, int row, int column)
{
    GridView* grid = GridOf(dialog, item);
    if (grid == nullptr || row < 0 || row >= grid->Model()->rowCount({}))
        return std::nullopt;
    // A real without fixed decimals comes back with up to twelve digits, even where the screen
    // shows fewer for lack of room. Empty, picture and logical cells give none.
    const auto shown = grid->Model()->Shown(row, column);
    return shown ? std::optional<std::string>(TextFromUtf8(shown->toStdString())) : std::nullopt;
}

std::optional<std::uint32_t> DlgGridCellPicture(Dialog& dialog, std::uint16_t item, int row, int column)
{
    GridView* grid = GridOf(dialog, item);
    if (grid == nullptr || row < 0 || row >= grid->Model()->rowCount({}) || column < 0 ||
        column >= grid->Model()->columnCount({}))
        return std::nullopt;
    const QVariant picture = grid->Model()->index(row, column).data(Qt::UserRole);
    return picture.isValid() ? std::optional<std::uint32_t>(picture.toUInt()) : std::nullopt;
}
