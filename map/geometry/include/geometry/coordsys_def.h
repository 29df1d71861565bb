// The coordinate-system definition record and the datum record, with their file codecs.
//
// A CoordSysDef is 248 bytes on file, little-endian: texts of 10 bytes (8 for the unit) that always
// end in a NUL, twelve numbered parameters (0 the datum name, 1 the unit text, 2 the unit factor,
// 3 to 11 doubles whose meaning depends on the projection key), the unit length, the derived
// scale and, in the kit's own area from byte 136, a description text. The dictionary COORDSYS is
// a 4-byte header (16-bit 1 and 0x800D) and such records; DATUMS is a 4-byte header (16-bit 1 and
// 0x800E) and 32-byte datum records. Decoders check every length and refuse short input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kCoordSysDefSize = 248;
inline constexpr std::size_t kDatumDefSize = 32;
inline constexpr std::size_t kDictionaryHeaderSize = 4;
inline constexpr std::uint16_t kDictionaryVersion = 1;
inline constexpr std::uint16_t kCoordSysMagic = 0x800D;
inline constexpr std::uint16_t kDatumsMagic = 0x800E;
inline constexpr int kCoordSysParamCount = 12;
inline constexpr std::size_t kCoordSysNameMax = 9; // bytes before the NUL
inline constexpr std::size_t kCoordSysUnitMax = 7;
inline constexpr std::size_t kCoordSysDescriptionMax = 111;
inline constexpr std::size_t kDatumNameMax = 15;

/// The parameter numbers that have a fixed meaning for every key.
enum CoordSysParam : int
{
    kParamDatum = 0,
    kParamUnitText = 1,
    kParamUnitFactor = 2,
};

/// The projection keys in the kit's order; the order indexes the comparison masks.
inline constexpr std::array<std::string_view, 14> kProjectionKeys{
    "LM", "TM",     "AE",   "HOM1UV", "HOM1XY", "HOM2UV", "HOM2XY",
    "LL", "MILLER", "MERC", "ROBIN",  "UNIT",   "LMTAN",  "AZMED"};

enum class ProjKeyIndex : int
{
    LM,
    TM,
    AE,
    HOM1UV,
    HOM1XY,
    HOM2UV,
    HOM2XY,
    LL,
    MILLER,
    MERC,
    ROBIN,
    UNIT,
    LMTAN,
    AZMED
};

/// The parameters compared by CrdSameSystem, bit i for parameter i, by key index.
inline constexpr std::array<std::uint16_t, 14> kCompareMasks{0x0F37, 0x0E1F, 0x0F37, 0x007F, 0x0C7F,
                                                             0x02FF, 0x0EFF, 0x0001, 0x0107, 0x0107,
                                                             0x0107, 0x0004, 0x0F0F, 0x0F07};

struct CoordSysDef
{
    std::string name;
    std::string datum;
    std::string key;
    std::string unit;
    std::uint8_t classFlag = 0;
    std::array<double, kCoordSysParamCount> param{}; // 0 and 1 are the datum and unit texts
    double unitLength = 1.0;                         // metres, or feet when the unit is not metric
    double derivedScale = 0.0;
    std::string description;

    bool operator==(const CoordSysDef&) const = default;
};

struct DatumDef
{
    std::string name;
    double semiMajor = 0.0;         // metres
    double inverseFlattening = 0.0; // 0 for a sphere

    bool operator==(const DatumDef&) const = default;
};

/// The index of a key among kProjectionKeys; nullopt for any other text.
std::optional<ProjKeyIndex> ProjKeyFind(std::string_view key);

/// A named parameter of the dictionary's text source and the slot it fills for its key.
struct ParamSlot
{
    std::string_view name;
    int slot;
};

/// The named parameters that a key uses (empty for LL and UNIT).
std::span<const ParamSlot> ProjKeyParams(ProjKeyIndex key);

/// The slot of a named parameter for a key; nullopt when the key has no such parameter.
std::optional<int> ProjKeyParamSlot(ProjKeyIndex key, std::string_view name);

std::array<std::uint8_t, kCoordSysDefSize> CoordSysEncode(const CoordSysDef& def);
std::optional<CoordSysDef> CoordSysDecode(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, kDatumDefSize> DatumEncode(const DatumDef& datum);
std::optional<DatumDef> DatumDecode(std::span<const std::uint8_t> bytes);

/// A whole dictionary file: header and records.
std::vector<std::uint8_t> CoordSysFileEncode(std::span<const CoordSysDef> defs);
std::vector<std::uint8_t> DatumsFileEncode(std::span<const DatumDef> datums);
/// nullopt when the header is wrong or a record is cut short.
std::optional<std::vector<CoordSysDef>> CoordSysFileDecode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<DatumDef>> DatumsFileDecode(std::span<const std::uint8_t> bytes);
