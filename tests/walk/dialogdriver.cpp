// The walk's driver of dialogs and popups: whatever shows is given a few random control actions
// and then ended with OK, Cancel or Escape, from a timer, so that it works inside every modal loop.
#include "testsupport/ui.h"
#include "walker.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

/// The object names of the progress windows of long operations (with a bar or without) begin so.
constexpr char kProgressName[] = "Progress";

/// How often the driver looks for something to drive, in milliseconds, and the deepest nesting
/// of driven dialogs (one timer a level).
constexpr int kTickMs = 2;
constexpr int kTimers = 8;
/// How long a progress window left alone runs before the walk ends it, in milliseconds.
constexpr qint64 kPatienceMs = 20000;
/// The least time between two actions on one dialog, in milliseconds.
constexpr qint64 kActionGapMs = 20;
/// The most random control actions a dialog gets before it is ended.
constexpr int kMaxActions = 6;
/// Attempts to end a dialog after which only Cancel and Escape are tried.
constexpr int kPoliteAttempts = 3;
/// A dialog counts as stuck once this many attempts to end it have failed over this long (a
/// long operation stops at its next poll of Cancel, which may take a while).
constexpr int kMaxEndAttempts = 12;
constexpr qint64 kStuckMs = 15000;

/// Texts typed into fields: numbers in and out of range, column names, expressions, quotes,
/// format directives, text outside Windows-1252 and a long one. None holds a path separator, so
/// that a field that takes a file name names one in the walk's directory.
const std::vector<QString>& FieldTexts()
{
    static const std::vector<QString> texts{
        QString(),
        QStringLiteral("0"),
        QStringLiteral("1"),
        QStringLiteral("-1"),
        QStringLiteral("2.5"),
        QStringLiteral("1e308"),
        QStringLiteral("-99999999"),
        QStringLiteral("abc"),
        QStringLiteral("POP"),
        QStringLiteral("UNEMP"),
        QStringLiteral("NAME"),
        QStringLiteral("POP > 100000"),
        QStringLiteral("NAME = \"Ohio\""),
        QStringLiteral("(("),
        QStringLiteral("'"),
        QStringLiteral("\""),
        QStringLiteral("%s%d%n"),
        QString::fromUtf8("\xC3\x84pfel \xE5\x90\x8D"),
        QString(300, QLatin1Char('W')),
        QStringLiteral("*?"),
    };
    return texts;
}

const std::vector<QString>& NumberTexts()
{
    static const std::vector<QString> texts{
        QStringLiteral("0"),   QStringLiteral("1"),     QStringLiteral("-1"),
        QStringLiteral("3"),   QStringLiteral("10"),    QStringLiteral("99999"),
        QStringLiteral("0.5"), QStringLiteral("-2.75"), QStringLiteral("1e9"),
    };
    return texts;
}

/// Keys pressed inside a dialog.
const std::vector<Qt::Key>& DialogKeys()
{
    static const std::vector<Qt::Key> keys{Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_Down, Qt::Key_Up,
                                           Qt::Key_Space, Qt::Key_Delete,  Qt::Key_A,    Qt::Key_Home};
    return keys;
}

QString Plain(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return plain.trimmed();
}

bool IsOwnWidget(const QWidget& dialog, const QWidget& widget)
{
    return widget.window() == &dialog && widget.isVisible() && widget.isEnabled();
}

/// The buttons that end a dialog: by name (OK, Cancel, Close), by text, or by their role in a
/// button box. `accept` chooses OK, else Cancel and Close.
std::vector<QAbstractButton*> EndButtons(QWidget& dialog, bool accept)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!IsOwnWidget(dialog, *button))
            continue;
        const QString name = button->objectName();
        const QString text = Plain(button->text());
        bool ok = name == QLatin1String("OK") || text == QLatin1String("OK");
        bool cancel = name == QLatin1String("Cancel") || name == QLatin1String("Close") ||
                      text == QLatin1String("Cancel") || text == QLatin1String("Close");
        if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()); box != nullptr) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
            ok = ok || role == QDialogButtonBox::AcceptRole;
            cancel = cancel || role == QDialogButtonBox::RejectRole;
        }
        if (accept ? ok : cancel)
            buttons.push_back(button);
    }
    return buttons;
}

bool IsEndButton(QWidget& dialog, QAbstractButton* button)
{
    for (const bool accept : {true, false})
        for (QAbstractButton* end : EndButtons(dialog, accept))
            if (end == button)
                return true;
    return false;
}

/// A widget that belongs to a spin box or combo box is driven through its owner.
bool IsPartOfCompound(const QWidget& widget)
{
    for (const QWidget* parent = widget.parentWidget(); parent != nullptr && !parent->isWindow();
         parent = parent->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(parent) != nullptr ||
            qobject_cast<const QComboBox*>(parent) != nullptr)
            return true;
    return false;
}

QString Describe(const QWidget& widget)
{
    QString name = widget.objectName();
    if (name.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(&widget); button != nullptr)
            name = Plain(button->text());
    return QString::fromLatin1(widget.metaObject()->className()) + QLatin1Char(' ') + name;
}

