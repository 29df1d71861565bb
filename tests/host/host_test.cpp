// The whole program. The tavor program is run as a user runs it for what it prints; the window
// checks load libtavor.so and call its exports exactly as the host does, on the offscreen platform,
// and close the frame as a user closes it.
#include "testsupport/command.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// The page window among the frame's child windows (the info window is made beside it, hidden).
QMdiSubWindow* PageSubWindow(QMdiArea& area)
{
    for (QMdiSubWindow* window : area.subWindowList())
        if (window->windowTitle().startsWith(QStringLiteral("Page")))
            return window;
    return nullptr;
}

/// Runs a shell command and collects its standard output and error.
TestCommandRun Shell(const std::string& command)
{
    return TestRunCommand(command);
}

int Lines(const std::string& text)
{
    int n = 0;
    for (const char c : text)
        n += c == '\n';
    return n;
}

using InitFunction = void* (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int,
                               char**);
using TermFunction = std::int32_t (*)();

} // namespace

TEST(Host, HelpAndVersion)
{
    const TestCommandRun version = Shell(std::string(TAVOR_PROGRAM) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("tavor ", 0), 0u) << version.output;
    const TestCommandRun help = Shell(std::string(TAVOR_PROGRAM) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: tavor"), std::string::npos);
}

TEST(Host, WithoutADisplayItSaysSoInOneLine)
{
    const TestCommandRun run =
        Shell("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + std::string(TAVOR_PROGRAM));
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(Lines(run.output), 1) << run.output;
    EXPECT_NE(run.output.find("display"), std::string::npos);
}

/// A directory of the test's own, removed at the end.
struct ScratchDir
{
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("host-" + std::to_string(::getpid()));
    ScratchDir()
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path / "cwd");
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    std::string Env() const
    {
        return "XDG_DATA_HOME='" + (path / "data").string() + "' XDG_CONFIG_HOME='" +
               (path / "config").string() + "' ";
    }
};

TEST(Host, AnUnknownOptionEndsTheStartUpWithItsMessage)
{
    ScratchDir scratch;
    const TestCommandRun run = Shell("cd '" + (scratch.path / "cwd").string() + "' && " + scratch.Env() +
                                     "QT_QPA_PLATFORM=offscreen " + std::string(TAVOR_PROGRAM) + " -d /q");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Unrecognized command line option: /q"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path / "cwd"));
}

TEST(Host, AClosedPipeOnItsOutputDoesNotEndTheRun)
{
    // The trace (-d) writes to standard error, a pipe whose reader has already gone; the run must
    // still end with its own status, not be killed without a word.
    ScratchDir scratch;
    const TestCommandRun run =
        Shell("cd '" + (scratch.path / "cwd").string() + "' && " + scratch.Env() +
              "QT_QPA_PLATFORM=offscreen bash -c 'set -o pipefail; env --default-signal=PIPE " +
              std::string(TAVOR_PROGRAM) + " -d /q 2>&1 | true'");
    EXPECT_EQ(run.status, 1) << run.output;
}

TEST(Host, AMissingSystemTextFileIsFatal)
{
    ScratchDir scratch;
    const TestCommandRun run = Shell(scratch.Env() + "MEROSYS='" + scratch.path.string() +
                                     "' QT_QPA_PLATFORM=offscreen " + std::string(TAVOR_PROGRAM));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Fatal Error: Bad or missing system text file (MERO.LTX)."), std::string::npos)
        << run.output;
}

TEST(Host, FrameWithMenuBarAndChildWindowClosesWithStatusZero)
{
    // A first start from a folder of the user's: it asks nothing and writes nothing there.
    ScratchDir scratch;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path / "cwd");
    setenv("XDG_DATA_HOME", (scratch.path / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch.path / "config").c_str(), 1);
    setenv("MEROSYS", TAVOR_SYSTEM_DIR, 1);
    void* library = dlopen(TAVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto init = reinterpret_cast<InitFunction>(dlsym(library, "SDLLINIT"));
    auto term = reinterpret_cast<TermFunction>(dlsym(library, "SDLLTERM"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(term, nullptr);
    char program[] = "tavor";
    char* argv[] = {program, nullptr};
    ASSERT_NE(init(0, 0, 0, 0, 0, 1, argv), nullptr);

    QMainWindow* frame = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(widget); main != nullptr && main->isVisible())
            frame = main;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Tavor GIS");
    ASSERT_NE(frame->menuBar(), nullptr);
    EXPECT_GE(frame->menuBar()->actions().size(), 8);
    EXPECT_EQ(frame->menuBar()->actions().front()->text(), "&File");
    auto* area = qobject_cast<QMdiArea*>(frame->centralWidget());
    ASSERT_NE(area, nullptr);
    // The page window, and the info window made hidden.
    ASSERT_EQ(area->subWindowList().size(), 2);
    ASSERT_NE(PageSubWindow(*area), nullptr);
    EXPECT_TRUE(PageSubWindow(*area)->isVisible());

    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(term(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path / "cwd"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path / "data" / "tavor"));
    std::filesystem::current_path(before);
}

// The walk-through of a new user: start, open a sample geographic file with File Open, zoom with the
// View menu, save the project, exit; start again, reopen the project from the recently-used list and
// see the same picture. Each start is a run of this program of its own (one load of the library
// starts once), driving the real windows as a user does; the sessions share the user's places and
// leave the page window's picture behind for the comparison.

namespace {

std::string Joined(const std::vector<std::string>& texts);

/// The places the two sessions share, named by the environment of the run.
constexpr const char* kWalkDirVariable = "TAVOR_WALK_DIR";
/// The suite of the walk-through's sessions: run only inside a session's own process.
constexpr const char* kWalkSuite = "WalkSession";

std::filesystem::path WalkDir()
{
    const char* dir = std::getenv(kWalkDirVariable);
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path();
}

/// A menu item's text without its mnemonic and shortcut.
QString PlainText(const QAction* action)
{
    QString text = action->text();
    text.remove('&');
    return text.section('\t', 0, 0);
}

/// One start of the program in this process, as the host does it.
class Session
{
public:
    Session()
    {
        const std::filesystem::path dir = WalkDir();
        std::filesystem::current_path(dir / "cwd");
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("MEROSYS", TAVOR_SYSTEM_DIR, 1);
        library_ = dlopen(TAVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr)
            return;
        auto init = reinterpret_cast<InitFunction>(dlsym(library_, "SDLLINIT"));
        term_ = reinterpret_cast<TermFunction>(dlsym(library_, "SDLLTERM"));
        char program[] = "tavor";
        char* argv[] = {program, nullptr};
        started_ = init != nullptr && term_ != nullptr && init(0, 0, 0, 0, 0, 1, argv) != nullptr;
        // Every box that nobody expects is noted and answered with its default button.
        watch_.setInterval(20);
        QObject::connect(&watch_, &QTimer::timeout, [this] { Answer(); });
        watch_.start();
    }

    bool Started() const { return started_; }

    QMainWindow* Frame() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<QMainWindow*>(widget); main != nullptr && main->isVisible())
                return main;
        return nullptr;
    }

    /// The menu item `item` of the menu `menu` (plain texts); null when there is none.
    QAction* Item(const QString& menu, const QString& item) const
    {
        QMainWindow* frame = Frame();
        if (frame == nullptr)
            return nullptr;
        for (QAction* top : frame->menuBar()->actions())
            if (PlainText(top) == menu && top->menu() != nullptr) {
                emit top->menu()->aboutToShow(); // the menu's states, as when it opens
                for (QAction* action : top->menu()->actions())
                    if (PlainText(action).startsWith(item))
                        return action;
            }
        return nullptr;
    }

    /// The texts of a menu's items.
    std::vector<std::string> Items(const QString& menu) const
    {
        std::vector<std::string> texts;
        if (QMainWindow* frame = Frame())
            for (QAction* top : frame->menuBar()->actions())
                if (PlainText(top) == menu && top->menu() != nullptr)
                    for (QAction* action : top->menu()->actions())
                        texts.push_back(action->text().toStdString());
        return texts;
    }

    /// Chooses a menu item as a user does; false when it is missing or disabled.
    bool Choose(const QString& menu, const QString& item)
    {
        QAction* action = Item(menu, item);
        if (action == nullptr || !action->isEnabled())
            return false;
        action->trigger();
        QApplication::processEvents();
        return true;
    }

    /// The next modal window is answered by `answer` instead of the default button.
    void Expect(std::function<void(QWidget&)> answer) { expected_.push_back(std::move(answer)); }

    /// The page window's picture.
    QImage Page() const
    {
        QMainWindow* frame = Frame();
        auto* area = frame != nullptr ? qobject_cast<QMdiArea*>(frame->centralWidget()) : nullptr;
        if (area == nullptr || PageSubWindow(*area) == nullptr)
            return {};
        QWidget* page = PageSubWindow(*area)->widget();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        return page->grab().toImage();
    }

    /// The page window's title.
    std::string PageTitle() const
    {
        QMainWindow* frame = Frame();
        auto* area = frame != nullptr ? qobject_cast<QMdiArea*>(frame->centralWidget()) : nullptr;
        if (area == nullptr || PageSubWindow(*area) == nullptr)
            return {};
        return PageSubWindow(*area)->windowTitle().toStdString();
    }

    /// Closes the frame as a user does and ends the run.
    int Exit()
    {
        QMainWindow* frame = Frame();
        if (frame != nullptr)
            QTimer::singleShot(0, frame, [frame] { frame->close(); });
        const int status = frame != nullptr ? QApplication::exec() : -1;
        watch_.stop();
        return term_ != nullptr && term_() == 0 ? status : -1;
    }

    const std::vector<std::string>& Unexpected() const { return unexpected_; }

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || answering_)
            return;
        answering_ = true;
        if (!expected_.empty()) {
            const std::function<void(QWidget&)> answer = std::move(expected_.front());
            expected_.erase(expected_.begin());
            answer(*modal);
        } else {
            auto* box = qobject_cast<QMessageBox*>(modal);
            unexpected_.push_back(box != nullptr ? box->text().toStdString()
                                                 : modal->objectName().toStdString());
            if (box != nullptr && box->defaultButton() != nullptr)
                box->defaultButton()->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
        answering_ = false;
    }

    void* library_ = nullptr;
    TermFunction term_ = nullptr;
    bool started_ = false;
    QTimer watch_;
    bool answering_ = false;
    std::vector<std::function<void(QWidget&)>> expected_;
    std::vector<std::string> unexpected_;
};

