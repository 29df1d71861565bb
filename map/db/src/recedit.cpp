// Adding records, free keys and deleted marks of geographic and table parts (see recedit.h).
//
// Every operation makes the record's layer current and works on the current pair's parts: the
// geographic part (a feature, keyed by column 0) and the table part (a row, keyed by the table's
// key column). A point table is its own table part and has no feature. A key is free for a set of
// parts when no live record of any of them holds it.
#include "db/recedit.h"

#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/keys.h"
#include "db/partner.h"
#include "db/tablepoint.h"
#include "db/walk.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/table.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "messages/records.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/syserror.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace {

/// Results of RecMarkDeleted beyond 0 and -1: the parts that failed, added up.
constexpr int kGeoMarkFailed = -4;
constexpr int kTableMarkFailed = -2;

struct KeyState
{
    std::optional<std::string> base;
};

KeyState& Keys()
{
    static KeyState state;
    return state;
}

std::string KeyBase()
{
    KeyState& state = Keys();
    if (!state.base) {
        const char* login = std::getenv("LOGNAME");
        if (!login || !*login)
            login = std::getenv("USER");
        state.base = std::string(login && *login ? login : "USER").substr(0, kKeyBaseMax);
    }
    return *state.base;
}

char KeySeparator()
{
    const std::string text = MsgText(kMsgKeySeparator);
    return text.empty() ? '-' : text[0];
}

bool IsBlank(std::string_view key)
{
    return key.find_first_not_of(' ') == std::string_view::npos;
}

std::string Trimmed(std::string_view key)
{
    const auto first = key.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(key.substr(first, key.find_last_not_of(' ') - first + 1));
}

bool IsGeoPart(const LayerRecord* part)
{
    return part && part->file && part->file->kind == FileKind::Geographic && part->file->engine > 0;
}

bool IsTablePart(const LayerRecord* part)
{
    return part && part->file && part->file->kind == FileKind::Table && part->file->engine > 0;
}

TableHandle TableOf(const LayerRecord& part)
{
    return {static_cast<std::uint16_t>(part.file->engine)};
}

GeoFileHandle GeoOf(const LayerRecord& part)
{
    return GeoFileHandle{part.file->engine};
}

bool ReadOnly(const LayerRecord& part)
{
    return (part.flags & kLayerReadOnly) != 0 || part.file->access == 0;
}

/// The parts of the current layer that an operation touches: a feature part and a row part, each
/// null when not touched. A point table touches its rows only.
struct Parts
{
    LayerRecord* geo = nullptr;
    LayerRecord* table = nullptr;
};

/// The current layer's parts named by the parts bits (kPartsGeo, kPartsTable).
Parts CurrentParts(MapDatabase& db, std::uint16_t bits)
{
    LayerRecord* geo = LyrCurrentGeo(db);
    LayerRecord* table = LyrCurrentTable(db);
    Parts p;
    if (IsTablePart(table) && table == geo) // a point table
        geo = nullptr;
    if ((bits & kPartsGeo) != 0 && IsGeoPart(geo))
        p.geo = geo;
    if ((bits & kPartsTable) != 0 && IsTablePart(table))
        p.table = table;
    return p;
}

/// Every part of the current layer.
Parts AllParts(MapDatabase& db)
{
    return CurrentParts(db, kPartsGeo | kPartsTable);
}

// Keys held by live records.

/// Whether the live feature holds exactly the key: 1 yes, 0 no, -1 its key cannot be read.
int FeatureHoldsKey(MapDatabase& db, FeatureHandle h, std::string_view key)
{
    std::array<std::uint8_t, kValueBufferSize> value{};
    const int r = DbGetValue(db, h, FieldId{0}, value, 0);
    if (r == -1)
        return -1;
    return r == 0 && key == Trimmed(reinterpret_cast<const char*>(value.data())) &&
                   DbIsRecordDeleted(db, h) == 0
               ? 1
               : 0;
}

