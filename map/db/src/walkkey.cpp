// Key-search walks (see walkkey.h).
//
// Each step makes the walked layer current, runs the first or the next search of its own file
// through the index slot, and hands the record found out when the walk's record set accepts it.
// A search tells three answers apart: a record, the end of the layer (nothing found and no new
// pending error), and a failure; only the last stops the walk with -1.
#include "db/walkkey.h"

#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/partner.h"
#include "db/tablepoint.h"
#include "db/walk.h"
#include "dbf/findkey.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "geometry/mapgeom.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "qel/error.h"
#include "searchstate.h"

namespace {

/// How one file is searched through one index slot.
enum class SearchKind
{
    Bad,
    GeoText,   // a name-index search of the geographic engine
    GeoArea,   // the geographic engine's rectangle search
    TableKey,  // a seek or pattern find in a table's index order
    PointArea, // a point table's spatial index
};

struct SearchPlan
{
    SearchKind kind = SearchKind::Bad;
    int type = 0;      // the geographic engine's search type
    OrderHandle order; // a table's index order
    int gix = -1;      // a point table's spatial-index slot
};

bool IsGeoTextType(int type)
{
    return (type >= kGeoKeyId && type <= kGeoKeyPhonetic) ||
           (type >= kGeoKeyPhonetic2 && type <= kGeoKeyPhonetic2Alt);
}

SearchPlan PlanGeo(const IndexSlot& ix)
{
    if (ix.handle < 0)
        return {};
    const int type = ix.handle & 0xFF;
    if (type == kGeoKeyRectangle)
        return {SearchKind::GeoArea, type, {}, -1};
    if (IsGeoTextType(type))
        return {SearchKind::GeoText, type, {}, -1};
    return {};
}

SearchPlan PlanTable(const FileSlot& file, int slot, const IndexSlot& ix)
{
    if (slot == kIdxSlotSpatial)
        return file.IsPointTable() && file.pointIndex >= 0
                   ? SearchPlan{SearchKind::PointArea, 0, {}, file.pointIndex}
                   : SearchPlan{};
    if (ix.handle <= 0)
        return {};
    return {SearchKind::TableKey, 0, OrderHandle{static_cast<std::uint16_t>(ix.handle)}, -1};
}

/// The search of a file through an index slot; Bad for a slot that holds no index of a kind the
/// walk can search.
SearchPlan PlanFor(const FileSlot& file, int slot)
{
    const IndexSlot& ix = file.indexes[static_cast<std::size_t>(slot)];
    if (!ix.Has(kIdxPresent))
        return {};
    switch (file.kind) {
    case FileKind::Geographic:
        return PlanGeo(ix);
    case FileKind::Table:
        return PlanTable(file, slot, ix);
    default:
        return {};
    }
}

bool WantsArea(SearchKind kind)
{
    return kind == SearchKind::GeoArea || kind == SearchKind::PointArea;
}

/// The file the layer shows; null when it has none open.
FileSlot* OwnFile(MapDatabase& db, LayerId layer)
{
    LayerLock lock(db, layer);
    if (!lock || !lock->file || lock->file->engine <= 0)
        return nullptr;
    return lock->file;
}

bool SlotAllowed(IndexId index)
{
    const int slot = index.Slot();
    const int last = index.FileId() == 0 ? kKeyWalkLastGenericSlot : kKeyWalkLastSlot;
    return slot >= kKeyWalkFirstSlot && slot <= last;
}

/// An id naming a file allows only layers that show it.
bool ListFits(MapDatabase& db, IndexId index, std::span<const LayerId> layers)
{
    if (layers.empty() || layers.size() > kWalkMaxLayers || !SlotAllowed(index))
        return false;
    if (index.FileId() == 0)
        return true;
    for (LayerId layer : layers) {
        const FileSlot* file = OwnFile(db, layer);
        if (!file || file->number != index.FileId())
            return false;
    }
    return true;
}

Found SearchGeo(MapDatabase& db, RecordIterator& it, const FileSlot& file, const SearchPlan& plan,
                std::int32_t& record)
{
    KeyWalkState& k = it.key;
    const GeoFileHandle h{file.engine};
    const bool errorBefore = ErrCodeFull().IsError();
    std::int32_t r = -1;
    if (k.started)
        r = BfFindNext(*db.geo, k.geo);
    else if (plan.kind == SearchKind::GeoArea)
        r = BfFindFirst(*db.geo, h, &*k.key.area, plan.type, it.layer, true, k.geo);
    else if (k.pattern)
        r = BfFindFirst(*db.geo, h, *k.key.text, plan.type, it.layer, true, true, k.geo);
    else
        r = BfFindFirstLiteral(*db.geo, h, *k.key.text, plan.type, it.layer, true, k.geo);
    k.rect = plan.kind == SearchKind::GeoArea ? FoundRect::Geographic : FoundRect::None;
    // Keys of the second name's phonetic kinds mark the record; the handle names the record only.
    record = r >= 0 ? (r & ~kGeoSecondNameBit) : r;
    return DbFoundOfEngine(r, errorBefore);
}

/// Puts the table's previous order back when the step is done.
class OrderScope
{
public:
    OrderScope(TableHandle table, OrderHandle order) : table_(table), before_(DbfSelectOrder(table, order)) {}
    ~OrderScope()
    {
        DbfSelectOrder(table_, OrderHandle{static_cast<std::uint16_t>(table_.value | before_.Order())});
    }
    OrderScope(const OrderScope&) = delete;
    OrderScope& operator=(const OrderScope&) = delete;

private:
    TableHandle table_;
    OrderHandle before_;
};

Found SearchTableKey(RecordIterator& it, TableHandle table, const SearchPlan& plan, std::int32_t& record)
{
    KeyWalkState& k = it.key;
    OrderScope order(table, plan.order);
    bool out = false;
    // The record-set test may have moved the table; a next search starts from the row found last.
    if (k.started && DbfGoto(table, k.row, out) == kDbfMoveFailed)
        return Found::Failed;
    const std::string& key = *k.key.text;
    std::int32_t r = kDbfNoRecord;
    if (k.pattern)
        r = k.started ? DbfFindByKeyNext(table, key, out, k.compiled)
                      : DbfFindByKey(table, key, out, k.compiled);
    else
        r = k.started ? DbfSeekNext(table, DbfSeekKey::Text(key), out)
                      : DbfSeek(table, DbfSeekKey::Text(key), out);
    if (r == kDbfMoveFailed)
        return Found::Failed;
    if (out || r < 0)
        return Found::End;
    record = r;
    return Found::Record;
}

/// The next row after the one found last whose point lies in the rectangle.
Found ScanPointRows(const FileSlot& file, KeyWalkState& k, std::int32_t& record)
{
    const TableSlot* table = DbfRefreshTableSlot(TableHandle{static_cast<std::uint16_t>(file.engine)});
    if (table == nullptr)
        return Found::Failed;
    const auto rows = static_cast<std::int32_t>(table->recordCount);
    for (std::int32_t row = k.started ? k.row + 1 : 0; row < rows; ++row) {
        MapPoint p;
        if (!RecRowPoint(file, row, p) || !CrdPointInRect(p, *k.key.area))
            continue;
        k.spatial.lastRect = {p.x, p.y, p.x, p.y};
        record = row;
        return Found::Record;
    }
    return Found::End;
}

Found SearchPointArea(MapDatabase& db, RecordIterator& it, const FileSlot& file, const SearchPlan& plan,
                      std::int32_t& record)
{
    KeyWalkState& k = it.key;
    if (!k.started)
        k.rows = !RecPointIndexSearchable(db, file);
    if (k.rows) {
        k.rect = FoundRect::PointTable;
        return ScanPointRows(file, k, record);
    }
    const std::int32_t r =
        k.started ? GixSearchNext(*db.spatial, k.spatial)
                  : GixSearchFirst(*db.spatial, plan.gix, kPointIndexLayer, *k.key.area, k.spatial);
    k.rect = FoundRect::PointTable;
    if (r == kGixSearchEnd)
        return Found::End;
    if (r < 0)
        return Found::Failed;
    record = r;
    return Found::Record;
}

/// Fails with error 59136 when the index slot is missing or marked for rebuilding.
bool IndexSound(const FileSlot& file, int slot)
{
    const IndexSlot& ix = file.indexes[static_cast<std::size_t>(slot)];
    if (ix.Has(kIdxPresent) && !ix.Has(kIdxMissing))
        return true;
    ErrSet(ErrorCode{kErrIndexMissing}, file.path, ErrArgKind::FileName);
    return false;
}

/// The first or next search in the current layer.
Found Search(MapDatabase& db, RecordIterator& it, std::int32_t& record)
{
    FileSlot* file = OwnFile(db, it.layer);
    if (!file)
        return Found::Failed;
    const SearchPlan plan = PlanFor(*file, it.index.Slot());
    if (plan.kind == SearchKind::Bad || WantsArea(plan.kind) != it.key.key.area.has_value())
        return Found::Failed;
    if (!it.key.started && !IndexSound(*file, it.index.Slot()))
        return Found::Failed;
    const TableHandle table{static_cast<std::uint16_t>(file->engine)};
    Found found = Found::Failed;
    switch (plan.kind) {
    case SearchKind::GeoText:
    case SearchKind::GeoArea:
        found = SearchGeo(db, it, *file, plan, record);
        break;
    case SearchKind::TableKey:
        found = SearchTableKey(it, table, plan, record);
        break;
    case SearchKind::PointArea:
        found = SearchPointArea(db, it, *file, plan, record);
        break;
    case SearchKind::Bad:
        break;
    }
    it.key.started = true;
    if (found == Found::Record)
        it.key.row = record;
    return found;
}

/// Moves the walk to the next layer of the list; false past the last.
bool NextLayer(RecordIterator& it)
{
    if (++it.position >= static_cast<int>(it.layers.size()))
        return false;
    it.layer = it.layers[static_cast<std::size_t>(it.position)];
    it.current = {};
    KeyWalkState& k = it.key;
    k.started = false;
    k.row = -1;
    k.geo = FeatureSearch{};
    k.compiled = WildPattern{};
    k.spatial = GixSearch{};
    k.rows = false;
    k.rect = FoundRect::None;
    return true;
}

} // namespace