/// Answers a file dialog with a path, as if typed and confirmed.
std::function<void(QWidget&)> PickFile(const std::filesystem::path& path)
{
    return [path](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr) << modal.objectName().toStdString();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path.string()));
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    };
}

/// Answers the map-scale dialog with a scale half the one shown: the map zooms in by two.
void ZoomInByTwo(QWidget& modal)
{
    auto* scale = modal.findChild<QLineEdit*>("Scale");
    auto* ok = modal.findChild<QPushButton*>("OK");
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(ok, nullptr);
    const double shown = scale->text().remove(',').toDouble();
    ASSERT_GT(shown, 0) << scale->text().toStdString();
    scale->setText(QString::number(shown / 2, 'f', 0));
    emit scale->textEdited(scale->text());
    ok->click();
}

/// Answers Select > By Value: a new selection, on the one layer whose name holds `layer`, of the
/// records for which the expression holds.
std::function<void(QWidget&)> SelectWhere(const QString& layer, const QString& expression)
{
    return [layer, expression](QWidget& modal) {
        auto* layers = modal.findChild<QListWidget*>("Layers");
        auto* byExpression = modal.findChild<QRadioButton*>("QueryType2");
        auto* text = modal.findChild<QLineEdit*>("Expression");
        auto* fresh = modal.findChild<QRadioButton*>("Mode0");
        auto* ok = modal.findChild<QPushButton*>("OK");
        ASSERT_TRUE(layers != nullptr && byExpression != nullptr && text != nullptr && fresh != nullptr &&
                    ok != nullptr)
            << modal.objectName().toStdString();
        layers->clearSelection();
        bool found = false;
        for (int row = 0; row < layers->count(); ++row)
            if (layers->item(row)->text().contains(layer)) {
                layers->item(row)->setSelected(true);
                found = true;
            }
        ASSERT_TRUE(found) << layer.toStdString();
        byExpression->click();
        fresh->click();
        text->setText(expression);
        emit text->textEdited(expression);
        ok->click();
    };
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    return all;
}

