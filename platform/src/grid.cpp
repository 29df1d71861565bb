// The grid control over a QTableView: a model that asks the data procedure for the cells Qt
// paints, a delegate that keeps track of the open editor, and the row header's clicks turned into
// row-selection notices.
//
// The model never caches a value: Qt asks for the visible cells only, and the caller's procedure
// answers from its own record cache. Rows are one height (a fixed-size header section), so the
// view's cost does not grow with the row count.

#include "platform/grid.h"

#include "canvas.h"
#include "checkcells.h"
#include "platform/text.h"
#include "registry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <map>
#include <memory>

namespace {

// Cell and heading text arrives as the program's own bytes and goes to Qt by way of UTF-8. setData
// makes the return trip with TextFromUtf8, so the two conversions have to stay a pair.
QString FromBytes(const std::string& bytes)
{
    return QString::fromStdString(TextToUtf8(bytes));
}

bool ShowsCheckBox(const GridColumn& column)
{
    return column.kind == CellKind::Logical;
}

// Table model whose cells come from the caller's procedure, one request per role. An empty data_
// doubles as the off switch: after Forget the model still answers Qt, but with blanks and without
// calling the owner.
class GridModel final : public QAbstractTableModel
{
public:
    GridModel(std::vector<GridColumn> columns, std::int32_t rows, GridDataProc data)
        : columns_(std::move(columns)), rows_(rows), data_(std::move(data))
    {
    }

    // The table is flat: a valid parent is a cell, and cells have no children, so Qt gets 0 for
    // it.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !data_)
            return {};
        const GridColumn& column = columns_[static_cast<std::size_t>(index.column())];
        GridCell cell;
        switch (role) {
        case Qt::DisplayRole:
            // A check-box column gives no text here; its value is shown through CheckStateRole
            // below, and text would be painted beside the box.
            if (ShowsCheckBox(column))
                return {};
            // Success takes both a true result and a cell left holding text. A procedure that
            // returns true but leaves another kind in the cell gives a blank cell.
            if (data_(column, index.row(), cell, GridOp::DisplayText) && cell.kind == CellKind::Text)
                return FromBytes(cell.Text());
            return {};
        case Qt::EditRole:
            // Editing asks with EditBegin and not DisplayText, so the procedure can tell a cell
            // being opened for editing from one being painted, and may answer with different text.
            if (!ShowsCheckBox(column) && data_(column, index.row(), cell, GridOp::EditBegin) &&
                cell.kind == CellKind::Text)
                return FromBytes(cell.Text());
            // A refusal gives an empty string and not an invalid value, so the editor still
            // receives a string to work on.
            return QString();
        case Qt::CheckStateRole:
            if (!ShowsCheckBox(column) || !data_(column, index.row(), cell, GridOp::Get))
                return {};
            // A nonzero value counts as checked: a stored 5 shows a tick just as 1 does.
            return cell.Logical() != 0 ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return static_cast<int>(Alignment(column));
        case Qt::BackgroundRole:
            // The state belongs to the row, so the first column stands in for the whole row and
            // the cell's contents are ignored; a true result tints the background. front() relies
            // on GridCreate refusing an empty column list.
            if (data_(columns_.front(), index.row(), cell, GridOp::RowState))
                return QColor(255, 247, 190);
            return {};
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || !data_)
            return false;
        const GridColumn& column = columns_[static_cast<std::size_t>(index.column())];
        GridCell cell;
        bool done = false;
        if (role == Qt::CheckStateRole && ShowsCheckBox(column)) {
            // Qt sends 0, 1 or 2 for unchecked, partially checked and checked. Only 2 is stored as
            // 1; the partial state is stored as 0.
            cell.SetLogical(value.toInt() == Qt::Checked ? 1 : 0);
            done = data_(column, index.row(), cell, GridOp::Put);
        } else if (role == Qt::EditRole) {
            // Text that the cell refuses ends the write here, before the procedure hears of it.
            if (!cell.SetText(TextFromUtf8(value.toString().toStdString())))
                return false;
            done = data_(column, index.row(), cell, GridOp::EditEnd);
        }
        // The whole row is announced, not just the written cell, because other columns and the
        // row's background may be worked out from the new value.
        if (done)
            emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        return done;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const GridColumn& column = columns_[static_cast<std::size_t>(index.column())];
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The column flag is tested first, so the procedure is not asked about cells that could
        // not be edited anyway.
        if ((column.flags & kGridColumnEditable) == 0 || !data_)
            return flags;
        GridCell cell;
        // The sense is reversed here: true from Unavailable means that this cell is locked, and it
        // stays selectable but not editable.
        if (data_(column, index.row(), cell, GridOp::Unavailable))
            return flags;
        // A check-box column is made checkable but not editable, so a click toggles it through
        // setData's CheckStateRole branch and no text editor opens over the box.
        return flags | (ShowsCheckBox(column) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Row headers are click targets without numbers. The empty string replaces the section
        // number that the base class would supply.
        if (orientation == Qt::Vertical)
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        if (section < 0 || section >= columnCount())
            return {};
        const GridColumn& column = columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole)
            return FromBytes(column.heading);
        if (role == Qt::ToolTipRole && !column.subheading.empty())
            return FromBytes(column.subheading);
        return {};
    }

