// Range counting over real data: the counties' unemployment rates and states, the countries'
// product, population and continents, each method's bounds, counts, shares and outside count, the
// value lists of numbers and texts, and the counts inside and outside a proportional theme's
// references. The expected figures were read from the source tables by a separate program.
#include "display/ranges.h"
#include "display/thmstats.h"
#include "themefixture.h"

namespace themetest {
namespace {

// The tests here share one path: a sample or small layer gets a single theme, settings and ranges
// are written to the store, the ranges or references are counted, and the results are compared
// with fixed figures. Body reads those results from theme 0 of the layer's record.
class Counts : public ThemeTest
{
protected:
    // This is a reference into the stored record, not a copy, and the pointer is used unchecked.
    // Call it after OneTheme has given the layer its theme.
    ThemeBody& Body(LayerId layer) { return ThmGetRecord(layer, 0, ThemeFilter::Any, false)->body[0]; }
};

/// One ranged theme over a real column and what an independent reading of the table gives.
struct RealCase
{
    const char* name;
    const char* sample;
    const char* field;
    int method;
    double low = kBlank, high = kBlank; // the requested bounds; none: the statistics'
    // The same number goes into both the requested count and the requested share; the case's
    // method decides which of the two it reads.
    std::vector<std::int32_t> asked{};  // per range: a count (7) or a share (6)
    std::vector<double> maxima{};       // per range: the upper bound (0)
    std::vector<std::string> lists{};   // per range: the value list (8)
    // Left empty, the bounds of the case are not compared, as for the product and the value lists.
    std::vector<std::pair<double, double>> bounds{};
    // The length of this list also sets the number of ranges, so a case must fill it, and asked,
    // maxima, lists and shares must be as long when they are used.
    std::vector<std::int32_t> counts{};
    // Thousandths of all features, rounded down: 450 of 3107 counties give 144, not 145. The
    // shares of a case can therefore add up to less than 1000.
    std::vector<std::int32_t> shares{};
    // Valid values that no range took; features without a value are not among them.
    std::int32_t outside = 0;
    // Left empty, the requested counts are expected to equal the counts obtained.
    std::vector<std::int32_t> requested{}; // the requested counts after the method (7)
};

TEST_F(Counts, EveryMethodCountsTheRealTablesAsAnIndependentReadingDoes)
{
    // The deviation bounds are built from these. Five ranges run from m - 3s to m + 3s with a
    // middle one two deviations wide, 5.457 to 12.036; four ranges are one deviation wide each and
    // meet at the mean.
    const double m = 8.74678042, s = 3.28933732; // the rates' mean and deviation
    // Seven equal ranges are (30.1 - 1.2) / 7 = 4.12857 wide, so the first ends at 5.32857.
    // Requested counts may give way to equal values: the range that asks for 50 gets 53, and the
    // last takes the remaining 3043 though it asked for 1000. The county name is written as two
    // literals because the letter a after \xF1 would otherwise be read as another hex digit of the
    // escape.
    const RealCase cases[] = {
        {.name = "seven equal ranges",
         .sample = "us_counties",
         .field = "UNEMP",
         .method = kMethodEqualRanges,
         .bounds = {{1.2, 5.32857143},
                    {5.32857143, 9.45714286},
                    {9.45714286, 13.5857143},
                    {13.5857143, 17.7142857},
                    {17.7142857, 21.8428571},
                    {21.8428571, 25.9714286},
                    {25.9714286, 30.1}},
         .counts = {450, 1505, 914, 196, 36, 4, 1},
         .shares = {144, 484, 294, 63, 11, 1, 0}},
        {.name = "five deviations",
         .sample = "us_counties",
         .field = "UNEMP",
         .method = kMethodDeviation,
         .bounds = {{m - 3 * s, m - 2 * s},
                    {m - 2 * s, m - s},
                    {m - s, m + s},
                    {m + s, m + 2 * s},
                    {m + 2 * s, m + 3 * s}},
         .counts = {6, 464, 2172, 361, 79},
         .shares = {1, 149, 699, 116, 25},
         .outside = 24},
        {.name = "four deviations",
         .sample = "us_counties",
         .field = "UNEMP",
         .method = kMethodDeviation,
         .bounds = {{m - 2 * s, m - s}, {m - s, m}, {m, m + s}, {m + s, m + 2 * s}},
         .counts = {464, 1223, 949, 361},
         .shares = {149, 393, 305, 116},
         .outside = 109},
        {.name = "six equal counts",
         .sample = "us_counties",
         .field = "UNEMP",
         .method = kMethodEqualCounts,
         .bounds = {{1.2, 5.6}, {5.6, 7.2}, {7.2, 8.4}, {8.4, 9.9}, {9.9, 11.8}, {11.8, 30.1}},
         .counts = {530, 538, 492, 532, 506, 508},
         .shares = {170, 173, 158, 171, 162, 163}},
        {.name = "four equal counts between requested bounds",
         .sample = "us_counties",
         .field = "UNEMP",
         .method = kMethodEqualCounts,
         .low = 6.4,
         .high = 10.7,
         .bounds = {{6.4, 7.5}, {7.5, 8.4}, {8.4, 9.4}, {9.4, 10.7}},
         .counts = {429, 381, 395, 383},
         .shares = {138, 122, 127, 123},
         .outside = 1518},
        {.name = "shares",
         .sample = "us_counties",
         .field = "UNEMP",
         .method = kMethodShares,
         .asked = {100, 200, 300, 400},
         .bounds = {{1.2, 4.7}, {4.7, 6.9}, {6.9, 9.2}, {9.2, 30.1}},
         .counts = {323, 622, 944, 1217},
         .shares = {103, 200, 303, 391}},
        {.name = "requested counts, one of none",
         .sample = "us_counties",
         .field = "UNEMP",
         .method = kMethodCounts,
         .asked = {10, 0, 50, 1000},
         .bounds = {{1.2, 2.3}, {2.3, 2.3}, {2.3, 3.1}, {3.1, 30.1}},
         .counts = {10, 0, 53, 3043},
         .shares = {3, 0, 17, 979},
         .requested = {10, 0, 50, 1000}},
        {.name = "upper bounds",
         .sample = "us_counties",
         .field = "UNEMP",
         .method = kMethodUpperBounds,
         .maxima = {5, 8.4, 12, 20},
         .bounds = {{1.2, 5}, {5, 8.4}, {8.4, 12}, {12, 20}},
         .counts = {377, 1183, 1082, 452},
         .shares = {121, 380, 348, 145},
         .outside = 12},
        {.name = "numeric value lists",
         .sample = "us_counties",
         .field = "UNEMP",
         .method = kMethodValueLists,
         .lists = {"9.7||", "5|6|", "10||10.5||30.1||", "1e1||"},
         .counts = {25, 300, 60, 0},
         .shares = {8, 96, 19, 0},
         .outside = 2721},
        {.name = "the states by their names",
         .sample = "us_counties",
         .field = "STATE",
         .method = kMethodValueLists,
         .lists = {"Texas||", "alabama||GEORGIA||", "N|O|", "New York||", "A|Z|"},
         .counts = {254, 226, 389, 0, 2238},
         .shares = {81, 72, 125, 0, 720}},
        {.name = "county names, one of them not ASCII",
         .sample = "us_counties",
         .field = "NAME",
         .method = kMethodValueLists,
         .lists = {"Do\xF1"
                   "a Ana||",
                   "D|E|"},
         .counts = {1, 130},
         .shares = {0, 41},
         .outside = 2976},
        {.name = "seven equal ranges of the product",
         .sample = "world_countries",
         .field = "GDP_MUSD",
         .method = kMethodEqualRanges,
         .counts = {173, 2, 0, 0, 1, 0, 1},
         .shares = {977, 11, 0, 0, 5, 0, 5}},
        {.name = "five deviations of the product",
         .sample = "world_countries",
         .field = "GDP_MUSD",
         .method = kMethodDeviation,
         .counts = {0, 0, 170, 4, 1},
         .shares = {0, 0, 960, 22, 5},
         .outside = 2},
        {.name = "six equal counts of the population",
         .sample = "world_countries",
         .field = "POP",
         .method = kMethodEqualCounts,
         .bounds = {{140, 2083459},
                    {2083459, 5096159},
                    {5096159, 10192317},
                    {10192317, 19658031},
                    {19658031, 47076781},
                    {47076781, 1397715000}},
         .counts = {30, 29, 30, 29, 30, 29},
         .shares = {169, 163, 169, 163, 169, 163}},
        {.name = "shares of the population",
         .sample = "world_countries",
         .field = "POP",
         .method = kMethodShares,
         .asked = {100, 200, 300, 400},
         .bounds = {{140, 763092}, {763092, 4685306}, {4685306, 14645468}, {14645468, 1397715000}},
         .counts = {17, 35, 53, 72},
         .shares = {96, 197, 299, 406}},
        {.name = "the continents",
         .sample = "world_countries",
         .field = "CONTINENT",
         .method = kMethodValueLists,
         .lists = {"Africa||", "europe||Asia||", "North America|South America|"},
         .counts = {51, 86, 39},
         .shares = {288, 485, 220},
         .outside = 1},
    };
    // Each sample is opened once and its layer serves all cases on it. A case therefore inherits
    // the settings and ranges of the one before and must overwrite whatever could affect it.
    std::map<std::string, LayerId> layers;
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!layers.contains(c.sample))
            layers[c.sample] = OpenSampleLinked(c.sample);
        const LayerId layer = layers[c.sample];
        OneTheme(layer, ThemeKind::RangedFill, c.field);
        // This clears the computed mark too, so a fresh count does not depend on the settings
        // differing from those of the previous case.
        ThmInvalidateStats(layer, 0); // a new field, as the Layers dialog does
        const int n = static_cast<int>(c.counts.size());
        RangeSettings rs;
        ThmGetRangeSettings(layer, 0, false, rs);
        rs.method = static_cast<std::int16_t>(c.method);
        rs.count = static_cast<std::int16_t>(n);
        // The bounds are written even when blank. Otherwise the 6.4 and 10.7 of one case would
        // still limit the shares case after it, which expects 1.2 to 30.1.
        rs.requestedMin = c.low;
        rs.requestedMax = c.high;
        ASSERT_EQ(ThmSetRangeSettings(layer, 0, rs), 0);
        for (int i = 0; i < n; ++i) {
            const auto at = static_cast<std::size_t>(i);
            // A copy is changed and written back, so the fields that the case does not mention
            // keep their stored values.
            RangeRecord r = Body(layer).range[at];
            if (!c.asked.empty()) {
                r.requestedCount = c.asked[at];
                r.requestedShare = c.asked[at];
            }
            // Just the upper bounds are given; each lower bound is expected to follow from the
            // range before, and the first from the least rate, 1.2.
            if (!c.maxima.empty())
                r.maximum = c.maxima[at];
            // An empty list wipes what an earlier case left. When lists overlap, the first range
            // that matches takes the value: New York counts 0 because N to O already holds its
            // counties, and 1e1 counts 0 because 10 is in the list before it.
            r.valueList = c.lists.empty() ? "" : c.lists[at];
            ThmSetRange(layer, 0, i, r);
        }
        ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
        const ThemeBody& b = Body(layer);
        std::int32_t counted = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            SCOPED_TRACE(i);
            if (!c.bounds.empty()) {
                // The tolerance grows with the bound, about 3e-6 at 5.33 and about 700 at
                // 1397715000, with a small fixed part for bounds near zero.
                EXPECT_NEAR(b.range[i].minimum, c.bounds[i].first, 5e-7 * std::abs(c.bounds[i].first) + 1e-7);
                EXPECT_NEAR(b.range[i].maximum, c.bounds[i].second,
                            5e-7 * std::abs(c.bounds[i].second) + 1e-7);
            }
            EXPECT_EQ(b.range[i].actualCount, c.counts[i]);
            EXPECT_EQ(b.range[i].actualShare, c.shares[i]);
            // Requested counts stay as asked for method 7, requested shares for method 6; the
            // other numeric methods ask for what they got, and value lists leave both alone.
            if (c.method != kMethodValueLists) {
                EXPECT_EQ(b.range[i].requestedCount, c.requested.empty() ? c.counts[i] : c.requested[i]);
                // With asked shares of 100, the first range keeps 100 although it got 103. With
                // asked counts of 10, the requested share, which was also set to 10, ends as 3.
                EXPECT_EQ(b.range[i].requestedShare, c.method == kMethodShares ? c.asked[i] : c.shares[i]);
            }
            counted += b.range[i].actualCount;
        }
        EXPECT_EQ(b.stats.outside, c.outside);
        EXPECT_EQ(b.stats.inside, counted);
        // Each valid value is counted exactly once, inside or outside. For the five deviations
        // 3082 + 24 = 3106, one less than the number of counties, whose missing rate is in neither
        // figure.
        EXPECT_EQ(b.stats.valid, counted + c.outside);
    }
}

