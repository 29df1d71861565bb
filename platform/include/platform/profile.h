// Private-profile (INI) files such as kvo.ini and SETTINGS.INI: sections in brackets, then
// key=value lines. Section and key names compare without case (ASCII only, whatever the locale);
// values are kept as written, blanks around the '=' and at the line's end aside. Lines that are no
// key (comments, blank lines) and the order of everything are kept when a file is rewritten.
// A write replaces the file through a new file beside it and a rename, so a failed write leaves
// the old file whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// The value of a key, or `fallback` when the file, the section or the key is missing.
std::string ProfileRead(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& fallback = {});

/// The value of a key as a decimal integer; `fallback` when missing or not a number.
std::int32_t ProfileReadInt(const std::string& path, const std::string& section, const std::string& key,
                            std::int32_t fallback);

/// Writes a key, creating the file and the section when needed; false when the file cannot be
/// written. The value must not hold a line break.
bool ProfileWrite(const std::string& path, const std::string& section, const std::string& key,
                  const std::string& value);
bool ProfileWriteInt(const std::string& path, const std::string& section, const std::string& key,
                     std::int32_t value);

/// Removes a key; false when the file cannot be written. A missing key is no failure.
bool ProfileDelete(const std::string& path, const std::string& section, const std::string& key);
