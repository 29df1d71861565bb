/*
 * Checks the guide reader, its viewer window and the F1 and Help button paths against three small
 * Markdown files that the fixture writes to a temporary directory. The tests go from data to
 * screen: headings become topic names, topics fill the viewer's contents, index and search, and a
 * window's own topic decides what help it brings up. The last tests measure how pictures and
 * headings are laid out on the page. The guide directory, the viewer and the dialogs' topic source
 * outlast a single test, so the teardown closes or clears all three.
 */
#include "platform/dialog.h"
#include "platform/event.h"
#include "platform/help.h"
#include "platform/window.h"
#include "registry.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

namespace {

// Two ids over the same form and record type, so that TopicFor can tell two open dialogs apart by
// template alone.
constexpr std::uint16_t kFirstTemplate = 9911;
constexpr std::uint16_t kSecondTemplate = 9912;

struct Plain
{
    char title[40] = "";
};

/// A small guide: the contents file names b.md before a.md, and a.md repeats a heading of b.md.
class HelpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The links set the topic order, b.md before a.md. The link to a.md names a heading, yet
        // the whole file counts: its Shared heading turns up among the hidden ones.
        TestWriteFile(dir_.File("contents.md"), "# Guide\n\nSee [B](b.md) and [A](a.md#alpha).\n");
        TestWriteFile(dir_.File("a.md"), "# Alpha\n\nThe first words.\n\n## Shared\n\nA's copy.\n");
        // The backquotes must vanish from the topic's name, and the # line inside the fence must
        // not become a topic. The three heading levels give the contents tree its nesting.
        TestWriteFile(dir_.File("b.md"),
                      "# Beta `code`\n\nCounties and rivers.\n\n```\n# not a heading\n```\n"
                      "## Shared\n\nB's copy, with counties.\n\n### File: Open...\n\nOpens.\n");
        // The picture test rewrites a.md after this call and still expects its pictures on the
        // page, so a page's text has to be read when it is shown, not here.
        HelpSetGuideDirectory(dir_.Path());
    }
    // Runs while dir_ still exists, since members are destroyed after it. The viewer goes first,
    // while its guide is still set.
    void TearDown() override
    {
        HelpClose();
        DlgSetHelpTopicSource(nullptr);
        HelpSetGuideDirectory({});
    }

    TestTempDir dir_{"tavor help"};
};

// Reduces topics to their names, so that one comparison checks content, order and count together.
std::vector<std::string> Names(const std::vector<HelpTopic>& topics)
{
    std::vector<std::string> names;
    for (const HelpTopic& topic : topics)
        names.push_back(topic.name);
    return names;
}

// Looks the window up afresh on each call. Null means that no viewer is open, which the tests use
// to tell whether a call or a key press opened one.
QWidget* Viewer()
{
    return TestFindWindow(QStringLiteral("HelpViewer"));
}

// Ignores the second argument: the template id alone decides. Both results are names of topics in
// the fixture's guide.
std::string TopicFor(std::uint16_t templateId, std::string_view)
{
    return templateId == kFirstTemplate ? "alpha" : "beta-code";
}

// Only the id differs between the two dialogs. The record size and the bound field both refer to
// Plain, so a change to that struct carries through here.
DlgSchema PlainSchema(std::uint16_t id)
{
    return {id,
            TAVOR_SOURCE_DIR "/platform/tests/dialogs/testsettings.ui",
            sizeof(Plain),
            {
                {kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0},
                {kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0},
                {100, "Title", DlgControlType::Edit, DlgBind(&Plain::title), {}, 0, 0},
            }};
}

} // namespace

TEST(HelpSlug, HeadingsBecomeTheNamesThatCodeUses)
{
    // Letters become lower case, punctuation drops out and each space becomes a hyphen, with runs
    // left unmerged: "Layers > Layers" loses the > but keeps both spaces, hence two hyphens.
    // Underscores and digits stay.
    const std::pair<const char*, const char*> cases[] = {
        {"File: Open...", "file-open"},
        {"Layers > Layers", "layers--layers"},
        {"Help: About Tavor GIS", "help-about-tavor-gis"},
        {"The expression language", "the-expression-language"},
        {"snake_case and 2 digits", "snake_case-and-2-digits"},
    };
    for (const auto& [heading, slug] : cases)
        EXPECT_EQ(HelpSlug(heading), slug) << heading;
}

