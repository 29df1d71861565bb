// The splash window.
#include "platform/splash.h"

#include "platform/resource.h"
#include "resource_internal.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>

namespace {

// The label deletes itself when it closes, and the QPointer then turns null instead of dangling.
QPointer<QLabel>& Splash()
{
    static QPointer<QLabel> splash;
    return splash;
}

} // namespace

bool SplashShow(PictureId picture)
{
    // The old splash goes first, so a call that fails further down leaves none on the screen.
    SplashHide();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!FrameworkStarted() || screen == nullptr)
        return false;
    const ResourceLookup found = PictureFind(picture);
    if (!found)
        return false;
    QSvgRenderer renderer(QByteArray(reinterpret_cast<const char*>(found.bytes.data()),
                                     static_cast<qsizetype>(found.bytes.size())));
    const QSize size = renderer.defaultSize();
    // At ratio 2 a 400 x 300 picture is rendered as 800 x 600 pixels but still fills a label of
    // 400 x 300.
    const QImage image = PictureImage(picture, size, screen->devicePixelRatio());
    if (image.isNull())
        return false;
    auto* label = new QLabel(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setObjectName("splash");
    label->setPixmap(QPixmap::fromImage(image));
    label->resize(size);
    const QRect area = screen->availableGeometry();
    // The area's origin is added because a screen or its free area need not start at 0. With x 0
    // and width 1920, a splash 400 wide lands at x 760.
    label->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    label->show();
    Splash() = label;
    return true;
}

void SplashHide()
{
    if (QLabel* label = Splash().data()) {
        label->close();
        // Qt defers the deletion that close() triggers, so the pointer is cleared by hand to make
        // the splash count as gone at once.
        Splash() = nullptr;
    }
}

bool SplashVisible()
{
    const QLabel* label = Splash().data();
    return label != nullptr && label->isVisible();
}
