// The widgets behind framework windows.
#include "canvas.h"

#include "msgbox_internal.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

QColor ToQColor(Rgb c)
{
    return QColor(c.red, c.green, c.blue);
}

SizeKind KindOf(const QWidget* widget)
{
    if (widget->isMinimized())
        return SizeKind::Minimised;
    if (widget->isMaximized())
        return SizeKind::Maximised;
    return SizeKind::Restored;
}

/// The last press of a mouse button in any window, on the screen.
struct LastPress
{
    QPoint at;
    Qt::MouseButton button = Qt::NoButton;
};

LastPress& Last()
{
    static LastPress last;
    return last;
}

void NotePress(const QMouseEvent* event)
{
    Last() = {event->globalPosition().toPoint(), event->button()};
}

/// Whether a press is the second of a double click: the same button, within the platform's
/// double-click distance of the press before it.
bool NearLastPress(const QMouseEvent* event)
{
    const QPoint at = event->globalPosition().toPoint();
    const int reach = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const LastPress& last = Last();
    return event->button() == last.button && std::abs(at.x() - last.at.x()) <= reach &&
           std::abs(at.y() - last.at.y()) <= reach;
}

} // namespace

std::intptr_t KeyModifierBits(Qt::KeyboardModifiers modifiers)
{
    std::intptr_t bits = 0;
    if ((modifiers & Qt::ShiftModifier) != 0)
        bits |= kEvtKeyShift;
    if ((modifiers & Qt::ControlModifier) != 0)
        bits |= kEvtKeyControl;
    return bits;
}

std::intptr_t KeyEventCode(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        return kEvtKeyBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kEvtKeyEnter;
    case Qt::Key_Escape:
        return kEvtKeyEscape;
    case Qt::Key_Insert:
        return kEvtKeyInsert;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).unicode() >= 0x20 && text.at(0).unicode() < 0x7F)
        return text.at(0).unicode();
    return kEvtKeySpecial | (event->key() & 0xFFFF);
}

int Surface::Width() const
{
    if (device != nullptr)
        return deviceSize.width();
    return static_cast<int>(std::lround(image.width() / image.devicePixelRatio()));
}

int Surface::Height() const
{
    if (device != nullptr)
        return deviceSize.height();
    return static_cast<int>(std::lround(image.height() / image.devicePixelRatio()));
}

QPainter& Surface::Begin()
{
    if (!painter) {
        painter = std::make_unique<QPainter>(&image);
        painterClip.reset();
    }
    ++openContexts;
    return *painter;
}

void Surface::BeginInvertUnion()
{
    if (unionDepth++ > 0 || !painter || device != nullptr)
        return;
    unionMask = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
    unionMask.setDevicePixelRatio(image.devicePixelRatio());
    unionMask.fill(Qt::transparent);
    unionPainter = std::make_unique<QPainter>(&unionMask);
    painterClip.reset();
}

void Surface::EndInvertUnion()
{
    if (unionDepth == 0 || --unionDepth > 0 || !unionPainter)
        return;
    unionPainter->end();
    unionPainter.reset();
    // The marked pixels are white, the others clear: an exclusive or with the mask inverts each
    // marked pixel once and leaves the rest.
    painter->setTransform(QTransform());
    painter->setClipping(false);
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter->drawImage(QPointF(0, 0), unionMask);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painterClip.reset();
    unionMask = QImage();
}

void Surface::End()
{
    if (openContexts > 0 && --openContexts == 0) {
        unionDepth = std::min(unionDepth, 1);
        EndInvertUnion();
        painter->end();
        painter.reset();
        SurfaceReleased(*this);
    }
}

