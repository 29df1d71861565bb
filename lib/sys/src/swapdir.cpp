// The swap directory list, its checks and the placement of temporary files; see sys/swapdir.h.
#include "sys/swapdir.h"

#include "pathutil.h"
#include "platform/profile.h"
#include "vmstate.h"

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

// Keeps the swap directory list and the stem of temporary file names in one shared state, and
// creates temporary files from them. ParseList reduces a candidate list to its usable directories;
// the check functions only measure with it, while SwapDirSet also stores the result. Reading the
// profile sets the stem first and then the list. SwapDirPickFile chooses a directory from the
// stored list and creates a uniquely named file in it.
constexpr std::string_view kDefaultStem = "UNKNOWN";
constexpr std::string_view kSpareTemporaryDirectory = "/var/tmp";

struct SwapDirState
{
    std::string list;
    std::string first;
    std::string stem{kDefaultStem};
};

SwapDirState& State()
{
    static SwapDirState state = [] {
        SwapDirState s;
        s.list = SwapDirDefault() + "/";
        s.first = s.list;
        return s;
    }();
    return state;
}

std::string WithTrailingSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

/// The usable directories of a list joined by ';', and their free bytes; none when none is usable.
std::optional<std::string> ParseList(std::string_view list, std::uint64_t& freeBytes)
{
    freeBytes = 0;
    std::string out;
    std::set<dev_t> taken;
    for (const std::string& directory : SplitDirectoryList(list)) {
        const std::optional<dev_t> fileSystem = PathFileSystem(directory);
        // One directory is kept per file system, so the same free space is not added twice: with
        // /a and /b on one device, /b is dropped.
        if (!fileSystem || taken.contains(*fileSystem) || !PathDirExists(directory))
            continue;
        const std::uint64_t available = PathDiskFree(directory);
        if (available == 0)
            continue;
        taken.insert(*fileSystem);
        if (!out.empty())
            out += ';';
        out += WithTrailingSlash(directory);
        freeBytes += available;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace

std::string SwapDirDefault()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset, empty or missing TMPDIR falls back to /tmp, whose existence is not tested here.
    if (tmp != nullptr && *tmp != '\0' && PathDirExists(tmp))
        return tmp;
    return "/tmp";
}

bool SwapDirCheck(std::string_view list, std::uint64_t& freeBytes)
{
    return ParseList(list, freeBytes).has_value();
}

bool SwapDirCheck(std::uint64_t& freeBytes)
{
    return SwapDirCheck(State().list, freeBytes);
}

bool SwapDirSet(std::string_view list, std::uint64_t& freeBytes, bool renameSwapFiles)
{
    const std::optional<std::string> parsed = ParseList(list, freeBytes);
    // A list without a usable directory leaves the stored state as it was, although freeBytes has
    // already been set to 0.
    if (!parsed)
        return false;
    SwapDirState& state = State();
    // An unchanged list returns before vmswapnames, so the swap files are not renamed without
    // need.
    if (*parsed == state.list)
        return true;
    state.list = *parsed;
    state.first = SplitDirectoryList(state.list).front();
    if (renameSwapFiles)
        vmswapnames(state.list, state.stem);
    return true;
}

bool SwapDirSetDrives(std::string_view directory, std::uint64_t& freeBytes)
{
    // The given directory goes first so that, if usable, it is kept in preference to a fallback on
    // the same file system.
    std::string list(directory);
    list += ';';
    list += SwapDirDefault();
    list += ';';
    list += kSpareTemporaryDirectory;
    return SwapDirSet(list, freeBytes, false);
}

bool SwapDirReadProfile(const std::string& iniPath, std::uint64_t& freeBytes)
{
    // The stem takes effect even when the list then turns out empty or unusable and the result is
    // false.
    SwapDirSetStem(ProfileRead(iniPath, kSwapDirProfileSection, kSwapDirProfileUser));
    freeBytes = 0;
    const std::string list = ProfileRead(iniPath, kSwapDirProfileSection, kSwapDirProfileList);
    return !list.empty() && SwapDirSet(list, freeBytes, false);
}

std::string SwapDirGet()
{
    return State().list;
}

std::string SwapDirFirst()
{
    return State().first;
}

std::string SwapDirStem()
{
    return State().stem;
}

void SwapDirSetStem(std::string_view stem)
{
    const std::size_t first = stem.find_first_not_of(" \t");
    const std::size_t last = stem.find_last_not_of(" \t");
    // For "  AB " first is 2 and last is 3, so two characters are kept; a blank stem restores the
    // default.
    State().stem = first == std::string_view::npos ? std::string(kDefaultStem)
                                                   : std::string(stem.substr(first, last - first + 1));
}

std::uint64_t SwapDirPickFile(std::uint64_t size, std::string& path, std::string_view extension)
{
    path.clear();
    std::string bestDirectory;
    std::uint64_t bestFree = 0;
    for (const std::string& directory : SplitDirectoryList(State().list)) {
        const std::uint64_t available = PathDiskFree(directory);
        // The first writable directory with room for size ends the search; failing that, the one
        // with most free space wins. For size 50 and free space 30, 80, 200 it picks 80, and for
        // size 0 it picks 200.
        const bool roomy = size > 0 && available >= size;
        if (!roomy && available <= bestFree)
            continue;
        if (access(directory.c_str(), W_OK | X_OK) != 0)
            continue;
        bestDirectory = directory;
        bestFree = available;
        if (roomy)
            break;
    }
    if (bestDirectory.empty())
        return 0;
    CreatedFile file = CreateUniqueFile(bestDirectory, State().stem, extension);
    if (file.handle < 0)
        return 0;
    // Only the handle is given up: the file stays on disk and holds its name for the caller.
    close(file.handle);
    path = file.path;
    return bestFree;
}

bool PathCanCreate(const std::string& path)
{
    // O_EXCL makes an existing path fail, so the probe neither opens nor removes a file that was
    // there before.
    const int handle = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    close(handle);
    unlink(path.c_str());
    return true;
}
