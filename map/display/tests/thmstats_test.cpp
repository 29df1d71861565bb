// Theme statistics and range-break methods over real layers: the values of a small layer and the
// counties' unemployment rates.
#include "display/ranges.h"
#include "display/thmstats.h"
#include "themefixture.h"

#include <cmath>

namespace themetest {
namespace {

// The blank must stay last and the rest ascending, because a test compares the sorted values with
// this list less its final entry. Ten valid values among eleven features keep counts of values and
// shares of features apart, and the repeated 2 supplies a mode.
const std::vector<double> kFibonacci{1, 2, 2, 3, 5, 8, 13, 21, 34, 55, kBlank};

// The helpers build a ranged theme on a small layer and change its settings through the store, so
// each test runs the path from field values through statistics and breaks to counts.
class Stats : public ThemeTest
{
protected:
    // The small layer carries its values in field V, and the theme is set on that field. Nothing
    // is computed yet; the first request for statistics or ranges does that.
    LayerId Ranged(const std::vector<double>& values)
    {
        const LayerId layer = SmallLayer(values);
        OneTheme(layer, ThemeKind::RangedFill, "V");
        return layer;
    }
    // The false leaves requested bounds as stored, blank included. With true they are filled from
    // the statistics, and writing them back would fix bounds that should follow the data.
    RangeSettings Settings(LayerId layer)
    {
        RangeSettings s;
        ThmGetRangeSettings(layer, 0, false, s);
        return s;
    }
    // The settings are read first so that the bounds and the no-data entry survive the change. A
    // failed ASSERT leaves this helper but not the calling test, which would go on with the old
    // method.
    void SetMethod(LayerId layer, int method, int count)
    {
        RangeSettings s = Settings(layer);
        s.method = static_cast<std::int16_t>(method);
        s.count = static_cast<std::int16_t>(count);
        ASSERT_EQ(ThmSetRangeSettings(layer, 0, s), 0);
    }
    // The reference reaches the stored body, so assigning rangesComputed through it changes what
    // the next computation sees.
    ThemeBody& Body(LayerId layer) { return ThmGetRecord(layer, 0, ThemeFilter::Any, false)->body[0]; }
};

TEST_F(Stats, TheFibonacciValuesAndOneBlank)
{
    const LayerId layer = Ranged(kFibonacci);
    ThemeStats s;
    ASSERT_EQ(ThmGetStats(layer, 0, s), 0);
    EXPECT_EQ(s.total, 11);
    EXPECT_EQ(s.valid, 10);
    // The blank is part of the total but not of the valid values, so the mean is 144 / 10.
    EXPECT_EQ(s.missing, 1);
    EXPECT_EQ(s.nonNegative, 10);
    EXPECT_EQ(s.negative, 0);
    EXPECT_DOUBLE_EQ(s.sum, 144);
    EXPECT_DOUBLE_EQ(s.mean, 14.4);
    EXPECT_DOUBLE_EQ(s.minimum, 1);
    EXPECT_DOUBLE_EQ(s.maximum, 55);
    // With ten values the median is halfway between the fifth and the sixth, 5 and 8.
    EXPECT_DOUBLE_EQ(s.median, 6.5);
    EXPECT_DOUBLE_EQ(s.mode, 2);
    // The squared deviations add up to 2824.4 and are divided by n - 1 = 9; the root of 313.822 is
    // 17.71503.
    EXPECT_NEAR(s.deviation, 17.71503, 5e-6);
    std::span<const double> values;
    ASSERT_EQ(ThmGetValues(layer, 0, values), 0);
    EXPECT_EQ(std::vector<double>(values.begin(), values.end()),
              std::vector<double>(kFibonacci.begin(), kFibonacci.end() - 1));

    // Three equal ranges break at 19 and 37.
    SetMethod(layer, kMethodEqualRanges, 3);
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    const ThemeBody& b = Body(layer);
    EXPECT_DOUBLE_EQ(b.range[0].maximum, 19);
    EXPECT_DOUBLE_EQ(b.range[1].minimum, 19);
    EXPECT_DOUBLE_EQ(b.range[1].maximum, 37);
    EXPECT_DOUBLE_EQ(b.range[2].maximum, 55);
    // The values up to 19 are 1, 2, 2, 3, 5, 8 and 13; 21 and 34 fall in the second range and 55
    // in the last.
    EXPECT_EQ(b.range[0].actualCount, 7);
    EXPECT_EQ(b.range[1].actualCount, 2);
    EXPECT_EQ(b.range[2].actualCount, 1);
    EXPECT_EQ(b.stats.inside, 10);
    EXPECT_EQ(b.stats.outside, 0);
    EXPECT_EQ(ThmLegendReady(layer, 0), 1);
}

TEST_F(Stats, SmallSetsGiveTheirMedianModeAndSpread)
{
    struct Case
    {
        std::vector<double> values;
        double median, mode, variance, mean;
    };
    // Values that do not repeat have no mode, and a tie gives the lower one, 2 for {2, 2, 3, 3}.
    // One value has variance 0 instead of a division by n - 1 = 0. A layer of blanks still
    // succeeds, with zeros and a blank mode. In the last case 19.2 / 4 = 4.8.
    const Case cases[] = {
        {{1, 2, 3, 4}, 2.5, kBlank, 5.0 / 3.0, 2.5},
        {{2, 2, 3, 3}, 2.5, 2, 1.0 / 3.0, 2.5},
        {{7}, 7, kBlank, 0, 7},
        {{kBlank, kBlank}, 0, kBlank, 0, 0},
        {{3, -1, 3, -1, 3}, 3, 3, 4.8, 1.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        // The store is restarted so that no theme or statistics of the previous small layer remain
        // for the next one.
        ThmStopStore();
        ThmInitStore();
        const LayerId layer = Ranged(c.values);
        ThemeStats s;
        ASSERT_EQ(ThmGetStats(layer, 0, s), 0);
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.mode, c.mode);
        EXPECT_NEAR(s.variance, c.variance, 1e-12);
        EXPECT_DOUBLE_EQ(s.mean, c.mean);
        CloseLayer(layer);
    }
}

TEST_F(Stats, OverflowMarkersCountButStayOutOfSumsExtremesAndSigns)
{
    // The marker comes first, so it cannot seed the extremes either.
    const LayerId layer = Ranged({1.0e37, 3, 5, 5, 1.0e37, -2});
    ThemeStats s;
    ASSERT_EQ(ThmGetStats(layer, 0, s), 0);
    // The two markers count as valid, but the sign counts below add up to 4, so valid is not
    // always nonNegative plus negative.
    EXPECT_EQ(s.valid, 6);
    EXPECT_EQ(s.total, 6);
    EXPECT_EQ(s.nonNegative, 3);
    EXPECT_EQ(s.negative, 1);
    EXPECT_DOUBLE_EQ(s.minimum, -2);
    EXPECT_DOUBLE_EQ(s.maximum, 5);
    EXPECT_DOUBLE_EQ(s.sum, 11);
    // The divisor is the four ordinary values, not the six valid ones.
    EXPECT_DOUBLE_EQ(s.mean, 11.0 / 4);
    // The middle of -2, 3, 5, 5. With the markers in the sorted row it would be 5.
    EXPECT_DOUBLE_EQ(s.median, 4);
    EXPECT_DOUBLE_EQ(s.mode, 5); // two markers form no mode
    std::span<const double> values;
    ASSERT_EQ(ThmGetValues(layer, 0, values), 0);
    EXPECT_EQ(values.back(), 1.0e37); // sorted last, counted outside every range
}

TEST_F(Stats, ATextFieldHasCountsButNoNumbers)
{
    const LayerId layer = SmallTextLayer({"Oak", "", "Elm", "oak"});
    OneTheme(layer, ThemeKind::RangedFill, "T");
    ThemeStats s;
    ASSERT_EQ(ThmGetStats(layer, 0, s), 0);
    EXPECT_EQ(s.total, 4);
    // Reading the statistics of a text field succeeds but finds no valid values. The valid count
    // of 3 checked further down appears once the value lists have been counted.
    EXPECT_EQ(s.valid, 0);
    // Plain equality works here because kBlank is an ordinary number; a NaN would never compare
    // equal.
    for (double d : {s.minimum, s.maximum, s.mean, s.median, s.mode, s.variance, s.deviation, s.sum}) {
        EXPECT_EQ(d, kBlank);
    }
    // The ranges of a text theme are value lists, whatever the method was; counting fills the counts.
    RangeSettings rs = Settings(layer);
    // The method is left as it was on purpose; the check on b.ranges.method shows it turned into
    // value lists.
    rs.count = 2;
    ASSERT_EQ(ThmSetRangeSettings(layer, 0, rs), 0);
    RangeRecord r;
    r.valueList = "OAK||";
    ThmSetRange(layer, 0, 0, r);
    r.valueList = "A|D|";
    ThmSetRange(layer, 0, 1, r);
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    const ThemeBody& b = Body(layer);
    EXPECT_EQ(b.ranges.method, kMethodValueLists);
    // Oak and oak both match OAK. Elm sorts after D and is outside, and the blank text is missing,
    // so 2 + 1 + 1 make up the four features.
    EXPECT_EQ(b.range[0].actualCount, 2);
    EXPECT_EQ(b.range[1].actualCount, 0);
    EXPECT_EQ(b.stats.outside, 1);
    EXPECT_EQ(b.stats.missing, 1);
    EXPECT_EQ(b.stats.valid, 3);
    EXPECT_EQ(b.stats.inside, 2);
    EXPECT_EQ(b.range[0].actualShare, 500);
}

TEST_F(Stats, InvalidationForgetsStatisticsRangesAndTheFieldType)
{
    const LayerId layer = Ranged(kFibonacci);
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    // The pointer is kept across the invalidation, so the checks below see the same record change
    // in place.
    ThemeRecord* record = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    EXPECT_EQ(record->header.valueType[0], ExprType::Number);
    ASSERT_EQ(ThmInvalidateStats(layer, 0), 0);
    EXPECT_EQ(record->body[0].statsValid, 0);
    EXPECT_EQ(record->body[0].rangesComputed, 0);
    EXPECT_EQ(record->header.valueType[0], ExprType::None);
    EXPECT_EQ(ThmLegendReady(layer, 0), 0);
    // Changed data read again: a new value written to the table is seen.
    SetNumber(Features(layer)[0], "V", 100);
    ThemeStats s;
    ASSERT_EQ(ThmGetStats(layer, 0, s), 0);
    EXPECT_DOUBLE_EQ(s.maximum, 100);
    // Defaults and unknown layers.
    EXPECT_EQ(ThmInvalidateStats(kThmDefaultsLayer, 0), 0);
    EXPECT_EQ(ThmInvalidateStats(LayerId{77}, 0), -1);
    EXPECT_EQ(ThmGetStats(kThmDefaultsLayer, 0, s), -1);
    EXPECT_EQ(ThmSetDataChanged(layer, 1, 1), 0);
    EXPECT_EQ(ThmGetDataChanged(layer, 1), 1);
}

TEST_F(Stats, ChangingMethodCountOrBoundsClearsTheComputedRanges)
{
    const LayerId layer = Ranged(kFibonacci);
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    EXPECT_EQ(Body(layer).rangesComputed, 1);
    RangeSettings s = Settings(layer);
    s.noData.description = "none"; // not a break setting
    ThmSetRangeSettings(layer, 0, s);
    EXPECT_EQ(Body(layer).rangesComputed, 1);
    // A bound below the largest value, 55, so the last range must end at the request and not at
    // the maximum of the statistics.
    s.requestedMax = 40;
    ThmSetRangeSettings(layer, 0, s);
    EXPECT_EQ(Body(layer).rangesComputed, 0);
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    EXPECT_DOUBLE_EQ(Body(layer).range[4].maximum, 40);
    RangeSettings filled;
    // The true fills the blank lower bound in the returned copy and leaves the requested 40 alone.
    ASSERT_EQ(ThmGetRangeSettings(layer, 0, true, filled), 0);
    EXPECT_DOUBLE_EQ(filled.requestedMin, 1); // no value: the statistics' minimum
    EXPECT_DOUBLE_EQ(filled.requestedMax, 40);
}

/// One worked case of a method over the Fibonacci layer.
struct MethodCase
{
    const char* name;
    int method;
    // The two methods with given bounds take six numbers, a low and a high for each range; the
    // others that use this take three.
    std::vector<double> setup; // per range: a maximum (0), bounds (1, 4), a share (6), a count (7)
    std::vector<std::string> lists;
    // Empty for value lists, whose bounds are not compared.
    std::vector<std::pair<double, double>> bounds;
    std::vector<std::int32_t> counts;
    std::int32_t outside;
};

TEST_F(Stats, EveryMethodHasAWorkedCase)
{
    // The sample deviation of the ten values, worked out here independently of the code under
    // test.
    const double m = 14.4, sd = std::sqrt(2824.4 / 9);
    // A value on a shared bound belongs to the lower range: with upper bounds 5, 20 and 55 the
    // first range holds 1, 2, 2, 3 and 5. Given bounds may leave gaps, so 5 and 8 are outside 0 to
    // 3 and 10 to 40. The deviation ranges end at about 49.8, which leaves 55 outside.
    const MethodCase cases[] = {
        {"upper bounds", kMethodUpperBounds, {5, 20, 55}, {}, {{1, 5}, {5, 20}, {20, 55}}, {5, 2, 3}, 0},
        {"as given", kMethodAsGiven, {0, 3, 10, 40, 50, 60}, {}, {{0, 3}, {10, 40}, {50, 60}}, {4, 3, 1}, 2},
        {"equal ranges", kMethodEqualRanges, {}, {}, {{1, 19}, {19, 37}, {37, 55}}, {7, 2, 1}, 0},
        {"deviation",
         kMethodDeviation,
         {},
         {},
         {{m - 2 * sd, m - sd}, {m - sd, m + sd}, {m + sd, m + 2 * sd}},
         {0, 8, 1},
         1},
        {"as given too",
         kMethodAsGivenToo,
         {-1, 0.5, 1, 2, 3, 3},
         {},
         {{-1, 0.5}, {1, 2}, {3, 3}},
         {0, 3, 1},
         6},
        {"equal counts", kMethodEqualCounts, {}, {}, {{1, 2}, {2, 13}, {13, 55}}, {3, 4, 3}, 0},
        {"shares", kMethodShares, {500, 300, 200}, {}, {{1, 5}, {5, 21}, {21, 55}}, {5, 3, 2}, 0},
        {"counts", kMethodCounts, {4, 4, 2}, {}, {{1, 3}, {3, 21}, {21, 55}}, {4, 4, 2}, 0},
        {"value lists", kMethodValueLists, {}, {"1||2||", "3|13|", "55||"}, {}, {3, 4, 1}, 2},
    };
    // One layer serves all nine cases, so each case starts from the ranges that the one before
    // left.
    const LayerId layer = Ranged(kFibonacci);
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetMethod(layer, c.method, 3);
        for (int i = 0; i < 3; ++i) {
            RangeRecord r;
            ThmGetRecord(layer, 0, ThemeFilter::Any, false);
            r = Body(layer).range[static_cast<std::size_t>(i)];
            const auto at = static_cast<std::size_t>(i);
            if (c.method == kMethodUpperBounds)
                r.maximum = c.setup[at];
            if (c.method == kMethodAsGiven || c.method == kMethodAsGivenToo) {
                // Bounds sit in pairs: the second range, at 1, reads entries 2 and 3.
                r.minimum = c.setup[2 * at];
                r.maximum = c.setup[2 * at + 1];
            }
            if (c.method == kMethodShares)
                r.requestedShare = static_cast<std::int32_t>(c.setup[at]);
            if (c.method == kMethodCounts)
                r.requestedCount = static_cast<std::int32_t>(c.setup[at]);
            if (c.method == kMethodValueLists)
                r.valueList = c.lists[at];
            ThmSetRange(layer, 0, i, r);
        }
        // The ranges were edited after the method was set, so the mark is cleared directly to make
        // sure the computation uses them.
        Body(layer).rangesComputed = 0;
        ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
        const ThemeBody& b = Body(layer);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (!c.bounds.empty()) {
                EXPECT_NEAR(b.range[i].minimum, c.bounds[i].first, 1e-6);
                EXPECT_NEAR(b.range[i].maximum, c.bounds[i].second, 1e-6);
            }
            EXPECT_EQ(b.range[i].actualCount, c.counts[i]);
            EXPECT_EQ(b.range[i].actualShare, c.counts[i] * 1000 / 11); // of all 11 features
        }
        EXPECT_EQ(b.stats.outside, c.outside);
        if (c.method == kMethodShares) { // asked shares stay, counts follow them
            // The request stays at 500 although the five values are 454 thousandths of the eleven
            // features.
            EXPECT_EQ(b.range[0].requestedShare, 500);
        }
        if (c.method == kMethodCounts) {
            EXPECT_EQ(b.range[1].requestedCount, 4);
        }
        if (c.method == kMethodEqualCounts) {
            // Here nothing was asked for; the requested count takes over the 4 that the middle
            // range obtained.
            EXPECT_EQ(b.range[1].requestedCount, 4);
        }
    }
}

