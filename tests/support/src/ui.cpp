// Test support for windows, widgets, message boxes and program runs.
#include "testsupport/ui.h"

#include "platform/window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

QWidget* TestFindWindow(const QString& objectName)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == objectName)
            return window;
    return nullptr;
}

// The platform keeps back the input of windows other than a redraw's Cancel while the redraw
// pumps events; the kept input is replayed after it.
bool InputGateKeeps(const QObject* receiver);

class TestWhenShown::Watcher : public QObject
{
public:
    Watcher(QString name, std::function<void(QWidget&)> action)
        : name_(std::move(name)), action_(std::move(action))
    {
        qApp->installEventFilter(this);
    }
    ~Watcher() override { qApp->removeEventFilter(this); }

    bool fired = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || fired || pending_ || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || widget->objectName() != name_)
            return false;
        pending_ = true;
        // From the loop, once the show has finished.
        Later(widget);
        return false;
    }

private:
    /// Runs the action from the event loop, as a user acts: not from inside the pump of a redraw
    /// (of the page behind a dialog, say), which keeps input back until the redraw ends, so that
    /// the clicks and keys of the action would reach nothing while it runs.
    void Later(QWidget* widget)
    {
        QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(widget)] {
            if (target && KeepsAll(*target)) {
                Later(target.data());
                return;
            }
            fired = true;
            if (target)
                action_(*target);
        });
    }

    /// True when no part of the window would take input now. A pump that lets through only its
    /// own Cancel button (a progress box's) lets the action reach that button.
    static bool KeepsAll(const QWidget& window)
    {
        if (!InputGateKeeps(&window))
            return false;
        const auto children = window.findChildren<QWidget*>();
        return std::all_of(children.begin(), children.end(),
                           [](const QWidget* child) { return InputGateKeeps(child); });
    }

    QString name_;
    std::function<void(QWidget&)> action_;
    bool pending_ = false;
};

TestWhenShown::TestWhenShown(QString objectName, std::function<void(QWidget&)> action)
    : watcher_(std::make_unique<Watcher>(std::move(objectName), std::move(action)))
{
}

TestWhenShown::~TestWhenShown() = default;

bool TestWhenShown::Fired() const
{
    return watcher_->fired;
}

std::size_t TestDarkPixels(WindowHandle window)
{
    WindowInvalidateAll(window);
    WindowUpdateNow(window);
    const std::vector<std::uint32_t> pixels = WindowImagePixels(window);
    return static_cast<std::size_t>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
    }));
}

QWidget* TestWindowWidget(WindowHandle window)
{
    const QString name = QStringLiteral("window%1").arg(window.value);
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == name)
            return widget;
    return nullptr;
}

QPoint TestWidgetPoint(const QWidget& client, std::int32_t x, std::int32_t y)
{
    return QPoint(x, client.height() - 1 - y);
}

namespace {

/// Scrolls the scroll areas that hold `part` of the widget until it shows, as a user scrolls a
/// dialog that is larger than the screen before clicking in it: a click is delivered by its place
/// in the window, where a part scrolled out of view is not.
void BringIntoView(QWidget& widget, const QRect& part)
{
    for (QWidget* holder = widget.parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(holder);
        if (area == nullptr || area->widget() == nullptr || !area->widget()->isAncestorOf(&widget))
            continue;
        const QPoint centre = widget.mapTo(area->widget(), part.center());
        area->ensureVisible(centre.x(), centre.y(), part.width() / 2 + 1, part.height() / 2 + 1);
    }
}

} // namespace

void TestClick(QWidget& widget)
{
    // A user clicks what is laid out: a widget shown or changed a moment ago has its size once
    // the layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A check box or radio button takes clicks on its indicator and text only, which a layout
    // may leave far from the middle of a wide widget.
    QPoint at = widget.rect().center();
    if (qobject_cast<QCheckBox*>(&widget) != nullptr || qobject_cast<QRadioButton*>(&widget) != nullptr)
        at.setX(std::min(8, widget.width() / 2));
    BringIntoView(widget, QRect(at, QSize(1, 1)));
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, at);
}

