// Field reads and writes of any record of a geographic or table layer, through either part of a
// linked pair (see access.h).
//
// A field lies in one part: a built-in column of the geographic file or a column of the table. The
// record's own part is read directly; a field of the other part is read on the record's twin,
// found by key (partner.h), and reads as blank when there is none. Writing such a field of a
// feature without a row creates the row when the database creates rows on write. A key field is
// written on both twins, so that they stay linked; when the second write fails the first is undone.
// A point table is its own twin: its generic record properties are computed from the row's point
// (pseudo.h), and a write that moves the point keeps the table's spatial index in step
// (tablepoint.h).
#include "db/access.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/fileslot.h"
#include "db/partner.h"
#include "db/pseudo.h"
#include "db/recedit.h"
#include "db/tablepoint.h"
#include "db/values.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "linkedvalues.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "messages/records.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/syserror.h"
#include "sys/units.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::int32_t kGenericLimit = 54;
constexpr int kKeyColumn = 0;
constexpr int kLastGeoColumn = 50;
constexpr std::size_t kSmallValue = 32;
/// Generic ids that a point table maps to its coordinate columns: X and Y, and the sides of the
/// point's rectangle.
enum PointColumnId : std::int32_t
{
    kIdX = 20,
    kIdY = 21,
    kIdMbrXMin = 23,
    kIdMbrYMin = 24,
    kIdMbrXMax = 25,
    kIdMbrYMax = 26,
};

bool IsGeo(const LayerRecord* part)
{
    return part && part->file && part->file->kind == FileKind::Geographic && part->file->engine > 0;
}

bool IsTable(const LayerRecord* part)
{
    return part && part->file && part->file->kind == FileKind::Table && part->file->engine > 0;
}

GeoFileHandle GeoOf(const LayerRecord& part)
{
    return GeoFileHandle{part.file->engine};
}

/// The field of a point table that a generic id stands for: the key and coordinate columns, the
/// pseudo-fields kept as they are, nothing for the rest.
FieldId PointFieldId(const FileSlot& point, FieldId id)
{
    switch (id.value) {
    case kKeyColumn:
        return point.keyColumn;
    case kIdX:
    case kIdMbrXMin:
    case kIdMbrXMax:
        return point.xColumn;
    case kIdY:
    case kIdMbrYMin:
    case kIdMbrYMax:
        return point.yColumn;
    default:
        return RecPseudoField(id.value) ? id : FieldId{};
    }
}

/// The point table that the current layer is; null when it is none.
FileSlot* CurrentPointTable(MapDatabase& db)
{
    LayerRecord* current = LyrCurrentRecord(db);
    if (!current || current != LyrCurrentGeo(db) || current != LyrCurrentTable(db) || !IsTable(current) ||
        !current->file->IsPointTable())
        return nullptr;
    return current->file;
}

/// The pseudo-field that a field of the current record stands for; -1 when the record is no
/// point-table row or the field is a real column.
std::int32_t PseudoOf(MapDatabase& db, FieldId field, FileSlot*& slot)
{
    if (!(slot = CurrentPointTable(db)))
        return -1;
    const FieldId real = RecMapFieldId(db, field);
    return real.Valid() && real.value < kGenericLimit ? real.value : -1;
}

/// Reads a pseudo-field of the current point-table row in its own form.
bool ReadPseudo(MapDatabase& db, FeatureHandle record, FileSlot& slot, std::int32_t id,
                std::vector<std::uint8_t>& value)
{
    const TablePoint at = RecReadPoint(db, slot, LyrHandleRecord(db, record).value);
    value.assign(kSmallValue, 0);
    DbStatus status = DbStatus::Error;
    const int n = RecPointPseudoRead(id, LyrHandleLayer(db, record), at.point, at.status, value, status);
    if (n < 0 || status == DbStatus::Error)
        return false;
    value.resize(static_cast<std::size_t>(n));
    DbSetStatus(db, status);
    return true;
}

