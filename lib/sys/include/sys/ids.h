// The ids by which every layer above the system services names layers, fields and records.
//
// They are distinct types so that a layer id is never passed where a record number or a field is
// meant. Each holds the number that files, scripts and events carry; a negative value (or, for a
// field, anything outside 0 to 0xFFFF) names nothing.
#pragma once

#include <compare>
#include <cstdint>

/// A layer of the map database: 0 to 251 are layers, 252 to 255 the templates of the four layer
/// types; -1 is none.
struct LayerId
{
    std::int16_t value = -1;
    constexpr bool Valid() const { return value >= 0; }
    constexpr bool operator==(const LayerId&) const = default;
};

/// A field of the map database: the file's handle in the high byte and the column in the low byte;
/// a value below 54 (high byte 0) is a generic record property of whatever layer is current; -1
/// (and anything of 0x10000 or more) is no field. An index id uses the same packing with the index
/// slot in the low byte.
struct FieldId
{
    std::int32_t value = -1;
    constexpr bool Valid() const { return value >= 0 && value < 0x10000; }
    constexpr int FileId() const { return (value >> 8) & 0xFF; }
    constexpr int Column() const { return value & 0xFF; }
    static constexpr FieldId Of(int fileId, int column) { return {(fileId << 8) | (column & 0xFF)}; }
    constexpr bool operator==(const FieldId&) const = default;
};

/// A record within its file, counted from 0; negative is none.
struct RecordNumber
{
    std::int32_t value = -1;
    constexpr bool Valid() const { return value >= 0; }
    constexpr bool operator==(const RecordNumber&) const = default;
    constexpr auto operator<=>(const RecordNumber&) const = default;
};

/// A record of a layer: the record number's low 23 bits and, above them, the number of the layer
/// store's prefix entry that holds the layer and the record number's high bits. Negative is no
/// record.
struct FeatureHandle
{
    std::int32_t value = -1;
    constexpr bool Valid() const { return value >= 0; }
    constexpr bool operator==(const FeatureHandle&) const = default;
};
