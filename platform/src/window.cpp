// The window registry and the operations on windows.
#include "platform/window.h"

#include "canvas.h"
#include "cursor_internal.h"
#include "msgbox_internal.h"
#include "platform/menu.h"
#include "platform/text.h"
#include "registry.h"
#include "resource_internal.h"
#include "sessionend.h"

#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Stands in when the placement's rectangle is empty, for windows of the document area and for
// plain children alike.
constexpr QSize kDefaultChildSize(480, 320);
constexpr QSize kDefaultFrameSize(1024, 720);

// The one store of window state. Each entry sits behind a unique_ptr, so a pointer or reference to
// it stays valid while other windows are added and ends only when its own window is removed. The
// order list keeps the handles as they were created, and frame names the single frame window, or
// is empty when there is none.
struct Registry
{
    std::unordered_map<std::uint32_t, std::unique_ptr<WindowEntry>> entries;
    std::vector<WindowHandle> order;
    std::uint32_t last = 0;
    WindowHandle frame;
};

Registry& Reg()
{
    static Registry registry;
    return registry;
}

// The widget that holds the content: the canvas when the entry has one, else the outer widget. For
// a bar the two differ, the outer one being the dock. The result can be null, so callers check it.
QWidget* ClientWidget(const WindowEntry& entry)
{
    return entry.canvas ? static_cast<QWidget*>(entry.canvas) : entry.widget.data();
}

