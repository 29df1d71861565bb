// The layout of the ZIP-code centroid file ZIPCENT.DAT, shared by its reader and by the build
// program that writes it.
//
// A 1024-byte header (the page count P as an unsigned 16-bit number, two bytes not used, then the
// first ZIP code of each page as a signed 32-bit number, ascending), followed by P pages of 2048
// bytes, each 256 entries of 8 bytes sorted by ZIP code. All numbers are little-endian. An entry
// is two 32-bit words: the ZIP code in bits 0-19 of the first, X (the longitude plus 180 degrees
// in ten-thousandths of a degree, 21 bits) in bits 20-31 of the first (its low 12 bits) and 20-28
// of the second (its high 9 bits), and Y (the latitude in ten-thousandths of a degree, 20 bits
// without a sign) in bits 0-19 of the second. The format therefore holds northern latitudes up to
// 104.8575 degrees and longitudes from -180 to 29.7151 degrees only. Unused entries of the last
// page carry a ZIP field above every code (kZipUnusedCode), so that every page is sorted whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zipfile {

inline constexpr std::size_t kHeaderSize = 1024;
inline constexpr std::size_t kPageSize = 2048;
inline constexpr std::size_t kEntrySize = 8;
inline constexpr int kEntriesPerPage = 256;
/// The header holds the first codes of at most this many pages.
inline constexpr int kMaxPages = 255;
inline constexpr std::uint32_t kZipUnusedCode = 0xFFFFF;
inline constexpr std::int32_t kMaxZip = 99999;
inline constexpr std::uint32_t kMaxX = (1u << 21) - 1;
inline constexpr std::uint32_t kMaxY = (1u << 20) - 1;

struct Entry
{
    std::uint32_t zip = kZipUnusedCode;
    std::uint32_t x = 0; // longitude + 180, ten-thousandths of a degree
    std::uint32_t y = 0; // latitude, ten-thousandths of a degree
};

inline std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void WriteU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline std::uint32_t EntryZip(const std::uint8_t* p)
{
    return ReadU32(p) & 0xFFFFF;
}

inline Entry DecodeEntry(const std::uint8_t* p)
{
    const std::uint32_t d0 = ReadU32(p);
    const std::uint32_t d1 = ReadU32(p + 4);
    return {d0 & 0xFFFFF, (d0 >> 20) | ((d1 >> 20) & 0x1FF) << 12, d1 & 0xFFFFF};
}

inline void EncodeEntry(std::uint8_t* p, const Entry& e)
{
    WriteU32(p, (e.zip & 0xFFFFF) | (e.x & 0xFFF) << 20);
    WriteU32(p + 4, (e.y & 0xFFFFF) | ((e.x >> 12) & 0x1FF) << 20);
}

/// Longitude and latitude in millionths of a degree.
inline std::int32_t Longitude(const Entry& e)
{
    return static_cast<std::int32_t>(e.x) * 100 - 180000000;
}
inline std::int32_t Latitude(const Entry& e)
{
    return static_cast<std::int32_t>(e.y) * 100;
}

} // namespace zipfile