/// Writes a pseudo-field of the current point-table row: the point ids move the point; the others
/// are refused.
int WritePseudo(MapDatabase& db, FeatureHandle record, FileSlot& slot, std::int32_t id,
                std::span<const std::uint8_t> value, ValueType given)
{
    const std::optional<MapPoint> to = RecPointPseudoWrite(id, value);
    if (!to || (given != ValueType::Own && given != DbPropertyType(id)))
        return -1;
    const LayerRecord* part = LyrCurrentTable(db);
    if ((part->flags & kLayerReadOnly) != 0 || slot.access == 0) {
        ErrSet(kErrReadOnly, RecPseudoField(id)->name, ErrArgKind::Text);
        return -1;
    }
    if (RecWritePoint(db, slot, LyrHandleRecord(db, record).value, *to) != 0)
        return -1;
    DbSetStatus(db, RecIsBlankPoint(*to) ? DbStatus::Blank : DbStatus::Present);
    return 0;
}

/// The part of the current pair that holds a real field, and whether it is the current layer's
/// own part (else the field is read on the twin).
struct Target
{
    LayerRecord* part = nullptr;
    LayerRecord* other = nullptr; // the pair's other part, null when the layer has none
    bool own = true;
    FieldId field;
    int column = -1;                    // the geographic column; -1 for a table column
    const ExtFieldDesc* desc = nullptr; // a table column's descriptor

    bool InGeo() const { return column >= 0; }
    GeoFieldId GeoId() const { return GeoFieldId::Of(GeoOf(*part), column); }
    bool IsKey() const { return InGeo() ? column == kKeyColumn : field == part->file->keyColumn; }
};

/// Finds the part of the current record's pair that holds the field; false when it has none.
bool ResolveCurrent(MapDatabase& db, FieldId field, Target& t)
{
    const FieldId real = RecMapFieldId(db, field);
    if (!real.Valid() || real.value < kGenericLimit)
        return false;
    LayerRecord* current = LyrCurrentRecord(db);
    LayerRecord* geo = LyrCurrentGeo(db);
    LayerRecord* table = LyrCurrentTable(db);
    t.field = real;
    if (IsGeo(geo) && real.FileId() == geo->file->number && real.Column() <= kLastGeoColumn) {
        t.part = geo;
        t.other = table;
        t.column = real.Column();
    } else if (IsTable(table) && real.FileId() == table->file->number) {
        t.part = table;
        t.other = geo;
        t.desc = DbfFieldInfo(real);
        if (!t.desc)
            return false;
    } else {
        return false;
    }
    t.own = t.part == current;
    return true;
}

ValueType OwnType(const Target& t)
{
    if (t.InGeo())
        return DbPropertyType(t.column);
    return static_cast<ValueType>(DbValueTypeOfClass(t.desc->kind, t.desc->type));
}

/// The twin in the field's part, which then stands on it; false when there is none.
bool ReachTwin(MapDatabase& db, const Target& t)
{
    return t.own || RecSyncParts(db).Valid();
}

void SetStatusFromEngine(MapDatabase& db)
{
    const int engine = BfValueStatus(*db.geo);
    DbSetStatus(db, engine == kGeoValueOk           ? DbStatus::Present
                    : engine == kGeoValueOutOfRange ? DbStatus::Blank
                                                    : DbStatus::Error);
}

/// A geographic column's value in its own form.
bool ReadGeo(MapDatabase& db, const Target& t, std::vector<std::uint8_t>& value)
{
    const ValueType own = DbPropertyType(t.column);
    if (own == ValueType::CoordList) {
        ShapeList shape;
        if (BfGetShape(*db.geo, GeoOf(*t.part), shape) < 0)
            return false;
        value.resize(shape.cells.size() * sizeof(MapPoint));
        std::memcpy(value.data(), shape.cells.data(), value.size());
        DbSetStatus(db, DbStatus::Present);
        return true;
    }
    if (own == ValueType::Text) {
        std::string text;
        if (BfGetColumnText(*db.geo, t.GeoId(), text) < 0)
            return false;
        SetStatusFromEngine(db);
        if (text.empty() && DbGetStatus(db) == DbStatus::Present)
            DbSetStatus(db, DbStatus::Blank);
        value.assign(text.begin(), text.end());
        value.push_back(0);
        return true;
    }
    value.assign(kSmallValue, 0);
    const int n = BfGetColumnValue(*db.geo, t.GeoId(), value);
    if (n < 0)
        return false;
    value.resize(static_cast<std::size_t>(n));
    SetStatusFromEngine(db);
    return true;
}

