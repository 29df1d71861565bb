// The scan-line filler: turns the clipped VDC rings of a PointArea into horizontal spans.
//
// An edge table is built from the rings, sorted by start line, and walked line by line with an
// active-edge list whose edges advance by integer error terms. Spans pair the active edges in x
// order (the even-odd rule). At a vertex inside a monotone chain the lower edge starts one line
// later, so that the vertex is counted once; at a turning vertex both edges count. Every line
// from the first start line to the last bottom line is visited, and edges are never dropped.
#pragma once

#include "graf/clip.h"

#include <cstdint>
#include <functional>

/// The value of all three callback arguments in the end call.
inline constexpr int kScanEndMark = -32768;

/// callback(y, x of the right edge, x of the left edge) for every span, lines in ascending y and
/// spans left to right within a line, both end columns included; then callback(kScanEndMark,
/// kScanEndMark, kScanEndMark) once.
using ScanSpanFn = std::function<void(int y, int xRight, int xLeft)>;

/// Builds, sorts and scans the rings of the area; returns 0.
int SGrafScanFill(const PointArea& area, const ScanSpanFn& callback);
