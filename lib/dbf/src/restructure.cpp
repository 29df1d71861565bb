// Rewriting a table with new column definitions; see dbf/restructure.h.
#include "dbf/restructure.h"

#include "adl/ndx.h"
#include "codes.h"
#include "dbf/field.h"
#include "dbf/open.h"
#include "state.h"
#include "sys/path.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr std::uint16_t kErrEngineTooWide = 0x1006;

/// The type letter of a value type.
char LetterOf(std::int32_t valueType)
{
    switch (valueType) {
    case 1:
        return 'L';
    case 5:
        return 'F';
    case 7:
        return 'D';
    case 9:
        return 'C';
    case 11:
        return 'M';
    default:
        return 'N';
    }
}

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

struct NewColumn
{
    FieldDescriptor descriptor;
    int source = -1; // the old column, -1 for a new field
};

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
        const FieldId from{static_cast<std::uint16_t>(source.number)};
        if (source.number != 0 && TableOf(from) == table && from.Column() < slot.columnCount)
            column.source = from.Column();
        columns.push_back(column);
    }
    return columns;
}

/// The old column's value as the new column's kind.
DbfValue Converted(const ColumnValue& old, char oldType, char newType)
{
    DbfValue value;
    value.number = old.number;
    value.day = old.day;
    value.logical = old.logical;
    value.text = old.text;
    value.memo = old.memo;
    DbfConvertValue(KindOf(oldType), value, KindOf(newType), value);
    return value;
}

ColumnValue AsColumnValue(const DbfValue& value, char type)
{
    ColumnValue out;
    out.kind = static_cast<ColumnKind>(KindOf(type));
    out.number = value.number;
    out.day = value.day;
    out.logical = value.logical;
    out.text = value.text;
    return out;
}

bool Blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

/// Copies every record of the old work area into the new one.
void CopyRows(WorkArea& from, WorkArea& to, const std::vector<NewColumn>& columns)
{
    const auto oldFields = WaFieldDescriptors(from);
    const std::uint32_t count = WaRecordCount(from);
    for (std::uint32_t record = 1; record <= count; ++record) {
        WaGo(from, static_cast<std::int32_t>(record), GoMode::Absolute);
        const bool deleted = WaIsDeleted(from);
        WaAppendBlank(to);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const NewColumn& column = columns[i];
            if (column.source < 0)
                continue;
            const FieldDescriptor& old = oldFields[static_cast<std::size_t>(column.source)];
            if (Blank(std::string_view(WaRecordForRead(from) + old.offset, old.width)))
                continue;
            const DbfValue value =
                Converted(WaGetField(from, column.source), old.type, column.descriptor.type);
            try {
                WaPutField(to, static_cast<int>(i), AsColumnValue(value, column.descriptor.type));
            } catch (const TableError& error) {
                if (error.Code() != kErrEngineTooWide) // too wide: the column keeps its '*'
                    throw;
            }
        }
        if (deleted)
            WaDelete(to);
    }
}

struct OpenOrder
{
    std::string path;
    std::string expression;
};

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

TableHandle DbfRestructureTable(TableHandle table, TbsHandle structure)
{
    TableSlot* found = DbfRefreshTableSlot(table);
    if (found == nullptr || !CheckWritable(*found))
        return {};
    TableSlot& slot = *found;
    const std::string path = slot.fileName;
    const std::vector<NewColumn> columns = ColumnsOf(structure, table, slot);
    for (const NewColumn& column : columns) {
        if (column.descriptor.type == 'M' ||
            (column.source >= 0 && slot.fields[static_cast<std::size_t>(column.source)].type == 'M')) {
            ErrSetTable(kEngWrongType, path, ErrArgKind::FileName);
            return {};
        }
    }
    const std::string temporary = PathTempName(path);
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
            if (slot.current != kDbfNoRecord)
                WaGo(AreaOf(slot), slot.current + 1, GoMode::Absolute);
        });
        return {};
    }
    const std::vector<OpenOrder> orders = OrdersOf(slot);
    const std::uint8_t fileId = table.FileId();
    DbfCloseTable(table);
    std::filesystem::rename(temporary, path, ignored);
    std::uint16_t count = 0;
    if (ignored) {
        // The old table keeps its name: it opens again as it was.
        errno = ignored.value();
        ErrSetErrno(path, ErrArgKind::FileName);
        std::filesystem::remove(temporary, ignored);
        DbfOpenTable(fileId, path, true, count);
        return {};
    }
    const TableHandle reopened = DbfOpenTable(fileId, path, true, count);
    if (!reopened)
        return {};
    for (const OpenOrder& order : orders)
        DbfCreateOrderWorker(order.path, order.expression, reopened);
    return reopened;
}
