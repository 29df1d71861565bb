// tavor: the host program. It starts the framework (a Qt application), loads libtavor.so from the
// library directory beside its own bin directory, calls SDLLINIT with the command line, runs the
// event loop until the frame closes, and calls SDLLTERM.
//
// The system directory is <prefix>/share/tavor unless the environment variable MEROSYS names one.
// Without a display the program says so in one line and ends with status 2. The run ends when
// the frame closes, after its close question; a write to a closed pipe does not end it.
#include "platform/hostapp.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int kExitFailure = 1;
constexpr const char* kLibraryName = "libtavor.so";

using InitFunction = void* (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, int,
                               char**);
using TermFunction = std::int32_t (*)();

void PrintHelp()
{
    std::printf("Usage: tavor [OPTION]... [PROJECT.zpr]\n"
                "Tavor GIS, a desktop geographic information system.\n"
                "\n"
                "  --help       show this help and exit\n"
                "  --version    show the version and exit\n"
                "\n"
                "Options of the program itself start with - or / and a letter; see the manual.\n"
                "The environment variable MEROSYS names the system directory, MEROUSER the user\n"
                "directory. Without a display, QT_QPA_PLATFORM=offscreen runs the program unseen.\n");
}

/// The installation prefix: the folder above the one that holds this program.
std::filesystem::path Prefix()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("..") : self.parent_path().parent_path();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tavor %s\n", TAVOR_VERSION);
            return 0;
        }
    }

    // A write to a closed pipe (standard error read by a reader that has gone) is a failed write
    // here, not the silent end of the run that the default action would make it.
    std::signal(SIGPIPE, SIG_IGN);

    const std::filesystem::path prefix = Prefix();
    const std::string systemDir = (prefix / "share" / "tavor").string();
    setenv("MEROSYS", systemDir.c_str(), 0);

    HostApplication framework(argc, argv);

    void* library = nullptr;
    for (const auto& dir : {prefix / TAVOR_LIBDIR, prefix / "lib"}) {
        library = dlopen((dir / kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr)
            break;
    }
    if (library == nullptr) {
        std::fprintf(stderr, "tavor: cannot load %s: %s\n", kLibraryName, dlerror());
        return kExitFailure;
    }
    auto init = reinterpret_cast<InitFunction>(dlsym(library, "SDLLINIT"));
    auto term = reinterpret_cast<TermFunction>(dlsym(library, "SDLLTERM"));
    if (init == nullptr || term == nullptr) {
        std::fprintf(stderr, "tavor: %s lacks SDLLINIT or SDLLTERM\n", kLibraryName);
        return kExitFailure;
    }
    if (init(0, 0, 0, 0, 0, argc, argv) == nullptr) {
        term();
        return kExitFailure;
    }
    const int status = framework.Run();
    term();
    // The library stays loaded: widgets it made may live until the application object goes.
    return status;
}
