// Conversion of wildcard patterns into regular expressions, their compilation with PCRE2, the
// literal prefix, matching and substitution; see sys/wildcard.h.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "sys/wildcard.h"

#include "messages/sys.h"
#include "qel/error.h"
#include "qel/message.h"

#include <cctype>
#include <pcre2.h>
#include <utility>
#include <vector>

// Pairs a compiled expression with the match context that carries its limits, so that whoever
// holds a pattern has both for as long as it matches. WildCodeFree releases the two together with
// the struct.
struct WildCode
{
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
};

void WildCodeFree::operator()(WildCode* c) const
{
    // Either pointer may still be null here, as when CompileExpression gives up for want of a
    // context; the PCRE2 free functions accept null.
    pcre2_match_context_free(c->context);
    pcre2_code_free(c->code);
    delete c;
}

namespace {

// Stands in for a pattern that does not compile, see WildCompile.
constexpr std::string_view kEmptyOnly = "^$";
// Pattern and text are handled as single bytes, so ? takes one byte, not one character of a
// multibyte encoding. PCRE2_DOTALL is not set, so the dots written for ? and * do not match a
// newline.
constexpr std::uint32_t kCompileOptions = PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;

/// A converted pattern: the expression between the anchors, whether it is one that PCRE2 may be
/// given, and whether it holds alternatives.
struct Conversion
{
    std::string inner;
    bool valid = true;
    bool alternation = false;
};

bool IsAsciiPunct(unsigned char c)
{
    // Bytes from 0x80 up are excluded before ispunct is asked, so the locale cannot change which
    // characters get a backslash.
    return c < 0x80 && std::ispunct(c) != 0;
}

/// Appends a character that stands for itself.
void Literal(std::string& out, char c)
{
    // Only punctuation is escaped: PCRE2 takes a backslash before it as the plain character, while
    // one before a letter or digit could start an escape such as \d.
    if (IsAsciiPunct(static_cast<unsigned char>(c)))
        out += '\\';
    out += c;
}

/// Copies a class that starts at pattern[i] (a '[') and returns the index behind its ']'; npos
/// when the class is not closed.
std::size_t ConvertClass(std::string_view pattern, std::size_t i, std::string& out)
{
    out += '[';
    ++i;
    if (i < pattern.size() && pattern[i] == '^')
        out += pattern[i++];
    // Directly behind the opening (and its ^) these two are members, not the end or a range: []a]
    // becomes [\]a].
    if (i < pattern.size() && (pattern[i] == ']' || pattern[i] == '-'))
        Literal(out, pattern[i++]);
    while (i < pattern.size() && pattern[i] != ']') {
        // Only an unescaped - keeps a special meaning, for ranges such as a-z. A [ is escaped like
        // other punctuation, so POSIX names such as [:alpha:] are not recognised.
        const char c = pattern[i++];
        if (c == '\\' && i < pattern.size())
            Literal(out, pattern[i++]);
        else if (c == '-')
            out += c;
        else
            Literal(out, c);
    }
    if (i >= pattern.size())
        return std::string_view::npos;
    out += ']';
    return i + 1;
}

// Translates in one pass. Braces are not checked for balance; an unmatched one is left for PCRE2
// to reject. With anchored set, a.b? gives a\.b. as inner.
Conversion Convert(std::string_view pattern, bool anchored)
{
    Conversion conv;
    std::string& out = conv.inner;
    bool canRepeat = false; // the last thing written is an item that % or @ may repeat
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i++];
        bool item = true;
        switch (c) {
        case '?':
            out += '.';
            break;
        case '*':
            out += ".*";
            item = false;
            break;
        case '!':
            out += ".?";
            item = false;
            break;
        case '%':
        case '@':
            // The flag is needed because PCRE2 would accept some of these with another meaning: *@
            // becomes .*?, a lazy repeat. Conversion goes on, so the whole expression is still
            // there to be shown.
            if (!canRepeat)
                conv.valid = false;
            out += c == '%' ? '*' : '?';
            item = false;
            break;
        case '{':
            out += '(';
            item = false;
            break;
        case '}':
            out += ')';
            break;
        case '|':
            out += '|';
            conv.alternation = true;
            item = false;
            break;
        case '^':
        case '$':
            // The caller adds the anchors to an anchored pattern, so these are ordinary characters
            // in it; otherwise they are the anchors themselves.
            if (anchored) {
                Literal(out, c);
            } else {
                out += c;
                item = false;
            }
            break;
        case '[':
            // c is already consumed, so i - 1 is the position of the bracket that ConvertClass
            // expects.
            i = ConvertClass(pattern, i - 1, out);
            if (i == std::string_view::npos) {
                conv.valid = false;
                return conv;
            }
            break;
        case '\\':
            // A backslash at the very end has nothing to escape and stands for itself.
            Literal(out, i < pattern.size() ? pattern[i++] : '\\');
            break;
        default:
            Literal(out, c);
            break;
        }
        canRepeat = item;
    }
    return conv;
}

