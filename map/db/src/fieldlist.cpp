// The fields of layers: descriptors, properties and enumeration (see fields.h).
#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/fileslot.h"
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Ids from 0 up to this limit are generic: they name a column of whichever layer is asked. Ids
// from 54 on are read as a file number together with a column.
constexpr std::int32_t kGenericLimit = 54;
constexpr std::int32_t kLastGenericInRange = 52;

/// The geographic file a layer shows; null slot when none.
FileSlot* LayerGeoSlot(MapDatabase& db, LayerId layer)
{
    LayerLock lock(db, layer);
    // An engine handle of zero or less counts as not open, so callers can hand slot->engine on
    // without testing it again.
    if (!lock || !lock->file || lock->file->kind != FileKind::Geographic || lock->file->engine <= 0)
        return nullptr;
    return lock->file;
}

/// The open file of a layer (geographic file or table); null when none.
FileSlot* LayerSlot(MapDatabase& db, LayerId layer)
{
    LayerLock lock(db, layer);
    if (!lock || !lock->file || lock->file->engine <= 0)
        return nullptr;
    const FileKind kind = lock->file->kind;
    return kind == FileKind::Geographic || kind == FileKind::Table ? lock->file : nullptr;
}

/// The pair part of the layer whose file holds the field: the layer itself or its linked layer.
LayerId PartOfField(MapDatabase& db, LayerId layer, FieldId field)
{
    // Parts are told apart by file number alone, so the id must already be a full one;
    // DbGetFieldProp and the others run MapForLayer first.
    if (FileSlot* own = LayerSlot(db, layer); own && own->number == field.FileId())
        return layer;
    const LayerId linked = LyrGetLinked(db, layer);
    if (FileSlot* other = linked.Valid() ? LayerSlot(db, linked) : nullptr;
        other && other->number == field.FileId())
        return linked;
    return kNoLayer;
}

// Leaves firstMessage at its default, since a table column carries its heading as text.
// DbSetFieldProp copies the changeable members back in the same pairs, such as code17 with
// property17, so the two must be kept in step.
ColumnDescriptor FromTable(const ExtFieldDesc& t)
{
    ColumnDescriptor d;
    d.name = t.name;
    d.type = t.type;
    d.width = t.width;
    d.decimals = t.decimals;
    d.displayWidth = t.displayWidth;
    d.displayByte = t.displayByte;
    d.valueClass = t.kind;
    d.firstText = t.firstText;
    d.secondText = t.secondText;
    d.property8 = t.property8;
    d.property13 = t.property13;
    d.flags = t.flags;
    d.longText = t.longText;
    d.property23 = t.property23;
    d.position = t.position;
    d.property17 = t.code17;
    d.property18 = t.code18;
    d.relatedName = t.relatedName;
    return d;
}

// The heading of a built-in column is a message number that is turned into text only when
// FirstText is read. kTypeVirtual also makes ApplyText drop text writes to such a descriptor.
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
    // A generic id is the column number itself, while a full id must carry this file's number. In
    // both cases a column at or above kDbGeoColumnCount gives -1.
    if (field.value < kGenericLimit)
        return field.value < kDbGeoColumnCount ? field.value : -1;
    return field.FileId() == slot.number && field.Column() < kDbGeoColumnCount ? field.Column() : -1;
}

/// The bits by which DbNextField selects a field.
std::uint16_t PropertyBits(MapDatabase& db, LayerId layer, FieldId field)
{
    // The result holds one bit from each of four groups: kind of value, shown or hidden, read-only
    // or writable, pseudo or real. A visible, editable text column of a table file, for instance,
    // gives kFieldText, kFieldShown and kFieldWritable along with its origin bit.
    const auto type = static_cast<ValueType>(DbGetFieldType(db, layer, field));
    std::uint16_t bits = kFieldOtherKind;
    if (type == ValueType::Logical)
        bits = kFieldLogical;
    else if ((type >= ValueType::Int16 && type <= ValueType::NumericDouble) || type == ValueType::Coord)
        bits = kFieldNumber;
    else if (type == ValueType::Date)
        bits = kFieldDate;
    else if ((type >= ValueType::Text && type <= ValueType::Memo) || type == ValueType::Text16)
        bits = kFieldText;
    // Shown, ReadOnly and Origin are each written as a single byte, so one byte is enough to pass
    // the size check in Put.
    std::array<std::uint8_t, 1> b{};
    DbGetFieldProp(db, layer, field, static_cast<int>(ColumnProperty::Shown), b);
    bits |= b[0] == 1 ? kFieldShown : kFieldHidden;
    DbGetFieldProp(db, layer, field, static_cast<int>(ColumnProperty::ReadOnly), b);
    bits |= b[0] == 1 ? kFieldReadOnly : kFieldWritable;
    DbGetFieldProp(db, layer, field, static_cast<int>(ColumnProperty::Origin), b);
    bits |= b[0] == kOriginPseudo ? kFieldPseudo : kFieldReal;
    return bits;
}

