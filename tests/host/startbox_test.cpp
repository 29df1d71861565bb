// The whole program on a real display with a window manager, as a user sees it. A box that start-up
// shows must be seen: the program is started without DEFAULT.LAY, whose fatal box comes while the
// splash is up; the box must be the active window, and the splash must be gone. And a dialog kept
// between uses (Layers) comes back where it stood.
//
// Run under xvfb-run; the test starts its own window manager (openbox) and reads the screen with
// the X tools (xdotool, import). Without a display or those tools it is skipped.
#include "testsupport/command.h"

#include <QColor>
#include <QImage>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The splash picture's sky, which covers its upper part.
constexpr QRgb kSplashSky = qRgb(0x2e, 0x6d, 0xa4);
constexpr int kWaitSeconds = 30;
constexpr int kStrayPixels = 100;

bool Have(const char* tool)
{
    return TestRunCommand(std::string("command -v ") + tool + " >/dev/null").status == 0;
}

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

/// Starts a command in the background in a session of its own; its process id.
std::optional<long> StartInBackground(const std::string& command)
{
    const TestCommandRun run = TestRunCommand(
        "setsid sh -c " + std::string("\"") + command + "\" >/dev/null 2>&1 < /dev/null & echo $!", false);
    if (run.status != 0)
        return std::nullopt;
    return std::strtol(run.output.c_str(), nullptr, 10);
}

/// Ends a process started by StartInBackground, with the processes of its session.
void Stop(std::optional<long> pid)
{
    if (pid && *pid > 0)
        TestRunCommand("kill -TERM -- -" + std::to_string(*pid) + " 2>/dev/null; true");
}

/// The id of a shown window whose whole title matches `title` (an extended regular expression),
/// waiting for it; none when it does not come.
std::optional<std::string> WaitForWindow(const std::string& title)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const TestCommandRun run = TestRunCommand(
            "xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1", false);
        if (run.status == 0 && !run.output.empty() && run.output != "\n")
            return run.output.substr(0, run.output.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<Geometry> GeometryOf(const std::string& window)
{
    const TestCommandRun run = TestRunCommand("xdotool getwindowgeometry --shell " + window, false);
    if (run.status != 0)
        return std::nullopt;
    Geometry g;
    const auto value = [&](const char* key) {
        const std::size_t at = run.output.find(key);
        if (at == std::string::npos)
            return -1;
        const char* digits = run.output.c_str() + at + std::strlen(key);
        int number = -1;
        std::from_chars(digits, run.output.c_str() + run.output.size(), number);
        return number;
    };
    g.x = value("X=");
    g.y = value("Y=");
    g.width = value("WIDTH=");
    g.height = value("HEIGHT=");
    if (g.width <= 0 || g.height <= 0)
        return std::nullopt;
    return g;
}

} // namespace

/// Why the tests cannot run here, or empty.
std::string WhyNot()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "no display";
    for (const char* tool : {"openbox", "xdotool", "import"})
        if (!Have(tool))
            return std::string("no ") + tool;
    return {};
}

/// A scratch folder, a window manager and the program started in it, all ended with the test.
class StartBox : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = WhyNot(); !why.empty())
            GTEST_SKIP() << why;
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "cwd");
        manager_ = StartInBackground("exec openbox");
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    void TearDown() override
    {
        Stop(program_);
        Stop(manager_);
        fs::remove_all(scratch_);
    }

    /// Starts the program over a system directory, with homes of its own, and the arguments.
    void Launch(const fs::path& system, const std::string& arguments = {})
    {
        const std::string env = "cd " + Quoted(scratch_ / "cwd") +
                                " && QT_QPA_PLATFORM=xcb MEROSYS=" + Quoted(system) +
                                " XDG_DATA_HOME=" + Quoted(scratch_ / "data") +
                                " XDG_CONFIG_HOME=" + Quoted(scratch_ / "config") + " ";
        program_ = StartInBackground(env + "exec " + std::string(TAVOR_PROGRAM) + " " + arguments);
        ASSERT_TRUE(program_);
    }

    const fs::path scratch_ = fs::temp_directory_path() / ("startbox-" + std::to_string(::getpid()));
    std::optional<long> manager_;
    std::optional<long> program_;
};

TEST_F(StartBox, TheFatalBoxOfAMissingLayerFileIsSeenAboveTheSplash)
{
    // The system directory without the layer-definition file.
    fs::copy(TAVOR_SYSTEM_DIR, scratch_ / "system", fs::copy_options::recursive);
    fs::remove(scratch_ / "system" / "DEFAULT.LAY");
    Launch(scratch_ / "system");
    // The start-up's fatal boxes: the missing support file's and the fatal texts'.
    const std::optional<std::string> box = WaitForWindow("(Crash!|Error)");
    ASSERT_TRUE(box) << "no box came";
    // Let the window manager stack and focus what it maps.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::optional<Geometry> where = GeometryOf(*box);
    ASSERT_TRUE(where);
    const fs::path shot = scratch_ / "screen.png";
    ASSERT_EQ(TestRunCommand("import -window root " + Quoted(shot), false).status, 0);
    const QImage screen(QString::fromStdString(shot.string()));
    ASSERT_FALSE(screen.isNull());

    // The box's area shows the box, and the splash is gone: it stays above other windows, and a
    // window manager may put the box under it.
    int seen = 0, skyOnBox = 0, sky = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const bool isSky = (screen.pixel(x, y) & 0xFFFFFF) == (kSplashSky & 0xFFFFFF);
            sky += isSky ? 1 : 0;
            if (x >= where->x && x < where->x + where->width && y >= where->y &&
                y < where->y + where->height) {
                ++seen;
                skyOnBox += isSky ? 1 : 0;
            }
        }
    EXPECT_GT(seen, where->width * where->height / 2);
    // A few pixels of that blue may belong to the window manager's decoration; the splash's sky
    // is 420 x 150 pixels.
    EXPECT_LT(skyOnBox, kStrayPixels) << "the splash covers the box";
    EXPECT_LT(sky, kStrayPixels) << "the splash is still shown";
    // And it holds the keyboard: Enter answers it, and the start-up ends.
    const TestCommandRun active = TestRunCommand("xdotool getactivewindow", false);
    EXPECT_EQ(active.output.substr(0, active.output.find('\n')), *box);
    TestRunCommand("xdotool key Return", false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        ended = TestRunCommand("kill -0 " + std::to_string(*program_) + " 2>/dev/null", false).status != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(ended) << "the program did not end after the box";
}

TEST_F(StartBox, TheLayersDialogComesBackWhereItStood)
{
    Launch(TAVOR_SYSTEM_DIR,
           Quoted(std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states/unemployment.zpr"));
    ASSERT_TRUE(WaitForWindow("Tavor GIS")) << "no frame came";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Layers > Layers... by its mnemonics, three times; Escape closes it.
    std::vector<Geometry> places;
    for (int i = 0; i < 3; ++i) {
        TestRunCommand("xdotool key alt+l; sleep 0.5; xdotool key l", false);
        const std::optional<std::string> dialog = WaitForWindow("Layers");
        ASSERT_TRUE(dialog) << "the Layers dialog did not come, time " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const std::optional<Geometry> where = GeometryOf(*dialog);
        ASSERT_TRUE(where);
        places.push_back(*where);
        TestRunCommand("xdotool key Escape", false);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
    for (std::size_t i = 1; i < places.size(); ++i) {
        EXPECT_EQ(places[i].x, places[0].x) << "show " << i;
        EXPECT_EQ(places[i].y, places[0].y) << "show " << i;
    }
}