std::string Anchor(const Conversion& conv, bool anchored)
{
    if (!anchored)
        return conv.inner;
    // Alternation binds more loosely than the anchors: without the group, a|b would become ^a|b$
    // and match any text beginning with a. The group does not capture, so the numbers of the
    // pattern's own groups stay the same.
    return conv.alternation ? "^(?:" + conv.inner + ")$" : "^" + conv.inner + "$";
}

/// The literal text every match of an anchored expression begins with; 0 when the whole
/// expression is that literal, else 1.
int LiteralPrefix(std::string_view expression, std::string& prefix)
{
    prefix.clear();
    if (expression.empty() || expression.front() != '^')
        return 1;
    for (std::size_t i = 1; i < expression.size(); ++i) {
        const char c = expression[i];
        switch (c) {
        case '\\':
            // The escaped character is added without its backslash, so one prefix character is one
            // character of the text.
            if (i + 1 < expression.size())
                prefix += expression[++i];
            break;
        case '$':
            return 0;
        case '*':
        case '+':
        case '?':
            // The repeat may allow zero occurrences, so the character before it is not certain:
            // ^ab*$ leaves the prefix a.
            if (!prefix.empty())
                prefix.pop_back();
            return 1;
        case '(':
        case ')':
        case '.':
        case '[':
        case '^':
            return 1;
        default:
            prefix += c;
            break;
        }
    }
    return 1;
}

std::unique_ptr<WildCode, WildCodeFree> CompileExpression(std::string_view expression)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                     kCompileOptions, &error, &offset, nullptr);
    if (code == nullptr)
        return nullptr;
    // Ownership passes before the context is checked, so the early return below also frees the
    // code.
    std::unique_ptr<WildCode, WildCodeFree> compiled(new WildCode{code, pcre2_match_context_create(nullptr)});
    if (compiled->context == nullptr)
        return nullptr;
    // Bounds the backtracking of costly patterns. Exceeding a limit makes pcre2_match return an
    // error, which WildMatch and WildSubst report through failed, not as a plain mismatch.
    pcre2_set_match_limit(compiled->context, kWildMatchLimit);
    pcre2_set_depth_limit(compiled->context, kWildMatchLimit);
    return compiled;
}

/// One match of a compiled pattern: its result (> 0 matched, PCRE2_ERROR_NOMATCH, or an error)
/// and the offsets of the match and its groups.
struct MatchResult
{
    int result = PCRE2_ERROR_NOMATCH;
    std::vector<std::pair<std::size_t, std::size_t>> spans; // [0] the match, then the groups
};

MatchResult Match(const WildCode& code, std::string_view text)
{
    MatchResult m;
    // Sized from the pattern, the data has room for every group, so a match gives a positive
    // result and not the 0 that means too few pairs.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code.code, nullptr);
    if (data == nullptr) {
        m.result = PCRE2_ERROR_NOMEMORY;
        return m;
    }
    m.result = pcre2_match(code.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data,
                           code.context);
    if (m.result > 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        const std::uint32_t pairs = pcre2_get_ovector_count(data);
        for (std::uint32_t k = 0; k < pairs; ++k)
            m.spans.emplace_back(ovector[2 * k], ovector[2 * k + 1]);
    }
    pcre2_match_data_free(data);
    return m;
}

