// Case tables of Windows-1252 and the case-aware operations built on them.
#include "sys/charcase.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Windows-1252 letter pairs outside ASCII: Š/š, Œ/œ, Ž/ž, Ÿ/ÿ, and À-Þ/à-þ without ×/÷.
struct CaseTables
{
    std::array<std::uint8_t, 256> upper{};
    std::array<std::uint8_t, 256> lower{};
};

// Both tables start as the identity, so a byte without a case maps to itself and callers need no
// test for it.
constexpr CaseTables MakeTables()
{
    CaseTables t;
    for (int c = 0; c < 256; ++c) {
        t.upper[c] = static_cast<std::uint8_t>(c);
        t.lower[c] = static_cast<std::uint8_t>(c);
    }
    auto pair = [&t](int up, int low) {
        t.upper[low] = static_cast<std::uint8_t>(up);
        t.lower[up] = static_cast<std::uint8_t>(low);
    };
    for (int c = 'A'; c <= 'Z'; ++c)
        pair(c, c + 32);
    // 0xD7 and 0xF7 are signs, not a letter pair. The range stops at 0xDE because 0xDF has no
    // capital in this set.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            pair(c, c + 32);
    pair(0x8A, 0x9A);
    pair(0x8C, 0x9C);
    pair(0x8E, 0x9E);
    // The capital of 0xFF sits at 0x9F, so the usual distance of 32 does not apply.
    pair(0x9F, 0xFF);
    return t;
}

constexpr CaseTables kTables = MakeTables();

// Unicode code points of Windows-1252 bytes 0x80 to 0x9F that have a case.
struct Extra
{
    char32_t codePoint;
    std::uint8_t byte;
};
constexpr std::array<Extra, 7> kExtras{{{0x160, 0x8A},
                                        {0x152, 0x8C},
                                        {0x17D, 0x8E},
                                        {0x161, 0x9A},
                                        {0x153, 0x9C},
                                        {0x17E, 0x9E},
                                        {0x178, 0x9F}}};

// From 0xA0 to 0xFF the code point equals the byte; the few cased letters below that go through
// kExtras, so U+0161 gives 0x9A. The result is -1 for any other code point, ASCII included, which
// is why ConvertUtf8 handles ASCII before calling.
int ToByte(char32_t cp)
{
    if (cp >= 0xA0 && cp <= 0xFF)
        return static_cast<int>(cp);
    for (const Extra& e : kExtras)
        if (e.codePoint == cp)
            return e.byte;
    return -1;
}

char32_t FromByte(std::uint8_t b)
{
    for (const Extra& e : kExtras)
        if (e.byte == b)
            return e.codePoint;
    return b;
}

// Length of the UTF-8 sequence at text[i], 0 when it is not valid UTF-8.
std::size_t SequenceLength(std::string_view text, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF, so none
    // of them may start a sequence.
    std::size_t length = b0 < 0x80                 ? 1
                         : b0 >= 0xC2 && b0 < 0xE0 ? 2
                         : b0 >= 0xE0 && b0 < 0xF0 ? 3
                         : b0 >= 0xF0 && b0 < 0xF5 ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    // Keeps the payload bits of the lead byte: for length 2 the mask is 0xFF >> 3, or 0x1F. Each
    // continuation byte then adds six bits.
    cp = length == 1 ? b0 : b0 & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by the length itself. E0 80 80 decodes
    // to 0, below 0x800, and is refused as overlong; surrogates are refused too.
    static constexpr std::array<char32_t, 5> kMinimum{0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// One bad sequence makes the whole text count as single-byte. Pure ASCII also answers false, which
// costs nothing because the Windows-1252 tables treat ASCII alike.
bool IsMultiByteUtf8(std::string_view text)
{
    bool multiByte = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = SequenceLength(text, i, cp);
        if (length == 0)
            return false;
        multiByte = multiByte || length > 1;
        i += length;
    }
    return multiByte;
}

// Three bytes are enough here: the code points come from FromByte, which goes no higher than
// U+017E.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Converts a UTF-8 text through a Windows-1252 table; characters outside that set stay.
void ConvertUtf8(std::string& text, const std::array<std::uint8_t, 256>& table)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        // Convert has already checked the whole text, so length is at least 1 here; a 0 would keep
        // the loop from advancing.
        const std::size_t length = SequenceLength(text, i, cp);
        const int byte = cp < 0x80 ? static_cast<int>(cp) : ToByte(cp);
        if (byte < 0)
            out.append(text, i, length);
        else
            AppendUtf8(out, FromByte(table[static_cast<std::size_t>(byte)]));
        i += length;
    }
    text = std::move(out);
}

