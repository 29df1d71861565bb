// The table driver: a file of kind 2 is a table of the table layer, opened under its slot's number
// so that the table handle is the slot number << 8. The driver opens the table's index files into
// the slot's index slots, makes the table's layer and finds its key and coordinate columns when it
// is attached, creates tables from a TableStructure and, at commit, applies what changed in the
// descriptor: the role (plain, linked or point table), the key column and the link to a layer.
//
// Invariants: while the table is open, slot.engine holds its TableHandle; an index slot is
// present only while its order (or the spatial index) is open; the slot's role is the subkind as of
// the last commit.
#include "bfnew/gixtree.h"
#include "db/database.h"
#include "db/drivers.h"
#include "db/indexes.h"
#include "db/notify.h"
#include "db/tablepoint.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/sidefile.h"
#include "dbf/structure.h"
#include "dbf/table.h"
#include "dbinternal.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/db.h"
#include "messages/dbf.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/syserror.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr ErrorCode kErrNoPointColumn{8297};
constexpr ErrorCode kErrNoLinkKey{8298};

/// The change bits that a table's role owns.
constexpr std::uint16_t kChgRoleBits = 0x378;
constexpr std::uint16_t kChgPointRoleBits = 0x178;
constexpr std::uint16_t kChgPlainCreate = 0x006;
constexpr std::uint16_t kChgLinkedCreate = 0x206;
constexpr std::uint16_t kChgPointCreate = 0x17E;
constexpr std::uint16_t kChgPointColumns = 0x118;
/// Index slot 0 of a table: present, built-in, not the spatial index.
constexpr std::uint16_t kOrderSlotFlags = kIdxPresent | kIdxBuiltIn | kIdxNotSpatial;
constexpr std::uint16_t kExtraSlotFlags = kIdxPresent | kIdxExtra | kIdxNotSpatial;
constexpr std::string_view kKeyColumnName = "ID";
constexpr std::string_view kLatColumnName = "LAT";
constexpr std::string_view kLonColumnName = "LON";
constexpr std::string_view kLatLongSystem = "LL";
/// A spatial index older than its table by more than this is stale.
constexpr std::chrono::seconds kStaleSlack{5};

TableHandle Tbl(const FileSlot& slot)
{
    return {static_cast<std::uint16_t>(slot.engine)};
}

bool HasLayer(const FileSlot& slot)
{
    return !slot.Has(kSlotNoLayer);
}

/// The table layer's value class and type letter of a structure's field type code.
struct ColumnType
{
    std::uint8_t kind = 0;
    char letter = 0;
};

ColumnType TypeOfCode(int code)
{
    switch (code) {
    case kTbsLogical:
        return {DbfKind::kLogical, 'L'};
    case kTbsInt16:
    case kTbsInt32:
    case kTbsSingle:
    case kTbsFloat:
    case kTbsCoord:
        return {DbfKind::kNumber, 'F'};
    case kTbsNumber:
        return {DbfKind::kNumber, 'N'};
    case kTbsDate:
        return {DbfKind::kDate, 'D'};
    case kTbsCharacter:
    case kTbsText10:
        return {DbfKind::kText, 'C'};
    case kTbsMemo:
        return {DbfKind::kMemo, 'M'};
    default:
        return {};
    }
}

TbsValue Prop(TbsHandle structure, TbsFieldId field, TbsCode code)
{
    TbsValue v;
    TbsGetProperty(structure, field, code, v);
    return v;
}

