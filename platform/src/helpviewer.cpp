// The help viewer window: contents, index and search on the left, the topic on the right, rendered
// by Qt's own Markdown support. See platform/help.h.
//
// Invariants: there is at most one viewer. While a modal dialog runs, the viewer is a window of
// that dialog, since a modal dialog blocks every other window; it is made again when its owner
// took it along.
#include "helpguide.h"
#include "helppage.h"
#include "platform/help.h"
#include "registry.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {

// The data role under which the rows of the contents, index and results keep their topic name; the
// visible text is only the title.
constexpr int kTopicRole = Qt::UserRole + 1;

QString ToQt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Rows and links do not call ShowTopic directly but go through HelpShowTopic, which also records
// the topic in ViewerState. A new way of opening a topic should do the same, or HelpShownTopic
// falls behind.
class HelpViewer : public QWidget
{
public:
    explicit HelpViewer(QWidget* parent);

    void ShowPage(HelpPage page);
    // Returns false, with the page left as it was, when no section has the name.
    bool ShowTopic(const std::string& name);
    const std::string& Shown() const { return shown_; }

private:
    QWidget* MakeContents();
    QWidget* MakeIndex();
    QWidget* MakeSearch();
    void FillIndex(const QString& filter);
    void FocusPage(HelpPage page);
    void MarkInContents(const std::string& name);
    void RunSearch();
    void FollowLink(const QUrl& url);
    void ScrollToHeading(const std::string& name);

    QTabWidget* tabs_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* indexFilter_ = nullptr;
    QListWidget* index_ = nullptr;
    QLineEdit* query_ = nullptr;
    QListWidget* results_ = nullptr;
    QLabel* resultCount_ = nullptr;
    HelpTopicPage* page_ = nullptr;
    // The guide file now loaded in the page, empty until the first topic; ShowTopic compares it to
    // avoid loading the same file again.
    std::string file_;
    // The name last shown by this window. HelpOpen takes an empty one as the sign of a new viewer
    // that has no page yet.
    std::string shown_;
};

struct ViewerState
{
    // Turns null by itself when the window is deleted, be it by its Close button, by its owner or
    // by HelpClose.
    QPointer<HelpViewer> viewer;
    std::string shown; // kept when the viewer goes with its owner
};

ViewerState& Viewer()
{
    static ViewerState state;
    return state;
}

void OpenTopicOf(QTreeWidgetItem* item)
{
    if (item != nullptr)
        HelpShowTopic(item->data(0, kTopicRole).toString().toStdString());
}

void OpenTopicOf(QListWidgetItem* item)
{
    if (item != nullptr)
        HelpShowTopic(item->data(kTopicRole).toString().toStdString());
}

/// The room the contents tree needs beside its titles: the tab page's margins, the tree's frame
/// and its vertical scroll bar.
constexpr int kContentsChrome = 44;

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Help"));
    tabs_ = new QTabWidget;
    tabs_->addTab(MakeContents(), QStringLiteral("&Contents"));
    tabs_->addTab(MakeIndex(), QStringLiteral("&Index"));
    tabs_->addTab(MakeSearch(), QStringLiteral("&Search"));
    // Connected once all tabs are in: adding the first one already changes the current tab, while
    // the fields of later tabs are not yet set. The tab order must match the values of HelpPage,
    // as the index is cast here and back again in ShowPage.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this](int page) { FocusPage(static_cast<HelpPage>(page)); });
    page_ = new HelpTopicPage;
    page_->setObjectName(QStringLiteral("Topic"));
    // The browser must not follow links itself, or it would load a file without file_, shown_ and
    // the contents row being updated.
    page_->setOpenLinks(false);
    connect(page_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { FollowLink(url); });

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs_);
    splitter->addWidget(page_);
    splitter->setStretchFactor(1, 1);
    // Wide enough for the titles shown at first, within limits; a longer one scrolls, never elided.
    contents_->resizeColumnToContents(0);
    // A title column of 300 gives 344 and leaves 556 for the page; one of 400 would give 444 and
    // is held to 380.
    const int contentsWidth = std::clamp(contents_->columnWidth(0) + kContentsChrome, 260, 380);
    splitter->setSizes({contentsWidth, 900 - contentsWidth});
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Closing destroys the window, so the next opening builds a new one and takes the topic to
    // show from ViewerState.
    setAttribute(Qt::WA_DeleteOnClose);

    QSize size(960, 680);
    // At most nine tenths of the screen: with 1024 x 768 available the limit is 922 x 691, and the
    // window becomes 922 x 680.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr)
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
}