/// A table column's value of the current row in its own form.
bool ReadTable(MapDatabase& db, const Target& t, std::vector<std::uint8_t>& value)
{
    DbfTakeMissingCount();
    DbfValue v;
    if (DbfGetValue(t.field, v) != 1)
        return false;
    const bool blank = DbfTakeMissingCount() > 0;
    const auto put = [&value](const void* p, std::size_t n) {
        value.resize(n);
        std::memcpy(value.data(), p, n);
    };
    switch (t.desc->kind) {
    case DbfKind::kText:
        value.assign(v.text.begin(), v.text.end());
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        value.push_back(0);
        break;
    case DbfKind::kNumber:
        put(&v.number, sizeof v.number);
        break;
    case DbfKind::kDate:
        put(&v.day, sizeof v.day);
        break;
    case DbfKind::kLogical:
        put(&v.logical, sizeof v.logical);
        break;
    case DbfKind::kMemo:
        put(&v.memo, sizeof v.memo);
        break;
    default:
        return false;
    }
    DbSetStatus(db, blank || (t.desc->kind == DbfKind::kText && value.size() == 1) ? DbStatus::Blank
                                                                                   : DbStatus::Present);
    return true;
}

/// The blank value of the field's type: what a field of a missing twin reads as.
bool ReadBlank(MapDatabase& db, const Target& t, std::vector<std::uint8_t>& value)
{
    value.assign(kSmallValue, 0);
    const int n = DbBlankValueOfType(static_cast<std::int32_t>(OwnType(t)), value);
    if (n < 0)
        return false;
    value.resize(n == 0 ? 1 : static_cast<std::size_t>(n));
    DbSetStatus(db, DbStatus::Blank);
    return true;
}

/// What the values kept of a linked table depend on; none when the table cannot tell.
std::optional<LinkedTableState> LinkedStateOf(const MapDatabase& db, const LayerRecord& table)
{
    const std::uint64_t stamp = DbfChangeStamp(TableHandle{static_cast<std::uint16_t>(table.file->engine)});
    if (stamp == 0)
        return std::nullopt;
    const IndexSlot& key = table.file->indexes[kIdxSlotKey];
    return LinkedTableState{stamp, db.fieldStamp, table.file->keyColumn.value, key.handle, key.flags};
}

/// The feature whose linked row a read through `part` finds: the part's current record, when it
/// is the geographic part of the current record's pair.
std::optional<LinkedFeature> FeatureOf(MapDatabase& db, const LayerRecord& part)
{
    if (!IsGeo(&part) || &part != LyrCurrentRecord(db) || !part.currentRecord.Valid())
        return std::nullopt;
    return LinkedFeature{part.file->engine, part.currentRecord.value, BfChangeStamp()};
}

/// A kept value as the read's result.
bool TakeKept(MapDatabase& db, const LinkedValue& kept, std::vector<std::uint8_t>& value)
{
    value.assign(kept.Bytes().begin(), kept.Bytes().end());
    DbSetStatus(db, kept.status);
    return true;
}

/// A table column of a feature's row (the feature current): the value kept for the feature, or for
/// its key, while the table is unchanged, else read on the twin, and kept when the twin was found.
bool ReadLinked(MapDatabase& db, const Target& t, std::vector<std::uint8_t>& value)
{
    const std::optional<LinkedTableState> state = LinkedStateOf(db, *t.part);
    LinkedValueCache& cache = *db.linkedValues;
    const std::int16_t table = t.part->file->number;
    const std::optional<LinkedFeature> feature = state ? FeatureOf(db, *t.other) : std::nullopt;
    if (feature)
        if (const LinkedValue* kept = cache.FindByFeature(table, *state, t.field, *feature))
            return TakeKept(db, *kept, value);
    std::string key;
    if (!state || !RecReadPartKey(db, *t.other, key))
        return ReachTwin(db, t) ? ReadTable(db, t, value) : ReadBlank(db, t, value);
    const LinkedValue* kept = cache.Find(table, *state, t.field, key);
    if (kept == nullptr) {
        if (!RecSyncParts(db, &key).Valid())
            return ReadBlank(db, t, value);
        if (!ReadTable(db, t, value))
            return false;
        kept = cache.Keep(table, *state, t.field, key, value, DbGetStatus(db));
        if (kept == nullptr)
            return true;
    }
    if (feature)
        cache.NoteFeature(table, t.field, *feature, *kept);
    return TakeKept(db, *kept, value);
}

