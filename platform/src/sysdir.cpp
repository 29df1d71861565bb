// The system directory.
#include "platform/sysdir.h"

#include <QCoreApplication>
#include <cstdlib>

std::string PlatformSystemDir()
{
    if (const char* named = std::getenv(kSystemDirVariable); named != nullptr && *named != '\0')
        return named;
    if (QCoreApplication::instance() == nullptr)
        return ".";
    return QCoreApplication::applicationDirPath().toStdString() + "/../share/tavor";
}