/// Runs one session of the walk-through in a program of its own: the library starts once per
/// process, so each start of the program is a process of this test binary running one WalkSession
/// test.
TestCommandRun RunSession(const std::filesystem::path& dir, const std::string& name)
{
    return Shell(std::string(kWalkDirVariable) + "='" + dir.string() + "' QT_QPA_PLATFORM=offscreen /proc/" +
                 std::to_string(::getpid()) + "/exe --gtest_filter=" + kWalkSuite + "." + name);
}

} // namespace

TEST(WalkSession, OpenZoomSaveExit)
{
    const std::filesystem::path maps = WalkDir() / "maps";
    Session session;
    ASSERT_TRUE(session.Started());
    const QImage empty = session.Page();
    session.Expect(PickFile(maps / "us_states.zgx"));
    ASSERT_TRUE(session.Choose("File", "Open"));
    const QImage opened = session.Page();
    EXPECT_NE(opened, empty); // the states are drawn
    session.Expect(ZoomInByTwo);
    ASSERT_TRUE(session.Choose("View", "Map Scale"));
    const QImage zoomed = session.Page();
    EXPECT_NE(zoomed, opened);
    // A map in longitude and latitude needs no projection, nor a workbook: the start and the
    // drawing leave the projection library and libzip unloaded.
    for (const char* library : {TAVOR_PROJ_SONAME, TAVOR_ZIP_SONAME})
        EXPECT_EQ(::dlopen(library, RTLD_NOW | RTLD_NOLOAD), nullptr) << library;
    ASSERT_TRUE(session.Choose("View", "Entire Page")); // the whole page, as a load shows it
    session.Expect(PickFile(maps / "states.zpr"));
    ASSERT_TRUE(session.Choose("File", "Save"));
    EXPECT_TRUE(std::filesystem::is_regular_file(maps / "states.zpr"));
    ASSERT_TRUE(session.Page().save(QString::fromStdString((WalkDir() / "saved.png").string())));
    EXPECT_EQ(session.Exit(), 0);
    EXPECT_TRUE(session.Unexpected().empty()) << Joined(session.Unexpected());
}

