// Loading table structures from the map database's tables and applying them back; see
// dbf/tbsdatabase.h.
#include "codes.h"
#include "dbf/tbsdatabase.h"
#include "messages/dbf.h"
#include "qel/message.h"

#include <optional>
#include <vector>

namespace {

// The values TbsLoadFromTable hands to NextField as its options; a load with neither the
// geographic nor the table flag walks with 0.
constexpr int kWalkGeographic = 4, kWalkTable = 8;
// Keeps bits 0 to 3 and bit 7 of the load flags. FieldFor tests the policies after this mask, so a
// policy flag outside those bits would have no effect until the mask includes it.
constexpr int kPolicyMask = 0x8F;
// Nine characters plus the underscore put in front make ten, the longest name TbsIsValidFieldName
// accepts.
constexpr std::size_t kRenamedStem = 9;
constexpr int kNotifyColumns = 256, kNotifyLayer = 4;

/// A column property and the code that mirrors it, in the order they are read and written.
struct PropertyRow
{
    int property;
    TbsCode code;
};

constexpr PropertyRow kLoaded[] = {
    {TbsProp::kWidth, TbsCode::Width},           {TbsProp::kDecimals, TbsCode::Decimals},
    {TbsProp::kSmall, TbsCode::SmallNumber},     {TbsProp::kFlag9, TbsCode::Flag12},
    {TbsProp::kFlag11, TbsCode::Flag11},         {TbsProp::kTwoBit, TbsCode::TwoBit},
    {TbsProp::kReadOnly, TbsCode::ReadOnly},     {TbsProp::kFirstText, TbsCode::FirstText},
    {TbsProp::kSecondText, TbsCode::SecondText}, {TbsProp::kNibble17, TbsCode::Nibble15},
    {TbsProp::kNibble18, TbsCode::Nibble16},     {TbsProp::kRelatedName, TbsCode::RelatedName},
    {TbsProp::kPosition, TbsCode::Position},
};

// Width, decimals and read-only are in kLoaded but not here, so a change to one of them does not
// reach the table through WriteColumn.
constexpr PropertyRow kApplied[] = {
    {TbsProp::kSmall, TbsCode::SmallNumber},   {TbsProp::kFlag9, TbsCode::Flag12},
    {TbsProp::kFlag11, TbsCode::Flag11},       {TbsProp::kTwoBit, TbsCode::TwoBit},
    {TbsProp::kFirstText, TbsCode::FirstText}, {TbsProp::kSecondText, TbsCode::SecondText},
    {TbsProp::kLongText, TbsCode::ThirdText},  {TbsProp::kNibble17, TbsCode::Nibble15},
    {TbsProp::kNibble18, TbsCode::Nibble16},   {TbsProp::kRelatedName, TbsCode::RelatedName},
    {TbsProp::kPosition, TbsCode::Position},
};

/// A file attribute and the table-level code that mirrors it.
constexpr PropertyRow kTableRows[] = {
    {TbsAttr::kKeyColumn, TbsCode::KeyColumn}, {TbsAttr::kLinkKind, TbsCode::LinkKind},
    {TbsAttr::kLayerName, TbsCode::LayerName}, {TbsAttr::kFurtherText, TbsCode::FurtherText},
    {TbsAttr::kLinkLayer, TbsCode::LinkLayer}, {TbsAttr::kXColumn, TbsCode::XColumn},
    {TbsAttr::kYColumn, TbsCode::YColumn},     {TbsAttr::kCoordSys, TbsCode::CoordSys},
};

// TbsApplyToLayer asks this to decide whether a value keeps its text. Of the codes in kTableRows,
// LinkKind alone falls to the default, so a text code added to that table must be listed here too
// or its text is cleared before it is written.
bool IsTextCode(TbsCode code)
{
    switch (code) {
    case TbsCode::Name:
    case TbsCode::FirstText:
    case TbsCode::SecondText:
    case TbsCode::ThirdText:
    case TbsCode::RelatedName:
    case TbsCode::XColumn:
    case TbsCode::YColumn:
    case TbsCode::KeyColumn:
    case TbsCode::LayerName:
    case TbsCode::FurtherText:
    case TbsCode::LinkLayer:
    case TbsCode::CoordSys:
        return true;
    default:
        return false;
    }
}

/// The field that a column goes into by the policy; 0 to skip it; nullopt to fail the load.
std::optional<TbsFieldId> FieldFor(TbsHandle s, std::string& name, int flags, std::vector<TbsFieldId>& added)
{
    const int policy = flags & kPolicyMask;
    const TbsFieldId existing = TbsFindField(s, name);
    if (existing) {
        // The first policy that matches wins: refuse, skip, refresh, then rename. With none of
        // them set, the name stays and a second field of that name is inserted below.
        if ((policy & kTbsLoadRefuse) != 0) {
            ErrSet(kErrTbsCollide, MsgText(kMsgFieldsCollide), ErrArgKind::Text);
            return std::nullopt;
        }
        if ((policy & kTbsLoadSkip) != 0)
            return TbsFieldId{};
        if ((policy & kTbsLoadRefresh) != 0)
            return existing;
        // POPULATION becomes _POPULATIO. The parameter refers to the caller's string, so
        // ReadColumn later stores the new name instead of the column's own.
        if ((policy & kTbsLoadRename) != 0)
            name = "_" + name.substr(0, kRenamedStem);
    }
    const TbsFieldId field = TbsInsertField(s, {}, kTbsLast | kTbsNoPosition);
    if (!field)
        return std::nullopt;
    // Inserted fields alone are recorded, so a failed load knows what to delete and the returned
    // count leaves out refreshed fields.
    added.push_back(field);
    return field;
}

/// Reads one column's properties into the field; false when a read fails.
bool ReadColumn(TbsDatabase& db, TbsHandle s, TbsFieldId f, std::int32_t layer, std::int32_t column,
                const std::string& name, int place, bool fileKindZero)
{
    TbsSetProperty(s, f, TbsCode::Name, TbsValue::Text(name));
    TbsValue v;
    if (!db.GetFieldProp(layer, column, TbsProp::kValueType, v))
        return false;
    TbsSetProperty(s, f, TbsCode::ValueType, v);
    for (const PropertyRow& row : kLoaded) {
        if (!db.GetFieldProp(layer, column, row.property, v))
            return false;
        // Columns of a file whose kind is zero or unreadable are marked read-only, whatever the
        // column itself says.
        if (row.code == TbsCode::ReadOnly && fileKindZero)
            v.number = 1;
        // A column without a position of its own takes its place in the walk, counted from 1 and
        // including columns that the policy skipped.
        if (row.code == TbsCode::Position && v.number == 0)
            v.number = place;
        TbsSetProperty(s, f, row.code, v);
    }
    // WriteColumn later finds the column to write through SourceColumn, and CheckWidths takes a
    // nonzero one as the sign of a field loaded from a table.
    TbsSetProperty(s, f, TbsCode::TargetColumn, TbsValue::Number(column));
    TbsSetProperty(s, f, TbsCode::SourceColumn, TbsValue::Number(column));
    return true;
}

void WriteColumn(TbsDatabase& db, TbsHandle s, TbsFieldId f, std::int32_t layer)
{
    TbsValue column;
    TbsGetProperty(s, f, TbsCode::SourceColumn, column);
    for (const PropertyRow& row : kApplied) {
        TbsValue v;
        TbsGetProperty(s, f, row.code, v);
        db.SetFieldProp(layer, column.number, row.property, v);
    }
}

} // namespace

