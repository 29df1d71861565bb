// Opening sample projects from a writable copy. See samples.h.
#include "project/samples.h"

#include "platform/sysdir.h"
#include "qel/error.h"
#include "qel/message.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <messages/project.h>
#include <sstream>
#include <stdio.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSamplesFolder = "samples";

/// The sample folder and the rest of the path when the path lies in a folder of the samples
/// folder; none otherwise.
std::optional<std::pair<fs::path, fs::path>> SampleParts(const fs::path& path)
{
    std::error_code error;
    const fs::path samples = fs::weakly_canonical(WksSystemSamplesDir(), error);
    if (error)
        return std::nullopt;
    const fs::path file = fs::weakly_canonical(path, error);
    if (error)
        return std::nullopt;
    const fs::path relative = file.lexically_relative(samples);
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".")
        return std::nullopt;
    auto part = relative.begin();
    const fs::path folder = *part;
    fs::path rest;
    for (++part; part != relative.end(); ++part)
        rest /= *part;
    if (rest.empty())
        return std::nullopt;
    return std::pair{folder, rest};
}

/// The copy's private record of what it was made from: a line per shipped file with its path in
/// the folder, its size and time when it was copied, and the copy's time after copying.
constexpr const char* kManifestName = ".tavor-sample";

struct ManifestEntry
{
    std::uintmax_t size = 0;
    std::int64_t shippedTime = 0;
    std::int64_t copyTime = 0;
};
using Manifest = std::map<std::string, ManifestEntry>;

std::int64_t TimeOf(const fs::path& file, std::error_code& error)
{
    return static_cast<std::int64_t>(fs::last_write_time(file, error).time_since_epoch().count());
}

Manifest ReadManifest(const fs::path& copy)
{
    Manifest manifest;
    std::ifstream in(copy / kManifestName);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        ManifestEntry entry;
        if (std::getline(fields, name, '\t') && fields >> entry.size >> entry.shippedTime >> entry.copyTime)
            manifest[name] = entry;
    }
    return manifest;
}

/// Writes the manifest beside the files (a new file renamed over the old one); a manifest that
/// cannot be written only means that later shipped changes are not brought in.
void WriteManifest(const fs::path& copy, const Manifest& manifest)
{
    const fs::path staging = copy / (std::string(kManifestName) + ".new-" + std::to_string(::getpid()));
    {
        std::ofstream out(staging, std::ios::trunc);
        for (const auto& [name, entry] : manifest)
            out << name << '\t' << entry.size << ' ' << entry.shippedTime << ' ' << entry.copyTime << '\n';
        if (!out.flush())
            return;
    }
    std::error_code error;
    fs::rename(staging, copy / kManifestName, error);
    if (error)
        fs::remove(staging, error);
}

/// Copies one shipped file into the copy (through a private name, then renamed) and records it.
bool CopyMember(const fs::path& from, const fs::path& to, const std::string& name, Manifest& manifest,
                std::error_code& error)
{
    fs::create_directories(to.parent_path(), error);
    if (error)
        return false;
    const fs::path staging =
        to.parent_path() / ("." + to.filename().string() + ".copy-" + std::to_string(::getpid()));
    fs::copy_file(from, staging, fs::copy_options::overwrite_existing, error);
    // Shipped files may be read-only: the copy is the user's to change.
    if (!error)
        fs::permissions(staging, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                        error);
    if (!error)
        fs::rename(staging, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove(staging, ignored);
        return false;
    }
    ManifestEntry entry;
    entry.size = fs::file_size(from, error);
    entry.shippedTime = TimeOf(from, error);
    entry.copyTime = TimeOf(to, error);
    manifest[name] = entry;
    return !error;
}

/// True when the user has not changed the copy's file since it was copied.
bool Untouched(const fs::path& file, const ManifestEntry& entry)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    return !error && size == entry.size && TimeOf(file, error) == entry.copyTime && !error;
}

/// The shipped files that a copy lacks or holds in an older version. Empty when the copy is up to
/// date, and also when the user changed the copy (a file of it changed, removed, or of unknown
/// origin): a sample's files belong together, so a changed copy is kept whole.
std::vector<std::string> Updates(const fs::path& from, const fs::path& to, const Manifest& manifest,
                                 std::error_code& error)
{
    std::vector<std::string> updates;
    for (const fs::directory_entry& member : fs::recursive_directory_iterator(from, error)) {
        if (!member.is_regular_file())
            continue;
        const std::string name = member.path().lexically_relative(from).generic_string();
        std::error_code probe;
        const bool present = fs::exists(to / name, probe);
        const auto known = manifest.find(name);
        if (known == manifest.end()) {
            if (present)
                return {}; // the user's own file, or a copy that keeps no record
            updates.push_back(name);
            continue;
        }
        if (!present || !Untouched(to / name, known->second))
            return {};
        if (fs::file_size(member.path(), probe) != known->second.size ||
            TimeOf(member.path(), probe) != known->second.shippedTime)
            updates.push_back(name);
    }
    if (error)
        return {};
    return updates;
}

/// A private folder name beside a copy, for this process.
fs::path Staging(const fs::path& to, std::string_view what)
{
    return to.parent_path() /
           ("." + to.filename().string() + "." + std::string(what) + "-" + std::to_string(::getpid()));
}

/// Swaps two folders in one step; where the file system cannot, the old one is moved aside first.
bool Exchange(const fs::path& a, const fs::path& b, std::error_code& error)
{
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    const fs::path aside = Staging(b, "old");
    fs::rename(b, aside, error);
    if (error)
        return false;
    fs::rename(a, b, error);
    if (error) {
        std::error_code ignored;
        fs::rename(aside, b, ignored);
        return false;
    }
    fs::rename(aside, a, error);
    return true;
}

