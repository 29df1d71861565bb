// Menus over QMenuBar and QMenu, built from the compiled menu resources.
#include "platform/menu.h"

#include "platform/text.h"
#include "registry.h"
#include "resource_table.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

// Gives null for an unknown handle and for a handle of another window kind, so the functions that
// start here can be handed any handle and simply report failure.
QWidget* MenuWidget(MenuHandle menu)
{
    const WindowEntry* entry = RegistryFind(menu);
    if (entry == nullptr || (entry->kind != WindowKind::MenuBar && entry->kind != WindowKind::Popup))
        return nullptr;
    return entry->widget;
}

/// The window whose menu bar holds the menu.
WindowHandle HolderOf(MenuHandle menu)
{
    // Climbs from popup to popup until it meets the menu bar. A chain that ends without a bar, or
    // runs into another kind of window, gives an empty handle, which callers must test.
    for (const WindowEntry* entry = RegistryFind(menu); entry != nullptr;
         entry = RegistryFind(entry->parent)) {
        if (entry->kind == WindowKind::MenuBar)
            return entry->menuOwner;
        if (entry->kind != WindowKind::Popup)
            return {};
    }
    return {};
}

/// The tip an item was given (QAction's own tip falls back to the item's text).
constexpr char kTipProperty[] = "tavorTip";

// Converts the encoding and nothing else: the ampersand of a mnemonic and the tab before a
// shortcut stay in the label.
QString LabelOf(const std::string& text)
{
    return QString::fromStdString(TextToUtf8(text));
}

// Takes the shortcut from the part of the label after the first tab. For "Save\tCtrl+S" the tab is
// at index 4, so "Ctrl+S" is parsed. PortableText reads key names the same way whatever the user's
// language. A label without a tab leaves the action without a shortcut.
void ApplyShortcut(QAction* action)
{
    const QString text = action->text();
    const qsizetype tab = text.indexOf('\t');
    if (tab >= 0)
        action->setShortcut(QKeySequence::fromString(text.mid(tab + 1), QKeySequence::PortableText));
}

MenuHandle MakePopup(MenuHandle parent, const QString& title);

/// Before Qt matches a key against the items' shortcuts, tells each popup that has an item with
/// that shortcut, so that the program brings the item's enabled state up to date: a menu item's
/// state is otherwise refreshed only as its menu opens, and a shortcut would act on a stale one.
class ShortcutRefresher final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            // The override travels up from the focus widget: one refresh for each key press.
            const auto* key = static_cast<QKeyEvent*>(event);
            // The time stamp alone would not do, since two different keys may carry the same one;
            // the pair tells a new key press from the same override seen again at a parent widget.
            const auto stamp = std::make_pair(key->timestamp(), key->keyCombination().toCombined());
            if (stamp != last_) {
                last_ = stamp;
                RefreshFor(QKeySequence(key->keyCombination()));
            }
        }
        // The base filter returns false, so the key goes on to Qt's shortcut matching, by then
        // against the refreshed states.
        return QObject::eventFilter(watched, event);
    }

private:
    std::pair<quint64, int> last_{0, 0};

    static void RefreshFor(const QKeySequence& key)
    {
        // Menus are found among the top-level widgets because a QMenu is a popup window of its
        // own, even when it hangs below another menu.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (menu == nullptr)
                continue;
            const auto actions = menu->actions();
            if (std::none_of(actions.begin(), actions.end(),
                             [&key](const QAction* action) { return action->shortcut() == key; }))
                continue;
            // A QMenu that is not in the registry has no handle to send to and is passed over.
            if (const WindowHandle popup = RegistryFindWidget(menu))
                EventSend(popup, FrameworkEvent::Activate, kMenuActivateForShortcut);
        }
    }
};

void WatchShortcuts()
{
    // The filter is a child of the application and is deleted with it. The QPointer then turns
    // null, so a later call installs a new filter instead of using a dangling one. Without an
    // application nothing is made, and the next popup tries again.
    static QPointer<ShortcutRefresher> refresher;
    if (refresher == nullptr && qApp != nullptr) {
        refresher = new ShortcutRefresher(qApp);
        qApp->installEventFilter(refresher);
    }
}