/// One column description per field of the structure.
std::vector<ExtFieldDesc> ColumnsOf(TbsHandle structure)
{
    std::vector<ExtFieldDesc> columns;
    const int count = TbsFieldCount(structure);
    columns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TbsFieldId f = TbsFieldAt(structure, i);
        ExtFieldDesc d;
        const ColumnType type = TypeOfCode(Prop(structure, f, TbsCode::ValueType).number);
        d.name = Prop(structure, f, TbsCode::Name).text;
        d.type = type.letter;
        d.kind = type.kind;
        d.width = static_cast<std::uint8_t>(Prop(structure, f, TbsCode::Width).number);
        d.decimals = static_cast<std::uint8_t>(Prop(structure, f, TbsCode::Decimals).number);
        d.firstText = Prop(structure, f, TbsCode::FirstText).text;
        d.secondText = Prop(structure, f, TbsCode::SecondText).text;
        d.longText = Prop(structure, f, TbsCode::ThirdText).text;
        d.property8 = static_cast<std::uint8_t>(Prop(structure, f, TbsCode::SmallNumber).number);
        d.property13 = static_cast<std::uint8_t>(Prop(structure, f, TbsCode::TwoBit).number & 0x3);
        std::uint8_t flags = 0;
        if (Prop(structure, f, TbsCode::ReadOnly).number != 0)
            flags |= FieldFlag::kReadOnly;
        if (Prop(structure, f, TbsCode::Flag11).number != 0)
            flags |= FieldFlag::kFlag1;
        if (Prop(structure, f, TbsCode::Flag12).number != 0)
            flags |= FieldFlag::kFlag3;
        d.flags = flags;
        d.code17 = static_cast<std::uint16_t>(Prop(structure, f, TbsCode::Nibble15).number & 0xF);
        d.code18 = static_cast<std::uint16_t>(Prop(structure, f, TbsCode::Nibble16).number & 0xF);
        d.relatedName = Prop(structure, f, TbsCode::RelatedName).text;
        d.position = static_cast<std::uint16_t>(Prop(structure, f, TbsCode::Position).number);
        columns.push_back(std::move(d));
    }
    return columns;
}

/// The column of the table with that name, none when it has none.
FieldId ColumnNamed(const FileSlot& slot, std::string_view name)
{
    return name.empty() ? FieldId{} : DbfFieldByName(Tbl(slot), name);
}

/// The table's first character column, none when it has none.
FieldId FirstCharacterColumn(const FileSlot& slot)
{
    const TableSlot* table = DbfTableSlot(Tbl(slot));
    if (!table)
        return {};
    for (const ExtFieldDesc& d : table->fields)
        if (d.type == 'C')
            return d.id;
    return {};
}

/// Sets a role from a column's name: the role and its column word, or none when absent.
void SetRoleByName(const FileSlot& slot, ColumnRole& role, std::string_view name)
{
    role.field = ColumnNamed(slot, name);
    std::string upper(name);
    role.name = role.field.Valid() ? CaseUpperStr(upper) : std::string();
}

} // namespace

void DrvTableFindColumn(const FileSlot& slot, std::string_view name, ColumnRole& role)
{
    std::string cut(name.substr(0, kDbColumnNameMax));
    role.name = CaseUpperStr(cut);
    role.field = ColumnNamed(slot, role.name);
}

