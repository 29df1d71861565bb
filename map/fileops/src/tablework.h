// What the whole-file operations share for tables: rows in record order, their values in a
// column's kind, the column pairs of two tables, and a table's structure as it stands.
//
// Tables are always read in record order (the order every table has), never through the key
// index, so that a missing or stale index cannot shorten what is copied or merged.
#pragma once

#include "db/fileslot.h"
#include "db/result.h"
#include "dbf/field.h"
#include "dbf/structure.h"
#include "dbf/table.h"

#include <cstdint>
#include <string>
#include <vector>

struct MapDatabase;

namespace fops {

inline TableHandle Table(const FileSlot& slot)
{
    return {static_cast<std::uint16_t>(slot.engine)};
}

/// The rows of the table, deleted ones included; -1 when it cannot be read.
std::int32_t RowCount(const FileSlot& slot);
/// The data bytes of one record (the record length without the deletion byte); -1 on failure.
int RecordBytes(const FileSlot& slot);

/// Makes the record-number order current with deleted rows visible, for the guard's life.
class RecordOrder
{
public:
    explicit RecordOrder(const FileSlot& slot);
    ~RecordOrder();
    RecordOrder(const RecordOrder&) = delete;
    RecordOrder& operator=(const RecordOrder&) = delete;

private:
    TableHandle table_;
    OrderHandle before_;
    int stepping_ = 0;
};

/// Puts the table on a row: 1 live, 0 deleted, -1 it cannot be reached.
int GotoRow(const FileSlot& slot, std::int32_t row);

/// True for the blank form of a value of the kind (a text of spaces included).
bool IsBlank(std::uint8_t kind, const DbfValue& value);

/// Reads a column of the current row converted into another kind; false on failure.
bool ReadAs(FieldId column, std::uint8_t kind, DbfValue& out);

/// A column of one table paired with the column of the same name of another.
struct ColumnPair
{
    FieldId source;
    FieldId target;
    std::uint8_t kind = 0; // the target column's kind, in which the value travels
};

/// The pairs of columns by name, in the target's column order; memo columns on either side stay
/// out.
std::vector<ColumnPair> PairColumns(const FileSlot& source, const FileSlot& target);

/// The current row's key: the key column's text without its blanks, empty for a table without one.
std::string RowKey(const FileSlot& slot);

/// A new structure with the table's columns (each with its source column) and table values:
/// kind, key, coordinate columns, link, layer name and description, coordinate system. Empty when
/// it cannot be made (error 12708).
TbsHandle LoadTableStructure(MapDatabase& db, FileHandle file);

/// Gives an open table the table values of a structure: its kind (a linked table only when
/// `keepLink`, else a plain one), key and coordinate columns (found by name in the table as it now
/// is), link layer, coordinate system, layer name and description, and its columns' settings
/// (SdbApplyColumnProps); then commits it, which builds the key index and a point table's spatial
/// index. Failed when the commit fails.
DbResult SdbApplyTableRoles(MapDatabase& db, FileHandle file, TbsHandle structure, bool keepLink);

/// Gives each column of the open table's layer the settings of the structure's field of the same
/// name (the display settings, texts, flags and related column that the table keeps beside its
/// columns) and its place in the structure's order. Columns the structure does not name, and a
/// file without a layer, are left alone.
void SdbApplyColumnProps(MapDatabase& db, FileHandle file, TbsHandle structure);

} // namespace fops
