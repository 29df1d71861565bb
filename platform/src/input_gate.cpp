// The input gate of redraw pumps.
#include "input_gate.h"

#include "canvas.h"
#include "registry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <memory>
#include <vector>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

struct KeptEvent
{
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
};

// Holds the open gates as a stack, together with the input they kept. The innermost gate alone
// decides which window takes input; an outer gate's window counts again once the inner gate is
// popped.
class GateFilter : public QObject
{
public:
    std::vector<WindowHandle> allowed; // innermost gate last
    std::vector<KeptEvent> kept;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // The test for an empty stack must come first, because IsAllowed reads allowed.back().
        if (allowed.empty() || !IsUserInput(event->type()) || IsAllowed(receiver))
            return false;
        // Qt still owns the event during this call, so a clone is stored. Returning true then
        // stops the original from reaching the receiver.
        kept.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }

    bool IsAllowed(const QObject* receiver) const
    {
        // When the allowed window has gone, no receiver passes and all user input is kept until
        // the gate closes.
        const WindowEntry* entry = RegistryFind(allowed.back());
        if (entry == nullptr || entry->widget == nullptr)
            return false;
        for (const QObject* object = receiver; object != nullptr; object = object->parent())
            if (object == entry->widget || object == entry->canvas)
                return true;
        return false;
    }
};

GateFilter& Filter()
{
    // Made on first use, and installing it needs an application object; InputGateHolds therefore
    // tests for one before it calls Filter().
    static GateFilter* filter = [] {
        auto* f = new GateFilter;
        QCoreApplication::instance()->installEventFilter(f);
        return f;
    }();
    return *filter;
}

} // namespace

InputGate::InputGate(WindowHandle allowed)
{
    Filter().allowed.push_back(allowed);
}

InputGate::~InputGate()
{
    // This drops the last entry, whichever gate is being destroyed, so gates must close in the
    // reverse order of opening.
    Filter().allowed.pop_back();
    if (Filter().allowed.empty())
        ScheduleDelivery();
}

bool InputGateHolds()
{
    return QCoreApplication::instance() != nullptr && !Filter().allowed.empty();
}

bool InputGateKeeps(const QObject* receiver)
{
    if (!InputGateHolds() || Filter().IsAllowed(receiver))
        return false;
    // A window that holds the allowed one (the dialog of a Cancel button) still takes its input.
    const WindowEntry* entry = RegistryFind(Filter().allowed.back());
    for (const QObject* object = entry != nullptr ? entry->widget.data() : nullptr; object != nullptr;
         object = object->parent())
        if (object == receiver)
            return false;
    return true;
}

void InputGateReplay()
{
    if (QCoreApplication::instance() == nullptr || InputGateHolds() || DcAnyOpen())
        return;
    auto kept = std::move(Filter().kept);
    Filter().kept.clear();
    // A receiver deleted meanwhile has a null QPointer, and its event is freed with the list.
    // Otherwise release() hands the event to Qt's queue. On delivery it passes the filter again,
    // so a gate opened by then keeps it once more.
    for (auto& item : kept)
        if (item.receiver != nullptr)
            QCoreApplication::postEvent(item.receiver, item.event.release());
}
