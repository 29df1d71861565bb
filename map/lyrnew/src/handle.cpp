// Packing and unpacking feature handles through the prefix table.
#include "lyrint.h"

using namespace lyr;

namespace {

// Fits a wide record number into a handle by keeping its low bits there and its high bits in a
// prefix table entry, whose number fills the handle's entry byte. A layer's own entry serves
// records without high bits; each further high value gets an overflow entry, chained from the
// layer's own. Unpacking reads the layer and high bits back from the entry, so a handle depends on
// its entry staying in place.
int EntryOf(FeatureHandle handle)
{
    return (handle.value >> kHandleEntryShift) & 0xFF;
}

FeatureHandle Pack(int entry, std::int32_t record)
{
    return FeatureHandle{static_cast<std::int32_t>((static_cast<std::uint32_t>(entry) << kHandleEntryShift) |
                                                   static_cast<std::uint32_t>(record & kHandleRecordMask))};
}

} // namespace

FeatureHandle LyrPackHandle(MapDatabase& db, LayerId layer, RecordNumber recordNumber)
{
    const std::int32_t record = recordNumber.value;
    LayerStore* store = LyrStore(db);
    if (layer.value < 0 || layer.value >= kLayerSlots || !store)
        return kNoFeature;
    // A negative record number passes through unchanged and takes no entry.
    if (record < 0)
        return FeatureHandle{record};
    const std::int32_t high = record & kHandleHighMask;
    if (high == 0)
        return Pack(layer.value, record);

    int last = layer.value;
    for (int guard = 0; guard < kLayerSlots; ++guard) {
        const HandlePrefix& prefix = store->prefixes[last];
        if (last != layer.value && prefix.high == high)
            return Pack(last, record);
        if (prefix.next == kPrefixChainEnd)
            break;
        last = prefix.next;
    }
    // Overflow entries are drawn from the same ids as layers, so each one leaves room for one
    // layer fewer.
    const LayerId entry = LyrFreeId(db);
    if (entry.value < 0)
        return kNoFeature;
    store->prefixes[entry.value] =
        HandlePrefix{static_cast<std::uint8_t>(layer.value), kPrefixChainEnd, high};
    store->prefixes[last].next = static_cast<std::uint8_t>(entry.value);
    return Pack(entry.value, record);
}

LayerId LyrHandleLayer(MapDatabase& db, FeatureHandle handle)
{
    const LayerStore* store = LyrStore(db);
    if (!handle.Valid() || !store)
        return kNoLayer;
    return LayerId{store->prefixes[EntryOf(handle)].layer};
}

RecordNumber LyrHandleRecord(MapDatabase& db, FeatureHandle handle)
{
    const LayerStore* store = LyrStore(db);
    if (!handle.Valid() || !store)
        return RecordNumber{};
    return RecordNumber{(handle.value & kHandleRecordMask) | store->prefixes[EntryOf(handle)].high};
}
