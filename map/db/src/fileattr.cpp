// File attributes: one numbered attribute for everything that is read or changed about an open
// file. Reads behave as copies into a caller's buffer of a given size (see fileattr.h).
#include "db/fileattr.h"

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/files.h"
#include "db/indexes.h"
#include "dbf/table.h"
#include "dbinternal.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/bfnew.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/strbuf.h"
#include "sys/syserror.h"

#include <optional>

namespace {

constexpr std::size_t kMapRectBytes = 16;

GeoFileHandle Geo(const FileSlot& slot)
{
    return GeoFileHandle{slot.engine};
}

int Number(FileProp& out, std::size_t size, FilePropForm form, std::int32_t value)
{
    const std::size_t width = form == FilePropForm::Number16 ? 2 : 4;
    if (size < width)
        return -1;
    out.form = form;
    out.number = value;
    return 0;
}

int Short(FileProp& out, std::size_t size, std::int32_t value)
{
    return Number(out, size, FilePropForm::Number16, value);
}

int Long(FileProp& out, std::size_t size, std::int32_t value)
{
    return Number(out, size, FilePropForm::Number32, value);
}

/// A cut copy: at most size - 1 characters, upper-cased; 1 when cut.
int CutText(FileProp& out, std::size_t size, std::string_view text)
{
    if (size == 0)
        return -1;
    out.form = FilePropForm::Text;
    out.text.assign(text.substr(0, size - 1));
    CaseUpperStr(out.text);
    return text.size() > size - 1 ? 1 : 0;
}

/// A path cut like CutText but never case-folded: paths keep their real case.
int CutPath(FileProp& out, std::size_t size, std::string_view path)
{
    if (size == 0)
        return -1;
    out.form = FilePropForm::Text;
    out.text.assign(path.substr(0, size - 1));
    return path.size() > size - 1 ? 1 : 0;
}

/// An exact copy: refused when the text and its end do not fit.
int ExactText(FileProp& out, std::size_t size, std::string_view text)
{
    if (text.size() + 1 > size)
        return -1;
    out.form = FilePropForm::Text;
    out.text.assign(text);
    return 0;
}

int Bytes(FileProp& out, std::size_t size, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > size)
        return -1;
    out.form = FilePropForm::Bytes;
    out.bytes.assign(bytes.begin(), bytes.end());
    return 0;
}

// The column roles in their attribute order: the key, two further roles, the y and the x column.
constexpr int kRoleY = 3;
constexpr int kRoleX = 4;

const ColumnRole* RoleOf(const FileDescriptor& desc, int index)
{
    const ColumnRole* roles[] = {&desc.key, &desc.role21, &desc.role22, &desc.y, &desc.x};
    return roles[index];
}

ColumnRole* RoleOf(FileDescriptor& desc, int index)
{
    return const_cast<ColumnRole*>(RoleOf(static_cast<const FileDescriptor&>(desc), index));
}

/// A MapRect as its 16 bytes: xmin, ymin, xmax, ymax, each little-endian.
int RectBytes(FileProp& out, std::size_t size, const MapRect& rect)
{
    std::array<std::uint8_t, kMapRectBytes> b{};
    const std::int32_t v[] = {rect.xmin, rect.ymin, rect.xmax, rect.ymax};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            b[static_cast<std::size_t>(i * 4 + k)] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(v[i]) >> (8 * k));
    return Bytes(out, size, b);
}

int GeoRecordCounts(MapDatabase& db, const FileSlot& slot, std::int32_t& total, std::int32_t& deleted)
{
    return BfRecordCounts(*db.geo, Geo(slot), LayerId{}, total, deleted);
}

std::uint16_t StateBits(MapDatabase& db, FileSlot& slot)
{
    std::uint16_t bits = 0;
    if (slot.kind == FileKind::Geographic && slot.desc.finished != FinishedState::Finished)
        bits |= kStateUnfinished;
    if (DbIndexesStale(db, slot.Handle()))
        bits |= kStateIndexStale;
    if (DbNeedsReproject(db, slot))
        bits |= kStateWouldReproject;
    return bits;
}