    // A reset makes the view forget its current cell and open editors, which is why
    // GridSetRowCount deals with both around this call. An unchanged count skips the reset.
    void SetRows(std::int32_t rows)
    {
        if (rows == rows_)
            return;
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    std::int32_t Rows() const { return rows_; }
    // Takes rows that are already in range and in order; GridRepaintRows clamps them. Announcing
    // the change is enough, since the view then asks for the visible cells again.
    void Repaint(int first, int last)
    {
        if (rows_ > 0 && columnCount() > 0)
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    }
    const std::vector<GridColumn>& Columns() const { return columns_; }
    // Cuts the link to the caller's procedure, so that Qt's calls during teardown cannot reach an
    // owner that is itself going away.
    void Forget() { data_ = {}; }

    /// The list of a choice cell, asked item by item; empty for another column.
    QStringList ChoiceItems(const QModelIndex& index) const
    {
        QStringList items;
        if (!index.isValid() || !data_)
            return items;
        const GridColumn& column = columns_[static_cast<std::size_t>(index.column())];
        if (column.type != GridColumnType::Choice)
            return items;
        for (std::int32_t n = 0; n < kGridChoiceItemsMax; ++n) {
            GridCell cell;
            // The cell carries the question and the answer: the item number goes in as an Int32
            // and the procedure replaces it with the item's text. A new cell is used for each item
            // so that no earlier answer is left in it.
            cell.kind = CellKind::Int32;
            std::memcpy(cell.value.data(), &n, sizeof n);
            // The first refusal marks the end of the list. kGridChoiceItemsMax stops the loop for
            // a procedure that does not refuse.
            if (!data_(column, index.row(), cell, GridOp::ListItem) || cell.kind != CellKind::Text)
                break;
            items.push_back(FromBytes(cell.Text()));
        }
        return items;
    }

    // Lets GridCellText and GridSetCellText call the procedure without going through Qt roles. It
    // is empty after Forget, so callers test it first.
    GridDataProc& Proc() { return data_; }

private:
    static Qt::Alignment Alignment(const GridColumn& column)
    {
        switch (column.align) {
        case GridAlign::Left:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case GridAlign::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case GridAlign::Centre:
            return Qt::AlignCenter;
        case GridAlign::Default:
            break;
        }
        // Without a set alignment, types other than text and date count as numbers. A choice
        // column is therefore right-aligned by default.
        const bool number = column.type != GridColumnType::Text && column.type != GridColumnType::Date;
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }

    std::vector<GridColumn> columns_;
    std::int32_t rows_;
    GridDataProc data_;
};

/// Keeps the open editor, so that an edit can be ended from outside.
class GridDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = nullptr;
        const auto* model = dynamic_cast<const GridModel*>(index.model());
        // The items are asked for each time an editor opens, so the list may differ by row or
        // change between edits. An empty list falls back to the ordinary editor.
        if (const QStringList items = model != nullptr ? model->ChoiceItems(index) : QStringList();
            !items.isEmpty()) {
            // A choice cell edits through its list; the chosen text is written as typed text.
            auto* box = new QComboBox(parent);
            box->setObjectName(QStringLiteral("gridChoice"));
            box->addItems(items);
            // The list shows whole entries even where the cell is narrower.
            box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
            // Every choice is written at once; the editor closes as any other (Return, leaving it).
            QObject::connect(box, &QComboBox::currentIndexChanged, box, [this, box](int) {
                // commitData is a signal and needs a non-const object, while Qt declares
                // createEditor const; hence the cast.
                if (editor_ == box) // not while it is made or closed
                    emit const_cast<GridDelegate*>(this)->commitData(box);
            });
            editor = box;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // The limit counts the editor's characters, before conversion to the program's bytes.
        // SetText in setData still has the last word on whether the converted text is accepted.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(static_cast<int>(kCellValueSize) - 1);
        // Set last, after the box is filled and connected: until then the change handler sees a
        // different editor_ and writes nothing.
        editor_ = editor;
        return editor;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // Cleared only for the tracked editor, so that the late destruction of an older one does
        // not lose track of its successor.
        if (editor_ == editor)
            editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    QWidget* Editor() const { return editor_; }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor);
            box != nullptr && box->objectName() == "gridChoice") {
            const int at = box->findText(index.data(Qt::EditRole).toString());
            // findText gives -1 when the stored text is not in the list, and max turns that into
            // 0, the first item. The box already stands at 0 after being filled, so opening such a
            // cell raises no change signal.
            box->setCurrentIndex(std::max(at, 0));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor);
            box != nullptr && box->objectName() == "gridChoice") {
            // Ends in the same EditEnd request as a typed value, so the procedure needs no
            // separate case for choices.
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // Mutable because Qt's createEditor and destroyEditor are const. QPointer turns null if the
    // editor is deleted by some other route, such as with its parent.
    mutable QPointer<QWidget> editor_;
};