/// Reads a field of the record or of its twin in its own form.
bool ReadAny(MapDatabase& db, FeatureHandle record, FieldId field, ValueType& own,
             std::vector<std::uint8_t>& value)
{
    if (RecGotoHandle(db, record) != 0)
        return false;
    FileSlot* point = nullptr;
    if (const std::int32_t id = PseudoOf(db, field, point); id >= 0) {
        own = DbPropertyType(id);
        return ReadPseudo(db, record, *point, id, value);
    }
    Target t;
    if (!ResolveCurrent(db, field, t))
        return false;
    own = OwnType(t);
    if (!t.own && !t.InGeo() && t.other)
        return ReadLinked(db, t, value);
    if (!ReachTwin(db, t))
        return ReadBlank(db, t, value);
    return t.InGeo() ? ReadGeo(db, t, value) : ReadTable(db, t, value);
}

/// The own value converted into the wanted type; false when that conversion cannot be made here.
bool Convert(ValueType own, std::int32_t wanted, const std::vector<std::uint8_t>& value,
             std::vector<std::uint8_t>& out, std::size_t room)
{
    const std::uint8_t from = DbValueTypeClass(static_cast<std::int32_t>(own));
    const std::uint8_t to = DbValueTypeClass(wanted);
    if (from == to && from != kClassNone) {
        out = value;
        return true;
    }
    if (to != kClassText || (from != kClassNumber && from != kClassMeasure))
        return false;
    double number = 0;
    if (from == kClassMeasure) {
        float f = 0;
        if (value.size() < sizeof f)
            return false;
        std::memcpy(&f, value.data(), sizeof f);
        number = f;
    } else {
        if (value.size() < sizeof number)
            return false;
        std::memcpy(&number, value.data(), sizeof number);
    }
    const std::string text = DbNumberText(number, 0, from == kClassMeasure, room);
    out.assign(text.begin(), text.end());
    out.push_back(0);
    return true;
}

/// The read behind both DbGetValue forms; the status word tells how it went.
int Read(MapDatabase& db, FeatureHandle record, FieldId field, std::span<std::uint8_t> buffer,
         std::int32_t type)
{
    DbSetStatus(db, DbStatus::Error);
    ValueType own = ValueType::Own;
    std::vector<std::uint8_t> value;
    {
        std::optional<UnitConversionScope> units;
        if ((type & kValueUnitConversion) != 0)
            units.emplace();
        const bool read = ReadAny(db, record, field, own, value);
        units.reset();
        if (!read) {
            DbSetStatus(db, DbStatus::Error);
            return -1;
        }
    }
    const std::int32_t wanted = static_cast<std::int32_t>(ValueTypeBase(type));
    std::vector<std::uint8_t> out;
    if (wanted == 0 || wanted == static_cast<std::int32_t>(own))
        out = std::move(value);
    else if (!Convert(own, wanted, value, out, buffer.size()))
        return -1;
    if (out.size() > buffer.size())
        return -1;
    std::memcpy(buffer.data(), out.data(), out.size());
    return 0;
}

std::string TextOf(std::span<const std::uint8_t> value)
{
    const auto* begin = reinterpret_cast<const char*>(value.data());
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, value.size()));
    return std::string(begin, nul ? static_cast<std::size_t>(nul - begin) : value.size());
}

/// True when a row of the table other than `selfRow` holds the key.
bool TableKeyTaken(MapDatabase& db, LayerRecord& table, std::int32_t selfRow, const std::string& key,
                   bool& failed)
{
    const std::int32_t row = RecFindTableByKey(db, table, key);
    failed = row == -2;
    return row >= 0 && row != selfRow;
}