// The right and bottom edges of a ScreenRect lie just outside it: left 10 and right 110 give a
// width of 100, where QRect::right() would then say 109.
QRect ToQRect(const ScreenRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Red is in the lowest byte and blue in the third, so 0x0000FF is pure red and 0xFF0000 pure blue.
QColor BgrToQColor(std::uint32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

/// The child window of the document area that was active last, whether the program is
/// activating one through an Activate event (which its filters see already), and the stacking
/// order of the area's windows as they were raised, bottom first.
struct MdiActivation
{
    QPointer<QMdiSubWindow> last;
    WindowHandle byEvent;
    std::vector<QPointer<QMdiSubWindow>> stacking;
};

MdiActivation& Mdi()
{
    static MdiActivation activation;
    return activation;
}

/// Notes that a window of the document area now stands above the others.
void NoteRaised(QMdiSubWindow* sub)
{
    auto& stacking = Mdi().stacking;
    // Removing the window's old place first keeps it in the list once. Pointers to sub-windows
    // that Qt has deleted have turned null and go at the same time.
    std::erase_if(stacking, [sub](const QPointer<QMdiSubWindow>& w) { return w.isNull() || w == sub; });
    stacking.emplace_back(sub);
}

/// Takes the area's present order as the order the windows were raised in.
void NoteStacking(QMdiArea& area)
{
    auto& stacking = Mdi().stacking;
    stacking.clear();
    for (QMdiSubWindow* window : area.subWindowList(QMdiArea::StackingOrder))
        stacking.emplace_back(window);
}

/// True when the keyboard focus of the widget's top-level window lies in the widget.
bool FocusWithin(const QWidget& widget)
{
    // The top-level window remembers its focus widget while it is inactive, so the answer does not
    // depend on which window of the desktop is active.
    const QWidget* focus = widget.window()->focusWidget();
    return focus != nullptr && (focus == &widget || widget.isAncestorOf(focus));
}

/// Raises the window that became active above the others and leaves the others in the order they
/// were raised in. QMdiArea, when another window is activated, also puts the one active before back
/// above every window raised since (a record's info window would go behind the page).
void KeepStacking(QMdiSubWindow* sub)
{
    QMdiArea* area = sub->mdiArea();
    if (area == nullptr)
        return;
    const QList<QMdiSubWindow*> present = area->subWindowList(QMdiArea::StackingOrder);
    auto& stacking = Mdi().stacking;
    std::erase_if(stacking,
                  [&](const QPointer<QMdiSubWindow>& w) { return w.isNull() || !present.contains(w); });
    // Sub-windows that were not recorded yet join on top of the recorded ones, in the area's own
    // order, so that the wanted list names every window present.
    for (QMdiSubWindow* window : present)
        if (std::find(stacking.begin(), stacking.end(), window) == stacking.end())
            stacking.emplace_back(window);
    NoteRaised(sub);
    QList<QMdiSubWindow*> wanted;
    for (const QPointer<QMdiSubWindow>& window : stacking)
        wanted.append(window.data());
    // Raising from the bottom up rebuilds the whole order. With A, B, C recorded and A made
    // active, the wanted order is B, C, A. When the area already shows that order, nothing is
    // raised.
    if (wanted != present)
        for (QMdiSubWindow* window : wanted)
            window->raise();
}

/// Tells the child windows of the document area when the active one changes: the one left gets
/// Activate 0 with the one that takes over (none when the frame itself lost the activation), the
/// new one Activate 1 with the one left.
void SubWindowActivated(QMdiSubWindow* sub)
{
    // A signal that repeats the window already recorded ends here, so the windows get one pair of
    // Activate events for each change.
    MdiActivation& a = Mdi();
    if (sub == a.last.data())
        return;
    if (sub != nullptr)
        KeepStacking(sub);
    // Both handles are looked up before any event goes out, because a filter may destroy either
    // window while it handles the first event.
    const WindowHandle old = a.last ? RegistryFindWidget(a.last.data()) : WindowHandle{};
    const WindowHandle fresh = sub != nullptr ? RegistryFindWidget(sub) : WindowHandle{};
    // The record is updated before the events are sent, so that a filter that activates another
    // window starts from the new state and not from the old one.
    a.last = sub;
    // A window in the middle of its destruction is not told that it lost the activation.
    if (old)
        if (const WindowEntry* entry = RegistryFind(old); entry != nullptr && !entry->destroying)
            EventSend(old, FrameworkEvent::Activate, 0, static_cast<std::intptr_t>(fresh.value));
    // When DefaultHandling is carrying out an Activate event for this very window, its filters
    // have had that event already, and a second one is left out.
    if (fresh && fresh != a.byEvent)
        EventSend(fresh, FrameworkEvent::Activate, 1, static_cast<std::intptr_t>(old.value));
}

bool MakeFrame(WindowEntry& entry, const WindowPlacement& placement)
{
    // The run ends when the frame is destroyed, after its close question, and in no other way. Qt's
    // own rule would end it when a dialog, a message box or the help viewer closes while no
    // top-level window is shown (the frame hidden), skipping the question and losing the work.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto* frame = new FrameWidget(entry.handle);
    // Tips of the bars' buttons and the windows inside show on a hover also while another window
    // of the program is active, the help beside the frame for one: by Qt's rule they would not.
    frame->setAttribute(Qt::WA_AlwaysShowToolTips);
    auto* area = new QMdiArea(frame);
    // The area is also the context of the connection, so the connection ends with the area.
    QObject::connect(area, &QMdiArea::subWindowActivated, area, SubWindowActivated);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    frame->setCentralWidget(area);
    const QRect rect = ToQRect(placement.rect);
    if (rect.isEmpty())
        frame->resize(kDefaultFrameSize);
    else
        frame->setGeometry(rect);
    entry.widget = frame;
    return true;
}

/// A bar along the frame's top or bottom edge: a dock without title or features, so that it
/// spans the frame's width outside the document area.
void MakeBar(WindowEntry& entry, WindowEntry& frame, const WindowPlacement& placement)
{
    // The frame's widget must be the main window made by MakeFrame, since docks can be added to
    // nothing else.
    auto* main = qobject_cast<QMainWindow*>(frame.widget.data());
    auto* dock = new QDockWidget(main);
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget takes the place of the title bar that a dock would draw by itself.
    dock->setTitleBarWidget(new QWidget(dock));
    auto* canvas = new Canvas(entry.handle, entry.windowClass.background, dock);
    // A click on a bar leaves the keyboard focus where it was, normally in a document window.
    canvas->setFocusPolicy(Qt::NoFocus);
    // The placement gives a bar its height only; the width follows the frame. At least one pixel
    // is kept, also for an empty rectangle.
    canvas->setFixedHeight(std::max(1, placement.rect.bottom - placement.rect.top));
    dock->setWidget(canvas);
    // Bars of one edge lie one below the other, each as wide as the frame.
    main->addDockWidget(placement.dock == WindowDock::Top ? Qt::TopDockWidgetArea : Qt::BottomDockWidgetArea,
                        dock, Qt::Vertical);
    entry.widget = dock;
    entry.canvas = canvas;
}

// Chooses among three forms. A docked child of the frame becomes a bar, any other child of the
// frame a sub-window of the document area, and a child of another window a bare canvas inside its
// parent's client widget. A dock setting counts only under the frame.
void MakeChild(WindowEntry& entry, WindowEntry& parent, const WindowPlacement& placement)
{
    const QRect rect = ToQRect(placement.rect);
    if (parent.kind == WindowKind::Frame && placement.dock != WindowDock::None) {
        MakeBar(entry, parent, placement);
        return;
    }
    if (parent.kind == WindowKind::Frame) {
        auto* sub = new ChildFrame(entry.handle);
        sub->setWidget(ScrolledClientMake(entry, sub));
        MdiAreaOf(parent)->addSubWindow(sub);
        NoteRaised(sub); // a window added comes on top
        if (rect.isEmpty())
            sub->resize(kDefaultChildSize);
        else
            sub->setGeometry(rect);
        entry.widget = sub;
        return;
    }
    auto* canvas = new Canvas(entry.handle, entry.windowClass.background, ClientWidget(parent));
    canvas->setGeometry(rect.isEmpty() ? QRect(QPoint(0, 0), kDefaultChildSize) : rect);
    entry.widget = canvas;
    entry.canvas = canvas;
}

// The widget vanishes at once but is deleted only when control is back in the event loop, since
// the call may come from one of the widget's own event handlers.
void DestroyWidget(QWidget* widget)
{
    if (widget == nullptr)
        return;
    widget->hide();
    widget->deleteLater();
}

// A hidden widget is left alone, because showMinimized, showMaximized and showNormal would each
// make it visible. A widget already in the wanted state is not touched either.
void ApplySizeKind(QWidget* widget, SizeKind kind)
{
    if (!widget->isVisible())
        return;
    const bool minimised = widget->isMinimized(), maximised = widget->isMaximized();
    switch (kind) {
    case SizeKind::Minimised:
        if (!minimised)
            widget->showMinimized();
        break;
    case SizeKind::Maximised:
        if (!maximised)
            widget->showMaximized();
        break;
    case SizeKind::Restored:
        if (minimised || maximised)
            widget->showNormal();
        break;
    }
}

/// Cascades the shown windows from the top left, each as large as the area leaves once every title
/// bar shows, and at least half of it. QMdiArea's own cascade sizes windows by their size hints,
/// which canvases do not give, and left them as bare title bars.
void Cascade(QMdiArea& area)
{
    // Creation order decides the places: the oldest window goes to the top left at the bottom of
    // the pile, and the newest ends on top.
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : area.subWindowList(QMdiArea::CreationOrder))
        if (window->isVisible() && !window->isMinimized())
            windows.push_back(window);
    if (windows.empty())
        return;
    const int step =
        windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front());
    const QSize room = area.viewport()->size();
    const int count = static_cast<int>(windows.size());
    // With 3 windows, a step of 30 and a room of 800 by 600, each window gets 740 by 540 at
    // offsets 0, 30 and 60. With 20 windows the half applies: 400 by 300, and min(400, 300) / 30 +
    // 1 gives 11 places, so the twelfth window starts at offset 0 again.
    const QSize size(std::max(room.width() - step * (count - 1), room.width() / 2),
                     std::max(room.height() - step * (count - 1), room.height() / 2));
    // Past the room's edge the steps start again from the top left.
    const int places =
        std::max(1, std::min(room.width() - size.width(), room.height() - size.height()) / step + 1);
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* window = windows[static_cast<std::size_t>(i)];
        // A maximised window goes back to normal first, as the cascade gives each window a size of
        // its own.
        if (window->isMaximized())
            window->showNormal();
        const int offset = step * (i % places);
        window->setGeometry(QRect(QPoint(offset, offset), size));
        window->raise();
    }
    windows.back()->setFocus();
    // The windows were raised here without NoteRaised, so the record is taken afresh. Otherwise
    // the next activation would bring back the order from before the cascade.
    NoteStacking(area);
}