/// GeoKeyHeld through the name index, which holds the ID key of every live feature while it is
/// kept: its hits are only candidates (it compares a key's first characters only), each checked
/// against the feature's own key. Nothing when the index is missing, not kept just now, or cannot
/// answer.
std::optional<int> IndexedGeoKeyHeld(MapDatabase& db, LayerRecord& geo, std::string_view key,
                                     FeatureHandle except)
{
    const GeoFileHandle file{geo.file->engine};
    const int status = BfIndexStatus(*db.geo, file);
    if (status < 0 || (status & kGeoNoNameIndex) != 0 || geo.file->Has(kSlotUpkeepSuspended) ||
        geo.file->indexes[kIdxSlotKey].Has(kIdxMissing))
        return std::nullopt;
    FeatureSearch search;
    std::int32_t r = BfFindFirstLiteral(*db.geo, file, key, kGeoKeyId, geo.settings.ownId, false, search);
    for (; r >= 0; r = BfFindNext(*db.geo, search)) {
        const FeatureHandle h = LyrPackHandle(db, geo.settings.ownId, RecordNumber{r & ~kGeoSecondNameBit});
        if (h == except)
            continue;
        if (const int held = FeatureHoldsKey(db, h, key); held != 0)
            return held;
    }
    // A search the index could not answer (a layer it holds no key of among them) is the walk's.
    if (r != kGeoSearchEnd)
        return std::nullopt;
    return 0;
}

/// The rows of a table part that hold a key.
struct RowMatch
{
    int held = 0;              // 1 a live row holds it, 0 none does, -1 the search failed
    std::int32_t deleted = -1; // a deleted row that holds it (when asked for), -1 none
};

/// Whether the key index of a table part can answer for its live rows: present and not older than
/// its table. (The table engine answers for the rows changed while its upkeep is suspended, and for
/// the current row's change before it is written back.)
bool KeyIndexCurrent(LayerRecord& table)
{
    const IndexSlot& index = table.file->indexes[kIdxSlotKey];
    return index.Has(kIdxPresent) && !index.Has(kIdxMissing) && index.handle > 0;
}

/// Looks the key up in the key index, which holds live rows only: 1 found, 0 not, -1 failed.
int SeekLiveKey(LayerRecord& table, const std::string& key)
{
    const TableHandle t = TableOf(table);
    const IndexSlot& index = table.file->indexes[kIdxSlotKey];
    bool missing = false;
    const std::int32_t at = DbfFindKeyRecord(t, OrderHandle{static_cast<std::uint16_t>(index.handle)},
                                             DbfSeekKey::Text(key), missing);
    if (at == kDbfMoveFailed)
        return -1;
    return at >= 0 && !missing ? 1 : 0;
}

/// Finds the rows that hold the key: live ones through the key index when it is current, else
/// (and for a deleted one when asked) row by row.
RowMatch FindRowsWithKey(LayerRecord& table, const std::string& key, bool wantDeleted)
{
    RowMatch m;
    const TableHandle t = TableOf(table);
    const FieldId column = table.file->keyColumn;
    if (!column.Valid())
        return m;
    const bool indexed = KeyIndexCurrent(table);
    if (indexed) {
        m.held = SeekLiveKey(table, key);
        if (m.held != 0 || !wantDeleted)
            return m;
    }
    const TableSlot* slot = DbfRefreshTableSlot(t);
    if (!slot)
        return {-1, -1};
    const auto rows = static_cast<std::int32_t>(slot->recordCount);
    bool anyDeleted = false;
    for (std::int32_t row = 0; row < rows; ++row) {
        bool out = false;
        if (DbfGoto(t, row, out) != row || out)
            return {-1, -1};
        const int deleted = DbfIsDeleted(t);
        if (deleted < 0)
            return {-1, -1};
        anyDeleted = anyDeleted || deleted == 1;
        if ((deleted == 0 && indexed) || (deleted == 1 && (!wantDeleted || m.deleted >= 0)))
            continue;
        std::string text;
        if (DbfGetFieldText(column, text) != 1)
            return {-1, -1};
        if (Trimmed(text) != key)
            continue;
        if (deleted == 0) {
            m.held = 1;
            return m;
        }
        m.deleted = row;
        if (indexed)
            return m;
    }
    // A whole pass that met no deleted row: none is looked for again until a row is deleted
    // (MarkTableRow is the one way a row of an open table becomes deleted).
    if (!anyDeleted)
        table.file->Set(kSlotNoDeletedRows, true);
    return m;
}