namespace {

/// Opens the order of an index file; false (nothing open) when it cannot be opened.
bool OpenOrder(FileSlot& slot, const std::string& path, OrderHandle& order, bool& stale)
{
    if (!PathIsFile(path))
        return false;
    order = DbfOpenOrder(Tbl(slot), path, stale);
    return static_cast<bool>(order);
}

/// Opens the key index into slot 1: its key must be a column of the table.
void OpenKeyIndex(FileSlot& slot)
{
    IndexSlot& ix = slot.indexes[kIdxSlotKey];
    ix.flags = kIdxKey | kIdxBuiltIn | kIdxNotSpatial;
    ix.handle = -1;
    const std::string path = DrvTableIndexPath(slot, kIdxSlotKey);
    if (!PathIsFile(path)) {
        ix.Set(kIdxMissing, true);
        return;
    }
    OrderHandle order;
    bool stale = false;
    if (!OpenOrder(slot, path, order, stale)) {
        ix.Set(kIdxMissing, true);
        return;
    }
    const OrderInfo* info = DbfOrderInfo(order);
    const std::string expression = info ? info->keyExpression : std::string();
    const FieldId column = ColumnNamed(slot, expression);
    if (!column.Valid() || order.Order() == kDbfRecordOrder) {
        ErrSet(kErrExpressionNotUsable, expression, ErrArgKind::Text);
        DbfCloseOrder(Tbl(slot), order);
        ix.Set(kIdxMissing, true);
        return;
    }
    slot.keyColumn = column;
    slot.currentIndex = kIdxSlotKey;
    ix.handle = static_cast<std::int16_t>(order.value);
    ix.Set(kIdxMissing, stale);
    ix.Set(kIdxPresent, true);
}

/// Opens a point table's spatial index into slot 5 in the spatial-index engine; a file that is
/// absent, refused or older than the table leaves the slot missing.
void OpenPointIndex(MapDatabase& db, FileSlot& slot)
{
    IndexSlot& ix = slot.indexes[kIdxSlotSpatial];
    ix.flags = kIdxBuiltIn;
    ix.handle = -1;
    const std::string path = DrvTableIndexPath(slot, kIdxSlotSpatial);
    const int gix =
        db.spatial && PathIsFile(path)
            ? GixOpen(*db.spatial, path, slot.access == 1 ? GixMode::ReadWrite : GixMode::ReadOnly)
            : -1;
    if (gix < 0) {
        ix.Set(kIdxMissing, true);
        return;
    }
    slot.pointIndex = static_cast<std::int16_t>(gix);
    ix.handle = static_cast<std::int16_t>(gix);
    ix.Set(kIdxPresent, true);
    std::error_code ec;
    const auto table = std::filesystem::last_write_time(dbi::WithExt(slot.path, kMsgExtTable), ec);
    const auto index = std::filesystem::last_write_time(path, ec);
    ix.Set(kIdxMissing, ec || index + kStaleSlack < table);
}

/// Closes every order of the table and empties the index slots; with remove their files go too.
/// False when an index could not be closed cleanly.
bool CloseIndexes(MapDatabase& db, FileSlot& slot, bool remove)
{
    bool ok = true;
    if (slot.pointIndex >= 0 && db.spatial && GixClose(*db.spatial, slot.pointIndex) < 0)
        ok = false;
    for (int n = 1; n < kDbIndexSlots; ++n) {
        IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        if (ix.Has(kIdxPresent) && ix.handle > 0 && n != kIdxSlotSpatial &&
            !DbfCloseOrder(Tbl(slot), OrderHandle{static_cast<std::uint16_t>(ix.handle)}))
            ok = false;
        if (remove && n != 0)
            std::remove(DrvTableIndexPath(slot, n).c_str());
        ix.flags = 0;
        ix.handle = -1;
    }
    slot.indexes[kIdxSlotOrder] = IndexSlot{};
    for (int n = 0; n < kDbIndexSlots; ++n)
        slot.indexes[static_cast<std::size_t>(n)].number = static_cast<std::int16_t>(n);
    slot.openIndexCount = 0;
    slot.pointIndex = -1;
    return ok;
}

LayerType LayerTypeOf(FileSubkind subkind)
{
    return subkind == FileSubkind::PointTable ? LayerType::Dpoint : LayerType::Notype;
}

/// Rebinds the kept layer of a slot reopened for its table.
void RebindKeptLayer(MapDatabase& db, FileSlot& slot)
{
    const LayerId layer = slot.layer;
    if (!layer.Valid())
        return;
    LyrReattach(db, slot.desc.layerNameText, 0, LayerTypeOf(slot.desc.subkind), slot);
    LyrMarkNamesStale(db);
    LyrResetCurrentRecord(db, layer);
    const int current = slot.currentIndex;
    if (current < 0 || !slot.indexes[static_cast<std::size_t>(current)].Has(kIdxPresent))
        LyrSetIndex(db, layer, static_cast<std::uint16_t>((slot.number << 8) | kIdxSlotKey));
}

/// Sets the X or Y column from its role at commit; false when the role names no column.
bool TakePointColumn(FileSlot& slot, ColumnRole& role, FieldId& column, std::uint16_t bit)
{
    if ((slot.desc.changes & bit) == 0)
        return true;
    if (!role.field.Valid() && !role.name.empty())
        role.field = ColumnNamed(slot, role.name); // a role given by name is looked up here
    if (!role.field.Valid()) {
        ErrSet(kErrNoPointColumn, role.name, ErrArgKind::Text);
        ErrFlush();
        slot.desc.subkind = FileSubkind::PlainTable;
        return false;
    }
    if (column == role.field)
        slot.desc.changes &= static_cast<std::uint16_t>(~bit);
    column = role.field;
    return true;
}

/// A linked table finds its features through its key column, so the key is looked up by its name
/// in the table as it is now; a name that is no column keeps the table plain (message 8298).
void CheckLinkKey(FileSlot& slot)
{
    const FieldId named = ColumnNamed(slot, slot.desc.key.name);
    if (!named.Valid()) {
        ErrSet(kErrNoLinkKey, slot.desc.key.name, ErrArgKind::Text);
        ErrFlush();
        slot.desc.subkind = FileSubkind::PlainTable;
        return;
    }
    if (named != slot.desc.key.field) {
        slot.desc.key.field = named;
        slot.desc.changes |= kChgKey;
    }
}

/// Links the table's layer to the geographic layer that its descriptor names.
void CommitLink(MapDatabase& db, FileSlot& slot)
{
    const std::string name = slot.desc.linkLayerName.substr(0, kDbLayerNameMax + 1);
    LyrUnlinkTable(db, slot.layer);
    const LayerId geo = DbFindLinkLayer(db, name);
    if (!geo.Valid() || LyrLinkTable(db, slot.layer, geo) != 0) {
        ErrSet(kErrNoLinkLayer, slot.path, ErrArgKind::FileName);
        ErrFlush();
        slot.desc.subkind = FileSubkind::PlainTable;
        slot.desc.linkLayerName.clear();
    }
}

/// Deletes a created table's files after a failed create.
void Discard(MapDatabase& db, FileSlot& slot)
{
    if (slot.engine != 0)
        DbfCloseTable(Tbl(slot));
    slot.engine = 0;
    DrvTableDelete(db, slot.path);
}

/// Leaves a refusal's reason, a message about the named column, as the pending error.
void Refuse(MessageNumber message, const std::string& column)
{
    ErrSet(kErrReadyText, MsgFormat(message, column.c_str()), ErrArgKind::Text);
}

/// Records why a point table's coordinate columns were refused, before the check forgets them:
/// a column that is not numeric, or one narrower than a coordinate needs.
void SetCoordColumnError(FieldId xColumn, FieldId yColumn, std::string_view coordSys)
{
    const ExtFieldDesc* x = xColumn.Valid() ? DbfFieldInfo(xColumn) : nullptr;
    const ExtFieldDesc* y = yColumn.Valid() ? DbfFieldInfo(yColumn) : nullptr;
    if (!x || !y)
        return;
    if (xColumn == yColumn) {
        Refuse(kMsgPointColumnsSame, x->name);
        return;
    }
    const auto describe = [](const ExtFieldDesc& d) {
        return CoordColumnDesc{d.kind == DbfKind::kNumber, d.width, d.decimals};
    };
    double scale = 1.0;
    switch (IdxCheckCoordColumns(describe(*x), describe(*y), coordSys, scale)) {
    case CoordColumnCheck::XNotNumeric:
        Refuse(kMsgPointColumnNotNumeric, x->name);
        break;
    case CoordColumnCheck::YNotNumeric:
        Refuse(kMsgPointColumnNotNumeric, y->name);
        break;
    case CoordColumnCheck::XTooNarrow:
        Refuse(kMsgPointXColumnNarrow, x->name);
        break;
    case CoordColumnCheck::YTooNarrow:
        Refuse(kMsgPointYColumnNarrow, y->name);
        break;
    default:
        break;
    }
}

/// The coordinate-column check of a commit; a refusal leaves the reason as the pending error.
int CheckPointColumns(MapDatabase& db, FileSlot& slot)
{
    const FieldId x = slot.xColumn;
    const FieldId y = slot.yColumn;
    if (IdxCheckPointTable(db, slot) == 0)
        return 0;
    SetCoordColumnError(x, y, slot.desc.coordSysName);
    return -1;
}

} // namespace

