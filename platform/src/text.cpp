// Windows-1252 <-> UTF-8 at the platform's edge.
#include "platform/text.h"

#include <QLocale>
#include <array>
#include <cstdint>

namespace {

// Code points of Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes that have none.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes without an entry in the table fall through to the code point of the same value: 0x41 gives
// U+0041 and 0x81 gives U+0081, while 0x80 gives U+20AC.
char32_t Cp1252ToCodePoint(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] != 0)
        return kHighControls[byte - 0x80];
    return byte;
}

/// The Windows-1252 byte of a code point, or -1 when it has none.
int CodePointToCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // A code point of 0 has already returned above, so the 0 marks in the table match nothing
    // here. U+20AC is found at index 0 and gives 0x80.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

// Takes cp as a valid code point and checks nothing. U+20AC goes through the three-byte branch and
// comes out as E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

/// Decodes one UTF-8 sequence at `pos`; returns its length, or 0 when the bytes there are not
/// well-formed UTF-8 (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(s[pos]);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed. The loop below relies on this
    // to read its bytes without a bounds check.
    if (pos + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[pos + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum turns away overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte
    // form must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

bool IsUtf8(std::string_view s)
{
    char32_t cp = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t n = DecodeUtf8(s, pos, cp);
        if (n == 0)
            return false;
        pos += n;
    }
    return true;
}

} // namespace

// Text that is already valid UTF-8 comes back unchanged, so converting twice does no harm.
// Otherwise each byte is read as Windows-1252: a lone E9 becomes C3 A9.
std::string TextToUtf8(std::string_view bytes)
{
    if (IsUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes)
        AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

// The conversion is all or nothing: one code point without a Windows-1252 byte returns the whole
// input as UTF-8, so the result does not mix encodings.
std::string TextFromUtf8(std::string_view utf8)
{
    if (!IsUtf8(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    char32_t cp = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        // The check above guarantees a length of at least 1 here; a 0 would keep this loop on the
        // same position for ever.
        pos += DecodeUtf8(utf8, pos, cp);
        const int byte = CodePointToCp1252(cp);
        if (byte < 0)
            return std::string(utf8);
        out += static_cast<char>(byte);
    }
    return out;
}

SystemSeparators PlatformSystemSeparators()
{
    const QString decimal = QLocale::system().decimalPoint();
    SystemSeparators separators;
    if (decimal.size() == 1 && decimal.front().unicode() < 0x80)
        separators.decimal = static_cast<char>(decimal.front().unicode());
    // The list separator must differ from the decimal one, or "1,5" could be read as two items.
    separators.list = separators.decimal == ',' ? ';' : ',';
    return separators;
}