// The value 1 tiles the windows and any other value cascades them. Tiling changes the area behind
// the record's back too, hence the new note of the stacking.
void Arrange(WindowEntry& frame, std::intptr_t how)
{
    QMdiArea* area = MdiAreaOf(frame);
    if (area == nullptr)
        return;
    if (how == 1) {
        area->tileSubWindows();
        NoteStacking(*area);
    } else
        Cascade(*area);
}

} // namespace

// Any entry may be passed: one whose widget is not a main window, or is gone, gives null.
// ChildOrder and WindowClientRect handle that result as a window without a document area.
QMdiArea* MdiAreaOf(const WindowEntry& frame)
{
    auto* main = qobject_cast<QMainWindow*>(frame.widget.data());
    return main != nullptr ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
}

// Null both for an unknown handle and for a window that has no canvas, such as the frame, so one
// check covers the two cases.
Canvas* CanvasOf(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    return entry != nullptr ? entry->canvas.data() : nullptr;
}

QWidget* WidgetOf(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    return entry != nullptr ? entry->widget.data() : nullptr;
}

// The registry keeps ownership of the entry. Look it up again after sending an event and do not
// hold the pointer across it, since a filter may destroy the window.
WindowEntry* RegistryFind(WindowHandle window)
{
    auto it = Reg().entries.find(window.value);
    return it == Reg().entries.end() ? nullptr : it->second.get();
}

// Handle values count up from 1 and are not given out again when a window goes. The new entry has
// no widget yet and is not in its parent's lists; the caller adds both.
WindowEntry& RegistryAdd(WindowKind kind, WindowHandle parent)
{
    auto entry = std::make_unique<WindowEntry>();
    entry->handle = WindowHandle{++Reg().last};
    entry->kind = kind;
    entry->parent = parent;
    // The reference stays good after the move below, because moving the unique_ptr does not move
    // the entry itself.
    WindowEntry& added = *entry;
    Reg().entries.emplace(added.handle.value, std::move(entry));
    Reg().order.push_back(added.handle);
    return added;
}

// Only drops the bookkeeping and frees the entry. Widgets, children and the parent's lists are the
// business of WindowDestroy, which calls this near its end.
void RegistryRemove(WindowHandle window)
{
    Reg().entries.erase(window.value);
    std::erase(Reg().order, window);
    if (Reg().frame == window)
        Reg().frame = {};
}

// An empty owner is allowed, but a given owner that does not exist yields an empty handle. The
// dialog is listed under the owner's owned windows and not its children, so WindowFirstChild does
// not find it, while destroying the owner still destroys the dialog.
WindowHandle RegistryAddDialog(WindowHandle owner, QWidget* window, EventFilter filter)
{
    WindowEntry* ownerEntry = nullptr;
    if (owner && (ownerEntry = RegistryFind(owner)) == nullptr)
        return {};
    WindowEntry& entry = RegistryAdd(WindowKind::Dialog, owner);
    entry.widget = window;
    if (ownerEntry != nullptr)
        ownerEntry->owned.push_back(entry.handle);
    const WindowHandle handle = entry.handle;
    EventInstallFilter(handle, std::move(filter));
    return handle;
}