/// Brings an unchanged copy up to the shipped folder, all files at once: the copy is staged whole
/// beside itself with the new files in, and the staged folder takes its place in one rename. The
/// user's own added files come along; a copy the user changed is left as it is.
bool Refresh(const fs::path& from, const fs::path& to, std::error_code& error)
{
    Manifest manifest = ReadManifest(to);
    const std::vector<std::string> updates = Updates(from, to, manifest, error);
    if (error)
        return false;
    if (updates.empty())
        return true;
    const fs::path staging = Staging(to, "update");
    fs::remove_all(staging, error);
    fs::copy(to, staging, fs::copy_options::recursive, error);
    // The staged files are the copy's unchanged ones under new times.
    for (auto& [name, entry] : manifest)
        if (std::error_code probe; fs::exists(staging / name, probe))
            entry.copyTime = TimeOf(staging / name, probe);
    for (const std::string& name : updates)
        if (!error && !CopyMember(from / name, staging / name, name, manifest, error) && !error)
            error = std::make_error_code(std::errc::io_error);
    if (!error)
        WriteManifest(staging, manifest);
    if (!error)
        Exchange(staging, to, error);
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return !error;
}

/// Fills a new copy's folder from the shipped one and records every file.
bool Fill(const fs::path& from, const fs::path& to, std::error_code& error)
{
    Manifest manifest;
    for (const fs::directory_entry& member : fs::recursive_directory_iterator(from, error)) {
        if (!member.is_regular_file())
            continue;
        const std::string name = member.path().lexically_relative(from).generic_string();
        if (!CopyMember(member.path(), to / name, name, manifest, error))
            return false;
    }
    if (error)
        return false;
    WriteManifest(to, manifest);
    return true;
}

/// Makes the copy: the folder is filled under a private name beside its final place and renamed
/// there, so that no half copy stays. Another program that made the copy meanwhile wins.
bool CopyFolder(const fs::path& from, const fs::path& to, std::error_code& error)
{
    fs::create_directories(to.parent_path(), error);
    if (error)
        return false;
    const fs::path staging =
        to.parent_path() / ("." + to.filename().string() + ".copy-" + std::to_string(::getpid()));
    fs::remove_all(staging, error);
    fs::create_directories(staging, error);
    if (!error)
        Fill(from, staging, error);
    if (!error)
        fs::rename(staging, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        if (fs::is_directory(to, ignored)) {
            error.clear();
            return true;
        }
        return false;
    }
    return true;
}

/// The private lock file of a copy, beside it (never in it: the refresh swaps the folder whole).
/// Every program that opens the copy holds it shared for as long as it runs; a refresh needs it
/// alone, so that no folder is swapped under a program that has the project open.
fs::path LockPath(const fs::path& copy)
{
    return copy.parent_path() / ("." + copy.filename().string() + ".lock");
}

/// The copies' lock files that this program holds, one descriptor each, closed at exit.
struct SampleLocks
{
    std::map<fs::path, int> held;
    SampleLocks() = default;
    SampleLocks(const SampleLocks&) = delete;
    SampleLocks& operator=(const SampleLocks&) = delete;
    ~SampleLocks()
    {
        for (const auto& [path, fd] : held)
            ::close(fd);
    }
};

SampleLocks& Locks()
{
    static SampleLocks locks;
    return locks;
}

/// This program's descriptor of a copy's lock file, opened on first use; -1 when it cannot be made.
int LockOf(const fs::path& copy)
{
    std::map<fs::path, int>& held = Locks().held;
    if (const auto known = held.find(copy); known != held.end())
        return known->second;
    std::error_code ignored;
    fs::create_directories(copy.parent_path(), ignored);
    const int fd = ::open(LockPath(copy).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        held.emplace(copy, fd);
    return fd;
}

/// Holds the copy's lock shared, waiting while another program refreshes the copy.
void HoldShared(int fd)
{
    if (fd < 0)
        return;
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
}

/// Brings an existing copy up to date only when no other program has it open: the lock is taken
/// alone for the refresh, then held shared. A copy in use is opened as it is; the next start
/// without another program brings the shipped changes in.
bool RefreshUnlessInUse(const fs::path& from, const fs::path& to, std::error_code& error)
{
    const int fd = LockOf(to);
    // Turning a shared lock into a sole one gives the shared lock up first: it is taken again
    // below whatever the outcome.
    const bool alone = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool refreshed = !alone || Refresh(from, to, error);
    HoldShared(fd);
    return refreshed;
}

} // namespace

std::string WksSystemSamplesDir()
{
    return (fs::path(PlatformSystemDir()) / kSamplesFolder).string();
}

std::string WksUserSamplesDir()
{
    return (fs::path(PlatformUserDataDir()) / kSamplesFolder).string();
}

std::optional<std::string> WksWritableSample(const std::string& path)
{
    const auto parts = SampleParts(path);
    if (!parts)
        return path;
    const auto& [folder, rest] = *parts;
    const fs::path copy = fs::path(WksUserSamplesDir()) / folder;
    const fs::path shipped = fs::path(WksSystemSamplesDir()) / folder;
    std::error_code error;
    bool made = false;
    if (fs::exists(copy, error)) {
        made = RefreshUnlessInUse(shipped, copy, error);
    } else {
        made = CopyFolder(shipped, copy, error);
        if (made)
            HoldShared(LockOf(copy));
    }
    if (!made) {
        ErrShowText2(MsgText(kMsgSampleCopyFailed), copy.string() + "\n" + error.message());
        return std::nullopt;
    }
    return (copy / rest).string();
}
