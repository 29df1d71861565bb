// Value lists, number forms and the array block handlers; see values.h for the contract.
#include "tok/values.h"

#include "qel/message.h"
#include "tok/scanner.h"
#include "tok_codes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <locale.h>
#include <messages/tok.h>
#include <stdlib.h>

namespace {

constexpr std::size_t kFirstValueIndent = 12; // the block name and " { " before a list's first value
constexpr std::size_t kWrapIndent = 4;
// The four spaces match kWrapIndent, which TokWriteSep uses to count the columns of a continued
// line.
constexpr char kWrapSeparator[] = "\n    ";
constexpr char kSeparator[] = ", ";
constexpr char kOpen[] = " { ";
constexpr char kClose[] = " }\n";
// Fifteen digits give the short form of a typical decimal, and seventeen are enough to restore any
// double exactly.
constexpr int kDoubleDigits = 15;
constexpr int kExactDoubleDigits = 17;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Stops at the first character that is no digit of the base. The sum is unsigned, so overflow
// wraps and keeps the low 32 bits: in base 16 "ffffffff" gives -1 and "123456789" gives
// 0x23456789.
std::int32_t ParseDigits(std::string_view digits, int base)
{
    std::uint32_t value = 0;
    for (const char c : digits) {
        const char lower = LowerAscii(c);
        int digit = -1;
        if (lower >= '0' && lower <= '9')
            digit = lower - '0';
        else if (lower >= 'a' && lower <= 'f')
            digit = lower - 'a' + 10;
        if (digit < 0 || digit >= base)
            break;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

// Integers are parsed as 32 bits and then narrowed without a range check, so "300" read into a
// byte becomes 44.
template <TokNumber T> T FromToken(std::string_view token)
{
    if constexpr (std::same_as<T, double>)
        return TokParseDouble(token);
    else
        return static_cast<T>(TokParseInt(token));
}

template <TokNumber T> std::string ToText(T value)
{
    if constexpr (std::same_as<T, double>)
        return TokFormatDouble(value);
    else
        return std::to_string(static_cast<std::int32_t>(value));
}

/// The values of one instance of an array block's data.
template <TokNumber T> std::span<T> InstanceValues(void* data, TokParam a, int instance)
{
    // The count is the low 16 bits of the parameter, so -1 means 65535. Instances lie one after
    // another: with a count of 3, instance 2 covers elements 6 to 8. The caller's data must reach
    // that far.
    const auto count = static_cast<std::size_t>(static_cast<std::uint16_t>(a));
    const auto index = static_cast<std::size_t>(std::max(instance, 0));
    return {static_cast<T*>(data) + count * index, count};
}

template <TokNumber T> TokResult ReadInstance(TokStream& in, void* data, TokParam a, int instance)
{
    if (data == nullptr)
        return TokResult::Failed;
    // An empty list returns 1 and so counts as Ok. Elements for which the list has no value keep
    // what they held.
    return TokReadArray(in, InstanceValues<T>(data, a, instance)) != 0 ? TokResult::Ok : TokResult::Failed;
}

template <TokNumber T> TokResult WriteInstance(TokStream& out, void* data, TokParam a, int instance)
{
    if (data == nullptr)
        return TokResult::Failed;
    const std::span<T> values = InstanceValues<T>(data, a, instance);
    return TokWriteArray(out, std::span<const T>(values)) ? TokResult::Ok : TokResult::Failed;
}

} // namespace

std::int32_t TokParseDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    // The limit is 2147483648, one above the largest int, because a negative number may reach that
    // magnitude. Clamping after each digit keeps the 64-bit product from overflowing however long
    // the text is.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max() + std::int64_t{1};
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    // A positive number is held one lower, so "9999999999" gives 2147483647 and "-9999999999"
    // gives -2147483648.
    const std::int64_t value = negative ? -magnitude : std::min(magnitude, kLimit - 1);
    return static_cast<std::int32_t>(value);
}

// The first character chooses the form: 'A gives 65, b101 gives 5, x1F gives 31, and the rest is
// decimal. The prefixes are lower case only, so "X1F" is taken as decimal and gives 0.
std::int32_t TokParseInt(std::string_view text)
{
    if (text.empty())
        return 0;
    switch (text.front()) {
    case '\'':
        return text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
    case 'b': {
        std::uint32_t value = 0;
        // Any character other than '1' shifts in a 0, and beyond 32 characters the earliest bits
        // are pushed out.
        for (const char c : text.substr(1))
            value = value << 1 | (c == '1' ? 1u : 0u);
        return static_cast<std::int32_t>(value);
    }
    case 'x':
        return ParseDigits(text.substr(1), 16);
    default:
        return TokParseDecimal(text);
    }
}

double TokParseDouble(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // from_chars does not accept a leading plus sign, so it is passed over here.
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0.0;
    const char* first = text.data() + i;
    // from_chars ignores the locale, so the decimal point is a dot wherever the program runs. Text
    // after the number is ignored: "1.5x" gives 1.5.
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone when it overflows or underflows; strtod in the C
        // locale tells which (infinity or zero, with the sign).
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
        // strtod needs a terminated string, so the part that from_chars matched is copied; "1e999"
        // gives infinity.
        return strtod_l(std::string(first, end).c_str(), nullptr, cLocale);
    }
    return error == std::errc() ? value : 0.0;
}