/// Makes the action of an item in `container`, before `before` (null: at the end).
QAction* MakeItem(MenuHandle owner, QWidget* container, QAction* before, const MenuItemRecord& item)
{
    QAction* action = nullptr;
    if (HasFlag(item.flags, MenuItemFlag::Separator)) {
        action = new QAction(container);
        action->setSeparator(true);
    } else if (HasFlag(item.flags, MenuItemFlag::Submenu)) {
        // The new popup is registered under the owner, and the item is the popup's own menuAction.
        // That action belongs to the QMenu, not to the container, which is why MenuDeleteItem does
        // not delete it separately.
        const MenuHandle popup = MakePopup(owner, LabelOf(item.text));
        action = static_cast<QMenu*>(MenuWidget(popup))->menuAction();
    } else {
        action = new QAction(LabelOf(item.text), container);
        // The command travels in the action's data; RecordOf and MenuFindCommand read it back from
        // there.
        action->setData(static_cast<int>(item.command));
        ApplyShortcut(action);
        // Made checkable before it is checked, since Qt ignores setChecked on an action that is
        // not checkable. MenuCheckItem keeps the same order.
        action->setCheckable(HasFlag(item.flags, MenuItemFlag::Checked));
        action->setChecked(HasFlag(item.flags, MenuItemFlag::Checked));
        const std::uint16_t command = item.command;
        // Captures the handle rather than a pointer, and looks up the holder only when the item is
        // triggered. A bar can thus be built first and given to a frame later through
        // WindowSetMenu. Until then the holder is empty and the command goes nowhere.
        QObject::connect(action, &QAction::triggered, [owner, command] {
            const WindowHandle holder = HolderOf(owner);
            if (holder)
                EventSend(holder, FrameworkEvent::MenuCommand, command);
        });
    }
    action->setEnabled(!HasFlag(item.flags, MenuItemFlag::Disabled));
    // With a null `before`, Qt appends the action at the end.
    container->insertAction(before, action);
    return action;
}

// Registers the popup, creates its QMenu and enters the handle in the parent's list, through which
// MenuDestroy later reaches it. The parent must be a registered menu, as its entry is used without
// a test. The QMenu gets no parent widget, so MenuDestroy has to delete it.
MenuHandle MakePopup(MenuHandle parent, const QString& title)
{
    WatchShortcuts();
    WindowEntry& entry = RegistryAdd(WindowKind::Popup, parent);
    auto* menu = new QMenu(title);
    menu->setToolTipsVisible(true); // a disabled item's tip says why it cannot run
    entry.widget = menu;
    const MenuHandle handle = entry.handle;
    // Tells the program that the menu opens (1) or closes (0). The 1 is also what makes
    // MenuDefaultHandling fill a window list.
    QObject::connect(menu, &QMenu::aboutToShow, [handle] { EventSend(handle, FrameworkEvent::Activate, 1); });
    QObject::connect(menu, &QMenu::aboutToHide, [handle] { EventSend(handle, FrameworkEvent::Activate, 0); });
    RegistryFind(parent)->menus.push_back(handle);
    return handle;
}

// An index outside the list gives null. MenuInsertItem relies on this to append, while the other
// callers take it as "no such item".
QAction* ActionAt(QWidget* menu, int index)
{
    const auto actions = menu->actions();
    return index >= 0 && index < actions.size() ? actions[index] : nullptr;
}

// The reverse of MakeItem. A separator yields its flag alone, and a submenu yields the popup's
// handle in place of a command, so a reader must look at the flags first.
MenuItemRecord RecordOf(const QAction* action)
{
    MenuItemRecord record;
    if (action->isSeparator()) {
        record.flags = MenuItemFlag::Separator;
        return record;
    }
    record.text = TextFromUtf8(action->text().toStdString());
    if (action->menu() != nullptr) {
        record.flags = MenuItemFlag::Submenu;
        record.submenu = RegistryFindWidget(action->menu());
    } else {
        record.command = static_cast<std::uint16_t>(action->data().toInt());
        if (action->isChecked())
            record.flags = record.flags | MenuItemFlag::Checked;
    }
    if (!action->isEnabled())
        record.flags = record.flags | MenuItemFlag::Disabled;
    return record;
}

// Finds the item by its command in the menu or any popup below it. The result is a plain pointer,
// good only until the item is deleted, so callers use it at once.
QAction* FindAction(MenuHandle menu, std::uint16_t command)
{
    const MenuItemRef ref = MenuFindCommand(menu, command);
    return ref ? ActionAt(MenuWidget(ref.menu), ref.index) : nullptr;
}

/// Marks the popup that lists the frame's windows, and the items it lists them with.
constexpr char kWindowListProperty[] = "tavorWindowList";
constexpr char kWindowItemProperty[] = "tavorWindowItem";
// The first nine windows get their digit as a mnemonic; from the tenth on, the number has two
// digits and one key could not select it.
constexpr int kWindowListMnemonics = 9;

