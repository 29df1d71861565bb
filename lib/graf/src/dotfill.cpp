// The dot-density fill: dots scattered over the spans of a clipped shape in proportion to area,
// from a pseudo-random sequence that starts from the same seed at every fill.
#include "fillstate.h"
#include "graf/connect.h"
#include "graf/fill.h"
#include "graf/primitives.h"
#include "graf/scanfill.h"
#include "graf/symbols.h"
#include "platform/dc.h"
#include "surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t kDotSeed = 32767;
constexpr std::uint32_t kRandomScale = 1073741823u; // the largest pixel number value
constexpr std::size_t kBatchSpans = 4095;           // spans per batch
constexpr std::uint16_t kSymbolDotSize = 14;        // page units; larger dots are symbols

std::uint32_t g_random = kDotSeed;

struct SpanRecord
{
    std::int32_t y = 0;
    std::int32_t xLeft = 0;
    std::uint32_t cumulative = 0; // pixels of this and every earlier span of the batch
};

/// Places the dots of one fill batch by batch.
class DotPlacer
{
public:
    DotPlacer(std::uint32_t dots, std::uint32_t pixels, std::size_t cap, const DotFillSpec& spec)
        : dots_(dots), remaining_(pixels), cap_(cap), spec_(spec)
    {
        records_.reserve(cap_);
        records_.push_back({});
        colour_ = ClrToRgb(spec.dotColour);
        if (spec.symbolSize > kSymbolDotSize) {
            symbols_ = SymbolOutlineOrFallback(spec.symbol) != nullptr;
            symbolSize_ = std::max(1.0, GrafVdcWidthToDevice(GrafPageWidthToVdc(spec.symbolSize)));
        }
    }

    /// The placing pass's span callback: a full batch, or the end call, draws the batch's dots.
    void SGrafDotSpan(int y, int xRight, int xLeft)
    {
        const bool end = y == kScanEndMark && xRight == kScanEndMark && xLeft == kScanEndMark;
        if (records_.size() - 1 == cap_ - 1 || (end && records_.size() > 1))
            DrawBatch(end);
        if (end)
            return;
        const std::uint32_t width = static_cast<std::uint32_t>(std::abs(xLeft - xRight)) + 1;
        records_.push_back({y, std::min(xLeft, xRight), records_.back().cumulative + width});
    }

    std::uint32_t Left() const { return dots_; }

private:
    /// The first record whose cumulative count reaches r.
    std::size_t SGrafDotFind(std::uint32_t r) const
    {
        auto it = std::lower_bound(records_.begin() + 1, records_.end(), r,
                                   [](const SpanRecord& s, std::uint32_t v) { return s.cumulative < v; });
        return static_cast<std::size_t>(it - records_.begin());
    }

    void DrawBatch(bool last)
    {
        const std::uint32_t b = records_.back().cumulative;
        std::uint32_t m = last ? dots_
                               : static_cast<std::uint32_t>(static_cast<double>(dots_) * b /
                                                            std::max<std::uint32_t>(remaining_, 1));
        m = std::min(m, dots_);
        dots_ -= m;
        remaining_ -= std::min(remaining_, b);
        points_.clear();
        for (std::uint32_t i = 0; i < m; ++i) {
            std::uint32_t r = SGrafDotRandom(b);
            if (r == 0)
                r = 1;
            const SpanRecord& s = records_[SGrafDotFind(r)];
            points_.push_back({s.xLeft + static_cast<std::int32_t>(s.cumulative - r), s.y});
        }
        Paint();
        records_.resize(1);
    }

