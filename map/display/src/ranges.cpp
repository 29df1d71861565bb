// Range-break methods, the counting of values into ranges and the value-list matching.
#include "display/ranges.h"

#include "db/database.h"
#include "db/walk.h"
#include "display/thmstats.h"
#include "featurewalk.h"
#include "messages/themes.h"
#include "qel/message.h"
#include "sys/progress.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Divides a theme's values into ranges and tallies how many fall in each. ThmRunMethod first sets
// the bounds its method calls for, from low and high, the statistics or requested counts, and then
// has ThmCountRanges count the values against them. Value lists take a separate path that ignores
// the bounds and matches numbers or texts against items read by NextItem. The numeric values must
// be in ascending order, since the binary search and the filling by counts rely on it, and
// stats.total must be set beforehand because the shares and the text walk use it.
constexpr std::size_t kValueBuffer = 256;

// Both ends are inclusive and the first match wins, so a value on a shared bound belongs to the
// lower range: with 0 to 10 and 10 to 20, the value 10 gives index 0. Returns -1 when no range
// holds the value.
int RangeOf(std::span<const RangeRecord> ranges, int n, double v)
{
    for (int i = 0; i < n; ++i) {
        const RangeRecord& r = ranges[static_cast<std::size_t>(i)];
        if (r.minimum <= v && v <= r.maximum)
            return i;
    }
    return -1;
}

RangeRecord& At(std::span<RangeRecord> ranges, int i)
{
    return ranges[static_cast<std::size_t>(i)];
}

/// Each range from the second on starts where the previous one ends.
void ChainMinimums(std::span<RangeRecord> ranges, int n)
{
    for (int i = 1; i < n; ++i)
        At(ranges, i).minimum = At(ranges, i - 1).maximum;
}

void EqualRanges(std::span<RangeRecord> ranges, int n, double low, double high)
{
    const double width = (high - low) / n;
    double bound = low;
    for (int i = 0; i < n; ++i) {
        At(ranges, i).minimum = bound;
        bound += width;
        At(ranges, i).maximum = bound;
    }
    // Repeated addition of the width can drift by rounding, so the last bound is set to high
    // exactly; otherwise the greatest value could fall just outside.
    At(ranges, n - 1).maximum = high;
}

// Bounds lie at whole deviations from the mean, regardless of the lowest and highest value, so
// values far out may be counted as outside. An even n puts a bound on the mean: four ranges run
// from mean - 2s to mean + 2s. An odd n centres a double-width range on it: five ranges start at
// mean - 3s, the middle one covers mean - s to mean + s, and the last ends at mean + 3s.
void DeviationRanges(std::span<RangeRecord> ranges, int n, double mean, double s)
{
    const int half = n / 2;
    const bool odd = n % 2 == 1;
    double bound = odd ? mean - s * (half + 1) : mean - s * half;
    for (int i = 0; i < n; ++i) {
        const double width = (odd && i == half) ? 2 * s : s;
        At(ranges, i).minimum = bound;
        bound += width;
        At(ranges, i).maximum = bound;
    }
}

/// Fills the ranges with the requested counts of the values between low and high, in order.
void ByRequestedCounts(std::span<RangeRecord> ranges, int n, std::span<const double> values, double low,
                       double high)
{
    // A first range that asks for nothing is placed wholly below low, at low - 1, so that values
    // equal to low do not land in it.
    double p = At(ranges, 0).requestedCount == 0 ? low - 1 : low;
    At(ranges, 0).minimum = p;
    int i = 0;
    std::int32_t taken = 0;
    for (double v : values) {
        if (v < low || v > high)
            continue;
        // A full range is closed at p, the last value taken. The loop also passes over ranges that
        // request zero, giving them the same upper bound as their predecessor. Equal values are
        // not split: for 1, 2, 2, 3 with requests 2 and 2 the first range ends at 2, so the later
        // count gives 3 and 1.
        while (taken >= At(ranges, i).requestedCount && i + 1 < n) {
            At(ranges, i).maximum = p;
            ++i;
            taken = 0;
        }
        // The last range takes whatever remains, whatever count it requested, so no further value
        // can move a bound.
        if (i + 1 == n)
            break;
        p = v;
        ++taken;
    }
    // If the values run out early, the range being filled ends at high and the later ones shrink
    // to high alone, where they count nothing because the earlier range matches first.
    for (int j = i; j < n; ++j)
        At(ranges, j).maximum = high;
    ChainMinimums(ranges, n);
}

