// Little-endian codecs for the bytes of .DBF, .NDX and .DBT files.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline std::uint16_t LeGet16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t LeGet32(const std::uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, p[3] << 24 could run into the sign
    // bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

inline void LePut16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void LePut32(std::uint8_t* p, std::uint32_t v)
{
    // Byte i takes the bits from 8 * i up, so 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline double LeGetDouble(const std::uint8_t* p)
{
    std::uint64_t bits = 0;
    // Starting at the top byte leaves p[0] lowest, whatever the host's byte order.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    return std::bit_cast<double>(bits);
}

inline void LePutDouble(std::uint8_t* p, double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}