/// A generic id as the layer sees it: the key and the built-in columns of its geographic part.
FieldId MapForLayer(MapDatabase& db, LayerId layer, FieldId field)
{
    // Full ids and the invalid id pass through unchanged, so callers can map an id without first
    // finding out which sort it is.
    if (!field.Valid() || field.value >= kGenericLimit)
        return field;
    FileSlot* own = LayerSlot(db, layer);
    if (!own)
        return {};
    // Id 0 stands for the key, which on a table is whatever column the slot has in that role.
    // Other generic ids of a table layer go to its geographic part: id 5 becomes column 5 of that
    // file, if 5 is below kDbGeoColumnCount, or the invalid id when no such file is open.
    if (own->kind == FileKind::Table && field.value == 0)
        return own->keyColumn;
    const LayerId geo = LyrGeoPart(db, layer);
    FileSlot* geoSlot = geo.Valid() ? LayerGeoSlot(db, geo) : nullptr;
    if (!geoSlot || field.value >= kDbGeoColumnCount)
        return {};
    return FieldId::Of(geoSlot->number, field.value);
}

/// The files a layer's fields come from, by part request: its own, then its linked layer's.
std::vector<FileSlot*> FieldFiles(MapDatabase& db, LayerId layer, std::uint16_t part)
{
    std::vector<FileSlot*> files;
    // A part request that cannot be normalized gives an empty list, so an enumeration ends at once
    // and a count is 0.
    if (LyrNormalizePart(db, layer, part) != 0)
        return files;
    if (FileSlot* own = (part & PartRequest::kOwn) ? LayerSlot(db, layer) : nullptr)
        files.push_back(own);
    const LayerId linked = LyrGetLinked(db, layer);
    // A layer linked to itself must not list its file twice. DbNextField finds its place by file
    // number, so after the last column of the first entry it would return column 0 of the second,
    // then resume in the first entry and never finish.
    if ((part & PartRequest::kLinked) && linked.Valid() && linked != layer)
        if (FileSlot* other = LayerSlot(db, linked))
            files.push_back(other);
    return files;
}

// The count of a table comes from the table engine, and is 0 when the engine has no such table;
// for a geographic file the slot's own count is used, cut to the built-in columns.
int ColumnCountOf(const FileSlot& slot)
{
    if (slot.kind == FileKind::Geographic)
        return std::min<int>(slot.columnCount, kDbGeoColumnCount);
    const TableSlot* t = DbfTableSlot(TableHandle{static_cast<std::uint16_t>(slot.engine)});
    return t ? t->columnCount : 0;
}

} // namespace

