// Shared by the start benchmarks: launching the program to its drawn sample map, and the same for a
// bare Qt window, each as a process of its own (one load of the library starts once).
//
// The benchmark program runs itself again as the child of each measured start: "prepare" makes the
// sample project of the counties as a user does (File Open, Save), "ours" loads libtavor.so as the
// host does and starts it with that project, "peer" shows a bare main window; either processes events until
// the window is drawn and idle, checks what it shows and ends. The parent measures the wall time of each
// child and its peak memory.
#pragma once

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace startbench {

using InitFunction = void* (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int,
                               char**);

/// Rounds of event processing after the start: the page is painted within the first few.
constexpr int kSettleRounds = 50;
/// A drawn map covers at least this share of the page window with colour.
constexpr double kDrawnShare = 0.05;

/// One measured start: wall seconds and peak resident memory in kilobytes; status 0 when the child
/// showed what it should.
struct StartRun
{
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

inline std::filesystem::path Scratch()
{
    return std::filesystem::temp_directory_path() / ("tavor-start-" + std::to_string(::getppid()));
}

/// Copies the counties sample into the user's own folder; the project's path there.
inline std::string CopySample(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir / "maps");
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TAVOR_SYSTEM_DIR) + "/samples"))
        if (entry.path().stem() == "us_counties")
            std::filesystem::copy_file(entry.path(), dir / "maps" / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    return (dir / "maps" / "counties.zpr").string();
}

/// The frame of the started program.
inline QMainWindow* Frame()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(widget); main != nullptr && main->isVisible())
            return main;
    return nullptr;
}

/// Chooses a File-menu item while the file dialog it opens is answered with `path`.
inline void ChooseWithFile(const QString& item, const std::string& path)
{
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&answer, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog != nullptr ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (name == nullptr)
            return;
        answer.stop();
        name->setText(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    answer.start();
    for (QAction* top : Frame()->menuBar()->actions())
        if (top->menu() != nullptr && top->text() == "&File")
            for (QAction* action : top->menu()->actions())
                if (action->text().startsWith(item))
                    action->trigger();
    answer.stop();
}

/// Processes events until the window has had time to draw; the share of its pixels that are not
/// white.
inline double Settle(QWidget& widget)
{
    for (int i = 0; i < kSettleRounds; ++i)
        QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    long coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            coloured += image.pixel(x, y) != qRgb(255, 255, 255);
    return image.isNull() ? 0 : double(coloured) / (double(image.width()) * image.height());
}

/// Starts the library with the command line; false when it does not start.
inline bool StartLibrary(std::vector<std::string> words)
{
    void* library = dlopen(TAVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto init = library != nullptr ? reinterpret_cast<InitFunction>(dlsym(library, "SDLLINIT")) : nullptr;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return init != nullptr && init(0, 0, 0, 0, 0, static_cast<int>(words.size()), argv.data()) != nullptr;
}

/// The child that makes the sample project as a user does: File Open of the counties, then Save
/// under the project's name, written by the program's own writer.
inline int RunPrepare(int argc, char** argv, const std::string& project)
{
    QApplication app(argc, argv);
    if (!StartLibrary({"tavor"}) || Frame() == nullptr)
        return 2;
    const std::filesystem::path dir = std::filesystem::path(project).parent_path();
    ChooseWithFile("&Open", (dir / "us_counties.zgx").string());
    ChooseWithFile("&Save\t", project);
    std::_Exit(std::filesystem::is_regular_file(project) ? 0 : 5);
}

/// The child that starts the program with the project: 0 when the map was drawn.
inline int RunOurs(int argc, char** argv, const char* project)
{
    QApplication app(argc, argv);
    if (!StartLibrary({"tavor", project}))
        return 3;
    QWidget* page = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(widget); main != nullptr && main->isVisible())
            if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget()))
                for (QMdiSubWindow* child : area->subWindowList())
                    if (child->windowTitle().startsWith(QStringLiteral("Page")) && page == nullptr)
                        page = child->widget();
    const bool drawn = page != nullptr && Settle(*page) > kDrawnShare;
    std::fflush(stdout);
    // The run ends here, as a user's would after looking: the measured start is over.
    std::_Exit(drawn ? 0 : 4);
}

/// The child that shows a bare main window of the same size.
inline int RunPeer(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1200, 800);
    window.show();
    Settle(window);
    std::_Exit(0);
}

/// Runs this program as a child in a mode; its wall time and peak memory.
inline StartRun Spawn(const char* self, const std::string& mode, const std::string& project)
{
    StartRun run;
    const std::filesystem::path dir = Scratch();
    const std::string data = "XDG_DATA_HOME=" + (dir / "data").string();
    const std::string config = "XDG_CONFIG_HOME=" + (dir / "config").string();
    std::vector<std::string> env{data, config, "QT_QPA_PLATFORM=offscreen",
                                 std::string("MEROSYS=") + TAVOR_SYSTEM_DIR};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "XDG_", 4) != 0 && std::strncmp(*e, "QT_QPA", 6) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = self, modeWord = mode, projectWord = project;
    char* args[] = {program.data(), modeWord.data(), projectWord.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, args, envp.data()) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

/// The median of five starts of each, after one warm-up start of each (the caches of the file
/// system and of the fonts are then as a user's second start finds them).
struct StartResult
{
    StartRun ours, peer;
    bool ok = false;
};

inline StartResult Measure(const char* self)
{
    const std::filesystem::path dir = Scratch();
    std::filesystem::remove_all(dir);
    const std::string project = CopySample(dir);
    StartResult result;
    result.ok = Spawn(self, "prepare", project).status == 0 && Spawn(self, "ours", project).status == 0 &&
                Spawn(self, "peer", project).status == 0;
    std::array<StartRun, 5> ours{}, peer{};
    for (std::size_t i = 0; i < ours.size() && result.ok; ++i) {
        ours[i] = Spawn(self, "ours", project);
        peer[i] = Spawn(self, "peer", project);
        result.ok = ours[i].status == 0 && peer[i].status == 0;
    }
    auto median = [](std::array<StartRun, 5> runs, auto key) {
        std::sort(runs.begin(), runs.end(),
                  [&](const StartRun& a, const StartRun& b) { return key(a) < key(b); });
        return runs[2];
    };
    const auto bySeconds = [](const StartRun& r) { return r.seconds; };
    const auto byMemory = [](const StartRun& r) { return r.peakKb; };
    result.ours = median(ours, bySeconds);
    result.peer = median(peer, bySeconds);
    result.ours.peakKb = median(ours, byMemory).peakKb;
    result.peer.peakKb = median(peer, byMemory).peakKb;
    std::filesystem::remove_all(dir);
    return result;
}

/// The common main: a child mode runs its start, else the measurement; `report` prints the line.
template <typename Report> int Main(int argc, char** argv, Report report)
{
    if (argc >= 3 && std::string(argv[1]) == "prepare")
        return RunPrepare(argc, argv, argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "ours")
        return RunOurs(argc, argv, argv[2]);
    if (argc >= 2 && std::string(argv[1]) == "peer")
        return RunPeer(argc, argv);
    const StartResult result = Measure("/proc/self/exe");
    if (!result.ok) {
        std::fprintf(stderr, "a start did not show its window drawn\n");
        return 1;
    }
    report(result);
    return 0;
}

} // namespace startbench