/// Puts a part back on the record it stood on before a key search moved its engine.
void Restore(MapDatabase& db, LayerRecord* part, RecordNumber record)
{
    if (!part || !record.Valid())
        return;
    if (IsTablePart(part))
        RecGotoTableRow(db, *part, record.value);
    else
        RecSetGeoRecord(db, *part, record.value);
}

/// Whether a live record of the parts holds the key: 1 yes, 0 no, -1 a search failed. The parts
/// stay on their records.
int KeyHeld(MapDatabase& db, const Parts& parts, const std::string& key)
{
    const LayerId current = LyrCurrentId(db);
    const RecordNumber geoAt = parts.geo ? parts.geo->currentRecord : RecordNumber{};
    const RecordNumber tableAt = parts.table ? parts.table->currentRecord : RecordNumber{};
    int held = parts.geo ? RecGeoKeyHeld(db, *parts.geo, key) : 0;
    if (held == 0 && parts.table)
        held = FindRowsWithKey(*parts.table, key, false).held;
    // The walk over the features made their layer current: the pair's own layer comes back.
    LyrSetCurrent(db, current);
    Restore(db, parts.geo, geoAt);
    Restore(db, parts.table, tableAt);
    return held;
}

/// The width of the key column of a table part.
int TableKeyWidth(const LayerRecord& table)
{
    const ExtFieldDesc* d = table.file->keyColumn.Valid() ? DbfFieldInfo(table.file->keyColumn) : nullptr;
    return d ? d->width : 0;
}

/// The key width of the parts: the smaller of their key columns' widths.
int KeyWidth(const Parts& parts)
{
    if (parts.geo && parts.table)
        return std::min(kGeoKeyWidth, TableKeyWidth(*parts.table));
    return parts.geo ? kGeoKeyWidth : parts.table ? TableKeyWidth(*parts.table) : 0;
}

/// Whether the key is the one that the resumed searches are made for, and so still taken: asking
/// the key index for a key that thousands of rows hold costs a step for each of them.
bool ResumedKey(const KeyResume* resume, const std::string& key)
{
    return resume && resume->next && resume->key == key;
}

/// A free key for the parts: how it was made (0 given, 1 suffix, 2 generated), or nothing. A suffix
/// search resumes as `resume` says; it is kept only when a key was made.
std::optional<std::string> RecMakeKey(MapDatabase& db, const Parts& parts, std::string& key, int& how,
                                      KeyResume* resume = nullptr)
{
    const int width = KeyWidth(parts);
    if ((!parts.geo && !parts.table) || width <= 0 || DbIsBusy(db))
        return std::nullopt;
    bool failed = false;
    const KeyIsFree isFree = [&](const std::string& candidate) {
        const int held = KeyHeld(db, parts, candidate);
        failed = failed || held < 0;
        return held == 0;
    };
    std::optional<std::string> made;
    if (IsBlank(key)) {
        how = 2;
        const LayerRecord& counted = parts.table ? *parts.table : *parts.geo;
        made = RecGenerateKey(KeyBase(), DbFileRecordCount(db, counted.file->Handle()), width, isFree);
    } else if (const std::string trimmed = RecHeldKey(key, width);
               !ResumedKey(resume, trimmed) && isFree(trimmed)) {
        how = 0;
        made = trimmed;
    } else {
        how = 1;
        key = trimmed;
        if (!failed) {
            KeyResume next = resume ? *resume : KeyResume{};
            made = RecKeySuffix(key, KeySeparator(), width, isFree, resume ? &next : nullptr);
            if (resume && made && !failed)
                *resume = std::move(next);
        }
    }
    if (failed)
        return std::nullopt;
    return made;
}

