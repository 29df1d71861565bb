// Layer references of scripts: 32-bit values that name a session layer list, or one item of it,
// or one of four walks over the layer store; and the conversions between script layer lists,
// arrays of layer handles and dialog lists of layers.
//
// Invariants: a reference resolves only to layers that exist when it is resolved; the list part
// of a reference is checked against the session's lists (1 to 8, 0 reading list 0) and its item
// part against the list's count before anything is read.
#pragma once

#include "cmd/session.h"
#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>
#include <span>

struct MapDatabase;

/// A layer reference: top byte the list (0 to 8), bits 0 to 11 the item (1-based, 0 the whole
/// list). Bits 12 to 23 must be 0.
struct LayerRef
{
    std::uint32_t value = 0;

    constexpr int List() const { return static_cast<int>(value >> 24); }
    constexpr int Item() const { return static_cast<int>(value & 0xFFF); }
    constexpr std::uint32_t Middle() const { return value & 0x00FFF000; }
    static constexpr LayerRef Of(int list, int item)
    {
        return {(static_cast<std::uint32_t>(list) << 24) | (static_cast<std::uint32_t>(item) & 0xFFF)};
    }
};

/// The four references that walk the layer store instead of naming a list: top byte 0x41, 0x42
/// or 0x45 every layer (LayerMask 2047), 0x43 every visible layer (LayerMask 543).
inline constexpr LayerRef kRefAllLayers1{0x41000000};
inline constexpr LayerRef kRefAllLayers2{0x42000000};
inline constexpr LayerRef kRefVisibleLayers{0x43000000};
inline constexpr LayerRef kRefAllLayers5{0x45000000};

/// Checks of ScmdLayerRefResolve.
namespace LayerRefCheck {
inline constexpr std::uint32_t kExactlyOne = 0x1000;
inline constexpr std::uint32_t kRegion = 0x20000;
inline constexpr std::uint32_t kLine = 0x40000;
inline constexpr std::uint32_t kPoint = 0x80000;
inline constexpr std::uint32_t kDpoint = 0x100000;
inline constexpr std::uint32_t kNotype = 0x200000;
inline constexpr std::uint32_t kTypes = 0x3E0000;
inline constexpr std::uint32_t kAsIs = 0x800000; // copy the list without any test
} // namespace LayerRefCheck

/// The list a reference names (the walk for the four special values) into `out`. 0, or -1
/// without a session or for a list part outside 0 to 8 (or non-zero middle bits).
int ScmdListLoad(LayerRef reference, ScriptLayerList& out);

/// Writes a list into the session list the reference's top byte names (1 to 8). 0, or -1 without
/// a session or for another list number.
int ScmdListStore(const ScriptLayerList& list, LayerRef reference);

/// Resolves a reference with checks (LayerRefCheck): loads the list, narrows it to the item,
/// tests the layer types unless kAsIs, and with kExactlyOne requires one layer. 0 (the list in
/// `out` when given), or -1.
int ScmdLayerRefResolve(LayerRef reference, std::uint32_t checks, ScriptLayerList* out);

/// A dialog list of the layers of a host array of handles: every handle must name a valid layer
/// that matches the mask. 0 on failure: error 49553 for more than kScriptListMax handles, error
/// 49676 with the offending handle otherwise.
DlgListHandle ScmdLayerListFromArray(std::span<const std::int32_t> handles, std::uint16_t mask);

/// 1 when the layer is valid and matches the mask group by group (types, visibility, link,
/// writability; a group the mask does not name passes), else 0.
int ScmdLayerMatches(LayerId layer, std::uint16_t mask);

/// Stores the layers of a dialog list (only its selected rows with mode 2 and flag 0) into `out`
/// in row order, and frees the list. The number stored, or -1 when they do not fit.
int ScmdListLayers(DlgListHandle list, std::span<std::int32_t> out, int mode, int flag);

/// Refills the session layer list with the layers, one row each. The list, or 0 on failure.
DlgListHandle ScmdFillLayerList(const ScriptLayerList& list);

/// The number of records carrying the flag mask over the list's layers.
std::int32_t ScmdCountFlagged(const ScriptLayerList& list, std::uint16_t mask);
