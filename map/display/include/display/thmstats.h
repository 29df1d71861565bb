// Theme statistics: one pass over a theme's layer evaluates the field for every feature and keeps
// the valid numbers sorted for the range-break methods; the statistics of the theme follow from
// them. Also the validity flags that say when this must be done again, and the range computation
// of a ranged theme.
//
// Invariants: the value cache holds the sorted valid values (overflow markers included, at the
// end) of at most one theme; statistics valid implies that the stats of the body describe the
// layer's data as of the last pass; ranges computed implies statistics valid. A feature whose
// value lies in the no-value band is missing; an overflow marker is valid but enters neither the
// sum, the extremes, the signs, the mean, the median, the mode nor the variance.
#pragma once

#include "display/themes.h"

#include <cstdint>
#include <span>

/// Features between two progress reports of a pass.
inline constexpr int kThmProgressStep = 20;

/// The pass itself, run as a progress worker: 0; -1 for an expression error, a field that is not
/// numeric, a missing record or Cancel; -3 when memory for the values is short (error 41365).
int ThmStatsPass(LayerId layer, int slot);
/// 0 when the theme's values are cached, else the pass under the progress dialog; -1 for layer -1.
int ThmEnsureValues(LayerId layer, int slot);
/// As ThmEnsureValues; on success the sorted values (valid count entries), else empty.
int ThmGetValues(LayerId layer, int slot, std::span<const double>& values);
/// Computes the statistics when they are not valid: 0 or -1.
int ThmComputeStats(LayerId layer, int slot);
/// Zeroes out; -1 for layer -1 or no record; else computes when needed and copies (the copy is
/// made in any case, the computation's result returned).
int ThmGetStats(LayerId layer, int slot, ThemeStats& out);
int ThmSetStats(LayerId layer, int slot, const ThemeStats& in);
/// Forgets the statistics, the ranges and the value type of one theme. 0; -1 without a record.
int ThmInvalidateStats(LayerId layer, int slot);
int ThmSetDataChanged(LayerId layer, int slot, std::uint8_t value);
std::uint8_t ThmGetDataChanged(LayerId layer, int slot);
/// Computes the statistics and then the ranges of a ranged theme when they are missing: 0 or the
/// error of the statistics or of the method.
int ThmComputeRanges(LayerId layer, int slot);
/// 1 when the statistics are valid and the kind is not ranged or its ranges are computed.
int ThmLegendReady(LayerId layer, int slot);

/// Frees the cached values (store start and stop).
void ThmClearValueCache();
/// Frees the cached values when they belong to the layer.
void ThmForgetValues(LayerId layer);