// Adding.

/// Appends a feature with the key to the geographic part and makes it the part's current record.
bool AddFeature(MapDatabase& db, LayerRecord& geo, const std::string& key)
{
    FileSlot& slot = *geo.file;
    const std::int32_t records = DbFileRecordCount(db, slot.Handle());
    if (records < 0 || FlgGrowArray(db, slot.flagArray, true) != 0)
        return false;
    const std::int32_t record = BfAppendFeature(*db.geo, GeoOf(geo));
    const LayerId layer = geo.settings.ownId;
    const std::array<std::uint8_t, 2> layerBytes{static_cast<std::uint8_t>(layer.value),
                                                 static_cast<std::uint8_t>(layer.value >> 8)};
    const bool written =
        record >= 0 &&
        BfPutColumnValue(*db.geo, GeoFieldId::Of(GeoOf(geo), static_cast<int>(GeoColumn::Layer)),
                         layerBytes) >= 0 &&
        BfPutColumnText(*db.geo, GeoFieldId::Of(GeoOf(geo), static_cast<int>(GeoColumn::Id)), key) >= 0;
    if (!written) {
        FlgSetRecordCount(db, slot.flagArray, record >= 0 ? record + 1 : records);
        return false;
    }
    return RecSetGeoRecord(db, geo, record) == 0;
}

/// Gives the table part a row with the key: a deleted row holding it is recalled and blanked,
/// else a blank row is appended; the row becomes current. False when a live row holds the key
/// or a step fails.
bool AddTableRow(MapDatabase& db, LayerRecord& table, const std::string& key)
{
    FileSlot& slot = *table.file;
    const TableHandle t = TableOf(table);
    // Only a table that may hold deleted rows is searched row by row for one with the key; a new
    // table's rows are appended without that search, which would make filling it quadratic.
    const RowMatch match =
        key.empty() ? RowMatch{} : FindRowsWithKey(table, key, !slot.Has(kSlotNoDeletedRows));
    if (match.held != 0)
        return false;
    std::int32_t row = match.deleted;
    if (row >= 0) {
        if (RecGotoTableRow(db, table, row) != 0 || DbfSetDeleted(t, false) < 0 || DbfBlankRecord(t) != 1)
            return false;
    } else {
        const std::int32_t rows = DbFileRecordCount(db, slot.Handle());
        if (rows < 0 || (slot.flagArray >= 0 && FlgGrowArray(db, slot.flagArray, true) != 0))
            return false;
        row = DbfAppendBlank(t);
        if (row < 0) {
            if (slot.flagArray >= 0)
                FlgSetRecordCount(db, slot.flagArray, rows);
            return false;
        }
    }
    if (slot.keyColumn.Valid() && DbfPutFieldText(slot.keyColumn, key) != 1)
        return false;
    return RecGotoTableRow(db, table, row) == 0;
}

// Deleting.

/// Writes the deleted mark of the geographic part's current feature; 0 or -1.
int MarkGeoRecord(MapDatabase& db, LayerRecord& geo, bool on)
{
    if (!geo.currentRecord.Valid())
        return -1;
    const std::array<std::uint8_t, 1> mark{static_cast<std::uint8_t>(on ? 1 : 0)};
    return BfPutColumnValue(*db.geo, GeoFieldId::Of(GeoOf(geo), static_cast<int>(GeoColumn::Deleted)), mark) <
                   0
               ? -1
               : 0;
}

