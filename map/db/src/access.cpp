// Field reads and writes of geographic layers (see access.h).
#include "db/access.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/fileslot.h"
#include "db/walk.h"
#include "lyrnew/current.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "messages/records.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/units.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kGenericLimit = 54;
constexpr int kKeyColumn = 0;
constexpr int kLastGeoColumn = 50;
constexpr std::size_t kSmallValue = 32;

/// The current geographic part and its engine handle; null when the current layer has none.
struct GeoPart
{
    LayerRecord* layer = nullptr;
    GeoFileHandle file;
};

GeoPart CurrentGeo(MapDatabase& db)
{
    LayerRecord* geo = LyrCurrentGeo(db);
    if (!geo || LyrCurrentRecord(db) != geo || !geo->file || geo->file->kind != FileKind::Geographic ||
        geo->file->engine <= 0)
        return {};
    return {geo, GeoFileHandle{geo->file->engine}};
}

/// The column of the geographic file that a real field names; -1 when it is not one.
int GeoColumnOf(const GeoPart& part, FieldId field)
{
    if (!field.Valid() || field.FileId() != part.layer->file->number || field.Column() > kLastGeoColumn)
        return -1;
    return field.Column();
}

/// Reaches a record's geographic part: its layer current, the record current, the field's column.
struct Reached
{
    GeoPart part;
    int column = -1;
    GeoFieldId id() const { return GeoFieldId::Of(part.file, column); }
};

bool Reach(MapDatabase& db, FeatureHandle record, FieldId field, Reached& out)
{
    if (RecGotoHandle(db, record) != 0)
        return false;
    out.part = CurrentGeo(db);
    if (!out.part.layer)
        return false;
    out.column = GeoColumnOf(out.part, RecMapFieldId(db, field));
    return out.column >= 0;
}

void SetStatusFromEngine(MapDatabase& db)
{
    const int engine = BfValueStatus(*db.geo);
    DbSetStatus(db, engine == 3 ? DbStatus::Present : engine == 1 ? DbStatus::Blank : DbStatus::Error);
}

