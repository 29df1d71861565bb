// printf through fmt's checked implementation, and a scanf of our own over typed targets; both
// ignore the process locale.
#include "sys/strformat.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <optional>

// Formats printf-style text into a string or a stream, and scans text by a scanf-style format into
// a list of typed targets. StrVScanf walks the format: white space skips, literals must match, and
// a conversion is parsed, read from a bounded window of the text and stored according to the type
// its target holds. The scanner moves past a field only once it has been read and, unless
// suppressed, stored. A format error yields an empty string, which the stream version reports as
// -1.
std::string StrVPrintf(std::string_view format, fmt::printf_args args)
{
    try {
        return fmt::vsprintf(fmt::string_view(format.data(), format.size()), args);
    } catch (const fmt::format_error&) {
        return {};
    }
}

int StrVFprintf(std::FILE* stream, std::string_view format, fmt::printf_args args)
{
    const std::string text = StrVPrintf(format, args);
    // An empty result may be a format error or a format that yields no text; either gives -1. The
    // upper limit keeps the size representable in the int returned.
    if (!stream || text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return -1;
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size())
        return -1;
    return static_cast<int>(text.size());
}

namespace {

// One conversion of a scanf format.
struct Conversion
{
    bool suppress = false;
    std::size_t width = 0; // 0: no limit
    char kind = 0;
};

class Scanner
{
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }
    void Advance(std::size_t n = 1) { pos_ += n; }
    void SkipSpace()
    {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek())))
            ++pos_;
    }
    // The rest of the text, at most width characters (0: all).
    std::string_view Window(std::size_t width) const
    {
        // substr throws when pos_ is beyond the size, so Advance must not be given more characters
        // than the window held.
        std::string_view rest = text_.substr(pos_);
        return width == 0 ? rest : rest.substr(0, width);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool IsInteger(char kind)
{
    return kind == 'd' || kind == 'i' || kind == 'u' || kind == 'o' || kind == 'x' || kind == 'X';
}

bool IsFloating(char kind)
{
    return kind == 'f' || kind == 'e' || kind == 'g' || kind == 'E' || kind == 'G';
}

int BaseOf(char kind, std::string_view digits)
{
    switch (kind) {
    case 'o':
        return 8;
    case 'x':
    case 'X':
        return 16;
    case 'i':
        // For 'i' the prefix picks the base: "0x1F" is read in 16, "017" in 8, and a lone "0" in
        // 10.
        if (digits.size() > 1 && digits[0] == '0')
            return (digits[1] == 'x' || digits[1] == 'X') ? 16 : 8;
        return 10;
    default:
        return 10;
    }
}

// Reads an optionally signed integer from the window; returns the characters taken (0: none).
std::size_t ReadInteger(std::string_view window, char kind, long long& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < window.size() && (window[i] == '+' || window[i] == '-'))
        negative = window[i++] == '-';
    const int base = BaseOf(kind, window.substr(i));
    // from_chars does not accept a 0x prefix, so it is stepped over here: in "-0x1F" i goes from 1
    // to 3 and the digits give 31.
    if (base == 16 && window.size() > i + 1 && window[i] == '0' &&
        (window[i + 1] == 'x' || window[i + 1] == 'X'))
        i += 2;
    unsigned long long magnitude = 0;
    const auto [ptr, ec] = std::from_chars(window.data() + i, window.data() + window.size(), magnitude, base);
    // magnitude is unsigned, so from_chars takes no sign of its own and "+-5" matches nothing.
    if (ptr == window.data() + i || ec == std::errc::invalid_argument)
        return 0;
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return static_cast<std::size_t>(ptr - window.data());
}

std::size_t ReadFloating(std::string_view window, double& value)
{
    std::size_t i = window.size() > 0 && window[0] == '+' ? 1 : 0;
    // from_chars takes a minus but no plus; without this test "+-2" would be read as -2.
    if (i == 1 && window.size() > 1 && window[1] == '-')
        return 0;
    const auto [ptr, ec] = std::from_chars(window.data() + i, window.data() + window.size(), value);
    // The count alone cannot show a failed parse: after a skipped plus it would still be 1.
    if (ec == std::errc::invalid_argument)
        return 0;
    return static_cast<std::size_t>(ptr - window.data());
}

bool StoreInteger(const ScanTarget& target, long long value)
{
    return std::visit(
        [value](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            // char is an integral type but is kept for text, so an integer conversion into a char
            // target is refused.
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) {
                *p = static_cast<T>(value);
                return true;
            } else {
                return false;
            }
        },
        target);
}

