// The fields of layers: descriptors, properties and enumeration (see fields.h).
#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/fileslot.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"

namespace {

constexpr std::int32_t kGenericLimit = 54;
constexpr std::int32_t kLastGenericInRange = 52;

/// The geographic file a layer shows; null slot when none.
FileSlot* LayerGeoSlot(MapDatabase& db, LayerId layer)
{
    LayerLock lock(db, layer);
    if (!lock || !lock->file || lock->file->kind != FileKind::Geographic || lock->file->engine <= 0)
        return nullptr;
    return lock->file;
}

ColumnDescriptor FromGeo(const GeoColumnDesc& g)
{
    ColumnDescriptor d;
    d.name = g.name;
    d.type = kTypeVirtual;
    d.width = g.width;
    d.displayWidth = g.displayWidth;
    d.displayByte = g.displayByte;
    d.valueClass = static_cast<std::uint8_t>(g.kind);
    d.firstMessage = g.description;
    d.flags = g.flags;
    return d;
}

/// The column of the layer's geographic file that a field names; -1 when none.
int ColumnOf(const FileSlot& slot, FieldId field)
{
    if (!field.Valid())
        return -1;
    if (field.value < kGenericLimit)
        return field.value < kDbGeoColumnCount ? field.value : -1;
    return field.FileId() == slot.number && field.Column() < kDbGeoColumnCount ? field.Column() : -1;
}

/// The bits by which DbNextField selects a field.
std::uint16_t PropertyBits(MapDatabase& db, LayerId layer, FieldId field)
{
    const std::int32_t type = DbGetFieldType(db, layer, field);
    std::uint16_t bits = 16;
    if (type == 1)
        bits = 1;
    else if ((type >= 2 && type <= 6) || type == 14)
        bits = 8;
    else if (type == 7)
        bits = 4;
    else if ((type >= 9 && type <= 11) || type == 16)
        bits = 2;
    std::array<std::uint8_t, 1> b{};
    DbGetFieldProp(db, layer, field, static_cast<int>(ColumnProperty::Shown), b);
    bits |= b[0] == 1 ? 256 : 512;
    DbGetFieldProp(db, layer, field, static_cast<int>(ColumnProperty::ReadOnly), b);
    bits |= b[0] == 1 ? 2048 : 1024;
    DbGetFieldProp(db, layer, field, static_cast<int>(ColumnProperty::Origin), b);
    bits |= b[0] == kOriginPseudo ? 0x4000 : 0x8000;
    return bits;
}

} // namespace

std::optional<ColumnDescriptor> RecFieldDescriptor(MapDatabase& db, LayerId layer, FieldId field)
{
    FileSlot* slot = LayerGeoSlot(db, layer);
    if (!slot)
        return std::nullopt;
    const int column = ColumnOf(*slot, field);
    if (column < 0)
        return std::nullopt;
    int count = 0;
    const GeoColumnDesc* g =
        BfColumnDescriptor(*db.geo, GeoFieldId::Of(GeoFileHandle{slot->engine}, column), count);
    if (!g)
        return std::nullopt;
    return FromGeo(*g);
}

int DbMapFieldId(MapDatabase& db, FieldId field, std::int32_t& out)
{
    out = -1;
    if (field.Valid() && field.value < kGenericLimit) {
        out = field.value;
        return 0;
    }
    FileSlot* slot = DbFileSlotGet(db, FileHandle{field.FileId()});
    if (!slot)
        return -1;
    if (slot->kind == FileKind::Geographic)
        out = field.Column();
    return 0;
}

int DbGetFieldProp(MapDatabase& db, LayerId layer, FieldId field, int code, std::span<std::uint8_t> out)
{
    const auto desc = RecFieldDescriptor(db, layer, field);
    if (!desc)
        return -1;
    FieldFacts facts;
    facts.layerReadOnly = (LyrGetState(db, layer, LayerState::kReadOnly) & LayerState::kReadOnly) != 0;
    DbMapFieldId(db, field, facts.recordProperty);
    if (!desc->relatedName.empty())
        facts.related = DbFindField(db, layer, desc->relatedName);
    return DbDescriptorProp(*desc, facts, code, out);
}

std::int32_t DbGetFieldType(MapDatabase& db, LayerId layer, FieldId field)
{
    const auto desc = RecFieldDescriptor(db, layer, field);
    if (!desc)
        return -1;
    // A built-in column carries its class; its type is the record property's own.
    FileSlot* slot = LayerGeoSlot(db, layer);
    return static_cast<std::int32_t>(DbPropertyType(ColumnOf(*slot, field)));
}

int DbFieldIdInRange(MapDatabase& db, FieldId field)
{
    if (!field.Valid())
        return 0;
    if (field.value < kGenericLimit)
        return field.value <= kLastGenericInRange ? 1 : 0;
    FileSlot* slot = DbFileSlotGet(db, FileHandle{field.FileId()});
    return slot && field.Column() < slot->columnCount ? 1 : 0;
}

FieldId DbNextField(MapDatabase& db, LayerId layer, FieldId previous, std::uint16_t mask)
{
    FileSlot* slot = LayerGeoSlot(db, layer);
    if (!slot)
        return {};
    const int start = previous.Valid() && previous.FileId() == slot->number ? previous.Column() + 1 : 0;
    for (int column = start; column < slot->columnCount && column < kDbGeoColumnCount; ++column) {
        const FieldId field = FieldId::Of(slot->number, column);
        const std::uint16_t bits = PropertyBits(db, layer, field) & kFieldMaskAll;
        if ((bits & ~mask) == 0)
            return field;
    }
    return {};
}

int DbCountFields(MapDatabase& db, LayerId layer, std::uint16_t mask)
{
    int count = 0;
    for (FieldId f = DbNextField(db, layer, {}, mask); f.Valid(); f = DbNextField(db, layer, f, mask))
        ++count;
    return count;
}

FieldId DbFindField(MapDatabase& db, LayerId layer, std::string_view name)
{
    FileSlot* slot = LayerGeoSlot(db, layer);
    if (!slot || name.empty() || name[0] != '_')
        return {};
    const auto found = BfColumnByName(*db.geo, GeoFileHandle{slot->engine}, name);
    if (!found)
        return {};
    return FieldId::Of(slot->number, found->Position());
}
