// The draw order: position 0 is drawn first (at the bottom), higher positions later (on top).
//
// Each drawable layer (Region, Line, Point, Dpoint) keeps its position in its settings; Notype
// layers hold kOrderNone and take no part. The draw-order block is rebuilt from the stored
// positions while it is stale, so that positions stay dense (0, 1, 2, ...). A layer whose order
// mark is set has a position that is not trusted: a rebuild puts marked layers above all unmarked
// ones, keeping their relative order (new layers are stored on top with the mark set).
#pragma once

#include "sys/ids.h"

#include <cstdint>

struct MapDatabase;

/// How LyrMoveInOrder moves a layer.
enum class OrderMove : int
{
    ToTop = 1,
    Up = 2, // by n, drawn later
    ToBottom = 3,
    Down = 4, // by n; n may be negative
};

/// Moves a layer in the order. 0 (also when the layer has no position); -1 for another move.
int LyrMoveInOrder(MapDatabase& db, LayerId id, int how, int n);

/// The layer's position after a rebuild when stale; 0xFFFF for a missing layer.
std::uint16_t LyrOrderGetPos(MapDatabase& db, LayerId id);

/// Moves the layer to position p (taken as unsigned, at most 251: -3 and any negative value mean
/// on top) and renumbers.
void LyrOrderMoveTo(MapDatabase& db, LayerId id, int position);

/// Stores a position without moving others (above 0xFFFD stores 0xFFFD); flag bit 0 clear sets
/// the order mark, set clears it. Marks the order stale.
void LyrOrderPlace(MapDatabase& db, LayerId id, int position, int flags);

/// Rebuilds when stale; 0.
int LyrOrderUpdate(MapDatabase& db);
/// Marks the order stale and rebuilds it; 0.
int LyrOrderRefresh(MapDatabase& db);
/// Rebuilds when stale.
void LyrOrderRenumber(MapDatabase& db);
/// Rebuilds, then sets / clears the order mark of every layer.
void LyrOrderMarkAll(MapDatabase& db);
void LyrOrderUnmarkAll(MapDatabase& db);

bool LyrGetOrderMark(MapDatabase& db, LayerId id);
void LyrSetOrderMark(MapDatabase& db, LayerId id, bool on);
void LyrSetAllOrderMarks(MapDatabase& db, bool on);

/// The raw stored position (0xFFFF for a missing layer); the write changes the record only when
/// the value differs.
std::uint16_t LyrReadOrderPos(MapDatabase& db, LayerId id);
void LyrWriteOrderPos(MapDatabase& db, LayerId id, std::uint16_t position);

void LyrOrderSetStale(MapDatabase& db, bool stale);
bool LyrOrderIsStale(MapDatabase& db);

/// Makes (error 41364 when memory fails, -1) or frees the block.
int LyrOrderCreate(MapDatabase& db);
void LyrOrderDestroy(MapDatabase& db);

/// The number of entries in use (after a rebuild when stale).
int LyrOrderEntries(MapDatabase& db);
/// The entry of a layer; -2 when it has none or there is no block.
int LyrOrderFind(MapDatabase& db, LayerId id);
/// The layer at entry i in drawing order; -1 outside the used entries.
LayerId LyrOrderLayerAt(MapDatabase& db, int entry);
