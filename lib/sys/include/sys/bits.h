// Bit operations on 16-bit words, used by the record flags and the graphics.
#pragma once

#include <bit>
#include <cstdint>

/// Returns the lowest set bit of the word as a mask and clears it there; 0 for a zero word.
inline std::uint16_t BitTakeLowest(std::uint16_t& word)
{
    const auto lowest = static_cast<std::uint16_t>(word & (~word + 1u));
    word = static_cast<std::uint16_t>(word & ~lowest);
    return lowest;
}

/// The highest set bit as a mask; 0 for 0.
inline std::uint16_t BitHighest(std::uint16_t value)
{
    return std::bit_floor(value);
}

/// The number of set bits.
inline int BitCount(std::uint16_t value)
{
    return std::popcount(value);
}
