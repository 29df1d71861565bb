// The graphics layer's two conversions of its own beside the shared checked one
// (geometry/numeric.h): the transforms' 32-bit sums wrap as they would in 32-bit arithmetic, and
// scaled world and page values are truncated with limits that negation keeps.
#pragma once

#include "geometry/numeric.h"

#include <cmath>
#include <cstdint>

/// The low 32 bits of the value, read as signed.
inline std::int32_t GrafWrap32(std::int64_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

/// Truncates through DblToInt32Clamped, saturating at plus or minus 2^31 - 1, a NaN at the upper
/// limit: unlike the whole 32-bit range, these limits keep a negated result in range.
inline std::int32_t GrafTrunc(double v)
{
    constexpr std::int32_t kLimit = 2147483647;
    return std::isnan(v) ? kLimit : DblToInt32Clamped(v, -kLimit, kLimit);
}
