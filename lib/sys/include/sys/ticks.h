// The millisecond tick count that every timed loop reads.
#pragma once

#include <cstdint>

/// Milliseconds since an arbitrary start (the system's boot); 32 bits, so it wraps after about 49
/// days. Callers compare differences, and a difference of 0 or less counts as due.
std::uint32_t SysTicks();

/// True once at least `interval` milliseconds have passed since `since`, also across a wrap.
inline bool SysTicksDue(std::uint32_t since, std::uint32_t interval)
{
    const auto remaining = static_cast<std::int32_t>(since + interval - SysTicks());
    return remaining <= 0;
}