// Walks the columns and returns how many fields were inserted. A failed read or a refused
// collision ends the walk, deletes the inserted fields and returns 0, which is also the result
// when nothing had to be inserted.
int TbsLoadFromTable(TbsDatabase& db, TbsHandle s, std::int32_t layer, int flags)
{
    const int before = TbsFieldCount(s);
    const TbsMarks marks = TbsGetMarks(s);
    // The geographic flag takes precedence when both flags are set.
    const int options = (flags & kTbsLoadGeographic) ? kWalkGeographic
                        : (flags & kTbsLoadTable)    ? kWalkTable
                                                     : 0;
    std::vector<TbsFieldId> added;
    bool ok = true;
    std::int32_t previousFile = -1;
    bool fileKindZero = false;
    int place = 0;
    for (std::int32_t column = db.NextField(layer, -1, options); ok && column >= 0;
         column = db.NextField(layer, column, options)) {
        ++place;
        // The file number sits above the low eight bits: column 773 (0x305) belongs to file 3. The
        // kind is read again just when this number changes from one column to the next.
        const std::int32_t file = column >> 8;
        if (file != previousFile) {
            TbsValue kind;
            fileKindZero = !db.GetFileProp(file, TbsAttr::kKind, kind) || kind.number == 0;
            previousFile = file;
        }
        TbsValue name;
        if (!db.GetFieldProp(layer, column, TbsProp::kName, name)) {
            ok = false;
            break;
        }
        // Three outcomes: nullopt fails the load, a zero id passes over the column, and any other
        // id is filled by ReadColumn.
        std::optional<TbsFieldId> field = FieldFor(s, name.text, flags, added);
        if (!field)
            ok = false;
        else if (*field)
            ok = ReadColumn(db, s, *field, layer, column, name.text, place, fileKindZero);
    }
    if (!ok) {
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            TbsDeleteField(s, *it);
        // Restored after the deletions, so the marks end as they were before the walk whatever the
        // inserts and deletes did to them.
        TbsSetMarks(s, marks);
        return 0;
    }
    // A structure that was empty now mirrors the table, so its marks are cleared. One that already
    // had fields keeps its marks, because the loaded columns are an addition to it.
    if (before == 0) {
        if ((flags & kTbsLoadTable) != 0)
            TbsLoadTableProps(db, layer, s);
        TbsSetMarks(s, {});
    }
    if ((flags & kTbsLoadSort) != 0)
        TbsSortByPosition(s);
    return static_cast<int>(added.size());
}

