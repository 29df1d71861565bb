// Range descriptions, entry values, picture patterns and value lists typed and stored.
#include "display/ranges.h"
#include "display/thmstats.h"
#include "display/thmtext.h"
#include "themefixture.h"

#include <clocale>
#include <string>

namespace themetest {
namespace {

using Texts = ThemeTest;

TEST_F(Texts, RowsWithoutARecordAndPlainFormats)
{
    std::string text = "old";
    // No record exists for this layer. The two special rows still have fixed texts, while an
    // ordinary row needs its record and gives -1.
    EXPECT_EQ(ThmDescribeRow(LayerId{5}, 0, kThmOthersRow, text), 0);
    EXPECT_EQ(text, "Others");
    EXPECT_EQ(ThmDescribeRow(LayerId{5}, 0, kThmNoDataRow, text), 0);
    EXPECT_EQ(text, "No data");
    EXPECT_EQ(ThmDescribeRow(LayerId{5}, 0, 3, text), -1);
    EXPECT_EQ(ThmFormatRange(10, 20, ""), "10 to 20");
    // A pattern of blanks counts as none, and without a high value the text is the low one alone.
    EXPECT_EQ(ThmFormatRange(2.5, kThmNoValue, "  "), "2.5");
    // The size includes one place for a terminator, so 5 leaves four characters of the full text.
    EXPECT_EQ(ThmFormatRange(1234.5, 99999, "", 5), "1234"); // within the size
    // A country's GDP in millions keeps all of its digits, not an exponent.
    EXPECT_EQ(ThmFormatRange(364681, 21433226, ""), "364681 to 21433226");
    EXPECT_EQ(ThmFormatRange(7794798739.0, kThmNoValue, ""), "7794798739");
}

TEST_F(Texts, PatternsPutEachNumberThroughItsPicture)
{
    struct Case
    {
        const char* pattern;
        double low, high;
        const char* text;
    };
    // A picture is a run of # with an optional point. The first takes the low value and the second
    // the high; unused leading places become blanks, and decimals are filled up, so 3.5 through
    // #.## gives 3.50.
    const Case cases[] = {
        {"Rate #.## to ##.# pct", 3.5, 12.5, "Rate 3.50 to 12.5 pct"},
        {"###", 42, 99, " 42"}, // one picture: the low value alone
        {"About ### people", 42, 99, "About  42 people"},
        {"\"#\" or '#'", 1, 2, "\"1\" or '2'"}, // quotes in literals end nothing
        {"Up to ##", 7, kThmNoValue, "Up to  7"},
    };
    // The same under a locale whose decimal separator is a comma, which Qt puts into force from
    // the environment: the numbers handed to the pictures must not take it.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // A locale that is not installed is skipped, so the test still passes on such a system.
        if (std::setlocale(LC_NUMERIC, locale) == nullptr)
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.pattern);
            EXPECT_EQ(ThmFormatRange(c.low, c.high, c.pattern), c.text);
        }
        EXPECT_EQ(ThmFormatRange(2.5, 7.25, ""), "2.5 to 7.25") << locale;
    }
    // The locale belongs to the whole process and would otherwise affect the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
    std::string part;
    // The flag tells which kind of piece to take from the front: false takes the literal text
    // before the next picture, true the picture itself. The rest is returned for the next call.
    EXPECT_EQ(ThmSplitPattern("ab#.#cd", part, false), "#.#cd");
    EXPECT_EQ(part, "ab");
    EXPECT_EQ(ThmSplitPattern("#.#cd", part, true), "cd");
    EXPECT_EQ(part, "#.#");
}

TEST_F(Texts, EntryValuesSpreadOverTheReferences)
{
    const LayerId layer = SmallLayer({0, 100, 30});
    OneTheme(layer, ThemeKind::PropSymbol, "V");
    double v = -1;
    std::uint8_t computed = 0;
    // Without stored entries the values are spread evenly from the low reference to the high one,
    // 0 to 100, and marked as computed.
    const double expected[] = {0, 50, 100};
    for (int e = 0; e < 3; ++e) {
        ASSERT_EQ(ThmGetEntryValue(layer, 0, e, v, computed), 0);
        EXPECT_DOUBLE_EQ(v, expected[e]);
        EXPECT_EQ(computed, 1);
    }
    // A value set by hand replaces the spread one, and its computed mark is 0.
    ThmSetEntryValue(layer, 0, 1, 60);
    ThmGetEntryValue(layer, 0, 1, v, computed);
    EXPECT_DOUBLE_EQ(v, 60);
    EXPECT_EQ(computed, 0);
    std::string text;
    ThemeRecord* r = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    r->body[0].propPattern = "### units";
    ASSERT_EQ(ThmDescribeRow(layer, 0, 2, text), 0);
    EXPECT_EQ(text, "100 units");
    ThmGetEntryValue(layer, 0, 12, v, computed);
    // An entry beyond those in use reads as 0 and leaves no old value behind.
    EXPECT_EQ(v, 0.0);

    ThemeHeader h;
    ThmGetHeader(layer, h);
    h.kind[0] = ThemeKind::DotDensity;
    ThmSetHeader(layer, h);
    ProportionalRecord p;
    ThmGetProportional(layer, 0, false, p);
    p.low = 5;
    ThmSetProportional(layer, 0, p);
    ThmGetEntryValue(layer, 0, 0, v, computed);
    EXPECT_DOUBLE_EQ(v, 5);
    ThmGetEntryValue(layer, 0, 1, v, computed);
    // Entry 1 was set to 60 above, but under dot density it reads as the negated low value.
    EXPECT_DOUBLE_EQ(v, -5);

    h.kind[0] = ThemeKind::RangedFill;
    ThmSetHeader(layer, h);
    // A ranged theme has bounds instead of entry values, so the request is refused.
    EXPECT_EQ(ThmGetEntryValue(layer, 0, 0, v, computed), -1);
}

