// The system directory and the user's places.
#include "platform/sysdir.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char* kProgramFolder = "tavor";
constexpr const char* kSharedIniName = "kvo.ini";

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

} // namespace

std::string PlatformSystemDir()
{
    if (const char* named = std::getenv(kSystemDirVariable); named != nullptr && *named != '\0')
        return named;
    if (QCoreApplication::instance() == nullptr)
        return ".";
    return QCoreApplication::applicationDirPath().toStdString() + "/../share/tavor";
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
