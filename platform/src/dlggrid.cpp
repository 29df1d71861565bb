// Grid controls: a QTableView over a model that asks the source for the visible cells only.
#include "platform/dlggrid.h"

#include "platform/dialog.h"
#include "platform/text.h"
#include "registry.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdio>

namespace {

/// The bitmap of a picture escape; none for any other text.
std::optional<std::uint32_t> PictureOf(const std::string& text)
{
    if (text.size() < 4 || text[0] != '\033' || text[1] != '[' || text.back() != 'G')
        return std::nullopt;
    std::uint32_t handle = 0;
    for (std::size_t i = 2; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        handle = handle * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    return handle;
}

class GridModel : public QAbstractTableModel
{
public:
    GridModel(std::vector<DlgGridColumn> columns, DlgGridSource source, QObject* parent)
        : QAbstractTableModel(parent), columns_(std::move(columns)), source_(std::move(source))
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !source_.rowCount ? 0 : std::max(0, source_.rowCount());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !source_.get)
            return {};
        const DlgGridColumn& column = columns_[static_cast<std::size_t>(index.column())];
        if (role != Qt::DisplayRole && role != Qt::CheckStateRole && role != Qt::UserRole &&
            role != Qt::TextAlignmentRole)
            return {};
        if (role == Qt::TextAlignmentRole)
            return column.kind == DlgGridCell::Number ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                      : QVariant();
        const auto value = source_.get(index.row(), index.column());
        if (!value)
            return {};
        switch (column.kind) {
        case DlgGridCell::Logical:
            return role == Qt::CheckStateRole ? QVariant(value->number != 0 ? Qt::Checked : Qt::Unchecked)
                                              : QVariant();
        case DlgGridCell::Number:
            return role == Qt::DisplayRole ? QVariant(value->number) : QVariant();
        case DlgGridCell::Text:
            if (const auto picture = PictureOf(value->text))
                return role == Qt::UserRole ? QVariant(*picture) : QVariant();
            return role == Qt::DisplayRole ? QVariant(QString::fromStdString(TextToUtf8(value->text)))
                                           : QVariant();
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole || !source_.put)
            return false;
        DlgGridValue v;
        v.number = value.toInt() == Qt::Checked ? 1 : 0;
        const bool taken = source_.put(index.row(), index.column(), v);
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount({}) - 1));
        return taken;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.isValid()) {
            const DlgGridColumn& column = columns_[static_cast<std::size_t>(index.column())];
            if (column.kind == DlgGridCell::Logical && column.editable)
                f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal && section >= 0 && section < columnCount({}))
            return QString::fromStdString(TextToUtf8(columns_[static_cast<std::size_t>(section)].title));
        // Row headers are the handles by which rows are dragged.
        return orientation == Qt::Vertical ? QVariant(QStringLiteral("\u2261")) : QVariant();
    }

    void Reload()
    {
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
        const QVariant picture = index.data(Qt::UserRole);
        if (!picture.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        if (const QImage* image = BitmapImage(BitmapHandle{picture.toUInt()}))
            painter->drawImage(option.rect.adjusted(1, 1, -1, -1), *image);
    }
};

/// The grid widget with its model; found by its object name on the area control.
class GridView : public QTableView
{
public:
    GridView(QWidget* parent, GridModel* model) : QTableView(parent), model_(model)
    {
        setObjectName(QStringLiteral("dlggrid"));
        model_->setParent(this);
        setModel(model_);
        setItemDelegate(new PictureDelegate(this));
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setWordWrap(false);
        verticalHeader()->setSectionsMovable(true);
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setHighlightSections(false);
        const auto& columns = model_->Columns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            setColumnWidth(static_cast<int>(i), columns[i].width);
        horizontalHeader()->setStretchLastSection(false);
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) {
                    if (quiet_ == 0 && current.isValid() && model_->Source().currentChanged)
                        model_->Source().currentChanged(current.row());
                });
        connect(verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
            if (quiet_ > 0)
                return;
            ++quiet_;
            verticalHeader()->moveSection(to, from); // the source decides the new order
            --quiet_;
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
        if (row < 0 || row >= model_->rowCount({}))
            selectionModel()->clearCurrentIndex(), clearSelection();
        else
            selectRow(row);
        --quiet_;
    }

private:
    GridModel* model_;
    int quiet_ = 0;
};

GridView* GridOf(Dialog& dialog, std::uint16_t item)
{
    QWidget* area = WidgetOf(DlgItemWindow(dialog, item));
    return area == nullptr ? nullptr : area->findChild<GridView*>(QStringLiteral("dlggrid"));
}

} // namespace

std::string DlgGridPictureText(std::uint32_t bitmap)
{
    char text[24];
    std::snprintf(text, sizeof text, "\033[%luG", static_cast<unsigned long>(bitmap));
    return text;
}

bool DlgSetItemGrid(Dialog& dialog, std::uint16_t item, std::vector<DlgGridColumn> columns,
                    DlgGridSource source)
{
    QWidget* area = WidgetOf(DlgItemWindow(dialog, item));
    if (area == nullptr || GridOf(dialog, item) != nullptr)
        return false;
    auto* layout = area->layout();
    if (layout == nullptr) {
        layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* model = new GridModel(std::move(columns), std::move(source), nullptr);
    layout->addWidget(new GridView(area, model));
    return true;
}

bool DlgGridReload(Dialog& dialog, std::uint16_t item)
{
    GridView* grid = GridOf(dialog, item);
    if (grid == nullptr)
        return false;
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
    return {grid->columnWidth(column) - 2, grid->verticalHeader()->defaultSectionSize() - 2};
}

bool DlgGridUserToggle(Dialog& dialog, std::uint16_t item, int row, int column)
{
    GridView* grid = GridOf(dialog, item);
    if (grid == nullptr)
        return false;
    const QModelIndex index = grid->Model()->index(row, column);
    if (!index.isValid() || !(grid->Model()->flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return grid->Model()->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool DlgGridUserSelect(Dialog& dialog, std::uint16_t item, int row)
{
    GridView* grid = GridOf(dialog, item);
    if (grid == nullptr || row < 0 || row >= grid->Model()->rowCount({}))
        return false;
    grid->selectRow(row);
    return true;
}

bool DlgGridUserMove(Dialog& dialog, std::uint16_t item, int from, int to)
{
    GridView* grid = GridOf(dialog, item);
    const int rows = grid == nullptr ? 0 : grid->Model()->rowCount({});
    if (from < 0 || from >= rows || to < 0 || to >= rows)
        return false;
    grid->Moved(from, to);
    return true;
}