/// Writes the deleted mark of the table part's current row, keeping a point table's spatial index
/// in step: 0 (also without a current row or when the mark already is so), or -1.
int MarkTableRow(MapDatabase& db, LayerRecord& table, bool on)
{
    const std::int32_t row = table.currentRecord.value;
    if (!table.currentRecord.Valid())
        return 0;
    const TableHandle t = TableOf(table);
    const int deleted = DbfIsDeleted(t);
    if (deleted < 0)
        return -1;
    if ((deleted == 1) == on)
        return 0;
    FileSlot& slot = *table.file;
    if (on && RecPointChanged(db, slot, row) != 0)
        return -1;
    if (DbfSetDeleted(t, on) < 0)
        return -1;
    if (on)
        slot.Set(kSlotNoDeletedRows, false);
    if (!on && slot.IsPointTable()) {
        // A recalled row takes its place in the spatial index again.
        if (slot.Has(kSlotPointMoved) && slot.pointRow != row && RecSyncPointIndex(db, slot) != 0)
            return -1;
        slot.Set(kSlotPointMoved, true);
        slot.pointRow = row;
        return RecSyncPointIndex(db, slot);
    }
    return 0;
}

/// The deleted twin of the own part's current record, found record by record since the indexes
/// hold live records only; the other part then stands on it. False when there is none.
bool FindDeletedTwin(MapDatabase& db, LayerRecord& own, LayerRecord& other)
{
    std::string key;
    if (!RecReadPartKey(db, own, key) || key.empty())
        return false;
    if (IsTablePart(&other)) {
        const RowMatch m = FindRowsWithKey(other, key, true);
        return m.deleted >= 0 && RecGotoTableRow(db, other, m.deleted) == 0;
    }
    std::int32_t total = 0;
    std::int32_t deleted = 0;
    if (!IsGeoPart(&other) || BfRecordCounts(*db.geo, GeoOf(other), LayerId{}, total, deleted) < 0 ||
        deleted == 0)
        return false;
    for (std::int32_t r = 0; r < total; ++r) {
        std::array<std::uint8_t, 2> mark{};
        std::string text;
        if (BfRecordLayer(*db.geo, GeoOf(other), r) != other.settings.ownId ||
            BfGetColumnValue(*db.geo, GeoFieldId::Of(GeoOf(other), static_cast<int>(GeoColumn::Deleted)),
                             mark) < 0 ||
            mark[0] == 0 ||
            BfGetColumnText(*db.geo, GeoFieldId::Of(GeoOf(other), static_cast<int>(GeoColumn::Id)), text) < 0)
            continue;
        if (Trimmed(text) == key)
            return RecSetGeoRecord(db, other, r) == 0;
    }
    return false;
}

/// Marks the record and its requested twin; 0, -1 refused, else the failed parts' codes added up.
int RecMarkDeleted(MapDatabase& db, FeatureHandle record, std::uint16_t bits, bool on)
{
    if (RecGotoHandle(db, record) != 0)
        return -1;
    Parts parts = CurrentParts(db, bits);
    if (!parts.geo && !parts.table)
        return -1;
    if ((parts.geo && ReadOnly(*parts.geo)) || (parts.table && ReadOnly(*parts.table))) {
        ErrSet(kErrReadOnly, MsgText(kMsgDeleteReadOnly), ErrArgKind::Text);
        return -1;
    }
    // A part that is not the record's own is its twin, found by key; without one it is dropped.
    LayerRecord* own = LyrCurrentRecord(db);
    const bool needsTwin = (parts.geo && parts.geo != own) || (parts.table && parts.table != own);
    // A deleted twin is not in the key indexes: recalling looks for it record by record.
    LayerRecord* other = parts.geo != own ? parts.geo : parts.table;
    if (needsTwin && !RecSyncParts(db).Valid() &&
        (on || own == nullptr || other == nullptr || !FindDeletedTwin(db, *own, *other))) {
        if (parts.geo != own)
            parts.geo = nullptr;
        if (parts.table != own)
            parts.table = nullptr;
    }
    for (LayerRecord* part : {parts.geo, parts.table})
        if (part)
            LyrSetFlag(db, part->settings.ownId, kFlagFileMark, 1);
    int result = 0;
    if (parts.geo && MarkGeoRecord(db, *parts.geo, on) != 0)
        result += kGeoMarkFailed;
    if (parts.table && MarkTableRow(db, *parts.table, on) != 0)
        result += kTableMarkFailed;
    // A record deleted or recalled alone is no longer its twin's: the pair is out of step until the
    // next lookup by key asks the indexes, which hold live records only. Twins marked together stay
    // each other's, so that a deleted feature still reads the values it had.
    LayerRecord* geo = LyrCurrentGeo(db);
    LayerRecord* table = LyrCurrentTable(db);
    const bool together = parts.geo && parts.table && result == 0;
    if (geo && table && geo != table && !together) {
        geo->recordLoaded = 0;
        table->recordLoaded = 0;
    }
    return result;
}

} // namespace

