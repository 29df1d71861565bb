// Every dialog of the program against its schema: one test over all Designer files at once.
// A module that adds dialogs adds its registration call to RegisterAll.
#include "db/fileslot.h" // before Qt, whose keywords it uses as names
#include "display/elementblocks.h"
#include "display/scale.h"
#include "display/thmblocks.h"
#include "drawing/styledlg.h"
#include "platform/colour.h"
#include "platform/dialog.h"
#include "platform/help.h"
#include "platform/sysdir.h"
#include "print/pagesetup.h"
#include "print/printersetup.h"
#include "print/session.h"
#include "select/dialogs.h"
#include "setup/start.h"
#include "shell/about.h"
#include "shell/prefs.h"
#include "sys/helptopics.h"
#include "sys/progress.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"
#include "themes/themedialogs.h"
#include "tools/layerpick.h"
#include "tools/radiusdlg.h"
#include "tools/state.h"
#include "windows/closefiles.h"
#include "windows/compress.h"
#include "windows/defcols.h"
#include "windows/import.h"
#include "windows/layerpick.h"
#include "windows/merge.h"
#include "windows/opentable.h"
#include "workspace/records.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Opens the registered dialogs one after another and compares them with their Designer files, a
// small screen, their own texts and the help guide. Most tests call RegisterAll first, so that
// they also work when run alone, then walk DlgAllSchemas, create a dialog from a zeroed record,
// inspect its window and close it. Problems are gathered in a string that must end up empty, so
// one run reports them together instead of stopping at the first. Registration, the system
// directory variable and the help topic source are shared by the whole process, so registration
// must bear repetition and the tests that change the other two put them back.
void RegisterAll()
{
    ClrRegisterDialogs();
    ProgRegisterDialogs();
    MapScaleRegisterDialogs();
    ToolRegisterDialogs();
    WksRegisterRecordDialogs();
    IniRegisterDialogs();
    AppRegisterAboutDialog();
    ThmRegisterDialogs();
    ThmRegisterThemeDialogs();
    PageRegisterElementDialogs();
    FdlgRegisterDialogs();
    LpickRegisterDialogs();
    DcolRegisterDialogs();
    OtabRegisterDialogs();
    ImpRegisterDialogs();
    CompressRegisterDialogs();
    MergeRegisterDialogs();
    SelRegisterDialogs();
    DobjRegisterStyleDialogs();
    PrtRegisterPrintDialog();
    PrtRegisterPageSetupDialog();
    PrtRegisterPrinterSetupDialog();
    SetupRegisterDialogs();
    LpickRegisterActiveLayerDialog();
}

/// Opens every registered dialog; the problems, one a line (empty when all open).
std::string OpenEveryDialog()
{
    std::string problems;
    for (const DlgSchema* schema : DlgAllSchemas()) {
        // The vector zeroes its bytes, so the dialog starts from an all-zero record of exactly the
        // size its schema gives. It is declared before the dialog is created and outlives
        // DlgClose, as the dialog may use the record until then.
        std::vector<std::byte> record(schema->stateSize);
        Dialog* dialog = DlgCreate({}, schema->templateId, record.data(), record.size());
        if (dialog == nullptr)
            problems += DlgLastError() + "\n";
        else if (DlgFind(DlgWindow(*dialog)) != dialog)
            problems += "dialog " + std::to_string(schema->templateId) + " is not found by its window\n";
        DlgClose(dialog);
    }
    return problems;
}

/// The dialogs whose size exceeds a screen of width x height pixels, one a line with its size.
std::string DialogsLargerThan(int width, int height)
{
    std::string problems;
    for (const DlgSchema* schema : DlgAllSchemas()) {
        std::vector<std::byte> record(schema->stateSize);
        // The windows that exist now are noted so that the new one can be told from them; windows
        // left by something else would otherwise be measured as this dialog's.
        const QWidgetList before = QApplication::topLevelWidgets();
        Dialog* dialog = DlgCreate({}, schema->templateId, record.data(), record.size());
        // A dialog that can't be created has no size to judge. EveryDialogOpensWithItsRecord
        // reports that failure.
        if (dialog == nullptr)
            continue;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->inherits("QDialog") || before.contains(widget))
                continue;
            // The preferred size is raised to the minimum in each direction separately: a hint of
            // 300 x 200 with a minimum of 400 x 100 counts as 400 x 200. The dialog isn't shown
            // here, so its current size would say little.
            const QSize size = widget->sizeHint().expandedTo(widget->minimumSize());
            if (size.width() > width || size.height() > height)
                problems += schema->file + ": " + std::to_string(size.width()) + " x " +
                            std::to_string(size.height()) + "\n";
        }
        DlgClose(dialog);
    }
    return problems;
}

