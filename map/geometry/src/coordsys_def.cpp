// Codecs of the coordinate-system and datum records, and the parameter slots of each key.
#include "geometry/coordsys_def.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Turns coordinate-system and datum records into byte blocks of fixed size and back, and strings
// them together behind a short header to form a dictionary file. Encoders and decoders share the
// offsets below, so moving one changes both at once and makes existing files read wrongly. Numbers
// are stored low byte first whatever the host's byte order, and text is cut to its field and
// padded with zeros. Apart from that, slot tables tell where each projection key keeps its named
// parameters, which the projection set-up looks up by name.
constexpr std::size_t kNameOffset = 0, kNameWidth = 10;
constexpr std::size_t kDatumOffset = 10, kDatumWidth = 10;
constexpr std::size_t kKeyOffset = 20, kKeyWidth = 10;
constexpr std::size_t kUnitOffset = 30, kUnitWidth = 8;
// A single byte; byte 39 after it belongs to no field and the parameters start at 40.
constexpr std::size_t kClassOffset = 38;
constexpr std::size_t kUnitLengthOffset = 120;
constexpr std::size_t kDerivedScaleOffset = 128;
constexpr std::size_t kDescriptionOffset = 136;
// The description takes whatever is left, so a change of the record size changes this field alone.
constexpr std::size_t kDescriptionWidth = kCoordSysDefSize - kDescriptionOffset;
constexpr std::size_t kDatumNameWidth = 16, kDatumAxisOffset = 16, kDatumFlatteningOffset = 24;

/// The byte offset of parameters 2 to 11.
constexpr std::size_t ParamOffset(int param)
{
    // Parameters 4 to 11 fill bytes 40 to 103 in order, 3 follows at 104 and the unit factor at
    // 112, right before the unit length. Parameter 9, for example, lies at 40 + 5 * 8 = 80.
    if (param == kParamUnitFactor)
        return 112;
    if (param == 3)
        return 104;
    return 40 + static_cast<std::size_t>(param - 4) * 8;
}

// At least one closing zero is kept, so a field of 10 bytes holds 9 characters and longer text
// loses its end. The width must be at least 1, or the subtraction wraps.
void PutText(std::uint8_t* at, std::size_t width, std::string_view text)
{
    const std::size_t n = std::min(text.size(), width - 1);
    std::memcpy(at, text.data(), n);
    std::memset(at + n, 0, width - n);
}

// The last byte is never read as text, which matches the limit in PutText and ends the scan even
// in a field without a zero.
std::string GetText(const std::uint8_t* at, std::size_t width)
{
    std::size_t n = 0;
    while (n < width - 1 && at[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(at), n);
}

// Low byte first: 0x1234 is stored as 34 12.
void PutU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetU16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// Stores the bit pattern itself, so a value comes back exactly, negative zero and NaN included.
void PutDouble(std::uint8_t* at, double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        at[i] = static_cast<std::uint8_t>(bits & 0xFF);
}

double GetDouble(const std::uint8_t* at)
{
    std::uint64_t bits = 0;
    // Starts from the last byte, the highest one, so that each shift moves earlier bytes up to
    // their place.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | at[i];
    return std::bit_cast<double>(bits);
}

// Slots chosen so that each key's comparison mask covers exactly the parameters it uses.
constexpr ParamSlot kConicSlots[] = {{"lat1", 4}, {"lat2", 5}, {"lon0", 8},
                                     {"lat0", 9}, {"x0", 10},  {"y0", 11}};
// Here lon0 sits in slot 4, while the conic keys keep it in slot 8. A slot number therefore means
// nothing without its key.
constexpr ParamSlot kTransverseSlots[] = {{"k0", 3}, {"lon0", 4}, {"lat0", 9}, {"x0", 10}, {"y0", 11}};
constexpr ParamSlot kObliqueCentreUvSlots[] = {{"k0", 3}, {"azimuth", 4}, {"lonc", 5}, {"latc", 6}};
constexpr ParamSlot kObliqueCentreXySlots[] = {{"k0", 3},   {"azimuth", 4}, {"lonc", 5},
                                               {"latc", 6}, {"x0", 10},     {"y0", 11}};
// Slots 4 to 7 hold the two points in turn, latitude before longitude, and lat0 stays in slot 9.
constexpr ParamSlot kObliqueTwoPointUvSlots[] = {{"k0", 3},   {"lat1", 4}, {"lon1", 5},
                                                 {"lat2", 6}, {"lon2", 7}, {"lat0", 9}};
constexpr ParamSlot kObliqueTwoPointXySlots[] = {{"k0", 3},   {"lat1", 4}, {"lon1", 5}, {"lat2", 6},
                                                 {"lon2", 7}, {"lat0", 9}, {"x0", 10},  {"y0", 11}};
constexpr ParamSlot kWorldSlots[] = {{"lon0", 8}};
// One scale factor takes the place of the two parallels of the conic table.
constexpr ParamSlot kTangentSlots[] = {{"k0", 3}, {"lon0", 8}, {"lat0", 9}, {"x0", 10}, {"y0", 11}};
constexpr ParamSlot kAzimuthalSlots[] = {{"lon0", 8}, {"lat0", 9}, {"x0", 10}, {"y0", 11}};

} // namespace

