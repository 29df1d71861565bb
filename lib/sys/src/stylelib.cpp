// Style-library lookups and symbol references; see stylelib.h.
#include "sys/stylelib.h"

#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/strformat.h"

#include <algorithm>
#include <limits>
#include <messages/sys.h>

namespace {

// Looks up user fills, lines and symbols in one shared style library, which StyleSetLibrary
// replaces as a whole. In a list the built-in entries come first, and the indices passed in and
// out count from the first user entry after them. A symbol name is resolved to its index and then
// to its character code, with a default character when nothing matches. Name codes come from a
// separate table, and symbol references are read from the number after the colon.
constexpr const char* kSymbolRefFormat = "Zevov:%d";

StyleLibrary library;

std::optional<int> FindUser(const StyleList& list, std::string_view name)
{
    const int count = list.UserCount();
    for (int i = 0; i < count; ++i)
        if (StrCaseCmp(list.UserName(i), name) == 0)
            return i;
    return std::nullopt;
}

// atoi: leading white space, an optional sign, then decimal digits; saturates instead of
// overflowing.
std::int32_t ReadInteger(std::string_view text)
{
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos)
        return 0;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+')
        ++i;
    std::int64_t value = 0;
    // The cap at 2^32 keeps value * 10 within 64 bits on long digit runs, yet lies outside the
    // 32-bit range, so the clamp below still saturates: "99999999999" gives 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 32);
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

int StyleList::UserCount() const
{
    // itemsPerEntry must not be zero. With 40 items, 2 per entry and 15 built-in entries, 20 - 15
    // leaves 5 user entries.
    const auto entries = static_cast<int>(items.size() / static_cast<std::size_t>(itemsPerEntry));
    return entries > builtinCount ? entries - builtinCount : 0;
}

std::string StyleList::UserName(int i) const
{
    if (i < 0 || i >= UserCount())
        return {};
    // The name is the first item of its entry: with 2 items per entry and 15 built-in entries,
    // user entry 3 is at 2 * 18 = 36.
    return items[static_cast<std::size_t>(itemsPerEntry) * static_cast<std::size_t>(i + builtinCount)];
}

void StyleSetLibrary(StyleLibrary loaded)
{
    library = std::move(loaded);
}

const StyleLibrary& StyleCurrentLibrary()
{
    return library;
}

std::string StyleFillName(int i)
{
    return library.fills.UserName(i);
}

std::string StyleLineName(int i)
{
    return library.lines.UserName(i);
}

std::string StyleSymbolName(int i)
{
    return library.symbols.UserName(i);
}

std::uint8_t StyleSymbolCode(int i)
{
    // A negative i may wrap here, but the range test comes before word is used as an index.
    const std::size_t word =
        static_cast<std::size_t>(library.symbols.builtinCount) + static_cast<std::size_t>(i);
    if (i < 0 || i >= library.symbols.UserCount() || word >= library.symbolCodes.size())
        return kStyleDefaultSymbolChar;
    // The character code is the high byte of the word: 0x4100 gives 0x41.
    return static_cast<std::uint8_t>(library.symbolCodes[word] >> 8);
}

std::uint8_t StyleSymbolByName(std::string_view name)
{
    const std::optional<int> i = FindUser(library.symbols, name);
    return i ? StyleSymbolCode(*i) : kStyleDefaultSymbolChar;
}

std::optional<int> StyleFindFill(std::string_view name)
{
    return FindUser(library.fills, name);
}

std::optional<int> StyleFindLine(std::string_view name)
{
    return FindUser(library.lines, name);
}

std::uint8_t MsgNameCode16(std::string_view name)
{
    // The table position is also the offset from the first coded-name message, so the table and
    // those messages must keep the same order.
    for (std::size_t i = 0; i < kNameCode16Table.size(); ++i) {
        const MessageNumber number{static_cast<std::uint16_t>(kMsgCodedName0.value + i)};
        if (StrCaseCmp(MsgText(number), name) == 0)
            return kNameCode16Table[i] & 0x0F;
    }
    return kNameCode16Table[0] & 0x0F;
}

std::int32_t StyleParseSymbolRef(std::string_view text)
{
    const std::size_t colon = text.find(':');
    // The first colon decides: "X:12" and plain "12" both give 12, and text without a number gives
    // 0.
    return ReadInteger(colon == std::string_view::npos ? text : text.substr(colon + 1));
}

std::string StyleFormatSymbolRef(std::int32_t number)
{
    return StrPrintf(kSymbolRefFormat, number);
}
