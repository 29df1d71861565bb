// The current records of a linked pair: moving a part onto a record and finding a record's twin in
// the other part by their shared key.
//
// A geographic layer and its attribute table share one key: column 0 of the geographic file and
// the table's key column. Each part keeps its own current record; its in-step byte is set while the
// other part's current record is known to be its twin, and cleared whenever its own current record
// changes, so that reading several linked columns of one record searches for the twin once. A
// point table is its own twin. Invariant: a part's current record changes only through these
// functions (or the record access built on them).
#pragma once

#include "sys/ids.h"

#include <span>
#include <string>
#include <vector>

struct MapDatabase;
struct LayerRecord;

/// Twin lookups that find nothing: no record with the key (-1), no second part (-2).
inline constexpr FeatureHandle kNoTwin{-1};
inline constexpr FeatureHandle kNoSecondPart{-2};

/// Makes the handle's layer current and its record the current record of the layer's own part (the
/// table row for a table layer, else the feature). 0, or -1 for a bad handle, a layer that cannot be
/// made current or a record that cannot be reached.
int RecGotoHandle(MapDatabase& db, FeatureHandle record);

/// Moves a table part onto a row (0-based); 0 or -1. A point table first puts a pending point of
/// another row back into its spatial index (tablepoint.h).
int RecGotoTableRow(MapDatabase& db, LayerRecord& table, std::int32_t row);

/// Moves a geographic part onto a feature; 0 or -1 (the part then has no current record).
int RecSetGeoRecord(MapDatabase& db, LayerRecord& geo, std::int32_t record);

/// The twin of the current layer's current record in the other part: its handle (that part then
/// stands on it), kNoTwin when no record has the key (or the key is blank), kNoSecondPart for a
/// layer without a second part; a point table's row is its own twin. -1 also when the key cannot be
/// read (its error pending). A caller that has read the current record's key (RecReadPartKey)
/// passes it, so that it is not read again.
FeatureHandle RecSyncParts(MapDatabase& db, const std::string* knownKey = nullptr);

/// RecGotoHandle, then RecSyncParts: the attribute row of a feature or the feature of a row.
FeatureHandle DbLinkedRecord(MapDatabase& db, FeatureHandle record);

/// The twins of many rows of one linked table at once, as DbLinkedRecord gives them one by one:
/// the geographic part's keys are read in one pass over its name index instead of a search per
/// row. False (nothing answered) for records of another kind of layer, of several layers, or too
/// few of them for the pass to pay; the parts' current records are left unloaded.
bool DbLinkedRecords(MapDatabase& db, std::span<const FeatureHandle> records,
                     std::vector<FeatureHandle>& twins);

/// The key of the current record of a part: column 0 of a geographic file or the table's key
/// column, without trailing blanks. false when it cannot be read.
bool RecReadPartKey(MapDatabase& db, LayerRecord& part, std::string& key);

/// The row of a table part whose key is `key` (the table then stands on it): its number, -1 when
/// none has it, -2 when the table has no key index or the seek failed.
std::int32_t RecFindTableByKey(MapDatabase& db, LayerRecord& table, const std::string& key);

/// The feature of a geographic part whose key is `key` (the engine then stands on it): its number,
/// -1 when none has it, -2 when the search failed.
std::int32_t RecFindGeoByKey(MapDatabase& db, LayerRecord& geo, const std::string& key);