std::string DrvTableIndexPath(const FileSlot& slot, int indexSlot)
{
    std::string path = slot.path;
    if (indexSlot == kIdxSlotKey)
        return dbi::WithExt(path, kMsgExtKeyIndex);
    if (indexSlot == kIdxSlotSpatial)
        return dbi::WithExt(path, kMsgExtPointIndex);
    if (indexSlot >= kIdxFirstExtra && indexSlot <= kIdxScratch)
        return PathSetExt(path, ".N0" + std::to_string(indexSlot - 5));
    return PathSetExt(path, "");
}

int DrvTableOpenIndexes(MapDatabase& db, FileSlot& slot)
{
    const TableHandle table = Tbl(slot);
    IndexSlot& order = slot.indexes[kIdxSlotOrder];
    if (!order.Has(kIdxPresent)) {
        order.handle = static_cast<std::int16_t>(DbfOrderHandle(table, kDbfRecordOrder).value);
        order.flags = kOrderSlotFlags;
    }
    if (!slot.indexes[kIdxSlotKey].Has(kIdxPresent))
        OpenKeyIndex(slot);
    if (!slot.indexes[kIdxSlotSpatial].Has(kIdxPresent))
        OpenPointIndex(db, slot);
    for (int n = kIdxFirstExtra; n <= kIdxLastExtra; ++n) {
        IndexSlot& ix = slot.indexes[static_cast<std::size_t>(n)];
        if (ix.Has(kIdxPresent))
            continue;
        OrderHandle handle;
        bool stale = false;
        if (!OpenOrder(slot, DrvTableIndexPath(slot, n), handle, stale))
            continue;
        ix.handle = static_cast<std::int16_t>(handle.value);
        ix.flags = kExtraSlotFlags;
        ix.Set(kIdxMissing, stale);
    }
    int present = 0;
    for (const IndexSlot& ix : slot.indexes)
        present += ix.Has(kIdxPresent) ? 1 : 0;
    slot.openIndexCount = static_cast<std::int16_t>(present);
    return present;
}

