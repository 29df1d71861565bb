// The help key: F1 shows the topic of the innermost window around the keyboard focus that has
// one. See platform/help.h.
//
// One application filter serves every window, in place of a shortcut on each: child windows lie
// in the frame's own top-level window, where a shortcut of each and the frame's Help Contents item
// would all match F1 at once, and Qt then runs none of them. The filter takes the key before the
// shortcuts are matched only when a window around the focus has a topic; otherwise F1 goes on to
// the shortcuts (the frame's Help Contents).
//
// Invariants: the search goes from the widget that has the keyboard focus outwards and stops at
// its top-level window (a dialog's topic never comes from the window that owns the dialog); a
// focus outside the frame's child windows stands for the active child window; the filter is
// installed once, by the first window given a topic.
#include "platform/help.h"
#include "registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWindow>
#include <utility>

namespace {

constexpr const char* kTopicProperty = "tavorHelpTopic";

bool IsHelpKey(const QEvent& event)
{
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_F1 && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

/// The topic of the innermost widget from `widget` out to its top-level window that has one.
QString TopicAround(const QWidget* widget)
{
    for (; widget != nullptr; widget = widget->parentWidget()) {
        QString topic = widget->property(kTopicProperty).toString();
        if (!topic.isEmpty())
            return topic;
        if (widget->isWindow())
            break;
    }
    return {};
}

bool InChildWindow(const QWidget* widget)
{
    for (; widget != nullptr && !widget->isWindow(); widget = widget->parentWidget())
        if (qobject_cast<const QMdiSubWindow*>(widget) != nullptr)
            return true;
    return false;
}

/// The widget that a key event sent to `target` comes from: the target itself, or for a window
/// without a focus widget the top-level widget of that window.
QWidget* KeySource(QObject* target)
{
    if (auto* widget = qobject_cast<QWidget*>(target))
        return widget;
    if (auto* window = qobject_cast<QWindow*>(target))
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return top;
    return nullptr;
}

/// The topic of the focus: that of the windows around it, else, when the focus is on none of the
/// frame's child windows (on a bar, or nowhere), that of the frame's active child window, which
/// is the window the user sees as focused.
QString TopicOfFocus(const QWidget* focus)
{
    if (focus == nullptr)
        return {};
    QString topic = TopicAround(focus);
    if (!topic.isEmpty() || InChildWindow(focus))
        return topic;
    if (const auto* area = focus->window()->findChild<QMdiArea*>())
        if (const QMdiSubWindow* active = area->activeSubWindow())
            topic = TopicAround(active);
    return topic;
}

class HelpKeyFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && IsHelpKey(*event)) {
            // Asked of the focus widget before the shortcuts; taking it here makes the key come
            // to that widget as a key press.
            pending_ = TopicOfFocus(KeySource(watched));
            if (pending_.isEmpty())
                return false;
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && IsHelpKey(*event) && !pending_.isEmpty()) {
            const QString topic = std::exchange(pending_, QString());
            HelpShowTopic(topic.toStdString());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString pending_; // the topic that the coming key press shows
};

void WatchHelpKey()
{
    static QPointer<HelpKeyFilter> filter;
    if (filter == nullptr && qApp != nullptr) {
        filter = new HelpKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace

void HelpSetWindowTopic(WindowHandle window, const std::string& name)
{
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr)
        return;
    widget->setProperty(kTopicProperty, QString::fromStdString(name));
    if (!name.empty())
        WatchHelpKey();
}

std::string HelpWindowTopic(WindowHandle window)
{
    const QWidget* widget = WidgetOf(window);
    return widget == nullptr ? std::string() : widget->property(kTopicProperty).toString().toStdString();
}
