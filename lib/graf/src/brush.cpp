// Pattern and hatch brushes and their cache.
#include "graf/brush.h"

#include <array>

namespace {

constexpr int kDefaultPeriod = 32; // a family that is absent leaves 32 pixels
constexpr int kMinTile = 8;

struct CacheEntry
{
    BrushKey key;
    BrushPattern pattern;
    bool inUse = false;
};

struct BrushCache
{
    std::array<CacheEntry, kBrushCacheSize> entries;
    int next = 0;
};

BrushCache g_cache;

bool KeyMatches(const BrushKey& a, const BrushKey& b)
{
    return a.kind == b.kind && a.size == b.size && a.fill == b.fill && a.phaseX == b.phaseX &&
           a.phaseY == b.phaseY && (b.kind <= 0 || a.density == b.density);
}

/// Pixel bits, row 0 at the top, in the platform's layout.
class Bits
{
public:
    Bits(int w, int h) : w_(w), h_(h), stride_((w + 7) / 8), bits_(static_cast<std::size_t>(stride_) * h, 0)
    {
    }
    void Set(int x, int y) { bits_[Index(x, y)] |= static_cast<std::uint8_t>(0x80 >> (x % 8)); }
    bool Get(int x, int y) const { return (bits_[Index(x, y)] & (0x80 >> (x % 8))) != 0; }
    BrushBuild Result() const
    {
        int set = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                set += Get(x, y) ? 1 : 0;
        if (set == 0)
            return {BrushResult::NoneSet, {}};
        if (set == w_ * h_)
            return {BrushResult::AllSet, {}};
        return {BrushResult::Built, {w_, h_, bits_}};
    }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y * stride_ + x / 8); }
    int w_, h_, stride_;
    std::vector<std::uint8_t> bits_;
};

/// Whether position i of a step's line pattern is set (bit 31 first, repeating every 32).
bool StepBit(std::uint32_t pattern, int i)
{
    return (pattern >> (31 - (i % 32))) & 1u;
}

int Mod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

/// The period and line pattern of a family's step; a period of 0 leaves no line.
void FamilyStep(const HatchStep& step, int& period, std::uint32_t& pattern)
{
    period = step.Period();
    pattern = step.pattern;
    if (period == 0) {
        period = kDefaultPeriod;
        pattern = 0;
    }
}

/// How far a family's lines move per row or column: direction -1 and 1 make them diagonal.
int Shift(std::int8_t direction)
{
    return direction == -1 ? 1 : direction == 1 ? -1 : 0;
}

} // namespace

BrushBuild SGrafHatchBrush(const HatchEntry& entry, const HatchStep& step1, const HatchStep& step2)
{
    int p1 = kDefaultPeriod, p2 = kDefaultPeriod;
    std::uint32_t b1 = 0, b2 = 0;
    if (entry.family1.Present())
        FamilyStep(step1, p1, b1);
    if (entry.family2.Present())
        FamilyStep(step2, p2, b2);
    // A diagonal family alone repeats after its own period both ways; a tile of 32 would leave a
    // seam wherever 32 is no multiple of it.
    const int h = !entry.family1.Present() && Shift(entry.family2.direction) != 0 ? p2 : p1;
    const int w = !entry.family2.Present() && Shift(entry.family1.direction) != 0 ? p1 : p2;
    Bits bits(w, h);
    // Family 2: vertical lines; each row is the step's pattern, moved one pixel per row.
    if (entry.family2.Present()) {
        const int s = Shift(entry.family2.direction);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (StepBit(b2, Mod(x + s * y, w)))
                    bits.Set(x, y);
    }
    // Family 1: horizontal lines; each column is the step's pattern, moved one pixel per column.
    if (entry.family1.Present()) {
        const int s = -Shift(entry.family1.direction); // -1 moves the lines down to the right
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                if (StepBit(b1, Mod(y + s * x, h)))
                    bits.Set(x, y);
    }
    return bits.Result();
}

BrushBuild SGrafPatternBrush(const PatternDef& p)
{
    const int rows = p.rows, columns = p.columns;
    const int perRow = columns > 32 ? (columns + 31) / 32 : 1;
    if (rows == 0 || columns == 0 || p.masks.size() < static_cast<std::size_t>(rows * perRow))
        return {BrushResult::NoneSet, {}};
    auto cell = [&](int r, int c) {
        const std::uint32_t mask =
            p.masks[static_cast<std::size_t>(r * perRow + (columns > 32 ? c / 32 : 0))];
        return ((mask >> (31 - (c % 32))) & 1u) != 0;
    };
    if (rows <= 1 || columns <= 1)
        return {cell(0, 0) ? BrushResult::AllSet : BrushResult::NoneSet, {}};
    // The tile repeats whole: at least 8 pixels each way, a multiple of the pattern's size.
    const int w = columns * ((kMinTile + columns - 1) / columns);
    const int h = rows * ((kMinTile + rows - 1) / rows);
    Bits bits(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (cell(y % rows, x % columns))
                bits.Set(x, y);
    return bits.Result();
}

BrushPattern SGrafAnchorBrush(const BrushPattern& pattern, int originX, int originY)
{
    const int w = std::max(pattern.width, 1), h = std::max(pattern.height, 1);
    const int stride = (w + 7) / 8;
    BrushPattern out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(stride) * h, 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = Mod(x - originX, w);
            const int sy = Mod(y + originY, h);
            const std::size_t from = static_cast<std::size_t>(sy * stride + sx / 8);
            if (from < pattern.bits.size() && (pattern.bits[from] & (0x80 >> (sx % 8))) != 0)
                out.bits[static_cast<std::size_t>(y * stride + x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    return out;
}

std::optional<BrushPattern> SGrafBrushCacheFind(const BrushKey& key)
{
    for (const CacheEntry& e : g_cache.entries)
        if (e.inUse && KeyMatches(e.key, key))
            return e.pattern;
    return std::nullopt;
}

bool SGrafBrushCacheAdd(const BrushKey& key, const BrushPattern& pattern)
{
    if (SGrafBrushCacheFind(key))
        return false;
    CacheEntry& slot = g_cache.entries[static_cast<std::size_t>(g_cache.next)];
    slot = {key, pattern, true};
    g_cache.next = (g_cache.next + 1) % kBrushCacheSize;
    return true;
}

void SGrafBrushCacheFree()
{
    g_cache = BrushCache{};
}