/// The dialog the driver works on: the innermost modal one, else any shown dialog. A file dialog
/// is left to its responder.
QWidget* TopDialog()
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr)
        return qobject_cast<QFileDialog*>(modal) == nullptr && modal->isVisible() ? modal : nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<QDialog*>(window) != nullptr &&
            qobject_cast<QFileDialog*>(window) == nullptr)
            return window;
    return nullptr;
}

/// Replaces a field's text by typing it, one key event a character, so that characters without
/// a key of their own arrive as a keyboard with them would send them.
void TypeText(QLineEdit& edit, const QString& text)
{
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void PressKey(QWidget& dialog, Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget& target = focus != nullptr && focus->window() == &dialog ? *focus : dialog;
    QTest::keyClick(&target, key);
}

} // namespace

WalkDialogDriver::WalkDialogDriver(std::uint32_t seed, std::ostream& log) : seed_(seed), log_(log)
{
    // Qt fires no timer inside its own slot, and an action runs inside one while the dialog it
    // opens has its loop: one timer a level of nesting keeps the driver ticking there.
    for (int i = 0; i < kTimers; ++i) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(kTickMs);
        connect(timer.get(), &QTimer::timeout, this, [this] { Tick(); });
        timer->start();
        timers_.push_back(std::move(timer));
    }
}

WalkDialogDriver::~WalkDialogDriver() = default;

void WalkDialogDriver::BeginStep(std::uint32_t step)
{
    step_ = step;
    dialogsThisStep_ = 0;
}

bool WalkDialogDriver::AnyOpen()
{
    return QApplication::activePopupWidget() != nullptr || TopDialog() != nullptr;
}

void WalkDialogDriver::Tick()
{
    // A dialog shown again later starts afresh.
    for (auto it = states_.begin(); it != states_.end();) {
        auto* widget = static_cast<QWidget*>(it->first);
        it = !it->second->busy && !widget->isVisible() ? states_.erase(it) : std::next(it);
    }
    if (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr) {
        log_ << "    popup " << Describe(*popup).toStdString() << ": closed\n";
        popup->close();
        return;
    }
    QWidget* dialog = TopDialog();
    if (dialog == nullptr)
        return;
    auto found = states_.find(dialog);
    if (found == states_.end()) {
        auto state = std::make_unique<DialogState>(
            DialogState{WalkRng(seed_, step_, 100 + dialogsThisStep_++), 0, 0, false, false, {}, {}, {}});
        state->actionsLeft = calm_ ? 0 : state->rng.Below(kMaxActions + 1);
        // A progress window ends by itself: the walk either drives it at once or lets it run a while.
        state->leftAlone =
            dialog->objectName().startsWith(QLatin1String(kProgressName)) && (calm_ || state->rng.Chance(50));
        log_ << "    dialog " << Describe(*dialog).toStdString() << " (\""
             << dialog->windowTitle().toStdString() << "\"): "
             << (state->leftAlone ? std::string("left alone")
                                  : std::to_string(state->actionsLeft) + " actions")
             << "\n";
        connect(dialog, &QObject::destroyed, this, [this, dialog] { states_.erase(dialog); });
        state->shown.start();
        found = states_.emplace(dialog, std::move(state)).first;
    }
    // A user lets a long operation run, but not for ever.
    if (found->second->leftAlone && !calm_ && found->second->shown.elapsed() > kPatienceMs) {
        log_ << "    dialog " << Describe(*dialog).toStdString() << ": left alone for " << kPatienceMs
             << " ms, now ended\n";
        found->second->leftAlone = false;
        found->second->actionsLeft = 0;
    }
    // Every timer fires in one pass of the loop: a dialog that was just acted on (ended, say)
    // gets its loop back before the next action.
    if (found->second->busy || found->second->leftAlone ||
        (found->second->sinceAction.isValid() && found->second->sinceAction.elapsed() < kActionGapMs))
        return;
    if (++depth_ == kTimers)
        log_ << "    the driver's timers are all busy: nested dialogs deeper than " << kTimers << " wait\n";
    found->second->busy = true;
    Act(QPointer<QWidget>(dialog));
    --depth_;
}

void WalkDialogDriver::Act(const QPointer<QWidget>& dialog)
{
    QWidget* widget = dialog.data();
    auto found = widget != nullptr ? states_.find(widget) : states_.end();
    if (widget == nullptr || found == states_.end())
        return;
    DialogState& state = *found->second;
    if (!widget->isVisible()) {
        state.busy = false;
        return;
    }
    if (state.actionsLeft > 0) {
        --state.actionsLeft;
        RandomAction(*widget, state.rng);
    } else {
        EndAction(*widget, state);
    }
    log_.flush();
    // The action may have ended and destroyed the dialog, and its state with it.
    if (dialog)
        if (auto again = states_.find(dialog.data()); again != states_.end()) {
            again->second->busy = false;
            again->second->sinceAction.start();
        }
}

