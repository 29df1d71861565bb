// Separators and number texts; see numtext.h.
#include "sys/numtext.h"

#include "sys/strformat.h"

#include <algorithm>
#include <array>

namespace {

// Each member is an index into kSeparatorChars, not a character. The defaults give '.' for
// decimals and ',' for both thousands and lists.
struct Separators
{
    std::uint16_t decimal = 1;
    std::uint16_t thousands = 0;
    std::uint16_t list = 0;
};

Separators separators;

constexpr char kInternalDecimal = '.';
constexpr char kInternalThousands = ',';
constexpr std::array<char, 3> kSeparatorChars{',', '.', ';'};

// A code of 3 or more lies outside the table and gives the fallback, so an unknown setting still
// yields a usable character.
char CharOf(std::uint16_t code, char fallback)
{
    return code < kSeparatorChars.size() ? kSeparatorChars[code] : fallback;
}

// Moves a number text from one pair of separators to another.
std::string& Convert(std::string& text, char fromDecimal, char fromThousands, char toDecimal,
                     char toThousands)
{
    // With the default separators both forms are the same, in either direction.
    if (StrDecimalChar() == kInternalDecimal && StrThousandsChar() == kInternalThousands)
        return text;
    std::size_t point = text.find(fromDecimal);
    if (point != std::string::npos) {
        // With ',' for decimals and '.' for thousands, "1,234.5" first becomes "1,234,5"; the
        // replacement below stops before this point, so only the first comma changes and the
        // result is "1.234,5".
        text[point] = toDecimal;
        std::string fraction = text.substr(point + 1);
        // Separators after the decimal point carry no meaning and are dropped.
        std::erase_if(fraction, [&](char c) { return c == fromDecimal || c == fromThousands; });
        text.replace(point + 1, std::string::npos, fraction);
    } else {
        // Without a decimal point the whole text is the integer part.
        point = text.size();
    }
    std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(point), fromThousands, toThousands);
    return text;
}

// Rewrites "1.23e+06" as "1.23e6" and "1e-05" as "1e-5".
std::string ShortExponent(const std::string& text)
{
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::string out = text.substr(0, e + 1);
    std::size_t i = e + 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            out += '-';
        ++i;
    }
    // Stops at the last digit, so "e+00" becomes "e0" and not a bare "e".
    while (i + 1 < text.size() && text[i] == '0')
        ++i;
    return out + text.substr(i);
}

// Alignment 0 is left, 1 centred, 2 or more right, and a negative value indents by that many
// columns, but not past the right edge. Four characters in a width of 10 start at column 0, 3 or
// 6; -2 starts them at 2 and -8 at 6. The text must not be longer than the width.
std::string Place(const std::string& text, int width, int alignment)
{
    const int length = static_cast<int>(text.size());
    int column = 0;
    if (alignment == 1)
        column = (width - length) / 2;
    else if (alignment >= 2)
        column = width - length;
    else if (alignment < 0)
        column = std::min(-alignment, width - length);
    std::string out(static_cast<std::size_t>(width), ' ');
    out.replace(static_cast<std::size_t>(std::max(column, 0)), text.size(), text);
    return out;
}

} // namespace

// The low 16 bits hold the decimal code and the high 16 bits the thousands code: 0x00010000 means
// ',' for decimals and '.' for thousands. kSeparatorKeep in either half, or -1 for the list,
// leaves that separator as it is.
void StrSetSeparators(std::uint32_t settings, int list)
{
    const auto decimal = static_cast<std::uint16_t>(settings & 0xFFFF);
    const auto thousands = static_cast<std::uint16_t>(settings >> 16);
    if (decimal != kSeparatorKeep)
        separators.decimal = decimal;
    if (thousands != kSeparatorKeep)
        separators.thousands = thousands;
    if (list != -1)
        separators.list = static_cast<std::uint16_t>(list);
}

void StrResetSeparators()
{
    separators = Separators{};
}

char StrDecimalChar()
{
    return CharOf(separators.decimal, '.');
}

char StrThousandsChar()
{
    return CharOf(separators.thousands, ',');
}

char StrListSepChar()
{
    return CharOf(separators.list, ',');
}

std::string& StrNumToUser(std::string& text)
{
    return Convert(text, kInternalDecimal, kInternalThousands, StrDecimalChar(), StrThousandsChar());
}

std::string& StrNumFromUser(std::string& text)
{
    return Convert(text, StrDecimalChar(), StrThousandsChar(), kInternalDecimal, kInternalThousands);
}

std::string StrFormatNumber(double x, int width, int decimals, int alignment)
{
    width = std::clamp(width, 0, kMaxNumberWidth);
    // In the %g format d counts significant digits. They are given up one at a time until the text
    // fits: 1234567 with 7 digits and width 6 goes through "1234567" and "1.23457e6" down to
    // "1.23e6".
    for (int d = std::max(decimals, 0);; --d) {
        std::string text = ShortExponent(StrPrintf("%.*g", d, x));
        if (static_cast<int>(text.size()) <= width) {
            text = Place(text, width, alignment);
            return StrNumToUser(text);
        }
        // Even the shortest form is too wide, so it is cut to the width; a width of 0 gives an
        // empty text.
        if (d == 0) {
            text.resize(static_cast<std::size_t>(width));
            return StrNumToUser(text);
        }
    }
}