int TbsLoadFromLayer(TbsDatabase& db, TbsHandle s, std::int32_t file, int flags)
{
    const std::int32_t layer = db.FileLayer(file);
    if (layer < 0)
        return 0;
    flags |= db.FileIsGeographic(file) ? kTbsLoadGeographic : kTbsLoadTable;
    return TbsLoadFromTable(db, s, layer, flags);
}

// Returns 0 when the table part is -2, with nothing read, and -1 when there is no file to read
// from. An attribute that cannot be read leaves the structure's value as it was.
int TbsLoadTableProps(TbsDatabase& db, std::int32_t layer, TbsHandle s)
{
    const std::int32_t part = db.TablePart(layer);
    if (part == -2)
        return 0;
    const std::int32_t file = part < 0 ? -1 : db.LayerFile(part);
    if (file < 0)
        return -1;
    for (const PropertyRow& row : kTableRows) {
        TbsValue v;
        if (db.GetFileProp(file, row.property, v))
            TbsSetProperty(s, {}, row.code, v);
    }
    TbsSetProperty(s, {}, TbsCode::TableReadOnly, TbsValue::Number(db.FileWritable(file) ? 0 : 1));
    return 0;
}

// A set layout mark writes every field; otherwise just the changed ones are written. SourceColumn
// must hold the target column, as ReadColumn leaves it.
int TbsApplyColumnProps(TbsDatabase& db, TbsHandle s, std::int32_t layer)
{
    const bool all = TbsGetMarks(s).layout;
    for (int i = 0; i < TbsFieldCount(s); ++i) {
        const TbsFieldId f = TbsFieldAt(s, i);
        if (all || TbsFieldChanged(s, f))
            WriteColumn(db, s, f, layer);
    }
    return 1;
}

int TbsApplyChangedColumnProps(TbsDatabase& db, TbsHandle s, std::int32_t layer)
{
    if (TbsGetMarks(s).attributes)
        TbsApplyColumnProps(db, s, layer);
    return 1;
}

int TbsRestructure(TbsDatabase& db, TbsHandle s, std::int32_t file)
{
    return db.RestructureFile(file, s) ? 1 : 0;
}

// Loads the layer's present structure into a temporary one and writes only the groups in which it
// differs from s. Returns 0 when the comparison fails, the rebuild fails or neither group of
// settings differs.
int TbsApplyToLayer(TbsDatabase& db, TbsHandle s, std::int32_t file)
{
    const TbsHandle present = TbsCreate();
    TbsLoadFromLayer(db, present, file, kTbsLoadAppend);
    std::uint32_t differences = 0;
    const int compared = TbsCompare(present, s, differences);
    TbsDestroy(present);
    if (compared != 0)
        return 0;
    // A rebuilt table carries everything; a rebuild that failed changed nothing.
    if ((differences & kTbsRebuild) != 0)
        return TbsRestructure(db, s, file);
    int result = 0;
    const std::int32_t layer = db.FileLayer(file);
    if ((differences & kTbsColumnProps) != 0) {
        TbsApplyColumnProps(db, s, layer);
        db.Notify(kNotifyColumns, layer);
        result = 1;
    }
    if ((differences & kTbsTableSettings) != 0) {
        for (const PropertyRow& row : kTableRows) {
            TbsValue v;
            TbsGetProperty(s, {}, row.code, v);
            // LinkKind is a number, so no leftover text goes out with it.
            if (!IsTextCode(row.code))
                v.text.clear();
            db.SetFileProp(file, row.property, v);
        }
        // The commit follows the last attribute and comes before the notification, so whoever is
        // notified finds the settings already committed.
        db.CommitFile(file);
        db.Notify(kNotifyLayer, layer);
        result = 1;
    }
    return result;
}
