// The system directory and the user's places.
#include "platform/sysdir.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char* kProgramFolder = "tavor";
constexpr const char* kSharedIniName = "kvo.ini";
constexpr const char* kSystemDirBesideBin = "/../share/tavor";

std::string HomeDir()
{
    if (const char* value = std::getenv("HOME"); value != nullptr && *value != '\0')
        return value;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

/// $variable when it is set to an absolute path, else the home directory with the fallback.
std::string BaseDir(const char* variable, const char* homeFallback)
{
    if (const char* named = std::getenv(variable); named != nullptr && named[0] == '/')
        return named;
    return HomeDir() + "/" + homeFallback;
}

/// The folder of the binary that holds this code (the library, or a program linked with it); empty
/// when its path is not absolute, as the current directory changes after start-up.
std::string OwnBinaryDir()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&HomeDir), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::filesystem::path binary(info.dli_fname);
    return binary.is_absolute() ? binary.parent_path().string() : std::string();
}

} // namespace

std::string PlatformSystemDir()
{
    if (const char* named = std::getenv(kSystemDirVariable); named != nullptr && *named != '\0')
        return named;
    if (QCoreApplication::instance() == nullptr)
        return ".";
    // The library's own tree first: a script host (an interpreter, say) is installed elsewhere.
    const std::string own = OwnBinaryDir();
    std::error_code error;
    if (!own.empty() && std::filesystem::is_directory(own + kSystemDirBesideBin, error))
        return own + kSystemDirBesideBin;
    return QCoreApplication::applicationDirPath().toStdString() + kSystemDirBesideBin;
}

std::string PlatformUserDataDir()
{
    return BaseDir("XDG_DATA_HOME", ".local/share") + "/" + kProgramFolder;
}

std::string PlatformUserDocumentsDir()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        return documents.toStdString();
    return HomeDir();
}

std::string PlatformSharedIniPath()
{
    return BaseDir("XDG_CONFIG_HOME", ".config") + "/" + kProgramFolder + "/" + kSharedIniName;
}

std::string PlatformLoginName()
{
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    for (const char* variable : {"LOGNAME", "USER"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            return value;
    return {};
}
