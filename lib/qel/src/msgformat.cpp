// printf-style message texts formatted by fmt, which checks every specifier against the type of
// its argument.
#include "qel/message.h"

#include <cctype>
#include <cstring>

namespace {

constexpr char kFlags[] = "-+ #0";
constexpr char kDroppedModifiers[] = "lLFNqjzt"; // the argument's own type decides its width

/// The format with the length modifiers of its conversions removed.
std::string DropLengthModifiers(std::string_view format)
{
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        out += format[i];
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += format[++i];
            continue;
        }
        std::size_t j = i + 1;
        while (j < format.size() && std::strchr(kFlags, format[j]) != nullptr && format[j] != '\0')
            ++j;
        while (j < format.size() &&
               (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '*' || format[j] == '.'))
            ++j;
        out.append(format.substr(i + 1, j - i - 1));
        while (j < format.size() && std::strchr(kDroppedModifiers, format[j]) != nullptr && format[j] != '\0')
            ++j;
        i = j - 1;
    }
    return out;
}

} // namespace

std::string MsgFormatPrintf(std::string_view format, fmt::printf_args args)
{
    try {
        return fmt::vsprintf(fmt::string_view(DropLengthModifiers(format)), args);
    } catch (const fmt::format_error&) {
        return std::string(format);
    }
}
