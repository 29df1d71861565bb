// The intersection sweep: overlay of two inputs (or a union of many tagged ones) on edge stores.
//
// A split cuts every edge wherever it crosses or touches another, so that afterwards edges meet
// only at their ends; identical edges of one input cancel in pairs, and identical edges of
// different inputs are flagged kEdgeShared. A mode pass then sweeps the split store from left to
// right, marks the edges that bound the result of a set operation (SweepMode) and hands them to a
// consumer: a copy into another store, the parts of a new feature, the enclosed area or the total
// length. All geometric predicates are exact (128-bit integer arithmetic); crossing points are
// rounded to map units, and the split repeats until rounding creates no new contact (at most
// kSplitRoundsMax rounds). Failures return -1 with the pending error recorded.
#pragma once

#include "geometry/edgestore.h"
#include "geometry/types.h"

#include <cstdint>

enum class SweepMode : int
{
    All = 0,          // every edge
    Intersection = 1, // bounds the area inside both inputs
    Difference = 2,   // inside input 0 and outside input 1
    Union = 3,        // inside any input (tags 0-255)
    Input0 = 4,       // the edges of input 0
    Input1 = 5,       // the edges of input 1
    LineInside = 6,   // line edges of input 0 inside the region of input 1
    LineOutside = 7,  // line edges of input 0 outside the region of input 1
};

inline constexpr int kSplitRoundsMax = 16;
/// Cut edges that may wait ahead of the sweep position at one time.
inline constexpr std::size_t kSweepPendingCapacity = 648;
/// Chains that may be open at one time while parts are built.
inline constexpr std::size_t kChainRecordsMax = 526;
/// Point entries of the chains: four per edge, at most this many.
inline constexpr std::size_t kChainPointEntriesMax = 6144;
/// Places of a built ShapeList: every point and one per part for its header.
inline constexpr std::size_t kResultPlacesMax = 4095;

/// Splits the sorted source into target (emptied by the caller), which ends sorted and carries the
/// source's line flags and the status bits of the split. At most `rounds` rounds of cuts are made;
/// edges that still cross after them fail the split. 0, or -1 with error 4197 (target full, too
/// many cut edges waiting at once, or crossings left after the last round).
int SwpSplitEdges(const EdgeStore& source, EdgeStore& target, int rounds = kSplitRoundsMax);

/// 1 when any status bit is set, or when at some position the edges continuing to the right do not
/// come in consecutive pairs of one input (one input lies within the other's extent); 0 when they
/// always do; -1 on failure. Clears the pending error first.
int SwpCheckPairing(EdgeStore& store);

/// Appends the result edges of a pass to target, tagged, with only their direction and vertical
/// bits kept. 0, or -1 (target full: error 406).
int SwpCopyResultEdges(EdgeStore& source, EdgeStore& target, SweepMode mode, std::uint8_t tag);

/// Chains the result edges of a pass into the parts of out: open lines in the line modes, closed
/// rings otherwise. 0, or -1 (errors 4197 and 406).
int SwpBuildResultParts(EdgeStore& store, SweepMode mode, ShapeList& out);

/// The area enclosed by the result edges, in square map units. 0, or -1 (error 4197).
int SwpResultArea(EdgeStore& store, SweepMode mode, double& area);

/// The total length of the result edges. 0, or -1.
int SwpResultLength(EdgeStore& store, SweepMode mode, double& length);
