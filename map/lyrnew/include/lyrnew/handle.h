// Feature handles: one signed 32-bit number that names one record of one layer.
//
// Bits 0 to 22 hold the low bits of the record number, bits 23 to 30 the number of an entry of the
// store's prefix table, and bit 31 set means no record. An entry numbered like a present layer is
// that layer's own entry (high bits 0); the high bits 23 to 30 of larger record numbers are kept in
// overflow entries chained behind it, which take their numbers from the free layer ids, so layers
// and overflow entries never share a number. While record numbers stay below 2^23 a handle is
// simply layer << 23 | record.
#pragma once

#include "sys/ids.h"

#include <cstdint>

struct MapDatabase;

inline constexpr FeatureHandle kNoFeature{-1};

inline constexpr int kHandleEntryShift = 23;
inline constexpr std::int32_t kHandleRecordMask = 0x007FFFFF;
inline constexpr std::int32_t kHandleHighMask = 0x7F800000;
inline constexpr std::uint8_t kPrefixChainEnd = 255;

/// One entry of the prefix table.
struct HandlePrefix
{
    std::uint8_t layer = 0;
    std::uint8_t next = kPrefixChainEnd;
    std::int32_t high = 0; // bits 23 to 30 in place
};

/// Packs a layer and a record. A negative record comes back unchanged; -1 for a negative layer and
/// when a new overflow entry is needed and no id is free (error 37275).
FeatureHandle LyrPackHandle(MapDatabase& db, LayerId layer, RecordNumber record);

/// The layer of a handle; -1 for a negative handle.
LayerId LyrHandleLayer(MapDatabase& db, FeatureHandle handle);

/// The record number of a handle; -1 for a negative handle.
RecordNumber LyrHandleRecord(MapDatabase& db, FeatureHandle handle);
