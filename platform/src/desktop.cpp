// The desktop's opener, through QDesktopServices. Only two kinds of text go out: one that names
// its scheme ("https://...", "mailto:..."), and the path of a file or folder that exists. Any other
// text is refused, so that a word or a number in a cell is never guessed into a web address.

#include "platform/desktop.h"

#include "platform/text.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

/// A scheme of at least two letters before its colon ("c:" is no scheme).
bool NamesItsScheme(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

QUrl TargetUrl(const std::string& target)
{
    const QString text = QString::fromStdString(TextToUtf8(target));
    if (text.isEmpty())
        return {};
    if (NamesItsScheme(text))
        return QUrl(text);
    const QFileInfo file(text);
    return file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl();
}

} // namespace

std::optional<std::string> DesktopTarget(const std::string& target)
{
    const QUrl url = TargetUrl(target);
    if (!url.isValid())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool DesktopOpen(const std::string& target)
{
    const QUrl url = TargetUrl(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}