    /// Paints the batch; a pixel that several dots fell on is painted once.
    void Paint()
    {
        const DcHandle dc = SGrafGetDC();
        if (!dc)
            return;
        if (symbols_) {
            for (MapPoint p : points_)
                SGrafDotDraw(dc, GrafVdcPointToDevice(p));
            return;
        }
        for (MapPoint& p : points_) {
            const DevicePoint d = GrafVdcPointToDevice(p);
            p = {d.x, d.y};
        }
        std::sort(points_.begin(), points_.end(),
                  [](MapPoint a, MapPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        points_.erase(std::unique(points_.begin(), points_.end()), points_.end());
        for (MapPoint p : points_)
            SGrafDotDraw(dc, {p.x, p.y});
    }

    /// Draws one dot at a device point: the symbol, or one pixel.
    void SGrafDotDraw(DcHandle dc, DevicePoint at) const
    {
        if (symbols_)
            GrafPaintSymbol(spec_.symbol, at, symbolSize_, 0.0, colour_);
        else
            DcDot(dc, at, colour_, SGrafCurrentPen().raster);
    }

    std::uint32_t dots_;
    std::uint32_t remaining_;
    std::size_t cap_;
    const DotFillSpec& spec_;
    Rgb colour_;
    bool symbols_ = false;
    double symbolSize_ = 1;
    std::vector<SpanRecord> records_;
    std::vector<MapPoint> points_;
};

/// What the counting pass finds: the shape's pixels and spans.
struct SpanCount
{
    std::uint64_t pixels = 0;
    std::size_t spans = 0;
};

/// The counting pass's span callback; the end call adds nothing.
void SGrafDotCountSpan(SpanCount& count, int y, int xRight, int xLeft)
{
    if (y == kScanEndMark && xRight == kScanEndMark && xLeft == kScanEndMark)
        return;
    count.pixels += static_cast<std::uint64_t>(std::abs(xRight - xLeft)) + 1;
    ++count.spans;
}

} // namespace

void SGrafDotSeed(std::uint32_t seed)
{
    g_random = seed;
}

int SGrafDotNextRandom()
{
    g_random = g_random * 214013u + 2531011u;
    return static_cast<int>((g_random >> 16) & 0x7FFF);
}

std::uint32_t SGrafDotRandom(std::uint32_t b)
{
    const auto a = static_cast<std::uint64_t>(SGrafDotNextRandom());
    const auto c = static_cast<std::uint64_t>(SGrafDotNextRandom());
    const std::uint64_t v = a * 32768u + c;
    return static_cast<std::uint32_t>(v * b / kRandomScale);
}

int SGrafSetDotFill(const DotFillSpec& spec)
{
    FillState& f = GrafFillState();
    f.dots = spec;
    f.dotActive = true;
    if (!SGrafColorVisible(spec.dotColour) && !SGrafColorVisible(spec.background)) {
        f.dotActive = false;
        return 0;
    }
    if (!SGrafColorVisible(spec.background) && (spec.count == 0 || !SGrafColorVisible(spec.dotColour))) {
        f.dotActive = false;
        return 0;
    }
    if (spec.dotColour.value == spec.background.value)
        return SGrafSetSolidFill(spec.dotColour);
    return 1;
}

bool SGrafDotFillActive()
{
    return GrafFillState().dotActive;
}

int SGrafDotFill(const PointArea& area, double ratio)
{
    FillState& f = GrafFillState();
    const double scaled = std::trunc((static_cast<double>(f.dots.count) + 0.5) * ratio);
    std::uint32_t dots = scaled <= 0 ? 0u : static_cast<std::uint32_t>(std::min(scaled, 4294967295.0));
    f.dots.count = dots;
    int result = 0;
    if (SGrafColorVisible(f.dots.background)) {
        SGrafSetSolidFill(f.dots.background);
        result = SGrafFillClipped(area);
    }
    if (dots == 0 || !SGrafColorVisible(f.dots.dotColour))
        return result;
    SpanCount count;
    SGrafScanFill(area, [&](int y, int xRight, int xLeft) { SGrafDotCountSpan(count, y, xRight, xLeft); });
    const std::uint64_t pixels = count.pixels;
    const std::size_t spans = count.spans;
    const std::size_t cap = std::min(spans + 1, kBatchSpans + 1);
    SGrafFlushPolylines();
    DotPlacer placer(dots, static_cast<std::uint32_t>(std::min<std::uint64_t>(pixels, 0xFFFFFFFFu)), cap,
                     f.dots);
    SGrafDotSeed(kDotSeed);
    SGrafScanFill(area, [&](int y, int xRight, int xLeft) { placer.SGrafDotSpan(y, xRight, xLeft); });
    f.dots.count = placer.Left();
    return 0;
}