TEST(WalkSession, ReopenFromTheRecentList)
{
    Session session;
    ASSERT_TRUE(session.Started());
    const QAction* recent = session.Item("File", "1 ");
    ASSERT_NE(recent, nullptr) << Joined(session.Items("File"));
    EXPECT_TRUE(PlainText(recent).endsWith("states.zpr")) << PlainText(recent).toStdString();
    ASSERT_TRUE(session.Choose("File", "1 "));
    EXPECT_EQ(session.PageTitle(), "Page - states.zpr");
    ASSERT_TRUE(session.Page().save(QString::fromStdString((WalkDir() / "reopened.png").string())));
    ASSERT_TRUE(session.Choose("File", "Save"));
    EXPECT_EQ(session.Exit(), 0);
    EXPECT_TRUE(session.Unexpected().empty()) << Joined(session.Unexpected());
}

TEST(WalkSession, AStateAndItsCountiesSelectedShowBoth)
{
    const std::filesystem::path maps = WalkDir() / "maps";
    Session session;
    ASSERT_TRUE(session.Started());
    for (const char* name : {"us_states.zgx", "us_counties.zgx"}) {
        session.Expect(PickFile(maps / name));
        ASSERT_TRUE(session.Choose("File", "Open"));
    }
    const QImage none = session.Page();
    session.Expect(SelectWhere("states", "_NAME = \"Texas\""));
    ASSERT_TRUE(session.Choose("Select", "By Value"));
    const QImage texas = session.Page();
    session.Expect(SelectWhere("counties", "SUBSTR(_ID, 1, 2) = \"48\"") /* Texas */);
    ASSERT_TRUE(session.Choose("Select", "By Value"));
    const QImage both = session.Page();
    ASSERT_EQ(none.size(), both.size());
    // Every pixel that Texas's highlight changed is still changed with its counties selected too:
    // the two highlights over one place do not cancel.
    long shown = 0, cancelled = 0;
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            if (texas.pixel(x, y) != none.pixel(x, y)) {
                ++shown;
                cancelled += both.pixel(x, y) == none.pixel(x, y) ? 1 : 0;
            }
    EXPECT_GT(shown, 1000);
    EXPECT_EQ(cancelled, 0) << "of " << shown << " highlighted pixels";
    session.Expect(PickFile(maps / "texas.zpr"));
    ASSERT_TRUE(session.Choose("File", "Save"));
    EXPECT_EQ(session.Exit(), 0);
    EXPECT_TRUE(session.Unexpected().empty()) << Joined(session.Unexpected());
}