TEST_F(HelpTest, TopicsFollowTheContentsAndTheFirstOfTwoHeadingsKeepsTheName)
{
    // The contents file's own heading comes first, then the three of b.md, then Alpha. The Shared
    // of a.md arrives second, so it gets no name and is listed as hidden instead.
    EXPECT_EQ(Names(HelpTopics()),
              (std::vector<std::string>{"guide", "beta-code", "shared", "file-open", "alpha"}));
    EXPECT_EQ(HelpTopics()[2].file, "b.md");
    ASSERT_EQ(HelpHiddenHeadings().size(), 1u);
    EXPECT_EQ(HelpHiddenHeadings()[0].file, "a.md");
    EXPECT_TRUE(HelpHasTopic("file-open"));
    EXPECT_FALSE(HelpHasTopic("not-a-heading"));

    // Case does not matter, and a topic's text ends at the next heading: file-open lies below
    // Shared but does not match. The hidden copy in a.md is not found either.
    EXPECT_EQ(Names(HelpSearch("COUNTIES")), (std::vector<std::string>{"beta-code", "shared"}));
    // Every word must occur. Beta has "counties" but not "copy", so only Shared is left.
    EXPECT_EQ(Names(HelpSearch("counties copy")), (std::vector<std::string>{"shared"}));
    // A blank query finds nothing rather than everything.
    EXPECT_TRUE(HelpSearch("   ").empty());

    // Changing the directory drops the topics already loaded. With none to show, HelpOpen reports
    // failure and creates no window.
    HelpSetGuideDirectory(dir_.File("missing"));
    EXPECT_TRUE(HelpTopics().empty());
    EXPECT_FALSE(HelpOpen(HelpPage::Contents));
    EXPECT_EQ(Viewer(), nullptr);
}

TEST_F(HelpTest, TheViewerShowsTopicsFromItsContentsIndexAndSearch)
{
    ASSERT_TRUE(HelpOpen(HelpPage::Contents));
    QWidget* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(HelpShownTopic(), "guide");
    auto* contents = TestFindChild<QTreeWidget>(*viewer, QStringLiteral("Contents"));
    ASSERT_NE(contents, nullptr);
    // One top-level item for each level-one heading: Guide, Beta code, Alpha.
    ASSERT_EQ(contents->topLevelItemCount(), 3);
    EXPECT_EQ(contents->topLevelItem(1)->text(0), QStringLiteral("Beta code"));
    QTreeWidgetItem* beta = contents->topLevelItem(1);
    // Deeper headings nest under the one before them: Shared (##) in Beta, File: Open... (###) in
    // Shared.
    ASSERT_TRUE(beta != nullptr && beta->childCount() == 1);
    QTreeWidgetItem* shared = beta->child(0);
    ASSERT_TRUE(shared != nullptr && shared->childCount() == 1);
    EXPECT_EQ(shared->child(0)->text(0), QStringLiteral("File: Open..."));
    // Emitting the signal directly avoids working out where the item is on the screen.
    emit contents->itemClicked(contents->topLevelItem(2), 0);
    EXPECT_EQ(HelpShownTopic(), "alpha");
    auto* page = TestFindChild<QTextBrowser>(*viewer, QStringLiteral("Topic"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("The first words.")));

    ASSERT_TRUE(HelpOpen(HelpPage::Index));
    auto* filter = TestFindChild<QLineEdit>(*viewer, QStringLiteral("IndexFilter"));
    auto* index = TestFindChild<QListWidget>(*viewer, QStringLiteral("Index"));
    ASSERT_TRUE(filter != nullptr && index != nullptr);
    // The index holds the same five topics but sorted by title, so Alpha, last in the guide, comes
    // first.
    EXPECT_EQ(index->count(), 5);
    EXPECT_EQ(index->item(0)->text(), QStringLiteral("Alpha"));
    // Only "File: Open..." contains the typed text, and Return in the filter opens the remaining
    // entry.
    TestType(*filter, QStringLiteral("open"));
    ASSERT_EQ(index->count(), 1);
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(HelpShownTopic(), "file-open");
    // The page holds the whole file: this sentence belongs to Shared, not to the topic shown.
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("B's copy")));

    ASSERT_TRUE(HelpOpen(HelpPage::Search));
    auto* query = TestFindChild<QLineEdit>(*viewer, QStringLiteral("SearchText"));
    auto* results = TestFindChild<QListWidget>(*viewer, QStringLiteral("SearchResults"));
    ASSERT_TRUE(query != nullptr && results != nullptr);
    TestType(*query, QStringLiteral("first words"));
    QTest::keyClick(query, Qt::Key_Return);
    ASSERT_EQ(results->count(), 1);
    emit results->itemClicked(results->item(0));
    EXPECT_EQ(HelpShownTopic(), "alpha");

    // A link to another file's heading opens it.
    emit page->anchorClicked(QUrl(QStringLiteral("b.md#file-open")));
    EXPECT_EQ(HelpShownTopic(), "file-open");
    // Without a heading in the link, the file's first topic is shown.
    emit page->anchorClicked(QUrl(QStringLiteral("a.md")));
    EXPECT_EQ(HelpShownTopic(), "alpha");

    // An unknown name fails and leaves the current topic in place.
    EXPECT_FALSE(HelpShowTopic("nowhere"));
    EXPECT_EQ(HelpShownTopic(), "alpha");
}

