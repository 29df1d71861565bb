// Theme statistics: the pass over a layer's features, the value cache and the statistics derived
// from the sorted values.
#include "display/thmstats.h"

#include "db/database.h"
#include "db/walk.h"
#include "display/ranges.h"
#include "featurewalk.h"
#include "lyrnew/props.h"
#include "messages/themes.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr ErrorCode kErrValuesMemory{41365};
constexpr std::size_t kValueBuffer = 256;

/// The sorted valid values of one theme.
struct ValueCache
{
    std::vector<double> values;
    bool valid = false;
    LayerId layer;
    int slot = -1;
};

ValueCache cache;

bool CacheHolds(LayerId layer, int slot)
{
    return cache.valid && cache.layer == layer && cache.slot == slot;
}

// Leaves the layer and slot as they are; the cleared flag is enough for CacheHolds to refuse.
// ThmClearValueCache resets those two as well.
void FreeCache()
{
    cache.values = {};
    cache.valid = false;
}

// Gives the body through a fresh lookup. Callers use it again after work that may take a while,
// instead of holding on to an earlier pointer.
ThemeBody* BodyOf(LayerId layer, int slot)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    return record ? &record->body[static_cast<std::size_t>(slot)] : nullptr;
}

/// What one pass found.
struct PassTotals
{
    // The minimum and maximum mean something once finite is above 0; until then they are just the
    // starting 0.
    double sum = 0, minimum = 0, maximum = 0;
    std::int32_t missing = 0, valid = 0, nonNegative = 0, finite = 0; // finite: valid, no overflow
};

// For 5, an overflow marker and -2, three values are kept and valid is 3, but finite is 2, the sum
// 3, the minimum -2, the maximum 5 and nonNegative 1. The test for finite == 0 lets the first
// number replace the starting 0, which would otherwise remain the minimum of 5 and 7.
void TakeValue(double v, PassTotals& t, std::vector<double>& values)
{
    values.push_back(v);
    ++t.valid;
    if (ThmIsOverflow(v))
        return;
    t.sum += v;
    if (t.finite == 0 || v < t.minimum)
        t.minimum = v;
    if (t.finite == 0 || v > t.maximum)
        t.maximum = v;
    ++t.finite;
    if (v >= 0.0)
        ++t.nonNegative;
}

/// Evaluates the field for every feature of the layer. 0, or -1 on an expression error, a result
/// that is not a number, a failed walk step or Cancel.
int WalkValues(MapDatabase& db, LayerId layer, const std::string& field, std::int32_t limit, PassTotals& t,
               std::vector<double>& values)
{
    std::string bytes;
    std::int32_t seen = 0;
    constexpr int kEnough = 1;
    const int result = ThmWalkLayer(db, layer, [&](FeatureHandle h) {
        // Stops once as many valid values are in hand as were counted beforehand, so the vector
        // does not outgrow its reservation. The positive result sets this apart from an error, and
        // the return below turns it into success.
        if (t.valid >= limit)
            return kEnough;
        const ExprType type = DbEvalRecord(db, h, field, kExprQuiet, bytes, kValueBuffer);
        if (type != ExprType::Number || bytes.size() != sizeof(double))
            return -1;
        double v = 0;
        std::memcpy(&v, bytes.data(), sizeof v);
        if (ThmIsNoValue(v))
            ++t.missing;
        else
            TakeValue(v, t, values);
        if (++seen % kThmProgressStep == 0 && ProgUpdate(seen))
            return -1;
        return 0;
    });
    return (result == 0 || result == kEnough) ? 0 : -1;
}

void StoreTotals(ThemeStats& s, const PassTotals& t)
{
    s.minimum = t.minimum;
    s.maximum = t.maximum;
    s.sum = t.sum;
    // Overflow markers count in valid but not in the sum, so the mean divides by finite. With
    // finite 2, sum 3 and nonNegative 1, the mean is 1.5 and negative is 1.
    s.mean = t.finite > 0 ? t.sum / t.finite : t.sum;
    s.total = t.valid + t.missing;
    s.missing = t.missing;
    s.valid = t.valid;
    s.nonNegative = t.nonNegative;
    s.negative = t.finite - t.nonNegative;
}

/// The mode of sorted values: the longest run of equal values longer than 1, the smaller on ties.
double ModeOf(std::span<const double> v)
{
    double mode = kThmNoValue;
    std::size_t best = 1;
    std::size_t run = 1;
    // Runs one step past the end so that the last run is closed too. For 1, 2, 2, 3, 3 the run of
    // 2s sets best to 2, and the run of 3s is no longer than that, so the mode stays 2. Without
    // repeats it stays kThmNoValue.
    for (std::size_t i = 1; i <= v.size(); ++i) {
        if (i < v.size() && v[i] == v[i - 1]) {
            ++run;
            continue;
        }
        if (run > best) {
            best = run;
            mode = v[i - 1];
        }
        run = 1;
    }
    return mode;
}