/// Restores a minimised window and makes it the active one, through its events.
void ActivateListedWindow(WindowHandle window)
{
    // The cast gives null when there is no widget or it is not an MDI child window; the item then
    // does nothing.
    const auto* sub = qobject_cast<const QMdiSubWindow*>(WidgetOf(window));
    if (sub == nullptr)
        return;
    // Restoring comes first, so that the window is already back at its normal size when it becomes
    // active.
    if (sub->isMinimized())
        EventSend(window, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(SizeKind::Restored));
    EventSend(window, FrameworkEvent::Activate, 1);
}

/// Replaces the window list's items with the frame's shown child windows as they are now.
void FillWindowList(MenuHandle popup, QMenu& menu)
{
    // actions() returns a copy of the list, so removing actions inside the loop does not disturb
    // it. Only marked items go; those loaded from the resource stay in front of the new ones.
    for (QAction* action : menu.actions())
        if (action->property(kWindowItemProperty).toBool()) {
            menu.removeAction(action);
            action->deleteLater(); // the list may be refilled from one of its own items' commands
        }
    const WindowEntry* frame = RegistryFind(HolderOf(popup));
    QMdiArea* area = frame != nullptr ? MdiAreaOf(*frame) : nullptr;
    if (area == nullptr)
        return;
    const QMdiSubWindow* active = area->activeSubWindow();
    int listed = 0;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        const WindowHandle window = RegistryFindWidget(sub);
        // Hidden child windows and those without a registry handle are left out and use up no
        // number.
        if (!window || !sub->isVisible())
            continue;
        // The separator is added with the first listed window, so a frame without shown children
        // gets no dangling line. It carries the mark too and is replaced with the rest at the next
        // refill.
        if (listed == 0) {
            auto* separator = new QAction(&menu);
            separator->setSeparator(true);
            separator->setProperty(kWindowItemProperty, true);
            menu.addAction(separator);
        }
        ++listed;
        QString title = sub->windowTitle();
        // A single ampersand would be taken as a mnemonic: the title "A&B" becomes "A&&B" and is
        // shown as "A&B".
        title.replace('&', "&&");
        // The title is filled in last, so that a "%1" within it is not mistaken for a place to
        // fill.
        const QString label = listed <= kWindowListMnemonics ? QString("&%1 %2").arg(listed).arg(title)
                                                             : QString("%1 %2").arg(listed).arg(title);
        auto* action = new QAction(label, &menu);
        action->setProperty(kWindowItemProperty, true);
        // Numbers run on from kMenuWindowListFirst: the first window has that value, the third has
        // it plus 2.
        action->setData(static_cast<int>(kMenuWindowListFirst + listed - 1));
        action->setCheckable(sub == active);
        action->setChecked(sub == active);
        // Activates the window directly by its handle; unlike the items of MakeItem, it sends no
        // MenuCommand to the frame.
        QObject::connect(action, &QAction::triggered, [window] { ActivateListedWindow(window); });
        menu.addAction(action);
    }
}

} // namespace

// Builds a whole menu tree from the flat item table and returns the bar, which no window holds
// yet. An unknown number, or a missing application object, gives an empty handle. When two tables
// share a number, the later one is used.
MenuHandle MenuLoad(MenuId id)
{
    const MenuSource* source = nullptr;
    for (const MenuSource& menu : ResourceMenuTable())
        if (menu.number == id.value)
            source = &menu;
    if (source == nullptr || QCoreApplication::instance() == nullptr)
        return {};
    WindowEntry& bar = RegistryAdd(WindowKind::MenuBar, {});
    bar.widget = new QMenuBar;
    // The stack of menus being filled, the bar at the bottom. A Popup item pushes, an End item
    // pops: for Popup, Item, End it goes from [bar] to [bar, popup] and back to [bar]. The table
    // must pair them, since open.back() needs at least the bar.
    std::vector<MenuHandle> open{bar.handle};
    for (const MenuItemSource& item : source->items) {
        MenuItemRecord record;
        record.command = item.command;
        record.text = item.text;
        if (item.disabled)
            record.flags = record.flags | MenuItemFlag::Disabled;
        if (item.checked)
            record.flags = record.flags | MenuItemFlag::Checked;
        switch (item.kind) {
        case MenuItemSource::Kind::Popup: {
            record.flags = record.flags | MenuItemFlag::Submenu;
            QWidget* container = MenuWidget(open.back());
            QAction* action = MakeItem(open.back(), container, nullptr, record);
            // Pushed only after the item was made in the enclosing menu; the items that follow go
            // into the new popup.
            open.push_back(RegistryFindWidget(action->menu()));
            break;
        }
        case MenuItemSource::Kind::End:
            open.pop_back();
            break;
        case MenuItemSource::Kind::Separator:
            // Assigned rather than added, so a separator drops any disabled or checked mark.
            record.flags = MenuItemFlag::Separator;
            MakeItem(open.back(), MenuWidget(open.back()), nullptr, record);
            break;
        case MenuItemSource::Kind::Item:
            MakeItem(open.back(), MenuWidget(open.back()), nullptr, record);
            break;
        }
    }
    return open.front();
}