std::string_view Group(const MatchResult& m, std::string_view text, std::size_t k)
{
    // A group that took no part in the match has PCRE2_UNSET as its offset, and substr would throw
    // on it; it counts as empty, like a number the pattern does not have.
    if (k >= m.spans.size() || m.spans[k].first == PCRE2_UNSET)
        return {};
    return text.substr(m.spans[k].first, m.spans[k].second - m.spans[k].first);
}

std::string Expand(std::string_view templ, const MatchResult& m, std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        const char c = templ[i];
        if (c == '&') {
            out += Group(m, text, 0);
        } else if (c == '\\' && i + 1 < templ.size() && templ[i + 1] >= '0' &&
                   templ[i + 1] <= '0' + kWildMaxGroups) {
            out += Group(m, text, static_cast<std::size_t>(templ[++i] - '0'));
        } else if (c == '\\' && i + 1 < templ.size() && (templ[i + 1] == '&' || templ[i + 1] == '\\')) {
            out += templ[++i];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Whether the pattern is valid is not reported: an unclosed [ab gives ^[ab$ when anchored.
std::string WildToRegex(std::string_view pattern, bool anchored)
{
    return Anchor(Convert(pattern, anchored), anchored);
}

// Returns 0 without failed when the pattern is pure literal text and a prefix was asked for, so
// comparing with the prefix is enough: anchored, ab gives 0 and ab, while ab? gives 1 and ab. A 0
// with failed set is an error; prefix then receives the expression instead.
int WildCompile(std::string_view pattern, std::string* prefix, bool anchored, bool& failed,
                WildPattern& compiled)
{
    failed = false;
    const Conversion conv = Convert(pattern, anchored);
    const std::string expression = Anchor(conv, anchored);
    auto code = conv.valid ? CompileExpression(expression) : nullptr;
    compiled.mark1_ = kWildMark1;
    compiled.mark2_ = kWildMark2;
    if (!code) {
        ErrShowText(MsgText(kMsgWildCompileFailed));
        if (prefix != nullptr)
            *prefix = expression;
        compiled.code_ = CompileExpression(kEmptyOnly);
        failed = true;
        return 0;
    }
    compiled.code_ = std::move(code);
    if (prefix == nullptr)
        return 1;
    // LiteralPrefix would take the bar for text: a|b would yield the prefix a|b and the result 0.
    if (conv.alternation) {
        prefix->clear();
        return 1;
    }
    return LiteralPrefix(anchored ? "^" + conv.inner + "$" : conv.inner, *prefix);
}

bool WildMatch(std::string_view text, bool& failed, const WildPattern& compiled)
{
    failed = false;
    if (!compiled.HasMarks()) {
        failed = true;
        return false;
    }
    const MatchResult m = Match(*compiled.code_, text);
    if (m.result > 0)
        return true;
    failed = m.result != PCRE2_ERROR_NOMATCH;
    return false;
}

// Compiles the pattern on each call and replaces the first match only. For the text xaby, the
// pattern {a}b and the template \1-& it gives xa-aby. Without a match, out is left untouched.
bool WildSubst(std::string_view text, std::string_view pattern, std::string_view templ, std::string* out,
               bool& failed)
{
    WildPattern compiled;
    if (WildCompile(pattern, nullptr, false, failed, compiled) == 0 && failed)
        return false;
    const MatchResult m = Match(*compiled.code_, text);
    if (m.result <= 0) {
        failed = m.result != PCRE2_ERROR_NOMATCH;
        return false;
    }
    // The new string is complete before it is assigned, so text may be a view of *out itself.
    if (out != nullptr) {
        const auto [start, end] = m.spans[0];
        *out = std::string(text.substr(0, start)) + Expand(templ, m, text) + std::string(text.substr(end));
    }
    return true;
}