/// Names another system directory for its lifetime.
class SystemDirScope
{
public:
    // The old directory is read in the initializer list, before the body changes the variable; the
    // other order would save the new directory as the previous one.
    explicit SystemDirScope(const std::string& directory) : previous_(PlatformSystemDir())
    {
        setenv(kSystemDirVariable, directory.c_str(), 1);
    }
    // This restores the directory that was in force, not the raw variable, so the variable stays
    // set afterwards even if it was unset before.
    ~SystemDirScope() { setenv(kSystemDirVariable, previous_.c_str(), 1); }
    // A copy would put the old directory back when it is destroyed, while the first object's scope
    // is still running.
    SystemDirScope(const SystemDirScope&) = delete;
    SystemDirScope& operator=(const SystemDirScope&) = delete;

private:
    std::string previous_;
};

} // namespace

TEST(Dialogs, EverySchemaAgreesWithItsDesignerFileAndEveryFileHasASchema)
{
    RegisterAll();
    // With no schemas registered, the loops over them would run zero times and pass without having
    // checked a dialog.
    ASSERT_FALSE(DlgAllSchemas().empty());
    std::string problems;
    for (const std::string& problem : DlgVerifyTemplates())
        problems += problem + "\n";
    EXPECT_EQ(problems, "");
}

TEST(Dialogs, EveryDialogOpensWithItsRecord)
{
    RegisterAll();
    EXPECT_EQ(OpenEveryDialog(), "");
    // Creation under an unregistered id must give null and an error that names the id. The check
    // relies on no dialog being registered under 1.
    EXPECT_EQ(DlgCreate({}, 1, nullptr, 0), nullptr);
    EXPECT_EQ(DlgLastError(), "no dialog template 1");
}

// A laptop screen of 1366 x 768 pixels at scale 1, less a title bar and a desktop panel, shows
// every dialog whole, without the scroll area that larger dialogs get. The Layers dialog and the
// proportional theme dialog show one page or one style group at a time (their filters hide the
// others), so all of them together are larger than any view of them.
TEST(Dialogs, EveryDialogFitsASmallLaptopScreen)
{
    RegisterAll();
    constexpr int kScreenWidth = 1366;
    constexpr int kScreenHeight = 768;
    constexpr int kTitleBar = 32;
    constexpr int kPanel = 40;
    // The height left for a dialog is 768 - 32 - 40 = 696 pixels; the full width of 1366 stays
    // available.
    std::string problems = DialogsLargerThan(kScreenWidth, kScreenHeight - kTitleBar - kPanel);
    // Takes the report line of a paged dialog out of the problems, from the file name through its
    // line break. For "layers.ui: 900 x 800" the break lies 20 characters after the start, so 21
    // are erased. A dialog that fits has no line, and nothing is erased.
    for (const char* paged : {"layers.ui", "proportional.ui"})
        if (const auto at = problems.find(paged); at != std::string::npos)
            problems.erase(at, problems.find('\n', at) + 1 - at);
    EXPECT_EQ(problems, "");
}

/// The labels and buttons of a shown dialog that are smaller than their texts need, one a line.
std::string ClippedTexts(QWidget& dialog, const std::string& file)
{
    std::string problems;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        // Asks whether the widget would show whenever the dialog does, so controls on hidden
        // pages, which may never have been laid out, are left out.
        if (!widget->isVisibleTo(&dialog))
            continue;
        auto* label = qobject_cast<QLabel*>(widget);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // Widgets that are neither labels nor buttons get an empty text here and are skipped by
        // the next check, as are labels and buttons without text, such as those with only an icon.
        const QString text = label != nullptr    ? label->text()
                             : button != nullptr ? button->text()
                                                 : QString();
        if (text.isEmpty())
            continue;
        const QSize need = widget->sizeHint();
        // A label that wraps needs its width's height; its width is the layout's to choose.
        const bool short_ = label != nullptr && label->wordWrap()
                                ? widget->height() < label->heightForWidth(widget->width())
                                : widget->width() < need.width() || widget->height() < need.height();
        // The report drops the ampersand that marks a shortcut letter, so that the text reads as
        // on screen. QString(text) makes a copy because remove changes the string it is called on.
        if (short_)
            problems += file + ": " + widget->objectName().toStdString() + " (" +
                        QString(text).remove(QLatin1Char('&')).toStdString() + ") is " +
                        std::to_string(widget->width()) + " x " + std::to_string(widget->height()) + "\n";
    }
    return problems;
}