// Subclassed to reach state(), commitData() and closeEditor(), which QTableView keeps protected.
class GridView final : public QTableView
{
public:
    explicit GridView(QWidget* parent) : QTableView(parent) {}

    /// Writes and closes the open editor.
    void EndEdit(GridDelegate& delegate)
    {
        QWidget* editor = delegate.Editor();
        if (editor == nullptr || state() != EditingState)
            return;
        // Commit comes before close: closing releases the editor, and the typed text would go with
        // it.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // Closes the editor without writing it, so typed text is lost. A choice picked from a list has
    // already been written by then, as the combo box commits on each change.
    void DropEdit(GridDelegate& delegate)
    {
        QWidget* editor = delegate.Editor();
        if (editor != nullptr && state() == EditingState)
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
};

// Everything held for one grid. The record owns the model; the view belongs to its host widget,
// and the delegate and follower are children of the view. The model must outlive the view that
// shows it.
struct GridRecord
{
    QPointer<GridView> alive; // null once the window took the view with it
    GridView* view = nullptr;
    std::unique_ptr<GridModel> model;
    GridDelegate* delegate = nullptr;
    GridNoticeProc notice;
    GridPlacement placement;
    QWidget* host = nullptr; // the view's parent: alive while the view is
    QObject* follower = nullptr;
    // The row last reported by RowEntered, -1 before the first. It keeps moves between columns of
    // one row quiet.
    std::int32_t lastRow = -1;
};

std::map<std::uint32_t, std::unique_ptr<GridRecord>>& Grids()
{
    static std::map<std::uint32_t, std::unique_ptr<GridRecord>> grids;
    return grids;
}

// Incremented before use, so the first grid gets 1. Numbers are not handed out again after a grid
// is destroyed, so an old handle finds nothing rather than a newer grid.
std::uint32_t& NextGrid()
{
    static std::uint32_t next = 0;
    return next;
}

// Looks up a live grid and drops the record of one whose view Qt has already deleted. Since a
// record can vanish here, the signal handlers and event filters keep the number and look it up
// afresh instead of holding a pointer.
GridRecord* Find(GridHandle grid)
{
    auto& grids = Grids();
    auto it = grids.find(grid.value);
    if (it == grids.end())
        return nullptr;
    if (it->second->alive.isNull()) {
        grids.erase(it);
        return nullptr;
    }
    return it->second.get();
}

void Place(GridRecord& record)
{
    if (!record.host)
        return;
    const QRect area = record.host->rect();
    const GridPlacement& p = record.placement;
    // The placement holds distances from the host's edges. In a host 200 wide, left 10 and right
    // 20 give a view at x 10 that is 170 wide.
    record.view->setGeometry(area.adjusted(p.left, p.top, -p.right, -p.bottom));
}

/// Follows the size of the grid's host widget.
class HostFollower final : public QObject
{
public:
    HostFollower(QObject* parent, std::uint32_t grid) : QObject(parent), grid_(grid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            if (GridRecord* record = Find(GridHandle{grid_}))
                Place(*record);
        // The event is passed on, so the host still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    std::uint32_t grid_;
};

void Notify(std::uint32_t grid, const GridNotice& notice)
{
    GridRecord* record = Find(GridHandle{grid});
    if (record != nullptr && record->notice) {
        const GridNoticeProc proc = record->notice; // the owner may destroy the grid
        // The record may be gone once this returns, so nothing after it may use the record.
        // Calling through the copy matters because GridDestroy empties record->notice, possibly
        // while the call is still running.
        proc(notice);
    }
}

/// Row-header clicks: plain selects the row only, Ctrl toggles it, Shift adds the range from the
/// anchor, Ctrl+Shift toggles that range.
void RowHeaderClicked(std::uint32_t grid, int row)
{
    // sectionClicked carries no modifier keys, so they are read from the application at the time
    // of the click.
    const Qt::KeyboardModifiers keys = QApplication::keyboardModifiers();
    const bool ctrl = (keys & Qt::ControlModifier) != 0;
    const bool shift = (keys & Qt::ShiftModifier) != 0;
    GridNotice notice;
    notice.row = row;
    // Shift is tested first, so Ctrl+Shift becomes SelectRange with mode 2, while Ctrl alone
    // becomes SelectRows with mode 2.
    if (shift) {
        notice.code = GridNoticeCode::SelectRange;
        notice.mode = ctrl ? 2 : 0; // modes 5 and 3
    } else {
        notice.code = GridNoticeCode::SelectRows;
        notice.mode = ctrl ? 2 : 1;
    }
    Notify(grid, notice);
}

/// A double click on the corner above the row headers asks for the columns to be defined.
class CornerWatcher final : public QObject
{
public:
    CornerWatcher(QObject* parent, std::uint32_t grid) : QObject(parent), grid_(grid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            Notify(grid_, GridNotice{GridNoticeCode::DefineColumns});
            // Swallowed, so the button does not treat the second press as another click. The first
            // click of the pair has already sent its SelectRows notice.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::uint32_t grid_;
};

// At least 1, because the column-resize handler divides by it.
int CharWidth(const QWidget& widget)
{
    return std::max(1, widget.fontMetrics().averageCharWidth());
}

// Wires the view's signals to notices. It needs the model to be set already, since
// selectionModel() comes into being with it. The view is the context of each connection, so the
// handlers go when the view does.
void Connect(std::uint32_t id, GridRecord& record)
{
    GridView* view = record.view;
    QObject::connect(view->verticalHeader(), &QHeaderView::sectionClicked, view,
                     [id](int row) { RowHeaderClicked(id, row); });
    if (auto* corner = view->findChild<QAbstractButton*>()) {
        // Removes Qt's own select-all connection before the grid's is made. The button is found by
        // its base type, as Qt does not publish its class.
        corner->disconnect();
        QObject::connect(corner, &QAbstractButton::clicked, view, [id] {
            // Row -1 marks the corner, as opposed to a click on one row's header.
            GridNotice notice{GridNoticeCode::SelectRows, -1};
            notice.mode = (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0 ? 2 : 1;
            Notify(id, notice);
        });
        corner->installEventFilter(new CornerWatcher(corner, id));
    }
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionMoved, view,
                     [id, view](int logical, int, int newVisual) {
                         GridRecord* rec = Find(GridHandle{id});
                         if (rec == nullptr)
                             return;
                         QHeaderView* header = view->horizontalHeader();
                         GridNotice notice{GridNoticeCode::ColumnMoved};
                         notice.column = logical;
                         // The target is the column now to the right of the moved one, or -1 if it
                         // became the last. With columns 0 1 2 3, dragging 0 to position 2 gives
                         // the order 1 2 0 3 and a target of 3.
                         notice.target =
                             newVisual + 1 < header->count() ? header->logicalIndex(newVisual + 1) : -1;
                         notice.value = 0;
                         Notify(id, notice);
                     });
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view,
                     [id, view](int logical, int, int size) {
                         // The signal also fires when code sets a width or the last column
                         // stretches with the window. Requiring the mouse over the header leaves
                         // those unreported.
                         if (!view->horizontalHeader()->underMouse())
                             return;
                         GridNotice notice{GridNoticeCode::ColumnResized};
                         notice.column = logical;
                         // Pixels become whole characters, rounded down: 75 pixels at 8 per
                         // character is 9. A very narrow column still reports 1.
                         notice.value = std::max(1, size / CharWidth(*view));
                         Notify(id, notice);
                     });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [id](const QModelIndex& current, const QModelIndex&) {
                         GridRecord* rec = Find(GridHandle{id});
                         // Moves within the same row are not reported. This also keeps
                         // GridSetRowCount quiet when it puts the current cell back after a reset.
                         if (rec == nullptr || !current.isValid() || current.row() == rec->lastRow)
                             return;
                         // Stored before the notice goes out, because the owner may destroy the
                         // grid, and rec with it, while handling it.
                         rec->lastRow = current.row();
                         GridNotice notice{GridNoticeCode::RowEntered, current.row()};
                         Notify(id, notice);
                     });
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, [id](const QModelIndex& index) {
        // A double click without Ctrl is left to the edit trigger set in GridCreate.
        if ((QApplication::keyboardModifiers() & Qt::ControlModifier) == 0)
            return;
        GridNotice notice{GridNoticeCode::RunCell, index.row()};
        notice.column = index.column();
        Notify(id, notice);
    });
}

} // namespace

