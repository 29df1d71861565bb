// The scroll bars of the frame's child windows.
//
// A child window's client area (its canvas) sits in a grid with a horizontal bar below it and a
// vertical bar to its right. The program owns the scroll state: the bars only show it, and a move
// of a bar by the user becomes a scroll event that the program answers by setting the state
// again. A bar shows while the range exceeds the client area in its direction; its maximum is the
// range less the client's extent, so that its page step is the visible part.
#include "canvas.h"
#include "registry.h"

#include <QGridLayout>
#include <QScrollBar>
#include <algorithm>

namespace {

/// The fraction of the visible extent that one arrow click scrolls.
constexpr int kLineStepDivisor = 10;

void SetBar(QScrollBar* bar, std::int32_t range, std::int32_t position, int visible)
{
    if (bar == nullptr)
        return;
    const bool needed = visible > 0 && range > visible;
    const int maximum = needed ? range - visible : 0;
    bar->setRange(0, maximum);
    bar->setPageStep(std::max(1, visible));
    bar->setSingleStep(std::max(1, visible / kLineStepDivisor));
    bar->setValue(std::clamp(position, 0, maximum));
    if (bar->isVisibleTo(bar->parentWidget()) != needed)
        bar->setVisible(needed);
}

/// A user's move of a bar: the window is told the new position.
void BarMoved(WindowHandle window, bool horizontal, int value)
{
    const WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr || entry->settingScroll)
        return;
    EventSend(window, horizontal ? FrameworkEvent::HorizontalScroll : FrameworkEvent::VerticalScroll,
              kScrollToPosition, value);
}

QScrollBar* MakeBar(WindowHandle window, Qt::Orientation orientation, QWidget* parent)
{
    auto* bar = new QScrollBar(orientation, parent);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    const bool horizontal = orientation == Qt::Horizontal;
    QObject::connect(bar, &QScrollBar::valueChanged, bar,
                     [window, horizontal](int value) { BarMoved(window, horizontal, value); });
    return bar;
}

} // namespace

/// The client widget of a child of the frame: the canvas with its two bars.
QWidget* ScrolledClientMake(WindowEntry& entry, QWidget* parent)
{
    auto* client = new QWidget(parent);
    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* canvas = new Canvas(entry.handle, entry.windowClass.background, client);
    entry.canvas = canvas;
    entry.hbar = MakeBar(entry.handle, Qt::Horizontal, client);
    entry.vbar = MakeBar(entry.handle, Qt::Vertical, client);
    grid->addWidget(canvas, 0, 0);
    grid->addWidget(entry.vbar, 0, 1);
    grid->addWidget(entry.hbar, 1, 0);
    return client;
}

void ScrollBarsApply(WindowEntry& entry)
{
    const Canvas* canvas = entry.canvas.data();
    if (canvas == nullptr || (entry.hbar == nullptr && entry.vbar == nullptr))
        return;
    entry.settingScroll = true;
    SetBar(entry.hbar, entry.scroll.rangeX, entry.scroll.posX, canvas->width());
    SetBar(entry.vbar, entry.scroll.rangeY, entry.scroll.posY, canvas->height());
    entry.settingScroll = false;
}

bool WindowSetScroll(WindowHandle window, const WindowScroll& scroll)
{
    WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr)
        return false;
    entry->scroll = scroll;
    ScrollBarsApply(*entry);
    return true;
}

WindowScroll WindowGetScroll(WindowHandle window)
{
    const WindowEntry* entry = RegistryFind(window);
    return entry != nullptr ? entry->scroll : WindowScroll{};
}

bool WindowScrollBarShown(WindowHandle window, bool horizontal)
{
    const WindowEntry* entry = RegistryFind(window);
    if (entry == nullptr)
        return false;
    const QScrollBar* bar = horizontal ? entry->hbar.data() : entry->vbar.data();
    return bar != nullptr && !bar->isHidden();
}
