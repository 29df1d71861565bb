// Rows, values, column pairs and structures of tables for the whole-file operations. See
// tablework.h.
#include "tablework.h"

#include "db/database.h"
#include "db/fields.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/tbsaccess.h"
#include "dbf/navigate.h"
#include "dbf/tbsdatabase.h"
#include "lyrnew/layer.h"
#include "qel/error.h"

#include <cmath>

namespace fops {

namespace {

// Moves rows, values and column settings between an open table and a structure or a second table.
// RecordOrder makes record order current with deleted rows visible, GotoRow then picks a row, and
// ReadAs and RowKey read whatever row is current, so nothing may move the table between the two
// steps. PairColumns supplies the kind that ReadAs converts into. LoadTableStructure takes a
// table's structure out, and SdbApplyTableRoles writes one back, with the commit as its last step.
constexpr ErrorCode kErrNoStructure{12708};

// Either sign is enough, the engine's kind or the type letter. PairColumns asks this of both
// tables, so a memo column never enters a pair.
bool IsMemo(const ExtFieldDesc& d)
{
    return d.kind == DbfKind::kMemo || d.type == 'M';
}

// The empty field id asks for a property of the table as a whole, not of a column. The caller
// takes the number or the text, whichever the code holds.
TbsValue TableValue(TbsHandle s, TbsCode code)
{
    TbsValue v;
    TbsGetProperty(s, {}, code, v);
    return v;
}

/// Names a column role (the map database finds its column in the table as it now stands); a
/// structure that names no column leaves the role alone.
void SetRole(MapDatabase& db, FileHandle file, FileAttribute byName, const std::string& name)
{
    if (!name.empty())
        DbSetFileProp(db, file, byName, std::string_view(name));
}

/// The column settings that a structure's field holds, and the column property each is written to.
struct ColumnSetting
{
    TbsCode code;
    int property;
};
constexpr ColumnSetting kColumnSettings[] = {
    {TbsCode::SmallNumber, TbsProp::kSmall},       {TbsCode::Flag12, TbsProp::kFlag9},
    {TbsCode::Flag11, TbsProp::kFlag11},           {TbsCode::TwoBit, TbsProp::kTwoBit},
    {TbsCode::ReadOnly, TbsProp::kReadOnly},       {TbsCode::FirstText, TbsProp::kFirstText},
    {TbsCode::SecondText, TbsProp::kSecondText},   {TbsCode::ThirdText, TbsProp::kLongText},
    {TbsCode::Nibble15, TbsProp::kNibble17},       {TbsCode::Nibble16, TbsProp::kNibble18},
    {TbsCode::RelatedName, TbsProp::kRelatedName},
};

} // namespace

void SdbApplyColumnProps(MapDatabase& db, FileHandle file, TbsHandle structure)
{
    const LayerId layer = LyrFileLayer(db, file.value);
    if (!layer.Valid())
        return;
    DbTbsAccess access(db);
    for (int i = 0; i < TbsFieldCount(structure); ++i) {
        const TbsFieldId field = TbsFieldAt(structure, i);
        // Columns are matched by name, since the layer may hold them in another order. A field
        // without a column still uses up its place: with A, X, B and no X in the layer, A gets
        // position 1 and B position 3.
        const FieldId column = DbFindField(db, layer, TbsGetText(structure, field, TbsCode::Name));
        if (!column.Valid())
            continue;
        // A setting the column refuses (a read-only flag of a built-in column) leaves the others.
        for (const ColumnSetting& setting : kColumnSettings) {
            TbsValue value;
            TbsGetProperty(structure, field, setting.code, value);
            access.SetFieldProp(layer.value, column.value, setting.property, value);
        }
        // Display places count from 1; 0 would mean none.
        access.SetFieldProp(layer.value, column.value, TbsProp::kPosition, TbsValue::Number(i + 1));
    }
}

DbResult SdbApplyTableRoles(MapDatabase& db, FileHandle file, TbsHandle structure, bool keepLink)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return DbResult::Failed;
    if (slot->kind == FileKind::Table) {
        auto subkind = static_cast<FileSubkind>(TableValue(structure, TbsCode::LinkKind).number);
        // The branches below test the adjusted value, so a link dropped here writes no link layer
        // name either. None also ends as PlainTable and is never written.
        if (subkind == FileSubkind::LinkedTable && !keepLink)
            subkind = FileSubkind::PlainTable;
        if (subkind == FileSubkind::None)
            subkind = FileSubkind::PlainTable;
        DbSetFileProp(db, file, FileAttribute::Subkind, static_cast<std::int32_t>(subkind));
        SetRole(db, file, FileAttribute::KeyName, TableValue(structure, TbsCode::KeyColumn).text);
        // An empty layer name keeps the one the slot has, while the description below is
        // overwritten even by an empty text.
        if (const std::string name = TableValue(structure, TbsCode::LayerName).text; !name.empty())
            slot->desc.layerNameText = name;
        slot->desc.layerDescription = TableValue(structure, TbsCode::FurtherText).text;
        if (subkind == FileSubkind::LinkedTable)
            DbSetFileProp(db, file, FileAttribute::LinkLayerName,
                          std::string_view(TableValue(structure, TbsCode::LinkLayer).text));
        if (subkind == FileSubkind::PointTable) {
            SetRole(db, file, FileAttribute::YName, TableValue(structure, TbsCode::YColumn).text);
            SetRole(db, file, FileAttribute::XName, TableValue(structure, TbsCode::XColumn).text);
            DbSetFileProp(db, file, FileAttribute::CoordSysName,
                          std::string_view(TableValue(structure, TbsCode::CoordSys).text));
        }
        SdbApplyColumnProps(db, file, structure);
    }
    // The commit builds the indexes from the key and coordinate columns, so these must be set
    // before it. Files that are not tables come straight here.
    return DbCommitFile(db, file);
}