void Convert(std::string& text, const std::array<std::uint8_t, 256>& table)
{
    if (IsMultiByteUtf8(text)) {
        ConvertUtf8(text, table);
        return;
    }
    for (char& c : text)
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
}

unsigned char AsciiFold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// A text that has ended yields -1, below every byte value, so a prefix sorts first: "ab" against
// "abc" compares -1 with 99 at index 2. Bytes are widened as unsigned, which puts 0x80 and above
// after ASCII.
template <typename Fold> int Compare(std::string_view a, std::string_view b, std::size_t n, Fold fold)
{
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = i < a.size() ? fold(static_cast<unsigned char>(a[i])) : -1;
        const int cb = i < b.size() ? fold(static_cast<unsigned char>(b[i])) : -1;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca < 0)
            return 0;
    }
    return 0;
}

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A byte counts as a letter when either table moves it, so 0xDF does not count.
bool IsLetter(unsigned char c)
{
    return IsAsciiLetter(c) || kTables.upper[c] != c || kTables.lower[c] != c;
}

} // namespace

int StrCollateCmpN(std::string_view a, std::string_view b, std::size_t n)
{
    return Compare(a, b, n, [](unsigned char c) { return c; });
}

int StrCollateCmp(std::string_view a, std::string_view b)
{
    // One step past the longer text reaches both ends, so the limit never decides the result.
    return StrCollateCmpN(a, b, std::max(a.size(), b.size()) + 1);
}

// Folds ASCII letters only; accented capitals and small letters stay different here, unlike in the
// Case functions.
int StrCaseCmpN(std::string_view a, std::string_view b, std::size_t n)
{
    return Compare(a, b, n, AsciiFold);
}

int StrCaseCmp(std::string_view a, std::string_view b)
{
    return StrCaseCmpN(a, b, std::max(a.size(), b.size()) + 1);
}

char CaseUpperChar(char ch)
{
    return static_cast<char>(kTables.upper[static_cast<unsigned char>(ch)]);
}

char CaseLowerChar(char ch)
{
    return static_cast<char>(kTables.lower[static_cast<unsigned char>(ch)]);
}

bool CaseIsUpper(char ch)
{
    return CaseLowerChar(ch) != ch;
}

bool CaseIsLower(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    if (c < 128)
        return c >= 'a' && c <= 'z';
    return CaseUpperChar(ch) != ch;
}

std::string& CaseUpperStr(std::string& text)
{
    Convert(text, kTables.upper);
    return text;
}

std::string& StrTitleCase(std::string& text)
{
    // With everything in capitals first, the loop only has to lower the letters after the first of
    // each word.
    CaseUpperStr(text);
    const bool utf8 = IsMultiByteUtf8(text);
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // In UTF-8 text only ASCII characters take part; the others end a word.
        const bool letter = utf8 ? IsAsciiLetter(c) : IsLetter(c);
        const bool digit = c >= '0' && c <= '9';
        // A digit neither starts nor ends a word: "a1b" becomes "A1b", but "3rd" becomes "3Rd".
        if (inWord && letter)
            text[i] = CaseLowerChar(text[i]);
        else if (!inWord && letter)
            inWord = true;
        else if (!digit)
            inWord = false;
    }
    return text;
}

int StrListIndex(std::string_view word, std::span<const std::string_view> list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (StrCaseCmp(word, list[i]) == 0)
            return static_cast<int>(i);
    return -1;
}

// Cuts between whole UTF-8 sequences: a three-byte text of "a" and a two-byte letter, cut at 2,
// leaves "a". The walk goes on past the limit because one invalid sequence anywhere means a plain
// byte cut.
std::string_view StrCutText(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t fits = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = SequenceLength(text, i, cp);
        if (length == 0)
            return text.substr(0, limit);
        if (i + length <= limit)
            fits = i + length;
        i += length;
    }
    return text.substr(0, fits);
}
