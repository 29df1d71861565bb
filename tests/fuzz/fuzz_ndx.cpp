// Table indexes: an .NDX file opened as an order of a table through the table layer, as the map
// database opens a table's indexes, then read in every way the program reads an order: its
// description and key count, every record in key order forwards and backwards, seeks and exact
// key lookups. Then the table is opened for writing with the order, as an edit opens it: a record
// changed while the order's upkeep is suspended (a batch) and looked up again by key, one changed
// and one appended with upkeep, which moves their entries in the index, and the table closed,
// which writes the table before the order.
//
// Input: the index's bytes, then optionally kFuzzMemberSeparator and the bytes of the table it
// belongs to. Without a table member the index is opened over a built-in table of 40 records with
// a text, a number, a date and a two-letter code column (made once at start-up).
//
// The seeds in cases/ndx/ are indexes on each kind of key of the built-in table and the sample
// states' FIPS index with its table; TAVOR_FUZZ_MAKE_SEEDS=<folder> writes the built-in ones.
#include "adl/error.h"
#include "adl/ndx.h"
#include "adl/ndxbuild.h"
#include "adl/workarea.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/open.h"
#include "dbf/table.h"
#include "fuzzsupport.h"
#include "qel/error.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr std::uint8_t kFileId = 1;
constexpr int kMaxSteps = 2000;
constexpr int kTableRecords = 40;
/// Every order of a table kept up to date.
constexpr std::uint16_t kAllOrders = 0xFFFF;

std::vector<std::uint8_t>& BuiltInTable()
{
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

ExtFieldDesc Column(const char* name, char type, int width, int decimals)
{
    ExtFieldDesc d;
    d.name = name;
    d.type = type;
    d.width = static_cast<std::uint8_t>(width);
    d.decimals = static_cast<std::uint8_t>(decimals);
    return d;
}

/// The built-in table: repeated and blank keys among the rows, so that orders have equal keys.
std::vector<std::uint8_t> MakeTable(const std::string& path)
{
    const std::vector<ExtFieldDesc> columns = {Column("NAME", 'C', 12, 0), Column("POP", 'N', 10, 2),
                                               Column("BORN", 'D', 8, 0), Column("FIPS", 'C', 2, 0)};
    const TableHandle table = DbfCreateTable(kFileId, path, columns, false);
    if (!table)
        std::abort();
    static const char* const kNames[] = {"Avon", "Bath", "", "Cork", "Derry", "avon", "Ely", "Bath"};
    for (int i = 0; i < kTableRecords; ++i) {
        DbfAppendBlank(table);
        DbfPutFieldText(FieldOf(table, 0), std::string(kNames[i % 8]) + (i % 3 ? std::to_string(i) : ""));
        DbfValue number;
        number.number = (i % 5 == 4) ? kDbfMissingNumber : (i * 37 % 11) * 125.5 - 300;
        DbfPutValue(FieldOf(table, 1), number);
        DbfValue day;
        day.day = (i % 7 == 6) ? kDbfMissingDate : 720000 + (i * 53 % 17) * 31;
        DbfPutValue(FieldOf(table, 2), day);
        DbfPutFieldText(FieldOf(table, 3), std::to_string(10 + i % 13));
    }
    DbfCloseTable(table);
    return FuzzReadFile(path);
}

/// Writes an index of the built-in table for each seed expression into the folder.
void MakeSeeds(const std::string& folder)
{
    static const char* const kKeys[][2] = {
        {"name", "NAME"}, {"pop", "POP"}, {"born", "BORN"}, {"compound", "UPPER(NAME)+FIPS"}};
    const std::string table = FuzzWriteFile("Fuzz.dbf", BuiltInTable());
    for (const auto& seed : kKeys) {
        const char* const file = seed[0];
        const char* const key = seed[1];
        const std::string index = FuzzPath("Fuzz.ndx");
        std::filesystem::remove(index);
        const auto failure = AdlTrap([&] {
            WorkAreaPtr area = WaOpenTable(table, 0, false);
            NdxBuild(*area, index, key, kAnySlot, [](std::string_view, double) { return true; });
            WaCloseTable(std::move(area));
        });
        if (failure) {
            std::fprintf(stderr, "fuzz_ndx: cannot build the index on %s: %x\n", key, failure->Code());
            std::exit(1);
        }
        std::filesystem::copy_file(index, folder + "/" + file + ".ndx",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

void ReadRecord(TableHandle table)
{
    for (int c = 0; c < 4; ++c) {
        std::string text;
        DbfGetFieldText(FieldOf(table, c), text);
    }
}

void Walk(TableHandle table)
{
    if (DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::First)) >= 0)
        for (int step = 0; step < kMaxSteps; ++step) {
            ReadRecord(table);
            if (DbfPosition(table, 1, static_cast<std::int16_t>(DbfStart::Current)) < 0)
                break;
        }
    if (DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::Last)) >= 0)
        for (int step = 0; step < kMaxSteps; ++step) {
            ReadRecord(table);
            if (DbfPosition(table, -1, static_cast<std::int16_t>(DbfStart::Current)) < 0)
                break;
        }
}

