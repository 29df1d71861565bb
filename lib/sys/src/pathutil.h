// Small file helpers private to the system services (beside the path helpers of sys/path.h): file
// systems, directory lists, unique exclusive creation and advisory locks.
#pragma once

#include "sys/path.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

/// The file system (device) that holds path; none when path does not exist.
std::optional<dev_t> PathFileSystem(const std::string& path);

/// The directory list split at ';', with blanks trimmed and empty parts dropped.
std::vector<std::string> SplitDirectoryList(std::string_view list);

/// Replaces what could leave a directory or hide a file in a name stem ('/', NUL, a leading dot).
std::string SafeFileStem(std::string_view stem);

/// A newly created empty file: its open handle (read-write) and its path.
struct CreatedFile
{
    int handle = -1;
    std::string path;
};

/// Creates a new file in directory named stem, six random characters and suffix, exclusively
/// (an existing file is never opened) with read and write permission for the user only. Handle
/// -1, with errno set, when none could be created.
CreatedFile CreateUniqueFile(const std::string& directory, std::string_view stem, std::string_view suffix);

/// Takes an advisory lock on an open file without waiting: shared (others may not write) or
/// exclusive (others may neither read nor write). False, with errno set, when another holder
/// prevents it.
bool LockFile(int handle, bool exclusive);

/// Closes a handle on scope exit. Named apart from the map database's FileHandle: two classes of
/// one name break the program's one-definition rule, and a vector of either then runs the other's
/// destructor.
class OwnedFd
{
public:
    OwnedFd() = default;
    explicit OwnedFd(int handle) : handle_(handle) {}
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    OwnedFd(OwnedFd&& other) noexcept : handle_(other.Release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    ~OwnedFd();

    int Get() const { return handle_; }
    explicit operator bool() const { return handle_ >= 0; }
    int Release();
    /// Closes now; false when the close reported an error (a lost write).
    bool Close();

private:
    int handle_ = -1;
};