// The dialog must be registered first. The control joins its children, so that WindowDestroy on
// the dialog removes the control's entry as well.
WindowHandle RegistryAddControl(WindowHandle dialog, QWidget* control)
{
    WindowEntry* dialogEntry = RegistryFind(dialog);
    if (dialogEntry == nullptr)
        return {};
    WindowEntry& entry = RegistryAdd(WindowKind::Control, dialog);
    entry.widget = control;
    dialogEntry->children.push_back(entry.handle);
    return entry.handle;
}

// Accepts the outer widget or the canvas of a window. Pass a real widget: an entry without a
// canvas would compare equal to null. The search walks all entries.
WindowHandle RegistryFindWidget(const QObject* widget)
{
    for (const auto& [value, entry] : Reg().entries)
        if (entry->widget == widget || entry->canvas == widget)
            return entry->handle;
    return {};
}

// Returns a copy in creation order, so a caller may create or destroy windows while it loops; it
// must then expect handles that no longer exist.
std::vector<WindowHandle> RegistryAll()
{
    return Reg().order;
}

double ScreenPixelRatio()
{
    return QGuiApplication::instance() != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
}

// A QCoreApplication or QGuiApplication alone is not enough, since widgets need a QApplication.
bool FrameworkStarted()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Registers the entry, builds its widgets, then sends Create and, for a visible placement, Show.
// The handle comes back empty when no QApplication runs, the parent is unknown or is a menu, a
// second frame is asked for, the menu fails, or the window is gone after Create.
WindowHandle WindowCreate(WindowHandle parent, const WindowClass& windowClass,
                          const WindowPlacement& placement)
{
    if (!FrameworkStarted())
        return {};
    WindowEntry* parentEntry = nullptr;
    if (parent) {
        parentEntry = RegistryFind(parent);
        if (parentEntry == nullptr || parentEntry->kind == WindowKind::MenuBar ||
            parentEntry->kind == WindowKind::Popup)
            return {};
    } else if (Reg().frame) {
        return {};
    }
    // The entry comes before the widgets because these are built with its handle.
    WindowEntry& entry = RegistryAdd(parent ? WindowKind::Child : WindowKind::Frame, parent);
    // Kept as a copy, since the entry may be freed by a filter during the events below.
    const WindowHandle handle = entry.handle;
    entry.windowClass = windowClass;
    if (parentEntry == nullptr) {
        MakeFrame(entry, placement);
        Reg().frame = handle;
    } else {
        MakeChild(entry, *parentEntry, placement);
        parentEntry->children.push_back(handle);
    }
    if (QWidget* widget = entry.widget.data()) {
        widget->setWindowTitle(QString::fromStdString(TextToUtf8(windowClass.title)));
        if (windowClass.icon.value != 0) {
            widget->setWindowIcon(PictureIcon(windowClass.icon));
            if (parentEntry == nullptr) // children without an icon of their own show the frame's
                QApplication::setWindowIcon(widget->windowIcon());
        }
    }
    // The menu is attached before the class's filter is installed. If it fails, the window is
    // taken down again without that filter having seen either Create or Destroy.
    if (windowClass.menu.value != 0) {
        const MenuHandle bar = MenuLoad(windowClass.menu);
        if (!bar || !WindowSetMenu(handle, bar)) {
            MenuDestroy(bar);
            WindowDestroy(handle);
            return {};
        }
    }
    // The filter must be in place before Create is sent, or it would miss that event.
    if (windowClass.filter)
        EventInstallFilter(handle, windowClass.filter);
    EventSend(handle, FrameworkEvent::Create);
    if (!WindowExists(handle))
        return {};
    // Showing goes through an event so that filters can take part; DefaultHandling then turns it
    // into setVisible.
    if (placement.visible)
        EventSend(handle, FrameworkEvent::Show, 1);
    else if (WindowEntry* made = RegistryFind(handle); made && made->widget)
        made->widget->hide(); // explicitly, or showing the parent would show it too
    if (Canvas* canvas = CanvasOf(handle))
        canvas->FitImage();
    return handle;
}

// Tears down from the inside out: the Destroy event, owned dialogs, children, menus, the parent's
// lists, the widget, and last the registry entry. During the Destroy event the children and the
// widget are thus still there. Returns false for an unknown window or one already being destroyed.
bool WindowDestroy(WindowHandle window)
{
    WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr || entry->destroying)
        return false;
    // Set before the event is sent, so that a filter calling WindowDestroy on the same window gets
    // false instead of starting a second teardown. WindowIsGoing reads the same flag.
    entry->destroying = true;
    EventSend(window, FrameworkEvent::Destroy);
    entry = RegistryFind(window);
    // The loops run over copies because each nested WindowDestroy erases its window from this
    // entry's lists.
    for (const WindowHandle dialog : std::vector<WindowHandle>(entry->owned))
        WindowDestroy(dialog);
    for (const WindowHandle child : std::vector<WindowHandle>(entry->children))
        WindowDestroy(child);
    for (const MenuHandle menu : std::vector<MenuHandle>(entry->menus))
        MenuDestroy(menu);
    entry = RegistryFind(window);
    if (WindowEntry* parent = RegistryFind(entry->parent)) {
        std::erase(parent->children, window);
        std::erase(parent->owned, window);
    }
    // Saved now, because the entry is freed by RegistryRemove before the kind is needed once more.
    const bool frame = entry->kind == WindowKind::Frame;
    if (frame)
        SessionEndUnwatch();
    // Menus destroy their own widgets; a control's widget belongs to its dialog's window.
    if (entry->kind != WindowKind::MenuBar && entry->kind != WindowKind::Popup &&
        entry->kind != WindowKind::Control)
        DestroyWidget(entry->widget);
    // Whoever still holds one of these filters can see from the flag that its window is gone. This
    // has to come before the entry is freed.
    for (auto& filter : entry->filters)
        filter->alive = false;
    RegistryRemove(window);
    // The frame's end ends the application's loop. With no loop running (tests, script hosts)
    // nothing must be ended: an exit then would make every later event loop return at once.
    if (frame && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    return true;
}

