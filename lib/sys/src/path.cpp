// Native paths over std::filesystem and POSIX calls; see path.h.
#include "sys/path.h"

#include "qel/error.h"
#include "sys/charcase.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A stale file is older than this many seconds.
constexpr double kStaleSeconds = 5.0;

// Index of the first character after the last slash; it equals the length when the path ends in a
// slash.
std::size_t NameStart(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Absolute, normalised directory of a file, with its closing slash: "/data/maps/a.wor" gives
// "/data/maps/". Whatever follows the last slash counts as a file name, so a directory passed as
// base must end in one.
std::string DirectoryOf(std::string_view base)
{
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(std::string(base)), ec);
    if (ec)
        full = fs::path(std::string(base));
    return PathSplit(full.lexically_normal().string()).dir;
}

bool StartsRelative(std::string_view stored)
{
    return stored == "." || stored == ".." || stored.starts_with("./") || stored.starts_with("../");
}

// Compares names without their extensions, so "5.tab" takes the stem "5" for all extensions. A
// directory that cannot be read counts as having no such stem.
bool StemTaken(const fs::path& dir, const std::string& stem)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
         it.increment(ec))
        if (PathSplit(it->path().filename().string()).name == stem)
            return true;
    return false;
}

void RecordErrno(std::string_view path)
{
    ErrSetErrno(ErrArg{std::string(path)}, ErrArgKind::FileName);
}

} // namespace

std::size_t PathExtPos(std::string_view path)
{
    const std::size_t start = NameStart(path);
    // The last dot counts only if it lies after the first character of the name. In "a.b/c" it
    // belongs to the directory and in ".profile" it starts the name, so neither has an extension.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot <= start)
        return path.size();
    const std::string_view name = path.substr(start);
    // In ".." the second dot passes the test above, so the parent directory needs a case of its
    // own.
    if (name == "..")
        return path.size();
    return dot;
}

std::string& PathDefaultExt(std::string& path, std::string_view ext)
{
    if (PathExtPos(path) == path.size())
        path += ext;
    return path;
}

// Without an extension the position is the end of the path, so the new one is appended; an empty
// ext removes the old one.
std::string& PathSetExt(std::string& path, std::string_view ext)
{
    path.replace(PathExtPos(path), std::string::npos, ext);
    return path;
}

// The three parts joined give the path back unchanged, as the directory keeps its slash and the
// extension its dot: "maps/roads.tab" splits into "maps/", "roads" and ".tab".
PathParts PathSplit(std::string_view path)
{
    const std::size_t start = NameStart(path);
    const std::size_t ext = PathExtPos(path);
    return {std::string(path.substr(0, start)), std::string(path.substr(start, ext - start)),
            std::string(path.substr(ext))};
}

std::string PathMake(std::string_view dir, std::string_view name, std::string_view ext)
{
    std::string out(dir);
    if (!out.empty() && out.back() != '/')
        out += '/';
    out += name;
    if (!ext.empty()) {
        // The extension may come with or without its dot.
        if (ext.front() != '.')
            out += '.';
        out += ext;
    }
    return out;
}