QWidget* HelpViewer::MakeContents()
{
    contents_ = new QTreeWidget;
    contents_->setObjectName(QStringLiteral("Contents"));
    contents_->setHeaderHidden(true);
    contents_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    contents_->header()->setStretchLastSection(false);
    // Holds the latest item of each heading level, indexed by the level itself, so slots 1 to 6
    // are used and slot 0 stays empty.
    std::vector<QTreeWidgetItem*> open(7, nullptr);
    for (const HelpSection& section : HelpSections()) {
        // A name opens only the first heading that bears it, so a row for a later one would lead
        // to the wrong place.
        if (!section.primary)
            continue;
        const int level = std::clamp(section.topic.level, 1, 6);
        QTreeWidgetItem* parent = nullptr;
        // The parent is the nearest open heading of a lower level, so a skipped level does no
        // harm: a level 3 straight after a level 1 goes under that level 1. With none open, the
        // item goes to the top of the tree.
        for (int up = level - 1; up >= 1 && parent == nullptr; --up)
            parent = open[static_cast<std::size_t>(up)];
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
        item->setText(0, ToQt(section.topic.title));
        item->setData(0, kTopicRole, ToQt(section.topic.name));
        open[static_cast<std::size_t>(level)] = item;
        // Deeper headings end here. In the sequence 2, 3, 2, 4 the last one must go under the
        // second level 2, not under the old level 3.
        for (std::size_t deeper = static_cast<std::size_t>(level) + 1; deeper < open.size(); ++deeper)
            open[deeper] = nullptr;
        if (level == 1)
            std::fill(open.begin() + 2, open.end(), nullptr);
    }
    for (int i = 0; i < contents_->topLevelItemCount(); ++i)
        contents_->topLevelItem(i)->setExpanded(true);
    // Activation covers the keyboard, the click signal a single click. Where one click raises
    // both, the second opening finds the file loaded and only scrolls to the heading again.
    connect(contents_, &QTreeWidget::itemActivated, this, [](QTreeWidgetItem* item) { OpenTopicOf(item); });
    connect(contents_, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) { OpenTopicOf(item); });
    return contents_;
}