// Tries 15 digits and keeps them if they read back as the same value, else uses 17. So 0.1 is
// written "0.1", while the sum 0.1 + 0.2, which 15 digits would turn into 0.3, is written
// "0.30000000000000004".
std::string TokFormatDouble(double value)
{
    char buffer[64];
    for (const int digits : {kDoubleDigits, kExactDoubleDigits}) {
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
        if (error != std::errc())
            break;
        std::string text(buffer, end);
        // A NaN equals nothing, itself included, so without the last test it would needlessly go
        // on to the second round.
        if (digits == kExactDoubleDigits || TokParseDouble(text) == value || value != value)
            return text;
    }
    return "0";
}

bool TokReadIs(TokStream& in, std::string_view text)
{
    const std::optional<std::string> token = TokReadToken(in);
    // The sizes must be compared first, since std::equal reads as many characters of text as the
    // token has. Quoting is not looked at, so a quoted word matches as well.
    return token && token->size() == text.size() &&
           std::equal(token->begin(), token->end(), text.begin(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool TokReadOpen(TokStream& in)
{
    const std::optional<std::string> token = TokReadToken(in);
    return token && *token == "{" && !in.lastQuoted;
}

bool TokReadClose(TokStream& in)
{
    const std::optional<std::string> token = TokReadToken(in);
    return token && *token == "}" && !in.lastQuoted;
}

// Ends at the first bare closing brace without counting opening ones, so it suits lists that hold
// no inner lists.
bool TokSkipToClose(TokStream& in)
{
    for (;;) {
        const std::optional<std::string> token = TokReadToken(in);
        if (!token) {
            ErrSet(kErrTokListEnd, MsgText(kMsgTokListEnd), ErrArgKind::Text);
            return false;
        }
        if (*token == "}" && !in.lastQuoted)
            return true;
    }
}

// The end of the input gives 0, the same as a token "0"; a caller that must tell them apart has to
// read the token itself.
std::int32_t TokReadInt(TokStream& in)
{
    const std::optional<std::string> token = TokReadToken(in);
    return token ? TokParseInt(*token) : 0;
}

// Returns 0 if the input ends, else one more than the number of values stored. For a span of
// three, "1 2 }" returns 3 with the brace consumed, and "1 2 3 }" returns 4 with the brace still
// unread.
template <TokNumber T> int TokReadValues(TokStream& in, std::span<T> values)
{
    int stored = 0;
    for (T& value : values) {
        const std::optional<std::string> token = TokReadToken(in);
        if (!token)
            return 0;
        if (*token == "}" && !in.lastQuoted)
            break;
        value = FromToken<T>(*token);
        ++stored;
    }
    return 1 + stored;
}

template <TokNumber T> int TokReadArray(TokStream& in, std::span<T> values)
{
    if (!TokReadOpen(in))
        return 0;
    const int result = TokReadValues(in, values);
    // A full span means that the closing brace has not been read, so surplus values and the brace
    // are skipped here. With a smaller result the brace is already gone, and skipping would run
    // into whatever follows the list.
    if (result == static_cast<int>(values.size()) + 1 && !TokSkipToClose(in))
        return 0;
    return result;
}

// The caller holds the flag, so several calls can continue one list with the right separators
// between them.
template <TokNumber T> bool TokWriteValues(TokStream& out, std::span<const T> values, bool& first)
{
    for (const T value : values) {
        const std::string text = ToText(value);
        if (!TokWriteSep(out, first, text.size()) || !TokWriteText(out, text))
            return false;
    }
    return true;
}

template <TokNumber T> bool TokWriteArray(TokStream& out, std::span<const T> values)
{
    bool first = true;
    TokWriteOpen(out);
    TokWriteValues(out, values, first);
    // The earlier results can be dropped because a stream that failed once refuses every later
    // write; the close then fails too and reports it.
    return TokWriteClose(out);
}

// The templates are defined in this source file, so other sources can link only to the types
// listed here. A new number type needs its own line.
#define TOK_INSTANTIATE(T)                                                                                   \
    template int TokReadValues<T>(TokStream&, std::span<T>);                                                 \
    template int TokReadArray<T>(TokStream&, std::span<T>);                                                  \
    template bool TokWriteValues<T>(TokStream&, std::span<const T>, bool&);                                  \
    template bool TokWriteArray<T>(TokStream&, std::span<const T>);
TOK_INSTANTIATE(std::uint8_t)
TOK_INSTANTIATE(std::int16_t)
TOK_INSTANTIATE(std::int32_t)
TOK_INSTANTIATE(double)
#undef TOK_INSTANTIATE

bool TokWriteText(TokStream& out, std::string_view text)
{
    if (out.Write(text))
        return true;
    ErrSet(kErrTokWrite);
    return false;
}

bool TokWriteOpen(TokStream& out)
{
    return TokWriteText(out, kOpen);
}

bool TokWriteClose(TokStream& out)
{
    return TokWriteText(out, kClose);
}

// Writes what goes before a value and counts the columns; the caller must then write exactly
// length characters. A first value of 3 characters sets the column to 15 and a second adds 3 + 2
// to make 20. Once the sum would pass kTokWrapColumn, a line break replaces the comma and the
// count restarts at 4 plus the width.
bool TokWriteSep(TokStream& out, bool& first, std::size_t length)
{
    // The cap keeps the column sum within an int for very long texts.
    const int width = static_cast<int>(std::min<std::size_t>(length, 1u << 20));
    if (first) {
        first = false;
        out.wrapColumn = width + static_cast<int>(kFirstValueIndent);
        return true;
    }
    out.wrapColumn += width + 2;
    if (out.wrapColumn > kTokWrapColumn) {
        out.wrapColumn = width + static_cast<int>(kWrapIndent);
        return TokWriteText(out, kWrapSeparator);
    }
    return TokWriteText(out, kSeparator);
}

bool TokReadStrings(TokStream& in, std::vector<std::string>& list, std::size_t count)
{
    list.clear();
    if (!TokReadOpen(in))
        return false;
    while (list.size() < count) {
        std::optional<std::string> token = TokReadToken(in);
        if (!token) {
            list.clear();
            return false;
        }
        // Only a bare brace ends the list; a quoted one is kept as a string like any other.
        if (*token == "}" && !in.lastQuoted)
            return true;
        list.push_back(std::move(*token));
    }
    // Reached once count strings are stored: the rest of the list is passed over so that the next
    // read starts after its brace.
    return TokSkipToClose(in);
}

bool TokWriteStrings(TokStream& out, const std::vector<std::string>& list, std::size_t count)
{
    bool first = true;
    if (!TokWriteOpen(out))
        return false;
    for (std::size_t i = 0; i < std::min(count, list.size()); ++i) {
        // Quoting comes first because the line is measured by the written length, with quotes and
        // escapes. An empty string becomes a pair of quotes and so still counts as a value when
        // read back.
        const std::string written = TokQuote(list[i]);
        if (!TokWriteSep(out, first, written.size()) || !TokWriteText(out, written))
            return false;
    }
    return TokWriteClose(out);
}

TokResult TOKBLK_RSTR(TokStream& in, void* data, TokParam a, TokParam, int instance, void*)
{
    if (data == nullptr || instance < 0 || a < 0)
        return TokResult::Failed;
    auto& lists = *static_cast<TokStringLists*>(data);
    // Grows the lists to reach the instance: instance 4 on an empty set makes five. Growing may
    // move the lists, so references to them must not be held across calls.
    if (lists.size() <= static_cast<std::size_t>(instance))
        lists.resize(static_cast<std::size_t>(instance) + 1);
    return TokReadStrings(in, lists[static_cast<std::size_t>(instance)], static_cast<std::size_t>(a))
               ? TokResult::Ok
               : TokResult::Failed;
}

TokResult TOKBLK_WSTR(TokStream& out, void* data, TokParam a, TokParam, int instance, void*)
{
    if (data == nullptr || a < 0)
        return TokResult::Failed;
    const auto& lists = *static_cast<const TokStringLists*>(data);
    const auto index = static_cast<std::size_t>(std::max(instance, 0));
    static const std::vector<std::string> kNone;
    // An instance without a list is written as an empty one, so the block still has its braces.
    const std::vector<std::string>& list = index < lists.size() ? lists[index] : kNone;
    return TokWriteStrings(out, list, static_cast<std::size_t>(a)) ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_RSTRN(TokStream& in, void* data, TokParam a, TokParam, int instance, void*)
{
    if (data == nullptr || a < 1 || instance < 0 || !TokReadOpen(in))
        return TokResult::Failed;
    const std::optional<std::string> token = TokReadToken(in);
    if (!token)
        return TokResult::Failed;
    const auto size = static_cast<std::size_t>(a);
    // The buffers lie side by side, each a bytes long: with a = 16, instance 2 starts at byte 32
    // and takes up to 15 characters and the terminator.
    char* buffer = static_cast<char*>(data) + size * static_cast<std::size_t>(instance);
    // Longer text is cut to leave room for the terminator; the test for a < 1 above keeps size - 1
    // from wrapping round.
    const std::size_t length = std::min(token->size(), size - 1);
    std::memcpy(buffer, token->data(), length);
    buffer[length] = '\0';
    // The list must hold exactly one string. The buffer has already been changed when a missing
    // brace makes this fail.
    return TokReadClose(in) ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_WSTRN(TokStream& out, void* data, TokParam a, TokParam, int instance, void*)
{
    if (data == nullptr || a < 1)
        return TokResult::Failed;
    const auto size = static_cast<std::size_t>(a);
    const char* buffer =
        static_cast<const char*>(data) + size * static_cast<std::size_t>(std::max(instance, 0));
    // The search for the terminator stops at the buffer's size, so a completely filled buffer is
    // written whole without reading past it.
    const std::string_view text(buffer, strnlen(buffer, size));
    if (!TokWriteOpen(out) || !TokWriteText(out, TokQuote(text)))
        return TokResult::Failed;
    return TokWriteClose(out) ? TokResult::Ok : TokResult::Failed;
}

// Here a counts 16-bit elements for each instance, not bytes.
TokResult TOKBLK_RINT(TokStream& in, void* data, TokParam a, TokParam, int instance, void*)
{
    return ReadInstance<std::int16_t>(in, data, a, instance);
}

TokResult TOKBLK_WINT(TokStream& out, void* data, TokParam a, TokParam, int instance, void*)
{
    return WriteInstance<std::int16_t>(out, data, a, instance);
}

// The data must be 32-bit elements, whatever the width of long on the platform.
TokResult TOKBLK_RLONG_(TokStream& in, void* data, TokParam a, TokParam, int instance, void*)
{
    return ReadInstance<std::int32_t>(in, data, a, instance);
}

TokResult TOKBLK_WLONG_(TokStream& out, void* data, TokParam a, TokParam, int instance, void*)
{
    return WriteInstance<std::int32_t>(out, data, a, instance);
}

TokResult TOKBLK_RDOUBLE(TokStream& in, void* data, TokParam a, TokParam, int instance, void*)
{
    return ReadInstance<double>(in, data, a, instance);
}

TokResult TOKBLK_WDOUBLE(TokStream& out, void* data, TokParam a, TokParam, int instance, void*)
{
    return WriteInstance<double>(out, data, a, instance);
}

// Reads a list of numbers into bytes, not a text: the tokens 65, x41 and 'A all store the same
// byte.
TokResult TOKBLK_RCHAR(TokStream& in, void* data, TokParam a, TokParam, int instance, void*)
{
    return ReadInstance<std::uint8_t>(in, data, a, instance);
}

// Bytes are written as decimal numbers from 0 to 255, so no quoting is needed.
TokResult TOKBLK_WCHAR(TokStream& out, void* data, TokParam a, TokParam, int instance, void*)
{
    return WriteInstance<std::uint8_t>(out, data, a, instance);
}
