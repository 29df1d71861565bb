// The topic page. See helppage.h.
#include "helppage.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/// The property of a fitted picture's format that keeps the guide's name of the picture.
constexpr int kPictureNameProperty = QTextFormat::UserProperty;

} // namespace

const QImage& HelpTopicPage::Picture(const QString& name)
{
    // The outcome of the first lookup is kept even when it is a null image, so a name that yields
    // no picture is not looked up again on each resize.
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
    // The reference points into a std::map, whose elements stay in place when other names are
    // added, so a caller may keep it across later calls.
    return pictures_[name] = image;
}

/// The width that a picture of the block may take: the page's, less the margins and indents.
qreal HelpTopicPage::Room(const QTextBlock& block) const
{
    const QTextDocument* page = document();
    const QTextBlockFormat format = block.blockFormat();
    qreal indent = format.indent();
    // A list item's indent is held by the list's format, apart from the block's own, so the two
    // add up. With a viewport of 700, a margin of 4, one list level and an indent width of 40, the
    // room is 700 - 8 - 40 = 652.
    if (const QTextList* list = block.textList())
        indent += list->format().indent();
    return viewport()->width() - 2 * page->documentMargin() - format.leftMargin() - format.rightMargin() -
           indent * page->indentWidth() - format.textIndent();
}

/// The format that shows a picture in the room; none when it shows so already.
std::optional<QTextImageFormat> HelpTopicPage::Fitted(QTextImageFormat format, qreal room)
{
    // A format that is already fitted names the scaled copy, so the guide's name comes from the
    // property. Each copy is thus scaled from the original picture and not from an earlier copy.
    QString name = format.stringProperty(kPictureNameProperty);
    if (name.isEmpty())
        name = format.name();
    const QImage& image = Picture(name);
    if (image.isNull())
        return std::nullopt;
    // Rounded down so that the picture never exceeds the room, and at least 1 because a very
    // narrow page can give a room of zero or less.
    const int width = static_cast<int>(std::max<qreal>(1, std::floor(room)));
    if (image.width() <= width || whole_.contains(name)) {
        if (format.name() == name)
            return std::nullopt;
        // Back to the original: without the width and height the picture takes its own size, and
        // without the property it no longer counts as fitted.
        format.setName(name);
        format.clearProperty(QTextFormat::ImageWidth);
        format.clearProperty(QTextFormat::ImageHeight);
        format.clearProperty(kPictureNameProperty);
        return format;
    }
    const QString fitted = QStringLiteral("fitted:") + name;
    // A copy of the same width is left alone, so a resize that changes only the height does not
    // scale the pictures again.
    if (format.name() == fitted && static_cast<int>(format.width()) == width)
        return std::nullopt;
    // The height keeps the proportions: a picture of 1600 x 900 in a width of 652 gets 366.75,
    // rounded to 367. The minimum of 1 keeps a very flat picture from vanishing.
    const int height =
        std::max(1, static_cast<int>(std::lround(double(image.height()) * width / image.width())));
    // The copy has device pixels, the format logical ones: at a ratio of 2, a picture shown at 652
    // x 367 is scaled to 1304 x 734.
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

QString HelpTopicPage::WidePictureAt(QPoint point)
{
    // Block rectangles are in document coordinates, so the scroll offsets are added: a point 50
    // below the viewport's top with the page scrolled by 1200 is at 1250.
    const QPointF at(point.x() + horizontalScrollBar()->value(), point.y() + verticalScrollBar()->value());
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        if (!box.contains(at) || block.layout() == nullptr)
            continue;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            const bool fitted = image.hasProperty(kPictureNameProperty);
            const QString name = fitted ? image.stringProperty(kPictureNameProperty) : image.name();
            // The block's layout counts text positions from the start of the block, while a
            // fragment's position counts from the start of the document.
            const int inBlock = fragment.position() - block.position();
            const QTextLine line = block.layout()->lineForTextPosition(inBlock);
            if (!line.isValid())
                continue;
            const QSizeF size = fitted ? QSizeF(image.width(), image.height()) : QSizeF(Picture(name).size());
            const QRectF shown(box.topLeft() + QPointF(line.cursorToX(inBlock), line.y()), size);
            // A picture that simply fits the page gives an empty name, so it gets neither the
            // click nor the tool tip.
            if (shown.contains(at))
                return fitted || whole_.contains(name) ? name : QString();
        }
    }
    return {};
}

void HelpTopicPage::mouseReleaseEvent(QMouseEvent* event)
{
    // The picture is taken before the click is handled: a click on a link loads another page.
    const QPoint at = event->position().toPoint();
    const bool plain = event->button() == Qt::LeftButton && anchorAt(at).isEmpty();
    const QString name = plain ? WidePictureAt(at) : QString();
    const QUrl shown = source();
    QTextBrowser::mouseReleaseEvent(event);
    // A release that ends a text selection is not a click on the picture, and after a change of
    // source the name belongs to a page that is gone.
    if (name.isEmpty() || textCursor().hasSelection() || source() != shown)
        return;
    // erase returns 0 when the name was not in the set, so each click switches between fitted and
    // whole. LayOut then applies the new state.
    if (!whole_.erase(name))
        whole_.insert(name);
    LayOut();
}

bool HelpTopicPage::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString name = WidePictureAt(help->pos());
        if (!name.isEmpty()) {
            QToolTip::showText(help->globalPos(),
                               whole_.contains(name)
                                   ? QStringLiteral("Click to fit the picture to the page")
                                   : QStringLiteral("Click to see the picture at its full size"));
            return true;
        }
    }
    return QTextBrowser::viewportEvent(event);
}

void HelpTopicPage::LayOut()
{
    // The pictures come first, then the blank: a viewport 600 high with a margin of 4 gets a
    // bottom margin of 592. It is set only when it differs, since setting the frame format lays
    // the document out again.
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
    // Changes are gathered first and applied after the walk, because setting a format alters the
    // fragments that the iterators go through. The positions stay right, since a format change
    // neither adds nor removes characters.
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
        // The format is set and not merged: a merge would leave the width, height and name
        // property that Fitted has cleared.
        cursor.setCharFormat(change.format);
    }
}
