/*
 * Checks a pattern language in which single characters are marks, by following patterns through
 * conversion to a regular expression, compilation, matching and substitution. WildCompile fills a
 * WildPattern, which WildMatch then applies to texts, while WildSubst takes the pattern text
 * directly. Failures come back through a flag apart from the result, and a pattern that does not
 * compile also shows a message box.
 */
#include "sys/wildcard.h"
#include "vmfixture.h"

namespace {

// Compiles and matches in one step for the match table. It uses EXPECT because the ASSERT macros
// return no value and so cannot stand in a function that returns bool.
bool Matches(std::string_view pattern, bool anchored, std::string_view text)
{
    WildPattern compiled;
    bool failed = false;
    WildCompile(pattern, nullptr, anchored, failed, compiled);
    EXPECT_FALSE(failed) << pattern;
    bool matchFailed = false;
    const bool matched = WildMatch(text, matchFailed, compiled);
    EXPECT_FALSE(matchFailed) << pattern;
    return matched;
}

} // namespace

TEST(Wildcard, ConversionTable)
{
    struct Case
    {
        const char* pattern;
        bool anchored;
        const char* regex;
    };
    // The marks are ? for one character, * for any text, % and @ for repeating or omitting what
    // precedes, ! for an optional character and braces for a group. Anchoring adds ^ and $, with a
    // group around alternatives, and makes a written ^ or $ plain text. A backslash before a
    // letter is dropped, so no regular-expression class can arise.
    const Case cases[] = {
        {"A?C*", true, "^A.C.*$"},
        {"SMITH", true, "^SMITH$"},
        {"AB%", true, "^AB*$"},
        {"3.5", false, "3\\.5"},
        {"{AB}@", false, "(AB)?"},
        {"[^a-c]x", false, "[^a-c]x"},
        {"A!", false, "A.?"},
        {"A|B", true, "^(?:A|B)$"},
        {"^A$", false, "^A$"},
        {"^A$", true, "^\\^A\\$$"},
        {"(x)+", false, "\\(x\\)\\+"},
        {"[]a]", false, "[\\]a]"},
        {"[-\\d]", false, "[\\-d]"},
        {"\\d\\*", false, "d\\*"},
        {"O'NEIL & SONS", false, "O\\'NEIL \\& SONS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildToRegex(c.pattern, c.anchored), c.regex) << c.pattern;
}

TEST(Wildcard, PrefixesAndResults)
{
    struct Case
    {
        const char* pattern;
        bool anchored;
        const char* prefix;
        int result;
    };
    // The prefix is the fixed text with which each match must begin; result 0 means that it is the
    // whole pattern. AB% gives only A, since B may occur zero times. An unanchored SMITH gives
    // none, as it may match anywhere, and ^SM gives SM but result 1 because its end is open.
    const Case cases[] = {
        {"A?C*", true, "A", 1},   {"SMITH", true, "SMITH", 0}, {"AB%", true, "A", 1},
        {"AB{C}", true, "AB", 1}, {"A\\*B", true, "A*B", 0},   {"A|B", true, "", 1},
        {"{A|B}C", true, "", 1},  {"SMITH", false, "", 1},     {"^SM", false, "SM", 1},
    };
    BoxCatcher catcher;
    for (const Case& c : cases) {
        WildPattern compiled;
        // Both start with wrong values, to show that a successful compile sets them.
        std::string prefix = "junk";
        bool failed = true;
        EXPECT_EQ(WildCompile(c.pattern, &prefix, c.anchored, failed, compiled), c.result) << c.pattern;
        EXPECT_FALSE(failed) << c.pattern;
        EXPECT_EQ(prefix, c.prefix) << c.pattern;
    }
    EXPECT_TRUE(catcher.boxes.empty());
}

TEST(Wildcard, MatchTable)
{
    struct Case
    {
        const char* pattern;
        bool anchored;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"A?C*", true, "ABCDEF", true},
        {"A?C*", true, "XABC", false},
        {"A|B", true, "AX", false}, // the anchors hold for every alternative
        {"A|B", true, "XB", false},
        {"A|B", true, "B", true},
        {"A!", true, "A", true},
        {"A!", true, "AXY", false},
        {"{AB}%C", true, "ABABC", true},
        {"{AB}@C", true, "C", true},
        {"3.5", true, "345", false},
        {"3.5", true, "3.5", true},
        {"[^a-c]x", false, "dx", true},
        {"[^a-c]x", false, "bx", false},
        // Regular-expression syntax in the pattern text is only text.
        {"(?i)abc", true, "(?i)abc", true},
        {"(?i)abc", true, "ABC", false},
        {"(*ACCEPT)X", true, "(*ACCEPT)X", true},
        {"\\d+", true, "7", false},
        {"\\d+", true, "d+", true},
        {"[\\d]", true, "5", false},
        {"[\\d]", true, "d", true},
        {"[[:alpha:]]", true, "q", false},
        {"a.b", true, "a.b", true},
        {"$5", true, "$5", true},
        {"tab\\", true, "tab\\", true},
    };
    BoxCatcher catcher;
    for (const Case& c : cases)
        EXPECT_EQ(Matches(c.pattern, c.anchored, c.text), c.matches) << c.pattern << " on " << c.text;
}

TEST(Wildcard, BadPatternsFailOnceAndMatchOnlyTheEmptyText)
{
    // Converted mark by mark, {@i} and {%ACCEPT} would become (?i) and (*ACCEPT), and A*@ would
    // end in .*?, all with a special meaning in regular expressions. They have to fail like the
    // unclosed and dangling patterns.
    for (const char* pattern : {"{AB", "[ab", "@x", "{@i}", "{%ACCEPT}", "A*@", "A|%"}) {
        BoxCatcher catcher;
        WildPattern compiled;
        std::string prefix;
        bool failed = false;
        // The result 0 also stands for a purely literal pattern, so a caller must look at the
        // failure flag first. The prefix then holds the converted expression.
        EXPECT_EQ(WildCompile(pattern, &prefix, true, failed, compiled), 0) << pattern;
        EXPECT_TRUE(failed) << pattern;
        EXPECT_EQ(prefix, WildToRegex(pattern, true));
        ASSERT_EQ(catcher.boxes.size(), 1u) << pattern;
        EXPECT_NE(catcher.boxes[0].find("Unable to compile regular expression."), std::string::npos);
        bool matchFailed = true;
        EXPECT_TRUE(WildMatch("", matchFailed, compiled)) << pattern;
        EXPECT_FALSE(matchFailed);
        EXPECT_FALSE(WildMatch("AB", matchFailed, compiled)) << pattern;
    }
}

TEST(Wildcard, APatternWithoutMarksFails)
{
    // Never compiled, which differs from a failed compile: here the match itself reports failure.
    WildPattern never;
    bool failed = false;
    EXPECT_FALSE(WildMatch("x", failed, never));
    EXPECT_TRUE(failed);
}

TEST(Wildcard, RunawayBacktrackingStopsAtTheMatchLimit)
{
    WildPattern compiled;
    bool failed = false;
    // Becomes three nested repeats, which can divide the 40 letters in exponentially many ways.
    // The final a rules out a match, so without a limit all of them would be tried.
    ASSERT_EQ(WildCompile("{{a%}%}%b", nullptr, true, failed, compiled), 1);
    ASSERT_FALSE(failed);
    EXPECT_FALSE(WildMatch(std::string(40, 'a') + "ba", failed, compiled));
    EXPECT_TRUE(failed);
}

TEST(Wildcard, SubstitutionTable)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* templ;
        bool matches;
        const char* out;
    };
    // Only the matched part is replaced. In the template, & and \0 give the whole match and \1, \2
    // the groups, so B and C swapped turn ABCD into ACBD. A group that does not exist gives
    // nothing.
    const Case cases[] = {
        {"ABCD", "B?", "x", true, "AxD"},        {"ABCD", "B?", "[&]", true, "A[BC]D"},
        {"ABCD", "B?", "[\\0]", true, "A[BC]D"}, {"ABCD", "{B}{?}", "\\2\\1", true, "ACBD"},
        {"ABCD", "{B}", "\\3", true, "ACD"},     {"ABCD", "B", "\\&\\\\", true, "A&\\CD"},
        {"ABCD", "Z", "x", false, "unchanged"},
    };
    for (const Case& c : cases) {
        // When nothing matches, the output must keep this text.
        std::string out = "unchanged";
        bool failed = true;
        EXPECT_EQ(WildSubst(c.text, c.pattern, c.templ, &out, failed), c.matches) << c.pattern;
        EXPECT_FALSE(failed);
        EXPECT_EQ(out, c.out) << c.pattern << " with " << c.templ;
    }
}

TEST(Wildcard, SubstitutionOutputIsNotBounded)
{
    const std::string text(100000, 'q');
    const std::string templ(5000, 'w');
    std::string out;
    bool failed = false;
    ASSERT_TRUE(WildSubst(text, "q", "&" + templ + "&", &out, failed));
    // Only the first q is replaced, by itself, 5000 letters and itself again: 100000 + 1 + 5000 =
    // 105001.
    EXPECT_EQ(out.size(), text.size() + 1 + templ.size());
    EXPECT_EQ(out.substr(0, 2), "qw");
}