void Seek(TableHandle table, const DbfSeekKey& key)
{
    bool out = false;
    if (DbfSeek(table, key, out) < 0 || out)
        return;
    for (int step = 0; step < 50 && !out; ++step)
        if (DbfSeekNext(table, key, out) < 0)
            break;
}

/// The keys that every order is searched for: of each kind, present, absent and odd.
const std::vector<DbfSeekKey>& Keys()
{
    static const std::vector<DbfSeekKey> keys = [] {
        std::vector<DbfSeekKey> all;
        for (const char* text : {"B", "Bath", "*", " ", "zz"})
            all.push_back(DbfSeekKey::Text(text));
        for (const double number : {0.0, 327.0, 720093.0, -1e300})
            all.push_back(DbfSeekKey::Number(number));
        return all;
    }();
    return keys;
}

void FindKeys(TableHandle table, OrderHandle order)
{
    for (const DbfSeekKey& key : Keys()) {
        bool out = false;
        DbfFindKeyRecord(table, order, key, out);
    }
}

void ReadOrder(TableHandle table, OrderHandle order)
{
    DbfSelectOrder(table, order);
    DbfOrderInfo(order);
    DbfOrderKeyCount(order);
    Walk(table);
    for (const DbfSeekKey& key : Keys())
        Seek(table, key);
    FindKeys(table, order);
}

/// Gives the current record's first column another key.
void ChangeKey(TableHandle table)
{
    std::string text;
    DbfGetFieldText(FieldOf(table, 0), text);
    DbfPutFieldText(FieldOf(table, 0), text.empty() ? "Bath" : text.substr(1) + "B");
}

/// Edits the table through the order: with its upkeep suspended, then kept.
void EditOrder(TableHandle table, OrderHandle order)
{
    DbfSelectOrder(table, order);
    DbfSetOrderUpdateMask(table, 0);
    if (DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::First)) >= 0)
        ChangeKey(table);
    FindKeys(table, order);
    DbfSetOrderUpdateMask(table, kAllOrders);
    if (DbfPosition(table, 0, static_cast<std::int16_t>(DbfStart::Last)) >= 0)
        ChangeKey(table);
    if (DbfAppendBlank(table) >= 0)
        ChangeKey(table);
    FindKeys(table, order);
    Walk(table);
}

/// Opens the table and the index, reads the order, or edits it when writable.
void OpenAndRead(const std::string& path, const std::string& index, bool writable)
{
    std::uint16_t columns = 0;
    const TableHandle table = DbfOpenTable(kFileId, path, writable, columns);
    if (!table)
        return;
    bool stale = false;
    if (const OrderHandle order = DbfOpenOrder(table, index, stale)) {
        if (writable)
            EditOrder(table, order);
        else
            ReadOrder(table, order);
    }
    DbfCloseTable(table);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartMessages();
    if (DbfStartup(128) != 0)
        std::abort();
    BuiltInTable() = MakeTable(FuzzPath("Fuzz.dbf"));
    if (const char* folder = std::getenv("TAVOR_FUZZ_MAKE_SEEDS")) {
        MakeSeeds(folder);
        std::exit(0);
    }
    FuzzClearDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto members = FuzzMembers(data, size, 2);
    const std::string index = FuzzWriteFile("Fuzz.ndx", members[0]);
    const std::string path = FuzzWriteFile(
        "Fuzz.dbf", members[1].empty() ? std::span<const std::uint8_t>(BuiltInTable()) : members[1]);
    OpenAndRead(path, index, false);
    OpenAndRead(path, index, true);
    FuzzEndInput();
    FuzzClearDir();
    return 0;
}