std::string RecHeldKey(std::string_view key, int width)
{
    return Trimmed(Trimmed(key).substr(0, static_cast<std::size_t>(std::max(width, 0))));
}

int RecGeoKeyHeld(MapDatabase& db, LayerRecord& geo, std::string_view key, FeatureHandle except)
{
    if (const std::optional<int> held = IndexedGeoKeyHeld(db, geo, key, except))
        return *held;
    RecordIterator it;
    const LayerId layers[] = {geo.settings.ownId};
    FeatureHandle h = DbWalkByIndex(db, IndexId{0}, layers, kNoRecordSet, it);
    for (; h.Valid(); h = DbNextRecord(db, it)) {
        if (h == except)
            continue;
        if (const int held = FeatureHoldsKey(db, h, key); held != 0)
            return held;
    }
    return h.value == kWalkEnd ? 0 : -1;
}

void DbSetKeyBase(std::string_view userName)
{
    Keys().base = std::string(userName.substr(0, kKeyBaseMax));
}

std::string DbKeyBase()
{
    return KeyBase();
}

int DbResolveParts(MapDatabase& db, LayerId layer, std::uint16_t request, std::uint16_t& parts)
{
    parts = 0;
    const int type = LyrGetType(db, layer);
    const bool hasGeo = LyrGeoPart(db, layer).Valid();
    const bool hasTable = LyrTablePart(db, layer).Valid();
    switch (static_cast<LayerType>(type)) {
    case LayerType::Region:
    case LayerType::Line:
    case LayerType::Point:
        if (request & (kPartOwn | kPartGeo))
            parts |= kPartsGeo;
        if (request & (kPartLinked | kPartTable))
            parts |= kPartsTable;
        break;
    case LayerType::Notype:
        if (request & (kPartLinked | kPartGeo))
            parts |= kPartsGeo;
        if (request & (kPartOwn | kPartTable))
            parts |= kPartsTable;
        break;
    case LayerType::Dpoint:
        parts = kPartsTable;
        break;
    default:
        return -1;
    }
    if (!hasGeo)
        parts &= static_cast<std::uint16_t>(~kPartsGeo);
    if (!hasTable)
        parts &= static_cast<std::uint16_t>(~kPartsTable);
    return 0;
}

