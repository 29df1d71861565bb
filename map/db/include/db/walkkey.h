// Key-search walks: visiting the records of a list of layers that match a key through one of
// their files' indexes (index id low byte 1 to 12), restricted by a record set.
//
// A geographic file is searched by the engine's search type of the index slot (1 ID, 2 name,
// 3 second name, 4 and 6 to 8 phonetic keys, 5 a rectangle of the spatial index); a table by the
// slot's index order, literally or with a wildcard pattern; slot 5 of a point table by its spatial
// index. A rectangle search takes a MapRect for its key, every other search a text.
//
// A step answers a record, kWalkEnd once the last layer is done, or -1 when a search failed: a
// search that finds nothing (-1 with no new pending error) only ends its layer, and an engine error
// is never taken for that end. The walk keeps no lock between steps; each step leaves the layer
// it searched current, with the record found as its part's current record.
#pragma once

#include "bfnew/gfengine.h"
#include "bfnew/gixtree.h"
#include "db/indexes.h"
#include "db/recordset.h"
#include "geometry/types.h"
#include "platform/dlglist.h"
#include "sys/ids.h"
#include "sys/wildcard.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct MapDatabase;
struct RecordIterator;

/// The key of a walk: none (an index walk), a text or a rectangle. Converts from the forms the
/// walk functions took before rectangles could be keys, so `nullptr` still means "no key".
struct WalkKey
{
    std::optional<std::string> text;
    std::optional<MapRect> area;

    WalkKey() = default;
    WalkKey(std::nullptr_t) {}
    WalkKey(const std::string* key)
    {
        if (key)
            text = *key;
    }
    WalkKey(const MapRect* rect)
    {
        if (rect)
            area = *rect;
    }
    static WalkKey Text(std::string_view key)
    {
        WalkKey k;
        k.text = std::string(key);
        return k;
    }
    static WalkKey Area(const MapRect& rect)
    {
        WalkKey k;
        k.area = rect;
        return k;
    }
    bool Given() const { return text.has_value() || area.has_value(); }
};

/// Index slots that name a search (index id low byte), and those a generic id may name.
inline constexpr int kKeyWalkFirstSlot = 1;
inline constexpr int kKeyWalkLastSlot = 12;
inline constexpr int kKeyWalkLastGenericSlot = 6;

/// Which search of a rectangle walk found the last record.
enum class FoundRect : std::uint8_t
{
    None,
    Geographic, // the geographic engine's rectangle search
    PointTable, // a point table's spatial index
};

/// The search state of a key-search walk, kept in its iterator.
struct KeyWalkState
{
    bool active = false; // the iterator holds a key-search walk
    WalkKey key;
    bool pattern = false; // the key text is a wildcard pattern
    // The search in the layer being walked.
    bool started = false;             // the first search in the layer has run
    std::int32_t row = -1;            // the table row found last
    FeatureSearch geo;                // a geographic file's search
    WildPattern compiled;             // a table's compiled pattern
    GixSearch spatial;                // a point table's rectangle search
    bool rows = false;                // a point table read row by row: its index cannot be searched
    FoundRect rect = FoundRect::None; // where the rectangle of the last record found is kept
};

/// Starts a key-search walk over the layers and answers its first accepted record; kWalkEnd when
/// no layer holds one. -1 without a key (or with a key of the wrong form for the slot), for an
/// empty list, an index id whose slot is not 1 to 12 (1 to 6 for generic ids), an id naming a
/// file that some layer of the list does not show, or a failed search. The flags' kWalkPattern
/// makes a text key a wildcard pattern. A search through an index that is missing or marked for
/// rebuilding fails with error 59136 (its results could be short) instead of finding nothing. A
/// point table whose spatial index has grown deeper than a search can follow (it is rebuilt at the
/// next commit) is read row by row instead, in row order.
FeatureHandle DbWalkByKey(MapDatabase& db, const WalkKey& key, IndexId index, int flags,
                          std::span<const LayerId> layers, RecordSetHandle set, RecordIterator& it);

/// The next accepted record of a key-search walk; kWalkEnd at the end, -1 when a search failed or
/// the database is busy.
FeatureHandle DbKeyWalkNext(MapDatabase& db, RecordIterator& it);

/// The rectangle under which the spatial index holds the record a rectangle walk found last; null
/// for other walks and before the first record.
const MapRect* DbWalkFoundRect(const RecordIterator& it);
