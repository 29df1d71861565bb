// The clipboard over QClipboard. Private formats are MIME types of the program's own.
#include "platform/clipboard.h"

#include "platform/text.h"
#include "registry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <map>

namespace {

// Moves text, pictures and private data between the program and QClipboard. A private format is a
// number handed out for a name by registration; setting or testing data turns that number back
// into the name to build its MIME type, so a format has to be registered first. Without a
// QGuiApplication the calls store nothing and report failure or absence where they return a
// result.
constexpr const char* kPrivateMimePrefix = "application/x-tavor-";

std::map<std::string, std::uint32_t>& Formats()
{
    static std::map<std::string, std::uint32_t> formats;
    return formats;
}

QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::clipboard()
               : nullptr;
}

QString MimeOf(ClipboardFormat format)
{
    // The map is keyed by name, so the number is searched for; an unregistered number gives the
    // empty string that callers test.
    for (const auto& [name, value] : Formats())
        if (value == format.value)
            return QString(kPrivateMimePrefix) + QString::fromStdString(name);
    return {};
}

} // namespace

void ClipboardSetText(const std::string& text)
{
    if (QClipboard* clipboard = Clipboard())
        clipboard->setText(QString::fromStdString(TextToUtf8(text)));
}

std::optional<std::string> ClipboardGetText()
{
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    return TextFromUtf8(data->text().toStdString());
}

bool ClipboardSetBitmap(BitmapHandle bitmap)
{
    const QImage* image = BitmapImage(bitmap);
    QClipboard* clipboard = Clipboard();
    if (image == nullptr || clipboard == nullptr)
        return false;
    // QImage shares its pixels between copies, so a deep copy keeps the clipboard's picture apart
    // from later drawing on the bitmap.
    clipboard->setImage(image->copy());
    return true;
}

bool ClipboardHasPicture()
{
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    return data != nullptr && data->hasImage();
}

ClipboardFormat ClipboardRegisterFormat(const std::string& name)
{
    if (name.empty())
        return {};
    auto& formats = Formats();
    auto it = formats.find(name);
    // Entries are not removed, so size plus one is unused: the first name gets 1, the second 2,
    // and a repeated name its old number.
    if (it == formats.end())
        it = formats.emplace(name, static_cast<std::uint32_t>(formats.size() + 1)).first;
    return ClipboardFormat{it->second};
}

bool ClipboardSetTextAndData(const std::string& text, ClipboardFormat format,
                             const std::vector<std::uint8_t>& bytes)
{
    const QString mime = MimeOf(format);
    QClipboard* clipboard = Clipboard();
    if (mime.isEmpty() || clipboard == nullptr)
        return false;
    auto* data = new QMimeData;
    data->setData(
        mime, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    data->setText(QString::fromStdString(TextToUtf8(text)));
    // One QMimeData carries both forms, as a second set call would replace the first; the
    // clipboard takes ownership of it.
    clipboard->setMimeData(data);
    return true;
}

bool ClipboardHasData(ClipboardFormat format)
{
    const QString mime = MimeOf(format);
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    return data != nullptr && !mime.isEmpty() && data->hasFormat(mime);
}
