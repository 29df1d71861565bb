// Window placement arithmetic over plain rectangles; see placement.h.
#include "sys/placement.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr std::int32_t Width(const ScreenRect& r)
{
    return r.right - r.left;
}

constexpr std::int32_t Height(const ScreenRect& r)
{
    return r.bottom - r.top;
}

// Truncates toward zero into 32 bits, saturating instead of overflowing. System services lie
// below the geometry layer and its shared DblToInt32Clamped, so they keep this one.
std::int32_t Truncate32(double value)
{
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    if (!(value >= kMin))
        return std::numeric_limits<std::int32_t>::min();
    if (value > kMax)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Keeps [position, position + size) before the far edge, then after the near edge, in that order,
// so that a window larger than the range ends at the near edge.
std::int32_t Clamp(std::int32_t position, std::int32_t size, std::int32_t nearEdge, std::int32_t farEdge)
{
    if (std::int64_t{position} + size > farEdge)
        position = farEdge - size;
    if (position < nearEdge)
        position = nearEdge;
    return position;
}

ScreenPoint ClampInto(ScreenPoint p, const ScreenRect& window, const ScreenRect& area)
{
    return {Clamp(p.x, Width(window), area.left, area.right),
            Clamp(p.y, Height(window), area.top, area.bottom)};
}

// A share back to a pixel, to the nearest one. The shares are truncated (FractionOf), so one a
// little below its pixel's exact share truncated again would land a pixel short, and a window
// saved and opened again would creep by a pixel each time; the nearest pixel is the one it came
// from, for any span below kRatioWhole / 2 pixels.
std::int32_t AtFraction(std::int32_t origin, std::int32_t span, std::int32_t fraction)
{
    return Truncate32(std::floor(origin + static_cast<double>(span) * fraction / kRatioWhole + 0.5));
}

std::int32_t FractionOf(std::int32_t offset, std::int32_t span)
{
    return Truncate32(static_cast<double>(offset) * kRatioWhole / span);
}

} // namespace

std::optional<ScreenRect> PlacementReference(const PlacementRefs& refs, PlaceFlags flags)
{
    if (flags.Has(PlaceFlag::Frame))
        return refs.frame;
    if (flags.Has(PlaceFlag::Screen))
        return refs.screen;
    if (flags.Has(PlaceFlag::Owner))
        return refs.owner;
    return std::nullopt;
}

std::optional<ScreenPoint> PlacementPosition(const PlacementRefs& refs, const WindowGeometry& window,
                                             std::int32_t x, std::int32_t y, PlaceFlags flags)
{
    const std::optional<ScreenRect> ref = PlacementReference(refs, flags);
    if (!ref)
        return std::nullopt;
    const ScreenRect& outer = window.outer;
    ScreenPoint p{outer.left, outer.top};
    if (flags.Has(PlaceFlag::Centre))
        p = {ref->left + (Width(*ref) - Width(outer)) / 2, ref->top + (Height(*ref) - Height(outer)) / 2};
    else if (flags.Has(PlaceFlag::Cascade))
        p = {ref->left + window.captionHeight, ref->top + window.captionHeight};
    else if (flags.Has(PlaceFlag::Ratio))
        p = {AtFraction(ref->left, Width(*ref) - Width(outer), x),
             AtFraction(ref->top, Height(*ref) - Height(outer), y)};
    if (flags.Has(PlaceFlag::ClampToRef))
        p = ClampInto(p, outer, *ref);
    if (!flags.Has(PlaceFlag::Ratio))
        p = ClampInto(p, outer, refs.screen);
    return p;
}

std::optional<ScreenRect> PlacementRect(const PlacementRefs& refs, const ScreenRect& window,
                                        std::int32_t left, std::int32_t top, std::int32_t right,
                                        std::int32_t bottom, PlaceFlags flags)
{
    const std::optional<ScreenRect> ref = PlacementReference(refs, flags);
    if (!ref)
        return std::nullopt;
    ScreenRect r = window;
    if (flags.Has(PlaceFlag::Offsets))
        r = {ref->left + left, ref->top + top, ref->right - right, ref->bottom - bottom};
    else if (flags.Has(PlaceFlag::Ratio))
        r = {AtFraction(ref->left, Width(*ref), left), AtFraction(ref->top, Height(*ref), top),
             AtFraction(ref->left, Width(*ref), right), AtFraction(ref->top, Height(*ref), bottom)};
    if (r.left >= r.right)
        std::swap(r.left, r.right);
    if (r.top >= r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

std::optional<ScreenPoint> PlacementPosRatio(const PlacementRefs& refs, const ScreenRect& window,
                                             PlaceFlags flags)
{
    const std::optional<ScreenRect> ref = PlacementReference(refs, flags);
    if (!ref)
        return std::nullopt;
    const std::int32_t freeWidth = Width(*ref) - Width(window);
    const std::int32_t freeHeight = Height(*ref) - Height(window);
    return ScreenPoint{freeWidth > 0 ? FractionOf(window.left - ref->left, freeWidth) : 0,
                       freeHeight > 0 ? FractionOf(window.top - ref->top, freeHeight) : 0};
}

std::optional<std::array<std::int32_t, 4>> PlacementRectRatio(const PlacementRefs& refs,
                                                              const ScreenRect& window, PlaceFlags flags)
{
    const std::optional<ScreenRect> ref = PlacementReference(refs, flags);
    if (!ref)
        return std::nullopt;
    std::array<std::int32_t, 4> ratio{0, 0, kRatioWhole, kRatioWhole};
    if (Width(*ref) > 0) {
        ratio[0] = FractionOf(window.left - ref->left, Width(*ref));
        ratio[2] = FractionOf(window.right - ref->left, Width(*ref));
    }
    if (Height(*ref) > 0) {
        ratio[1] = FractionOf(window.top - ref->top, Height(*ref));
        ratio[3] = FractionOf(window.bottom - ref->top, Height(*ref));
    }
    return ratio;
}
