// Rewriting a table with new column definitions; see dbf/restructure.h.
#include "dbf/restructure.h"

#include "adl/ndx.h"
#include "codes.h"
#include "dbf/field.h"
#include "dbf/open.h"
#include "platform/fileio.h"
#include "state.h"
#include "sys/path.h"

#include <cstdio>
#include <filesystem>

namespace {

/// The type letter of a value type.
char LetterOf(std::int32_t valueType)
{
    switch (valueType) {
    case kTbsLogical:
        return 'L';
    case kTbsFloat:
        return 'F';
    case kTbsDate:
        return 'D';
    case kTbsCharacter:
        return 'C';
    case kTbsMemo:
        return 'M';
    default:
        return 'N';
    }
}

// Only 'L', 'D', 'C' and 'M' have a kind of their own. 'N', 'F' and every other letter count as
// numbers, so changing a column between 'N' and 'F' is a number-to-number conversion.
std::uint8_t KindOf(char letter)
{
    switch (letter) {
    case 'L':
        return DbfKind::kLogical;
    case 'D':
        return DbfKind::kDate;
    case 'C':
        return DbfKind::kText;
    case 'M':
        return DbfKind::kMemo;
    default:
        return DbfKind::kNumber;
    }
}

// Pairs the definition of one column of the new table with the old column that fills it.
struct NewColumn
{
    FieldDescriptor descriptor;
    int source = -1; // the old column, -1 for a new field
};

// Lists the new columns in the order of the structure's fields. CopyRows uses the position in this
// list as the column index in the new table, so entries must not be skipped or reordered.
std::vector<NewColumn> ColumnsOf(TbsHandle structure, TableHandle table, const TableSlot& slot)
{
    std::vector<NewColumn> columns;
    for (int i = 0; i < TbsFieldCount(structure); ++i) {
        const TbsFieldId f = TbsFieldAt(structure, i);
        TbsValue name, type, width, decimals, source;
        TbsGetProperty(structure, f, TbsCode::Name, name);
        TbsGetProperty(structure, f, TbsCode::ValueType, type);
        TbsGetProperty(structure, f, TbsCode::Width, width);
        TbsGetProperty(structure, f, TbsCode::Decimals, decimals);
        TbsGetProperty(structure, f, TbsCode::SourceColumn, source);
        NewColumn column;
        column.descriptor = {name.text, LetterOf(type.number), static_cast<std::uint8_t>(width.number),
                             static_cast<std::uint8_t>(decimals.number), 0};
        // The source property holds a whole FieldId as a number, and 0 means none. It counts only
        // if it belongs to the table being rewritten and lies within its columns; otherwise source
        // stays -1 and the column is treated as new.
        const FieldId from{static_cast<std::uint16_t>(source.number)};
        if (source.number != 0 && TableOf(from) == table && from.Column() < slot.columnCount)
            column.source = from.Column();
        columns.push_back(column);
    }
    return columns;
}

/// The old column's value as the new column's kind.
DbfValue Converted(const AdlValue& old, char oldType, char newType)
{
    DbfValue value;
    // Only the member that matches the old kind is filled; the others keep their defaults until
    // the conversion below.
    switch (old.kind) {
    case ValueKind::Number:
        value.number = old.number;
        break;
    case ValueKind::Date:
        value.day = old.day;
        break;
    case ValueKind::Logical:
        value.logical = old.logical;
        break;
    case ValueKind::Memo:
        value.memo = old.memo;
        break;
    default:
        value.text = old.Chars();
        break;
    }
    // The same object is input and output. The kinds come from the column letters, not from
    // old.kind, so both letters must describe the real columns.
    DbfConvertValue(KindOf(oldType), value, KindOf(newType), value);
    return value;
}

/// The value as the column type's kind; a text's characters are the given value's.
AdlValue AsColumnValue(const DbfValue& value, char type)
{
    // The cast works only while the DbfKind numbers agree with those of ValueKind; a change to
    // either enumeration has to keep them in step.
    switch (static_cast<ValueKind>(KindOf(type))) {
    case ValueKind::Number:
        return AdlValue::Number(value.number);
    case ValueKind::Date:
        return AdlValue::Date(value.day);
    case ValueKind::Logical:
        return AdlValue::Logical(value.logical);
    case ValueKind::Memo:
        return AdlValue::Memo(value.memo);
    default:
        return AdlValue::Text(value.text);
    }
}

// An empty text counts as blank too, because the search finds nothing in it.
bool Blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

/// Copies every record of the old work area into the new one.
void CopyRows(WorkArea& from, WorkArea& to, const std::vector<NewColumn>& columns)
{
    // Offsets and widths are those of the old layout; the new table's descriptors play no part in
    // reading.
    const auto oldFields = WaFieldDescriptors(from);
    const std::uint32_t count = WaRecordCount(from);
    // Engine record numbers start at 1, so the loop includes count itself. Deleted records are
    // copied as well, which keeps every record under its old number.
    for (std::uint32_t record = 1; record <= count; ++record) {
        WaGo(from, static_cast<std::int32_t>(record), GoMode::Absolute);
        const bool deleted = WaIsDeleted(from);
        WaAppendBlank(to);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const NewColumn& column = columns[i];
            // A new field has nothing to copy and stays as WaAppendBlank left it.
            if (column.source < 0)
                continue;
            const FieldDescriptor& old = oldFields[static_cast<std::size_t>(column.source)];
            // The test looks at the stored bytes before any conversion: offset 11 and width 8
            // cover bytes 11 to 18. A blank number or date thus stays blank in the new table
            // instead of being converted into some value.
            if (Blank(std::string_view(WaRecordForRead(from) + old.offset, old.width)))
                continue;
            // Held in a local until the field is written, because a text made by AsColumnValue
            // uses this value's characters.
            const DbfValue value =
                Converted(WaGetField(from, column.source), old.type, column.descriptor.type);
            // Too wide: the column keeps its '*'; every other code passes on outward.
            AdlTrap(
                [&] { WaPutField(to, static_cast<int>(i), AsColumnValue(value, column.descriptor.type)); },
                kAdlErrNumberTooWide);
        }
        if (deleted)
            WaDelete(to);
    }
}

