// Deleting the selected records of a list of layers together with their linked records, with an
// undo entry that brings them back and deletes them again.
//
// The deleted records move from the selection to a bit reserved for the deletion; that bit stays
// on them for the life of the undo entry and is how undo and redo find them, deleted or not. The
// caller announces the deletion (RecordsDeleted with the list and the count, or RecordDeleted with
// the one record); undo and redo announce themselves.
#pragma once

#include "db/indexes.h"
#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>

struct MapDatabase;

/// Deletes the selected records of the listed layers and of their linked layers (with an index id
/// other than kNoIndexOrder, only the records that the order holds). The number deleted (0 when
/// none was selected: no undo entry, the pending one kept); -1 without a list (error 32890), when
/// the walk could not be set up (error 41687), or when the user cancelled the question whether to
/// go on without undo. A record that cannot be deleted stops the walk: the records deleted before
/// it are restored and selected again, message 24577 follows the pending error, and the result is
/// 0 (or the walk's result when no undo was possible).
std::int32_t SelDeleteSelected(MapDatabase& db, DlgListHandle layers, IndexId index);
inline constexpr IndexId kNoIndexOrder{-1};

/// SelDeleteSelected over the layer in the low word and with the index id in the high word of a
/// layer-and-order value (an id of 0xFFFF: no order); -1 when the list cannot be made.
std::int32_t SelDeleteLayerSelected(MapDatabase& db, std::uint32_t layerAndOrder);

/// A new list of every row of the given one followed by a row for the linked layer of each listed
/// layer that has one; 0 when it cannot be made.
DlgListHandle SelListWithLinked(MapDatabase& db, DlgListHandle layers);