WindowHandle WindowFrame()
{
    return Reg().frame;
}

bool WindowExists(WindowHandle window)
{
    return RegistryFind(window) != nullptr;
}

// Also true for a window whose parent or owner, at any level above, is being destroyed, because a
// dialog's parent is its owner.
bool WindowIsGoing(WindowHandle window)
{
    for (const WindowEntry* entry = RegistryFind(window); entry != nullptr;
         entry = RegistryFind(entry->parent))
        if (entry->destroying)
            return true;
    return false;
}

WindowKind WindowKindOf(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    return entry != nullptr ? entry->kind : WindowKind::None;
}

WindowHandle WindowParent(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    return entry != nullptr ? entry->parent : WindowHandle{};
}

namespace {

/// The children of a window in the order that WindowFirstChild walks them.
std::vector<WindowHandle> ChildOrder(const WindowEntry& entry)
{
    if (entry.kind != WindowKind::Frame)
        return entry.children;
    // The frame's sub-windows come first, topmost first, then its other children in creation
    // order. With a bar B and documents A and C, C on top, the order is C, A, B.
    std::vector<WindowHandle> ordered;
    if (QMdiArea* area = MdiAreaOf(entry)) {
        const auto stacked = area->subWindowList(QMdiArea::StackingOrder);
        for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
            const WindowHandle child = RegistryFindWidget(*it);
            // Sub-windows of the area that are not registered as children of this frame are passed
            // over.
            if (child &&
                std::find(entry.children.begin(), entry.children.end(), child) != entry.children.end())
                ordered.push_back(child);
        }
    }
    for (const WindowHandle child : entry.children)
        if (std::find(ordered.begin(), ordered.end(), child) == ordered.end())
            ordered.push_back(child);
    return ordered;
}

} // namespace

WindowHandle WindowFirstChild(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr)
        return {};
    const auto children = ChildOrder(*entry);
    return children.empty() ? WindowHandle{} : children.front();
}

// The order is worked out anew at each call, so raising a document window in the middle of a walk
// can repeat or skip siblings. The result is empty after the last one, and for a dialog, which is
// not among its owner's children.
WindowHandle WindowNextSibling(WindowHandle window)
{
    const WindowEntry* parent = RegistryFind(WindowParent(window));
    if (parent == nullptr)
        return {};
    const auto siblings = ChildOrder(*parent);
    auto it = std::find(siblings.begin(), siblings.end(), window);
    if (it == siblings.end() || ++it == siblings.end())
        return {};
    return *it;
}

std::uint32_t WindowUserWord(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    return entry != nullptr ? entry->windowClass.userWord : 0;
}

// A number kept for the caller. It has nothing to do with WindowWord::State, which is read from
// the widget.
std::uint32_t WindowGetState(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    return entry != nullptr ? entry->state : 0;
}

void WindowSetState(WindowHandle window, std::uint32_t state)
{
    if (WindowEntry* entry = RegistryFind(window))
        entry->state = state;
}

// The State word is put together from the widget at each call, and a window whose widget is gone
// reads as hidden. Other words read as 0 until they are set, which is also the answer for an
// unknown window.
std::uint32_t WindowGetWord(WindowHandle window, WindowWord word)
{
    const WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr)
        return 0;
    if (word == WindowWord::State) {
        const QWidget* widget = entry->widget.data();
        if (widget == nullptr)
            return kWindowStateHidden;
        std::uint32_t state = 0;
        if (widget->isMinimized())
            state |= kWindowStateMinimised;
        if (widget->isMaximized())
            state |= kWindowStateMaximised;
        if (widget->isHidden())
            state |= kWindowStateHidden;
        return state;
    }
    auto it = entry->words.find(static_cast<std::uint16_t>(word));
    return it != entry->words.end() ? it->second : 0;
}

void WindowSetWord(WindowHandle window, WindowWord word, std::uint32_t value)
{
    WindowEntry* entry = RegistryFind(window);
    // The State word only reports what the widget does, so a write to it is ignored.
    if (entry == nullptr || word == WindowWord::State)
        return;
    entry->words[static_cast<std::uint16_t>(word)] = value;
    // While the held bit is set, Qt does not repaint the client widget; writing the style without
    // the bit lets updates through again.
    if (QWidget* client = ClientWidget(*entry); word == WindowWord::Style && client != nullptr)
        client->setUpdatesEnabled((value & kWindowStyleUpdatesHeld) == 0);
    // Only the surface's background colour changes here. The call itself neither marks an area
    // invalid nor redraws the canvas.
    if (Canvas* canvas = entry->canvas.data(); word == WindowWord::Background && canvas != nullptr) {
        const QColor colour = BgrToQColor(value);
        canvas->GetSurface().background =
            Rgb{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                static_cast<std::uint8_t>(colour.blue())};
    }
}

