// Linked layers, the current layer and sub-layers.
//
// A geographic layer and a table layer linked by key behave as one layer, shown by the geographic
// layer with the table layer hidden. Record access works on the current layer, whose geographic
// and table parts stay locked while it is current. Linking, unlinking, deleting and file
// operations clear the current layer; while the map database is busy it neither changes nor
// clears.
#pragma once

#include "bfnew/gfformat.h"
#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>
#include <optional>
#include <string_view>

struct MapDatabase;
struct LayerRecord;

/// Which file of a linked pair an operation touches.
namespace PartRequest {
inline constexpr std::uint16_t kOwn = 0x0001;
inline constexpr std::uint16_t kLinked = 0x0002;
inline constexpr std::uint16_t kGeoPart = 0x0004;
inline constexpr std::uint16_t kTablePart = 0x0008;
} // namespace PartRequest

/// Links a geographic layer and a table layer (in either order). 0, or -1 when either is linked,
/// their kinds are the same, or either is a point table. Notifies kind 4 in every case.
int LyrLink(MapDatabase& db, LayerId a, LayerId b);
/// LyrLink after checking that both files have a key column and a key index; -1 otherwise.
int LyrLinkTable(MapDatabase& db, LayerId a, LayerId b);
/// 0; -3 when not linked; -1 for a missing layer.
int LyrUnlink(MapDatabase& db, LayerId id);
int LyrUnlinkTable(MapDatabase& db, LayerId id);
/// The linked layer; -2 when not linked, -1 for a missing layer.
LayerId LyrGetLinked(MapDatabase& db, LayerId id);
int LyrIsLinked(MapDatabase& db, LayerId id);
/// The geographic (geo true) or table part; -2 when the layer has none, -1 for a missing layer or
/// a file of another kind.
LayerId LyrPairPart(MapDatabase& db, LayerId id, bool geo);
LayerId LyrGeoPart(MapDatabase& db, LayerId id);
LayerId LyrTablePart(MapDatabase& db, LayerId id);

/// Turns the part bits of a request into own and linked bits; 0, or -1 (error 32884 when the
/// request is 0).
int LyrNormalizePart(MapDatabase& db, LayerId id, std::uint16_t& part);

/// A dialog list of the index orders of the classes (db/indexes.h) of the layer's own file and, by
/// the part request, of its linked layer's file, appended to `list` or to a new list. None on
/// failure (error 32884 for no request, 8608 when the linked layer has no file); a list this call
/// made is freed then.
DlgListHandle LyrIndexList(MapDatabase& db, LayerId id, DlgListHandle list, int classes, std::uint16_t part);

/// Makes a layer current: 1 made current; 0 already current or switched within its pair; -1 while
/// busy, for -1 (the current layer is then cleared) and for a missing layer.
int LyrSetCurrent(MapDatabase& db, LayerId id);
/// 0; -1 while busy.
int LyrClearCurrent(MapDatabase& db);
LayerRecord* LyrCurrentRecord(MapDatabase& db);
LayerId LyrCurrentId(MapDatabase& db);
/// The current layer's geographic and table parts; null when none.
LayerRecord* LyrCurrentGeo(MapDatabase& db);
LayerRecord* LyrCurrentTable(MapDatabase& db);

/// Adds a Region, Line or Point sub-layer to a geographic file (error 41161 for the other types);
/// the new layer, or -1.
LayerId LyrAddSubLayer(MapDatabase& db, int fileHandle, std::string_view name,
                       std::optional<std::string_view> shortName, LayerType type);
/// Removes a sub-layer of a geographic file whose features are all deleted; 0 or -1 (error 45278
/// for a linked layer or a layer of another file kind).
int LyrRemoveSubLayer(MapDatabase& db, LayerId id);
