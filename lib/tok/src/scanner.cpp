// Token reader and writer of the token files; see scanner.h for the contract.
//
// The reader runs in two phases: the skip phase passes over separators and comments until a token
// begins, the body phase collects it until the character that ends it. The copying reader is the
// same walk with every character it passes over sent to the output and the token's own characters
// kept as raw text.
#include "tok/scanner.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

enum CharClass : std::uint8_t
{
    kLineEnd = 1,
    kSeparator = 2,
    kMustQuote = 4,
    kMustEscape = 8,
    kNamedEscape = 16,
    kBackslash = 32,
    kQuote = 64,
    kComment = 128,
};

constexpr char kCommentChar = '/';

/// Classes of the bytes 0-255; the end of input is a line end and a separator.
constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (int c = 1; c < 32; ++c)
        classes[c] = kMustEscape;
    classes[0] = kLineEnd | kSeparator | kMustEscape;
    for (int c : {7, 8, 11, 27})
        classes[c] = kMustEscape | kNamedEscape;
    classes['\t'] = kSeparator | kMustEscape | kNamedEscape;
    for (const unsigned char c : std::string_view("\n\f\r"))
        classes[c] = kLineEnd | kSeparator | kMustEscape | kNamedEscape;
    for (const unsigned char c : std::string_view(" ,="))
        classes[c] = kSeparator | kMustQuote;
    classes['/'] = kSeparator | kMustQuote | kComment;
    classes['"'] = kSeparator | kMustEscape | kNamedEscape | kQuote;
    classes['\\'] = kMustEscape | kNamedEscape | kBackslash;
    classes['{'] = kMustQuote;
    classes['}'] = kMustQuote;
    return classes;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

std::uint8_t ClassOf(int c)
{
    return c == kTokEnd ? kLineEnd | kSeparator : kClasses[static_cast<unsigned char>(c)];
}

bool IsPureSeparator(int c)
{
    return c != kTokEnd && (ClassOf(c) & (kSeparator | kLineEnd | kQuote | kComment)) == kSeparator;
}

/// The letters of the named escapes and the bytes they stand for.
struct NamedEscape
{
    char letter;
    char value;
};
constexpr NamedEscape kNamedEscapes[] = {{'a', 7},  {'b', 8},  {'e', 27}, {'f', 12},
                                         {'n', 10}, {'r', 13}, {'t', 9},  {'v', 11}};

