// Byte search, used by the geographic file engine.
#pragma once

#include <cstdint>
#include <span>

/// The index of the first byte equal to `value`, or -1 when there is none.
int MemFindByte(std::span<const std::uint8_t> bytes, std::uint8_t value);