namespace {

/// The dialog's own controls that an action can take: buttons other than those that end it,
/// editable fields, spin and combo boxes, views and tab bars.
std::vector<QWidget*> ActionableControls(QWidget& dialog)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!IsOwnWidget(dialog, *widget) || IsPartOfCompound(*widget))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr) {
            if (!IsEndButton(dialog, button))
                controls.push_back(widget);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr) {
            if (!edit->isReadOnly())
                controls.push_back(widget);
        } else if (qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
                   qobject_cast<QComboBox*>(widget) != nullptr ||
                   qobject_cast<QAbstractItemView*>(widget) != nullptr ||
                   qobject_cast<QTabBar*>(widget) != nullptr) {
            controls.push_back(widget);
        }
    }
    return controls;
}

/// Clicks, double-clicks or edits a random cell of the view, logging which.
void ActOnView(std::ostream& log, QAbstractItemView& view, WalkRng& rng)
{
    const QAbstractItemModel* model = view.model();
    const int rows = model != nullptr ? model->rowCount() : 0;
    const int columns = model != nullptr ? model->columnCount() : 0;
    if (rows <= 0 || columns <= 0) {
        log << ": empty\n";
        return;
    }
    const int row = rng.Below(rows);
    const int column = rng.Below(columns);
    const int how = rng.Below(10);
    log << ": cell " << row << "," << column
        << (how < 6   ? " click"
            : how < 8 ? " double click"
                      : " edit")
        << "\n";
    log.flush();
    if (how < 6) {
        TestClickCell(view, row, column);
    } else if (how < 8) {
        view.scrollTo(model->index(row, column));
        const QRect cell = view.visualRect(model->index(row, column));
        if (!cell.isEmpty())
            QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    } else {
        // The cell editor is typed into by the shared helper, which knows keys only.
        TestEditCell(view, row, column, rng.Pick(NumberTexts()));
    }
}

} // namespace

void WalkDialogDriver::RandomAction(QWidget& dialog, WalkRng& rng)
{
    const std::vector<QWidget*> controls = ActionableControls(dialog);
    if (controls.empty() || rng.Chance(10)) {
        const Qt::Key key = rng.Pick(DialogKeys());
        log_ << "      key " << QKeySequence(key).toString().toStdString() << "\n";
        PressKey(dialog, key);
        return;
    }
    QWidget* control = rng.Pick(controls);
    log_ << "      " << Describe(*control).toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control); button != nullptr) {
        log_ << ": click\n";
        log_.flush();
        TestClick(*button);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control); edit != nullptr) {
        const QString text = rng.Pick(FieldTexts());
        const bool enter = rng.Chance(20);
        log_ << ": type \"" << text.left(40).toStdString() << "\"" << (enter ? " Enter" : "") << "\n";
        log_.flush();
        TypeText(*edit, text);
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control); spin != nullptr) {
        const QString text = rng.Pick(NumberTexts());
        log_ << ": type " << text.toStdString() << "\n";
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr) {
        const int row = rng.Below(combo->count());
        log_ << ": row " << row << "\n";
        log_.flush();
        TestChoose(*combo, row);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(control); view != nullptr) {
        ActOnView(log_, *view, rng);
    } else if (auto* tabs = qobject_cast<QTabBar*>(control); tabs != nullptr) {
        const int tab = rng.Below(tabs->count());
        log_ << ": tab " << tab << "\n";
        log_.flush();
        if (tabs->count() > 0)
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
    }
}

void WalkDialogDriver::EndAction(QWidget& dialog, DialogState& state)
{
    if (state.endAttempts++ == 0)
        state.ending.start();
    const std::string name = Describe(dialog).toStdString();
    if (state.endAttempts > kMaxEndAttempts && state.ending.elapsed() > kStuckMs) {
        log_ << "    dialog " << name << ": STUCK, still open after " << state.endAttempts
             << " attempts to end it in " << state.ending.elapsed() << " ms\n";
        stuck_.push_back(name);
        QPointer<QWidget> alive(&dialog);
        if (auto* modal = qobject_cast<QDialog*>(&dialog); modal != nullptr)
            modal->reject();
        if (alive)
            alive->hide();
        return;
    }
    enum class End
    {
        Ok,
        Cancel,
        Escape
    };
    const int roll = state.rng.Below(100);
    End end = calm_ || roll < 45 ? End::Ok : roll < 75 ? End::Cancel : End::Escape;
    if (state.endAttempts > kPoliteAttempts && end == End::Ok)
        end = state.rng.Chance(50) ? End::Cancel : End::Escape;
    if (end != End::Escape) {
        const std::vector<QAbstractButton*> buttons = EndButtons(dialog, end == End::Ok);
        if (!buttons.empty()) {
            QAbstractButton* button = state.rng.Pick(buttons);
            log_ << "    dialog " << name << ": " << Describe(*button).toStdString() << "\n";
            log_.flush();
            TestClick(*button);
            return;
        }
    }
    log_ << "    dialog " << name << ": Escape\n";
    log_.flush();
    PressKey(dialog, Qt::Key_Escape);
}
