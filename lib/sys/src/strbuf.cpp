// Bounded field copies and text edits; see strbuf.h.
#include "sys/strbuf.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies, appends and pads text in fixed-size char fields, and trims, tests and cleans string
// text. The field writers leave a non-empty destination terminated, cutting text that does not
// fit, and return an empty one untouched. Appending and padding first measure the current text, up
// to its first NUL or the end of the field. The trim and delete edits work in place and return
// their argument, so calls can be nested.
std::size_t FieldLength(std::span<const char> field)
{
    const auto nul = std::find(field.begin(), field.end(), '\0');
    return static_cast<std::size_t>(nul - field.begin());
}

bool IsAlnum(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

} // namespace

// Bytes after the terminator keep their old contents; StrCopyField is the variant that clears
// them.
std::span<char> StrCopyN(std::span<char> dst, std::string_view src)
{
    if (dst.empty())
        return dst;
    const std::size_t n = std::min(src.size(), dst.size() - 1);
    std::copy_n(src.data(), n, dst.data()); // an empty view may hold no address
    dst[n] = '\0';
    return dst;
}

std::span<char> StrCopyField(std::span<char> dst, std::string_view src)
{
    if (dst.empty())
        return dst;
    const std::size_t n = std::min(src.size(), dst.size() - 1);
    std::copy_n(src.data(), n, dst.data()); // an empty view may hold no address
    std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), '\0');
    return dst;
}

std::span<char> StrCatN(std::span<char> dst, std::string_view src)
{
    if (dst.empty())
        return dst;
    // A field without a NUL measures its full size; the cap then leaves a one-byte tail, in which
    // StrCopyN only writes the terminator over the last character.
    const std::size_t length = std::min(FieldLength(dst), dst.size() - 1);
    StrCopyN(dst.subspan(length), src);
    return dst;
}

std::span<char> StrPadN(std::span<char> buf, char ch)
{
    if (buf.empty())
        return buf;
    const std::size_t length = std::min(FieldLength(buf), buf.size() - 1);
    // In an 8-byte field holding "abc", positions 3 to 6 get ch and position 7 the NUL.
    std::fill(buf.begin() + static_cast<std::ptrdiff_t>(length), buf.end() - 1, ch);
    buf.back() = '\0';
    return buf;
}

bool StrIsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

std::string& StrTrimLeft(std::string& text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), StrIsSpace);
    text.erase(text.begin(), first);
    return text;
}

std::string& StrTrimRight(std::string& text)
{
    const auto last = std::find_if_not(text.rbegin(), text.rend(), StrIsSpace);
    // base() is one past the last kept character; for text that is all white space it equals
    // begin(), so everything goes.
    text.erase(last.base(), text.end());
    return text;
}

std::string& StrTrim(std::string& text)
{
    return StrTrimLeft(StrTrimRight(text));
}

std::string& StrDeleteChar(std::string& text, char ch)
{
    std::erase(text, ch);
    return text;
}

bool StrIsBlank(std::string_view text)
{
    // Only the space character counts, so a tab makes the text non-blank; empty text is blank.
    return text.find_first_not_of(' ') == std::string_view::npos;
}

SanitizedName NameSanitize(std::string_view text)
{
    std::string source(text);
    StrTrimRight(source);
    SanitizedName result;
    const auto first = std::find_if(source.begin(), source.end(), IsAlnum);
    // Trailing white space is already gone and does not count as a change: "ab " gives "ab"
    // unchanged, while "-a b" gives "a_b" changed.
    result.changed = first != source.begin();
    for (auto it = first; it != source.end(); ++it) {
        const bool keep = IsAlnum(*it) || std::string_view("+-_.~").find(*it) != std::string_view::npos;
        result.name += keep ? *it : '_';
        result.changed = result.changed || !keep;
    }
    return result;
}

std::string_view StrFieldView(std::span<const char> field)
{
    return {field.data(), ::strnlen(field.data(), field.size())};
}

std::string StrFieldText(std::span<const char> field)
{
    return std::string(StrFieldView(field));
}
