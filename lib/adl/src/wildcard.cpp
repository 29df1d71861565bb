// WILD and REPLACE through the system's wildcard patterns. Compiled patterns are kept for the
// last few pattern texts, since a query matches one pattern against record after record.
#include "sys/wildcard.h"

#include "internal.h"

#include <array>
#include <string>

namespace {

constexpr std::size_t kKeptPatterns = 8;

struct KeptPattern
{
    std::string text;
    WildPattern compiled;
    std::uint64_t lastUse = 0;
};

std::array<KeptPattern, kKeptPatterns>& Kept()
{
    static std::array<KeptPattern, kKeptPatterns> kept;
    return kept;
}

/// The compiled pattern, or null when it cannot be compiled (failed is then set).
const WildPattern* Compiled(std::string_view pattern, bool& failed)
{
    static std::uint64_t clock = 0;
    ++clock;
    std::array<KeptPattern, kKeptPatterns>& kept = Kept();
    KeptPattern* oldest = &kept[0];
    for (KeptPattern& entry : kept) {
        if (entry.compiled.HasMarks() && entry.text == pattern) {
            entry.lastUse = clock;
            return &entry.compiled;
        }
        if (entry.lastUse < oldest->lastUse)
            oldest = &entry;
    }
    WildPattern compiled;
    WildCompile(pattern, nullptr, false, failed, compiled);
    if (failed)
        return nullptr;
    oldest->text.assign(pattern);
    oldest->compiled = std::move(compiled);
    oldest->lastUse = clock;
    return &oldest->compiled;
}

} // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern, bool& failed)
{
    failed = false;
    const WildPattern* compiled = Compiled(pattern, failed);
    if (compiled == nullptr)
        return false;
    return WildMatch(text, failed, *compiled);
}

bool WildcardReplace(std::string_view text, std::string_view pattern, std::string_view templ,
                     std::string& out, bool& failed)
{
    failed = false;
    return WildSubst(text, pattern, templ, &out, failed);
}