TEST_F(Stats, RequestedCountsLeaveEqualValuesOnTheLowerRange)
{
    const LayerId layer = Ranged({1, 2, 2, 2, 3});
    SetMethod(layer, kMethodCounts, 2);
    RangeRecord r = Body(layer).range[0];
    // The second value in order is 2, so the break falls there, and all three 2s go to the lower
    // range. It gets 4 instead of 2 and leaves one value for the range that asked for 3.
    r.requestedCount = 2;
    ThmSetRange(layer, 0, 0, r);
    r = Body(layer).range[1];
    r.requestedCount = 3;
    ThmSetRange(layer, 0, 1, r);
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    const ThemeBody& b = Body(layer);
    EXPECT_DOUBLE_EQ(b.range[0].minimum, 1);
    EXPECT_DOUBLE_EQ(b.range[0].maximum, 2);
    EXPECT_DOUBLE_EQ(b.range[1].minimum, 2);
    EXPECT_DOUBLE_EQ(b.range[1].maximum, 3);
    EXPECT_EQ(b.range[0].actualCount, 4);
    EXPECT_EQ(b.range[0].requestedCount, 2);
    EXPECT_EQ(b.range[1].actualCount, 1);

    // A first range that asks for nothing starts below the lower bound.
    r = Body(layer).range[0];
    r.requestedCount = 0;
    ThmSetRange(layer, 0, 0, r);
    Body(layer).rangesComputed = 0;
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    // The least value is 1, so a minimum of 0 lies below the data.
    EXPECT_DOUBLE_EQ(Body(layer).range[0].minimum, 0);
}