GridHandle GridCreate(WindowHandle parent, const GridPlacement& placement, std::vector<GridColumn> columns,
                      std::int32_t rows, GridDataProc data, GridNoticeProc notice)
{
    // The client area of a window, or a dialog's control (an area the grid fills).
    QWidget* host = CanvasOf(parent);
    if (host == nullptr)
        host = WidgetOf(parent);
    // A grid without columns is refused, because the model takes its first column for granted when
    // it asks for the row state.
    if (host == nullptr || columns.empty())
        return {};
    const std::uint32_t id = ++NextGrid();
    auto record = std::make_unique<GridRecord>();
    record->placement = placement;
    record->host = host;
    record->notice = std::move(notice);
    record->model = std::make_unique<GridModel>(std::move(columns), std::max(rows, 0), std::move(data));
    auto* view = new GridView(host);
    view->setObjectName(QStringLiteral("grid"));
    record->view = view;
    record->alive = view;
    // The keys of the window or control that the grid fills are the grid's: focus given to the
    // host (activating the window, tabbing to the control) goes on to the grid.
    if (host->focusProxy() == nullptr)
        host->setFocusProxy(view);
    // setItemDelegate does not take ownership; the view as parent is what deletes the delegate.
    record->delegate = new GridDelegate(view);
    view->setItemDelegate(record->delegate);
    view->setStyle(CentredCheckStyle());
    // Qt's own selection is off because the caller keeps the selected rows: header clicks go out
    // as notices, and the row state that the procedure reports comes back as a tinted background.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->setWordWrap(false);
    QHeaderView* vertical = view->verticalHeader();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(view->fontMetrics().height() + 6);
    vertical->setFixedWidth(14);
    vertical->setSectionsClickable(true);
    QHeaderView* horizontal = view->horizontalHeader();
    // Dragging a header changes the visual order only. The column numbers in the model, the
    // notices and GridCellPos stay as they were at creation.
    horizontal->setSectionsMovable(true);
    horizontal->setHighlightSections(false);
    // The row height is set before the model: set afterwards it resizes every row one by one.
    view->setModel(record->model.get());
    const int charWidth = CharWidth(*view);
    const auto& cols = record->model->Columns();
    // A choice cell edits in a list box, whose arrow takes room beside the text.
    const int arrow = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int heading = view->fontMetrics().horizontalAdvance(FromBytes(cols[i].heading)) + 16;
        // Wide enough for the heading or the stated number of characters, whichever is more. With
        // 7-pixel characters, width 10 needs 78, so a heading of 60 + 16 = 76 does not widen it; a
        // choice column adds the arrow to the 78.
        const int text = cols[i].width * charWidth + 8 + (cols[i].type == GridColumnType::Choice ? arrow : 0);
        view->setColumnWidth(static_cast<int>(i), std::max(heading, text));
    }
    // Only the last column can stretch; the flag on an earlier one has no effect here.
    horizontal->setStretchLastSection(!cols.empty() && (cols.back().flags & kGridColumnStretch) != 0);
    // The reference stays good after the move, since only the pointer to the record changes hands.
    // Registration comes before Connect and the follower, whose handlers look the grid up by
    // number.
    GridRecord& ref = *record;
    Grids()[id] = std::move(record);
    Connect(id, ref);
    // A child of the view, so it is deleted along with it and Qt then drops the event filter from
    // the host.
    ref.follower = new HostFollower(view, id);
    host->installEventFilter(ref.follower);
    // The first placement is done by hand, as the host may not be resized for a long time, if at
    // all.
    Place(ref);
    view->show();
    return GridHandle{id};
}

