// Tick count from the monotonic clock, which never jumps with the wall clock.
#include "sys/ticks.h"

#include <chrono>

std::uint32_t SysTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