TEST_F(Stats, ValueListsMatchValuesAndTexts)
{
    struct NumberCase
    {
        const char* list;
        double value;
        int match;
    };
    // A list is a row of pairs: a low and a high make a span with both ends included, and an empty
    // high means the low alone. A pair with a blank low matches nothing, so an empty pair does not
    // match 0.
    const NumberCase numbers[] = {
        {"10|20|", 10, 1}, {"10|20|", 20, 1}, {"10|20|", 20.5, 0}, {"5||", 5, 1},       {"5||", 6, 0},
        {"||", 0, 0},      {" |7|", 0, 0},    {"1||3|4|", 3.5, 1}, {"-2.5||", -2.5, 1}, {"1e3||", 1000, 1},
    };
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.value));
        EXPECT_EQ(ThmMatchValueList(c.list, c.value), c.match);
    }
    const char* list = "A||C|F|";
    for (const char* yes : {"a", "c", "D", "f", "A"}) {
        EXPECT_EQ(ThmMatchTextList(list, yes), 1) << yes;
    }
    // B falls in the gap between A and C. FA sorts after F, so the upper end is compared as a
    // whole text and not as a prefix.
    for (const char* no : {"G", "B", "", "FA"}) {
        EXPECT_EQ(ThmMatchTextList(list, no), 0) << no;
    }
}

