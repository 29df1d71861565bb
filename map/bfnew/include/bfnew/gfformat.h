// The bytes of a geographic file set: the main file (banner, header record, heap of data blocks)
// and the record file (banner, blank header, one fixed record per feature).
//
// Every number is little-endian and goes through the Le* codecs below; nothing is read or written
// by copying a struct. Decoders take the exact record size and never read past it; whatever a
// decoded record claims (counts, lengths, offsets) is checked by the caller against the file
// before it is used.
#pragma once

#include "geometry/types.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Little-endian codecs over byte spans; the caller guarantees offset + size <= span size.
inline std::uint16_t LeU16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::int16_t LeI16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int16_t>(LeU16(b, at));
}
inline std::uint32_t LeU32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::int32_t LeI32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int32_t>(LeU32(b, at));
}
inline float LeF32(std::span<const std::uint8_t> b, std::size_t at)
{
    const std::uint32_t bits = LeU32(b, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void LePutU16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void LePutU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void LePutI32(std::span<std::uint8_t> b, std::size_t at, std::int32_t v)
{
    LePutU32(b, at, static_cast<std::uint32_t>(v));
}
inline void LePutF32(std::span<std::uint8_t> b, std::size_t at, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    LePutU32(b, at, bits);
}
inline MapRect LeRect(std::span<const std::uint8_t> b, std::size_t at)
{
    return {LeI32(b, at), LeI32(b, at + 4), LeI32(b, at + 8), LeI32(b, at + 12)};
}
inline void LePutRect(std::span<std::uint8_t> b, std::size_t at, const MapRect& r)
{
    LePutI32(b, at, r.xmin);
    LePutI32(b, at + 4, r.ymin);
    LePutI32(b, at + 8, r.xmax);
    LePutI32(b, at + 12, r.ymax);
}
inline MapPoint LePoint(std::span<const std::uint8_t> b, std::size_t at)
{
    return {LeI32(b, at), LeI32(b, at + 4)};
}
inline void LePutPoint(std::span<std::uint8_t> b, std::size_t at, MapPoint p)
{
    LePutI32(b, at, p.x);
    LePutI32(b, at + 4, p.y);
}

inline constexpr std::size_t kGeoBannerSize = 116;
inline constexpr std::size_t kGeoBannerTextSize = 114;
inline constexpr std::size_t kGeoHeaderOffset = 116;
inline constexpr std::size_t kGeoHeaderSize = 140;
inline constexpr std::size_t kGeoHeadSize = 256;
inline constexpr std::size_t kGeoKindOffset = 114;
inline constexpr std::uint16_t kGeoVersion = 100;
inline constexpr std::uint16_t kGeoRecordSize = 73;
inline constexpr std::uint16_t kGeoDirEntrySize = 27;
inline constexpr int kGeoMaxSubLayers = 256;
inline constexpr int kGeoHeaderSlots = 10;
inline constexpr std::size_t kGeoDirBlockSize = kGeoDirEntrySize * kGeoMaxSubLayers;
inline constexpr std::size_t kSubLayerNameMax = 16;
inline constexpr std::size_t kSubLayerStoredNameMax = 15;

/// The kind word at offset 114 of both data files.
enum class GeoKindWord : std::uint16_t
{
    MainClean = 4657,
    Record = 4658,
    MainClassed = 4659,
    RecordAlt = 4660,
    MainStale = 4665,
    Changed = 62001,
    ChangedStale = 62009,
};
/// Set in the main kind word while the name and spatial indexes are not current.
inline constexpr std::uint16_t kGeoKindStaleBit = 8;

/// The header slots with a meaning of their own.
enum class GeoSlot : int
{
    Directory = 0,
    CoordSys = 1,
    Description = 2,
    Presence = 4,
    Creator = 5,
};

/// Header flag bits.
inline constexpr std::uint16_t kGeoClassMask = 0x07;
inline constexpr std::uint16_t kGeoDirFullSize = 0x08;

struct HeapRef
{
    std::uint32_t offset = 0;
    std::uint16_t length = 0;
    constexpr bool operator==(const HeapRef&) const = default;
};
inline constexpr std::size_t kHeapRefSize = 6;
inline constexpr std::uint16_t kHeapRefFailed = 0xFFFF; // a coordinate write that failed

/// Local broken-down time: seconds, minutes, hours, day, month (0-11), years since 1900, weekday,
/// day of the year, daylight-saving flag.
using GeoDateStamp = std::array<std::int16_t, 9>;

struct GeoHeaderRecord
{
    std::uint16_t version1 = kGeoVersion;
    std::uint16_t version2 = kGeoVersion;
    std::uint16_t recordSize = kGeoRecordSize;
    std::uint16_t dirEntrySize = kGeoDirEntrySize;
    GeoDateStamp created{};
    GeoDateStamp written{};
    std::int16_t subLayerCount = 0;
    MapRect extent = kEmptyRect;
    std::uint32_t recordCount = 0;
    std::uint32_t deletedCount = 0;
    std::uint32_t heapEnd = kGeoHeadSize;
    std::uint32_t abandoned = 0;
    std::uint16_t flags = 0;
    std::array<HeapRef, kGeoHeaderSlots> slots{};
};

enum class LayerType : std::uint8_t
{
    Region = 0,
    Line = 1,
    Point = 2,
    Dpoint = 3, // a point table shown as points (a layer type only; no sub-layer has it)
    Notype = 4, // a plain table (a layer type only)
};

struct SubLayerEntry
{
    std::string name; // empty: a free entry
    std::uint8_t type = 0;
    std::int32_t records = 0;
    std::int32_t deleted = 0;
};
using SubLayerDirectory = std::array<SubLayerEntry, kGeoMaxSubLayers>;

/// The banner record with its kind word.
std::array<std::uint8_t, kGeoBannerSize> GeoEncodeBanner(GeoKindWord kind);

std::array<std::uint8_t, kGeoHeaderSize> GeoEncodeHeader(const GeoHeaderRecord& header);
GeoHeaderRecord GeoDecodeHeader(std::span<const std::uint8_t, kGeoHeaderSize> bytes);

/// A new header: both stamps now, everything else as in a new file.
GeoHeaderRecord GeoNewHeader();
GeoDateStamp GeoStampNow();
/// Seconds since 1970 of a stamp read as local time; -1 when it names no time.
std::int64_t GeoStampTime(const GeoDateStamp& stamp);

/// The stored directory of the first `count` entries: type digits put in front of every entry up
/// to the first free one, names cut to 15 characters there.
std::vector<std::uint8_t> GeoEncodeDirectory(const SubLayerDirectory& dir, int count);
/// Reads `count` entries from a stored directory (entries past the block's end read as free) and
/// gives duplicate names new names.
void GeoDecodeDirectory(std::span<const std::uint8_t> bytes, int count, SubLayerDirectory& dir);
/// Renames entries whose names occur more than once: a letter for the type, then the old name cut
/// to 14 characters, then, while the name is still taken, a number that makes it unique. The
/// letter alone would leave two sub-layers of one type and name equal ("LN" twice), and the layer
/// of a name already taken cannot be made, so such a file would not open.
void GeoMakeNamesUnique(SubLayerDirectory& dir, int count);

/// The record-buffer class of an info block of n bytes.
inline std::uint16_t GeoInfoClass(std::size_t n)
{
    return n <= 385 ? 0 : static_cast<std::uint16_t>((n - 385) / 128);
}