int GetGeo(MapDatabase& db, FileSlot& slot, FileAttribute a, FileProp& out, std::size_t size)
{
    std::int32_t total = 0, deleted = 0;
    switch (a) {
    case FileAttribute::LayerCount:
        return Short(out, size, BfSubLayerCount(*db.geo, Geo(slot)));
    case FileAttribute::Records:
        return GeoRecordCounts(db, slot, total, deleted) < 0 ? -1 : Long(out, size, total);
    case FileAttribute::Deleted:
        return GeoRecordCounts(db, slot, total, deleted) < 0 ? -1 : Long(out, size, deleted);
    case FileAttribute::FamilySize:
        return Long(out, size, static_cast<std::int32_t>(BfFileSetSize(*db.geo, Geo(slot))));
    case FileAttribute::Extent: {
        const auto extent = BfFileSetExtent(*db.geo, Geo(slot));
        return extent ? RectBytes(out, size, *extent) : -1;
    }
    case FileAttribute::KeyName:
        return CutText(out, size, MsgText(kMsgColName1));
    case FileAttribute::KeyField:
        return Long(out, size, slot.number << 8);
    case FileAttribute::HasBlock4:
        return size < 2 ? -1
                        : Short(out, size,
                                BfReadUserBlock(*db.geo, Geo(slot), kGeoBlockFour, nullptr) > 0 ? 1 : 0);
    default:
        return -1;
    }
}

int GetTable(MapDatabase& db, FileSlot& slot, FileAttribute a, FileProp& out, std::size_t size)
{
    std::int32_t records = 0;
    std::int64_t bytes = 0;
    switch (a) {
    case FileAttribute::LayerCount:
        return Short(out, size, 1);
    case FileAttribute::Records:
        return DrvTableRecordCount(db, slot, records) != 0 ? -1 : Long(out, size, records);
    case FileAttribute::Deleted:
        return Long(out, size, 0);
    case FileAttribute::FamilySize:
        return DrvTableFamilySize(db, slot.path, bytes) != 0
                   ? -1
                   : Long(out, size, static_cast<std::int32_t>(bytes));
    case FileAttribute::Extent: {
        MapRect extent;
        if (!slot.layer.Valid() || LyrGetExtent(db, slot.layer, extent) != kDbOk)
            return -1;
        return RectBytes(out, size, extent);
    }
    default:
        return -1;
    }
}

/// Whether the attribute names a column role by name (KeyName to XName) or by FieldId (KeyField to
/// XField), and which role (0 the key, to 4 the x column).
struct RoleAttribute
{
    bool byName = false, byField = false;
    int role = 0;
};

RoleAttribute RoleAttributeOf(FileAttribute a)
{
    const int n = static_cast<int>(a);
    RoleAttribute r;
    r.byName = n >= static_cast<int>(FileAttribute::KeyName) && n <= static_cast<int>(FileAttribute::XName);
    r.byField =
        n >= static_cast<int>(FileAttribute::KeyField) && n <= static_cast<int>(FileAttribute::XField);
    if (r.byName || r.byField)
        r.role = n - static_cast<int>(r.byName ? FileAttribute::KeyName : FileAttribute::KeyField);
    return r;
}

/// The attributes that every kind of file has, read from its slot and descriptor; nothing for the
/// others.
std::optional<int> GetSlotProp(MapDatabase& db, FileSlot& slot, FileAttribute a, FileProp& out,
                               std::size_t size)
{
    const FileDescriptor& d = slot.desc;
    switch (a) {
    case FileAttribute::Path:
        return CutPath(out, size, slot.path);
    case FileAttribute::ShortName:
        return ExactText(out, size, slot.shortName);
    case FileAttribute::Description:
        return ExactText(out, size, d.description);
    case FileAttribute::CoordSysName:
        return CutText(out, size, d.coordSysName);
    case FileAttribute::CoordSysDef:
        if (slot.kind != FileKind::Geographic && !slot.IsPointTable())
            return -1;
        return Bytes(out, size, CoordSysEncode(d.projection.def));
    case FileAttribute::Kind:
        return Short(out, size, static_cast<std::int32_t>(slot.kind));
    case FileAttribute::KindPointApart:
        return Short(out, size, static_cast<std::int32_t>(DbKindOfSlot(slot, kKindPointApart)));
    case FileAttribute::Access:
        return Short(out, size, slot.access);
    case FileAttribute::FileMark:
        return Short(out, size, slot.Has(kSlotFileMark) ? 1 : 0);
    case FileAttribute::ColumnCount:
        return Short(out, size, slot.columnCount);
    case FileAttribute::Reserved16:
        return Long(out, size, d.reservedLongs[0]);
    case FileAttribute::Reserved17:
        return Long(out, size, d.reservedLongs[1]);
    case FileAttribute::Subkind:
        return Short(out, size, static_cast<std::int32_t>(d.subkind));
    case FileAttribute::ReservedWord:
        return Short(out, size, d.reservedWord);
    case FileAttribute::LinkLayerName:
        return ExactText(out, size, d.linkLayerName);
    case FileAttribute::LayerNameText:
        return ExactText(out, size, d.layerNameText);
    case FileAttribute::LayerDescription:
        return ExactText(out, size, d.layerDescription);
    case FileAttribute::StateBits:
        return slot.kind == FileKind::Project ? -1 : Short(out, size, StateBits(db, slot));
    case FileAttribute::Finished:
        return Short(out, size, static_cast<std::int32_t>(d.finished));
    case FileAttribute::RoleOrigin:
        return Short(out, size, static_cast<std::int32_t>(d.roleOrigin));
    case FileAttribute::Changed:
        return Short(out, size, slot.Has(kSlotChanged) ? 1 : 0);
    default:
        return std::nullopt;
    }
}

} // namespace