// Expects sorted values and a mean already stored by StoreTotals. For 1, 2, 3, 6 with mean 3 the
// median is 2.5, the squares add up to 14 and the variance is 14 / 3, about 4.67. A single value
// is its own median and has no mode.
void StoreSpread(ThemeStats& s, std::span<const double> v)
{
    const std::size_t n = v.size();
    s.variance = s.deviation = s.median = 0.0;
    s.mode = kThmNoValue;
    if (n >= 1)
        s.median = (n % 2 == 1) ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    if (n < 2)
        return;
    double squares = 0;
    for (double x : v)
        squares += (x - s.mean) * (x - s.mean);
    s.mode = ModeOf(v);
    s.variance = squares / static_cast<double>(n - 1);
    s.deviation = std::sqrt(s.variance);
}

// Text has no numeric statistics, so those are marked as having no value and just the count of
// records that are not deleted is kept. Without a current database the total is 0.
void StoreTextStats(ThemeStats& s, LayerId layer)
{
    std::int32_t total = 0;
    std::int32_t deleted = 0;
    if (MapDatabase* db = DbCurrentDatabase())
        LyrCountRecords(*db, layer, total, &deleted);
    total -= deleted;
    s.minimum = s.maximum = s.mean = s.median = s.mode = s.variance = s.deviation = s.sum = kThmNoValue;
    s.total = total;
    s.missing = s.valid = 0;
}

} // namespace

void ThmClearValueCache()
{
    FreeCache();
    cache.layer = LayerId{};
    cache.slot = -1;
}

void ThmForgetValues(LayerId layer)
{
    if (cache.layer == layer)
        FreeCache();
}

int ThmStatsPass(LayerId layer, int slot)
{
    if (layer == kThmDefaultsLayer)
        return -1;
    if (CacheHolds(layer, slot))
        return 0;
    // The cache is given up and labelled for the new theme before anything can fail. It becomes
    // valid on the last lines alone, so a failed or cancelled pass leaves no half-filled values
    // behind.
    FreeCache();
    cache.layer = layer;
    cache.slot = slot;
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    MapDatabase* db = DbCurrentDatabase();
    if (!record || !db)
        return -1;
    record->body[static_cast<std::size_t>(slot)].statsValid = 0;
    if (record->header.valueType[static_cast<std::size_t>(slot)] != ExprType::Number)
        return -1;
    const std::string field = record->header.field[static_cast<std::size_t>(slot)];
    std::int32_t count = 0;
    if (LyrCountRecords(*db, layer, count, nullptr) != 0)
        return -1;
    // Collected in a local vector and moved into the cache after sorting. StoreSpread and ModeOf
    // depend on that order.
    std::vector<double> values;
    try {
        values.reserve(static_cast<std::size_t>(std::max(count, 0)));
    } catch (const std::bad_alloc&) {
        ErrSet(kErrValuesMemory, static_cast<double>(count) * sizeof(double), ErrArgKind::Long9);
        return -3;
    }
    ProgSetText(MsgText(kMsgThemeStatsProgress), count);
    PassTotals totals;
    if (WalkValues(*db, layer, field, count, totals, values) != 0)
        return -1;
    // Looked up again after the walk, which reports progress on the way; the record pointer from
    // before it is not used for storing.
    ThemeBody* body = BodyOf(layer, slot);
    if (!body)
        return -1;
    StoreTotals(body->stats, totals);
    body->dataChanged = 0;
    std::sort(values.begin(), values.end());
    values.shrink_to_fit();
    cache.values = std::move(values);
    cache.valid = true;
    return 0;
}

// Runs the pass under a progress bar that can be cancelled, unless the cache already holds this
// theme.
int ThmEnsureValues(LayerId layer, int slot)
{
    if (layer == kThmDefaultsLayer)
        return -1;
    if (CacheHolds(layer, slot))
        return 0;
    ThemeHeader header;
    ThmGetHeader(layer, header); // fills in value types not yet known
    const RunResult result = ProgRun(ProgFlags::Bar | ProgFlags::Cancellable,
                                     [&] { return RunResult{ThmStatsPass(layer, slot)}; });
    if (result.value == 0)
        return 0;
    return result.Stops() ? static_cast<std::int16_t>(result.value) : -1;
}

int ThmGetValues(LayerId layer, int slot, std::span<const double>& values)
{
    values = {};
    const int result = ThmEnsureValues(layer, slot);
    // The span points into the shared cache and owns nothing. It holds until the cache is freed or
    // filled for another theme, so it should be used before further calls for other themes.
    if (result == 0)
        values = cache.values;
    return result;
}