bool GridDestroy(GridHandle grid)
{
    GridRecord* record = Find(grid);
    if (record == nullptr) {
        // Find already erases the record of a deleted view, so this is a no-op for an unknown
        // handle.
        Grids().erase(grid.value);
        return false;
    }
    // The procedure and the notice are silenced first: closing the editor and detaching the model
    // below make Qt call back, and those calls must not reach the owner.
    record->model->Forget();
    record->notice = {};
    record->view->DropEdit(*record->delegate);
    if (record->host)
        record->host->removeEventFilter(record->follower);
    // The model is detached while the view still exists, and is itself freed only when the record
    // is erased, after the view is deleted. Deleting the view takes the delegate, the follower and
    // the corner's watcher with it.
    record->view->setModel(nullptr);
    delete record->view;
    Grids().erase(grid.value);
    return true;
}

void GridSetRowCount(GridHandle grid, std::int32_t rows)
{
    GridRecord* record = Find(grid);
    if (record == nullptr)
        return;
    // Read before the reset, which clears it. Afterwards only its row and column numbers are used,
    // to build a new index.
    const QModelIndex current = record->view->currentIndex();
    // An open edit is discarded, even if the count turns out unchanged. A caller that wants to
    // keep the text calls GridEndEdit first.
    record->view->DropEdit(*record->delegate);
    record->model->SetRows(std::max(rows, 0));
    // A current row past the new end is not restored: going from 10 rows to 5 with row 7 current
    // leaves no current cell.
    if (current.isValid() && current.row() < rows)
        record->view->setCurrentIndex(record->model->index(current.row(), current.column()));
}

