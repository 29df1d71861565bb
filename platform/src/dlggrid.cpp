// Grid controls over area controls: a QTableView whose model asks the owner's source for the
// visible cells only.
//
// The view is a child of the area control named kGridName, so that it lives and dies with the
// dialog's window and is found again by name; the source is not owned.
#include "platform/dlggrid.h"

#include "dialogwidgets.h"
#include "platform/text.h"
#include "registry.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLocale>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr const char* kGridName = "DlgGridView";

QString ToQt(const std::string& bytes)
{
    return QString::fromStdString(TextToUtf8(bytes));
}

class GridModel : public QAbstractTableModel
{
public:
    GridModel(std::vector<DlgGridColumn> columns, int rows, DlgGridSource* source, QObject* parent)
        : QAbstractTableModel(parent), columns_(std::move(columns)), rows_(std::max(rows, 0)), source_(source)
    {
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    const DlgGridColumn& Column(int c) const { return columns_[static_cast<std::size_t>(c)]; }

    /// The text of a cell as shown; none for an empty cell.
    std::optional<QString> Text(int row, int c) const
    {
        const auto value = source_->Get(row, c);
        if (!value)
            return std::nullopt;
        const DlgGridColumn& column = Column(c);
        switch (column.kind) {
        case DlgGridKind::Integer:
            return QString::number(value->integer);
        case DlgGridKind::Real:
            return column.decimals >= 0 ? QString::number(value->real, 'f', column.decimals)
                                        : QString::number(value->real, 'g', 12);
        case DlgGridKind::Text:
            return ToQt(value->text);
        case DlgGridKind::Picture:
            return QString();
        }
        return std::nullopt;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows_)
            return {};
        const DlgGridColumn& column = Column(index.column());
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            if (column.kind == DlgGridKind::Picture)
                return {};
            const auto text = Text(index.row(), index.column());
            return text ? QVariant(*text) : QVariant();
        }
        if (role == Qt::DecorationRole && column.kind == DlgGridKind::Picture) {
            const auto value = source_->Get(index.row(), index.column());
            const QImage* image = value ? BitmapImage(value->picture) : nullptr;
            return image != nullptr ? QVariant(QPixmap::fromImage(*image)) : QVariant();
        }
        if (role == Qt::FontRole && column.bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        if (role == Qt::TextAlignmentRole)
            return column.kind == DlgGridKind::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                    : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole)
            return ToQt(column.description);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount({}))
            return {};
        if (role == Qt::DisplayRole)
            return ToQt(Column(section).title);
        if (role == Qt::ToolTipRole)
            return ToQt(Column(section).description);
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.isValid() && Column(index.column()).editable &&
            Column(index.column()).kind != DlgGridKind::Picture)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    /// Hands typed text to the source as the column's kind; false when it does not read or is refused.
    bool Enter(int row, int c, const QString& text)
    {
        if (row < 0 || row >= rows_ || c < 0 || c >= columnCount({}))
            return false;
        DlgGridValue value;
        bool ok = true;
        const QLocale c_locale = QLocale::c();
        switch (Column(c).kind) {
        case DlgGridKind::Integer:
            value.integer = c_locale.toInt(text.trimmed(), &ok);
            break;
        case DlgGridKind::Real:
            value.real = c_locale.toDouble(text.trimmed(), &ok);
            break;
        case DlgGridKind::Text:
            value.text = TextFromUtf8(text.toStdString());
            break;
        case DlgGridKind::Picture:
            return false;
        }
        if (!ok || !source_->Put(row, c, value))
            return false;
        emit dataChanged(index(row, c), index(row, c));
        return true;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        return role == Qt::EditRole && index.isValid() &&
               Enter(index.row(), index.column(), value.toString());
    }

    void Click(int row, int c)
    {
        if (row >= 0 && row < rows_ && c >= 0 && c < columnCount({}) && Column(c).editable &&
            Column(c).kind == DlgGridKind::Picture)
            source_->EditPicture(row, c);
    }

    void SetRows(int rows)
    {
        beginResetModel();
        rows_ = std::max(rows, 0);
        endResetModel();
    }
    int Rows() const { return rows_; }

    void Changed(int row, int c)
    {
        if (row < 0)
            emit dataChanged(index(0, 0), index(std::max(rows_ - 1, 0), std::max(columnCount({}) - 1, 0)));
        else
            emit dataChanged(index(row, std::max(c, 0)), index(row, c < 0 ? columnCount({}) - 1 : c));
    }

