// The edge store of the planar geometry: straight segments between two map points, each tagged
// with the input it came from (0 or 1, or a tag 0-255 for a union of many features).
//
// Invariants: every stored edge is in order (its first end is not greater than its second: smaller
// x, or equal x and smaller or equal y); a store holds at most kEdgeStoreCapacity edges, and a
// feature is added whole or not at all. A sorted store is ordered by first end's x, then its y,
// then the input number, equal edges keeping the order in which they were added.
#pragma once

#include "geometry/types.h"

#include <array>
#include <cstdint>
#include <vector>

inline constexpr std::uint16_t kEdgeStoreCapacity = 12288;

enum EdgeFlag : std::uint8_t
{
    kEdgeReversed = 0x01,    // the ends were exchanged to put the edge in order
    kEdgeResult = 0x02,      // part of the result of the current pass
    kEdgeVertical = 0x04,    // both ends have the same x
    kEdgeTaken = 0x08,       // already copied, chained or measured by the current pass
    kEdgeShared = 0x10,      // the same segment exists in another input
    kEdgeSplitFirst = 0x20,  // the first end was made by a split
    kEdgeSplitSecond = 0x40, // the second end was made by a split
};

/// Status bits of a store, set by the split.
enum EdgeStoreStatus : std::uint16_t
{
    kStoreShared = 0x01,  // the inputs share a segment
    kStoreTouches = 0x02, // the inputs touch or cross
    kStoreSplit = 0x04,   // an edge was split where the inputs meet
};

struct EdgeRecord
{
    MapPoint first;
    MapPoint second;
    std::uint8_t input = 0;
    std::uint8_t flags = 0;

    bool operator==(const EdgeRecord&) const = default;
};

struct EdgeStore
{
    std::vector<EdgeRecord> edges;
    std::uint16_t capacity = 0;             // 0 until created
    std::array<std::uint8_t, 2> lineFlag{}; // per input 0 and 1: its parts are lines, not rings
    std::uint16_t status = 0;
};

/// An empty store with room for kEdgeStoreCapacity edges; 0, or -1 with error 4197 when the
/// memory cannot be had.
int SwpEdgeStoreCreate(EdgeStore& store);

/// Releases the edges; the store must be created again before use.
void SwpEdgeStoreFree(EdgeStore& store);

/// Empties the store and clears its status bits; its line flags stay.
void SwpEdgeStoreClear(EdgeStore& store);

/// Appends the edges of every part of a feature (for a region first each part's closing edge),
/// each put in order and tagged with input. For input 0 or 1 records lineFlag as that input's line
/// flag. 0, or -1 with error 4197 when the store cannot take the whole feature (nothing added).
int SwpAddFeature(EdgeStore& store, const ShapeList& shape, bool lineFlag, std::uint8_t input);

/// Sorts the store into its sort order (stable).
void SwpSortEdges(EdgeStore& store);

/// Puts an edge in order: exchanges its ends when needed, toggling kEdgeReversed and exchanging
/// the two split bits.
void SwpPutInOrder(EdgeRecord& edge);

/// The sort order of a store.
bool SwpEdgeBefore(const EdgeRecord& a, const EdgeRecord& b);