int ThmComputeStats(LayerId layer, int slot)
{
    if (layer == kThmDefaultsLayer)
        return -1;
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    if (record->body[static_cast<std::size_t>(slot)].statsValid)
        return 0;
    ThemeHeader header;
    // Called for its effect on the record: the type is then read from record->header, not from the
    // local copy.
    ThmGetHeader(layer, header); // fills in value types not yet known
    if (record->header.valueType[static_cast<std::size_t>(slot)] == ExprType::Character) {
        ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
        StoreTextStats(body.stats, layer);
        body.statsValid = 1;
        return 0;
    }
    if (ThmEnsureValues(layer, slot) < 0)
        return -1;
    ThemeBody* body = BodyOf(layer, slot);
    if (!body)
        return -1;
    // The overflow markers sort behind every number; the spread is over the numbers alone.
    std::span<const double> v = cache.values;
    const auto numbers = static_cast<std::size_t>(
        std::count_if(v.begin(), v.end(), [](double x) { return !ThmIsOverflow(x); }));
    if (numbers == v.size()) {
        StoreSpread(body->stats, v);
    } else {
        std::vector<double> plain;
        plain.reserve(numbers);
        std::copy_if(v.begin(), v.end(), std::back_inserter(plain),
                     [](double x) { return !ThmIsOverflow(x); });
        StoreSpread(body->stats, plain);
    }
    body->statsValid = 1;
    return 0;
}

int ThmGetStats(LayerId layer, int slot, ThemeStats& out)
{
    out = ThemeStats{};
    const ThemeBody* body = layer == kThmDefaultsLayer ? nullptr : BodyOf(layer, slot);
    if (!body)
        return -1;
    const int result = body->statsValid ? 0 : ThmComputeStats(layer, slot);
    // The statistics are copied out even when the calculation failed, so callers must look at the
    // result before relying on them.
    if (const ThemeBody* after = BodyOf(layer, slot))
        out = after->stats;
    return result;
}

int ThmSetStats(LayerId layer, int slot, const ThemeStats& in)
{
    ThemeBody* body = layer == kThmDefaultsLayer ? nullptr : BodyOf(layer, slot);
    if (!body)
        return -1;
    body->stats = in;
    return 0;
}

int ThmInvalidateStats(LayerId layer, int slot)
{
    if (layer == kThmDefaultsLayer)
        return 0;
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    // Only the cache of this very theme is dropped. Resetting the value type further down makes
    // the next ThmGetHeader determine it again, which is needed when the field itself has changed.
    if (cache.layer == layer && cache.slot == slot)
        FreeCache();
    ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
    body.statsValid = 0;
    body.rangesComputed = 0;
    record->header.valueType[static_cast<std::size_t>(slot)] = ExprType::None;
    return 0;
}

int ThmSetDataChanged(LayerId layer, int slot, std::uint8_t value)
{
    if (layer == kThmDefaultsLayer)
        return 0;
    ThemeBody* body = BodyOf(layer, slot);
    if (!body)
        return -1;
    body->dataChanged = value;
    return 0;
}

std::uint8_t ThmGetDataChanged(LayerId layer, int slot)
{
    const ThemeBody* body = layer == kThmDefaultsLayer ? nullptr : BodyOf(layer, slot);
    return body ? body->dataChanged : 0;
}

int ThmComputeRanges(LayerId layer, int slot)
{
    const ThemeBody* before = layer == kThmDefaultsLayer ? nullptr : BodyOf(layer, slot);
    if (!before)
        return -1;
    if (!before->statsValid)
        if (const int result = ThmComputeStats(layer, slot); result != 0)
            return result;
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return -1;
    ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
    if (!ThmKindIsRanged(record->header.kind[static_cast<std::size_t>(slot)]) || body.rangesComputed)
        return 0;
    // Text values cannot be cut into numeric intervals, so the method is switched to value lists,
    // and the change stays in the record.
    if (record->header.valueType[static_cast<std::size_t>(slot)] == ExprType::Character)
        body.ranges.method = kMethodValueLists;
    // A requested bound takes precedence over the data; with kThmNoValue the smallest or largest
    // value found is used.
    const double low = ThmIsNoValue(body.ranges.requestedMin) ? body.stats.minimum : body.ranges.requestedMin;
    const double high =
        ThmIsNoValue(body.ranges.requestedMax) ? body.stats.maximum : body.ranges.requestedMax;
    const int n = std::clamp<int>(body.ranges.count, 1, kThmRangeLimit);
    // The methods may pump events; they work on copies that are stored only on success.
    std::array<RangeRecord, kThmRangeLimit> ranges = body.range;
    ThemeStats stats = body.stats;
    const int result = ThmRunMethod(layer, slot, body.ranges.method, low, high, n, ranges, stats);
    ThemeBody* after = BodyOf(layer, slot);
    if (!after)
        return -1;
    if (result != 0)
        return result;
    // With a total of 100, 5 missing and 15 outside, 80 are inside. This has to follow the method
    // run, since it uses the figures in the copy that was passed to it.
    stats.inside = stats.total - stats.missing - stats.outside;
    after->range = ranges;
    after->stats = stats;
    after->rangesComputed = 1;
    return 0;
}

// Calculates nothing itself. A ranged kind needs both its statistics and its ranges, while the
// other kinds are ready with the statistics alone.
int ThmLegendReady(LayerId layer, int slot)
{
    ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        return 0;
    const ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
    if (!body.statsValid)
        return 0;
    return (!ThmKindIsRanged(record->header.kind[static_cast<std::size_t>(slot)]) || body.rangesComputed) ? 1
                                                                                                          : 0;
}
