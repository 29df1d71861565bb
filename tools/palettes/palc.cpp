// Compiles the text source of the installation palette into INSTALL.PAL through the graphics
// layer's palette writer, so the shipped file is exactly what the program writes.
//
//   palc SOURCE OUTPUT
//
// A source line is: "indexed" or "absolute", a colour as #RRGGBB, and the slot's name (the rest of
// the line). '#' at the start of a line begins a comment. Every error names the file and line, and
// no output is written then.
#include "graf/palette.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::optional<Rgb> ParseHex(std::string_view text)
{
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (ec != std::errc() || end != text.data() + 7)
        return std::nullopt;
    return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value)};
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: palc SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    PaletteSlots slots;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string kind, colour, name;
        words >> kind >> colour;
        std::getline(words, name);
        name = Trim(name);
        const auto rgb = ParseHex(colour);
        if ((kind != "indexed" && kind != "absolute") || !rgb || name.empty()) {
            std::cerr << argv[1] << ":" << lineNumber << ": expected indexed|absolute #RRGGBB NAME\n";
            return 1;
        }
        (kind == "indexed" ? slots.indexed : slots.absolute).push_back({ClrExplicit(*rgb), name});
    }
    if (!ClrPaletteWrite(argv[2], slots)) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
