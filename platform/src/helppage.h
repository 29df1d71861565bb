// The topic page of the help viewer: the guide's Markdown in a text browser whose pictures fit
// its width.
#pragma once

#include <QImage>
#include <QTextBrowser>
#include <QTextImageFormat>
#include <map>
#include <optional>
#include <set>

class QTextBlock;

/// The topic itself. A picture wider than the page is shown fitted to the page's width (a
/// screenshot of the whole program is wider than the viewer, and scrolling the page sideways would
/// take the text along), a narrower one at its own size; the pictures follow the page's width. A
/// fitted picture is a smoothly scaled copy, at the screen's pixel ratio, added to the document
/// under a name of its own; the document drops such copies with its text when another file loads.
/// A click on a fitted picture shows it at its own size, for its details (the page then scrolls
/// sideways), and a click on it then fits it again. Below its end the page keeps a blank as high
/// as the page, so that the last topic of a file can stand at the top as every other one does.
class HelpTopicPage final : public QTextBrowser
{
public:
    HelpTopicPage() { document()->setUndoRedoEnabled(false); }

    /// Fits the pictures and the blank below to the page's size; after a file is loaded.
    void LayOut();

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTextBrowser::resizeEvent(event);
        LayOut();
    }
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void FitPictures();
    /// The guide's name of the picture under a point of the viewport that is wider than its room
    /// (fitted, or shown whole after a click); empty when there is none.
    QString WidePictureAt(QPoint point);
    const QImage& Picture(const QString& name);
    qreal Room(const QTextBlock& block) const;
    std::optional<QTextImageFormat> Fitted(QTextImageFormat format, qreal room);

    std::map<QString, QImage> pictures_; // by the guide's name, which stays one file for the viewer's life
    std::set<QString> whole_;            // the wide pictures shown at their own size
};
