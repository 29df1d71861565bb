/*
 * Runs the token scanner over texts in memory and compares tokens, quoted marks and written forms
 * with the expected ones. ReadAll drains a stream for the tests that compare whole token lists.
 * What TokQuote writes must come back through TokReadToken as exactly one token, and a loop of
 * copying reads and raw writes must reproduce its input unchanged.
 */
#include "tok/scanner.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Token
{
    std::string text;
    bool quoted;
    bool operator==(const Token&) const = default;
    friend void PrintTo(const Token& token, std::ostream* out)
    {
        *out << (token.quoted ? "quoted:" : "bare:") << token.text;
    }
};

std::vector<Token> ReadAll(std::string_view input)
{
    TokStream in(input);
    std::vector<Token> tokens;
    // The loop ends on a missing token, not on an empty one, so the empty text between the commas
    // of a,,b is kept. The stream's lastQuoted must be taken before the next read.
    while (const std::optional<std::string> token = TokReadToken(in))
        tokens.push_back({*token, in.lastQuoted});
    return tokens;
}

struct ScanCase
{
    const char* input;
    std::vector<Token> tokens;
};

TEST(TokScanner, SplitsTokensAsTheSyntaxSays)
{
    // An escape marks its token as quoted even without quotation marks. Digits after a backslash
    // are decimal unless they start with 0: \101 is the letter e, while octal \0101 and
    // hexadecimal \x41 are both 65, the letter A.
    const ScanCase cases[] = {
        {"a,,b", {{"a", false}, {"", false}, {"b", false}}},
        {"a,\nb", {{"a", false}, {"", false}, {"b", false}}},
        {"a, / note\nb", {{"a", false}, {"b", false}}}, // the comment takes the line end with it
        {"ab\"cd\"", {{"ab", false}, {"cd", false}}},   // the quote that ends ab opens nothing
        {"\"open\nnext", {{"open", true}, {"next", false}}},
        {"\"\" x", {{"", true}, {"x", false}}},
        {"x} { y=1", {{"x}", false}, {"{", false}, {"y", false}, {"1", false}}},
        {"\"}\" }", {{"}", true}, {"}", false}}},
        {"\\q \\101 \\0101 \\x41 \\0z", {{"q", true}, {"e", true}, {"A", true}, {"A", true}, {"z", true}}},
        {"a\\tb \\\\", {{"a\tb", true}, {"\\", true}}},
        {"tail\\", {{"tail", true}}},
        {"a/b", {{"a", false}}},
        {"  \t\r\n", {}},
    };
    for (const ScanCase& c : cases)
        EXPECT_EQ(ReadAll(c.input), c.tokens) << c.input;
}

TEST(TokScanner, LongTokensAndLongCommentsAreWhole)
{
    const std::string longToken(5000, 'k');
    const std::string comment = "/" + std::string(400, 'c') + " x y\n";
    const std::vector<Token> tokens = ReadAll(longToken + " " + comment + "after");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, longToken);
    EXPECT_EQ(tokens[1].text, "after");
}

TEST(TokScanner, QuotedFormReadsBackAsTheText)
{
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte.push_back(static_cast<char>(c));
    const std::string cases[] = {
        "",
        "plain",
        "a \"b\"",
        "tab\there",
        std::string(1, '\x01'),
        "{",
        "}",
        "a,b=c/d",
        std::string(255, 'q') + "\"quoted\"",
        "back\\slash",
        everyByte,
    };
    for (const std::string& text : cases) {
        const std::string written = TokQuote(text);
        TokStream in(written);
        const std::optional<std::string> back = TokReadToken(in);
        ASSERT_TRUE(back) << written;
        EXPECT_EQ(*back, text) << written;
        EXPECT_FALSE(TokReadToken(in)) << written;
    }
}

TEST(TokScanner, WrittenFormsAreTheDocumentedOnes)
{
    EXPECT_EQ(TokQuote("a \"b\""), "\"a \\\"b\\\"\"");
    EXPECT_EQ(TokQuote("a\tb"), "\"a\\tb\"");
    EXPECT_EQ(TokQuote(std::string(1, '\x01')), "\"\\x001\"");
    EXPECT_EQ(TokQuote("My Maps/a.b.dbf"), "\"My Maps/a.b.dbf\"");
    EXPECT_EQ(TokQuote("bare.dbf"), "bare.dbf");
    EXPECT_EQ(TokQuote(""), "\"\"");
}

TEST(TokScanner, CopyingReaderReproducesItsInput)
{
    const std::string input = "  / head comment\nName = { 1,2 \"a b\\x41\" x\\\"y\"z\" }\n\n, last/tail\n";
    TokStream in(input);
    std::string copy;
    TokStream out(&copy);
    // The loop body writes only tokens, so the copying read must itself pass on blanks, separators
    // and comments, even the tail after the last token.
    while (TokReadTokenCopy(in, out))
        ASSERT_TRUE(TokWriteRaw(in, out));
    EXPECT_EQ(copy, input);
}

TEST(TokScanner, TextInMemoryGivesItsFirstToken)
{
    EXPECT_EQ(TokReadTokenText("  \"two words\" rest"), "two words");
    // Unlike a stream read, this does not go on to the next line after a comment.
    EXPECT_EQ(TokReadTokenText("/ all comment\nnot read"), "");
    EXPECT_EQ(TokReadTokenText(""), "");
}

} // namespace