bool PartReadOnly(const LayerRecord& part)
{
    return (part.flags & kLayerReadOnly) != 0 || part.file->access == 0;
}

/// Refuses a write into a read-only part or column (error 12505 with the column's name).
bool RefuseReadOnly(MapDatabase& db, const Target& t)
{
    std::string name;
    bool readOnly = PartReadOnly(*t.part);
    if (t.InGeo()) {
        int count = 0;
        if (const GeoColumnDesc* desc = BfColumnDescriptor(*db.geo, t.GeoId(), count))
            name = desc->name;
    } else {
        name = t.desc->name;
        readOnly = readOnly || (t.desc->flags & FieldFlag::kReadOnly) != 0;
    }
    if (readOnly)
        ErrSet(kErrReadOnly, name, ErrArgKind::Text);
    return readOnly;
}

/// A value of the column's own type as the table layer takes it; false for a value of the wrong size.
bool TableValueOf(const ExtFieldDesc& desc, std::span<const std::uint8_t> value, DbfValue& out)
{
    const auto take = [&value](void* p, std::size_t n) {
        if (value.size() != n)
            return false;
        std::memcpy(p, value.data(), n);
        return true;
    };
    switch (desc.kind) {
    case DbfKind::kText:
        out.text = TextOf(value);
        return true;
    case DbfKind::kNumber:
        return take(&out.number, sizeof out.number);
    case DbfKind::kDate:
        return take(&out.day, sizeof out.day);
    case DbfKind::kLogical:
        return take(&out.logical, sizeof out.logical);
    default:
        return false;
    }
}

/// Writes a table column of the part's current row; 0 or -1.
int WriteTableValue(MapDatabase& db, const Target& t, const DbfValue& v)
{
    DbfTakeMissingCount();
    DbfTakeOverflowCount();
    if (DbfPutValue(t.field, v) != 1)
        return -1;
    // A number too wide for its column is stored as asterisks: the status says so (-3).
    const bool overflow = DbfTakeOverflowCount() > 0;
    const bool missing = DbfTakeMissingCount() > 0;
    DbSetStatus(db, overflow ? DbStatus::PartlyBlank : missing ? DbStatus::Blank : DbStatus::Present);
    return 0;
}

/// Writes a value of the field's own type into the part's current record; 0 or -1.
int WritePart(MapDatabase& db, const Target& t, std::span<const std::uint8_t> value)
{
    if (!t.InGeo()) {
        DbfValue v;
        return TableValueOf(*t.desc, value, v) ? WriteTableValue(db, t, v) : -1;
    }
    if (OwnType(t) == ValueType::CoordList) {
        if (value.size() % sizeof(MapPoint) != 0 || value.empty())
            return -1;
        ShapeList shape;
        shape.cells.resize(value.size() / sizeof(MapPoint));
        std::memcpy(shape.cells.data(), value.data(), value.size());
        if (BfPutShape(*db.geo, GeoOf(*t.part), &shape) < 0)
            return -1;
        DbSetStatus(db, DbStatus::Present);
        return 0;
    }
    const int r = OwnType(t) == ValueType::Text ? BfPutColumnText(*db.geo, t.GeoId(), TextOf(value))
                                                : BfPutColumnValue(*db.geo, t.GeoId(), value);
    if (r < 0)
        return -1;
    SetStatusFromEngine(db);
    return 0;
}

/// What CreateRow did.
enum class RowMade
{
    Made,
    NotAsked, // rows are not made on write, or not for this pair or record
    Failed,
};

/// Gives the current feature a row holding its key, when the database creates rows on write; the
/// row is then the table part's current row and the two parts stand in step, so that the write
/// that follows needs no search for it. Failed when no row could be made (a live row that holds the
/// key already counts: the search that missed it failed, and a second row would hide it).
RowMade CreateRow(MapDatabase& db)
{
    LayerRecord* geo = LyrCurrentGeo(db);
    LayerRecord* table = LyrCurrentTable(db);
    if (!db.options.createRowOnWrite || !geo || LyrCurrentRecord(db) != geo || !IsTable(table))
        return RowMade::NotAsked;
    std::string key;
    if (!RecReadPartKey(db, *geo, key) || !RecAddPartnerRow(db, *table, key))
        return RowMade::Failed;
    geo->recordLoaded = 1;
    table->recordLoaded = 1;
    return RowMade::Made;
}

