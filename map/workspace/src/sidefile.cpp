// A table's side file: taking over the index files it names, and the code texts of its column
// entries. See sidefile.h.
#include "workspace/sidefile.h"

#include "platform/fileio.h"
#include "qel/error.h"
#include "sys/syserror.h"
#include "tok/values.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Takes over the index files named in a table's side file by renaming them to numbered names
// beside the table, and decodes the code texts and flags of column entries. WksReadIndexFilesBlock
// collects the names, and WksAdoptIndexFiles checks each file, finds a free number, renames the
// file and stamps it with an old date. A file that is missing, refused or cannot be renamed sets
// an error and is passed over while the others go on.
constexpr ErrorCode kErrIndexFileRefused{13008}; // class 3, "the operation was refused"

constexpr std::string_view kIndexExtension = ".ndx";

/// The time stamped on a file taken over, so that the table layer sees it as older than the table
/// and checks it before use.
constexpr std::tm kStampTime{.tm_sec = 0,
                             .tm_min = 1,
                             .tm_hour = 0,
                             .tm_mday = 1,
                             .tm_mon = 0,
                             .tm_year = 80,
                             .tm_wday = 0,
                             .tm_yday = 0,
                             .tm_isdst = -1,
                             .tm_gmtoff = 0,
                             .tm_zone = nullptr};

// Folds only A to Z, by adding 32, so the result does not depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

std::string Slashes(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

/// The folder that holds the path, resolved through links; empty when it cannot be resolved.
fs::path FolderOf(const fs::path& path)
{
    std::error_code error;
    // A bare file name has an empty parent, which stands for the current folder. Resolving links
    // lets two spellings of one folder compare equal.
    fs::path folder = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error);
    return error ? fs::path() : folder;
}

/// True when the path is a regular file itself (not through a link) with the index extension
/// and lies in the folder.
bool IsOwnIndexFile(const fs::path& path, const fs::path& folder)
{
    struct stat info
    {
    };
    // lstat describes a link itself, not its target, so a symbolic link is not a regular file
    // here.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (!EqualsIgnoringCase(path.extension().string(), kIndexExtension))
        return false;
    const fs::path own = FolderOf(path);
    return !own.empty() && own == folder;
}

fs::path IndexName(const fs::path& table, int number)
{
    // Two digits are written: 7 gives ".N07" and 12 gives ".N12". Above 99 the first character
    // would no longer be a digit.
    fs::path name = table;
    name.replace_extension(std::string(".N") + static_cast<char>('0' + number / 10) +
                           static_cast<char>('0' + number % 10));
    return name;
}

bool Exists(const fs::path& path)
{
    struct stat info
    {
    };
    // Even a link with no target counts as existing, so its name is not taken as free.
    return lstat(path.c_str(), &info) == 0;
}

/// Sets the file's times to the stamp through a descriptor of the file itself.
bool Stamp(const fs::path& path)
{
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // mktime normalises its argument, so it gets a copy of the constant. The stamp is 00:01 on 1
    // January 1980 in local time, as tm_year counts from 1900.
    std::tm local = kStampTime;
    const timespec when{std::mktime(&local), 0};
    const timespec times[2] = {when, when};
    const bool stamped = futimens(fd, times) == 0;
    // close may change errno, and the caller reports the failure from it.
    const int saved = errno;
    close(fd);
    errno = saved;
    return stamped;
}

} // namespace

std::vector<std::string> WksAdoptIndexFiles(const std::string& tablePath,
                                            const std::vector<std::string>& names)
{
    std::vector<std::string> adopted;
    const fs::path table(tablePath);
    const fs::path folder = FolderOf(table);
    // Carried across all names, so each search goes on where the last one ended.
    int number = 0;
    // Names beyond the limit are ignored without an error.
    const std::size_t used = std::min<std::size_t>(names.size(), kWksIndexFilesUsed);
    for (std::size_t i = 0; i < used; ++i) {
        const fs::path given(Slashes(names[i]));
        // Relative names count from the table's folder, not from the current one.
        const fs::path path = given.is_absolute() ? given : table.parent_path() / given;
        if (!Exists(path)) {
            ErrSet(kErrFileNotFound, path.string(), ErrArgKind::FileName);
            continue;
        }
        if (folder.empty() || !IsOwnIndexFile(path, folder)) {
            ErrSet(kErrIndexFileRefused, path.string(), ErrArgKind::FileName);
            continue;
        }
        // Stops just below the first free number: with .N01 and .N02 present, number becomes 2 and
        // the target is .N03.
        while (number < kWksIndexNumberMax && Exists(IndexName(table, number + 1)))
            ++number;
        if (number >= kWksIndexNumberMax) {
            ErrSet(kErrFileExists, tablePath, ErrArgKind::FileName);
            continue;
        }
        // The number is used up even if the rename fails, so the next file tries a later one.
        const fs::path target = IndexName(table, ++number);
        if (FileIoRename(path.string(), target.string()) != 0) {
            ErrSetErrno(path.string(), ErrArgKind::FileName);
            continue;
        }
        // The file already has its new name, so a failed stamp sets an error but still counts it
        // as adopted.
        if (!Stamp(target))
            ErrSetErrno(target.string(), ErrArgKind::FileName);
        adopted.push_back(target.string());
    }
    return adopted;
}

bool WksReadIndexFilesBlock(TokStream& in, const std::string& tablePath)
{
    if (!TokReadOpen(in))
        return false;
    std::vector<std::string> names;
    std::vector<std::string> entry;
    while (TokReadStrings(in, entry, 1)) {
        if (!entry.empty())
            names.push_back(entry.front());
    }
    // The list of adopted files is dropped; what went wrong shows only in the errors set.
    WksAdoptIndexFiles(tablePath, names);
    return true;
}

WksFieldCode WksParseFieldCode(std::string_view text)
{
    WksFieldCode code;
    // Reads one optional digit after the marker, then a name up to the next same marker or the
    // end, cut to the limit. In "!2A@3B" the '!' part gives 2 and "A@3B", the '@' part 3 and "B";
    // the '@' name wins, so the result is 2, 3 and "B".
    const auto part = [text](char marker, std::uint8_t& digit) {
        const std::size_t at = text.find(marker);
        if (at == std::string_view::npos)
            return std::string();
        std::size_t start = at + 1;
        if (start < text.size() && text[start] >= '0' && text[start] <= '9')
            digit = static_cast<std::uint8_t>(text[start++] - '0');
        const std::size_t end = std::min(text.find(marker, start), text.size());
        return std::string(text.substr(start, std::min(end - start, kWksFieldCodeNameMax)));
    };
    const std::string bangName = part('!', code.bangCode);
    const std::string atName = part('@', code.atCode);
    // Only the '!' code is mapped from 5 to 6; an '@' code of 5 stays.
    if (code.bangCode == 5)
        code.bangCode = 6;
    code.name = atName.empty() ? bangName : atName;
    return code;
}

std::uint8_t WksFieldFlagByte(const std::uint8_t (&numbers)[5])
{
    // The first four numbers give one bit each and the fifth gives two: 1, 0, 1, 0, 2 make 1 + 4 +
    // 32 = 37. Higher bits are masked off, so a 2 among the first four counts as 0.
    return static_cast<std::uint8_t>((numbers[0] & 1) | (numbers[1] & 1) << 1 | (numbers[2] & 1) << 2 |
                                     (numbers[3] & 1) << 3 | (numbers[4] & 3) << 4);
}
