// Damaged expressions: every prefix of a set of valid texts, and random mutations of them, must
// end with a value or with an error of the code table, never crash, and give the same outcome
// when compiled afresh as when taken from the cache. Run under the sanitizer preset.
#include "fixture.h"

#include <random>

namespace {

// Between them the seeds hold numbers, dates, logicals, both quote styles, array and alias syntax
// and EVAL with an expression inside its string. A prefix or mutation can therefore break a text
// at many different kinds of token.
const char* const kSeeds[] = {
    "POP > 1000 .AND. NAME = 'AB'",
    "IIF(ISMISSING(POP), 'none', STR(POP, 10, 2))",
    "TRANSFORM(-1234.5, '@(B $9,999.99')",
    "SUBSTR(NAME, 2, 3) + UPPER(LEFT(\"abc\", 2)) $ 'xBCABy'",
    "EVAL(\"TYPE('DATE()') + DTOC(CTOD('12/31/93') + 7)\")",
    "-(2^3**-1) / (MOD(7, 3) - 1) * ROUND(2.5, 0)",
    "A[1] .OR. B->C .OR. .NOT. (1 < 2) # !.T.",
    "STUFF(REPLICATE('ab', 3), 2, 1, SPACE(2)) + ENCODE('/a/b', 2)",
    "WILD(NAME, '^A?') .AND. REPLACE(NAME, 'B', '\\\\&&') = 'AB'",
    "MAX(MIN(1,2),(3,4)) + VAL('1.5E2') + DOW(DATE()) + AT('b', 'abc')",
};

// Made of operators, quotes, digits and the letters of names such as AND, OR, NOT, EVAL and IIF,
// so an edit often yields another plausible token instead of plain noise.
constexpr char kAlphabet[] = "()[],'\"+-*/^$#<>=!.ANDORT0123456789 EVALIIF@_xyz";

bool Acceptable(AdlCode error)
{
    return error == 0 || error <= kAdlLastErrno || AdlIsKnownCode(error);
}

// Clearing the cache between the two evaluations forces the second to compile the text again. The
// first may still find it cached from an earlier call with the same text.
void Check(const std::string& text, std::size_t* end)
{
    AdlCode first = 0, second = 0;
    std::string a = Show(AdlEvaluate(text, end, nullptr, first), first);
    AdlCacheClear();
    std::string b = Show(AdlEvaluate(text, end, nullptr, second), second);
    EXPECT_EQ(a, b) << text;
    EXPECT_TRUE(Acceptable(first)) << text << " gave " << std::hex << first;
    // An error that unwinds must also take its trap off the stack; one left behind would shift the
    // depth for the texts that follow.
    EXPECT_EQ(AdlTrapDepth(), 0u) << text;
}

using Damaged = AdlTest;

TEST_F(Damaged, EveryPrefixEndsWithAValueOrAnError)
{
    for (const char* seed : kSeeds) {
        const std::string text(seed);
        // The bound is inclusive, so both the empty text and the whole seed are tried.
        for (std::size_t n = 0; n <= text.size(); ++n) {
            Check(text.substr(0, n), nullptr);
            std::size_t end = 0;
            Check(text.substr(0, n), &end);
        }
    }
}

TEST_F(Damaged, MutatedTextsEndWithAValueOrAnError)
{
    // A fixed seed and plain remainders, not library distributions, let a failing text be produced
    // again.
    std::mt19937 random(20240601);
    for (int round = 0; round < 4000; ++round) {
        std::string text(kSeeds[random() % std::size(kSeeds)]);
        const int edits = 1 + static_cast<int>(random() % 4);
        // Erasures can empty the text, and a remainder by size zero would be undefined, so the
        // edits stop there.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            // sizeof counts the terminating zero, which must not be drawn.
            const char c = kAlphabet[random() % (sizeof kAlphabet - 1)];
            switch (random() % 3) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.erase(at, 1);
                break;
            default:
                text.insert(at, 1, c);
                break;
            }
        }
        Check(text, nullptr);
    }
}

TEST_F(Damaged, DeepAndLongTextsStayWithinTheStacks)
{
    for (int depth = 1; depth < 40; ++depth) {
        Check(std::string(static_cast<std::size_t>(depth), '(') + "1", nullptr);
        Check(std::string(static_cast<std::size_t>(depth), '-') + "1", nullptr);
        std::string chain = "1";
        // Depth 2 gives EVAL('1+1')+EVAL('1+0')+1: the EVAL calls stand side by side, while the
        // ABS calls below nest.
        for (int i = 0; i < depth; ++i)
            chain = "EVAL('1+" + std::to_string(i) + "')+" + chain;
        Check(chain, nullptr);
        std::string nested = "1";
        for (int i = 0; i < depth; ++i)
            nested = "ABS(" + nested + ")";
        Check(nested, nullptr);
        std::string power = "2";
        for (int i = 0; i < depth; ++i)
            power += i % 2 ? "^-" : "*-(";
        Check(power + "1", nullptr);
    }
    Check(std::string(300, 'A'), nullptr);
    Check("'" + std::string(256, 'x') + "'", nullptr);
    Check(std::string(5000, '1'), nullptr);
}

} // namespace