// Every text of every dialog shows whole: no label or button is squeezed below what its text
// needs. CTest runs it also at a pixel ratio of 2, where fonts are measured at the finer pixel.
TEST(Dialogs, EveryDialogShowsItsTextsWhole)
{
    RegisterAll();
    std::string problems;
    for (const DlgSchema* schema : DlgAllSchemas()) {
        std::vector<std::byte> record(schema->stateSize);
        const QWidgetList before = QApplication::topLevelWidgets();
        Dialog* dialog = DlgCreate({}, schema->templateId, record.data(), record.size());
        if (dialog == nullptr)
            continue;
        // Qt settles a window's layout when it is shown and its events are handled. Measured
        // before these two calls, the widgets could still have provisional sizes and be reported
        // wrongly.
        DlgShow(*dialog);
        DlgPumpEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QDialog") && !before.contains(top)) {
                problems += ClippedTexts(*top, schema->file);
                // The variable lets a run state the pixel ratio it is meant to have: with "2", a
                // window at ratio 1 fails, so a run whose scaling did not take effect can't pass
                // unnoticed. Without the variable the ratio isn't checked.
                if (const char* ratio = std::getenv("TAVOR_EXPECT_PIXEL_RATIO"); ratio != nullptr) {
                    EXPECT_EQ(top->devicePixelRatio(), std::strtod(ratio, nullptr)) << schema->file;
                }
            }
        DlgClose(dialog);
    }
    EXPECT_EQ(problems, "");
}

// The range grid's columns say "Color", as the system's own texts spell it; every dialog spells
// the word so. A label that only repeats a control's name (the dialogs of older blocks) is a name,
// not a text.
TEST(Dialogs, EveryDialogSpellsColorAsTheRangeGridDoes)
{
    RegisterAll();
    std::string problems;
    for (const DlgSchema* schema : DlgAllSchemas()) {
        std::vector<std::byte> record(schema->stateSize);
        const QWidgetList before = QApplication::topLevelWidgets();
        Dialog* dialog = DlgCreate({}, schema->templateId, record.data(), record.size());
        if (dialog == nullptr)
            continue;
        const auto check = [&](const QString& shown) {
            const std::string text = QString(shown).remove(QLatin1Char('&')).toStdString();
            // A text that equals the name of a control in the same schema, once its ampersands are
            // gone, is exempt. The comparison is exact, so a longer text that merely contains such
            // a name is still checked.
            const bool isName = std::any_of(schema->controls.begin(), schema->controls.end(),
                                            [&](const DlgControl& c) { return c.name == text; });
            // Leaving out the first letter and ignoring case finds "Colour", "colour" and "COLOUR"
            // alike, while "Color" passes.
            if (!isName && shown.contains(QStringLiteral("olour"), Qt::CaseInsensitive))
                problems += schema->file + ": " + text + "\n";
        };
        // The dialog is created but not shown: topLevelWidgets also lists hidden windows, and
        // texts, unlike sizes, don't depend on layout.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->inherits("QDialog") || before.contains(top))
                continue;
            check(top->windowTitle());
            for (QWidget* widget : top->findChildren<QWidget*>()) {
                check(widget->toolTip());
                // Tool tips are checked on all child widgets, but the visible text has a different
                // source in each kind of widget. A combo box is read row by row, as its current
                // text alone would miss the other choices. Another kind of widget that shows text
                // needs a branch here.
                if (auto* label = qobject_cast<QLabel*>(widget))
                    check(label->text());
                else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                    check(button->text());
                else if (auto* group = qobject_cast<QGroupBox*>(widget))
                    check(group->title());
                else if (auto* combo = qobject_cast<QComboBox*>(widget))
                    for (int row = 0; row < combo->count(); ++row)
                        check(combo->itemText(row));
            }
        }
        DlgClose(dialog);
    }
    EXPECT_EQ(problems, "");
}

