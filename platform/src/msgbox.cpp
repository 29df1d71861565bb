// Message boxes over QMessageBox, with a responder that tests and unattended hosts install.
#include "platform/msgbox.h"

#include "msgbox_internal.h"
#include "platform/splash.h"
#include "platform/text.h"
#include "registry.h"
#include "resource_internal.h"
#include "resources/pictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QStyle>
#include <cstdio>
#include <optional>

namespace {

MsgBoxResponder& Responder()
{
    static MsgBoxResponder responder;
    return responder;
}

/// The number of boxes shown since the start, answered ones included.
std::uint32_t& BoxesShown()
{
    static std::uint32_t boxes = 0;
    return boxes;
}

bool HasDisplay()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

MsgBoxAnswer DefaultAnswer(MsgBoxStyle style)
{
    switch (style & MsgBoxStyle::ButtonMask) {
    case MsgBoxStyle::YesNo:
    case MsgBoxStyle::YesNoCancel:
        return MsgBoxAnswer::Yes;
    default:
        return MsgBoxAnswer::Ok;
    }
}

QMessageBox::Icon IconOf(MsgBoxStyle style)
{
    switch (style & MsgBoxStyle::IconMask) {
    case MsgBoxStyle::IconStop:
        return QMessageBox::Critical;
    case MsgBoxStyle::IconQuestion:
        return QMessageBox::Question;
    case MsgBoxStyle::IconExclamation:
        return QMessageBox::Warning;
    case MsgBoxStyle::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

/// The program's own drawing of a box's icon: the style's are bitmaps that blur when scaled.
std::optional<PictureId> PictureOf(MsgBoxStyle style)
{
    switch (style & MsgBoxStyle::IconMask) {
    case MsgBoxStyle::IconStop:
        return kPicMsgBoxStop;
    case MsgBoxStyle::IconQuestion:
        return kPicMsgBoxQuestion;
    case MsgBoxStyle::IconExclamation:
        return kPicMsgBoxWarning;
    case MsgBoxStyle::IconInformation:
        return kPicMsgBoxInformation;
    default:
        return std::nullopt;
    }
}

/// Gives the box its icon drawn for the screen's pixel ratio, at the style's icon size.
void SetSharpIcon(QMessageBox& box, MsgBoxStyle style, const QWidget* owner)
{
    const std::optional<PictureId> picture = PictureOf(style);
    if (!picture)
        return;
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    const double ratio = owner != nullptr ? owner->devicePixelRatioF() : qApp->devicePixelRatio();
    const QImage image = PictureImage(*picture, QSize(size, size), ratio);
    if (!image.isNull())
        box.setIconPixmap(QPixmap::fromImage(image));
}

QMessageBox::StandardButtons ButtonsOf(MsgBoxStyle style)
{
    switch (style & MsgBoxStyle::ButtonMask) {
    case MsgBoxStyle::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgBoxStyle::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgBoxStyle::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

MsgBoxAnswer AnswerOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return MsgBoxAnswer::Cancel;
    case QMessageBox::Yes:
        return MsgBoxAnswer::Yes;
    case QMessageBox::No:
        return MsgBoxAnswer::No;
    default:
        return MsgBoxAnswer::Ok;
    }
}

/// The window a box of this owner belongs to; null for none.
QWidget* OwnerWindow(WindowHandle owner)
{
    QWidget* widget = WidgetOf(owner);
    return widget != nullptr ? widget->window() : nullptr;
}

bool ModalToProgram(MsgBoxStyle style)
{
    return (style & (MsgBoxStyle::TaskModal | MsgBoxStyle::SystemModal)) != MsgBoxStyle::Ok;
}

/// The title of a box shown without a caption.
constexpr const char* kUncaptionedTitle = "Tavor GIS";

} // namespace

MsgBoxAnswer MsgBoxShowNow(const MsgBoxRequest& request)
{
    QWidget* owner = OwnerWindow(request.owner);
    // A box without a caption is titled with the program's name; the window system would
    // otherwise show the executable's.
    const QString caption =
        request.caption.empty() ? QLatin1String(kUncaptionedTitle) : QString::fromStdString(request.caption);
    QMessageBox box(IconOf(request.style), caption, QString::fromStdString(request.text),
                    ButtonsOf(request.style), owner);
    box.setObjectName(QLatin1String(kMsgBoxObjectName));
    SetSharpIcon(box, request.style, owner);
    // The text can be selected and copied: a box that names a path must let the user take it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setWindowModality(owner != nullptr && !ModalToProgram(request.style) ? Qt::WindowModal
                                                                             : Qt::ApplicationModal);
    SplashHide();
    return AnswerOf(box.exec());
}

MsgBoxAnswer MsgBox(WindowHandle owner, const std::string& text, const std::string& caption,
                    MsgBoxStyle style)
{
    const MsgBoxRequest request{owner, TextToUtf8(text), TextToUtf8(caption), style};
    ++BoxesShown();
    if (Responder())
        return Responder()(request);
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s%s%s\n", request.caption.c_str(), request.caption.empty() ? "" : ": ",
                     request.text.c_str());
        return DefaultAnswer(style);
    }
    return MsgBoxShowNow(request);
}

std::uint32_t MsgBoxesShown()
{
    return BoxesShown();
}

MsgBoxResponder MsgBoxSetResponder(MsgBoxResponder responder)
{
    MsgBoxResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    return previous;
}

void PlatformBeep()
{
    if (HasDisplay())
        QApplication::beep();
}