// Features whose linked table has no row for them, or a blank text, count as missing; the shares
// are of all features.
TEST_F(Counts, TextsMissingFromTheLinkedTableCountAsMissing)
{
    // The zeros matter just for their number: they make six features, two more than the text
    // column below has rows.
    const LayerId layer = SmallLayer({0, 0, 0, 0, 0, 0});
    Column texts;
    texts.text = true;
    texts.texts = {"Oak", "ash", "", "Elm"}; // the last two features have no row
    SetColumn(layer, "T", texts);
    OneTheme(layer, ThemeKind::RangedFill, "T");
    RangeSettings rs;
    ThmGetRangeSettings(layer, 0, false, rs);
    rs.method = kMethodValueLists;
    rs.count = 2;
    ASSERT_EQ(ThmSetRangeSettings(layer, 0, rs), 0);
    for (int i = 0; i < 2; ++i) {
        RangeRecord r = Body(layer).range[static_cast<std::size_t>(i)];
        // Matching ignores case. The text ash also lies between A and C, but the first range has
        // taken it, so the second counts 0; Elm sorts after C and stays outside.
        r.valueList = i == 0 ? "OAK||ASH||" : "A|C|";
        ThmSetRange(layer, 0, i, r);
    }
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    const ThemeBody& b = Body(layer);
    EXPECT_EQ(b.stats.total, 6);
    // One blank text and two features without a row.
    EXPECT_EQ(b.stats.missing, 3);
    EXPECT_EQ(b.stats.valid, 3);
    EXPECT_EQ(b.range[0].actualCount, 2);
    // 2 * 1000 / 6 = 333. A share of the three valid texts would be 666.
    EXPECT_EQ(b.range[0].actualShare, 333);
    EXPECT_EQ(b.range[1].actualCount, 0);
    EXPECT_EQ(b.stats.outside, 1);
}