void EqualCounts(std::span<RangeRecord> ranges, int n, std::span<const double> values, double low,
                 double high)
{
    std::int32_t left = ThmCountBetween(values, low, high);
    for (int i = 0; i < n; ++i) {
        // The remainder is divided afresh among the ranges still to come, so rounding never loses
        // a value: 10 values in 4 ranges give 3, 2, 3, 2. The last division is by 1 and takes
        // exactly what is left.
        const auto want = static_cast<std::int32_t>(std::trunc(static_cast<double>(left) / (n - i) + 0.5));
        At(ranges, i).requestedCount = want;
        left -= want;
    }
}

// Shares are in thousandths and the counts are cut down to whole numbers: 7 values at 500 and 500
// request 3 and 3. The seventh still finds a place, as ByRequestedCounts extends the last range to
// high.
void ByShares(std::span<RangeRecord> ranges, int n, std::span<const double> values, double low, double high)
{
    const std::int64_t k = ThmCountBetween(values, low, high);
    for (int i = 0; i < n; ++i)
        At(ranges, i).requestedCount = static_cast<std::int32_t>(k * At(ranges, i).requestedShare / 1000);
}

void StoreShares(std::span<RangeRecord> ranges, int n, std::int32_t total)
{
    for (int i = 0; i < n; ++i)
        At(ranges, i).actualShare = ThmShare(At(ranges, i).actualCount, total);
}

void ClearCounts(std::span<RangeRecord> ranges, int n)
{
    for (int i = 0; i < n; ++i)
        At(ranges, i).actualCount = 0;
}

/// A number of a value-list item: leading blanks, an optional sign and as much as forms a number.
/// None when the item holds no number, so that a blank item never stands for zero.
std::optional<double> ItemNumber(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    // std::from_chars accepts a minus sign but no plus sign, so a plus has to be removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    // Text after the number is ignored, so "12 km" reads as 12; a number too large for a double
    // gives none.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc{})
        return std::nullopt;
    return v;
}

/// One item of a stored value list: a single value or an interval.
struct ListItem
{
    std::string_view low;
    std::string_view high;
    bool single = true;
};

/// Reads the item at pos and moves pos behind it; false at the end of the list.
bool NextItem(std::string_view list, std::size_t& pos, ListItem& item)
{
    if (pos >= list.size())
        return false;
    const std::size_t bar = list.find('|', pos);
    if (bar == std::string_view::npos)
        return false;
    item.low = list.substr(pos, bar - pos);
    pos = bar + 1;
    if (pos < list.size() && list[pos] == '|') {
        item.single = true;
        ++pos;
        return true;
    }
    const std::size_t bar2 = list.find('|', pos);
    item.single = false;
    item.high = list.substr(pos, bar2 == std::string_view::npos ? std::string_view::npos : bar2 - pos);
    pos = bar2 == std::string_view::npos ? list.size() : bar2 + 1;
    return true;
}

// Going through unsigned char makes bytes above 127 sort after the ASCII letters whether or not
// char is signed on the platform.
unsigned char Folded(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : static_cast<unsigned char>(c);
}

/// Compares two texts byte by byte with the letters a-z taken as A-Z.
int CompareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (Folded(a[i]) != Folded(b[i]))
            return Folded(a[i]) < Folded(b[i]) ? -1 : 1;
    // When one text is the beginning of the other, the shorter sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

