// Opening sample projects from a writable copy. See samples.h.
#include "project/samples.h"

#include "platform/sysdir.h"
#include "qel/error.h"
#include "qel/message.h"

#include <filesystem>
#include <messages/project.h>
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

/// Copies the folder beside its final place and renames it there, so that no half copy stays.
bool CopyFolder(const fs::path& from, const fs::path& to, std::error_code& error)
{
    fs::create_directories(to.parent_path(), error);
    if (error)
        return false;
    const fs::path staging =
        to.parent_path() / ("." + to.filename().string() + ".copy-" + std::to_string(::getpid()));
    fs::remove_all(staging, error);
    fs::copy(from, staging, fs::copy_options::recursive, error);
    if (!error) {
        // Shipped files may be read-only: the copy is the user's to change.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(staging, error))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, error);
    }
    if (!error)
        fs::rename(staging, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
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
    std::error_code error;
    if (!fs::exists(copy, error) && !CopyFolder(fs::path(WksSystemSamplesDir()) / folder, copy, error)) {
        ErrShowText2(MsgText(kMsgSampleCopyFailed), copy.string() + "\n" + error.message());
        return std::nullopt;
    }
    return (copy / rest).string();
}
