// The whole program. The tavor program is run as a user runs it for what it prints; the window
// checks load libtavor.so and call its exports exactly as the host does, on the offscreen platform,
// and close the frame as a user closes it.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun
{
    int status = -1;
    std::string output;
};

/// Runs a shell command and collects its standard output and error.
ProgramRun Shell(const std::string& command)
{
    ProgramRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 512> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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
    const ProgramRun version = Shell(std::string(TAVOR_PROGRAM) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("tavor ", 0), 0u) << version.output;
    const ProgramRun help = Shell(std::string(TAVOR_PROGRAM) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: tavor"), std::string::npos);
}

TEST(Host, WithoutADisplayItSaysSoInOneLine)
{
    const ProgramRun run =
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
    const ProgramRun run = Shell("cd '" + (scratch.path / "cwd").string() + "' && " + scratch.Env() +
                                 "QT_QPA_PLATFORM=offscreen " + std::string(TAVOR_PROGRAM) + " -d /q");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Unrecognized command line option: /q"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path / "cwd"));
}

TEST(Host, AMissingSystemTextFileIsFatal)
{
    ScratchDir scratch;
    const ProgramRun run = Shell(scratch.Env() + "MEROSYS='" + scratch.path.string() +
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
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_TRUE(area->subWindowList().front()->isVisible());

    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(term(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path / "cwd"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path / "data" / "tavor"));
    std::filesystem::current_path(before);
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