// The title comes back in Windows-1252 when all its characters have a byte there, and as UTF-8
// otherwise, as TextFromUtf8 decides for the whole text.
std::string WindowGetText(WindowHandle window)
{
    const QWidget* widget = WidgetOf(window);
    return widget != nullptr ? TextFromUtf8(widget->windowTitle().toStdString()) : std::string();
}

// Sets the title directly. No SetText event is sent, so filters do not learn of the change.
void WindowSetText(WindowHandle window, const std::string& text)
{
    if (QWidget* widget = WidgetOf(window))
        widget->setWindowTitle(QString::fromStdString(TextToUtf8(text)));
}

// The corner is always 0, 0. For the frame this is the inside of the document area, without the
// menu and the bars; for other windows it is the size of the client widget. An unknown window
// gives an empty rectangle.
DeviceRect WindowClientRect(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr || entry->widget == nullptr)
        return {};
    if (entry->kind == WindowKind::Frame)
        if (const QMdiArea* area = MdiAreaOf(*entry)) {
            const QRect inside = area->contentsRect();
            return {0, 0, inside.width(), inside.height()};
        }
    const QWidget* client = ClientWidget(*entry);
    if (client == nullptr)
        return {};
    return {0, 0, client->width(), client->height()};
}

ScreenRect WindowScreenRect(WindowHandle window)
{
    const QWidget* widget = WidgetOf(window);
    if (widget == nullptr)
        return {};
    const QRect r = widget->frameGeometry();
    // The right edge is left plus width, since QRect::right() is one less: left 10 and width 100
    // give 110.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

std::int32_t WindowCaptionHeight(WindowHandle window)
{
    const QWidget* widget = WidgetOf(window);
    if (widget == nullptr)
        return 0;
    return widget->geometry().top() - widget->frameGeometry().top();
}

bool WindowMoveTo(WindowHandle window, std::int32_t left, std::int32_t top)
{
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr)
        return false;
    // A child of the document area moves as its sub-window; QWidget::move places the outer frame.
    widget->move(left, top);
    return true;
}

bool WindowSetScreenRect(WindowHandle window, const ScreenRect& rect)
{
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr)
        return false;
    // The outer rectangle less the frame gives the client geometry that Qt sets.
    const QRect outer = widget->frameGeometry();
    const QRect inner = widget->geometry();
    // With 8 pixels of frame on either side, an outer width of 400 leaves 384 for the client.
    // Since QRect's right and bottom are one short in both rectangles, the error cancels out in
    // the differences.
    const int leftFrame = inner.left() - outer.left();
    const int topFrame = inner.top() - outer.top();
    const int rightFrame = outer.right() - inner.right();
    const int bottomFrame = outer.bottom() - inner.bottom();
    widget->move(rect.left, rect.top);
    // A rectangle smaller than the frame itself gives a size of 0 and not a negative one.
    widget->resize(std::max(0, rect.right - rect.left - leftFrame - rightFrame),
                   std::max(0, rect.bottom - rect.top - topFrame - bottomFrame));
    return true;
}

ScreenRect ScreenWorkArea()
{
    // The work area belongs to the screen the frame is on. Before there is a frame, the primary
    // screen is used.
    const QWidget* frame = WidgetOf(WindowFrame());
    const QScreen* screen = frame != nullptr ? frame->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    const QRect r = screen->availableGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Also false when the window itself is shown but a parent is hidden. The hidden bit of
// WindowGetWord looks at the window's own setting only.
bool WindowIsVisible(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    const QWidget* widget = entry != nullptr ? entry->widget.data() : nullptr;
    return widget != nullptr && widget->isVisible();
}

bool WindowIsActive(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    QWidget* widget = entry != nullptr ? entry->widget.data() : nullptr;
    if (widget == nullptr)
        return false;
    // A document window must be the active one of its area, any other window must lie in the
    // active top-level window. In both cases the keyboard focus must be inside it too, so a
    // document is not active in this sense while a bar has the focus.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget); sub != nullptr && sub->mdiArea() != nullptr) {
        if (sub->mdiArea()->activeSubWindow() != sub)
            return false;
    } else if (!widget->window()->isActiveWindow()) {
        return false;
    }
    return FocusWithin(*widget);
}

// Climbs from the frame's focus widget to the first sub-window around it. The result is empty when
// the focus is in a bar, where WindowActiveChild may still name a document.
WindowHandle WindowFocusChild()
{
    const WindowEntry* frame = RegistryFind(Reg().frame);
    const QWidget* top = frame != nullptr ? frame->widget.data() : nullptr;
    for (const QWidget* w = top != nullptr ? top->focusWidget() : nullptr; w != nullptr && w != top;
         w = w->parentWidget())
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w))
            return RegistryFindWidget(sub);
    return {};
}

WindowHandle WindowActiveChild()
{
    const WindowEntry* frame = RegistryFind(Reg().frame);
    QMdiArea* area = frame != nullptr ? MdiAreaOf(*frame) : nullptr;
    return area != nullptr && area->activeSubWindow() != nullptr ? RegistryFindWidget(area->activeSubWindow())
                                                                 : WindowHandle{};
}