void CountByValueLists(std::span<const double> values, int n, std::span<RangeRecord> ranges,
                       ThemeStats& stats)
{
    stats.outside = 0;
    ClearCounts(ranges, n);
    for (double v : values) {
        int i = 0;
        // Lists may overlap; the first range whose list matches takes the value, so the order of
        // the ranges matters.
        while (i < n && !ThmMatchValueList(At(ranges, i).valueList, v))
            ++i;
        if (i < n)
            ++At(ranges, i).actualCount;
        else
            ++stats.outside;
    }
    StoreShares(ranges, n, stats.total);
}

/// Counts the layer's texts into the ranges by their value lists (a progress worker).
int CountTexts(LayerId layer, const std::string& field, int n, std::span<RangeRecord> ranges,
               ThemeStats& stats)
{
    MapDatabase* db = DbCurrentDatabase();
    if (!db)
        return -1;
    ClearCounts(ranges, n);
    ProgSetText(MsgText(kMsgThemeTextProgress), stats.total);
    std::int32_t missing = 0, outside = 0, valid = 0, seen = 0;
    std::string text;
    constexpr int kEnough = 1;
    const int result = ThmWalkLayer(*db, layer, [&](FeatureHandle h) {
        // Once stats.total texts have been found the walk ends early with kEnough, which counts as
        // success below; other nonzero results are failures.
        if (valid >= stats.total)
            return kEnough;
        // A record whose expression does not give text fails the whole count rather than being
        // skipped.
        if (DbEvalRecord(*db, h, field, kExprQuiet, text, kValueBuffer) != ExprType::Character)
            return -1;
        const std::string_view value = Trimmed(text);
        if (value.empty()) {
            ++missing;
        } else {
            ++valid;
            int i = 0;
            while (i < n && !ThmMatchTextList(At(ranges, i).valueList, value))
                ++i;
            if (i < n)
                ++At(ranges, i).actualCount;
            else
                ++outside;
        }
        if (++seen % kThmProgressStep == 0 && ProgUpdate(seen))
            return -1;
        return 0;
    });
    // On failure or cancelling the statistics keep their old values, but the ranges' counts have
    // already been cleared and may be partly filled.
    if (result != 0 && result != kEnough)
        return -1;
    StoreShares(ranges, n, stats.total);
    stats.missing = missing;
    stats.outside = outside;
    stats.valid = valid;
    return 0;
}

int ValueLists(LayerId layer, int slot, int n, std::span<RangeRecord> ranges, ThemeStats& stats)
{
    ThemeHeader header;
    ThmGetHeader(layer, header);
    if (header.valueType[static_cast<std::size_t>(slot)] == ExprType::Number) {
        std::span<const double> values;
        if (const int result = ThmGetValues(layer, slot, values); result != 0)
            return result;
        CountByValueLists(values, n, ranges, stats);
        return 0;
    }
    const std::string field = header.field[static_cast<std::size_t>(slot)];
    const RunResult result = ProgRun(ProgFlags::Bar | ProgFlags::Cancellable,
                                     [&] { return RunResult{CountTexts(layer, field, n, ranges, stats)}; });
    return result.value == 0 ? 0 : -1;
}

} // namespace

std::int32_t ThmShare(std::int32_t count, std::int32_t total)
{
    if (total <= 0)
        return 0;
    // The product is formed in 64 bits, since a count above about 2.1 million times 1000 exceeds
    // 32 bits. The result is cut down, so shares may add up to less than 1000: three ranges with
    // one value each get 333 apiece.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(count) * 1000 / total);
}

// Counts values from low to high, both inclusive, by binary search, which needs ascending order.
// Starting the second search at the first result yields 0 rather than a negative count when low
// exceeds high.
std::int32_t ThmCountBetween(std::span<const double> values, double low, double high)
{
    const auto first = std::lower_bound(values.begin(), values.end(), low);
    const auto last = std::upper_bound(first, values.end(), high);
    return static_cast<std::int32_t>(last - first);
}