TEST_F(HelpTest, EachOfTwoOpenDialogsShowsItsOwnTopic)
{
    ASSERT_TRUE(DlgRegister(PlainSchema(kFirstTemplate)));
    ASSERT_TRUE(DlgRegister(PlainSchema(kSecondTemplate)));
    // Set before either dialog is created, because both the window's topic and its Help button
    // come from this source.
    DlgSetHelpTopicSource(TopicFor);
    Plain first;
    Plain second;
    Dialog* one = DlgCreate({}, kFirstTemplate, first);
    Dialog* two = DlgCreate({}, kSecondTemplate, second);
    ASSERT_TRUE(one != nullptr && two != nullptr);
    DlgShow(*one);
    DlgShow(*two);
    EXPECT_EQ(HelpWindowTopic(DlgWindow(*one)), "alpha");
    EXPECT_EQ(HelpWindowTopic(DlgWindow(*two)), "beta-code");

    // The first dialog's button gives the first dialog's topic, though the second came later.
    QWidget* oneWindow = WidgetOf(DlgWindow(*one));
    QWidget* twoWindow = WidgetOf(DlgWindow(*two));
    ASSERT_TRUE(oneWindow != nullptr && twoWindow != nullptr);
    // Collects all matches rather than the first, so that a second Help button would fail the
    // count.
    const auto buttons = oneWindow->findChildren<QPushButton*>(QString::fromLatin1(kDlgHelpButtonName));
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QStringLiteral("&Help"));
    TestClick(*buttons.front());
    EXPECT_EQ(HelpShownTopic(), "alpha");

    // F1 on the second shows the second's.
    twoWindow->activateWindow();
    // activateWindow only asks the window system; this also sets Qt's own idea of the active
    // window before the key is sent.
    QApplication::setActiveWindow(twoWindow);
    QTest::keyClick(twoWindow, Qt::Key_F1);
    EXPECT_EQ(HelpShownTopic(), "beta-code");
    // The teardown closes the viewer but not dialogs, so the test closes its own.
    DlgClose(one);
    DlgClose(two);
}

TEST_F(HelpTest, ADialogWithoutATopicGetsNoHelpButton)
{
    ASSERT_TRUE(DlgRegister(PlainSchema(kFirstTemplate)));
    // An empty name is how a source says that a template has no topic.
    DlgSetHelpTopicSource([](std::uint16_t, std::string_view) { return std::string(); });
    Plain record;
    Dialog* dialog = DlgCreate({}, kFirstTemplate, record);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(HelpWindowTopic(DlgWindow(*dialog)), "");
    QWidget* window = WidgetOf(DlgWindow(*dialog));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->findChildren<QPushButton*>(QString::fromLatin1(kDlgHelpButtonName)).isEmpty());
    DlgClose(dialog);
}