/// The field's value in its own form, read into `value`.
bool ReadOwn(MapDatabase& db, const Reached& at, std::vector<std::uint8_t>& value)
{
    const ValueType own = DbPropertyType(at.column);
    if (own == ValueType::CoordList) {
        ShapeList shape;
        if (BfGetShape(*db.geo, at.part.file, shape) < 0)
            return false;
        value.resize(shape.cells.size() * sizeof(MapPoint));
        std::memcpy(value.data(), shape.cells.data(), value.size());
        DbSetStatus(db, DbStatus::Present);
        return true;
    }
    if (own == ValueType::Text) {
        std::string text;
        if (BfGetColumnText(*db.geo, at.id(), text) < 0)
            return false;
        SetStatusFromEngine(db);
        if (text.empty() && DbGetStatus(db) == DbStatus::Present)
            DbSetStatus(db, DbStatus::Blank);
        value.assign(text.begin(), text.end());
        value.push_back(0);
        return true;
    }
    value.assign(kSmallValue, 0);
    const int n = BfGetColumnValue(*db.geo, at.id(), value);
    if (n < 0)
        return false;
    value.resize(static_cast<std::size_t>(n));
    SetStatusFromEngine(db);
    return true;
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
    Reached at;
    std::vector<std::uint8_t> value;
    {
        const bool convertUnits = (type & kValueUnitConversion) != 0;
        if (convertUnits)
            UnitConvEnable(1);
        const bool read = Reach(db, record, field, at) && ReadOwn(db, at, value);
        if (convertUnits)
            UnitConvEnable(0);
        if (!read) {
            DbSetStatus(db, DbStatus::Error);
            return -1;
        }
    }
    const ValueType own = DbPropertyType(at.column);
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

/// True when a live feature of the layer other than `self` holds the key.
bool KeyTaken(MapDatabase& db, LayerId layer, FeatureHandle self, std::string_view key, bool& failed)
{
    bool taken = false;
    RecordIterator it;
    const LayerId layers[] = {layer};
    FeatureHandle h = DbWalkByIndex(db, IndexId{0}, layers, kNoRecordSet, it);
    for (; h.Valid() && !taken; h = DbNextRecord(db, it)) {
        if (h == self || DbIsRecordDeleted(db, h) == 1)
            continue;
        std::array<std::uint8_t, kValueBufferSize> other{};
        if (DbGetValue(db, h, FieldId{kKeyColumn}, other, 0) < 0) {
            failed = DbGetStatus(db) == DbStatus::Error;
            if (failed)
                return false;
            continue;
        }
        taken = key == reinterpret_cast<const char*>(other.data());
    }
    failed = !taken && h.value == -1;
    return taken;
}

bool IsReadOnly(const Reached& at)
{
    return (at.part.layer->flags & kLayerReadOnly) != 0 || at.part.layer->file->access == 0;
}

/// The write behind both DbPutValue forms.
int Write(MapDatabase& db, FeatureHandle record, FieldId field, std::span<const std::uint8_t> value,
          std::int32_t type)
{
    DbSetStatus(db, DbStatus::Error);
    Reached at;
    if (!Reach(db, record, field, at))
        return -1;
    const ValueType own = DbPropertyType(at.column);
    ValueType given = ValueTypeBase(type);
    if (given == ValueType::Own)
        given = own;
    if (given == ValueType::Raw || given != own)
        return -1;
    if (IsReadOnly(at)) {
        int count = 0;
        const GeoColumnDesc* desc = BfColumnDescriptor(*db.geo, at.id(), count);
        ErrSet(ErrorCode{kErrFieldReadOnly}, desc ? desc->name : std::string{}, ErrArgKind::Text);
        return -1;
    }
    if (own == ValueType::CoordList) {
        if (value.size() % sizeof(MapPoint) != 0 || value.empty())
            return -1;
        ShapeList shape;
        shape.cells.resize(value.size() / sizeof(MapPoint));
        std::memcpy(shape.cells.data(), value.data(), value.size());
        if (BfPutShape(*db.geo, at.part.file, &shape) < 0)
            return -1;
        DbSetStatus(db, DbStatus::Present);
        return 0;
    }
    if (value.size() > kValueBufferSize)
        return -1;
    if (own == ValueType::Text) {
        const auto* begin = reinterpret_cast<const char*>(value.data());
        const auto* nul = static_cast<const char*>(std::memchr(begin, 0, value.size()));
        const std::string text(begin, nul ? static_cast<std::size_t>(nul - begin) : value.size());
        if (at.column == kKeyColumn && db.options.checkKeys) {
            bool failed = false;
            const LayerId layer = at.part.layer->settings.ownId;
            if (KeyTaken(db, layer, record, text, failed)) {
                ErrSet(ErrorCode{kErrKeyTaken}, MsgText(kMsgKeyTaken), ErrArgKind::Text);
                return -1;
            }
            if (failed || RecGotoHandle(db, record) != 0)
                return -1;
        }
        if (BfPutColumnText(*db.geo, at.id(), text) < 0)
            return -1;
    } else if (BfPutColumnValue(*db.geo, at.id(), value) < 0)
        return -1;
    SetStatusFromEngine(db);
    return 0;
}

} // namespace

int RecGotoHandle(MapDatabase& db, FeatureHandle record)
{
    const LayerId layer = LyrHandleLayer(db, record);
    const RecordNumber number = LyrHandleRecord(db, record);
    if (!layer.Valid() || !number.Valid() || LyrSetCurrent(db, layer) < 0)
        return -1;
    const GeoPart part = CurrentGeo(db);
    if (!part.layer || BfGoto(*db.geo, part.file, number.value) != number.value)
        return -1;
    if (part.layer->currentRecord != number)
        part.layer->recordLoaded = 0; // the partner is no longer known to be in step
    part.layer->currentRecord = number;
    return 0;
}

FieldId RecMapFieldId(MapDatabase& db, FieldId id)
{
    if (!id.Valid() || id.value >= kGenericLimit)
        return id;
    const GeoPart part = CurrentGeo(db);
    if (!part.layer || id.value > kLastGeoColumn)
        return {};
    return FieldId::Of(part.layer->file->number, id.value);
}

std::int32_t DbFieldOwnType(MapDatabase& db, FeatureHandle record, FieldId field)
{
    Reached at;
    if (!Reach(db, record, field, at))
        return -1;
    return static_cast<std::int32_t>(DbPropertyType(at.column));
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
    return status == -2 && wanted != 0 && wanted != DbFieldOwnType(db, record, field) ? 0 : status;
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