/// Takes back the row that CreateRow made (at `row`); neither part is in step any more.
void DropCreatedRow(MapDatabase& db, std::int32_t row)
{
    LayerRecord* table = LyrCurrentTable(db);
    if (!table || RecGotoTableRow(db, *table, row) != 0)
        return;
    RecDropPartnerRow(db, *table);
    table->recordLoaded = 0;
    if (LayerRecord* geo = LyrCurrentGeo(db))
        geo->recordLoaded = 0;
}

/// How a write reaches the record that holds its field.
enum class Reach
{
    Found,   // the field's part stands on it (made just now when createdRow >= 0)
    Missing, // the field lies in a twin that is missing and none was made: the write is dropped
    Failed,
};

/// Reaches the twin of a field that lies in it, making it when it is missing. `createdRow` is the
/// row made, -1 when the twin was there. Missing only when the record's own key reads well (no
/// twin holds it, or it is blank) and no row was asked for; a failed search or make is Failed.
Reach ReachOrCreateTwin(MapDatabase& db, const Target& t, std::int32_t& createdRow)
{
    createdRow = -1;
    if (ReachTwin(db, t))
        return Reach::Found;
    switch (CreateRow(db)) {
    case RowMade::Made:
        createdRow = LyrCurrentTable(db)->currentRecord.value;
        return Reach::Found;
    case RowMade::Failed:
        return Reach::Failed;
    case RowMade::NotAsked:
        break;
    }
    LayerRecord* own = LyrCurrentRecord(db);
    std::string key;
    return own && own->currentRecord.Valid() && RecReadPartKey(db, *own, key) ? Reach::Missing
                                                                              : Reach::Failed;
}

/// The key field of a part as a Target.
Target KeyTarget(MapDatabase& db, LayerRecord& part)
{
    Target k;
    k.part = &part;
    if (IsGeo(&part)) {
        k.column = kKeyColumn;
        k.field = FieldId::Of(part.file->number, kKeyColumn);
    } else {
        k.field = part.file->keyColumn;
        k.desc = DbfFieldInfo(k.field);
    }
    (void)db;
    return k;
}

/// How wide a key the part's key column holds.
int KeyWidthOf(const Target& key)
{
    if (key.InGeo())
        return kGeoKeyWidth;
    return key.desc ? key.desc->width : 0;
}

/// Writes a text key into the part's current record.
bool PutKey(MapDatabase& db, const Target& key, const std::string& text)
{
    if (key.InGeo())
        return BfPutColumnText(*db.geo, key.GeoId(), text) >= 0;
    return key.desc && DbfPutFieldText(key.field, text) == 1;
}

/// Whether another record of the part holds the key (`failed` when that cannot be told).
bool KeyTaken(MapDatabase& db, LayerRecord& part, FeatureHandle self, const std::string& key, bool& failed)
{
    if (IsGeo(&part)) {
        // Asked for every key written: the name index answers where it can.
        const int held = RecGeoKeyHeld(db, part, key, self);
        failed = held < 0;
        return held == 1;
    }
    return TableKeyTaken(db, part, LyrHandleRecord(db, self).value, key, failed);
}