int DigitValue(int c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

/// The escape letter written for a must-escape byte that has one; 0 for the others.
char EscapeLetter(unsigned char c)
{
    for (const NamedEscape& named : kNamedEscapes)
        if (static_cast<unsigned char>(named.value) == c)
            return named.letter;
    return c == '"' || c == '\\' ? static_cast<char>(c) : 0;
}

/// One token read. The copying form (an output given) sends what it passes over to the output
/// and collects the token as it stood in raw_.
class TokenScan
{
public:
    TokenScan(TokStream& in, TokStream* out, bool commentEndsText)
        : in_(in), out_(out), commentEndsText_(commentEndsText)
    {
    }

    std::optional<std::string> Read();

private:
    std::optional<std::string> ReadBody(bool quoted);
    /// Reads an escape after its backslash; kTokEnd when the input ends inside it.
    int ReadEscape();
    int ReadDigits(int value, int base, int maxDigits);
    void SkipComment();
    std::optional<std::string> Result();

    bool copying() const { return out_ != nullptr; }
    void Pass(int c)
    {
        if (copying())
            out_->Write(std::string(1, static_cast<char>(c)));
    }
    void Raw(int c)
    {
        if (copying())
            raw_.push_back(static_cast<char>(c));
    }
    void Store(int c)
    {
        token_.push_back(static_cast<char>(c));
        stored_ = true;
    }

    TokStream& in_;
    TokStream* out_;
    bool commentEndsText_;
    std::string token_;
    std::string raw_;
    bool stored_ = false;
};

std::optional<std::string> TokenScan::Read()
{
    in_.lastQuoted = false;
    in_.rawText.clear();
    bool comma = false;
    int c = kTokEnd;
    for (;;) {
        c = in_.Get();
        if (c == kTokEnd)
            return std::nullopt;
        if (IsPureSeparator(c)) {
            if (c == ',' && !copying()) {
                if (comma)
                    return std::string();
                comma = true;
            }
            Pass(c);
        } else if (ClassOf(c) & kLineEnd) {
            if (comma && !copying())
                return std::string();
            Pass(c);
        } else if (c == kCommentChar) {
            Pass(c);
            SkipComment();
        } else {
            break;
        }
    }
    Raw(c);
    if (c == '"') {
        in_.lastQuoted = true;
        return ReadBody(true);
    }
    if (c == '\\') {
        in_.lastQuoted = true;
        const int value = ReadEscape();
        if (value == kTokEnd)
            return Result();
        Store(value);
    } else {
        Store(c);
    }
    return ReadBody(false);
}

std::optional<std::string> TokenScan::ReadBody(bool quoted)
{
    for (;;) {
        const int c = in_.Get();
        if (c == kTokEnd)
            return Result();
        if (c == '\\') {
            Raw(c);
            in_.lastQuoted = true;
            const int value = ReadEscape();
            if (value == kTokEnd)
                return Result();
            Store(value);
            continue;
        }
        const bool ends = quoted ? c == '"' || (ClassOf(c) & kLineEnd) : (ClassOf(c) & kSeparator) != 0;
        if (!ends) {
            Raw(c);
            Store(c);
            continue;
        }
        // A comment, and for the copying reader a double quote, that ends a bare token belongs to
        // what follows; a comma stays for the empty-token rule of the plain reader.
        const bool pushBack =
            !quoted && (c == kCommentChar || (c == '"' && copying()) || (c == ',' && !copying()));
        if (pushBack)
            in_.Unget(c);
        else
            Raw(c);
        in_.rawText = raw_;
        return token_;
    }
}

std::optional<std::string> TokenScan::Result()
{
    in_.rawText = raw_;
    if (!stored_)
        return std::nullopt;
    return token_;
}

int TokenScan::ReadEscape()
{
    const int c = in_.Get();
    if (c == kTokEnd)
        return kTokEnd;
    Raw(c);
    for (const NamedEscape& named : kNamedEscapes)
        if (c == named.letter)
            return named.value;
    if (c == '0' || c == 'x') {
        const int base = c == '0' ? 8 : 16;
        const int first = in_.Get();
        if (first == kTokEnd)
            return kTokEnd;
        Raw(first);
        const int digit = DigitValue(first, base);
        return digit < 0 ? first : ReadDigits(digit, base, 2);
    }
    if (c >= '1' && c <= '9')
        return ReadDigits(c - '0', 10, 2);
    return c;
}

int TokenScan::ReadDigits(int value, int base, int maxDigits)
{
    for (int i = 0; i < maxDigits; ++i) {
        const int c = in_.Get();
        const int digit = DigitValue(c, base);
        if (digit < 0) {
            in_.Unget(c);
            break;
        }
        Raw(c);
        value = value * base + digit;
    }
    return value & 0xFF;
}

void TokenScan::SkipComment()
{
    // The rest of the line goes with its line end, however long the line is. A text in memory
    // has no lines: there a comment runs to the end of the text.
    for (;;) {
        const int c = in_.Get();
        if (c == kTokEnd)
            return;
        Pass(c);
        if (c == '\n' && !commentEndsText_)
            return;
    }
}

} // namespace

std::optional<std::string> TokReadToken(TokStream& in)
{
    return TokenScan(in, nullptr, false).Read();
}

std::string TokReadTokenText(std::string_view text)
{
    TokStream in(text);
    return TokenScan(in, nullptr, true).Read().value_or(std::string());
}

std::optional<std::string> TokReadTokenCopy(TokStream& in, TokStream& out)
{
    return TokenScan(in, &out, false).Read();
}

bool TokWriteRaw(const TokStream& in, TokStream& out)
{
    return out.Write(in.rawText);
}

std::string TokQuote(std::string_view text)
{
    if (text.empty())
        return "\"\"";
    bool needsQuotes = false;
    for (const char c : text)
        needsQuotes = needsQuotes || (ClassOf(static_cast<unsigned char>(c)) & (kMustQuote | kMustEscape));
    if (!needsQuotes)
        return std::string(text);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string written = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!(ClassOf(c) & kMustEscape)) {
            written.push_back(ch);
        } else if (const char letter = EscapeLetter(c); letter != 0) {
            written += {'\\', letter};
        } else {
            written += {'\\', 'x', '0', kHex[c >> 4], kHex[c & 15]};
        }
    }
    written.push_back('"');
    return written;
}
