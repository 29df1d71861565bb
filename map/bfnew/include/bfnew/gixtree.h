// The spatial index: one file per geographic file set holding, per layer, a 2-d tree of feature
// rectangles. Every node stores one feature's rectangle and record number, splits its children on
// x or y (alternating by depth) and keeps each child subtree's range on its split axis, so that a
// search skips subtrees that cannot overlap the query.
//
// An open index file is held whole in memory and written back page by page when it is flushed or
// closed: no system call is made per node. Trees are walked with explicit stacks, never by
// recursion. Invariants: nodes are only appended, never removed (deleted ones carry a bit); a
// subtree's stored range covers every rectangle below it, so a layer's extent never shrinks; every
// offset read from the file is checked before it is followed, and a walk that visits more nodes
// than the file holds stops as damage. Every open slot knows an upper bound of the pending nodes a
// search of it can hold (measured when the file is opened or built, raised by one per insert), so
// that its owner learns when a tree has grown past what the search stack can follow.
#pragma once

#include "geometry/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t kGixNodeSize = 44;
inline constexpr std::size_t kGixHeaderSize = 68;
inline constexpr std::size_t kGixBannerSize = 56;
inline constexpr std::uint16_t kGixCheckA = 1417;
inline constexpr std::uint16_t kGixCheckB = 2307;
inline constexpr int kGixSetLayers = 256; // layers of a geographic file set's index
inline constexpr int kGixDefaultSlots = 128;
inline constexpr int kGixDefaultStackDepth = 100;

inline constexpr std::uint32_t kGixRecordMask = 0x07FFFFFF;
inline constexpr int kGixKindShift = 27;
inline constexpr std::uint32_t kGixDeletedBit = 0x40000000;
inline constexpr std::uint32_t kGixAxisBit = 0x80000000;
inline constexpr std::uint32_t kGixInsertSentinelKey = 0xFFFFFFFF;
inline constexpr std::uint32_t kGixBuildSentinelKey = 0xC0000000;
inline constexpr std::uint32_t kGixNoCurrent = 0x07FFFFFF;

/// Results with a meaning of their own.
inline constexpr int kGixFailed = -2;     // with the pending error set
inline constexpr int kGixBadLayer = -4;   // a layer outside the file's layers
inline constexpr int kGixSearchEnd = -3;  // no further record
inline constexpr int kGixStackFull = -5;  // the tree is deeper than the search stack
inline constexpr int kGixNotStarted = -8; // state of a search before its first step

/// The range of an empty subtree: minimum above maximum.
inline constexpr std::int32_t kGixEmptyMin = kCoordMax;
inline constexpr std::int32_t kGixEmptyMax = kCoordMin;

struct GixRange
{
    std::int32_t min = kGixEmptyMin;
    std::int32_t max = kGixEmptyMax;
    constexpr bool operator==(const GixRange&) const = default;
};

struct GixNode
{
    std::uint32_t key = 0; // bits 0-26 record, 27-29 feature kind, 30 deleted, 31 split axis (1 = y)
    MapRect rect{};
    GixRange left;
    GixRange right;
    std::int32_t leftChild = 0; // file offsets, 0 = none
    std::int32_t rightChild = 0;
};

void GixEncodeNode(const GixNode& node, std::span<std::uint8_t, kGixNodeSize> out);
GixNode GixDecodeNode(std::span<const std::uint8_t, kGixNodeSize> in);

enum class GixMode : int
{
    ReadOnly = 0,
    ReadWrite = 1,
};

/// One open index file.
struct GixSlot
{
    int fd = -1; // -1: the slot is free
    std::string path;
    GixMode mode = GixMode::ReadOnly;
    std::uint16_t layers = 0;
    std::uint16_t depth = 0;
    std::uint32_t word = 0;
    bool dirty = false;
    std::vector<std::uint8_t> bytes;      // the whole file
    std::vector<std::uint8_t> dirtyPages; // one flag per page of bytes
    std::size_t fileLength = 0;           // bytes on disk
    /// At least the greatest number of pending nodes a search of any layer holds (negative for a
    /// damaged tree), and the levels of the tallest tree; kept by opening, building and inserts.
    std::int32_t stackNeed = 0;
    std::int32_t levels = 0;
};

/// The state of every open index file.
struct GixContext
{
    std::vector<GixSlot> slots;
    int stackDepth = kGixDefaultStackDepth;
    GixNode current; // the node last read by a search or an insert
    int currentSlot = -1;
    std::uint16_t searchNumber = 0;
};