bool StoreFloating(const ScanTarget& target, double value)
{
    if (auto* const* d = std::get_if<double*>(&target)) {
        **d = value;
        return true;
    }
    if (auto* const* f = std::get_if<float*>(&target)) {
        **f = static_cast<float>(value);
        return true;
    }
    return false;
}

bool StoreText(const ScanTarget& target, std::string_view text)
{
    if (auto* const* s = std::get_if<std::string*>(&target)) {
        (*s)->assign(text);
        return true;
    }
    if (auto* const* c = std::get_if<char*>(&target); c && text.size() == 1) {
        **c = text[0];
        return true;
    }
    return false;
}

std::optional<Conversion> ParseConversion(std::string_view format, std::size_t& i)
{
    Conversion conv;
    if (i < format.size() && format[i] == '*') {
        conv.suppress = true;
        ++i;
    }
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        conv.width = conv.width * 10 + static_cast<std::size_t>(format[i++] - '0');
    // Length modifiers are skipped because the target's type decides what is stored: the "*3ld" of
    // "%*3ld" gives suppress, width 3 and kind 'd'.
    while (i < format.size() && std::string_view("hlLjzt").find(format[i]) != std::string_view::npos)
        ++i;
    if (i >= format.size())
        return std::nullopt;
    conv.kind = format[i++];
    return conv;
}

// Reads one field; returns its characters taken, or 0 when the field does not match.
std::size_t ReadField(Scanner& in, const Conversion& conv, const ScanTarget* target, bool& stored)
{
    stored = false;
    // For 'c' white space is data. The other kinds skip it before the width is applied, so "%3d"
    // on " 12345" reads 123 and leaves "45".
    if (conv.kind != 'c')
        in.SkipSpace();
    const std::string_view window = in.Window(conv.width);
    if (window.empty())
        return 0;
    std::size_t taken = 0;
    if (IsInteger(conv.kind)) {
        long long value = 0;
        taken = ReadInteger(window, conv.kind, value);
        stored = taken > 0 && target && StoreInteger(*target, value);
    } else if (IsFloating(conv.kind)) {
        double value = 0;
        taken = ReadFloating(window, value);
        stored = taken > 0 && target && StoreFloating(*target, value);
    } else if (conv.kind == 's') {
        while (taken < window.size() && !std::isspace(static_cast<unsigned char>(window[taken])))
            ++taken;
        stored = target && StoreText(*target, window.substr(0, taken));
    } else if (conv.kind == 'c') {
        taken = std::min<std::size_t>(conv.width == 0 ? 1 : conv.width, window.size());
        stored = target && StoreText(*target, window.substr(0, taken));
    }
    // A kind that no branch handles leaves this at 0, which ends the scan like any mismatch.
    return taken;
}

} // namespace

int StrVScanf(std::string_view text, std::string_view format, std::span<const ScanTarget> targets)
{
    Scanner in(text);
    int stored = 0;
    std::size_t nextTarget = 0;
    // Kept apart from stored: a suppressed field leaves stored at 0 but still rules out the -1
    // result.
    bool converted = false;
    for (std::size_t i = 0; i < format.size();) {
        const char f = format[i];
        if (std::isspace(static_cast<unsigned char>(f))) {
            in.SkipSpace();
            ++i;
            continue;
        }
        if (f != '%' || (i + 1 < format.size() && format[i + 1] == '%')) {
            i += f == '%' ? 2 : 1;
            if (in.AtEnd() || in.Peek() != f)
                break;
            in.Advance();
            continue;
        }
        ++i;
        const std::optional<Conversion> conv = ParseConversion(format, i);
        if (!conv)
            break;
        // Running out of text before the first completed conversion gives -1, afterwards the count
        // so far. 'c' is exempt because remaining white space is input to it.
        if (in.Window(0).find_first_not_of(" \t\n\v\f\r") == std::string_view::npos && conv->kind != 'c')
            return converted ? stored : -1;
        const ScanTarget* target = nullptr;
        if (!conv->suppress) {
            // Suppressed conversions use up no target, so the targets line up with the
            // unsuppressed ones; a missing target ends the scan.
            if (nextTarget >= targets.size())
                break;
            target = &targets[nextTarget++];
        }
        bool fieldStored = false;
        const std::size_t taken = ReadField(in, *conv, target, fieldStored);
        // With "%d %d" on "12 x" the first field stores 12, the second takes nothing, and the
        // result is 1.
        if (taken == 0 || (!conv->suppress && !fieldStored))
            break;
        in.Advance(taken);
        converted = true;
        stored += conv->suppress ? 0 : 1;
    }
    return stored;
}
