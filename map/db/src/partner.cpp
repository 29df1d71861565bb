// The current records of a linked pair and the twin lookup by key (see partner.h).
#include "db/partner.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/fileslot.h"
#include "db/tablepoint.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"

#include <string_view>

namespace {

constexpr int kGeoKeyColumn = 0;
constexpr std::int32_t kNotFound = -1;
constexpr std::int32_t kSearchFailed = -2;
/// A batch of twins reads the whole layer's keys: it pays from one row in this many features on.
constexpr std::int64_t kBatchShare = 8;

bool IsGeoPart(const LayerRecord& part)
{
    return part.file && part.file->kind == FileKind::Geographic && part.file->engine > 0;
}

bool IsTablePart(const LayerRecord& part)
{
    return part.file && part.file->kind == FileKind::Table && part.file->engine > 0;
}

TableHandle TableOfPart(const LayerRecord& part)
{
    return TableHandle{static_cast<std::uint16_t>(part.file->engine)};
}

/// Records the part's new current record; a change clears its in-step byte.
void SetCurrent(LayerRecord& part, std::int32_t record)
{
    const RecordNumber number{record < 0 ? -1 : record};
    if (part.currentRecord != number)
        part.recordLoaded = 0;
    part.currentRecord = number;
}

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// Puts the engine of a part back on the part's current record (another walk may have moved it).
bool Reposition(MapDatabase& db, LayerRecord& part)
{
    const std::int32_t record = part.currentRecord.value;
    if (IsTablePart(part)) {
        const TableSlot* slot = DbfTableSlot(TableOfPart(part));
        if (slot && slot->current == record)
            return true;
        bool outside = false;
        return DbfGoto(TableOfPart(part), record, outside) == record && !outside;
    }
    return IsGeoPart(part) && BfGoto(*db.geo, GeoFileHandle{part.file->engine}, record) == record;
}

/// Whether the key index can answer for the live rows: not when it is older than its table. (While
/// its upkeep is suspended for a batch the table engine answers for the rows changed meanwhile.)
bool KeyIndexAnswers(const LayerRecord& table)
{
    return !table.file->indexes[kIdxSlotKey].Has(kIdxMissing);
}

/// The live row whose key is `key`, found row by row: its number (the table then stands on it),
/// kNotFound, or kSearchFailed.
std::int32_t ScanForKey(LayerRecord& table, std::string_view key)
{
    const TableHandle t = TableOfPart(table);
    const TableSlot* slot = DbfRefreshTableSlot(t);
    if (!slot)
        return kSearchFailed;
    const auto rows = static_cast<std::int32_t>(slot->recordCount);
    std::string text;
    for (std::int32_t row = 0; row < rows; ++row) {
        bool outside = false;
        if (DbfGoto(t, row, outside) != row || outside)
            return kSearchFailed;
        const int deleted = DbfIsDeleted(t);
        if (deleted < 0 || (deleted == 0 && DbfGetFieldText(table.file->keyColumn, text) != 1))
            return kSearchFailed;
        if (deleted == 0 && Trimmed(text) == key) {
            SetCurrent(table, row);
            return row;
        }
    }
    return kNotFound;
}

FeatureHandle HandleOf(MapDatabase& db, const LayerRecord& part)
{
    return LyrPackHandle(db, part.settings.ownId, part.currentRecord);
}

} // namespace

int RecSetGeoRecord(MapDatabase& db, LayerRecord& geo, std::int32_t record)
{
    if (!IsGeoPart(geo) || BfGoto(*db.geo, GeoFileHandle{geo.file->engine}, record) != record) {
        SetCurrent(geo, -1);
        return -1;
    }
    SetCurrent(geo, record);
    return 0;
}

int RecGotoTableRow(MapDatabase& db, LayerRecord& table, std::int32_t row)
{
    if (!IsTablePart(table))
        return -1;
    // A point moved on the row being left goes back into the spatial index first.
    if (table.file->Has(kSlotPointMoved) && table.file->pointRow != row)
        RecSyncPointIndex(db, *table.file);
    bool outside = false;
    const std::int32_t at = DbfGoto(TableOfPart(table), row, outside);
    if (at == kDbfMoveFailed || outside || at != row) {
        SetCurrent(table, -1);
        return -1;
    }
    SetCurrent(table, row);
    return 0;
}

int RecGotoHandle(MapDatabase& db, FeatureHandle record)
{
    const LayerId layer = LyrHandleLayer(db, record);
    const RecordNumber number = LyrHandleRecord(db, record);
    if (!layer.Valid() || !number.Valid() || LyrSetCurrent(db, layer) < 0)
        return -1;
    LayerRecord* current = LyrCurrentRecord(db);
    if (!current)
        return -1;
    if (IsTablePart(*current))
        return RecGotoTableRow(db, *current, number.value);
    return RecSetGeoRecord(db, *current, number.value);
}

bool RecReadPartKey(MapDatabase& db, LayerRecord& part, std::string& key)
{
    key.clear();
    if (IsGeoPart(part)) {
        if (BfGetColumnText(*db.geo, GeoFieldId::Of(GeoFileHandle{part.file->engine}, kGeoKeyColumn), key) <
            0)
            return false;
    } else if (IsTablePart(part) && part.file->keyColumn.Valid()) {
        if (DbfGetFieldText(part.file->keyColumn, key) != 1)
            return false;
    } else {
        return false;
    }
    key = std::string(Trimmed(key));
    return true;
}

