// The map database as the expression language's host (see exprhost.h).
//
// Names are looked up as the map database's field lists find them (DbFindField): a name beginning
// with '_' is a built-in column of the record's geographic part, any other a column of its table
// part (the layer's own table, or the table linked to a geographic layer).
// Values are read in the field's own form through DbGetValue, which finds a linked row by the
// feature's key, and converted into the kind the language asks for by the engines' converters.
// The status of the read (present, blank, partly blank) travels with the value.
#include "exprhost.h"

#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/values.h"
#include "dbf/field.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kTextMax = 255;

/// The built-in columns of a street name: the name and its first, second and third parts.
struct StreetColumns
{
    int name, first, second, third;
};
constexpr StreetColumns kStreet{2, 4, 5, 3};
constexpr StreetColumns kSecondStreet{6, 8, 9, 7};

template <typename T> T Take(const std::array<std::uint8_t, kValueBufferSize>& bytes)
{
    T value{};
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

/// The own-form bytes of a value of the class as the converters hold it.
DbfValue FromOwnForm(std::uint8_t valueClass, const std::array<std::uint8_t, kValueBufferSize>& bytes)
{
    DbfValue v;
    switch (valueClass) {
    case kClassNumber:
        v.number = Take<double>(bytes);
        break;
    case kClassDate:
        v.day = Take<std::int32_t>(bytes);
        break;
    case kClassLogical:
        v.logical = bytes[0];
        break;
    case kClassText:
        v.text.assign(reinterpret_cast<const char*>(bytes.data()),
                      strnlen(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        break;
    case kClassMemo:
        v.memo = Take<std::uint32_t>(bytes);
        break;
    case kClassLayer:
    case kClassSmall:
        v.int16 = Take<std::int16_t>(bytes);
        break;
    case kClassRange:
    case kClassCoord:
        v.int32 = Take<std::int32_t>(bytes);
        break;
    case kClassMeasure:
        v.float32 = Take<float>(bytes);
        break;
    default:
        break;
    }
    return v;
}

AdlReadStatus StatusOf(DbStatus status)
{
    switch (status) {
    case DbStatus::Blank:
        return AdlReadStatus::Blank;
    case DbStatus::PartlyBlank:
        return AdlReadStatus::PartlyBlank;
    case DbStatus::Present:
        return AdlReadStatus::Present;
    case DbStatus::Error:
        break;
    }
    return AdlReadStatus::Error;
}

class MapExprHost final : public AdlMapAccess
{
public:
    explicit MapExprHost(MapDatabase& db) : db_(db)
    {
        AdlHost host = AdlSetHost({});
        host.map = this;
        AdlSetHost(std::move(host));
    }
    ~MapExprHost() override
    {
        AdlHost host = AdlSetHost({});
        if (host.map == this)
            host.map = nullptr;
        AdlSetHost(std::move(host));
    }
    MapExprHost(const MapExprHost&) = delete;
    MapExprHost& operator=(const MapExprHost&) = delete;

    std::int32_t LayerOf(FeatureHandle record) override { return LyrHandleLayer(db_, record).value; }

    std::uint32_t FieldStamp() override { return db_.fieldStamp; }

    std::optional<AdlFieldInfo> FindField(std::int32_t layer, std::string_view name) override
    {
        if (layer < 0 || layer > INT16_MAX || name.empty() || db_.busy != 0)
            return std::nullopt;
        const LayerId id{static_cast<std::int16_t>(layer)};
        const FieldId field = DbFindField(db_, id, name);
        const auto desc = field.Valid() ? RecFieldDescriptor(db_, id, field) : std::nullopt;
        if (!desc)
            return std::nullopt;
        return AdlFieldInfo{field.value, desc->width, desc->valueClass, desc->flags};
    }

    bool ReadField(FeatureHandle record, const AdlFieldInfo& field, ValueKind kind,
                   AdlFieldRead& out) override
    {
        out = AdlFieldRead{};
        if (kind == ValueKind::None) {
            out.status = AdlReadStatus::Present; // a kind the language does not read stays a name
            return true;
        }
        std::array<std::uint8_t, kValueBufferSize> bytes{};
        if (DbGetValue(db_, record, FieldId{field.id}, bytes, 0) == -1)
            return false;
        out.status = StatusOf(DbGetStatus(db_));
        // The converters run from their second kind to their first when not forward: a layer
        // number becomes its layer's name that way.
        DbfValue v = FromOwnForm(field.kind, bytes);
        const auto wanted = static_cast<std::uint8_t>(kind);
        if (field.kind != wanted && BfConvertColumnValue(*db_.geo, wanted, field.kind, v, false) != 1)
            return false;
        switch (kind) {
        case ValueKind::Number:
            out.number = v.number;
            break;
        case ValueKind::Date:
            out.day = v.day;
            break;
        case ValueKind::Logical:
            out.logical = v.logical;
            break;
        case ValueKind::Text:
            text_ = v.text.substr(0, kTextMax);
            out.text = text_;
            break;
        default:
            return false;
        }
        return true;
    }

    std::int32_t RecordNumber(FeatureHandle record) override { return LyrHandleRecord(db_, record).value; }

    bool TestFlag(FeatureHandle record, AdlRecordFlag flag) override
    {
        const std::uint16_t bit = flag == AdlRecordFlag::Selected ? SelectionFlag : DrawnFlag;
        return FlgTestRecord(db_, record, bit, bit) == 1;
    }

    AdlStreetRead ReadStreetParts(FeatureHandle record, bool second, AdlStreetParts& out) override
    {
        const LayerId geo = LyrGeoPart(db_, LyrHandleLayer(db_, record));
        if (!geo.Valid() || LyrIsValid(db_, geo) != 1)
            return AdlStreetRead::NoGeographicLayer;
        const StreetColumns& c = second ? kSecondStreet : kStreet;
        for (auto [column, part] : {std::pair{c.name, &out.name}, std::pair{c.first, &out.first},
                                    std::pair{c.second, &out.second}, std::pair{c.third, &out.third}}) {
            std::array<std::uint8_t, kValueBufferSize> bytes{};
            if (DbGetValue(db_, record, FieldId{column}, bytes, 0) == -1)
                return AdlStreetRead::Failed;
            part->assign(reinterpret_cast<const char*>(bytes.data()));
        }
        return AdlStreetRead::Ok;
    }

private:
    MapDatabase& db_;
    std::string text_; // the text of the last read
};

} // namespace

std::unique_ptr<AdlMapAccess> DbMakeExprHost(MapDatabase& db)
{
    return std::make_unique<MapExprHost>(db);
}
