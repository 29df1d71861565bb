// Widgets of the dialog runtime.
#include "dialogwidgets.h"

#include "registry.h"
#include "resource_internal.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QColor ToQColor(ColourValue colour)
{
    const Rgb rgb = ClrToRgb(colour);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

/// A canvas over a painter of the paint area.
class PainterCanvas : public DlgCanvas
{
public:
    PainterCanvas(QPainter& painter, QSize size) : painter_(painter), size_(size) {}

    int Width() const override { return size_.width(); }
    int Height() const override { return size_.height(); }
    void FillRect(int x, int y, int width, int height, ColourValue colour) override
    {
        painter_.fillRect(x, y, width, height, ToQColor(colour));
    }
    void Line(int x0, int y0, int x1, int y1, ColourValue colour) override
    {
        painter_.setPen(ToQColor(colour));
        painter_.drawLine(x0, y0, x1, y1);
    }
    void TextCentred(std::string_view utf8, ColourValue colour) override
    {
        painter_.setPen(ToQColor(colour));
        painter_.drawText(QRect(QPoint(0, 0), size_), Qt::AlignCenter,
                          QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    void DrawBitmap(BitmapHandle bitmap, int x, int y) override
    {
        const QImage* image = BitmapImage(bitmap);
        if (image != nullptr)
            painter_.drawImage(QPoint(x, y), *image);
    }

    void TextIn(int x, int y, int width, int height, std::string_view utf8, ColourValue colour,
                int points) override
    {
        painter_.save();
        if (points > 0) {
            QFont font = painter_.font();
            font.setPointSize(points);
            painter_.setFont(font);
        }
        painter_.setPen(ToQColor(colour));
        painter_.drawText(QRect(x, y, width, height), Qt::AlignCenter,
                          QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        painter_.restore();
    }
    int LineHeight(int points) const override
    {
        QFont font = painter_.font();
        if (points > 0)
            font.setPointSize(points);
        return QFontMetrics(font).lineSpacing();
    }
    bool Picture(PictureId picture, int x, int y, int width, int height) override
    {
        return PicturePaint(painter_, picture, QRectF(x, y, width, height));
    }
    void Clip(int x, int y, int width, int height) override
    {
        if (width <= 0 || height <= 0)
            painter_.setClipping(false);
        else
            painter_.setClipRect(QRect(x, y, width, height));
    }

private:
    QPainter& painter_;
    QSize size_;
};

} // namespace

QString DialogSpinBox::textFromValue(double value) const
{
    QString text = QDoubleSpinBox::textFromValue(value);
    const QString point = locale().decimalPoint();
    if (!trim_ || !text.contains(point))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(point))
        text.chop(point.size());
    return text;
}

void DialogWindow::reject()
{
    if (onCancel)
        onCancel();
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (onCancel)
        onCancel();
}

bool DialogWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && focusLost_)
        focusLost_(watched);
    else if (event->type() == QEvent::Show && watched->isWidgetType() &&
             static_cast<QWidget*>(watched)->isWindow() && shown_)
        shown_();
    return false;
}

void PaintArea::Click(int x, int y)
{
    const auto click = click_; // the callback may replace itself
    if (click)
        click(x, y);
}

void PaintArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Click(event->position().toPoint().x(), event->position().toPoint().y());
}

void PaintArea::paintEvent(QPaintEvent*)
{
    if (!paint_)
        return;
    QPainter painter(this);
    PainterCanvas canvas(painter, size());
    paint_(canvas);
}

PaintArea* CoverWithPaintArea(QWidget* area, std::function<void(DlgCanvas&)> paint)
{
    auto* layout = area->layout();
    if (layout == nullptr) {
        layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* painter = new PaintArea(area, std::move(paint));
    layout->addWidget(painter);
    return painter;
}

QIcon ColourSwatchIcon(ColourValue colour, QSize size)
{
    if (size.isEmpty())
        size = QSize(16, 16);
    // Drawn at the screen's resolution, so that the frame stays sharp at a pixel ratio above 1;
    // the frame is one logical pixel along the edge, its pen centred half a pixel in.
    const double ratio = ScreenPixelRatio();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    const QRectF frame(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    painter.fillRect(QRect(QPoint(0, 0), size), ClrIsNone(colour) ? QColor(Qt::white) : ToQColor(colour));
    painter.setPen(Qt::black);
    painter.drawRect(frame);
    if (ClrIsNone(colour))
        painter.drawLine(frame.topLeft(), frame.bottomRight());
    painter.end();
    return QIcon(pixmap);
}