private:
    std::vector<DlgGridColumn> columns_;
    int rows_;
    DlgGridSource* source_;
};

QTableView* FindView(Dialog& dialog, std::uint16_t item)
{
    QWidget* area = DialogItemWidget(dialog, item);
    return area != nullptr ? area->findChild<QTableView*>(QLatin1String(kGridName)) : nullptr;
}

GridModel* FindModel(Dialog& dialog, std::uint16_t item)
{
    QTableView* view = FindView(dialog, item);
    return view != nullptr ? static_cast<GridModel*>(view->model()) : nullptr;
}

} // namespace

bool DlgGridCreate(Dialog& dialog, std::uint16_t item, std::vector<DlgGridColumn> columns, int rows,
                   DlgGridSource* source, bool compact)
{
    QWidget* area = DialogItemWidget(dialog, item);
    if (area == nullptr || source == nullptr)
        return false;
    delete FindView(dialog, item);
    auto* layout = area->layout();
    if (layout == nullptr) {
        layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* view = new QTableView(area);
    view->setObjectName(QLatin1String(kGridName));
    auto* model = new GridModel(columns, rows, source, view);
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->verticalHeader()->hide();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (compact)
        view->horizontalHeader()->hide();
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    for (std::size_t c = 0; c < columns.size(); ++c)
        view->setColumnWidth(static_cast<int>(c), columns[c].width);
    view->horizontalHeader()->setStretchLastSection(false);
    view->setIconSize(QSize(columns.empty() ? 16 : columns.back().width, view->fontMetrics().height() + 6));
    QObject::connect(view, &QTableView::clicked, view,
                     [model](const QModelIndex& index) { model->Click(index.row(), index.column()); });
    QObject::connect(view, &QTableView::activated, view,
                     [model](const QModelIndex& index) { model->Click(index.row(), index.column()); });
    layout->addWidget(view);
    return true;
}

bool DlgGridRemove(Dialog& dialog, std::uint16_t item)
{
    QTableView* view = FindView(dialog, item);
    delete view;
    return view != nullptr;
}

bool DlgGridSetRows(Dialog& dialog, std::uint16_t item, int rows)
{
    GridModel* model = FindModel(dialog, item);
    if (model == nullptr)
        return false;
    model->SetRows(rows);
    return true;
}

int DlgGridRows(Dialog& dialog, std::uint16_t item)
{
    GridModel* model = FindModel(dialog, item);
    return model != nullptr ? model->Rows() : -1;
}

bool DlgGridRepaint(Dialog& dialog, std::uint16_t item, int row, int column)
{
    GridModel* model = FindModel(dialog, item);
    if (model == nullptr)
        return false;
    model->Changed(row, column);
    return true;
}

std::optional<std::pair<int, int>> DlgGridCellSize(Dialog& dialog, std::uint16_t item, int column)
{
    QTableView* view = FindView(dialog, item);
    if (view == nullptr || column < 0 || column >= view->model()->columnCount())
        return std::nullopt;
    return std::pair{view->columnWidth(column), view->verticalHeader()->defaultSectionSize()};
}

bool DlgGridEnter(Dialog& dialog, std::uint16_t item, int row, int column, const std::string& text)
{
    GridModel* model = FindModel(dialog, item);
    return model != nullptr && model->Enter(row, column, ToQt(text));
}

bool DlgGridClick(Dialog& dialog, std::uint16_t item, int row, int column)
{
    GridModel* model = FindModel(dialog, item);
    if (model == nullptr)
        return false;
    model->Click(row, column);
    return true;
}

std::optional<std::string> DlgGridCellText(Dialog& dialog, std::uint16_t item, int row, int column)
{
    GridModel* model = FindModel(dialog, item);
    if (model == nullptr || row < 0 || row >= model->Rows() || column < 0 || column >= model->columnCount({}))
        return std::nullopt;
    const auto text = model->Text(row, column);
    return text ? std::optional<std::string>(TextFromUtf8(text->toStdString())) : std::nullopt;
}
