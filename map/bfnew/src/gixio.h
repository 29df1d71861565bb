// Node and header access inside an index file held in memory (shared by the tree walks and the
// geosort). Offsets are checked here: a node must lie wholly behind the root table and inside the
// file.
#pragma once

#include "bfnew/gixtree.h"

namespace gix {

/// Offset of the root table and the auxiliary-block word.
inline std::size_t RootOffset(int layer)
{
    return kGixHeaderSize + 4 * static_cast<std::size_t>(layer);
}
inline std::size_t AuxWordOffset(const GixSlot& s)
{
    return RootOffset(s.layers);
}
inline std::size_t FirstNodeOffset(const GixSlot& s)
{
    return AuxWordOffset(s) + 4;
}

/// The slot when it is in range and open; null otherwise.
GixSlot* OpenSlot(GixContext& gix, int slot);

/// True when a node lies at offset.
bool NodeOffsetValid(const GixSlot& s, std::int64_t offset);
/// Reads the node at a valid offset; false (error 602 recorded) when the offset is not valid.
bool ReadNode(const GixSlot& s, std::int64_t offset, GixNode& node);
void WriteNode(GixSlot& s, std::int64_t offset, const GixNode& node);
/// Appends a node; its offset.
std::int32_t AppendNode(GixSlot& s, const GixNode& node);
/// The root of a layer (0 = empty), kGixBadLayer outside the layers, -2 when damaged.
std::int32_t ReadRoot(GixSlot& s, int layer);
void WriteRoot(GixSlot& s, int layer, std::int32_t offset);
/// The number of nodes the file can hold: the bound of every walk.
std::size_t NodeCapacity(const GixSlot& s);
/// How far the searches of a slot's trees reach: the greatest number of pending nodes a search of
/// any layer holds (a search of the whole layer, which pushes every child, holds the most) and the
/// number of levels of the tallest tree, sentinels included. Both kGixFailed for a damaged tree
/// (nothing recorded: the walks record the damage when they meet it).
struct TreeReach
{
    std::int32_t need = 0;
    std::int32_t levels = 0;
};
TreeReach MeasureTrees(const GixSlot& s);
/// Sets the slot's stack need and levels from its trees.
void Measure(GixSlot& s);

/// Records error 602 against the slot's file; returns kGixFailed.
int Damaged(const GixSlot& s);

void MarkDirty(GixSlot& s, std::size_t offset, std::size_t length);

} // namespace gix