// The position in kProjectionKeys becomes the enum value, so that table and ProjKeyIndex must keep
// the same order. The match is exact, including case.
std::optional<ProjKeyIndex> ProjKeyFind(std::string_view key)
{
    for (std::size_t i = 0; i < kProjectionKeys.size(); ++i)
        if (kProjectionKeys[i] == key)
            return static_cast<ProjKeyIndex>(i);
    return std::nullopt;
}

// The spans refer to the constant tables above and stay valid for the whole run.
std::span<const ParamSlot> ProjKeyParams(ProjKeyIndex key)
{
    switch (key) {
    case ProjKeyIndex::LM:
    case ProjKeyIndex::AE:
        return kConicSlots;
    case ProjKeyIndex::TM:
        return kTransverseSlots;
    case ProjKeyIndex::HOM1UV:
        return kObliqueCentreUvSlots;
    case ProjKeyIndex::HOM1XY:
        return kObliqueCentreXySlots;
    case ProjKeyIndex::HOM2UV:
        return kObliqueTwoPointUvSlots;
    case ProjKeyIndex::HOM2XY:
        return kObliqueTwoPointXySlots;
    case ProjKeyIndex::MILLER:
    case ProjKeyIndex::MERC:
    case ProjKeyIndex::ROBIN:
        return kWorldSlots;
    case ProjKeyIndex::LMTAN:
        return kTangentSlots;
    case ProjKeyIndex::AZMED:
        return kAzimuthalSlots;
    case ProjKeyIndex::LL:
    case ProjKeyIndex::UNIT:
        break;
    }
    // LL and UNIT have no named parameters, so each look-up for them finds nothing.
    return {};
}

// Null means that the key does not use the name; the projection set-up then takes its default.
std::optional<int> ProjKeyParamSlot(ProjKeyIndex key, std::string_view name)
{
    for (const ParamSlot& p : ProjKeyParams(key))
        if (p.name == name)
            return p.slot;
    return std::nullopt;
}

std::array<std::uint8_t, kCoordSysDefSize> CoordSysEncode(const CoordSysDef& def)
{
    // Cleared first, so bytes that no field covers are zero and equal records give equal bytes.
    std::array<std::uint8_t, kCoordSysDefSize> out{};
    PutText(&out[kNameOffset], kNameWidth, def.name);
    PutText(&out[kDatumOffset], kDatumWidth, def.datum);
    PutText(&out[kKeyOffset], kKeyWidth, def.key);
    PutText(&out[kUnitOffset], kUnitWidth, def.unit);
    out[kClassOffset] = def.classFlag;
    // Entries below the unit factor have no place among the stored numbers, and ParamOffset is not
    // meant for them.
    for (int p = kParamUnitFactor; p < kCoordSysParamCount; ++p)
        PutDouble(&out[ParamOffset(p)], def.param[static_cast<std::size_t>(p)]);
    PutDouble(&out[kUnitLengthOffset], def.unitLength);
    PutDouble(&out[kDerivedScaleOffset], def.derivedScale);
    PutText(&out[kDescriptionOffset], kDescriptionWidth, def.description);
    return out;
}

