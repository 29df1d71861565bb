// The text encodings at the platform's edge. Text in data is bytes: valid UTF-8 is shown as UTF-8,
// anything else as Windows-1252. Typed text is stored as Windows-1252 where it fits, else as UTF-8.
#pragma once

#include <string>
#include <string_view>

/// Data bytes to UTF-8 for display.
std::string TextToUtf8(std::string_view bytes);

/// Typed UTF-8 to data bytes: Windows-1252 when every character has a code there, else unchanged.
std::string TextFromUtf8(std::string_view utf8);

/// The separators of the user's system settings: the decimal separator and the list separator
/// (';' where the decimal separator is ',', else ',').
struct SystemSeparators
{
    char decimal = '.';
    char list = ',';
};
SystemSeparators PlatformSystemSeparators();