/// Changes a record's key on both twins. The key is cut to the narrower of the two key columns, so
/// that both twins hold the same text and it is that text whose uniqueness is checked; it is
/// checked in the part that holds the field (another record there holding it fails with error
/// 45768); the twin gets the same key, and when its write fails the first part gets its old key
/// back.
int WriteKeyOfTwins(MapDatabase& db, FeatureHandle record, Target t, std::span<const std::uint8_t> value)
{
    int width = KeyWidthOf(t);
    if (t.other && t.other != t.part) {
        const int otherWidth = KeyWidthOf(KeyTarget(db, *t.other));
        if (otherWidth > 0)
            width = std::min(width, otherWidth);
    }
    const std::string key = RecHeldKey(TextOf(value), width);
    std::string old;
    if (!RecReadPartKey(db, *t.part, old))
        return -1;
    if (key == old) {
        DbSetStatus(db, key.empty() ? DbStatus::Blank : DbStatus::Present);
        return 0;
    }
    if (db.options.checkKeys) {
        const FeatureHandle self = LyrPackHandle(db, t.part->settings.ownId, t.part->currentRecord);
        bool failed = false;
        if (KeyTaken(db, *t.part, self, key, failed)) {
            ErrSet(kErrKeyTaken, MsgText(kMsgKeyTaken), ErrArgKind::Text);
            return -1;
        }
        // A search that failed without saying why still fails the write, with the reason.
        if (failed) {
            if (!ErrCodeFull().IsError())
                ErrSet(kErrReadyText, MsgText(kMsgKeyNotChecked), ErrArgKind::Text);
            return -1;
        }
        // The check moved the parts: put them back on the record and its twin.
        if (RecGotoHandle(db, record) != 0 || !ResolveCurrent(db, t.field, t))
            return -1;
    }
    const bool linked = t.other && t.other != t.part;
    const bool twin = linked && RecSyncParts(db).Valid();
    const LayerRecord* otherPart = twin ? t.other : nullptr;
    const std::int32_t otherRow = otherPart ? otherPart->currentRecord.value : -1;
    const std::int32_t ownRow = t.part->currentRecord.value;
    if (otherPart && PartReadOnly(*otherPart)) {
        RefuseReadOnly(db, KeyTarget(db, *t.other));
        return -1;
    }
    if (!PutKey(db, t, key))
        return -1;
    if (otherPart) {
        const Target other = KeyTarget(db, *t.other);
        const bool moved = other.InGeo() ? BfGoto(*db.geo, GeoOf(*t.other), otherRow) != otherRow
                                         : RecGotoTableRow(db, *t.other, otherRow) != 0;
        if (moved || !PutKey(db, other, key)) {
            const bool back = t.InGeo() ? BfGoto(*db.geo, GeoOf(*t.part), ownRow) == ownRow
                                        : RecGotoTableRow(db, *t.part, ownRow) == 0;
            if (back)
                PutKey(db, t, old);
            return -1;
        }
    }
    DbSetStatus(db, key.empty() ? DbStatus::Blank : DbStatus::Present);
    return 0;
}

/// WriteKeyOfTwins, on a twin made first when the field lies in a missing one; a failed write
/// takes the made row back.
int WriteKey(MapDatabase& db, FeatureHandle record, const Target& t, std::span<const std::uint8_t> value)
{
    std::int32_t created = -1;
    if (ReachOrCreateTwin(db, t, created) != Reach::Found)
        return -1;
    const int r = WriteKeyOfTwins(db, record, t, value);
    if (r != 0 && created >= 0)
        DropCreatedRow(db, created);
    return r;
}

/// Whether a text value can be written into the field by conversion: a table column of another
/// kind than text or memo.
bool ConvertsFromText(const Target& t, ValueType given)
{
    return t.desc && DbValueTypeClass(static_cast<std::int32_t>(given)) == kClassText &&
           t.desc->kind != DbfKind::kText && t.desc->kind != DbfKind::kMemo;
}

