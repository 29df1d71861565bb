// The one way a double becomes a map coordinate or another 32-bit integer.
//
// A value within 1e-6 of a whole number is taken as that number before it is truncated toward
// zero, so that a value that has been through decimal text and back (33.000001 degrees is
// 33000000.999999996 millionths) keeps its integer however often it is read and written. Values
// that are not finite or do not fit in 32 bits are refused, never wrapped.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

inline constexpr double kSnapTolerance = 1e-6;

/// The value snapped to a whole number within kSnapTolerance, then truncated toward zero; nullopt
/// when it is not finite or falls outside the signed 32-bit range.
inline std::optional<std::int32_t> DblToInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::round(value);
    const double snapped = std::fabs(value - whole) <= kSnapTolerance ? whole : std::trunc(value);
    if (snapped < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        snapped > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(snapped);
}

/// As DblToInt32, but a value outside [low, high] (or not finite) gives the nearer limit; a NaN
/// gives low.
inline std::int32_t DblToInt32Clamped(double value, std::int32_t low, std::int32_t high)
{
    if (std::isnan(value) || value <= static_cast<double>(low))
        return low;
    if (value >= static_cast<double>(high))
        return high;
    return *DblToInt32(value);
}

/// As DblToInt32Clamped over the whole 32-bit range, but a NaN gives 0.
inline std::int32_t DblToInt32Saturated(double value)
{
    if (std::isnan(value))
        return 0;
    return DblToInt32Clamped(value, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
}

/// Rounds half away from zero (x + 0.5 for x >= 0, else x - 0.5, then truncation); nullopt outside
/// the 32-bit range.
inline std::optional<std::int32_t> DblRoundToInt32(double value)
{
    return DblToInt32(value >= 0.0 ? value + 0.5 : value - 0.5);
}