bool DrvTableCloseIndexes(MapDatabase& db, FileSlot& slot, int flags)
{
    return CloseIndexes(db, slot, (flags & kCloseDelete) != 0);
}

void DrvTableResetDescriptor(FileDescriptor& desc)
{
    desc.Reset();
}

int DrvTableAttach(MapDatabase& db, FileSlot& slot)
{
    DrvTableResetDescriptor(slot.desc);
    const bool point = slot.indexes[kIdxSlotSpatial].Has(kIdxPresent);
    slot.desc.subkind = point ? FileSubkind::PointTable : FileSubkind::PlainTable;
    slot.desc.layerNameText = MsgText(kMsgTableLayerText);
    if (HasLayer(slot) &&
        !LyrCreate(db, slot.desc.layerNameText, 0, LayerTypeOf(slot.desc.subkind), slot).Valid())
        return -1;
    FieldId key = ColumnNamed(slot, kKeyColumnName);
    if (!key.Valid() && HasLayer(slot) && slot.layer.Valid())
        key = FirstCharacterColumn(slot);
    if (key.Valid()) {
        const ExtFieldDesc* d = DbfFieldInfo(key);
        slot.desc.key = {key, d ? d->name : std::string()};
        slot.keyColumn = key;
        slot.desc.changes |= kChgKey;
    }
    SetRoleByName(slot, slot.desc.y, kLatColumnName);
    slot.yColumn = slot.desc.y.field;
    SetRoleByName(slot, slot.desc.x, kLonColumnName);
    slot.xColumn = slot.desc.x.field;
    slot.desc.coordSysName = std::string(kLatLongSystem);
    slot.desc.finished = FinishedState::Finished;
    slot.desc.changes |= kChgSubkind;
    slot.desc.roleOrigin = RoleOrigin::FoundAtAttach;
    return 0;
}

int DrvTableCheckCoordSys(MapDatabase& db, FileSlot& slot)
{
    if (slot.desc.subkind != FileSubkind::PointTable)
        return 0;
    IndexSlot& spatial = slot.indexes[kIdxSlotSpatial];
    std::array<std::uint8_t, kCoordSysDefSize> stored{};
    std::optional<CoordSysDef> indexed;
    if (spatial.Has(kIdxPresent) && db.spatial && GixReadAuxBlock(*db.spatial, slot.pointIndex, stored) == 1)
        indexed = CoordSysDecode(stored);
    if (!indexed || StrCaseCmp(indexed->name, slot.desc.coordSysName) != 0)
        spatial.Set(kIdxMissing, true);
    CoordSysDef def;
    if (CrdParseName(slot.desc.coordSysName, def) != 0 ||
        CrdSetupProjection(def, slot.desc.projection) != 0) {
        ErrSet(kErrItemNotUsable, slot.desc.coordSysName, ErrArgKind::Text);
        return -1;
    }
    return 0;
}

int DrvTableOpen(MapDatabase& db, FileSlot& slot, int openFlags)
{
    slot.Set(kSlotNoDeletedRows, false);
    std::uint16_t columns = 0;
    const TableHandle table =
        DbfOpenTable(static_cast<std::uint8_t>(slot.number), slot.path, slot.access == 1, columns);
    if (!table)
        return -1;
    slot.engine = table.value;
    slot.columnCount = static_cast<std::int16_t>(columns);
    DrvTableOpenIndexes(db, slot);
    if (!HasLayer(slot))
        return 0;
    if (slot.Has(kSlotKept)) {
        RebindKeptLayer(db, slot);
        if ((openFlags & kOpenReadSettings) != 0)
            DbfReadFileAttr(table, &slot);
        return 0;
    }
    if (DrvTableAttach(db, slot) != 0) {
        DrvTableClose(db, slot, 0);
        return -1;
    }
    const int read = DbfReadFileAttr(table, &slot);
    if (read < 0) {
        DrvTableClose(db, slot, 0);
        return -1;
    }
    if (read == 0) {
        if (DbfReadSideFile(table) < 0) {
            DrvTableClose(db, slot, 0);
            return -1;
        }
        slot.desc.finished = FinishedState::Pending;
        DrvTableOpenIndexes(db, slot);
    }
    DrvTableCheckCoordSys(db, slot);
    // The scale of a point table's coordinate columns follows from the columns themselves; the
    // commit checks them only when its roles changed, so a table attached without settings file
    // learns it here.
    if (slot.desc.subkind == FileSubkind::PointTable && slot.xColumn.Valid() && slot.yColumn.Valid())
        IdxCheckPointTable(db, slot);
    slot.role = slot.desc.subkind;
    return 0;
}