TEST_F(Texts, RangeRowsDescribeTheirBoundsOrTheirLists)
{
    const LayerId layer = SmallLayer({1, 2, 2, 3, 5, 8, 13, 21, 34, 55});
    OneTheme(layer, ThemeKind::RangedFill, "V");
    RangeSettings rs;
    ThmGetRangeSettings(layer, 0, false, rs);
    rs.count = 3;
    rs.method = kMethodEqualRanges;
    ThmSetRangeSettings(layer, 0, rs);
    std::string text;
    // Nothing has computed the ranges yet; describing the row brings them up to date first.
    ASSERT_EQ(ThmDescribeRow(layer, 0, 1, text), 0);
    EXPECT_EQ(text, "19 to 37");
    text = "kept";
    // A row number past the ranges is not an error, but the text is left untouched.
    EXPECT_EQ(ThmDescribeRow(layer, 0, 32, text), 0);
    EXPECT_EQ(text, "kept");

    ThmSetRowText(layer, 0, 1, "Middle");
    ThmGetRowText(layer, 0, 1, text);
    EXPECT_EQ(text, "Middle");
    // A row without a text of its own gives an empty string, not the standard Others.
    ThmGetRowText(layer, 0, kThmOthersRow, text);
    EXPECT_EQ(text, "");

    rs.method = kMethodValueLists;
    ThmSetRangeSettings(layer, 0, rs);
    RangeRecord r;
    // The typed list is stored as 1||3|13|, and the row description turns it back into the typed
    // form.
    ThmParseValueList("1, 3 to 13", r.valueList, true);
    ThmSetRange(layer, 0, 0, r);
    ASSERT_EQ(ThmDescribeRow(layer, 0, 0, text), 0);
    EXPECT_EQ(text, "1, 3 to 13");
}

TEST_F(Texts, ValueListsTypedAndStored)
{
    struct Case
    {
        const char* typed;
        bool numeric;
        int ok;
        const char* stored;
        const char* formatted;
    };
    // Commas and blanks separate values, and the word to, in either case, needs a value on both
    // sides. Quotes make a comma or the word to part of a value. The bar is refused because it
    // separates the stored parts, and a number must use up its whole token, so 2x fails.
    const Case cases[] = {
        {"A, B to D", false, 1, "A||B|D|", "A, B to D"},
        {"A,B TO D", false, 1, "A||B|D|", "A, B to D"},
        {"  ", false, 1, "", ""},
        {"to B", false, 0, "", ""},
        {"A to", false, 0, "", ""},
        {"A to to", false, 0, "", ""},
        {"1 2.5 to 3", true, 1, "1||2.5|3|", "1, 2.5 to 3"},
        {"1 x", true, 0, "", ""},
        {"1 2x", true, 0, "", ""},
        {"\"Smith, J\" X", false, 1, "Smith, J||X||", "\"Smith, J\", X"},
        {"\"to\" Z", false, 1, "to||Z||", "\"to\", Z"},
        {"A|B", false, 0, "", ""},
        {"A to B|C", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Text from before must not survive: blank input succeeds and empties the list.
        std::string list = "stale";
        EXPECT_EQ(ThmParseValueList(c.typed, list, c.numeric), c.ok);
        if (c.ok != 1)
            continue;
        EXPECT_EQ(list, c.stored);
        std::string text;
        EXPECT_EQ(ThmFormatValueList(list, text), 1);
        EXPECT_EQ(text, c.formatted);
        std::string again;
        // The formatted text must parse back to the same list, so that showing and accepting it
        // again changes nothing.
        EXPECT_EQ(ThmParseValueList(text, again, c.numeric), 1);
        EXPECT_EQ(again, list);
    }
}

TEST_F(Texts, ValueListsStayWithinTheirField)
{
    std::string typed;
    for (int i = 0; i < 19; ++i)
        typed += "aa ";
    std::string list;
    ASSERT_EQ(ThmParseValueList(typed, list, false), 1); // 19 x "aa||" = 76 characters
    EXPECT_EQ(list.size(), 76u);
    EXPECT_EQ(ThmParseValueList(typed + "aa", list, false), 0); // 80 do not fit in 79
    // A single value takes its text, two bars and a place for the terminator: a needs a size of 4,
    // ab a size of 5.
    EXPECT_EQ(ThmParseValueList("a", list, false, 1), 0);
    EXPECT_EQ(ThmParseValueList("a", list, false, 4), 1);
    EXPECT_EQ(ThmParseValueList("ab", list, false, 4), 0);
    const std::string longValue(300, 'x');
    EXPECT_EQ(ThmParseValueList(longValue, list, false), 0);
    std::string text;
    // The result has eight characters, so a size of 8 has no place for the terminator. Formatting
    // then fails instead of cutting the list short.
    EXPECT_EQ(ThmFormatValueList("abc||def||", text, 8), 0);
    EXPECT_EQ(ThmFormatValueList("abc||def||", text, 9), 1);
    EXPECT_EQ(text, "abc, def");

    const ThmToken t = ThmNextToken(" ,\"a b\",c");
    EXPECT_EQ(t.text, "a b");
    EXPECT_TRUE(t.quoted);
    // The leading blank and comma and both quotes are consumed with the three characters between
    // them, 7 in all; the comma after them is left for the next call.
    EXPECT_EQ(t.consumed, 7u);
}

} // namespace
} // namespace themetest
