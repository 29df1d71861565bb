// Widgets of the dialog runtime: the dialog window class, the watcher of focus and show events, and
// the paint area that covers an area control.
#pragma once

#include "platform/colour.h"
#include "platform/dialog.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QSize>
#include <QWidget>
#include <functional>

/// The top-level window of every dialog. Escape and the close box ask onCancel instead of closing.
class DialogWindow : public QDialog
{
public:
    explicit DialogWindow(QWidget* parent) : QDialog(parent) {}

    std::function<void()> onCancel;

    void reject() override;
    void accept() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
};

/// The real spin box of every dialog. One that shows a page length drops trailing zeros ("8.5 in",
/// not "8.500 in"); typing more decimals, up to its own, still works.
class DialogSpinBox : public QDoubleSpinBox
{
public:
    explicit DialogSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}
    void SetTrimZeros(bool on) { trim_ = on; }

protected:
    QString textFromValue(double value) const override;

private:
    bool trim_ = false;
};

/// Reports focus loss of watched controls and the first show of the dialog window.
class DialogWatcher : public QObject
{
public:
    DialogWatcher(std::function<void(QObject*)> focusLost, std::function<void()> shown)
        : focusLost_(std::move(focusLost)), shown_(std::move(shown))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QObject*)> focusLost_;
    std::function<void()> shown_;
};

/// A window that a paint callback draws.
class PaintArea : public QWidget
{
public:
    PaintArea(QWidget* parent, std::function<void(DlgCanvas&)> paint)
        : QWidget(parent), paint_(std::move(paint))
    {
    }
    void SetPaint(std::function<void(DlgCanvas&)> paint)
    {
        paint_ = std::move(paint);
        update();
    }
    void SetClick(std::function<void(int, int)> click) { click_ = std::move(click); }
    /// The click as the user makes it: the release point, y growing down.
    void Click(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(DlgCanvas&)> paint_;
    std::function<void(int, int)> click_;
};

/// Puts a paint area over the whole of an area control, resizing with it.
PaintArea* CoverWithPaintArea(QWidget* area, std::function<void(DlgCanvas&)> paint);

/// A swatch of a colour for buttons, drawn at the screen's pixel ratio; no colour shows a white
/// square crossed out.
QIcon ColourSwatchIcon(ColourValue colour, QSize size);
