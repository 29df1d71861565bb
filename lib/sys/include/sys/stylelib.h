// Lookups in the style library: the fill styles, line styles and symbols that layers, themes,
// labels and drawing objects name; and the text form of symbol references.
//
// The library's loader fills one StyleList per kind, as the library file lists them: every entry
// is a fixed number of item texts, the first of which is its name, and the built-in entries come
// before the user's. Lookups count user entries from 0 and compare names without ASCII case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct StyleList
{
    int itemsPerEntry = 1;
    int builtinCount = 0;           // entries before the user's
    std::vector<std::string> items; // itemsPerEntry texts per entry, built-in entries first

    /// The number of user entries.
    int UserCount() const;
    /// The name of user entry i; empty when there is no such entry.
    std::string UserName(int i) const;
};

/// Item shapes of the library's lists: items per entry and built-in entries.
inline constexpr int kFillItems = 23;
inline constexpr int kFillBuiltins = 5;
inline constexpr int kLineItems = 3;
inline constexpr int kLineBuiltins = 3;
inline constexpr int kSymbolItems = 2;
inline constexpr int kSymbolBuiltins = 4;

struct StyleLibrary
{
    StyleList fills{kFillItems, kFillBuiltins, {}};
    StyleList lines{kLineItems, kLineBuiltins, {}};
    StyleList symbols{kSymbolItems, kSymbolBuiltins, {}};
    /// One word per symbol, built-in symbols first; the high byte is the symbol's character in the
    /// symbol font.
    std::vector<std::uint16_t> symbolCodes;
};

/// Makes a loaded library current, replacing the one before.
void StyleSetLibrary(StyleLibrary library);

/// The current library (empty until one is loaded).
const StyleLibrary& StyleCurrentLibrary();

/// The names of user fill style, line style and symbol i.
std::string StyleFillName(int i);
std::string StyleLineName(int i);
std::string StyleSymbolName(int i);

/// The character that draws a symbol whose code is unknown.
inline constexpr std::uint8_t kStyleDefaultSymbolChar = 37;

/// The character of user symbol i; kStyleDefaultSymbolChar when there is no such symbol.
std::uint8_t StyleSymbolCode(int i);

/// The character of the first user symbol with that name; kStyleDefaultSymbolChar when none.
std::uint8_t StyleSymbolByName(std::string_view name);

/// The index of the first user fill or line style with that name.
std::optional<int> StyleFindFill(std::string_view name);
std::optional<int> StyleFindLine(std::string_view name);

/// The sixteen names of coded choices are messages 0x0A00 to 0x0A0F; entry i of this table holds
/// the code of name i in bits 0-3 and, in bits 4-7, the name index with which code i is written.
inline constexpr std::array<std::uint8_t, 16> kNameCode16Table{
    0x00, 0x11, 0x22, 0x33, 0x69, 0x7A, 0xB4, 0xC5, 0xDB, 0x4C, 0x5D, 0x86, 0x97, 0xA8, 0xEE, 0xFF};

/// The code of the first of the sixteen names equal to name ignoring ASCII case; entry 0's code
/// when none is.
std::uint8_t MsgNameCode16(std::string_view name);

/// The number in a symbol reference: what follows its first ':', or the whole text when it has
/// none, read as an integer the way atoi reads one (0 when there are no digits).
std::int32_t StyleParseSymbolRef(std::string_view text);

/// The text form of a symbol reference: the symbol font's name, ':' and the number.
std::string StyleFormatSymbolRef(std::int32_t number);
