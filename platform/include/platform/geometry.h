// Points, rectangles and colours of the platform's device plane.
//
// Device coordinates grow upward: (0, 0) is the lower left corner of a window's client area, one
// unit is one logical pixel (the screen's pixel ratio is the platform's business). A DeviceRect is
// half-open: it covers xmin <= x < xmax and ymin <= y < ymax, so its width is xmax - xmin.
// Window placement on the screen uses ScreenRect, which grows downward as screens do.
#pragma once

#include <algorithm>
#include <cstdint>

struct DevicePoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    constexpr bool operator==(const DevicePoint&) const = default;
};

struct DeviceRect
{
    std::int32_t xmin = 0;
    std::int32_t ymin = 0;
    std::int32_t xmax = 0;
    std::int32_t ymax = 0;

    constexpr std::int32_t Width() const { return xmax - xmin; }
    constexpr std::int32_t Height() const { return ymax - ymin; }
    constexpr bool IsEmpty() const { return xmax <= xmin || ymax <= ymin; }
    constexpr bool operator==(const DeviceRect&) const = default;
};

/// The smallest rectangle holding both; an empty rectangle adds nothing.
constexpr DeviceRect DeviceRectUnion(const DeviceRect& a, const DeviceRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.xmin, b.xmin), std::min(a.ymin, b.ymin), std::max(a.xmax, b.xmax),
            std::max(a.ymax, b.ymax)};
}

/// A rectangle in screen or parent coordinates, growing downward: left, top, right, bottom.
struct ScreenRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    constexpr bool operator==(const ScreenRect&) const = default;
};

/// An opaque colour.
struct Rgb
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kRgbBlack{0, 0, 0};
inline constexpr Rgb kRgbWhite{255, 255, 255};