QWidget* HelpViewer::MakeIndex()
{
    auto* page = new QWidget;
    auto* label = new QLabel(QStringLiteral("&Type the word to find:"));
    indexFilter_ = new QLineEdit;
    indexFilter_->setObjectName(QStringLiteral("IndexFilter"));
    label->setBuddy(indexFilter_);
    index_ = new QListWidget;
    index_->setObjectName(QStringLiteral("Index"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(indexFilter_);
    layout->addWidget(index_, 1);
    connect(indexFilter_, &QLineEdit::textChanged, this, [this](const QString& text) { FillIndex(text); });
    // Return opens the selected row, or the first when none is current. With an empty list item(0)
    // is null, which OpenTopicOf ignores.
    connect(indexFilter_, &QLineEdit::returnPressed, this, [this] {
        OpenTopicOf(index_->currentItem() != nullptr ? index_->currentItem() : index_->item(0));
    });
    connect(index_, &QListWidget::itemActivated, this, [](QListWidgetItem* item) { OpenTopicOf(item); });
    connect(index_, &QListWidget::itemClicked, this, [](QListWidgetItem* item) { OpenTopicOf(item); });
    FillIndex({});
    return page;
}

/// The index lists every topic by its title, sorted without regard to case; the filter keeps the
/// titles that hold it.
void HelpViewer::FillIndex(const QString& filter)
{
    std::vector<HelpTopic> topics = HelpTopics();
    // The stable sort keeps topics whose titles differ only in case, or not at all, in the order
    // HelpTopics gave them.
    std::stable_sort(topics.begin(), topics.end(), [](const HelpTopic& a, const HelpTopic& b) {
        return ToQt(a.title).compare(ToQt(b.title), Qt::CaseInsensitive) < 0;
    });
    index_->clear();
    for (const HelpTopic& topic : topics) {
        const QString title = ToQt(topic.title);
        if (!filter.isEmpty() && !title.contains(filter, Qt::CaseInsensitive))
            continue;
        // Giving the list as parent appends the item and hands over its ownership, so the rows
        // come out in the sorted order.
        auto* item = new QListWidgetItem(title, index_);
        item->setData(kTopicRole, ToQt(topic.name));
    }
    // Selecting the first match lets Return in the filter field open it at once.
    if (index_->count() > 0)
        index_->setCurrentRow(0);
}

QWidget* HelpViewer::MakeSearch()
{
    auto* page = new QWidget;
    auto* label = new QLabel(QStringLiteral("&Words to search for:"));
    query_ = new QLineEdit;
    query_->setObjectName(QStringLiteral("SearchText"));
    label->setBuddy(query_);
    auto* find = new QPushButton(QStringLiteral("&Find"));
    find->setObjectName(QStringLiteral("Find"));
    auto* row = new QHBoxLayout;
    row->addWidget(query_, 1);
    row->addWidget(find);
    resultCount_ = new QLabel;
    results_ = new QListWidget;
    results_->setObjectName(QStringLiteral("SearchResults"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(resultCount_);
    layout->addWidget(results_, 1);
    // The search runs on Find or Return only, unlike the index, which is filtered again at each
    // change of its text.
    connect(find, &QPushButton::clicked, this, [this] { RunSearch(); });
    connect(query_, &QLineEdit::returnPressed, this, [this] { RunSearch(); });
    connect(results_, &QListWidget::itemActivated, this, [](QListWidgetItem* item) { OpenTopicOf(item); });
    connect(results_, &QListWidget::itemClicked, this, [](QListWidgetItem* item) { OpenTopicOf(item); });
    return page;
}

void HelpViewer::RunSearch()
{
    // Rows of the previous search go first, so a search without a match leaves an empty list and
    // "0 topics found".
    results_->clear();
    const std::vector<HelpTopic> found = HelpSearch(query_->text().toStdString());
    for (const HelpTopic& topic : found) {
        auto* item = new QListWidgetItem(ToQt(topic.title), results_);
        item->setData(kTopicRole, ToQt(topic.name));
    }
    resultCount_->setText(found.size() == 1 ? QStringLiteral("1 topic found")
                                            : QStringLiteral("%1 topics found").arg(found.size()));
}

void HelpViewer::ShowPage(HelpPage page)
{
    tabs_->setCurrentIndex(static_cast<int>(page));
    // Needed besides the tab's signal, which is not sent when the page is already the current one.
    FocusPage(page);
}

void HelpViewer::FocusPage(HelpPage page)
{
    // A value other than Index or Search falls to the contents. The casts give the three branches
    // one common type.
    QWidget* focus = page == HelpPage::Index    ? static_cast<QWidget*>(indexFilter_)
                     : page == HelpPage::Search ? static_cast<QWidget*>(query_)
                                                : static_cast<QWidget*>(contents_);
    focus->setFocus();
}

bool HelpViewer::ShowTopic(const std::string& name)
{
    const HelpSection* section = HelpFindSection(name);
    if (section == nullptr)
        return false;
    // Topics of one file share a loaded page, so moving between them only scrolls.
    if (file_ != section->topic.file) {
        const QString path = ToQt(HelpGuideDirectory() + "/" + section->topic.file);
        page_->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
        // A newly loaded document has neither fitted pictures nor the blank below its end. Both
        // must be in place before ScrollToHeading, because the heights of the pictures shift the
        // headings under them.
        page_->LayOut();
        file_ = section->topic.file;
    }
    shown_ = name;
    ScrollToHeading(name);
    MarkInContents(name);
    return true;
}

/// Makes the topic the current row of the contents, without opening it again.
void HelpViewer::MarkInContents(const std::string& name)
{
    const QString wanted = ToQt(name);
    for (QTreeWidgetItemIterator it(contents_); *it != nullptr; ++it) {
        if ((*it)->data(0, kTopicRole).toString() != wanted)
            continue;
        // Holds back the tree's signals while the current row changes, until the end of this pass.
        // A name without a row leaves the current row as it was.
        const QSignalBlocker quiet(contents_);
        contents_->setCurrentItem(*it);
        contents_->scrollToItem(*it);
        return;
    }
}

/// Puts the heading of a topic at the top of the page.
void HelpViewer::ScrollToHeading(const std::string& name)
{
    QTextDocument* document = page_->document();
    // Lays the text out at the visible width first, so that the block positions read below are
    // those on screen.
    document->setTextWidth(page_->viewport()->width());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Level 0 is ordinary text. The heading's text is turned into a name by HelpSlug and the
        // first match wins, which agrees with the primary section that the name opens.
        if (block.blockFormat().headingLevel() == 0 || HelpSlug(block.text().toStdString()) != name)
            continue;
        const QRectF box = document->documentLayout()->blockBoundingRect(block);
        page_->verticalScrollBar()->setValue(static_cast<int>(box.top()));
        return;
    }
    // No heading matches, so the page shows the start of the file.
    page_->verticalScrollBar()->setValue(0);
}

/// A link to a file of the guide opens its topic (the heading named after '#', else the file's
/// first); other links go to the desktop.
void HelpViewer::FollowLink(const QUrl& url)
{
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
        url.scheme() == QLatin1String("mailto")) {
        QDesktopServices::openUrl(url);
        return;
    }
    const std::string fragment = url.fragment().toStdString();
    const std::string path = url.path().toStdString();
    // A bare "#name" link has no path and means the loaded file. Otherwise only the file name
    // counts: "../guide/tools.md" is looked up as "tools.md".
    const std::string file = path.empty() ? file_ : QFileInfo(url.path()).fileName().toStdString();
    // For an unknown heading HelpShowTopic returns false, having brought up the Contents tab, and
    // the link's file is then tried.
    if (!fragment.empty() && HelpShowTopic(fragment))
        return;
    // Sections come in contents order, so the first match is the first primary heading of the
    // file.
    for (const HelpSection& section : HelpSections())
        if (section.primary && section.topic.file == file) {
            HelpShowTopic(section.topic.name);
            return;
        }
}

/// Moves the window so that the whole of it is on its screen.
void FitOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    QPoint corner = frame.topLeft();
    // The right edge of a QRect is left + width - 1, hence the + 1: on a screen from 0 to 1919 a
    // frame 960 wide starts at 960 at most. The outer max comes last, so a window larger than the
    // screen keeps its top left corner visible.
    corner.setX(std::max(room.left(), std::min(corner.x(), room.right() - frame.width() + 1)));
    corner.setY(std::max(room.top(), std::min(corner.y(), room.bottom() - frame.height() + 1)));
    if (corner != frame.topLeft())
        window.move(corner);
}

/// The viewer, made or moved so that it is not blocked by a running modal dialog.
HelpViewer& ViewerWindow()
{
    ViewerState& state = Viewer();
    // Null when no modal dialog runs, which makes the viewer a window without an owner.
    QWidget* modal = QApplication::activeModalWidget();
    HelpViewer* viewer = state.viewer.data();
    // Works both ways: the viewer moves under a dialog that has opened, and away from one that is
    // no longer the active modal widget.
    if (viewer != nullptr && viewer->parentWidget() != modal) {
        // setParent hides the window and may lose its place, so the geometry is saved and put
        // back, and show() below is needed for a moved viewer too.
        const QRect where = viewer->geometry();
        viewer->setParent(modal, Qt::Window);
        viewer->setGeometry(where);
    }
    if (viewer == nullptr) {
        viewer = new HelpViewer(modal);
        state.viewer = viewer;
    }
    viewer->show();
    // Comes after show(), since the size of the window frame is not known before.
    FitOnScreen(*viewer);
    viewer->raise();
    viewer->activateWindow();
    return *viewer;
}

bool FirstTopic(std::string& name)
{
    const std::vector<HelpTopic> topics = HelpTopics();
    if (topics.empty())
        return false;
    name = topics.front().name;
    return true;
}

} // namespace

