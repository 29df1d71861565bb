// The widgets behind framework windows. Internal to the platform.
//
// A Canvas is the client area of a window: it owns the window's retained image and only copies it
// to the screen in Qt's paint event. The frame and the child windows' borders turn Qt's close
// events into queued close requests, so that the program's filters decide whether a window closes.
#pragma once

#include "registry.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QWidget>

class QKeyEvent;

class Canvas : public QWidget
{
public:
    Canvas(WindowHandle window, Rgb background, QWidget* parent);

    WindowHandle Window() const { return window_; }
    Surface& GetSurface() { return surface_; }

    /// Brings the image to the widget's current size and pixel ratio (now, or when the painter
    /// closes); the whole window is invalidated when the size changed.
    void FitImage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Sends a mouse event with the point in device coordinates.
    void SendMouse(FrameworkEvent code, const QMouseEvent* event, Qt::MouseButtons buttons);

    WindowHandle window_;
    Surface surface_;
};

class FrameWidget : public QMainWindow
{
public:
    explicit FrameWidget(WindowHandle window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    WindowHandle window_;
};

class ChildFrame : public QMdiSubWindow
{
public:
    explicit ChildFrame(WindowHandle window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    WindowHandle window_;
};

/// The modifier bits of the framework's mouse and key events (kEvtKeyShift, kEvtKeyControl).
std::intptr_t KeyModifierBits(Qt::KeyboardModifiers modifiers);
/// The framework's key code of a Qt key: named keys, the character of printable ones, and the
/// others with kEvtKeySpecial above their Qt code.
std::intptr_t KeyEventCode(const QKeyEvent* event);

/// The edit's own handling of the key event that is being delivered to an edit window (the
/// framework's handling of its Key events); nothing for other widgets.
void EditWindowDefaultKey(QWidget* widget);

/// Makes the client of a child window of the frame: its canvas (set as the entry's) with the
/// scroll bars beside it.
QWidget* ScrolledClientMake(WindowEntry& entry, QWidget* parent);

/// Resizes a surface's image to a logical size and ratio, keeping the old pixels at the top left
/// and filling new areas with the background. Returns false while the painter is active (the
/// change waits) and when nothing changed.
bool SurfaceResize(Surface& surface, QSize logical, double ratio);