int DrvTableCreate(MapDatabase& db, FileSlot& slot, const std::string* coordSys, TbsHandle tbs)
{
    if (!tbs)
        return -1;
    std::vector<ExtFieldDesc> columns;
    try {
        columns = ColumnsOf(tbs);
    } catch (const std::bad_alloc&) {
        ErrSet(kErrOutOfMemory, static_cast<std::int32_t>(TbsFieldCount(tbs) * sizeof(ExtFieldDesc)),
               ErrArgKind::Long);
        return -1;
    }
    TbsValue subkindValue = Prop(tbs, {}, TbsCode::LinkKind);
    const auto subkind = static_cast<FileSubkind>(subkindValue.number);
    std::string system = coordSys ? *coordSys : std::string();
    if (subkind == FileSubkind::PointTable && system.empty() && !DbAnyGeoFileOpen(db, &system))
        return -1;
    if (DrvTableDelete(db, slot.path) != 0)
        return -1;
    const TableHandle table =
        DbfCreateTable(static_cast<std::uint8_t>(slot.number), slot.path, columns, true);
    if (!table)
        return -1;
    slot.engine = table.value;
    slot.Set(kSlotNoDeletedRows, true);
    DrvTableResetDescriptor(slot.desc);
    slot.desc.subkind = subkind == FileSubkind::LinkedTable || subkind == FileSubkind::PointTable
                            ? subkind
                            : FileSubkind::PlainTable;
    slot.desc.layerNameText = Prop(tbs, {}, TbsCode::LayerName).text;
    if (slot.desc.layerNameText.empty())
        slot.desc.layerNameText = MsgText(kMsgTableLayerText);
    if (HasLayer(slot) &&
        !LyrCreate(db, slot.desc.layerNameText, 0, LayerTypeOf(slot.desc.subkind), slot).Valid()) {
        Discard(db, slot);
        return -1;
    }
    slot.columnCount = static_cast<std::int16_t>(columns.size());
    for (int i = 0; i < TbsFieldCount(tbs); ++i)
        TbsSetProperty(tbs, TbsFieldAt(tbs, i), TbsCode::TargetColumn,
                       TbsValue::Number(DbfColumnHandle(table, i).value));
    slot.desc.layerDescription = Prop(tbs, {}, TbsCode::FurtherText).text;
    SetRoleByName(slot, slot.desc.key, Prop(tbs, {}, TbsCode::KeyColumn).text);
    DrvTableOpenIndexes(db, slot);
    switch (slot.desc.subkind) {
    case FileSubkind::LinkedTable:
        slot.desc.linkLayerName = Prop(tbs, {}, TbsCode::LinkLayer).text;
        slot.desc.changes |= kChgLinkedCreate;
        break;
    case FileSubkind::PointTable:
        SetRoleByName(slot, slot.desc.x, Prop(tbs, {}, TbsCode::XColumn).text);
        SetRoleByName(slot, slot.desc.y, Prop(tbs, {}, TbsCode::YColumn).text);
        slot.desc.coordSysName = system.substr(0, kDbCoordSysNameMax);
        slot.desc.changes |= kChgPointCreate;
        break;
    default:
        slot.desc.changes |= kChgPlainCreate;
        break;
    }
    slot.desc.finished = FinishedState::Finished;
    slot.Set(kSlotChanged, true);
    slot.desc.roleOrigin = RoleOrigin::Defined;
    return 0;
}

namespace {

/// The files of the table's indexes that are open.
std::vector<std::string> PresentIndexFiles(const FileSlot& slot)
{
    std::vector<std::string> files;
    for (int n = 1; n < kDbIndexSlots; ++n)
        if (slot.indexes[static_cast<std::size_t>(n)].Has(kIdxPresent))
            files.push_back(DrvTableIndexPath(slot, n));
    return files;
}

} // namespace

