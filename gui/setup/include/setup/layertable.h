// The layer table of the Layers dialog: a grid with one row per layer of the map, showing its draw
// position and name, check boxes for its visibility, labels and themes, and small samples of its
// style and of its label style. A toggle changes the layer at once, a dragged row moves the layer
// in the draw order, and a new current row makes its layer the dialog's current layer.
//
// Invariants: row i shows item i of the layer walk made at the last rebuild; every row owns its
// two sample bitmaps, which the rebuild and the table's end free.
#pragma once

#include "platform/dc.h"
#include "platform/handles.h"
#include "sys/ids.h"

#include <cstdint>
#include <functional>
#include <memory>

class Dialog;
struct MapDatabase;

/// The table's columns.
enum LayerTableColumn : int
{
    kLyrColPosition = 0,
    kLyrColName = 1,
    kLyrColVisible = 2,
    kLyrColStyle = 3,
    kLyrColLabels = 4,
    kLyrColLabelStyle = 5,
    kLyrColThemes = 6,
    kLyrColCount = 7,
};

/// Told after the user moved a row (column 0) or toggled visibility (2), labels (4) or themes (6).
using LayerTableCallback = std::function<void(LayerId layer, int column)>;
/// Told when the user makes another row current.
using LayerTableChoice = std::function<void(LayerId layer)>;

class LayerTable
{
public:
    /// Puts the table on the area control `item` of the dialog. The table must not outlive it.
    LayerTable(Dialog& dialog, std::uint16_t item, LayerTableCallback changed, LayerTableChoice chosen);
    ~LayerTable();
    LayerTable(const LayerTable&) = delete;
    LayerTable& operator=(const LayerTable&) = delete;

    /// Makes the rows again from the layers of the map, keeping the current layer current (row 0
    /// when it is gone); the choice is told of the current row's layer.
    void Rebuild();
    /// Reads one layer's row again and repaints it; nothing when the layer has no row.
    void RefreshLayer(LayerId layer);
    /// The layer of a row; -1 outside the rows.
    LayerId LayerOfRow(int row) const;
    int RowCount() const;

private:
    struct Row;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The samples of a row, painted by the graphics layer into a w x h drawing context over the
/// window background: the layer's own style (a region's fill and outline in a box, a line across
/// or one symbol, in the middle half) and its label style (a text sized to the cell).
void LyrtabStyleSample(MapDatabase& db, DcHandle dc, LayerId layer, int w, int h);
void LyrtabLabelSample(MapDatabase& db, DcHandle dc, LayerId layer, int w, int h);