int Write(MapDatabase& db, FeatureHandle record, FieldId field, std::span<const std::uint8_t> value,
          std::int32_t type)
{
    DbSetStatus(db, DbStatus::Error);
    if (RecGotoHandle(db, record) != 0)
        return -1;
    FileSlot* point = nullptr;
    if (const std::int32_t id = PseudoOf(db, field, point); id >= 0)
        return WritePseudo(db, record, *point, id, value, ValueTypeBase(type));
    Target t;
    if (!ResolveCurrent(db, field, t))
        return -1;
    const ValueType own = OwnType(t);
    ValueType given = ValueTypeBase(type);
    if (given == ValueType::Own)
        given = own;
    if (given == ValueType::Raw || (given != own && !ConvertsFromText(t, given)))
        return -1;
    if (own != ValueType::CoordList && value.size() > kValueBufferSize)
        return -1;
    if (RefuseReadOnly(db, t))
        return -1;
    if (t.IsKey() && own == ValueType::Text)
        return WriteKey(db, record, t, value);
    // The value as the table layer takes it, ready before a row may be made for it.
    DbfValue tableValue;
    if (given != own) {
        // Text into a number, date or logical column goes through the table layer's conversion.
        DbfValue text;
        text.text = TextOf(value);
        if (DbfConvertValue(DbfKind::kText, text, t.desc->kind, tableValue) != 1)
            return -1;
    } else if (!t.InGeo() && !TableValueOf(*t.desc, value, tableValue)) {
        return -1;
    }
    std::int32_t created = -1;
    switch (ReachOrCreateTwin(db, t, created)) {
    case Reach::Found:
        break;
    case Reach::Missing:
        // A value for a twin that is not there (and is not made on write) is dropped; the field
        // reads blank through the record, as it did.
        DbSetStatus(db, DbStatus::Blank);
        return 0;
    case Reach::Failed:
        return -1;
    }
    if (point && (t.field == point->xColumn || t.field == point->yColumn) &&
        RecPointChanged(db, *point, t.part->currentRecord.value) != 0)
        return -1;
    const int r = t.InGeo() ? WritePart(db, t, value) : WriteTableValue(db, t, tableValue);
    if (r != 0 && created >= 0)
        DropCreatedRow(db, created);
    return r;
}

} // namespace

FieldId RecMapFieldId(MapDatabase& db, FieldId id)
{
    if (!id.Valid() || id.value >= kGenericLimit)
        return id;
    LayerRecord* current = LyrCurrentRecord(db);
    LayerRecord* geo = LyrCurrentGeo(db);
    LayerRecord* table = LyrCurrentTable(db);
    if (!current)
        return {};
    if (FileSlot* point = CurrentPointTable(db))
        return PointFieldId(*point, id);
    // The key of a table layer is its table's key column; every other generic id belongs to the
    // geographic part.
    if (id.value == kKeyColumn && current == table && IsTable(table))
        return table->file->keyColumn;
    if (!IsGeo(geo) || id.value > kLastGeoColumn)
        return {};
    return FieldId::Of(geo->file->number, id.value);
}

std::int32_t DbFieldOwnType(MapDatabase& db, FeatureHandle record, FieldId field)
{
    if (RecGotoHandle(db, record) != 0)
        return -1;
    FileSlot* point = nullptr;
    if (const std::int32_t id = PseudoOf(db, field, point); id >= 0)
        return static_cast<std::int32_t>(DbPropertyType(id));
    Target t;
    if (!ResolveCurrent(db, field, t))
        return -1;
    return static_cast<std::int32_t>(OwnType(t));
}

int DbGetValue(MapDatabase& db, FeatureHandle record, FieldId field, std::span<std::uint8_t> buffer,
               std::int32_t type)
{
    const int r = Read(db, record, field, buffer, type);
    if (r != 0)
        return r;
    // A converted value reports no blank: its own state was turned into the wanted form.
    const std::int32_t wanted = static_cast<std::int32_t>(ValueTypeBase(type));
    const int status = DbStatusResult(db, StatusUse::Read);
    return status == kValueBlank && wanted != 0 && wanted != DbFieldOwnType(db, record, field) ? 0 : status;
}

int DbGetValueStatus(MapDatabase& db, FeatureHandle record, FieldId field, std::span<std::uint8_t> buffer,
                     std::int32_t type)
{
    const int r = Read(db, record, field, buffer, type);
    return r != 0 ? r : DbStatusResult(db, StatusUse::ValueQuery);
}

int DbPutValue(MapDatabase& db, FeatureHandle record, FieldId field, std::span<const std::uint8_t> value,
               std::int32_t type)
{
    const int r = Write(db, record, field, value, type);
    return r != 0 ? r : DbStatusResult(db, StatusUse::Write);
}

int DbPutValueStatus(MapDatabase& db, FeatureHandle record, FieldId field,
                     std::span<const std::uint8_t> value, std::int32_t type)
{
    const int r = Write(db, record, field, value, type);
    return r != 0 ? r : DbStatusResult(db, StatusUse::WriteQuery);
}