int DrvTableClose(MapDatabase& db, FileSlot& slot, int closeFlags)
{
    bool failed = false;
    const bool kept = slot.Has(kSlotKept);
    if (slot.engine != 0 && RecSyncPointIndex(db, slot) != 0)
        failed = true;
    // A point index that stopped taking changes is made anew, so that the file left behind holds
    // every row; one that cannot be made is removed, to be found missing at the next open. The
    // rows themselves are whole either way.
    if (slot.engine != 0 && slot.IsPointTable() && slot.pointIndex >= 0 && slot.access == 1 &&
        (closeFlags & kCloseDelete) == 0 && !RecPointIndexSearchable(db, slot) &&
        IdxBuildPointIndex(db, slot) != 1)
        std::remove(DrvTableIndexPath(slot, kIdxSlotSpatial).c_str());
    if ((closeFlags & kCloseNoWrite) == 0 && slot.access == 1 && slot.engine != 0 && HasLayer(slot) &&
        (!kept || (closeFlags & kCloseWriteSettings) != 0))
        failed = DbfWriteFileAttr(Tbl(slot), &slot) != 0 || failed;
    if (slot.engine != 0) {
        // The table's rows go out before its indexes, which stay stale until they are written
        // after them; when the table's writes fail, its indexes stay stale, so that the next open
        // makes them again.
        const std::vector<std::string> indexes = PresentIndexFiles(slot);
        bool written = (closeFlags & kCloseDelete) != 0 || DbfWriteBeforeOrders(Tbl(slot));
        failed = !DrvTableCloseIndexes(db, slot, closeFlags) || failed;
        written = DbfCloseTable(Tbl(slot)) >= 0 && written;
        // A table opened read-only wrote nothing its indexes could miss, and is not changed.
        if (!written && (closeFlags & kCloseDelete) == 0 && slot.access == 1)
            for (const std::string& path : indexes)
                PathMarkStale(path);
        failed = !written || failed;
    }
    slot.engine = 0;
    // A family being discarded goes also when its last writes failed.
    if ((closeFlags & kCloseDelete) != 0 && DrvTableDelete(db, slot.path) != 0)
        failed = true;
    if (slot.layer.Valid() && !kept)
        LyrDelete(db, slot.layer);
    return failed ? -1 : 0;
}

int DrvTableSetRole(MapDatabase& db, FileSlot& slot)
{
    if (!HasLayer(slot) || !slot.layer.Valid())
        return 0;
    LyrUnlinkTable(db, slot.layer);
    LyrSetType(db, slot.layer, LayerType::Notype);
    auto& changes = slot.desc.changes;
    changes &= static_cast<std::uint16_t>(~kChgRoleBits);
    if (slot.desc.subkind == FileSubkind::LinkedTable)
        changes |= kChgLinkLayer;
    if (slot.desc.subkind == FileSubkind::PointTable) {
        LyrSetType(db, slot.layer, LayerType::Dpoint);
        changes |= kChgPointRoleBits;
        return 0;
    }
    IndexSlot& spatial = slot.indexes[kIdxSlotSpatial];
    if (slot.pointIndex >= 0 && db.spatial)
        GixClose(*db.spatial, slot.pointIndex);
    if (spatial.Has(kIdxPresent))
        slot.openIndexCount = static_cast<std::int16_t>(slot.openIndexCount - 1);
    spatial.flags = 0;
    spatial.handle = -1;
    slot.pointIndex = -1;
    slot.xColumn = FieldId{};
    slot.yColumn = FieldId{};
    return 0;
}

int DrvTableCommit(MapDatabase& db, FileSlot& slot)
{
    if (RecSyncPointIndex(db, slot) != 0)
        return -1;
    // A table that becomes a point table has its columns checked (which sets their scale) even
    // when the columns it names are the ones it already had.
    const bool becomesPoints =
        slot.desc.subkind == FileSubkind::PointTable && slot.role != FileSubkind::PointTable;
    if (slot.desc.subkind != slot.role)
        DrvTableSetRole(db, slot);
    if (slot.desc.subkind == FileSubkind::LinkedTable && (slot.desc.changes & (kChgKey | kChgLinkLayer)) != 0)
        CheckLinkKey(slot);
    if ((slot.desc.changes & kChgKey) != 0 && slot.desc.key.field.Valid() &&
        IdxSetKeyColumn(db, slot, slot.desc.key.name) != 0)
        return -1;
    if (HasLayer(slot) && slot.layer.Valid() && (slot.desc.changes & kChgLinkLayer) != 0 &&
        slot.desc.subkind == FileSubkind::LinkedTable)
        CommitLink(db, slot);
    if (slot.desc.subkind == FileSubkind::PointTable) {
        const bool columns = TakePointColumn(slot, slot.desc.x, slot.xColumn, kChgX) &&
                             TakePointColumn(slot, slot.desc.y, slot.yColumn, kChgY);
        if (columns && ((slot.desc.changes & kChgPointColumns) != 0 || becomesPoints) &&
            slot.desc.subkind == FileSubkind::PointTable &&
            (DrvTableCheckCoordSys(db, slot) != 0 || CheckPointColumns(db, slot) != 0))
            return -1;
    }
    if (slot.desc.subkind != slot.role)
        DbNotifyKind(db, NotifyKind::TableRole, 0);
    slot.role = slot.desc.subkind;
    slot.Set(kSlotChanged, false);
    return 0;
}