// The lookup that the type and property functions rest on. It maps the id to a full one, finds
// which layer of the pair holds that file, then reads the column from the table or from the
// geographic engine. Failure at any of these steps gives nullopt.
std::optional<ColumnDescriptor> RecFieldDescriptor(MapDatabase& db, LayerId layer, FieldId field)
{
    // Has to come before PartOfField, which compares file numbers; a generic id carries none.
    field = MapForLayer(db, layer, field);
    if (!field.Valid())
        return std::nullopt;
    const LayerId part = PartOfField(db, layer, field);
    FileSlot* slot = part.Valid() ? LayerSlot(db, part) : nullptr;
    if (!slot)
        return std::nullopt;
    if (slot->kind == FileKind::Table) {
        const ExtFieldDesc* t = DbfFieldInfo(field);
        return t ? std::optional<ColumnDescriptor>(FromTable(*t)) : std::nullopt;
    }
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

// Goes the opposite way to MapForLayer, from a full id to a record property number. A result of 0
// with out still at -1 means that the file is known but the column has no such property; only an
// unknown file returns -1.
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
    if (slot->kind == FileKind::Geographic) {
        out = field.Column();
    } else if (slot->kind == FileKind::Table) {
        // The first match wins, so the order counts: a column that serves both as key and as y
        // column is reported as 0, not as 21. The numbers 20 and 21 are the ones that IsReadOnly
        // looks for, which is how coordinate columns of a table come to be reported read-only.
        const std::pair<FieldId, std::int32_t> roles[] = {{slot->keyColumn, 0},
                                                          {slot->yColumn, 21},
                                                          {slot->xColumn, 20},
                                                          {slot->role22Column, 52},
                                                          {slot->role21Column, 10}};
        for (const auto& [role, property] : roles)
            if (role.Valid() && role == field) {
                out = property;
                break;
            }
    }
    return 0;
}

int DbGetFieldProp(MapDatabase& db, LayerId layer, FieldId field, int code, std::span<std::uint8_t> out)
{
    const auto desc = RecFieldDescriptor(db, layer, field);
    if (!desc)
        return -1;
    // Gathers what the descriptor alone cannot tell, so that DbDescriptorProp can work without the
    // database.
    FieldFacts facts;
    const LayerId part = PartOfField(db, layer, MapForLayer(db, layer, field));
    // The state is taken from the layer that holds the field. A field reached through the linked
    // layer therefore follows that layer's read-only state, not that of the layer asked.
    facts.layerReadOnly =
        (LyrGetState(db, part.Valid() ? part : layer, LayerState::kReadOnly) & LayerState::kReadOnly) != 0;
    // The result needs no test, because an unknown file leaves recordProperty at -1, which matches
    // no property number.
    DbMapFieldId(db, MapForLayer(db, layer, field), facts.recordProperty);
    // The relation is stored as a column name and looked up again on each read; when no column has
    // that name, the related id is the invalid one.
    if (!desc->relatedName.empty())
        facts.related = DbFindField(db, layer, desc->relatedName);
    return DbDescriptorProp(*desc, facts, code, out);
}

// Only table columns can be changed; a built-in geographic column gives -1. The change is made on
// a descriptor copy first, so a refused value never reaches the table.
int DbSetFieldProp(MapDatabase& db, LayerId layer, FieldId field, int code,
                   std::span<const std::uint8_t> value)
{
    field = MapForLayer(db, layer, field);
    const LayerId part = field.Valid() ? PartOfField(db, layer, field) : kNoLayer;
    const FileSlot* slot = part.Valid() ? LayerSlot(db, part) : nullptr;
    const ExtFieldDesc* t = slot && slot->kind == FileKind::Table ? DbfFieldInfo(field) : nullptr;
    if (!t)
        return -1;
    ColumnDescriptor d = FromTable(*t);
    bool changed = false;
    if (DbApplyFieldProp(d, code, value, changed) != 0)
        return -1;
    // An accepted write that alters nothing, such as a heading equal to the present one, succeeds
    // without storing anything.
    if (!changed)
        return 0;
    // Starts from the stored record so that name, type, width, decimals and value class keep their
    // values. Only members that DbApplyFieldProp can alter are copied over; a newly settable
    // property has to be added here too, or its write is lost.
    ExtFieldDesc stored = *t;
    stored.firstText = d.firstText;
    stored.secondText = d.secondText;
    stored.displayWidth = d.displayWidth;
    stored.displayByte = d.displayByte;
    stored.flags = d.flags;
    stored.property8 = d.property8;
    stored.property13 = d.property13;
    stored.longText = d.longText;
    stored.property23 = d.property23;
    stored.position = d.position;
    stored.code17 = d.property17;
    stored.code18 = d.property18;
    stored.relatedName = d.relatedName;
    // The table engine reports success as 1, which becomes the 0 or -1 used by the functions here.
    return DbfSetFieldInfo(field, stored) == 1 ? 0 : -1;
}