std::int32_t GridRowCount(GridHandle grid)
{
    GridRecord* record = Find(grid);
    return record != nullptr ? record->model->Rows() : 0;
}

void GridRepaint(GridHandle grid)
{
    // Repaints the cells but not the headers. Since no values are kept, painting asks the
    // procedure again for the cells in view.
    if (GridRecord* record = Find(grid))
        record->view->viewport()->update();
}

void GridRepaintRows(GridHandle grid, std::int32_t first, std::int32_t last)
{
    GridRecord* record = Find(grid);
    if (record == nullptr)
        return;
    // Accepts the rows in either order and clips them. With 10 rows, 12 and 8 become 8 to 9, while
    // 12 to 15 becomes 12 to 9 and repaints nothing.
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, record->model->Rows() - 1);
    if (first <= last)
        record->model->Repaint(first, last);
}

void GridEndEdit(GridHandle grid)
{
    if (GridRecord* record = Find(grid))
        record->view->EndEdit(*record->delegate);
}

void GridFocus(GridHandle grid)
{
    if (GridRecord* record = Find(grid))
        record->view->setFocus(Qt::OtherFocusReason);
}

std::optional<GridCellPos> GridCurrentCell(GridHandle grid)
{
    GridRecord* record = Find(grid);
    if (record == nullptr)
        return std::nullopt;
    const QModelIndex current = record->view->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return GridCellPos{current.column(), current.row()};
}

