// Private-profile files: a line-preserving reader and writer.
#include "platform/profile.h"

#include "platform/fileio.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// Folds only A to Z, whatever the locale, so names that differ in the case of an accented letter
// stay different.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

/// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    // The first ']' ends the name and whatever follows it is ignored: "[ a ] x" gives "a", and
    // "[]" gives an empty name.
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

/// The key and value of a "key=value" line; none for comments and other lines.
std::optional<std::pair<std::string_view, std::string_view>> KeyOf(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' || trimmed.front() == '[')
        return std::nullopt;
    // Only the first '=' splits the line, so "a=b=c" gives the key "a" and the value "b=c".
    const auto equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return std::pair{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

// A file that cannot be opened gives no lines, the same as an empty one, so reads fall back and
// ProfileWrite starts from nothing.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

/// Writes the lines to a new file beside `path` and renames it over `path`.
bool ReplaceFile(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    // Every line gets a plain "\n", the last one too. ReadLines dropped any '\r', so a CRLF file
    // comes back with LF endings.
    for (const auto& line : lines)
        text += line + "\n";
    return FileIoReplace(path, text) == 0;
}

// Indexes into the vector given to Locate, good only until lines are inserted or erased.
// sectionEnd has a meaning only when sectionLine is set.
struct Position
{
    std::optional<std::size_t> sectionLine; // the "[section]" line
    std::optional<std::size_t> keyLine;     // the key's line
    std::size_t sectionEnd = 0;             // after the section's last key or comment line
};

Position Locate(const std::vector<std::string>& lines, std::string_view section, std::string_view key)
{
    Position position;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionOf(lines[i])) {
            // Only the first section of that name counts: a later header with the same name finds
            // sectionLine set and turns `inside` off.
            inside = SameName(*name, section) && !position.sectionLine;
            if (inside) {
                position.sectionLine = i;
                position.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inside)
            continue;
        // Blank lines do not move the end, so a new key lands before the gap that precedes the
        // next section: for "[a]", "x=1", "", "[b]" the end is 2.
        if (!Trim(lines[i]).empty())
            position.sectionEnd = i + 1;
        // The first of duplicate keys wins. The loop still runs on, because sectionEnd needs the
        // rest of the section.
        if (const auto entry = KeyOf(lines[i]); entry && !position.keyLine && SameName(entry->first, key))
            position.keyLine = i;
    }
    return position;
}

} // namespace

std::string ProfileRead(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& fallback)
{
    const auto lines = ReadLines(path);
    const Position position = Locate(lines, section, key);
    if (!position.keyLine)
        return fallback;
    // Locate sets keyLine only where KeyOf succeeded, so the dereference holds. The value is
    // copied because the view points into `lines`, which ends here.
    return std::string(KeyOf(lines[*position.keyLine])->second);
}

std::int32_t ProfileReadInt(const std::string& path, const std::string& section, const std::string& key,
                            std::int32_t fallback)
{
    const std::string text = ProfileRead(path, section, key);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits: "12px" stops early at 'p', and "+5" or
    // "3000000000" is an error, so each gives the fallback.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return fallback;
    return value;
}

bool ProfileWrite(const std::string& path, const std::string& section, const std::string& key,
                  const std::string& value)
{
    // A line break in the value would be read back as separate lines.
    if (value.find_first_of("\r\n") != std::string::npos || key.empty())
        return false;
    auto lines = ReadLines(path);
    const Position position = Locate(lines, section, key);
    const std::string line = key + "=" + value;
    if (position.keyLine) {
        // The whole line is replaced, so the key takes the caller's spelling and any spaces around
        // '=' go.
        lines[*position.keyLine] = line;
    } else if (position.sectionLine) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(position.sectionEnd), line);
    } else {
        // Sets the new section apart with one blank line, unless the file is empty or already ends
        // in one.
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(line);
    }
    return ReplaceFile(path, lines);
}

bool ProfileWriteInt(const std::string& path, const std::string& section, const std::string& key,
                     std::int32_t value)
{
    // The longest value, "-2147483648", takes 11 characters. to_chars adds no terminating null, so
    // the length comes from result.ptr.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ProfileWrite(path, section, key, std::string(buffer, result.ptr));
}

bool ProfileDelete(const std::string& path, const std::string& section, const std::string& key)
{
    auto lines = ReadLines(path);
    const Position position = Locate(lines, section, key);
    // A key that is already absent counts as success, and the file is not rewritten.
    if (!position.keyLine)
        return true;
    // Only the key's line goes; the section header stays, even with no keys left under it.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*position.keyLine));
    return ReplaceFile(path, lines);
}