int ThmCountRanges(int method, ThemeStats& stats, std::span<const double> values, int n,
                   std::span<RangeRecord> ranges)
{
    stats.outside = 0;
    ClearCounts(ranges, n);
    for (double v : values) {
        const int i = RangeOf(ranges, n, v);
        if (i >= 0)
            ++At(ranges, i).actualCount;
        else
            ++stats.outside;
    }
    for (int i = 0; i < n; ++i) {
        RangeRecord& r = At(ranges, i);
        r.actualShare = ThmShare(r.actualCount, stats.total);
        // Requests are replaced by what was achieved, except for the field that is the method's
        // own input: kMethodCounts keeps its requested counts and kMethodShares its requested
        // shares, so running either again starts from the same wishes.
        if (method != kMethodCounts)
            r.requestedCount = r.actualCount;
        if (method != kMethodShares)
            r.requestedShare = r.actualShare;
    }
    return 0;
}

int ThmRunMethod(LayerId layer, int slot, int method, double low, double high, int n,
                 std::span<RangeRecord> ranges, ThemeStats& stats)
{
    if (method < 0 || method >= kMethodCount)
        return 0;
    // The span must hold at least one record, because n is raised to at least 1 and limited by the
    // span's size and kThmRangeLimit.
    n = std::clamp(n, 1, static_cast<int>(std::min<std::size_t>(ranges.size(), kThmRangeLimit)));
    if (method == kMethodValueLists)
        return ValueLists(layer, slot, n, ranges, stats);
    std::span<const double> values;
    if (const int result = ThmGetValues(layer, slot, values); result != 0)
        return result;
    switch (method) {
    case kMethodUpperBounds:
        // The upper bounds are taken as given; only the minimums are derived, so values above the
        // last maximum count as outside.
        At(ranges, 0).minimum = low;
        ChainMinimums(ranges, n);
        break;
    case kMethodEqualRanges:
        EqualRanges(ranges, n, low, high);
        break;
    case kMethodDeviation:
        DeviationRanges(ranges, n, stats.mean, stats.deviation);
        break;
    case kMethodEqualCounts:
        // The requests must be written before ByRequestedCounts turns them into bounds.
        EqualCounts(ranges, n, values, low, high);
        ByRequestedCounts(ranges, n, values, low, high);
        break;
    case kMethodShares:
        ByShares(ranges, n, values, low, high);
        ByRequestedCounts(ranges, n, values, low, high);
        break;
    case kMethodCounts:
        ByRequestedCounts(ranges, n, values, low, high);
        break;
    default: // as given
        break;
    }
    return ThmCountRanges(method, stats, values, n, ranges);
}

int ThmMatchValueList(std::string_view list, double value)
{
    std::size_t pos = 0;
    ListItem item;
    while (NextItem(list, pos, item)) {
        const std::optional<double> low = ItemNumber(item.low);
        // An item without a readable lower number is skipped, and the search goes on with the next
        // one.
        if (!low)
            continue;
        if (item.single) {
            if (value == *low)
                return 1;
            continue;
        }
        const std::optional<double> high = ItemNumber(item.high);
        if (high && *low <= value && value <= *high)
            return 1;
    }
    return 0;
}

// Interval limits are inclusive in folded byte order, so "A" to "B" holds "apple" and "b" but not
// "Bear", which sorts after "B".
int ThmMatchTextList(std::string_view list, std::string_view text)
{
    std::size_t pos = 0;
    ListItem item;
    while (NextItem(list, pos, item)) {
        if (item.single ? CompareFolded(text, item.low) == 0
                        : CompareFolded(text, item.low) >= 0 && CompareFolded(text, item.high) <= 0)
            return 1;
    }
    return 0;
}

// Stores the number of values above high in nonNegative, below low in negative and the rest in
// inside. It scans all values, so their order does not matter; with no values it returns -1 and
// leaves the statistics untouched.
int ThmCountOutside(ThemeStats& stats, std::span<const double> values, double low, double high)
{
    if (values.empty())
        return -1;
    const auto above = static_cast<std::int32_t>(
        std::count_if(values.begin(), values.end(), [&](double v) { return v > high; }));
    const auto below = static_cast<std::int32_t>(
        std::count_if(values.begin(), values.end(), [&](double v) { return v < low; }));
    stats.nonNegative = above;
    stats.negative = below;
    stats.inside = static_cast<std::int32_t>(values.size()) - above - below;
    return 0;
}