void GridSetCurrentCell(GridHandle grid, GridCellPos cell)
{
    GridRecord* record = Find(grid);
    if (record == nullptr)
        return;
    const QModelIndex index = record->model->index(cell.row, cell.column);
    // A row or column out of range gives an invalid index, and the current cell stays where it
    // was.
    if (!index.isValid())
        return;
    record->view->setCurrentIndex(index);
    record->view->scrollTo(index);
}

void GridInsertRow(GridHandle grid, std::int32_t row)
{
    GridRecord* record = Find(grid);
    if (record == nullptr)
        return;
    // Adds to the count but no data: the procedure must already answer for the new row. Growing
    // from 5 rows to 6 makes row 5 valid for the call below. An open edit is dropped on the way.
    GridSetRowCount(grid, record->model->Rows() + 1);
    GridSetCurrentCell(grid, {0, row});
}

bool GridCellText(GridHandle grid, GridCellPos cell, GridCell& out)
{
    GridRecord* record = Find(grid);
    // Cleared before the checks, so a failure found here does not leave the caller with old text.
    out.Clear();
    if (record == nullptr || !record->model->Proc())
        return false;
    const auto& columns = record->model->Columns();
    if (cell.column < 0 || static_cast<std::size_t>(cell.column) >= columns.size())
        return false;
    // Only the column is checked; the row goes to the procedure as given.
    return record->model->Proc()(columns[static_cast<std::size_t>(cell.column)], cell.row, out,
                                 GridOp::DisplayText) &&
           out.kind == CellKind::Text;
}

bool GridSetCellText(GridHandle grid, GridCellPos cell, const GridCell& text)
{
    GridRecord* record = Find(grid);
    if (record == nullptr || !record->model->Proc())
        return false;
    const auto& columns = record->model->Columns();
    if (cell.column < 0 || static_cast<std::size_t>(cell.column) >= columns.size())
        return false;
    // The procedure takes the cell by reference and may change it, so it works on a copy and the
    // caller's text stays as it was.
    GridCell copy = text;
    // The same request as the end of a typed edit, but made directly: the column's editable flag
    // and the Unavailable question play no part.
    const bool done = record->model->Proc()(columns[static_cast<std::size_t>(cell.column)], cell.row, copy,
                                            GridOp::EditEnd);
    if (done)
        GridRepaintRows(grid, cell.row, cell.row);
    return done;
}