bool SurfaceResize(Surface& surface, QSize logical, double ratio)
{
    logical = logical.expandedTo(QSize(1, 1));
    if (surface.painter) {
        surface.pendingSize = logical;
        surface.pendingRatio = ratio;
        return false;
    }
    surface.pendingSize = QSize();
    if (!surface.image.isNull() && surface.Width() == logical.width() &&
        surface.Height() == logical.height() && surface.image.devicePixelRatio() == ratio)
        return false;
    QImage image(static_cast<int>(std::lround(logical.width() * ratio)),
                 static_cast<int>(std::lround(logical.height() * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(ToQColor(surface.background));
    if (!surface.image.isNull()) {
        QPainter copy(&image);
        copy.drawImage(QPointF(0, 0), surface.image);
    }
    surface.image = std::move(image);
    return true;
}

Canvas::Canvas(WindowHandle window, Rgb background, QWidget* parent) : QWidget(parent), window_(window)
{
    // Named by the handle, so that tests can drive a window through its real widget.
    setObjectName(QStringLiteral("window%1").arg(window.value));
    surface_.background = background;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void Canvas::FitImage()
{
    if (SurfaceResize(surface_, size(), devicePixelRatioF()))
        WindowInvalidateAll(window_);
}

void Canvas::paintEvent(QPaintEvent* event)
{
    QPainter screen(this);
    screen.fillRect(event->rect(), ToQColor(surface_.background));
    // A box in the middle of the program's drawing leaves the last whole picture on the screen,
    // behind it and until the drawing is done.
    const bool interrupted = !surface_.lastPainted.isNull() && MsgBoxesShown() != surface_.boxesAtPaint;
    screen.drawImage(QPointF(0, 0), interrupted ? surface_.lastPainted : surface_.image);
}

void Canvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitImage();
    if (WindowEntry* entry = RegistryFind(window_)) {
        ScrollBarsApply(*entry);
        SendLayout(*entry);
    }
}

void Canvas::closeEvent(QCloseEvent* event)
{
    event->ignore();
    EventPost(window_, FrameworkEvent::CloseRequest);
}

void Canvas::SendMouse(FrameworkEvent code, const QMouseEvent* event, Qt::MouseButtons buttons)
{
    const QPoint at = event->position().toPoint();
    const EventPoint point{at.x(), height() - 1 - at.y()};
    std::intptr_t flags = 0;
    if ((buttons & Qt::LeftButton) != 0)
        flags |= kMouseLeft;
    if ((buttons & Qt::RightButton) != 0)
        flags |= kMouseRight;
    flags |= KeyModifierBits(event->modifiers());
    EventSend(window_, code, EventPointParam(point), flags);
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    NotePress(event);
    SendMouse(FrameworkEvent::ButtonDown, event, event->button());
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton)
        SendMouse(FrameworkEvent::Drag, event, event->buttons());
    else
        SendMouse(FrameworkEvent::PointerMove, event, Qt::NoButton);
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt gives the second press of a double click as this event alone: the press is sent first,
    // so that a filter sees press, release, press, double click, release as the buttons went.
    // Qt forgets the first press's place only when the pointer is seen moving away from it; a
    // press that lands elsewhere without a move between (a tablet, a remote display, a quick
    // hand) is a press of its own, not the end of a double click.
    const bool near = NearLastPress(event);
    NotePress(event);
    SendMouse(FrameworkEvent::ButtonDown, event, event->button());
    if (near)
        SendMouse(FrameworkEvent::DoubleClick, event, event->button());
}

void Canvas::keyPressEvent(QKeyEvent* event)
{
    EventSend(window_, FrameworkEvent::Key, KeyEventCode(event), KeyModifierBits(event->modifiers()));
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    SendMouse(FrameworkEvent::ButtonUp, event, event->button());
}

FrameWidget::FrameWidget(WindowHandle window) : window_(window) {}

void FrameWidget::closeEvent(QCloseEvent* event)
{
    event->ignore();
    EventPost(window_, FrameworkEvent::CloseRequest);
}

void FrameWidget::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        if (WindowEntry* entry = RegistryFind(window_))
            SendLayout(*entry);
}

void FrameWidget::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (WindowEntry* entry = RegistryFind(window_))
        SendLayout(*entry);
}

ChildFrame::ChildFrame(WindowHandle window) : window_(window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt gives a child window's Close the desktop's close keys, on Linux Ctrl+W among them, which
    // the frame's File > Close holds: two owners of a key make it do nothing. The child keeps
    // Ctrl+F4.
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions())
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
                action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
}

void ChildFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    EventPost(window_, FrameworkEvent::CloseRequest);
}

void ChildFrame::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        if (WindowEntry* entry = RegistryFind(window_))
            SendLayout(*entry);
}

void SendLayout(WindowEntry& entry)
{
    if (entry.widget == nullptr || entry.destroying)
        return;
    const QWidget* client = entry.canvas ? static_cast<QWidget*>(entry.canvas) : entry.widget.data();
    if (client == nullptr)
        return;
    const std::intptr_t size =
        (client->width() & 0xFFFF) | (static_cast<std::intptr_t>(client->height() & 0xFFFF) << 16);
    EventSend(entry.handle, FrameworkEvent::Layout, size,
              static_cast<std::intptr_t>(KindOf(entry.widget.data())));
}