/// A caller-owned rectangle search; it holds its own walk, so searches interleave freely.
struct GixSearch
{
    int slot = -1;
    MapRect query{};
    int layer = 0;
    std::uint16_t number = 0;
    MapRect lastRect{};
    std::int32_t state = kGixNotStarted; // the last record found, or a negative end state
    std::vector<std::int32_t> stack;
    std::size_t visited = 0;
};

/// The feature source of a build: the next feature's record number with its rectangle, layer and
/// kind; kGixSearchEnd after the last; any other negative value aborts the build with that value.
using GixFeatureSource = std::function<std::int32_t(MapRect& rect, std::int16_t& layer, std::int16_t& kind)>;

/// The context with `slots` free slots and searches of at most `stackDepth` pending nodes.
std::unique_ptr<GixContext> GixStartup(int slots = kGixDefaultSlots, int stackDepth = kGixDefaultStackDepth);
/// Closes every open slot.
void GixShutdown(GixContext& gix);

/// Creates an empty index of `layers` layers; the slot (read-write), -2 when no slot is free, -1
/// with the system error recorded when the file cannot be written (it is removed).
int GixCreate(GixContext& gix, const std::string& path, int layers);
/// Opens an index; the slot, or -2 when no slot is free or the file is not a sound index (bad
/// check words, a root table or a root that points outside the file), -1 with the system error
/// recorded when it cannot be read.
int GixOpen(GixContext& gix, const std::string& path, GixMode mode);
/// Writes back every changed page and the header words of a dirty slot; 0, -1 with the system
/// error recorded, -2 for a bad slot.
int GixFlush(GixContext& gix, int slot);
/// GixFlush, then closes the file and frees the slot (also after a failed flush, whose result it
/// returns).
int GixClose(GixContext& gix, int slot);
/// The file's size; -2 for a slot out of range, -1 when it is free.
std::int64_t GixFileSize(const GixContext& gix, int slot);
int GixWriteAuxBlock(GixContext& gix, int slot, std::span<const std::uint8_t> data);
/// 0 when there is no block, 1 when `out` was filled, negative on failure (a block past the end).
int GixReadAuxBlock(GixContext& gix, int slot, std::span<std::uint8_t> out);

/// Inserts a feature's node. 0, or negative (-4 bad layer, -2 damage with the error set).
int GixInsert(GixContext& gix, int slot, int layer, const MapRect& rect, std::int32_t record, int kind);
/// Sets or clears the deleted bit of the feature's node (record and rectangle equal); on a tie on
/// a node's split axis both subtrees are searched. 1 when a node changed, 0 when none was found.
int GixMarkDeleted(GixContext& gix, int slot, int layer, const MapRect& rect, std::int32_t record, bool on);

/// Starts a search: the first record whose rectangle overlaps the query (closed intervals), -3
/// when none, -5 for a full stack, -2 for damage. Results come depth first: node, left, right.
std::int32_t GixSearchFirst(GixContext& gix, int slot, int layer, const MapRect& query, GixSearch& search);
std::int32_t GixSearchNext(GixContext& gix, GixSearch& search);
/// The rectangle and kind of the last node read, when it belongs to the slot, holds the record and
/// is not deleted; null otherwise.
const MapRect* GixLastFoundRect(const GixContext& gix, int slot, std::int32_t record, int& kind);
/// True when every search of the slot's layers ends within the search stack (no kGixStackFull);
/// false for a bad slot. An insert can make it false; only a build makes it true again.
bool GixSearchable(const GixContext& gix, int slot);
/// The greatest number of pending nodes a search of any of the slot's layers holds (a search of a
/// whole layer holds the most); -2 for a bad slot or a damaged tree.
std::int32_t GixMeasureStackNeed(GixContext& gix, int slot);

/// The layer's extent from its top nodes: kGixExtentX when the x range was found, kGixExtentY the y
/// range, both for a whole extent; 0 when empty; negative on failure.
int GixLayerExtent(GixContext& gix, int slot, int layer, MapRect& out);
inline constexpr int kGixExtentX = 1;
inline constexpr int kGixExtentY = 2;
inline constexpr int kGixExtentBoth = kGixExtentX | kGixExtentY;

/// Builds a whole index file from the source (the geosort), under the progress dialog when the
/// framework runs. The slot of the new file (open read-write) or a negative code; a failed build
/// removes the file.
int GixBuild(GixContext& gix, const std::string& path, int layers, std::span<const std::int32_t> counts,
             const GixFeatureSource& source);
