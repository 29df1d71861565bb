// The program's start-up for the fuzz targets; see fuzzprogram.h.
#include "fuzzprogram.h"

#include "fuzzsupport.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "shell/lifecycle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// The leak check of the sanitizer build; absent elsewhere.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer run-time's own name
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

constexpr std::uint32_t kScriptClient = static_cast<std::uint32_t>(ClientKind::Script1);

/// The program's homes, removed when the process ends.
struct ProgramHome
{
    fs::path path;

    ProgramHome()
    {
        std::string pattern = (fs::temp_directory_path() / "tavor-fuzz-home-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("tavor fuzz: cannot make the program's home");
            std::abort();
        }
        path = pattern;
    }
};

const ProgramHome& Home()
{
    static const ProgramHome home;
    return home;
}

/// The process ends without the program's shutdown: the statics that its windows and files
/// rely on end in no order that a shutdown at exit could follow. Leaks are still looked for.
void EndProcess()
{
    if (__lsan_do_leak_check != nullptr)
        __lsan_do_leak_check();
    std::error_code ignored;
    fs::remove_all(Home().path, ignored);
    // Ending here skips the statics' destructors, the private folder's among them.
    fs::remove_all(FuzzDir(), ignored);
    std::_Exit(0);
}

} // namespace

void FuzzStartProgram()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    const ProgramHome& home = Home();
    for (const char* dir : {"home", "config", "data", "tmp"})
        fs::create_directories(home.path / dir);
    // Its swap files go where the homes' removal takes them.
    setenv("TMPDIR", (home.path / "tmp").c_str(), 1);
    setenv("HOME", (home.path / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path / "data").c_str(), 1);
    setenv("MEROSYS", FuzzSystemDir().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Until the program runs, a box says why it could not start.
    MsgBoxSetResponder([](const MsgBoxRequest& box) {
        std::fprintf(stderr, "tavor fuzz: %s\n", box.text.c_str());
        return MsgBoxAnswer::Ok;
    });
    // The start-up moves into the working directory; the fuzzer's corpus paths are relative to ours.
    const fs::path ours = fs::current_path();
    static char program[] = "tavor-fuzz";
    static char* argv[] = {program, nullptr};
    if (SDLLINIT(0, 0, 0, 0, kScriptClient, 1, argv) == nullptr || AppDatabase() == nullptr) {
        std::fprintf(stderr, "tavor fuzz: the program did not start\n");
        std::abort();
    }
    fs::current_path(ours);
    // A user who is asked to find a project's missing file gives up.
    FileDlgSetResponder([](FileDialog& dialog) { FileDlgCancel(dialog); });
    MsgBoxSetResponder([](const MsgBoxRequest&) { return MsgBoxAnswer::Ok; });
    // The private folder is made before the exit hook is set, so that its static is still there when
    // the hook runs (statics and hooks end in the reverse order of their making).
    FuzzDir();
    std::atexit(EndProcess);
    FuzzEndInput();
}

MapDatabase& FuzzDatabase()
{
    return *AppDatabase();
}

std::string FuzzCopySample(std::string_view sample, std::initializer_list<const char*> extensions)
{
    const fs::path source = fs::path(FuzzSystemDir()) / "samples" / sample;
    const std::string name = source.filename().string();
    for (const char* extension : extensions) {
        std::error_code failed;
        // The copy is tried again when a signal (the fuzzer's timer) interrupted it.
        do
            fs::copy_file(source.string() + extension, FuzzPath(name + extension),
                          fs::copy_options::overwrite_existing, failed);
        while (failed == std::errc::interrupted);
        if (failed) {
            std::fprintf(stderr, "tavor fuzz: cannot copy %s%s: %s\n", source.c_str(), extension,
                         failed.message().c_str());
            std::abort();
        }
    }
    return FuzzDir();
}