void TestPostClick(QWidget& widget)
{
    const QPointF local = QRectF(widget.rect()).center();
    const QPointF global = widget.mapToGlobal(local);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(
            &widget, new QMouseEvent(type, local, global, Qt::LeftButton, held, Qt::NoModifier));
    }
}

QLineEdit* TestFindTextField(QWidget& parent, const QString& objectName)
{
    if (auto* edit = parent.findChild<QLineEdit*>(objectName))
        return edit;
    auto* combo = parent.findChild<QComboBox*>(objectName);
    return combo != nullptr && combo->isEditable() ? combo->lineEdit() : nullptr;
}

void TestType(QLineEdit& edit, const QString& text)
{
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // QTest knows the keys of ASCII only; other Latin-1 letters come as the key of their capital.
    // Beyond Latin-1 no key exists: such a character is committed by the input method, as a
    // keyboard of its script gives it.
    constexpr char16_t kLastKeyed = 0xFF;
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(&edit, c.toLatin1());
        } else if (c.unicode() <= kLastKeyed) {
            const QChar upper = c.toUpper().unicode() <= kLastKeyed ? c.toUpper() : c;
            QTest::sendKeyEvent(QTest::Click, &edit, static_cast<Qt::Key>(upper.unicode()), QString(c),
                                Qt::NoModifier);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(&edit, &commit);
        }
    }
}

void TestTypeNumber(QSpinBox& spin, int value)
{
    spin.setFocus();
    spin.selectAll();
    QTest::keyClicks(&spin, QString::number(value));
    QTest::keyClick(&spin, Qt::Key_Enter);
}

void TestTypeNumber(QDoubleSpinBox& spin, const QString& text)
{
    spin.setFocus();
    spin.selectAll();
    QTest::keyClicks(&spin, text);
    QTest::keyClick(&spin, Qt::Key_Enter);
}

void TestChoose(QComboBox& combo, int row)
{
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(&combo, Qt::Key_Down);
}

bool TestClickCell(QAbstractItemView& view, int row, int column)
{
    const QModelIndex index = view.model() != nullptr ? view.model()->index(row, column) : QModelIndex();
    if (!index.isValid())
        return false;
    // A view added to a shown dialog a moment ago is shown, and laid out, from the event loop.
    QCoreApplication::processEvents();
    view.scrollTo(index);
    const QRect cell = view.visualRect(index);
    if (cell.isEmpty())
        return false;
    BringIntoView(*view.viewport(), cell);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    return true;
}

bool TestEditCell(QAbstractItemView& view, int row, int column, const QString& text)
{
    const QModelIndex index = view.model()->index(row, column);
    // A click on a cell that is selected already starts the view's delayed edit, which refuses F2
    // until the double-click interval has passed: such a cell only takes the focus.
    const QItemSelectionModel* selection = view.selectionModel();
    if (view.currentIndex() == index && selection != nullptr && selection->isSelected(index))
        view.setFocus();
    else if (!TestClickCell(view, row, column))
        return false;
    // The click makes the cell current; a view that had not taken it yet is given it.
    if (view.currentIndex() != index)
        view.setCurrentIndex(index);
    QTest::keyClick(&view, Qt::Key_F2);
    QCoreApplication::processEvents();
    // The editor takes the focus only in an active window, which an off-screen one need not be.
    QLineEdit* editor = nullptr;
    for (QLineEdit* child : view.viewport()->findChildren<QLineEdit*>())
        if (child->isVisible())
            editor = child;
    if (editor == nullptr)
        return false;
    TestType(*editor, text);
    QTest::keyClick(editor, Qt::Key_Enter);
    // The editor hands its text over from the loop, before the user's next step.
    QCoreApplication::processEvents();
    return true;
}

