// Opening sample projects from a writable copy. See samples.h.
#include "project/samples.h"

#include "platform/sysdir.h"
#include "qel/error.h"
#include "qel/message.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <messages/project.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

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

/// Brings the copy up to the shipped folder: a shipped file that the copy lacks is copied in, and
/// one that changed since it was copied replaces the copy's when the user has not changed that.
/// Files that the user changed or added stay as they are.
bool Refresh(const fs::path& from, const fs::path& to, std::error_code& error)
{
    Manifest manifest = ReadManifest(to);
    bool changed = false;
    for (const fs::directory_entry& member : fs::recursive_directory_iterator(from, error)) {
        if (!member.is_regular_file())
            continue;
        const std::string name = member.path().lexically_relative(from).generic_string();
        const fs::path target = to / name;
        std::error_code probe;
        const bool present = fs::exists(target, probe);
        const auto known = manifest.find(name);
        bool replace = !present;
        if (present && known != manifest.end() && Untouched(target, known->second)) {
            const ManifestEntry& was = known->second;
            replace = fs::file_size(member.path(), probe) != was.size ||
                      TimeOf(member.path(), probe) != was.shippedTime;
        }
        if (!replace)
            continue;
        if (!CopyMember(member.path(), target, name, manifest, error))
            return false;
        changed = true;
    }
    if (error)
        return false;
    if (changed || !fs::exists(to / kManifestName, error))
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
        Refresh(from, staging, error);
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
    const bool made =
        fs::exists(copy, error) ? Refresh(shipped, copy, error) : CopyFolder(shipped, copy, error);
    if (!made) {
        ErrShowText2(MsgText(kMsgSampleCopyFailed), copy.string() + "\n" + error.message());
        return std::nullopt;
    }
    return (copy / rest).string();
}