std::int32_t RowCount(const FileSlot& slot)
{
    const TableSlot* t = DbfRefreshTableSlot(Table(slot));
    return t ? static_cast<std::int32_t>(t->recordCount) : -1;
}

int RecordBytes(const FileSlot& slot)
{
    const TableSlot* t = DbfRefreshTableSlot(Table(slot));
    // A length of 1 is the deletion byte alone and gives 0. A key of 8 bytes and a value of 10
    // make a length of 19 and a result of 18.
    return t && t->recordLength > 0 ? t->recordLength - 1 : -1;
}

RecordOrder::RecordOrder(const FileSlot& slot) : table_(Table(slot))
{
    // Both calls return the setting they replace, which the destructor puts back in reverse order.
    before_ = DbfSelectOrder(table_, DbfOrderHandle(table_, kDbfRecordOrder));
    stepping_ = DbfSetFilterStepping(table_, false);
}

RecordOrder::~RecordOrder()
{
    DbfSetFilterStepping(table_, stepping_ != 0);
    DbfSelectOrder(table_, before_);
}

int GotoRow(const FileSlot& slot, std::int32_t row)
{
    bool out = false;
    // Landing on another row counts as failure, because the caller would otherwise read that row's
    // values as those of the row it asked for.
    if (DbfGoto(Table(slot), row, out) != row || out)
        return -1;
    const int deleted = DbfIsDeleted(Table(slot));
    return deleted < 0 ? -1 : deleted == 0 ? 1 : 0;
}

bool IsBlank(std::uint8_t kind, const DbfValue& value)
{
    // Each kind has its own marker for a missing value, so a stored 0 is not blank. A kind not
    // listed here is never blank, and ReadAs then passes it to the converter.
    switch (kind) {
    case DbfKind::kNumber:
        return value.number == kDbfMissingNumber;
    case DbfKind::kDate:
        return value.day == kDbfMissingDate;
    case DbfKind::kLogical:
        return value.logical == kDbfMissingLogical;
    case DbfKind::kText:
        return value.text.find_first_not_of(' ') == std::string::npos;
    default:
        return false;
    }
}

bool ReadAs(FieldId column, std::uint8_t kind, DbfValue& out)
{
    DbfValue own;
    const std::uint8_t ownKind = DbfFieldKind(column);
    if (DbfGetValue(column, own) != 1)
        return false;
    if (ownKind == kind) {
        out = std::move(own);
        return true;
    }
    // A blank does not go through the converter, which would have to treat the marker as a value.
    // All three markers are set, so the result reads as missing whichever kind was asked for, and
    // the text stays empty.
    if (IsBlank(ownKind, own)) {
        out = DbfValue{};
        out.number = kDbfMissingNumber;
        out.day = kDbfMissingDate;
        out.logical = kDbfMissingLogical;
        return true;
    }
    return DbfConvertValue(ownKind, own, kind, out) == 1;
}

std::vector<ColumnPair> PairColumns(const FileSlot& source, const FileSlot& target)
{
    std::vector<ColumnPair> pairs;
    const TableSlot* from = DbfTableSlot(Table(source));
    const TableSlot* to = DbfTableSlot(Table(target));
    if (!from || !to)
        return pairs;
    // The loop over the target sets the order: source columns ID, VAL, NOTE against target columns
    // VAL, ID give the pairs VAL, ID. The break leaves each target column with one source at most.
    for (const ExtFieldDesc& t : to->fields) {
        if (IsMemo(t))
            continue;
        for (const ExtFieldDesc& s : from->fields)
            if (!IsMemo(s) && s.name == t.name) {
                pairs.push_back({s.id, t.id, t.kind});
                break;
            }
    }
    return pairs;
}

std::string RowKey(const FileSlot& slot)
{
    std::string text;
    if (!slot.keyColumn.Valid() || DbfGetFieldText(slot.keyColumn, text) != 1)
        return {};
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // Only the outer blanks go: for two spaces, "A 1" and one more space, first is 2 and the last
    // index 4, so 4 - 2 + 1 = 3 characters remain.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

TbsHandle LoadTableStructure(MapDatabase& db, FileHandle file)
{
    const FileSlot* slot = DbFileSlotGet(db, file);
    DbTbsAccess access(db);
    const TbsHandle s = slot && slot->kind == FileKind::Table ? TbsCreate() : TbsHandle{};
    if (!s || TbsLoadFromLayer(access, s, file.value, kTbsLoadAppend) <= 0) {
        // The structure belongs to this function until it is returned, so a failed load has to
        // destroy it here. On success the caller takes it over.
        if (s)
            TbsDestroy(s);
        ErrSet(kErrNoStructure);
        return {};
    }
    // The long text of a column is not part of what a layer's structure loads; a copy keeps it.
    const LayerId layer = LyrFileLayer(db, file.value);
    for (int i = 0; i < TbsFieldCount(s); ++i) {
        const TbsFieldId field = TbsFieldAt(s, i);
        TbsValue text;
        if (access.GetFieldProp(layer.value, TbsGetNumber(s, field, TbsCode::SourceColumn),
                                TbsProp::kLongText, text))
            TbsSetProperty(s, field, TbsCode::ThirdText, text);
    }
    TbsSetMarks(s, TbsMarks{});
    return s;
}

} // namespace fops