bool HelpOpen(HelpPage page)
{
    std::string first;
    // Without topics no window is made at all.
    if (!FirstTopic(first))
        return false;
    HelpViewer& viewer = ViewerWindow();
    // Only a new viewer needs a topic; an open one keeps its page. The topic of the last viewer is
    // taken up again if the guide still has it, else the first one.
    if (viewer.Shown().empty())
        viewer.ShowTopic(Viewer().shown.empty() || !HelpHasTopic(Viewer().shown) ? first : Viewer().shown);
    Viewer().shown = viewer.Shown();
    viewer.ShowPage(page);
    return true;
}

bool HelpShowTopic(std::string_view name)
{
    // The name is checked before the window is touched: an unknown one opens the contents, with
    // the topic on show kept, and returns false.
    if (!HelpHasTopic(name)) {
        HelpOpen(HelpPage::Contents);
        return false;
    }
    HelpViewer& viewer = ViewerWindow();
    viewer.ShowTopic(std::string(name));
    Viewer().shown = viewer.Shown();
    return true;
}

std::string HelpShownTopic()
{
    // Read from the kept state and not from the window, so the answer outlives the viewer; it is
    // empty until a topic has been shown.
    return Viewer().shown;
}

void HelpClose()
{
    // Deletes at once, and deleting null does nothing. The QPointer clears itself, while the kept
    // topic stays for the next HelpOpen.
    delete Viewer().viewer.data();
}