FeatureHandle DbWalkByKey(MapDatabase& db, const WalkKey& key, IndexId index, int flags,
                          std::span<const LayerId> layers, RecordSetHandle set, RecordIterator& it)
{
    it = RecordIterator{};
    if (!key.Given() || !ListFits(db, index, layers) || DbRecordSetIsValid(db, set) != 1)
        return kNoFeature;
    it.index = index;
    it.set = set;
    it.layers.assign(layers.begin(), layers.end());
    it.key.active = true;
    it.key.key = key;
    it.key.pattern = (flags & kWalkPattern) != 0;
    return DbKeyWalkNext(db, it);
}

FeatureHandle DbKeyWalkNext(MapDatabase& db, RecordIterator& it)
{
    if (!it.key.active || db.busy != 0)
        return kNoFeature;
    for (;;) {
        if (!it.layer.Valid() && !NextLayer(it))
            return FeatureHandle{kWalkEnd};
        if (LyrSetCurrent(db, it.layer) < 0) {
            it.layer = kNoLayer; // a layer that cannot be made current is passed over
            continue;
        }
        std::int32_t record = -1;
        const Found found = Search(db, it, record);
        if (found == Found::Failed)
            return kNoFeature;
        if (found == Found::End) {
            it.layer = kNoLayer;
            continue;
        }
        // The record found becomes the current record of the layer's part.
        const FeatureHandle h = LyrPackHandle(db, it.layer, RecordNumber{record});
        if (!h.Valid() || RecGotoHandle(db, h) != 0)
            return kNoFeature;
        it.current = RecordNumber{record};
        if (DbRecordSetTest(db, it.set, h) == 1)
            return h;
    }
}

const MapRect* DbWalkFoundRect(const RecordIterator& it)
{
    if (!it.key.active || !it.current.Valid())
        return nullptr;
    switch (it.key.rect) {
    case FoundRect::Geographic:
        return &it.key.geo.spatial.lastRect;
    case FoundRect::PointTable:
        return &it.key.spatial.lastRect;
    case FoundRect::None:
        break;
    }
    return nullptr;
}
