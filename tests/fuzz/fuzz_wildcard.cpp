// Fuzz target of the wildcard patterns: an input is a pattern, a text and a substitution template,
// separated by NUL bytes; its first byte chooses anchoring. The pattern is converted, compiled and
// matched against the text, and substituted into it, as the searches of names, keys and texts and
// the language's WILD and REPLACE do. A bad pattern gives the pattern's own failure, never a crash,
// and no match runs past the match limit.
#include "fuzzsupport.h"
#include "sys/wildcard.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

/// The next NUL-separated part of the input; the rest when there is no further NUL.
std::string_view NextPart(std::string_view& rest)
{
    const std::size_t end = rest.find('\0');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool anchored = (data[0] & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view pattern = NextPart(rest);
    const std::string_view text = NextPart(rest);
    const std::string_view templ = rest;

    WildToRegex(pattern, anchored);
    WildPattern compiled;
    std::string prefix;
    bool failed = false;
    WildCompile(pattern, &prefix, anchored, failed, compiled);
    bool matchFailed = false;
    WildMatch(text, matchFailed, compiled);
    std::string out;
    bool substFailed = false;
    WildSubst(text, pattern, templ, &out, substFailed);
    FuzzEndInput();
    return 0;
}