// Marks an area for a later Paint event and draws nothing itself. Windows without a canvas are
// ignored, and so is an area wholly outside the surface.
void WindowInvalidate(WindowHandle window, const DeviceRect& area)
{
    WindowEntry* entry = RegistryFind(window);
    Canvas* canvas = CanvasOf(window);
    if (entry == nullptr || canvas == nullptr)
        return;
    const Surface& surface = canvas->GetSurface();
    const DeviceRect client{0, 0, surface.Width(), surface.Height()};
    const DeviceRect clipped{std::max(area.xmin, client.xmin), std::max(area.ymin, client.ymin),
                             std::min(area.xmax, client.xmax), std::min(area.ymax, client.ymax)};
    if (clipped.IsEmpty())
        return;
    // One rectangle is kept for each window, so calls made before the next Paint event run
    // together into one delivery.
    entry->invalid = DeviceRectUnion(entry->invalid, clipped);
    ScheduleDelivery();
}

void WindowInvalidateAll(WindowHandle window)
{
    WindowInvalidate(window, WindowClientRect(window));
}

namespace {

/// Sends the window its Paint event when an area is invalid and no context is open.
void PaintWindow(WindowHandle window)
{
    WindowEntry* entry = RegistryFind(window);
    // While a context is open the area stays invalid; SurfaceReleased schedules the delivery again
    // once the last context is closed.
    if (entry == nullptr || entry->invalid.IsEmpty() || DcAnyOpen())
        return;
    PaintData data{entry->invalid};
    // Cleared before the event, so that an area invalidated by the Paint filters themselves is
    // kept for the next Paint and not wiped out afterwards.
    entry->invalid = {};
    Canvas* canvas = CanvasOf(window);
    if (canvas != nullptr) {
        // Keeps the image from before this Paint event while the new one is drawn. QImage shares
        // its pixels until one side is written to, so the assignment itself copies none.
        canvas->GetSurface().lastPainted = canvas->GetSurface().image;
        canvas->GetSurface().boxesAtPaint = MsgBoxesShown();
    }
    EventSend(window, FrameworkEvent::Paint, EventParam(&data), EventParam(&data.area));
    // The window may have gone while its Paint event ran.
    if ((canvas = CanvasOf(window)) != nullptr) {
        canvas->GetSurface().lastPainted = QImage();
        canvas->update();
    }
}

} // namespace

void DeliverPendingPaints()
{
    // The loop runs over a copy of the handles. A window destroyed by an earlier Paint event is no
    // longer found, and PaintWindow returns at once.
    for (const WindowHandle window : RegistryAll())
        PaintWindow(window);
}

// Sends the outstanding Paint event now and has the canvas redrawn before returning, where the
// normal path leaves both to the event loop. With a context open only the redraw takes place.
void WindowUpdateNow(WindowHandle window)
{
    PaintWindow(window);
    if (Canvas* canvas = CanvasOf(window))
        canvas->repaint();
}

// Works for bars only, which are known by their dock widget; other windows give false. The height
// is kept at 1 pixel or more, as when the bar was made.
bool WindowSetBarHeight(WindowHandle window, std::int32_t height)
{
    WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr || qobject_cast<QDockWidget*>(entry->widget.data()) == nullptr || !entry->canvas)
        return false;
    entry->canvas->setFixedHeight(std::max(1, height));
    return true;
}

void WindowSetToolTip(WindowHandle window, const std::string& text)
{
    WindowEntry* entry = RegistryFind(window);
    if (QWidget* client = entry != nullptr ? ClientWidget(*entry) : nullptr)
        client->setToolTip(QString::fromStdString(TextToUtf8(text)));
}

namespace {

/// The logical size of a picture cursor.
constexpr int kCursorSize = 32;
constexpr int kCursorGrid = 32;

} // namespace

void WindowSetCursor(WindowHandle window, const WindowCursor& cursor)
{
    WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr)
        return;
    // Stored before the widget is looked at, so WindowGetCursor returns it even when there is no
    // widget to show it.
    entry->cursor = cursor;
    QWidget* client = ClientWidget(*entry);
    if (client == nullptr)
        return;
    // A picture that cannot be made into an image falls through to the cursor's shape.
    if (cursor.picture.value != 0) {
        const double ratio = client->devicePixelRatioF();
        const QImage image = PictureImage(cursor.picture, QSize(kCursorSize, kCursorSize), ratio);
        if (!image.isNull()) {
            // The hot spot is given on a grid of kCursorGrid units and scaled to the cursor's
            // size. Both are 32 now, so 8 stays 8; a size of 48 would turn it into 12.
            const int hotX = cursor.hotX * kCursorSize / kCursorGrid;
            const int hotY = cursor.hotY * kCursorSize / kCursorGrid;
            client->setCursor(QCursor(QPixmap::fromImage(image), hotX, hotY));
            return;
        }
    }
    client->setCursor(QCursor(CursorShapeOf(cursor.shape)));
}