TEST(Host, AStateAndItsCountiesSelectedTogetherShowTheirHighlights)
{
    ScratchDir scratch;
    const std::filesystem::path maps = scratch.path / "maps";
    std::filesystem::create_directories(maps);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TAVOR_SYSTEM_DIR) + "/samples"))
        if (entry.path().stem() == "us_states" || entry.path().stem() == "us_counties")
            std::filesystem::copy_file(entry.path(), maps / entry.path().filename());
    const TestCommandRun run = RunSession(scratch.path, "AStateAndItsCountiesSelectedShowBoth");
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(Host, ANewUserOpensZoomsSavesAndReopensTheSamePicture)
{
    ScratchDir scratch;
    const std::filesystem::path maps = scratch.path / "maps";
    std::filesystem::create_directories(maps);
    // The sample is opened from a copy of the user's own.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TAVOR_SYSTEM_DIR) + "/samples"))
        if (entry.path().stem() == "us_states")
            std::filesystem::copy_file(entry.path(), maps / entry.path().filename());

    const TestCommandRun first = RunSession(scratch.path, "OpenZoomSaveExit");
    ASSERT_EQ(first.status, 0) << first.output;
    const auto text = [&maps] {
        std::string bytes(std::filesystem::file_size(maps / "states.zpr"), '\0');
        std::ifstream(maps / "states.zpr", std::ios::binary)
            .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };
    const std::string savedText = text();
    const TestCommandRun second = RunSession(scratch.path, "ReopenFromTheRecentList");
    ASSERT_EQ(second.status, 0) << second.output;
    // Saved again unchanged, the project is the same text: its windows came back where they were.
    EXPECT_EQ(text(), savedText);

    const QImage saved(QString::fromStdString((scratch.path / "saved.png").string()));
    const QImage reopened(QString::fromStdString((scratch.path / "reopened.png").string()));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), reopened.size());
    EXPECT_TRUE(saved == reopened) << "the reopened project shows another picture";
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path / "cwd"));
}

TEST(Host, TheSystemsRequestToEndTheRunEndsItsSessionAsTheSessionEnds)
{
    // A logout or shutdown sends SIGTERM and does not wait for questions: the project that has a
    // name is saved, the files are closed, and the run ends with the signal's status.
    ScratchDir scratch;
    const std::filesystem::path maps = scratch.path / "maps";
    std::filesystem::copy(std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states", maps);
    const std::filesystem::path project = maps / "unemployment.zpr";
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(project, before);
    // Once the project has opened its files (one of them open in the process), the signal goes.
    const TestCommandRun run = Shell(
        "cd '" + (scratch.path / "cwd").string() + "' && " + scratch.Env() + "TMPDIR='" +
        scratch.path.string() + "' QT_QPA_PLATFORM=offscreen " + std::string(TAVOR_PROGRAM) + " '" +
        project.string() + "' & pid=$!; for i in $(seq 1200); do ls -l /proc/$pid/fd 2>/dev/null | " +
        "grep -q us_counties.zgx && break; sleep 0.1; done; kill -TERM $pid; wait $pid; echo status=$?");
    EXPECT_NE(run.output.find("status=143"), std::string::npos) << run.output;
    EXPECT_GT(std::filesystem::last_write_time(project), before + std::chrono::hours(1));
    EXPECT_GT(std::filesystem::file_size(project), 0u);
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // The sessions need the walk's folder and a process of their own; a plain run leaves them out.
    if (std::getenv(kWalkDirVariable) == nullptr) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += (filter.find('-') == std::string::npos ? "-" : ":") + std::string(kWalkSuite) + ".*";
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