LayerId DbFindLinkLayer(MapDatabase& db, std::string_view name)
{
    const LayerId layer = LyrFindByFullName(db, name);
    const LayerRecord* r = layer.Valid() ? LyrPeek(db, layer) : nullptr;
    if (!r || !r->file || r->file->kind != FileKind::Geographic || LyrIsLinked(db, layer) == 1)
        return {};
    return layer;
}

FileFamily DrvTableFamily(int flags)
{
    if ((flags & kFamilyMemoOnly) != 0)
        return {{dbi::Ext(kMsgExtMemo), false}};
    FileFamily family{
        {dbi::Ext(kMsgExtTable), true}, {dbi::Ext(kMsgExtMemo), false}, {dbi::Ext(kMsgExtAttrSide), false}};
    if ((flags & kFamilyNoIndexes) != 0)
        return family;
    family.push_back({dbi::Ext(kMsgExtKeyIndex), false});
    family.push_back({dbi::Ext(kMsgExtPointIndex), false});
    for (int n = 1; n <= kIdxLastExtra - kIdxFirstExtra + 1; ++n)
        family.push_back({".N0" + std::to_string(n), false});
    return family;
}

int DrvTableCopy(MapDatabase&, std::string_view target, std::string_view source, std::int64_t* size,
                 std::int64_t* freeSpace, bool move)
{
    return dbi::FamilyCopy(DrvTableFamily(0), target, source, size, freeSpace, move);
}

int DrvTableDelete(MapDatabase&, std::string_view path)
{
    return dbi::FamilyDelete(DrvTableFamily(0), path);
}

int DrvTableFamilySize(MapDatabase&, std::string_view path, std::int64_t& size)
{
    return dbi::FamilySize(DrvTableFamily(0), path, size);
}

int DrvTableRename(MapDatabase&, std::string_view oldPath, std::string_view newPath, int)
{
    return dbi::FamilyRename(DrvTableFamily(0), oldPath, newPath);
}

int DrvTableFileInfo(MapDatabase& db, std::string_view path, FileInfo& info)
{
    FileAttrRecord header;
    if (DbfReadTableHeader(std::string(path), header) != 0)
        return -1;
    info.records = static_cast<std::int32_t>(header.recordCount);
    info.deleted = -1;
    info.layers = 1;
    info.firstDate = header.updateTimes[0];
    info.secondDate = header.updateTimes[1];
    info.flags = kInfoUnfinished;
    if ((header.flags & FileAttrFlag::kWritable) != 0)
        info.flags |= kInfoWritable;
    if ((header.flags & FileAttrFlag::kMemo) != 0)
        info.flags |= kInfoMemo;
    // What the settings file tells, when the table has one: its description, and its link kind
    // (a link only to a layer that is open to take it); a point index beside it makes it points.
    info.description = header.texts[kFileAttrDescriptionText];
    info.coordSysName = header.texts[kFileAttrCoordSysText];
    info.subkind = header.words[kFileAttrSubkindWord] == static_cast<std::int16_t>(FileSubkind::LinkedTable)
                       ? FileSubkind::LinkedTable
                       : FileSubkind::PlainTable;
    if (PathIsFile(dbi::WithExt(path, kMsgExtPointIndex)))
        info.subkind = FileSubkind::PointTable;
    return DrvTableFamilySize(db, path, info.size);
}

int DrvTableRecordCount(MapDatabase&, FileSlot& slot, std::int32_t& count)
{
    const TableSlot* t = DbfRefreshTableSlot(Tbl(slot));
    if (!t)
        return -1;
    count = static_cast<std::int32_t>(t->recordCount);
    return 0;
}