std::int32_t DbGetFieldType(MapDatabase& db, LayerId layer, FieldId field)
{
    const auto desc = RecFieldDescriptor(db, layer, field);
    if (!desc)
        return -1;
    // RecFieldDescriptor mapped only its own copy of the id, so the mapping is repeated before the
    // file number and the column are used.
    field = MapForLayer(db, layer, field);
    FileSlot* slot = LayerSlot(db, PartOfField(db, layer, field));
    if (slot && slot->kind == FileKind::Table)
        return DbDescriptorType(*desc);
    // A built-in column carries its class; its type is the record property's own.
    return static_cast<std::int32_t>(DbPropertyType(field.Column()));
}

// Judges the id without a layer. Generic id 52 gives 1 and 53 gives 0; a full id is held against
// the column count of its file, and an unknown file gives 0.
int DbFieldIdInRange(MapDatabase& db, FieldId field)
{
    if (!field.Valid())
        return 0;
    if (field.value < kGenericLimit)
        return field.value <= kLastGenericInRange ? 1 : 0;
    FileSlot* slot = DbFileSlotGet(db, FileHandle{field.FileId()});
    return slot && field.Column() < ColumnCountOf(*slot) ? 1 : 0;
}

// Keeps no state between calls: the place is found from previous alone. Start with an invalid id,
// then pass back each result with the same layer, mask and part until an invalid id comes back.
FieldId DbNextField(MapDatabase& db, LayerId layer, FieldId previous, std::uint16_t mask, std::uint16_t part)
{
    const std::vector<FileSlot*> files = FieldFiles(db, layer, part);
    std::size_t file = 0;
    int start = 0;
    if (previous.Valid()) {
        // When previous belongs to none of the listed files, this runs past the end and the
        // enumeration stops instead of starting over.
        while (file < files.size() && files[file]->number != previous.FileId())
            ++file;
        start = previous.Column() + 1;
    }
    // The start column holds for the first file visited only; the next file begins at column 0.
    for (; file < files.size(); ++file, start = 0) {
        const FileSlot& slot = *files[file];
        for (int column = start; column < ColumnCountOf(slot); ++column) {
            const FieldId field = FieldId::Of(slot.number, column);
            const std::uint16_t bits = PropertyBits(db, layer, field) & kFieldMaskAll;
            // A field is taken when none of its bits is absent from mask, so mask needs at least
            // one bit from each group. With text, shown, writable and real set, a hidden text
            // field has kFieldHidden left over and is skipped; adding that bit lets both shown and
            // hidden ones through.
            if ((bits & ~mask) == 0)
                return field;
        }
    }
    return {};
}

int DbCountFields(MapDatabase& db, LayerId layer, std::uint16_t mask, std::uint16_t part)
{
    int count = 0;
    for (FieldId f = DbNextField(db, layer, {}, mask, part); f.Valid();
         f = DbNextField(db, layer, f, mask, part))
        ++count;
    return count;
}

FieldId DbFindField(MapDatabase& db, LayerId layer, std::string_view name)
{
    if (name.empty())
        return {};
    // The leading underscore decides where to look: such names are sought only among the built-in
    // columns of the geographic part, all others only in the table part. Neither search falls back
    // on the other.
    if (name[0] == '_') {
        const LayerId geo = LyrGeoPart(db, layer);
        FileSlot* slot = geo.Valid() ? LayerGeoSlot(db, geo) : nullptr;
        if (!slot)
            return {};
        const auto found = BfColumnByName(*db.geo, GeoFileHandle{slot->engine}, name);
        return found ? FieldId::Of(slot->number, found->Position()) : FieldId{};
    }
    const LayerId table = LyrTablePart(db, layer);
    FileSlot* slot = table.Valid() ? LayerSlot(db, table) : nullptr;
    if (!slot || slot->kind != FileKind::Table)
        return {};
    const FieldId found = DbfFieldByName(TableHandle{static_cast<std::uint16_t>(slot->engine)}, name);
    // An id of zero or below counts as not found and is turned into the invalid id.
    return found.value > 0 ? found : FieldId{};
}
