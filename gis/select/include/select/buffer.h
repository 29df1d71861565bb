// Buffer: for each source feature a region of a target region layer that covers everything within
// a distance of it. A point gets a circle, a line the union of capsules around its segments, a
// region the outer rings (grown) or the inner rings (shrunk) of the band around its outline.
// Buffers of different features are not merged with each other.
//
// The distance is an expression in the user's distance unit, converted to miles for every kind
// of feature alike. Every buffer is keyed from its source, named after it and selected; a run
// over a layer into itself buffers only the features that were there when it started.
#pragma once

#include "select/combine.h"
#include "sys/ids.h"

#include <cstdint>

struct MapDatabase;

/// The arc points of a circle around a point, and of each half circle around a segment.
inline constexpr std::int16_t kBufArcMin = 3;
inline constexpr std::int16_t kBufArcPointsMax = 360;
inline constexpr std::int16_t kBufArcSegmentMax = 30;

struct BufferJob
{
    LayerId source;
    LayerId target;
    std::int16_t selectedOnly = 0;
    std::int16_t outward = 1; // region sources: keep the rings outside the region
    std::int16_t arcPoints = 24;
    std::int16_t arcLines = 8;
    std::int16_t arcRegions = 8;
    char distance[kAnaExpressionSize] = {};
    std::int16_t arcInUse = 0; // the count that fits the source's type, set by BufferValidate
    char unitName[16] = {};    // the distance unit's name, shown beside the distance
};

/// Miles of a distance typed in the user's distance unit.
double AnaMilesOf(double displayDistance);

/// Clamps the arc counts into their ranges.
void BufferClampArcs(BufferJob& job);

/// The checks of OK in order: 0, or the message that refuses the settings. On success the arc
/// counts are clamped and the one in use is set.
int BufferValidate(MapDatabase& db, BufferJob& job);

/// The worker: 0 (1 when the last feature was passed over), 32769 when cancelled (error 2), -1 on
/// a failure (a result too complex to build: the sweep's error pending).
int GeopBuffer(MapDatabase& db, const BufferJob& job);

/// A whole run without the dialog (for scripts): validate (a refusal is shown as an error: -1),
/// then the worker under the progress dialog.
int BufferRun(MapDatabase& db, BufferJob& job);

/// Menu command: the dialog on its remembered settings, then the run.
int GeopRunBufferDialog(MapDatabase& db);