// Gives the pixels as 0xRRGGBB without alpha, row by row from the top. They are the image's real
// pixels: at a ratio of 2, an image of 100 by 50 logical units yields 200 by 100 values.
std::vector<std::uint32_t> WindowImagePixels(WindowHandle window)
{
    Canvas* canvas = CanvasOf(window);
    if (canvas == nullptr)
        return {};
    const QImage& image = canvas->GetSurface().image;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y) & 0xFFFFFFU);
    return pixels;
}

WindowCursor WindowGetCursor(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    return entry != nullptr ? entry->cursor : WindowCursor{};
}

// The client widget gets all mouse events until WindowReleaseMouse is called, which takes no
// handle and releases whichever widget of the program holds the mouse.
void WindowCaptureMouse(WindowHandle window)
{
    WindowEntry* entry = RegistryFind(window);
    if (QWidget* client = entry != nullptr ? ClientWidget(*entry) : nullptr)
        client->grabMouse();
}

void WindowReleaseMouse()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

void WindowSetDataAny(WindowHandle window, std::any data)
{
    if (WindowEntry* entry = RegistryFind(window))
        entry->data = std::move(data);
}

// The pointer leads into the entry, so it ends with the window. Null means either that the window
// is unknown or that no data has been set.
std::any* WindowDataAny(WindowHandle window)
{
    WindowEntry* entry = RegistryFind(window);
    return entry != nullptr && entry->data.has_value() ? &entry->data : nullptr;
}

// The ratio of the image itself goes first, as it may differ from the screen's; the screen's
// serves when there is no surface or the image is still empty.
double WindowPixelRatio(WindowHandle window)
{
    const Surface* surface = WindowSurface(window);
    return surface != nullptr && !surface->image.isNull() ? surface->image.devicePixelRatio()
                                                          : ScreenPixelRatio();
}

Surface* WindowSurface(WindowHandle window)
{
    Canvas* canvas = CanvasOf(window);
    return canvas != nullptr ? &canvas->GetSurface() : nullptr;
}

const QImage* WindowImage(WindowHandle window)
{
    const Surface* surface = WindowSurface(window);
    return surface != nullptr ? &surface->image : nullptr;
}

// Finds the window by comparing addresses of surfaces. A size change waiting in pendingSize is
// carried out now, and the delivery of Paint events held back by open contexts is scheduled once
// none is left.
void SurfaceReleased(Surface& surface)
{
    for (const WindowHandle window : RegistryAll()) {
        Canvas* canvas = CanvasOf(window);
        if (canvas != nullptr && &canvas->GetSurface() == &surface) {
            if (surface.pendingSize.isValid())
                canvas->FitImage();
            canvas->update();
        }
    }
    if (!DcAnyOpen())
        ScheduleDelivery();
}

// Carries out what an event asks for on the widget itself. The meaning of p1 and p2 depends on the
// event: Show takes its flag from p1, for example, while Layout takes its SizeKind from p2.
// Without a widget nothing happens.
void DefaultHandling(WindowEntry& entry, EventRecord& event)
{
    QWidget* widget = entry.widget.data();
    if (widget == nullptr)
        return;
    switch (static_cast<FrameworkEvent>(event.code.value)) {
    case FrameworkEvent::Show:
        widget->setVisible(event.p1 != 0);
        // A child that is shown comes on top of its siblings, and for a document window the
        // stacking record must follow, or the next activation would push it down again.
        if (event.p1 != 0 && entry.kind == WindowKind::Child) {
            widget->raise();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(widget))
                NoteRaised(sub);
        }
        break;
    case FrameworkEvent::Layout:
        ApplySizeKind(widget, static_cast<SizeKind>(event.p2));
        break;
    case FrameworkEvent::Move:
        if (const auto* rect = EventPointer<ScreenRect>(event.p1))
            widget->setGeometry(ToQRect(*rect));
        break;
    case FrameworkEvent::CloseRequest:
        // This frees the entry passed in, so nothing after the call may use it.
        WindowDestroy(entry.handle);
        break;
    case FrameworkEvent::SetText:
        if (const auto* text = EventPointer<std::string>(event.p2))
            widget->setWindowTitle(QString::fromStdString(TextToUtf8(*text)));
        break;
    case FrameworkEvent::Key:
        EditWindowDefaultKey(widget);
        break;
    case FrameworkEvent::ArrangeChildren:
        if (entry.kind == WindowKind::Frame)
            Arrange(entry, event.p1);
        break;
    case FrameworkEvent::Activate:
        if (auto* sub = qobject_cast<QMdiSubWindow*>(widget);
            sub != nullptr && event.p1 != 0 && sub->mdiArea()) {
            // setActiveSubWindow leads to SubWindowActivated, which sees the handle in byEvent and
            // leaves out a second Activate event. The earlier value is put back because Activate
            // events can nest when a filter activates another window.
            const WindowHandle before = Mdi().byEvent;
            Mdi().byEvent = entry.handle;
            sub->mdiArea()->setActiveSubWindow(sub);
            Mdi().byEvent = before;
            // The active child keeps its place when the focus went to a bar: it takes the keys
            // again only when given the focus.
            if (!FocusWithin(*sub))
                (entry.canvas ? static_cast<QWidget*>(entry.canvas.data()) : sub)
                    ->setFocus(Qt::ActiveWindowFocusReason);
        } else if (event.p1 != 0)
            widget->activateWindow();
        break;
    default:
        break;
    }
}