std::string PathFromStored(std::string_view stored)
{
    std::string path(stored);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool PathDirExists(std::string_view dir)
{
    std::error_code ec;
    return !dir.empty() && fs::is_directory(fs::path(std::string(dir)), ec);
}

std::string PathRelative(std::string_view base, std::string_view path)
{
    const std::string dir = DirectoryOf(base);
    // dir ends in a slash, so the match falls on a whole directory: "/data/maps/" does not match
    // "/data/maps2/r.tab". A file under it, such as "/data/maps/sub/r.tab", becomes "./sub/r.tab";
    // other paths are returned as they are.
    if (!dir.empty() && path.size() > dir.size() && path.starts_with(dir))
        return "./" + std::string(path.substr(dir.size()));
    return std::string(path);
}

std::string PathAbsolute(std::string_view base, std::string_view stored)
{
    std::string path = PathFromStored(stored);
    // Only paths that begin with "." or ".." as a whole part are resolved against base; absolute
    // paths and bare names pass through. For the base "/data/maps/a.wor", "../r.tab" gives
    // "/data/r.tab".
    if (!StartsRelative(path))
        return path;
    return (fs::path(DirectoryOf(base)) / path).lexically_normal().string();
}

// An exact match wins. Otherwise the last part of the path is looked up ignoring case, while the
// directory before it must exist as spelled.
std::optional<std::string> PathResolveCase(std::string_view path)
{
    const fs::path wanted{std::string(path)};
    std::error_code ec;
    if (fs::exists(wanted, ec))
        return std::string(path);
    const fs::path dir = wanted.parent_path().empty() ? fs::path(".") : wanted.parent_path();
    const std::string name = wanted.filename().string();
    std::vector<std::string> matches;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (StrCaseCmp(it->path().filename().string(), name) == 0)
            matches.push_back(it->path().filename().string());
    if (matches.empty())
        return std::nullopt;
    // Directory order is unspecified, so among several matches the smallest name is taken to make
    // the result repeatable.
    const std::string first = *std::min_element(matches.begin(), matches.end());
    return PathMake(std::string_view(path).substr(0, NameStart(path)), first, "");
}

bool PathIsFile(std::string_view path)
{
    // Non-blocking, so that a named pipe cannot hang the test.
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    // The test is made on the open handle, so it describes the very file that was opened; a file
    // that cannot be opened for reading gives false.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

int PathChangeDir(std::string_view dir)
{
    // An empty directory means staying where we are and counts as success.
    if (dir.empty())
        return 0;
    return ::chdir(std::string(dir).c_str()) == 0 ? 0 : 1;
}

std::string PathTempName(std::string_view model)
{
    // Names count up from a point that differs between processes, which keeps two programs from
    // racing for the same names in a shared directory.
    static std::atomic<std::uint32_t> counter{static_cast<std::uint32_t>(::getpid()) * 1000u};
    // Only the directory and extension of the model are used, and no file is created. In process
    // 1234 the first name tried for "/tmp/a.tab" is "/tmp/1234001.tab".
    const PathParts parts = PathSplit(model);
    const fs::path dir(parts.dir);
    std::string stem;
    do
        stem = std::to_string(++counter);
    while (StemTaken(dir, stem));
    return parts.dir + stem + parts.ext;
}

std::uint64_t PathDiskFree(std::string_view path)
{
    std::error_code ec;
    fs::path probe = path.empty() ? fs::current_path(ec) : fs::absolute(fs::path(std::string(path)), ec);
    if (ec)
        return 0;
    // statvfs needs an existing path, so the search climbs to the nearest parent that exists. This
    // gives the free space for a file not yet created; at the root the climb ends.
    while (!fs::exists(probe, ec) && probe.has_relative_path())
        probe = probe.parent_path();
    struct statvfs info
    {
    };
    if (::statvfs(probe.c_str(), &info) != 0)
        return 0;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // first so that the product is computed in 64 bits.
    return std::uint64_t{info.f_bavail} * std::uint64_t{info.f_frsize};
}

int PathIsStale(std::string_view path, std::string_view other)
{
    struct stat mine
    {
    };
    if (::stat(std::string(path).c_str(), &mine) != 0) {
        RecordErrno(path);
        return -1;
    }
    struct stat theirs
    {
    };
    // A missing other file counts as stale and sets no error, unlike a missing path.
    if (::stat(std::string(other).c_str(), &theirs) != 0)
        return 1;
    // Negative when other is the older file: six seconds older gives -6 and a result of 1, four
    // seconds older gives -4 and 0. Seconds and nanoseconds are subtracted separately, as a double
    // could not hold a full time stamp to the nanosecond.
    const double difference = static_cast<double>(theirs.st_mtim.tv_sec - mine.st_mtim.tv_sec) +
                              static_cast<double>(theirs.st_mtim.tv_nsec - mine.st_mtim.tv_nsec) / 1e9;
    return difference < -kStaleSeconds ? 1 : 0;
}

int PathTouch(std::string_view path)
{
    // Null times set both the access and the modification time to now; a missing file is an error
    // and is not created.
    if (::utimensat(AT_FDCWD, std::string(path).c_str(), nullptr, 0) != 0) {
        RecordErrno(path);
        return -1;
    }
    return 0;
}

int PathMarkStale(std::string_view path)
{
    // With both times at the start of 1970, PathIsStale gives 1 when this file is compared as
    // other with one of any usual date.
    const struct timespec epoch[2] = {{0, 0}, {0, 0}};
    if (::utimensat(AT_FDCWD, std::string(path).c_str(), epoch, 0) != 0) {
        RecordErrno(path);
        return -1;
    }
    return 0;
}

bool PathRemoveUnheld(std::string_view path)
{
    const std::string name(path);
    // O_NOFOLLOW makes the open fail on a symbolic link, so neither the link nor the file behind
    // it is removed.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The lock must be on the file that stands at the path: one renamed or replaced meanwhile
    // is left alone.
    struct stat opened
    {
    };
    struct stat standing
    {
    };
    // LOCK_NB makes a held file fail at once instead of waiting for its owner. The order of the
    // tests matters: opened and standing are compared only after the calls that fill them have
    // succeeded. lstat looks at the name itself, so a link put there meanwhile does not match.
    const bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
                        ::lstat(name.c_str(), &standing) == 0 && opened.st_ino == standing.st_ino &&
                        opened.st_dev == standing.st_dev && S_ISREG(standing.st_mode);
    // Removed while the lock is still held; the close below releases it.
    const bool removed = unheld && ::unlink(name.c_str()) == 0;
    ::close(fd);
    return removed;
}
