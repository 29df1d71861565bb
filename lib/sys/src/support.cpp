// Support-file lookup; see support.h for the contract.
#include "sys/support.h"

#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "sys/filecopy.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Finds support files in a user and a system directory, kept in one shared state together with the
// fatal reporter. SupSetDirectories has to run before the lookups, since an empty directory leaves
// names relative to the current one. SupUserPath and SupSysPath build a path, test it or insist on
// it; SupFind tries user before system and can copy a system file into the user directory. A
// missing required file ends in SupFatalMissing, which reports it and exits the process.
constexpr char kUserWord[] = "User";
constexpr char kSystemWord[] = "System";
/// The fatal message is built in: it must show when the system text file itself is missing.
constexpr char kFatalPrefix[] = "Fatal Error: ";
constexpr int kFatalExitCode = 1;

struct SupportState
{
    std::string userDir;
    std::string systemDir;
    SupFatalReporter reporter;
};

SupportState& State()
{
    static SupportState state;
    return state;
}

char LowerAscii(char c)
{
    // Folds ASCII letters only and ignores the locale; other bytes have to match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view x, std::string_view y)
{
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (LowerAscii(x[i]) != LowerAscii(y[i]))
            return false;
    return true;
}

/// A regular file that opens for reading.
bool IsReadableFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. fstat then judges the
    // file actually opened, not whatever the path names a moment later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status
    {
    };
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular;
}

std::string Join(const std::string& directory, std::string_view name)
{
    if (directory.empty())
        return std::string(name);
    // An absolute name replaces the directory: "/a" joined with "/b/c" gives "/b/c".
    return (fs::path(directory) / fs::path(name)).string();
}

/// The path of an existing file of the name in the directory: exact name first, then the first
/// entry whose name differs only in case.
std::optional<std::string> Locate(const std::string& directory, std::string_view name)
{
    const std::string exact = Join(directory, name);
    if (IsReadableFile(exact))
        return exact;
    const fs::path wanted(name);
    // Taken from the joined path, so "sub/File.txt" is searched for inside sub; only the last
    // component may differ in case.
    const fs::path folder = fs::path(exact).parent_path();
    // With an error_code, a folder that is missing or cannot be read counts as not found instead
    // of throwing.
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (SameIgnoringCase(candidate, wanted.filename().string()) && IsReadableFile(it->path().string()))
            return (folder / candidate).string();
    }
    return std::nullopt;
}

SupPath BuildPath(const std::string& directory, std::string_view name, SupMode mode, const char* word)
{
    // Build mode and a failed test return this exact-case path with found false; a hit replaces it
    // with the name as it stands on disk.
    SupPath result{Join(directory, name), false};
    if (mode == SupMode::Build)
        return result;
    if (const std::optional<std::string> found = Locate(directory, name)) {
        result = {*found, true};
        return result;
    }
    if (mode == SupMode::Required)
        SupFatalMissing(word, name);
    return result;
}

bool SameFile(const std::string& x, const std::string& y)
{
    if (x == y)
        return true;
    std::error_code error;
    // Recognises one file reached by two spellings or links, so that SupFind does not copy it onto
    // itself. An error, such as a missing file, gives false.
    return fs::equivalent(x, y, error);
}

/// Copies the file beside the target under a unique name and renames it into place.
bool CopyInto(const std::string& from, const std::string& to)
{
    // The copy is created exclusively: it never replaces a file.
    static int copies = 0;
    // The process id separates processes and the counter separates calls within one. Staying in
    // the target's directory lets the rename work without crossing file systems.
    const std::string temp = to + "." + std::to_string(::getpid()) + "-" + std::to_string(++copies) + ".sup~";
    std::error_code error;
    // Cleared so that a failure which sets no errno can be told apart; it is then reported as EIO.
    errno = 0;
    if (FileCopy(from, temp, FileCopyMode::Create) < 0) {
        // The caller says what could not be found; the copy's own error is not left pending.
        const int failure = errno != 0 ? errno : EIO;
        ErrSet(kErrNone);
        errno = failure;
        return false;
    }
    if (FileIoRename(temp, to) != 0) {
        // Saved first because removing the temporary file can overwrite errno.
        const int failure = errno;
        fs::remove(temp, error);
        errno = failure;
        return false;
    }
    return true;
}

} // namespace

void SupSetDirectories(std::string userDir, std::string systemDir)
{
    State().userDir = std::move(userDir);
    State().systemDir = std::move(systemDir);
}

const std::string& SupUserDir()
{
    return State().userDir;
}

SupPath SupUserPath(std::string_view name, SupMode mode)
{
    return BuildPath(State().userDir, name, mode, kUserWord);
}

SupPath SupSysPath(std::string_view name, SupMode mode)
{
    return BuildPath(State().systemDir, name, mode, kSystemWord);
}

std::optional<std::string> SupFind(std::string_view name, SupFlags flags)
{
    if (SupHas(flags, SupFlags::User)) {
        if (const SupPath user = SupUserPath(name, SupMode::Test); user.found)
            return user.path;
    }
    if (SupHas(flags, SupFlags::System)) {
        const SupPath system = SupSysPath(name, SupMode::Test);
        if (system.found) {
            if (!SupHas(flags, SupFlags::CopyToUser))
                return system.path;
            const std::string user = SupUserPath(name, SupMode::Build).path;
            if (SameFile(system.path, user))
                return system.path;
            // A failed copy returns before the Required check, so it is not fatal even for a
            // required file.
            if (!CopyInto(system.path, user))
                return std::nullopt;
            return user;
        }
    }
    // With both directories searched, the message names the system one.
    if (SupHas(flags, SupFlags::Required))
        SupFatalMissing(SupHas(flags, SupFlags::System) ? kSystemWord : kUserWord, name);
    return std::nullopt;
}

void SupFatalMissing(std::string_view directoryWord, std::string_view name)
{
    const std::string text = std::string(kFatalPrefix) + std::string(directoryWord) + " File '" +
                             std::string(name) + "' not found.";
    if (State().reporter)
        State().reporter(text);
    else
        MsgBox(WindowHandle{}, text, std::string(), MsgBoxStyle::Ok | MsgBoxStyle::IconStop);
    // Reached even when the reporter returns, so callers do not continue past a missing required
    // file.
    std::exit(kFatalExitCode);
}

SupFatalReporter SupSetFatalReporter(SupFatalReporter reporter)
{
    return std::exchange(State().reporter, std::move(reporter));
}

std::string PathCurDir()
{
    std::error_code error;
    // On failure this is an empty path, which becomes "/" below.
    std::string current = fs::current_path(error).string();
    if (current.empty() || current.back() != '/')
        current.push_back('/');
    return current;
}