std::int32_t RecFindTableByKey(MapDatabase&, LayerRecord& table, const std::string& key)
{
    if (!IsTablePart(table))
        return kSearchFailed;
    const IndexSlot& index = table.file->indexes[kIdxSlotKey];
    if (!index.Has(kIdxPresent) || index.handle <= 0)
        return kSearchFailed;
    if (!KeyIndexAnswers(table))
        return ScanForKey(table, key);
    bool missing = false;
    const std::int32_t at =
        DbfFindKeyRecord(TableOfPart(table), OrderHandle{static_cast<std::uint16_t>(index.handle)},
                         DbfSeekKey::Text(key), missing);
    if (at == kDbfMoveFailed)
        return kSearchFailed;
    if (missing || at < 0)
        return kNotFound;
    SetCurrent(table, at);
    return at;
}

std::int32_t RecFindGeoByKey(MapDatabase& db, LayerRecord& geo, const std::string& key)
{
    if (!IsGeoPart(geo))
        return kSearchFailed;
    FeatureSearch search;
    const std::int32_t found = BfFindFirstLiteral(*db.geo, GeoFileHandle{geo.file->engine}, key, kGeoKeyId,
                                                  geo.settings.ownId, true, search);
    if (found < 0)
        return kNotFound;
    SetCurrent(geo, found);
    return found;
}

FeatureHandle RecSyncParts(MapDatabase& db, const std::string* knownKey)
{
    LayerRecord* current = LyrCurrentRecord(db);
    LayerRecord* geo = LyrCurrentGeo(db);
    LayerRecord* table = LyrCurrentTable(db);
    if (!current)
        return kNoTwin;
    if (geo && geo == table)
        return HandleOf(db, *current);
    if (!geo || !table)
        return kNoSecondPart;
    LayerRecord& other = current == geo ? *table : *geo;
    if (current->recordLoaded && other.recordLoaded && other.currentRecord.Valid() && Reposition(db, other))
        return HandleOf(db, other);
    std::string read;
    if (!current->currentRecord.Valid() || (!knownKey && !RecReadPartKey(db, *current, read)))
        return kNoTwin;
    const std::string& key = knownKey ? *knownKey : read;
    std::int32_t found = kNotFound;
    if (!key.empty())
        found = &other == table ? RecFindTableByKey(db, other, key) : RecFindGeoByKey(db, other, key);
    if (found < 0) {
        SetCurrent(other, -1);
        current->recordLoaded = 0;
        return kNoTwin;
    }
    current->recordLoaded = 1;
    other.recordLoaded = 1;
    return HandleOf(db, other);
}

FeatureHandle DbLinkedRecord(MapDatabase& db, FeatureHandle record)
{
    if (RecGotoHandle(db, record) != 0)
        return kNoTwin;
    return RecSyncParts(db);
}

bool DbLinkedRecords(MapDatabase& db, std::span<const FeatureHandle> records,
                     std::vector<FeatureHandle>& twins)
{
    twins.clear();
    if (records.empty())
        return false;
    const LayerId layer = LyrHandleLayer(db, records.front());
    if (!layer.Valid() || LyrSetCurrent(db, layer) < 0)
        return false;
    LayerRecord* current = LyrCurrentRecord(db);
    LayerRecord* geo = LyrCurrentGeo(db);
    LayerRecord* table = LyrCurrentTable(db);
    if (!current || !geo || !table || geo == table || current != table || !IsGeoPart(*geo) ||
        !IsTablePart(*table))
        return false;
    // One pass reads every key of the layer: worth it when the rows are a good share of them.
    const GeoFileHandle file{geo->file->engine};
    std::int32_t total = 0, deleted = 0;
    if (BfRecordCounts(*db.geo, file, geo->settings.ownId, total, deleted) != 0 ||
        static_cast<std::int64_t>(records.size()) * kBatchShare < total)
        return false;
    for (const FeatureHandle record : records)
        if (LyrHandleLayer(db, record) != layer)
            return false;
    NdbIdKeyTable keys;
    if (!BfReadIdKeys(*db.geo, file, geo->settings.ownId, keys))
        return false;
    // The rows' keys, looked up together; a row without a key has no twin.
    std::vector<NdbIdKeyTable::Key> queries(records.size());
    std::vector<bool> keyed(records.size(), false);
    std::string key;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordNumber row = LyrHandleRecord(db, records[i]);
        if (row.Valid() && RecGotoTableRow(db, *table, row.value) == 0 && RecReadPartKey(db, *table, key) &&
            !key.empty()) {
            queries[i] = NdbIdKeyTable::QueryKey(key);
            keyed[i] = true;
        }
    }
    const std::vector<std::int32_t> found = keys.FindAll(queries);
    twins.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        twins.push_back(keyed[i] && found[i] >= 0
                            ? LyrPackHandle(db, geo->settings.ownId, RecordNumber{found[i]})
                            : kNoTwin);
    // The geographic part was not moved: neither part is in step with the other now.
    table->recordLoaded = 0;
    geo->recordLoaded = 0;
    return true;
}
