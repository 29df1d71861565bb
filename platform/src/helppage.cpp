// The topic page. See helppage.h.
#include "helppage.h"

#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/// The property of a fitted picture's format that keeps the guide's name of the picture.
constexpr int kPictureNameProperty = QTextFormat::UserProperty;

} // namespace

const QImage& HelpTopicPage::Picture(const QString& name)
{
    if (const auto known = pictures_.find(name); known != pictures_.end())
        return known->second;
    const QVariant picture = document()->resource(QTextDocument::ImageResource, QUrl(name));
    QImage image;
    if (picture.typeId() == QMetaType::QImage)
        image = picture.value<QImage>();
    else if (picture.typeId() == QMetaType::QPixmap)
        image = picture.value<QPixmap>().toImage();
    else if (picture.typeId() == QMetaType::QByteArray)
        image = QImage::fromData(picture.toByteArray());
    return pictures_[name] = image;
}

/// The width that a picture of the block may take: the page's, less the margins and indents.
qreal HelpTopicPage::Room(const QTextBlock& block) const
{
    const QTextDocument* page = document();
    const QTextBlockFormat format = block.blockFormat();
    qreal indent = format.indent();
    if (const QTextList* list = block.textList())
        indent += list->format().indent();
    return viewport()->width() - 2 * page->documentMargin() - format.leftMargin() - format.rightMargin() -
           indent * page->indentWidth() - format.textIndent();
}

/// The format that shows a picture in the room; none when it shows so already.
std::optional<QTextImageFormat> HelpTopicPage::Fitted(QTextImageFormat format, qreal room)
{
    QString name = format.stringProperty(kPictureNameProperty);
    if (name.isEmpty())
        name = format.name();
    const QImage& image = Picture(name);
    if (image.isNull())
        return std::nullopt;
    const int width = static_cast<int>(std::max<qreal>(1, std::floor(room)));
    if (image.width() <= width) {
        if (format.name() == name)
            return std::nullopt;
        format.setName(name);
        format.clearProperty(QTextFormat::ImageWidth);
        format.clearProperty(QTextFormat::ImageHeight);
        format.clearProperty(kPictureNameProperty);
        return format;
    }
    const QString fitted = QStringLiteral("fitted:") + name;
    if (format.name() == fitted && static_cast<int>(format.width()) == width)
        return std::nullopt;
    const int height =
        std::max(1, static_cast<int>(std::lround(double(image.height()) * width / image.width())));
    const qreal ratio = viewport()->devicePixelRatioF();
    QPixmap copy = QPixmap::fromImage(
        image.scaled(QSize(width, height) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    copy.setDevicePixelRatio(ratio);
    document()->addResource(QTextDocument::ImageResource, QUrl(fitted), copy);
    format.setName(fitted);
    format.setWidth(width);
    format.setHeight(height);
    format.setProperty(kPictureNameProperty, name);
    return format;
}

void HelpTopicPage::LayOut()
{
    FitPictures();
    QTextFrame* root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const qreal below = std::max<qreal>(0, viewport()->height() - 2 * document()->documentMargin());
    if (format.bottomMargin() != below) {
        format.setBottomMargin(below);
        root->setFrameFormat(format);
    }
}

void HelpTopicPage::FitPictures()
{
    struct Change
    {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Change> changes;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            if (auto format = Fitted(fragment.charFormat().toImageFormat(), Room(block)))
                changes.push_back({fragment.position(), fragment.length(), *format});
        }
    QTextCursor cursor(document());
    for (const Change& change : changes) {
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}