// F1 in the frame's window: a window inside a child window, the child window, a child without a
// topic and the frame's bar, while the frame has an F1 item of its own, as its Help menu has.
TEST_F(HelpTest, F1ShowsTheInnermostTopicAroundTheFocusElseGoesToTheFramesItem)
{
    const WindowHandle frame =
        WindowCreate({}, WindowClass{"Frame", {}, 0, {}, {}, kRgbWhite}, {{0, 0, 800, 600}, true});
    ASSERT_TRUE(frame);
    const WindowClass plain{"Child", {}, 0, {}, {}, kRgbWhite};
    const WindowHandle bar = WindowCreate(frame, plain, {{0, 0, 800, 30}, true, WindowDock::Top});
    const WindowHandle second = WindowCreate(frame, plain, {{320, 0, 620, 200}, true});
    const WindowHandle first = WindowCreate(frame, plain, {{0, 0, 300, 200}, true});
    const WindowHandle inner = WindowCreate(first, plain, {{10, 10, 110, 60}, true});
    ASSERT_TRUE(bar && first && second && inner);
    // Only these two windows get topics. The bar, the second child and the frame have none, so F1
    // there has to look elsewhere or fall through.
    HelpSetWindowTopic(first, "alpha");
    HelpSetWindowTopic(inner, "beta-code");
    QWidget* window = WidgetOf(frame);
    int frameItem = 0;
    auto* contents = new QAction(QStringLiteral("Contents"), window);
    // A shortcut's default context is its whole window, so this item gets F1 wherever the focus is
    // in the frame, unless a topic is found first.
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    window->addAction(contents);
    QObject::connect(contents, &QAction::triggered, [&frameItem] { ++frameItem; });
    // Opens no help by itself: it sets the active child and the keyboard focus separately, then
    // sends F1 to the focused widget.
    const auto press = [window](WindowHandle active, WindowHandle focused) {
        // With the viewer closed beforehand, finding one afterwards proves that this key press
        // opened it.
        HelpClose();
        window->activateWindow();
        // focusWidget() is null while no window of the application is active, so the focus check
        // below depends on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        EventSend(active, FrameworkEvent::Activate, 1);
        QWidget* focus = TestWindowWidget(focused);
        ASSERT_NE(focus, nullptr);
        // A plain widget takes no focus by default.
        focus->setFocusPolicy(Qt::StrongFocus);
        focus->setFocus();
        QApplication::processEvents();
        // A failed ASSERT leaves only this lambda; the case loop then goes on with its own checks.
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key_F1);
    };

    struct Case
    {
        WindowHandle focus;
        WindowHandle active; // the frame's active child window
        const char* shown;   // empty: the frame's item runs
    };
    // Inner has a topic of its own and wins over first, which encloses it. The bar has none and
    // takes that of the active child: "alpha" when first is active, nothing when second is, so the
    // frame's item runs.
    const Case cases[] = {
        {inner, first, "beta-code"}, {first, first, "alpha"}, {second, second, ""},
        {bar, first, "alpha"},       {bar, second, ""},
    };
    for (const Case& c : cases) {
        frameItem = 0;
        press(c.active, c.focus);
        const std::string label = "focus " + std::to_string(c.focus.value);
        EXPECT_EQ(Viewer() != nullptr ? HelpShownTopic() : "", c.shown) << label;
        // Exactly one of the two happens: either a topic is shown or the frame's item runs once.
        EXPECT_EQ(frameItem, *c.shown == '\0' ? 1 : 0) << label;
    }
    // An empty name removes the topic. Inner still has one, but the search goes outward from the
    // focus, never into child windows.
    HelpSetWindowTopic(first, "");
    frameItem = 0;
    press(first, first);
    EXPECT_EQ(frameItem, 1) << "a topic removed leaves F1 to the frame";
    // Takes the action with it while frameItem, which its handler holds by reference, is still in
    // scope.
    WindowDestroy(frame);
    QApplication::processEvents();
}