TEST_F(Stats, SharesOfLargeCountsDoNotOverflow)
{
    // 3,000,000 * 1000 exceeds the 32-bit range, so the product needs a wider type.
    EXPECT_EQ(ThmShare(3'000'000, 4'000'000), 750);
    EXPECT_EQ(ThmShare(2'147'483'647, 2'147'483'647), 1000);
    // A total of zero gives a share of 0 instead of a division by zero.
    EXPECT_EQ(ThmShare(5, 0), 0);
    ThemeStats s;
    const std::vector<double> v{1, 2, 3, 4, 5};
    // Both references count as inside: 2, 3 and 4.
    ASSERT_EQ(ThmCountOutside(s, v, 2, 4), 0);
    EXPECT_EQ(s.nonNegative, 1); // above
    EXPECT_EQ(s.negative, 1);    // below
    EXPECT_EQ(s.inside, 3);
    // With no values there is nothing to count, and the call reports failure.
    EXPECT_EQ(ThmCountOutside(s, {}, 2, 4), -1);
}

TEST_F(Stats, TheCountiesUnemploymentRates)
{
    const LayerId layer = Counties();
    OneTheme(layer, ThemeKind::RangedFill, "UNEMP");
    ThemeStats s;
    ASSERT_EQ(ThmGetStats(layer, 0, s), 0);
    EXPECT_EQ(s.total, kCounties);
    EXPECT_EQ(s.missing, 1);
    EXPECT_EQ(s.valid, kCounties - 1);
    std::span<const double> values;
    ASSERT_EQ(ThmGetValues(layer, 0, values), 0);
    // The count from the minimum to 10 includes both ends, so what is left are the 981 rates above
    // 10.
    EXPECT_EQ(values.size() - static_cast<std::size_t>(ThmCountBetween(values, s.minimum, 10)), 981u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_GT(s.minimum, 0);

    // Ten equal counts over the 3,106 rates keep both extremes and leave no rate outside.
    RangeSettings rs;
    ThmGetRangeSettings(layer, 0, false, rs);
    rs.count = 10;
    rs.method = kMethodEqualCounts;
    ThmSetRangeSettings(layer, 0, rs);
    ASSERT_EQ(ThmComputeRanges(layer, 0), 0);
    const ThemeBody& b = Body(layer);
    EXPECT_DOUBLE_EQ(b.range[0].minimum, s.minimum);
    EXPECT_DOUBLE_EQ(b.range[9].maximum, s.maximum);
    // Neighbouring ranges share a bound, so a rate lying on it could be counted twice or not at
    // all; the sum shows that neither happens.
    std::int32_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += b.range[static_cast<std::size_t>(i)].actualCount;
    EXPECT_EQ(sum, kCounties - 1);
    EXPECT_EQ(b.stats.outside, 0);
    EXPECT_EQ(b.stats.inside, kCounties - 1);
}

} // namespace
} // namespace themetest