// ThmCountOutside reports through the sign counters of the statistics: nonNegative receives the
// values above the high reference and negative those below the low one.
TEST_F(Counts, AProportionalThemeCountsTheValuesInsideAboveAndBelowItsReferences)
{
    const struct
    {
        const char* sample;
        const char* field;
        double low, high;
        // Both references count as inside, and the three figures add up to the valid values: 1588
        // + 768 + 750 = 3106. The 1588 also equals the sum of the four equal counts between 6.4
        // and 10.7 in the test above. References of 31.1 and 32.1 lie above the highest rate, so
        // all 3106 are below.
        std::int32_t inside, above, below;
    } cases[] = {
        {"us_counties", "UNEMP", 6.4, 10.7, 1588, 768, 750},
        {"us_counties", "UNEMP", 0, 8.4, 1560, 1546, 0},
        {"us_counties", "UNEMP", 31.1, 32.1, 0, 0, 3106},
        {"world_countries", "GDP_MUSD", 13469, 261921, 89, 44, 44},
        {"world_countries", "POP", 0, 10192317, 89, 88, 0},
    };
    std::map<std::string, LayerId> layers;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.low));
        if (!layers.contains(c.sample))
            layers[c.sample] = OpenSampleLinked(c.sample);
        const LayerId layer = layers[c.sample];
        OneTheme(layer, ThemeKind::PropFill, c.field);
        ThmInvalidateStats(layer, 0);
        ThemeStats stats;
        ASSERT_EQ(ThmGetStats(layer, 0, stats), 0);
        // The span owns nothing, so it is used at once, before anything else touches the
        // statistics of the layer.
        std::span<const double> values;
        ASSERT_EQ(ThmGetValues(layer, 0, values), 0);
        // The counts go into the local statistics read above and replace the sign counts they
        // held.
        ASSERT_EQ(ThmCountOutside(stats, values, c.low, c.high), 0);
        EXPECT_EQ(stats.inside, c.inside);
        EXPECT_EQ(stats.nonNegative, c.above);
        EXPECT_EQ(stats.negative, c.below);
    }
}

} // namespace
} // namespace themetest
