// The state of a table window and the mapping of its rows to records. Internal to the table window.
//
// Rows map to records through a lazily built vector, cut into chunks: a chunk is filled the first
// time one of its rows is asked for, by one positioning from the nearest known record (the order's
// start, its end, or a neighbouring chunk) and single steps within the chunk. Jumping to the end of
// a long order therefore costs one chunk. The mapping is dropped whenever a write may have moved a
// record in the order; selection bits are read from the flag store at every ask and never cached.
#pragma once

#include "db/indexes.h"
#include "db/recordset.h"
#include "db/values.h"
#include "dbf/structure.h"
#include "platform/choice.h"
#include "platform/event.h"
#include "platform/grid.h"
#include "sys/ids.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct MapDatabase;

inline constexpr std::int32_t kRowChunk = 256;
/// Bits of a child window's state word (the frame's): a change came while updates were held; a
/// map-database batch is open.
inline constexpr std::uint32_t kWindowStateRefreshPendingBit = 1U << 8;
inline constexpr std::uint32_t kWindowStateUpdatesHeldBit = 1U << 9;

/// Rows to records for one order and record set.
class RowMap
{
public:
    void Reset(std::int32_t count);
    /// The record at a row; an invalid handle for a row outside the order.
    FeatureHandle Lookup(MapDatabase& db, LayerId layer, IndexId index, RecordSetHandle set,
                         std::int32_t row);
    /// Binds a row to a record (an appended record at the end of the order).
    void Bind(std::int32_t row, FeatureHandle record);
    /// The row of a record among the filled chunks; -1 when it is not known.
    std::int32_t FindRecord(FeatureHandle record) const;
    std::int32_t Count() const { return count_; }

private:
    bool Fill(MapDatabase& db, LayerId layer, IndexId index, RecordSetHandle set, std::size_t chunk);

    std::int32_t count_ = 0;
    std::vector<std::unique_ptr<std::vector<FeatureHandle>>> chunks_;
};

struct TableWindowState
{
    WindowHandle window;
    ChoiceHandle layerList;
    GridHandle grid;
    TbsHandle structure;
    std::vector<GridColumn> columns; // column 0 the selection column
    bool hasRows = false;
    bool selectedOnly = false;
    bool newRecordRow = false;
    bool pasting = false;
    bool rebuildPending = false;
    bool rowsStale = false; // a write may have moved records: drop the mapping at the next ask
    int buildStatus = 0;
    std::int32_t recordCount = 0;
    std::int32_t anchor = -1;
    std::int32_t lineLength = 0;
    RecordSetHandle recordSet{-1};
    LayerId layer;
    IndexId index;
    std::vector<LayerId> listed; // the layers of the layer list, in its order
    RowMap rows;
};

/// The record of a row (a stale mapping is dropped first); invalid when the row has none.
FeatureHandle TwRowRecord(MapDatabase& db, TableWindowState& state, std::int32_t row);
/// The grid column of a field's value type; none for a type that has no column.
struct ColumnKind
{
    GridColumnType type;
    CellKind kind;
};
std::optional<ColumnKind> TwColumnKindOf(std::int32_t valueType);
/// A structure of the columns a window shows for a layer: its table's, or a geographic layer's
/// own when it has no table; none when there is no column.
TbsHandle TwLoadFields(MapDatabase& db, LayerId layer);
/// The display name of a layer (its name with its file prefix).
std::string TwLayerName(MapDatabase& db, LayerId layer);
/// The visible layers, for a layer list.
std::vector<LayerId> TwVisibleLayers(MapDatabase& db);
/// The records that an order of a layer holds, or -1.
std::int32_t TwCountInOrder(MapDatabase& db, LayerId layer, IndexId index);
/// Recounts the rows and gives the grid the count.
void TwSetRowCount(MapDatabase& db, TableWindowState& state);
/// Drops the mapping, recounts and repaints.
void TwRefreshRows(MapDatabase& db, TableWindowState& state);

/// The data procedure of a table window's grid.
bool TwDataProc(TableWindowState& state, const GridColumn& column, std::int32_t row, GridCell& cell,
                GridOp op);
/// The longest cell text handed to the desktop's opener.
inline constexpr std::size_t kRunCellTextMax = 68;
/// Opens a cell's display text with the desktop's opener (an address that names its scheme or an
/// existing file; never a command). 1 when opened; a failure shows why in a box over the window.
/// The info window's grid runs its cells through it too.
int TwRunCellText(WindowHandle window, GridHandle grid, std::int32_t column, std::int32_t row);
/// What the grid tells the window.
void TwGridNotice(TableWindowState& state, const GridNotice& notice);
/// The ValueType in which a column's cells are written, -1 for a column that holds no value.
std::int32_t TwColumnValueType(const GridColumn& column);
/// Writes a raw value of a field's own form (an undo); posts the record-edited event. 0 or -1.
int TwWriteRaw(MapDatabase& db, FeatureHandle record, FieldId field, const std::vector<std::uint8_t>& value,
               bool number);
/// Reads a field's raw own-form value; empty when it cannot be read.
std::vector<std::uint8_t> TwReadRaw(MapDatabase& db, FeatureHandle record, FieldId field);

/// The type code with which a grid window reads a cell in a form: the shown text (Text16) has areas
/// and lengths in the display units of the preferences; values and edit texts stay as stored, since
/// a put stores what it is given.
inline std::int32_t TwReadType(ValueType type)
{
    return static_cast<std::int32_t>(type) | (type == ValueType::Text16 ? kValueUnitConversion : 0);
}
/// Writes a text cell into a record's field with the events of a cell write (and its undo entry
/// unless a paste runs). True when written.
bool TwWriteText(MapDatabase& db, TableWindowState& state, const GridColumn& column, FeatureHandle record,
                 const GridCell& text);
/// Registers the undo entry of one cell write.
void TwPushFieldEditUndo(FeatureHandle record, FieldId field, bool number, std::vector<std::uint8_t> before,
                         std::vector<std::uint8_t> after);
/// The modes of TwSelectRows: select only the row, toggle it, add the range from the anchor,
/// select only the range, toggle the range. A grid's range kind counts from kTwAddRange.
inline constexpr int kTwSelectOnly = 1, kTwToggle = 2, kTwAddRange = 3, kTwRangeOnly = 4, kTwToggleRange = 5;
/// The row of TwSelectRows that stands for every row.
inline constexpr std::int32_t kTwEveryRow = -1;
/// Row selection in one of the modes above; kTwEveryRow selects (kTwSelectOnly) or clears
/// (kTwToggle) every row.
void TwSelectRows(MapDatabase& db, TableWindowState& state, int mode, std::int32_t row);
/// Edit-menu and change events of the window; true when the event was the window's.
bool TwHandleCellEvent(MapDatabase& db, TableWindowState& state, EventRecord& event);
bool TwHandleClipEvent(MapDatabase& db, TableWindowState& state, EventRecord& event);