bool TestChooseInCell(QAbstractItemView& view, int row, int column, const QString& text)
{
    if (!TestClickCell(view, row, column))
        return false;
    const QModelIndex index = view.model()->index(row, column);
    if (view.currentIndex() != index)
        view.setCurrentIndex(index);
    QTest::keyClick(&view, Qt::Key_F2);
    QCoreApplication::processEvents();
    QComboBox* editor = nullptr;
    for (QComboBox* child : view.viewport()->findChildren<QComboBox*>())
        if (child->isVisible())
            editor = child;
    const int entry = editor != nullptr ? editor->findText(text) : -1;
    if (entry < 0)
        return false;
    TestChoose(*editor, entry);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor closes from the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

namespace {

/// An item's text as a user reads it: no mnemonic's ampersand, nothing from the shortcut's tab on.
QString PlainItemText(const QAction& action)
{
    QString text = action.text().section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    return text;
}

QAction* FindItem(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions)
        if (!action->isSeparator() && PlainItemText(*action) == text)
            return action;
    return nullptr;
}

} // namespace

bool TestPickMenu(QWidget& window, const QStringList& path)
{
    QMenuBar* bar = window.findChild<QMenuBar*>();
    if (bar == nullptr || path.size() < 2)
        return false;
    QAction* title = FindItem(bar->actions(), path.front());
    if (title == nullptr || title->menu() == nullptr)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    if (!QTest::qWaitForWindowExposed(menu))
        return false;
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* item = FindItem(menu->actions(), path[i]);
        const bool last = i + 1 == path.size();
        if (item == nullptr || !item->isEnabled() || (item->menu() != nullptr) == last) {
            title->menu()->close();
            return false;
        }
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        if (last) {
            // The off-screen platform leaves the closed menu the active window, where a window
            // manager gives the activation back; shortcuts would then reach no window.
            if (QApplication::activeWindow() != &window)
                QApplication::setActiveWindow(&window);
            return true;
        }
        menu = item->menu();
        if (!QTest::qWaitForWindowExposed(menu))
            return false;
    }
    return false;
}

int TestFindRow(const QAbstractItemView& view, const QString& text, int column)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr)
        return -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, column).data().toString().startsWith(text))
            return row;
    return -1;
}

int TestFindColumn(const QAbstractItemView& view, const QString& header, int from)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr)
        return -1;
    for (int column = from; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == header)
            return column;
    return -1;
}

void TestKey(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    widget.setFocus();
    QTest::keyClick(&widget, key, modifiers);
}

// The platform keeps the image of a bitmap; its drawing tests read it the same way.
const QImage* BitmapImage(BitmapHandle bitmap);

QImage TestBitmapImage(BitmapHandle bitmap)
{
    const QImage* image = BitmapImage(bitmap);
    return image != nullptr ? image->copy() : QImage();
}

QImage TestGrab(QWidget& widget)
{
    return widget.grab().toImage();
}

TestMsgBoxScript::TestMsgBoxScript(std::vector<TestExpectedBox> expected) : expected_(std::move(expected))
{
    previous_ = MsgBoxSetResponder([this](const MsgBoxRequest& request) {
        seen_.push_back(request);
        if (next_ >= expected_.size()) {
            ADD_FAILURE() << "unexpected message box: " << request.caption << ": " << request.text;
            return MsgBoxAnswer::Cancel;
        }
        const TestExpectedBox& wanted = expected_[next_++];
        if (request.text.find(wanted.textContains) == std::string::npos) {
            ADD_FAILURE() << "message box '" << request.text << "' where one with '" << wanted.textContains
                          << "' was expected";
            return MsgBoxAnswer::Cancel;
        }
        return wanted.answer;
    });
}

TestMsgBoxScript::~TestMsgBoxScript()
{
    MsgBoxSetResponder(std::move(previous_));
    for (std::size_t i = next_; i < expected_.size(); ++i)
        ADD_FAILURE() << "expected message box with '" << expected_[i].textContains << "' never came";
}

TestProgramRun TestRunProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& extraEnv)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : extraEnv)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(environment);
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    process.start(QString::fromStdString(program), list);
    TestProgramRun run;
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return run;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

TestProgramRun TestRunTavor(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& extraEnv)
{
    std::map<std::string, std::string> environment{{"MEROSYS", TAVOR_TEST_SYSTEM_DIR}};
    for (const auto& [name, value] : extraEnv)
        environment[name] = value;
    return TestRunProgramAt(TAVOR_TEST_PROGRAM, arguments, environment);
}
