// Selection undo, change notification and the extent of flagged records.
//
// Every command that changes the selection brackets the change with SelBeginUndo and SelEndUndo:
// before it the whole selection is copied into a freshly reserved bit; after a successful change
// that copy becomes the data of a selection-change entry in the single undo slot; after a failed
// or cancelled change it is copied back. The live selection always stays on SelectionFlag: undo
// and redo exchange the contents of the live and the saved bit in every record of every file, so
// the saved bit holds the other selection after each of them.
#pragma once

#include "geometry/types.h"
#include "platform/dlglist.h"
#include "platform/handles.h"
#include "sys/events.h"
#include "sys/ids.h"

#include <cstdint>
#include <memory>

struct MapDatabase;

/// The status of a selection change that failed and was already reported to the user: the
/// selection is restored without a further message.
inline constexpr int kSelStatusReported = 0x8002;
/// The status of a cancelled change.
inline constexpr int kSelStatusCancelled = 32769;

/// What a selection-change undo entry keeps.
struct SelUndoBlock
{
    std::uint16_t saved = 0; // the bit that holds the other selection
    std::uint16_t live = 0;  // SelectionFlag when the block was made
    DlgListHandle layers;    // a copy of the layers the change concerned, for the announcement
};
/// Empty when the change runs without undo.
using SelUndoHandle = std::unique_ptr<SelUndoBlock>;

/// Copies the selection before a change. 1 to go on (out empty when the change runs without undo:
/// no bit was free and the user answered OK to message 24576), 0 to stop (no list, or the user
/// cancelled that message). listFlags choose the rows copied for the announcement (0 all,
/// kListSelectedOnly the marked ones).
int SelBeginUndo(MapDatabase& db, DlgListHandle layers, int listFlags, SelUndoHandle& out);

/// Ends a change. Status 0 installs the undo entry (kind SelectionChange) and returns 1; 1 also
/// when there was no block. Any other status restores the selection of every record of every file
/// as it was at SelBeginUndo and returns 0; unless the status is kSelStatusReported, the pending
/// error is shown and then message 24577.
int SelEndUndo(MapDatabase& db, int status, SelUndoHandle block);

/// Announces a selection change to the windows. Events SelectionOfListChanged, RecordsDeleted and
/// RecordsRestored go once with the list (only the rows that listFlags pass when given) or, with a
/// layer, with a one-layer list; SelectionOfLayerChanged goes once per row that the flags pass, or
/// once for the given layer. Parameter 2 carries w1 in its low and w2 in its high word. Nothing for
/// other events, or without list and layer.
void SelNotifyChange(MapDatabase& db, WindowHandle sender, DlgListHandle layers, LayerId layer,
                     AppEvent event, std::int16_t w1, std::int16_t w2, int listFlags);

/// The bounding rectangle of the records that carry the bit, on the listed layers or (0) on the
/// visible Region, Line, Point and Dpoint layers. The number of records counted (records without a
/// rectangle are skipped), or -1 with out left kEmptyRect when a rectangle could not be read.
std::int32_t SelGetFlagExtent(MapDatabase& db, MapRect& out, std::uint16_t bit, DlgListHandle layers);
/// SelGetFlagExtent of the selection on the visible layers.
std::int32_t SelGetSelectedExtent(MapDatabase& db, MapRect& out);