// Holds its own strings, so that an order can be described after its table has been closed.
struct OpenOrder
{
    std::string path;
    std::string expression;
};

// Collects the index orders numbered below kDbfRecordOrder, which is plain record order and has no
// index file. Each number has its own trap: an order that raises an error is left out and the loop
// goes on with the next.
std::vector<OpenOrder> OrdersOf(TableSlot& slot)
{
    std::vector<OpenOrder> orders;
    for (int order = 1; order < kDbfRecordOrder; ++order) {
        EngTrap([&] {
            if (auto info = NdxOrderInfo(AreaOf(slot), order))
                orders.push_back({info->path, NdxKeyExpression(AreaOf(slot), order)});
        });
    }
    return orders;
}

} // namespace

// Writes the new layout to a temporary table, then closes the old table, renames the new file over
// it and opens it again under the same file id. Until the rename the old file keeps its contents.
// An empty handle reports failure, and after the close the caller's old slot pointers no longer
// count.
TableHandle DbfRestructureTable(TableHandle table, TbsHandle structure)
{
    TableSlot* found = DbfRefreshTableSlot(table);
    if (found == nullptr || !CheckWritable(*found))
        return {};
    TableSlot& slot = *found;
    // A copy, because the path is still needed after DbfCloseTable has given up the slot.
    const std::string path = slot.fileName;
    const std::vector<NewColumn> columns = ColumnsOf(structure, table, slot);
    for (const NewColumn& column : columns) {
        // A memo column on either side refuses the whole request before any file is made. An old
        // memo column that no new column draws from does not block it.
        if (column.descriptor.type == 'M' ||
            (column.source >= 0 && slot.fields[static_cast<std::size_t>(column.source)].type == 'M')) {
            ErrSetTable(kAdlErrWrongType, path, ErrArgKind::FileName);
            return {};
        }
    }
    const std::string temporary = PathTempName(path);
    // Creating, copying and closing share one trap. The close belongs inside it, so that an error
    // while the new table is finished is noticed while the old one is still in place.
    auto failure = EngTrap([&] {
        WaCreateTable(temporary, std::vector<FieldDescriptor>([&] {
                          std::vector<FieldDescriptor> d;
                          for (const NewColumn& c : columns)
                              d.push_back(c.descriptor);
                          return d;
                      }()));
        WorkAreaPtr target = WaOpenTable(temporary, 0, false);
        CopyRows(AreaOf(slot), *target, columns);
        WaCloseTable(std::move(target));
    });
    std::error_code ignored;
    if (failure) {
        ReportEngine(*failure, path);
        std::filesystem::remove(temporary, ignored);
        EngTrap([&] {
            // CopyRows moved the old work area through its records. slot.current counts from 0 and
            // the engine from 1, so a current of 4 goes back to record 5.
            if (slot.current != kDbfNoRecord)
                WaGo(AreaOf(slot), slot.current + 1, GoMode::Absolute);
        });
        return {};
    }
    // Must come before the close, since paths and key expressions are read from the open work
    // area.
    const std::vector<OpenOrder> orders = OrdersOf(slot);
    const std::uint8_t fileId = table.FileId();
    DbfCloseTable(table);
    std::uint16_t count = 0;
    if (FileIoRename(temporary, path) != 0) {
        // The old table keeps its name: it opens again as it was.
        ErrSetErrno(path, ErrArgKind::FileName);
        std::filesystem::remove(temporary, ignored);
        DbfOpenTable(fileId, path, true, count);
        return {};
    }
    const TableHandle reopened = DbfOpenTable(fileId, path, true, count);
    // An empty handle here differs from the earlier ones: the file on disk already has the new
    // layout.
    if (!reopened)
        return {};
    // The orders are made again from their key expressions, because the old index files belong to
    // the former table. The outcome of a single order does not change the returned handle.
    for (const OpenOrder& order : orders)
        DbfCreateOrderWorker(order.path, order.expression, reopened);
    return reopened;
}