// Works in two stages: all dialogs must open from a copied directory, then fail with that
// directory's path once its templates are gone. The second stage shows that the first did not read
// the original directory or reuse templates loaded earlier.
TEST(Dialogs, TheTemplatesAreReadFromTheSystemDirectoryWhereverItIs)
{
    namespace fs = std::filesystem;
    RegisterAll();
    const fs::path moved = fs::path(testing::TempDir()) / "tavor-moved" / "share" / "tavor";
    // A run that ended early may have left its tree behind, and fs::copy without an overwrite
    // option reports an error for files that already exist.
    fs::remove_all(moved);
    fs::create_directories(moved);
    // The copy has to come before the scope below, since PlatformSystemDir must still give the
    // real directory here.
    fs::copy(fs::path(PlatformSystemDir()) / "dialogs", moved / "dialogs", fs::copy_options::recursive);
    SystemDirScope scope(moved.string());
    EXPECT_EQ(OpenEveryDialog(), "");

    fs::remove_all(moved / "dialogs");
    const std::string problems = OpenEveryDialog();
    EXPECT_NE(problems.find("cannot open " + (moved / "dialogs" / "progress.ui").string()), std::string::npos)
        << problems;
    // Two steps up from tavor-moved/share/tavor is tavor-moved, so the whole temporary tree goes
    // and not just its innermost directory.
    fs::remove_all(moved.parent_path().parent_path());
}

TEST(Dialogs, EveryHelpTopicThatTheProgramNamesIsInTheGuide)
{
    RegisterAll();
    // Stops at once when no guide is found; otherwise the list would name nearly every topic as
    // missing and bury the real cause.
    ASSERT_FALSE(HelpTopics().empty()) << "no guide in " << HelpGuideDirectory();
    std::string missing;
    // Notes the topic together with whoever asked for it. An empty topic, meaning that a lookup
    // found none, is written as "no topic" so that the line still makes sense.
    const auto need = [&](const std::string& topic, const std::string& who) {
        if (!HelpHasTopic(topic))
            missing += who + ": " + (topic.empty() ? "no topic" : topic) + "\n";
    };
    need(kHelpContentsTopic, "the guide's start");
    need(kHelpTableWindowTopic, "the table window");
    need(kHelpStatisticsWindowTopic, "the statistics window");
    need(kHelpInfoWindowTopic, "the info window");
    for (const HelpDialogTopic& row : HelpDialogTopics())
        need(row.topic, row.file);
    for (const HelpContextTopic& row : HelpContextTopics())
        need(row.topic, "help context " + std::to_string(static_cast<int>(row.context)));
    for (int kind = 0; kind < kToolKindCount; ++kind) {
        // Kinds run from 0 to kToolKindCount - 1, so the enumeration must stay without gaps for
        // the cast to be valid. A help context of 0 marks a tool without help, which is passed
        // over.
        const ToolTableEntry& row = ToolTableRow(static_cast<ToolKind>(kind));
        if (row.helpContext != 0)
            need(HelpTopicOfContext(static_cast<HelpContext>(row.helpContext)),
                 "tool " + std::to_string(kind));
    }
    // Every dialog of the program has a topic, but for those that only store settings.
    const std::span<const char* const> without = HelpDialogsWithoutTopic();
    for (const DlgSchema* schema : DlgAllSchemas()) {
        // The list holds C strings, but schema->file is a string object, so the comparison is by
        // content and not by address. An entry must match the file name exactly to exempt its
        // dialog.
        const bool exempt = std::find(without.begin(), without.end(), schema->file) != without.end();
        if (!exempt)
            need(HelpTopicOfDialog(schema->templateId, schema->file), schema->file);
    }
    EXPECT_EQ(missing, "");
    // Each repeated heading becomes a failure of its own, and ADD_FAILURE lets the loop go on to
    // the next.
    for (const HelpTopic& hidden : HelpHiddenHeadings())
        ADD_FAILURE() << hidden.file << ": the heading \"" << hidden.title
                      << "\" has the name of an earlier one";
}

