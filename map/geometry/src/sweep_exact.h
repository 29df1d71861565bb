// Exact predicates on segments with 32-bit ends, shared by the split and the mode pass.
#pragma once

#include "geometry/edgestore.h"

#include <cstdint>

__extension__ typedef __int128 Wide;

inline std::int64_t Diff(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int64_t>(a) - b;
}

/// (b - a) x (p - a), exactly.
inline Wide Cross(MapPoint a, MapPoint b, MapPoint p)
{
    return static_cast<Wide>(Diff(b.x, a.x)) * Diff(p.y, a.y) -
           static_cast<Wide>(Diff(b.y, a.y)) * Diff(p.x, a.x);
}

inline int Sign(Wide v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

/// True when p lies on the segment a-b, its ends included.
inline bool OnSegment(MapPoint a, MapPoint b, MapPoint p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y) && Cross(a, b, p) == 0;
}

inline bool SameSegment(const EdgeRecord& a, const EdgeRecord& b)
{
    return a.first == b.first && a.second == b.second;
}

/// Compares the heights of two non-vertical edges at x, then their slopes: -1, 0 or 1.
inline int CompareAt(const EdgeRecord& a, const EdgeRecord& b, std::int32_t x)
{
    const std::int64_t dxa = Diff(a.second.x, a.first.x), dya = Diff(a.second.y, a.first.y);
    const std::int64_t dxb = Diff(b.second.x, b.first.x), dyb = Diff(b.second.y, b.first.y);
    const Wide na = static_cast<Wide>(a.first.y) * dxa + static_cast<Wide>(dya) * Diff(x, a.first.x);
    const Wide nb = static_cast<Wide>(b.first.y) * dxb + static_cast<Wide>(dyb) * Diff(x, b.first.x);
    const int height = Sign(na * dxb - nb * dxa);
    if (height != 0)
        return height;
    return Sign(static_cast<Wide>(dya) * dxb - static_cast<Wide>(dyb) * dxa);
}

/// Compares the height of a non-vertical edge at x with y: -1, 0 or 1.
inline int CompareHeight(const EdgeRecord& e, std::int32_t x, std::int32_t y)
{
    const std::int64_t dx = Diff(e.second.x, e.first.x), dy = Diff(e.second.y, e.first.y);
    const Wide n = static_cast<Wide>(e.first.y) * dx + static_cast<Wide>(dy) * Diff(x, e.first.x);
    return Sign(n - static_cast<Wide>(y) * dx);
}

/// The height of a non-vertical edge at x.
inline double HeightAt(const EdgeRecord& e, double x)
{
    const long double dx = static_cast<long double>(e.second.x) - e.first.x;
    const long double dy = static_cast<long double>(e.second.y) - e.first.y;
    return static_cast<double>(e.first.y + dy * (x - e.first.x) / dx);
}