FeatureHandle DbAddRecord(MapDatabase& db, LayerId layer, std::string_view key, std::uint16_t request)
{
    std::uint16_t bits = 0;
    if (DbResolveParts(db, layer, request, bits) != 0 || bits == 0 || LyrSetCurrent(db, layer) < 0)
        return kNoFeature;
    const Parts parts = CurrentParts(db, bits);
    if ((!parts.geo && !parts.table) || (parts.geo && ReadOnly(*parts.geo)) ||
        (parts.table && ReadOnly(*parts.table)))
        return kNoFeature;
    std::string text = RecHeldKey(key, KeyWidth(AllParts(db)));
    bool checked = !db.options.checkKeys;
    const bool keyed = parts.geo || (parts.table && parts.table->file->keyColumn.Valid());
    if (IsBlank(text) && keyed) {
        int how = 0;
        const auto made = RecMakeKey(db, AllParts(db), text, how);
        if (!made)
            return kNoFeature;
        text = *made;
        checked = true;
    } else if (!keyed) {
        checked = true;
    }
    bool geoAdded = false;
    if (parts.geo && (checked || KeyHeld(db, Parts{parts.geo, nullptr}, text) == 0))
        geoAdded = AddFeature(db, *parts.geo, text);
    bool tableAdded = false;
    if (parts.table && (checked || KeyHeld(db, Parts{nullptr, parts.table}, text) == 0))
        tableAdded = AddTableRow(db, *parts.table, text);
    if (!geoAdded && !tableAdded)
        return kNoFeature;
    // The handle of the record in the layer's own part when that part was added, else the other.
    const LayerRecord* own = LyrCurrentRecord(db);
    const LayerRecord* added = (own == parts.geo && geoAdded) || (own == parts.table && tableAdded) ? own
                               : geoAdded ? parts.geo
                                          : parts.table;
    return LyrPackHandle(db, added->settings.ownId, added->currentRecord);
}

bool RecAddPartnerRow(MapDatabase& db, LayerRecord& table, const std::string& key)
{
    if (!IsTablePart(&table) || ReadOnly(table) || !table.file->keyColumn.Valid() || IsBlank(key))
        return false;
    if (static_cast<int>(key.size()) > TableKeyWidth(table)) {
        ErrSet(ErrorCode{kErrKeyNoRoom}, MsgText(kMsgKeyNoRoom), ErrArgKind::Text);
        return false;
    }
    return AddTableRow(db, table, key);
}

void RecDropPartnerRow(MapDatabase& db, LayerRecord& table)
{
    if (IsTablePart(&table) && table.currentRecord.Valid())
        MarkTableRow(db, table, true);
}

int DbMakeUniqueKey(MapDatabase& db, LayerId layer, std::string& key, std::size_t size)
{
    KeyResume fresh;
    return DbMakeUniqueKeyResumed(db, layer, key, size, fresh);
}

int DbMakeUniqueKeyResumed(MapDatabase& db, LayerId layer, std::string& key, std::size_t size,
                           KeyResume& resume)
{
    if (LyrSetCurrent(db, layer) < 0)
        return -1;
    int how = 0;
    std::string work = key;
    const auto made = RecMakeKey(db, AllParts(db), work, how, &resume);
    if (!made)
        return -1;
    if (size == 0)
        return 3;
    key = made->substr(0, size - 1);
    if (made->size() > size - 1)
        return 3;
    return how == 0 ? 1 : how == 1 ? 0 : 2;
}

int DbMarkRecordDeleted(MapDatabase& db, FeatureHandle record, std::uint16_t request, bool on)
{
    std::uint16_t parts = 0;
    const LayerId layer = LyrHandleLayer(db, record);
    if (!layer.Valid() || DbResolveParts(db, layer, request, parts) != 0 || parts == 0)
        return -1;
    return RecMarkDeleted(db, record, parts, on) == 0 ? 0 : -1;
}

int DbDeleteRecord(MapDatabase& db, FeatureHandle record, std::uint16_t request)
{
    return DbMarkRecordDeleted(db, record, request, true);
}

int DbUndeleteRecord(MapDatabase& db, FeatureHandle record, std::uint16_t request)
{
    return DbMarkRecordDeleted(db, record, request, false);
}

std::int32_t DbFileRecordCount(MapDatabase& db, FileHandle file)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot || DbIsBusy(db))
        return -1;
    std::int32_t total = 0;
    if (slot->kind == FileKind::Table)
        return DrvTableRecordCount(db, *slot, total) == 0 ? total : -1;
    if (slot->kind != FileKind::Geographic)
        return -1;
    std::int32_t deleted = 0;
    if (BfRecordCounts(*db.geo, GeoFileHandle{slot->engine}, LayerId{}, total, deleted) < 0)
        return -1;
    return total;
}
