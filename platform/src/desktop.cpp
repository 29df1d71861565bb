// The desktop's opener, through QDesktopServices: a text with a scheme is an address, any other
// text a file path.

#include "platform/desktop.h"

#include "platform/text.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopOpen(const std::string& target)
{
    const QString text = QString::fromStdString(TextToUtf8(target));
    if (text.isEmpty())
        return false;
    const QUrl url = QUrl::fromUserInput(text, QString(), QUrl::AssumeLocalFile);
    return url.isValid() && QDesktopServices::openUrl(url);
}
