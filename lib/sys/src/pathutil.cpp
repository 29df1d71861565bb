// Private path and file helpers; see pathutil.h.
#include "pathutil.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<dev_t> PathFileSystem(const std::string& path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

// Empty and blank parts vanish, so " a; ;b" gives "a" and "b".
std::vector<std::string> SplitDirectoryList(std::string_view list)
{
    std::vector<std::string> parts;
    while (!list.empty()) {
        const std::size_t end = list.find(';');
        std::string_view part = list.substr(0, end);
        const std::size_t first = part.find_first_not_of(" \t");
        const std::size_t last = part.find_last_not_of(" \t");
        if (first != std::string_view::npos)
            parts.emplace_back(part.substr(first, last - first + 1));
        // On the last part end is npos, and npos + 1 wraps to 0: without this break, remove_prefix
        // would take nothing off and the loop would not end.
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    return parts;
}

std::string SafeFileStem(std::string_view stem)
{
    std::string safe(stem);
    for (char& c : safe)
        if (c == '/' || c == '\0')
            c = '_';
    // Runs after the slashes are gone, so "../x" becomes ".._x" and then "_._x".
    if (!safe.empty() && safe.front() == '.')
        safe.front() = '_';
    return safe;
}

CreatedFile CreateUniqueFile(const std::string& directory, std::string_view stem, std::string_view suffix)
{
    // mkstemps opens with O_CREAT | O_EXCL and mode 0600, retrying other names on a clash.
    std::string name = PathMake(directory, SafeFileStem(stem), "");
    // The six X must stand directly before the suffix, whose length tells mkostemps where they
    // end. It overwrites them in place, so name then holds the path of the created file.
    name += "XXXXXX";
    name += suffix;
    const int handle = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (handle < 0)
        return {};
    return {handle, name};
}

bool LockFile(int handle, bool exclusive)
{
    int result;
    do
        result = flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept
{
    if (this != &other) {
        // The old handle is closed before the new one is taken. The self test keeps a self-move
        // from closing the handle it should keep.
        Close();
        handle_ = other.Release();
    }
    return *this;
}

OwnedFd::~OwnedFd()
{
    Close();
}

int OwnedFd::Release()
{
    const int handle = handle_;
    handle_ = -1;
    return handle;
}

bool OwnedFd::Close()
{
    if (handle_ < 0)
        return true;
    const int result = ::close(handle_);
    // Cleared even when close failed, so the destructor cannot close the number again after
    // another open has reused it.
    handle_ = -1;
    return result == 0;
}