// Destroys the popups below first, then tells the menu itself, takes it out of its parent's list,
// and finally removes its entry. A handle of any other window kind is left alone.
void MenuDestroy(MenuHandle menu)
{
    WindowEntry* entry = RegistryFind(menu);
    if (entry == nullptr || (entry->kind != WindowKind::MenuBar && entry->kind != WindowKind::Popup))
        return;
    // Iterates over a copy, because each nested call erases its popup from entry->menus.
    for (const MenuHandle popup : std::vector<MenuHandle>(entry->menus))
        MenuDestroy(popup);
    // Looked up afresh, since destroying the popups has changed the registry in the meantime.
    entry = RegistryFind(menu);
    EventSend(menu, FrameworkEvent::Destroy);
    for (auto& filter : entry->filters)
        filter->alive = false;
    if (WindowEntry* parent = RegistryFind(entry->parent))
        std::erase(parent->menus, menu);
    // Deleted later, because the call may come from a signal of this very menu.
    if (QWidget* widget = entry->widget.data())
        widget->deleteLater();
    RegistryRemove(menu);
}

// Only a frame can take a menu, and only a menu bar can be given; this also makes the casts to
// QMainWindow and QMenuBar below valid. The menus the frame had are destroyed, so their handles
// are dead afterwards.
bool WindowSetMenu(WindowHandle window, MenuHandle menu)
{
    WindowEntry* entry = RegistryFind(window);
    WindowEntry* bar = RegistryFind(menu);
    if (entry == nullptr || bar == nullptr || bar->kind != WindowKind::MenuBar ||
        entry->kind != WindowKind::Frame)
        return false;
    for (const MenuHandle old : std::vector<MenuHandle>(entry->menus))
        MenuDestroy(old);
    // The parent link lets MenuDestroy clear the frame's list; menuOwner is what HolderOf returns
    // for commands.
    bar->parent = window;
    bar->menuOwner = window;
    entry->menus.push_back(menu);
    static_cast<QMainWindow*>(entry->widget.data())->setMenuBar(static_cast<QMenuBar*>(bar->widget.data()));
    return true;
}

MenuHandle WindowGetMenu(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr)
        return {};
    for (const MenuHandle menu : entry->menus)
        if (WindowKindOf(menu) == WindowKind::MenuBar)
            return menu;
    return {};
}

// Searches depth first and returns the first match, together with the popup that directly holds
// it. The index counts separators as well and is valid until items are inserted or removed.
MenuItemRef MenuFindCommand(MenuHandle menu, std::uint16_t command)
{
    QWidget* widget = MenuWidget(menu);
    // Command 0 is refused, because the data of an action that was given no command also reads as
    // 0.
    if (widget == nullptr || command == 0)
        return {};
    const auto actions = widget->actions();
    for (int i = 0; i < actions.size(); ++i) {
        const QAction* action = actions[i];
        if (action->menu() != nullptr) {
            if (const MenuItemRef inner = MenuFindCommand(RegistryFindWidget(action->menu()), command))
                return inner;
        } else if (!action->isSeparator() && action->data().toInt() == command) {
            return {menu, i};
        }
    }
    return {};
}

int MenuItemCount(MenuHandle menu)
{
    QWidget* widget = MenuWidget(menu);
    return widget != nullptr ? static_cast<int>(widget->actions().size()) : 0;
}

std::optional<MenuItemRecord> MenuGetItem(MenuHandle menu, int index)
{
    QWidget* widget = MenuWidget(menu);
    const QAction* action = widget != nullptr ? ActionAt(widget, index) : nullptr;
    if (action == nullptr)
        return std::nullopt;
    return RecordOf(action);
}

// Inserts in front of the item now at the index. Any index outside the list appends: in a menu of
// three items, 1 puts the new one second, while 3 or -1 puts it last.
bool MenuInsertItem(MenuHandle menu, int index, const MenuItemRecord& item)
{
    QWidget* widget = MenuWidget(menu);
    if (widget == nullptr)
        return false;
    MakeItem(menu, widget, ActionAt(widget, index), item);
    return true;
}

