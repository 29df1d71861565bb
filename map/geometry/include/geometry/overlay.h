// Unions of many regions and the pieces of buffers, built on the intersection sweep.
//
// A union of many shapes is merged pairwise: each round unites neighbours two at a time, so that
// no sweep sees more than two partial results and the work grows as n log n with the outline, not
// with the number of inputs squared. Results are rings as the sweep builds them (kResultPlacesMax
// places at most); a shape the sweep cannot build fails with -1 and the sweep's pending error.
#pragma once

#include "geometry/measures.h"
#include "geometry/types.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

/// The result of an overlay that the caller's cancel test stopped.
inline constexpr int kOverlayCancelled = 32769;

/// Asked between merges; true stops the union with kOverlayCancelled.
using OverlayCancel = std::function<bool()>;

/// The union of the regions into out: 0, kOverlayCancelled, or -1 (an edge store full, a ring left
/// open, more than kResultPlacesMax places: the sweep's error pending). No input gives an empty
/// shape; one input is copied as it is.
int CrdUnionRegions(std::span<const ShapeList> inputs, ShapeList& out, const OverlayCancel& cancelled = {});

/// 1 when the two regions cross, touch or one lies within the other; 0 when they stay apart; -1 on
/// failure.
int CrdRegionsMeet(const ShapeList& a, const ShapeList& b);

/// The capsule around the segment from a to b: n points of a half circle about b from the right
/// of the direction a to b, then n about a, each point (centre + trunc(cos, sin × reach)). The
/// reaches are the distance in coordinate units at each end. A point equal to the one before it
/// in its arc is left out. Nothing for a == b.
std::vector<MapPoint> CrdSegmentCapsule(MapPoint a, MapPoint b, UnitFactors reachA, UnitFactors reachB,
                                        int n);

/// The rings of the shape whose first point lies inside the region (inside, or on its boundary),
/// or outside it.
ShapeList CrdRingsBySide(const ShapeList& rings, const ShapeList& region, bool keepOutside);