TEST(Dialogs, EveryLinkAndPictureOfTheGuideLeadsSomewhere)
{
    namespace fs = std::filesystem;
    const fs::path guide = HelpGuideDirectory();
    std::string broken;
    // Only Markdown files directly in the guide's directory are read; the iterator does not
    // descend into subdirectories.
    for (const fs::directory_entry& entry : fs::directory_iterator(guide)) {
        if (entry.path().extension() != ".md")
            continue;
        const std::string text = TestReadFile(entry.path().string());
        // Links and pictures share the "](" between text and target, so one search finds both. In
        // "[Zoom](maps.md#zoom)" the target is "maps.md#zoom". The next search starts two
        // characters on, past the pair just handled.
        for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
            const std::string target = text.substr(at + 2, text.find(')', at) - at - 2);
            if (target.starts_with("http"))
                continue;
            // Splits the target into file and topic: "maps.md#zoom" gives "maps.md" and "zoom".
            // Without a '#', find returns npos and substr keeps the whole target as the file. A
            // target such as "#zoom" has an empty file part, so only its topic is looked up.
            const std::size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            if (!file.empty() && !fs::exists(guide / file))
                broken += entry.path().filename().string() + ": " + target + "\n";
            if (hash != std::string::npos && !HelpHasTopic(target.substr(hash + 1)))
                broken += entry.path().filename().string() + ": " + target + "\n";
        }
    }
    EXPECT_EQ(broken, "");
}

TEST(Dialogs, EveryDialogWithATopicHasAHelpButtonThatShowsIt)
{
    RegisterAll();
    // Gives the dialogs their topics for the length of this test. The source is set before the
    // first dialog is created and taken away again at the end, so that later tests in the same
    // process run without it.
    DlgSetHelpTopicSource(HelpTopicOfDialog);
    std::string problems;
    for (const DlgSchema* schema : DlgAllSchemas()) {
        const std::string topic = HelpTopicOfDialog(schema->templateId, schema->file);
        // Dialogs without a topic aren't expected to have a Help button. Whether one may lack a
        // topic is decided in EveryHelpTopicThatTheProgramNamesIsInTheGuide.
        if (topic.empty())
            continue;
        std::vector<std::byte> record(schema->stateSize);
        Dialog* dialog = DlgCreate({}, schema->templateId, record.data(), record.size());
        if (dialog == nullptr) {
            problems += DlgLastError() + "\n";
            continue;
        }
        // Checks the topic tied to the window itself, separately from the button below, because
        // the two ways to help could lead to different topics.
        if (HelpWindowTopic(DlgWindow(*dialog)) != topic)
            problems += schema->file + ": F1 does not show " + topic + "\n";
        DlgShow(*dialog);
        QPushButton* help = nullptr;
        // Only visible dialogs are searched, which is why DlgShow comes first, and the search
        // keeps the first Help button it finds.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->inherits("QDialog") && help == nullptr)
                help = window->findChild<QPushButton*>(QString::fromLatin1(kDlgHelpButtonName));
        if (help == nullptr) {
            problems += schema->file + ": no Help button\n";
        } else {
            TestClick(*help);
            if (HelpShownTopic() != topic)
                problems += schema->file + ": its Help button shows " + HelpShownTopic() + "\n";
        }
        DlgClose(dialog);
    }
    // The clicks above leave the help open from one dialog to the next, so it is closed once,
    // after the loop.
    HelpClose();
    DlgSetHelpTopicSource(nullptr);
    EXPECT_EQ(problems, "");
}

TEST(TypedText, LettersWithAndWithoutAKeyReachAFieldAsTyped)
{
    QLineEdit edit;
    edit.show();
    // The escapes are UTF-8 bytes, with letters of two and of three bytes, which keeps the source
    // plain ASCII. A hex escape runs on while hex digits follow: \x84 ends properly before "p",
    // but a letter from a to f there would become part of it.
    const QString text = QString::fromUtf8("Ab \xC3\x84pfel \xC3\xBF \xE5\x90\x8D\xE5\x89\x8D");
    TestType(edit, text);
    EXPECT_EQ(edit.text(), text);
}