bool MenuDeleteItem(MenuHandle menu, int index)
{
    QWidget* widget = MenuWidget(menu);
    QAction* action = widget != nullptr ? ActionAt(widget, index) : nullptr;
    if (action == nullptr)
        return false;
    if (action->menu() != nullptr) {
        // Destroying the popup also disposes of this action, but only later. Removing it from the
        // widget now makes the indexes and the item count right at once.
        MenuDestroy(RegistryFindWidget(action->menu()));
        widget->removeAction(action);
    } else {
        // Later: the item may be deleting itself from the command it triggered.
        widget->removeAction(action);
        action->deleteLater();
    }
    return true;
}

bool MenuEnableItem(MenuHandle menu, std::uint16_t command, bool enabled)
{
    QAction* action = FindAction(menu, command);
    if (action == nullptr)
        return false;
    action->setEnabled(enabled);
    return true;
}

bool MenuCheckItem(MenuHandle menu, std::uint16_t command, bool checked)
{
    QAction* action = FindAction(menu, command);
    if (action == nullptr)
        return false;
    // An item shows a mark only while it is checked, as menus on every desktop do.
    action->setCheckable(checked);
    action->setChecked(checked);
    return true;
}

bool MenuSetItemText(MenuHandle menu, std::uint16_t command, const std::string& text)
{
    QAction* action = FindAction(menu, command);
    if (action == nullptr)
        return false;
    action->setText(LabelOf(text));
    return true;
}

bool MenuSetItemTip(MenuHandle menu, std::uint16_t command, const std::string& tip)
{
    QAction* action = FindAction(menu, command);
    if (action == nullptr)
        return false;
    // An empty tip leaves the action none of its own, so that the menu shows nothing.
    action->setToolTip(QString::fromStdString(TextToUtf8(tip)));
    action->setProperty(kTipProperty, QString::fromStdString(TextToUtf8(tip)));
    return true;
}

// Reads the stored property, which is empty for an item that was given no tip.
std::string MenuGetItemTip(MenuHandle menu, std::uint16_t command)
{
    const QAction* action = FindAction(menu, command);
    return action != nullptr ? TextFromUtf8(action->property(kTipProperty).toString().toStdString())
                             : std::string();
}

std::string MenuGetItemText(MenuHandle menu, std::uint16_t command)
{
    const QAction* action = FindAction(menu, command);
    return action != nullptr ? TextFromUtf8(action->text().toStdString()) : std::string();
}

bool MenuIsItemEnabled(MenuHandle menu, std::uint16_t command)
{
    const QAction* action = FindAction(menu, command);
    return action != nullptr && action->isEnabled();
}

bool MenuIsItemChecked(MenuHandle menu, std::uint16_t command)
{
    const QAction* action = FindAction(menu, command);
    return action != nullptr && action->isChecked();
}

// Acts as if the user picked the item: trigger() runs the command before it returns, and a
// disabled item is refused. The action is not touched afterwards, as the command may have deleted
// it.
bool MenuChoose(MenuHandle menu, std::uint16_t command)
{
    QAction* action = FindAction(menu, command);
    if (action == nullptr || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// Only marks the popup; the items are made anew at every opening, so the list needs no upkeep as
// windows come and go.
bool MenuSetWindowList(MenuHandle popup)
{
    const WindowEntry* entry = RegistryFind(popup);
    if (entry == nullptr || entry->kind != WindowKind::Popup || entry->widget == nullptr)
        return false;
    entry->widget->setProperty(kWindowListProperty, true);
    return true;
}

// Serves three events of a menu: filling a window list as it opens, the item count, and an item's
// record.
void MenuDefaultHandling(WindowEntry& entry, EventRecord& event)
{
    if (event.code == EventCode(FrameworkEvent::Activate) && event.p1 == 1 && entry.widget != nullptr &&
        entry.widget->property(kWindowListProperty).toBool()) {
        if (auto* menu = qobject_cast<QMenu*>(entry.widget.data()))
            FillWindowList(entry.handle, *menu);
    } else if (event.code == EventCode(FrameworkEvent::MenuItemCount)) {
        event.answer = MenuItemCount(entry.handle);
    } else if (event.code == EventCode(FrameworkEvent::MenuItemRecord)) {
        auto* record = EventPointer<MenuItemRecord>(event.p2);
        // The caller passes the index in p1 and the place for the record in p2. A null place or a
        // bad index leaves both the record and the answer as they were, so 1 means the record was
        // written.
        const auto item = MenuGetItem(entry.handle, static_cast<int>(event.p1));
        if (record != nullptr && item) {
            *record = *item;
            event.answer = 1;
        }
    }
}
