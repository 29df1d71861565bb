// Wildcard patterns: the program's own pattern syntax for searching names, keys and texts,
// converted into a regular expression and compiled.
//
// Syntax: ? any one character; * any run of characters, also none; ! at most one character;
// % the preceding item any number of times; @ the preceding item optional; { } a group; | between
// alternatives; [ ] a character class (a leading ^ negates, a leading ] or - is literal, a
// backslash takes the next character literally); \x the character x itself; ^ and $ anchors,
// except in anchored patterns, where they are themselves. Every other character stands for
// itself: nothing of the pattern text reaches the regular-expression syntax except through the
// wildcards above, so "(?", "(*" or "\d" in a pattern are plain characters. A % or @ with
// nothing to repeat (at the start, after "{", "|" or another repeat) makes the pattern invalid.
// An anchored pattern must match the whole text, alternatives included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

/// The marks that tell a compiled pattern.
inline constexpr std::uint16_t kWildMark1 = 0xDADA;
inline constexpr std::uint16_t kWildMark2 = 0xFACE;
/// A match gives up (and reports failure) after this many backtracking steps.
inline constexpr std::uint32_t kWildMatchLimit = 1000000;
/// Groups a substitution template can name (\1 to \9).
inline constexpr int kWildMaxGroups = 9;

struct WildCode;
struct WildCodeFree
{
    void operator()(WildCode* code) const;
};

/// A compiled pattern. A default-made one lacks the marks and is not a compiled pattern.
class WildPattern
{
public:
    bool HasMarks() const { return mark1_ == kWildMark1 && mark2_ == kWildMark2 && code_ != nullptr; }

private:
    friend int WildCompile(std::string_view, std::string*, bool, bool&, WildPattern&);
    friend bool WildMatch(std::string_view, bool&, const WildPattern&);
    friend bool WildSubst(std::string_view, std::string_view, std::string_view, std::string*, bool&);

    std::uint16_t mark1_ = 0;
    std::uint16_t mark2_ = 0;
    std::unique_ptr<WildCode, WildCodeFree> code_;
};

/// The regular expression for a pattern: "^" before and "$" after it when anchored (with the
/// alternatives grouped when there are any).
std::string WildToRegex(std::string_view pattern, bool anchored);

/// Compiles a pattern into compiled. failed is set when it cannot be compiled: then "Unable to
/// compile regular expression." is shown at once, prefix (when given) receives the converted
/// expression, the pattern matches only empty texts and the result is 0. Otherwise, with a prefix
/// buffer, prefix receives the literal text every match begins with (empty when not anchored or
/// when the pattern has alternatives), and the result is 0 when the pattern is an anchored
/// literal (a plain comparison serves), else 1.
int WildCompile(std::string_view pattern, std::string* prefix, bool anchored, bool& failed,
                WildPattern& compiled);

/// True when text matches. A pattern without its marks, or a match that exceeds the match limit,
/// sets failed and gives false.
bool WildMatch(std::string_view text, bool& failed, const WildPattern& compiled);

/// True when the pattern (not anchored) matches text; false also when it cannot be compiled
/// (failed set). With out, out receives text with its first match replaced by the template, in
/// which "&" or "\0" stands for the matched text, "\1" to "\9" for the groups, "\&" and "\\" for
/// "&" and "\".
bool WildSubst(std::string_view text, std::string_view pattern, std::string_view templ, std::string* out,
               bool& failed);