int DbGetFileProp(MapDatabase& db, FileHandle file, FileAttribute a, FileProp& out, std::size_t size)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return -1;
    if (const std::optional<int> r = GetSlotProp(db, *slot, a, out, size))
        return *r;
    if (slot->kind == FileKind::Project)
        return -1;
    if (slot->kind == FileKind::Geographic) {
        const int r = GetGeo(db, *slot, a, out, size);
        if (r != -1 || a == FileAttribute::KeyName || a == FileAttribute::KeyField)
            return r;
    } else if (slot->kind == FileKind::Table) {
        if (const int r = GetTable(db, *slot, a, out, size); r != -1)
            return r;
    }
    const RoleAttribute role = RoleAttributeOf(a);
    if (role.byName)
        return CutText(out, size, RoleOf(slot->desc, role.role)->name);
    if (role.byField)
        return Long(out, size, RoleOf(slot->desc, role.role)->field.value);
    return -1;
}

namespace {

/// The change bit of each column role, and the slot's column word it is compared with.
constexpr std::uint16_t kRoleChange[] = {kChgKey, kChgRole21, kChgRole22, kChgY, kChgX};

/// The slot's column for the role. The key's is the column of its key index, and none while that
/// index is absent or marked missing (a table whose indexes are to be made anew): naming the key
/// then is a change, so that the commit makes the key index the table lacks.
FieldId SlotColumn(const FileSlot& slot, int role)
{
    const IndexSlot& key = slot.indexes[kIdxSlotKey];
    const FieldId keyColumn = key.Has(kIdxPresent) && !key.Has(kIdxMissing) ? slot.keyColumn : FieldId{};
    const FieldId columns[] = {keyColumn, slot.role21Column, slot.role22Column, slot.yColumn, slot.xColumn};
    return columns[role];
}

void NoteRoleChange(FileSlot& slot, int role)
{
    if (RoleOf(slot.desc, role)->field == SlotColumn(slot, role))
        return;
    slot.desc.changes |= kRoleChange[role];
    const bool coordinate = role == kRoleY || role == kRoleX;
    if (coordinate && slot.desc.roleOrigin == RoleOrigin::Defined)
        slot.indexes[kIdxSlotSpatial].Set(kIdxMissing, true);
}

const std::string* Text(const FilePropValue& v)
{
    static thread_local std::string held;
    if (const auto* s = std::get_if<std::string_view>(&v)) {
        held.assign(*s);
        return &held;
    }
    return nullptr;
}

const std::int32_t* Num(const FilePropValue& v)
{
    return std::get_if<std::int32_t>(&v);
}

/// Renames the file's layer to the short name and the text (the layer's file keeps the text, so
/// that the layer is named alike when the file is opened again). A file without layer stores
/// nothing; a name that another layer holds is refused.
int SetLayerText(MapDatabase& db, FileSlot& slot, const std::string* text)
{
    if (!text || text->size() > kDbLayerNameMax)
        return -1;
    if (!slot.layer.Valid())
        return 0;
    if (const auto current = LyrGetNameText(db, slot.layer, kNameFull, 0); current && *current == *text)
        return 0;
    const int renamed = LyrSetName(db, slot.layer, kNameFull, *text);
    if (renamed == kDbNotFound) {
        ErrSet(kErrLayerRefused, *text, ErrArgKind::Text);
        return -1;
    }
    return renamed == kDbOk ? 0 : -1;
}

/// The attributes set from a text; nothing for the others. A missing text fails.
std::optional<int> SetTextProp(MapDatabase& db, FileSlot& slot, FileAttribute a, const std::string* text)
{
    FileDescriptor& d = slot.desc;
    switch (a) {
    case FileAttribute::Path: // native paths have any length
        if (!text || text->empty())
            return -1;
        slot.path = *text;
        return 0;
    case FileAttribute::Description:
        if (!text || !dbi::ExactCopy(d.description, *text, kDbDescriptionMax))
            return -1;
        d.changes |= kChgDescription;
        slot.Set(kSlotChanged, true);
        return 0;
    case FileAttribute::CoordSysName: {
        if (!text)
            return -1;
        std::string name = text->substr(0, kDbCoordSysNameMax);
        d.coordSysName = CaseUpperStr(name);
        d.changes |= kChgCoordSys;
        return text->size() > kDbCoordSysNameMax ? 1 : 0;
    }
    case FileAttribute::LayerNameText:
        return SetLayerText(db, slot, text);
    case FileAttribute::LayerDescription:
        if (!text || !slot.layer.Valid() ||
            !dbi::ExactCopy(d.layerDescription, *text, kDbLayerDescriptionMax))
            return -1;
        d.changes |= kChgLayerDescription;
        slot.Set(kSlotChanged, true);
        return LyrSetDescription(db, slot.layer, *text) == kDbOk ? 0 : -1;
    case FileAttribute::LinkLayerName:
        if (!text)
            return -1;
        if (d.subkind == FileSubkind::LinkedTable && StrIsBlank(*text)) {
            ErrSet(kErrLayerRefused, *text, ErrArgKind::Text);
            return -1;
        }
        if (!dbi::ExactCopy(d.linkLayerName, *text, kDbLayerNameMax))
            return -1;
        d.changes |= kChgLinkLayer;
        slot.Set(kSlotChanged, true);
        return 0;
    default:
        return std::nullopt;
    }
}

/// The attributes set from a number; nothing for the others. A missing number fails, except for
/// the file mark, which it clears.
std::optional<int> SetNumberProp(MapDatabase& db, FileSlot& slot, FileAttribute a, const std::int32_t* number)
{
    FileDescriptor& d = slot.desc;
    switch (a) {
    case FileAttribute::FileMark: {
        const bool on = number && *number == 1;
        slot.Set(kSlotFileMark, on);
        d.changes = static_cast<std::uint16_t>(on ? (d.changes | kChgFileMark) : (d.changes & ~kChgFileMark));
        return 0;
    }
    case FileAttribute::Subkind:
        if (!number)
            return -1;
        d.subkind = static_cast<FileSubkind>(*number);
        d.changes |= kChgSubkind;
        slot.Set(kSlotChanged, true);
        return 0;
    case FileAttribute::RoleOrigin:
        if (!number)
            return -1;
        d.roleOrigin = static_cast<RoleOrigin>(*number);
        return 0;
    case FileAttribute::NoReproject:
        if (!number)
            return -1;
        slot.Set(kSlotNoReproject, *number == 0);
        return 0;
    case FileAttribute::MarkIndexesMissing:
        if (!number)
            return -1;
        return DbSetIndexesMissing(db, slot, *number, false);
    default:
        return std::nullopt;
    }
}

/// The name of the column that a FieldId names, empty for none.
std::string ColumnName(std::int32_t field)
{
    const ExtFieldDesc* desc = field == -1 ? nullptr : DbfFieldInfo(FieldId{field});
    return desc ? desc->name : std::string();
}

/// Sets a column role by name or by FieldId; either way the role holds the column's name and the
/// table's column of that name, as the commit then applies them. Only tables have columns to name;
/// a geographic file's key is its built-in ID column and does not change.
int SetColumnRole(FileSlot& slot, FileAttribute a, const std::string* text, const std::int32_t* number)
{
    const RoleAttribute attribute = RoleAttributeOf(a);
    if ((!attribute.byName && !attribute.byField) || slot.kind != FileKind::Table)
        return -1;
    ColumnRole& entry = *RoleOf(slot.desc, attribute.role);
    if (attribute.byName) {
        if (!text)
            return -1;
        DrvTableFindColumn(slot, *text, entry);
    } else {
        if (!number)
            return -1;
        // The name is taken from the column and looked up again, so that a column of another
        // table never becomes this table's role.
        entry = ColumnRole{};
        if (const std::string name = ColumnName(*number); !name.empty())
            DrvTableFindColumn(slot, name, entry);
    }
    slot.Set(kSlotChanged, true);
    NoteRoleChange(slot, attribute.role);
    return 0;
}

} // namespace

int DbSetFileProp(MapDatabase& db, FileHandle file, FileAttribute a, FilePropValue value)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return -1;
    const std::string* text = Text(value);
    const std::int32_t* number = Num(value);
    if (const std::optional<int> r = SetTextProp(db, *slot, a, text))
        return *r;
    if (const std::optional<int> r = SetNumberProp(db, *slot, a, number))
        return *r;
    return SetColumnRole(*slot, a, text, number);
}
