// Support files: where the program finds the files of its installation and of its user.
//
// Two directories are fixed at start-up: the system directory, where the installation keeps its
// support files (the system text file, the form file, palettes, defaults), and the user directory,
// where a user's own copies, settings and logs live. A file is looked up in them by its exact name
// and then ignoring the case of ASCII letters, so that names written for a case-blind file system
// still find their files. A file counts as present when it is a regular file that can be opened
// for reading. A required file that is missing ends the program with a fatal message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// What SupFind looks at; combine the bits.
enum class SupFlags : std::uint16_t
{
    Required = 1,   // a file found nowhere ends the program
    User = 2,       // look in the user directory
    System = 4,     // then, when not found there, in the system directory
    CopyToUser = 8, // a file found only in the system directory is copied into the user directory
};

constexpr SupFlags operator|(SupFlags a, SupFlags b)
{
    return static_cast<SupFlags>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr bool SupHas(SupFlags flags, SupFlags bit)
{
    return (static_cast<std::uint16_t>(flags) & static_cast<std::uint16_t>(bit)) != 0;
}

/// How SupUserPath and SupSysPath treat a file that is missing.
enum class SupMode
{
    Build,    // only build the path
    Test,     // build it and test whether the file is there
    Required, // test, and end the program when the file is missing
};

/// A path in one of the two directories and whether the file is there. When it was found by a
/// name that differs in case, the path has the file's real name.
struct SupPath
{
    std::string path;
    bool found = false;
};

/// Sets the two directories (start-up does this once).
void SupSetDirectories(std::string userDir, std::string systemDir);
const std::string& SupUserDir();

/// The path of the name in the user directory / the system directory.
SupPath SupUserPath(std::string_view name, SupMode mode);
SupPath SupSysPath(std::string_view name, SupMode mode);

/// Finds a support file: in the user directory (User), then in the system directory (System).
/// With CopyToUser a file found only in the system directory is copied into the user directory
/// and the copy's path is the result; a failed copy gives nullopt and leaves errno set. With
/// Required a file found nowhere ends the program (SupFatalMissing).
std::optional<std::string> SupFind(std::string_view name, SupFlags flags);

/// Shows "Fatal Error: <User or System> File '<name>' not found." and ends the program with exit
/// code 1.
[[noreturn]] void SupFatalMissing(std::string_view directoryWord, std::string_view name);

/// Who shows the fatal message; the shell installs its crash box. Without one, the message goes
/// to a stop box of its own. Returns the previous one.
using SupFatalReporter = std::function<void(const std::string& text)>;
SupFatalReporter SupSetFatalReporter(SupFatalReporter reporter);

/// The current directory, ending with "/".
std::string PathCurDir();
