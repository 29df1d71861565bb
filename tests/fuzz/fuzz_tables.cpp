// Tables: a .DBF file and its .DBT memo file, opened and read through the table layer as the map
// database opens a table's file: the header peek, the open, every record's columns as values and
// as raw text in record order, then from the last record backwards, and the close; then opened
// for writing as an edit opens it, its first and last records given their own texts again and a
// record appended, and closed, which writes the records and the header back.
//
// Input: the table's bytes, then optionally kFuzzMemberSeparator and the memo file's bytes (no
// memo file is written when that member is missing).
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/sidefile.h"
#include "dbf/table.h"
#include "fuzzsupport.h"
#include "qel/error.h"

#include <cstdlib>

namespace {

constexpr std::uint8_t kFileId = 1;
/// Records visited in each direction: enough to pass every block of a small file.
constexpr int kMaxSteps = 2000;

void ReadRecord(TableHandle table, int columns)
{
    DbfIsDeleted(table);
    DbfGetRecord(table, nullptr);
    for (int c = 0; c < columns; ++c) {
        const FieldId field = FieldOf(table, c);
        DbfValue value;
        DbfGetValue(field, value);
        std::string text;
        DbfGetFieldText(field, text);
        DbfFieldInfo(field);
    }
}

void Walk(TableHandle table, int columns)
{
    if (DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::First)) < 0)
        return;
    for (int step = 0; step < kMaxSteps; ++step) {
        ReadRecord(table, columns);
        if (DbfPosition(table, 1, static_cast<std::int16_t>(DbfStart::Current)) < 0)
            break;
    }
    if (DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::Last)) < 0)
        return;
    for (int step = 0; step < kMaxSteps; ++step) {
        ReadRecord(table, columns);
        if (DbfPosition(table, -1, static_cast<std::int16_t>(DbfStart::Current)) < 0)
            break;
    }
    bool out = false;
    DbfGoto(table, 0, out);
}

/// Puts each column's text of the current record back as it reads.
void RewriteRecord(TableHandle table, int columns)
{
    for (int c = 0; c < columns; ++c) {
        std::string text;
        if (DbfGetFieldText(FieldOf(table, c), text) > 0)
            DbfPutFieldText(FieldOf(table, c), text);
    }
}

void Edit(TableHandle table, int columns)
{
    if (DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::First)) >= 0)
        RewriteRecord(table, columns);
    if (DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::Last)) >= 0)
        RewriteRecord(table, columns);
    if (DbfAppendBlank(table) >= 0 && columns > 0)
        DbfPutFieldText(FieldOf(table, 0), "1");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartMessages();
    if (DbfStartup(128) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto members = FuzzMembers(data, size, 2);
    const std::string path = FuzzWriteFile("Fuzz.dbf", members[0]);
    if (!members[1].empty())
        FuzzWriteFile("Fuzz.dbt", members[1]);
    FileAttrRecord header;
    DbfReadTableHeader(path, header);
    std::uint16_t columns = 0;
    const TableHandle table = DbfOpenTable(kFileId, path, false, columns);
    if (table) {
        Walk(table, columns);
        DbfCloseTable(table);
    }
    if (const TableHandle writable = DbfOpenTable(kFileId, path, true, columns)) {
        Edit(writable, columns);
        DbfCloseTable(writable);
    }
    FuzzEndInput();
    FuzzClearDir();
    return 0;
}