// A picture wider than the page is fitted to its width, so the page has nothing to scroll
// sideways; once the page is wide enough it shows the picture at its own size again. A narrow
// picture keeps its size throughout.
TEST_F(HelpTest, APictureWiderThanThePageIsFittedToItsWidth)
{
    // At 1200 pixels the picture is wider than the page at window widths 700 and 900, and narrower
    // than it at 1900.
    QImage wide(1200, 300, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    ASSERT_TRUE(wide.save(QString::fromStdString(dir_.File("wide.png"))));
    QImage narrow(100, 50, QImage::Format_RGB32);
    narrow.fill(Qt::darkBlue);
    ASSERT_TRUE(narrow.save(QString::fromStdString(dir_.File("narrow.png"))));
    // The heading stays Alpha, so the topic keeps its name. Each picture has a paragraph to
    // itself, so its block's rectangle also locates the picture.
    TestWriteFile(dir_.File("a.md"),
                  "# Alpha\n\nWide:\n\n![wide](wide.png)\n\nNarrow:\n\n![narrow](narrow.png)\n");
    ASSERT_TRUE(HelpShowTopic("alpha"));
    QWidget* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    auto* page = TestFindChild<QTextBrowser>(*viewer, QStringLiteral("Topic"));
    ASSERT_NE(page, nullptr);
    // The shown size of each picture, by the name the guide gives it.
    const auto shownWidths = [page] {
        std::map<QString, int> widths;
        for (QTextBlock block = page->document()->begin(); block.isValid(); block = block.next())
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat())
                    continue;
                const QTextImageFormat image = format.toImageFormat();
                // Keeps what follows the last colon, or the whole name if it has none, so the keys
                // are the plain file names.
                const QString name = image.name().section(':', -1);
                // A format without a width means that the picture is drawn at its own size.
                widths[name] = image.width() > 0 ? static_cast<int>(image.width()) : -1; // -1: its own
            }
        return widths;
    };
    const auto settle = [viewer](int width) {
        viewer->resize(width, 500);
        // Posted events carry the new size through to the layout, so they must run before anything
        // is measured.
        QApplication::processEvents();
    };

    settle(700);
    // Without a page narrower than the picture the checks below would prove nothing.
    ASSERT_LT(page->viewport()->width(), 1200);
    std::map<QString, int> widths = shownWidths();
    EXPECT_GT(widths["wide.png"], 0);
    EXPECT_LE(widths["wide.png"], page->viewport()->width());
    EXPECT_EQ(widths["narrow.png"], -1);
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
    // Kept to show that the fitted width is worked out again when the page grows.
    const int fitted = widths["wide.png"];

    settle(900);
    EXPECT_GT(shownWidths()["wide.png"], fitted) << "the picture follows the page's width";

    // A click on the fitted picture, near its right edge, shows it whole; another fits it again.
    const auto clickWide = [page] {
        QTextCursor cursor(page->document());
        cursor.movePosition(QTextCursor::End);
        for (QTextBlock block = page->document()->begin(); block.isValid(); block = block.next())
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat() &&
                    it.fragment().charFormat().toImageFormat().name().endsWith(QStringLiteral("wide.png"))) {
                    // The rectangle is in document coordinates, while the click needs viewport
                    // coordinates.
                    const QRectF box = page->document()->documentLayout()->blockBoundingRect(block);
                    const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                    const double width = image.width() > 0 ? image.width() : 1200;
                    page->verticalScrollBar()->setValue(static_cast<int>(box.top()));
                    page->horizontalScrollBar()->setValue(0);
                    QApplication::processEvents();
                    // The scroll position is read back rather than assumed to be box.top(),
                    // because a scroll bar limits its value to its range.
                    const QPoint at(static_cast<int>(box.left() + width * 0.9),
                                    static_cast<int>(box.top() - page->verticalScrollBar()->value() + 20));
                    QTest::mouseClick(page->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                    QApplication::processEvents();
                    // Leaves both loops at the first match, so the failure below is reached only
                    // when no picture matched.
                    return;
                }
        ADD_FAILURE() << "no wide picture";
    };
    clickWide();
    // At its own size the picture is wider than the page, so the page can now scroll sideways.
    EXPECT_EQ(shownWidths()["wide.png"], -1);
    EXPECT_GT(page->horizontalScrollBar()->maximum(), 0);
    clickWide();
    EXPECT_GT(shownWidths()["wide.png"], 0);
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);

    settle(1900);
    // The margin over 1200 leaves room for the space around the text.
    ASSERT_GT(page->viewport()->width(), 1250);
    widths = shownWidths();
    // The last click left the picture fitted, but a page this wide drops the fitting by itself.
    EXPECT_EQ(widths["wide.png"], -1);
    EXPECT_EQ(widths["narrow.png"], -1);
}

// The last topic of a file, however short, stands at the top of the page as the others do.
TEST_F(HelpTest, TheLastTopicOfAFileStandsAtTheTopOfThePage)
{
    ASSERT_TRUE(HelpShowTopic("file-open"));
    QWidget* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    auto* page = TestFindChild<QTextBrowser>(*viewer, QStringLiteral("Topic"));
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    // The first call opens the viewer, and the events after it settle its size. Showing the topic
    // again scrolls by the final layout.
    ASSERT_TRUE(HelpShowTopic("file-open"));
    QTextBlock heading = page->document()->lastBlock();
    // Level 0 is ordinary text, so this steps back over "Opens." to the last heading.
    while (heading.isValid() && heading.blockFormat().headingLevel() == 0)
        heading = heading.previous();
    ASSERT_EQ(heading.text(), QStringLiteral("File: Open..."));
    const QRectF box = page->document()->documentLayout()->blockBoundingRect(heading);
    // If the heading were at the very top of the document, an unscrolled page would pass the next
    // check too.
    EXPECT_GT(box.top(), 0);
    // One short line follows the heading, so the scroll range has to reach past the end of the
    // text for this position to be possible.
    EXPECT_EQ(page->verticalScrollBar()->value(), static_cast<int>(box.top()));
}