std::optional<CoordSysDef> CoordSysDecode(std::span<const std::uint8_t> bytes)
{
    // Size is the only thing checked; surplus bytes are ignored and the values are taken as they
    // come. A bad unit length shows up later, when a projected system is set up.
    if (bytes.size() < kCoordSysDefSize)
        return std::nullopt;
    CoordSysDef def;
    def.name = GetText(&bytes[kNameOffset], kNameWidth);
    def.datum = GetText(&bytes[kDatumOffset], kDatumWidth);
    def.key = GetText(&bytes[kKeyOffset], kKeyWidth);
    def.unit = GetText(&bytes[kUnitOffset], kUnitWidth);
    def.classFlag = bytes[kClassOffset];
    for (int p = kParamUnitFactor; p < kCoordSysParamCount; ++p)
        def.param[static_cast<std::size_t>(p)] = GetDouble(&bytes[ParamOffset(p)]);
    def.unitLength = GetDouble(&bytes[kUnitLengthOffset]);
    def.derivedScale = GetDouble(&bytes[kDerivedScaleOffset]);
    def.description = GetText(&bytes[kDescriptionOffset], kDescriptionWidth);
    return def;
}

std::array<std::uint8_t, kDatumDefSize> DatumEncode(const DatumDef& datum)
{
    std::array<std::uint8_t, kDatumDefSize> out{};
    PutText(&out[0], kDatumNameWidth, datum.name);
    PutDouble(&out[kDatumAxisOffset], datum.semiMajor);
    PutDouble(&out[kDatumFlatteningOffset], datum.inverseFlattening);
    return out;
}

std::optional<DatumDef> DatumDecode(std::span<const std::uint8_t> bytes)
{
    // This check covers all the fixed offsets read below, which is why they need no tests of their
    // own.
    if (bytes.size() < kDatumDefSize)
        return std::nullopt;
    return DatumDef{GetText(&bytes[0], kDatumNameWidth), GetDouble(&bytes[kDatumAxisOffset]),
                    GetDouble(&bytes[kDatumFlatteningOffset])};
}

namespace {

template <typename Record, typename Encode>
std::vector<std::uint8_t> FileEncode(std::span<const Record> records, std::uint16_t magic, Encode encode)
{
    // No record count is written; the reader works it out from the file's length. That is why
    // nothing may be appended after the last record.
    std::vector<std::uint8_t> out(kDictionaryHeaderSize);
    PutU16(&out[0], kDictionaryVersion);
    PutU16(&out[2], magic);
    for (const Record& r : records) {
        const auto bytes = encode(r);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

template <typename Record, typename Decode>
std::optional<std::vector<Record>> FileDecode(std::span<const std::uint8_t> bytes, std::uint16_t magic,
                                              std::size_t size, Decode decode)
{
    // The length test must come first: it guards both header reads and keeps the subtraction from
    // wrapping. A body that is not a whole number of records is refused, so a file cut in
    // mid-record gives nothing at all, while a bare header gives an empty list.
    if (bytes.size() < kDictionaryHeaderSize || GetU16(&bytes[0]) != kDictionaryVersion ||
        GetU16(&bytes[2]) != magic || (bytes.size() - kDictionaryHeaderSize) % size != 0)
        return std::nullopt;
    std::vector<Record> records;
    // Each piece is exactly one record long, and a short piece is all that the decoders refuse, so
    // the result can be used unchecked. This holds only while the size passed in is the one the
    // decoder expects.
    for (std::size_t at = kDictionaryHeaderSize; at < bytes.size(); at += size)
        records.push_back(*decode(bytes.subspan(at, size)));
    return records;
}

} // namespace

std::vector<std::uint8_t> CoordSysFileEncode(std::span<const CoordSysDef> defs)
{
    return FileEncode(defs, kCoordSysMagic, CoordSysEncode);
}

std::vector<std::uint8_t> DatumsFileEncode(std::span<const DatumDef> datums)
{
    return FileEncode(datums, kDatumsMagic, DatumEncode);
}

std::optional<std::vector<CoordSysDef>> CoordSysFileDecode(std::span<const std::uint8_t> bytes)
{
    // The record type is named because it appears only in the result and cannot be deduced. The
    // magic number keeps a datum file from being read as coordinate systems, even if its length
    // happens to fit.
    return FileDecode<CoordSysDef>(bytes, kCoordSysMagic, kCoordSysDefSize, CoordSysDecode);
}

std::optional<std::vector<DatumDef>> DatumsFileDecode(std::span<const std::uint8_t> bytes)
{
    return FileDecode<DatumDef>(bytes, kDatumsMagic, kDatumDefSize, DatumDecode);
}
