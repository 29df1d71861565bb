// Default directories of the file dialogs.
#include "platform/dlgdirs.h"

#include <map>

namespace {

std::map<std::string, std::string, std::less<>>& Directories()
{
    static std::map<std::string, std::string, std::less<>> directories;
    return directories;
}

} // namespace

std::string DlgDefaultDir(std::string_view kind)
{
    const auto own = Directories().find(kind);
    if (own != Directories().end())
        return own->second;
    const auto common = Directories().find(std::string_view{});
    return common != Directories().end() ? common->second : std::string();
}

void DlgSetDefaultDir(std::string_view kind, std::string_view path)
{
    if (path.empty())
        Directories().erase(std::string(kind));
    else
        Directories()[std::string(kind)] = std::string(path);
}
