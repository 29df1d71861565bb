// The statistics window: for one layer, one row per numeric column of its table with the count,
// sum, average and weighted average of the column's values over the layer's selected records.
//
// The totals follow single changes (a record selected or deselected, added, deleted, a field
// written) without re-reading the table, and are recomputed after wholesale changes. A record is
// counted at most once: the window keeps the set of records in its totals, so an add of a counted
// record or a removal of one not counted changes nothing, whatever order the notifications come in.
#pragma once

#include "platform/choice.h"
#include "platform/handles.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

/// The most numeric columns a statistics window totals.
inline constexpr int kStatColumnsMax = 255;

struct StatAccumulator
{
    std::int32_t count = 0;
    double sum = 0;
    double weightedSum = 0;
    double weightSum = 0;
    FieldId weightField;
    FieldId field;
    std::string name;
};

struct StatWindowState
{
    WindowHandle window;
    std::uint32_t layerList = 0;
    ChoiceLabelHandle label; // names the layer list
    std::uint32_t grid = 0;
    bool closing = false;
    bool rebuildPending = false;
    LayerId layer;
    std::string untotalled; // the chosen layer that has no numeric column, for the hint
    std::vector<StatAccumulator> accumulators;
    std::unordered_set<std::int32_t> counted; // the records in the totals
    std::vector<LayerId> listed;
};

/// Opens a statistics window on a layer; none when eight table and statistics windows are open
/// (error 41383, shown) or the layer is invalid.
WindowHandle SwOpenStatWindow(LayerId layer, bool show);
/// The Statistics command: a window on the front table's layer or the first visible layer.
int SwCmdStatistics();
/// The state of a statistics window; null for another window.
StatWindowState* SwState(WindowHandle window);

/// Statistics of one accumulator.
double SwAverage(const StatAccumulator& accumulator);
double SwWeightedAverage(const StatAccumulator& accumulator);
