// Tables written by GDAL, read, extended, indexed and restructured here, and read back by GDAL and
// Perl XBase; damaged tables, indexes and expressions.
#include "adl/ndx.h"
#include "dbf/findkey.h"
#include "dbf/restructure.h"
#include "dbf/structure.h"
#include "dbf/tbsdatabase.h"
#include "fixture.h"
#include "testsupport/command.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Returns what the command printed and drops its exit status, so callers judge success by the
// output or by the files it made.
std::string Shell(const std::string& command)
{
    return TestRunCommand(command).output;
}

// The test directories have blanks in their names, so an unquoted path would split into several
// arguments. The path itself must hold no single quote.
std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

bool Unlocked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    // An flock lock belongs to the open file, not to the process, so this second open conflicts
    // even with a lock held by the engine in the same process. LOCK_NB makes it answer at once
    // instead of waiting. A file that cannot be opened counts as not unlocked.
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

class Judges : public DbfTest
{
protected:
    /// A table that GDAL writes from a CSV file: name C(80), pop N(24,15), born D.
    std::string GdalTable()
    {
        const std::string csv = Path("in.csv");
        std::FILE* file = std::fopen(csv.c_str(), "w");
        std::fputs("name,pop,born\nAlpha,12.5,1990-01-02\nBeta,0.0329,2001-12-31\n", file);
        // Closing flushes the text to disk before the other program reads it.
        std::fclose(file);
        fs::create_directory(Path("Mixed Case Dir"));
        std::string table = Path("Mixed Case Dir/Some Table.dbf");
        // Without type detection the number and the date would arrive as text columns.
        Shell("ogr2ogr -f 'ESRI Shapefile' " + Quoted(table) + " " + Quoted(csv) +
              " -oo AUTODETECT_TYPE=YES");
        EXPECT_TRUE(fs::exists(table));
        return table;
    }

    /// A structure of the table's columns, each loaded from its column, and one field more.
    static TbsHandle StructureWithExtra(TableHandle table)
    {
        // The caller owns the structure and must destroy it.
        const TbsHandle s = TbsCreate();
        // Runs parallel to the letters below: C gives 9, D gives 7, F and N both give 6, L gives 1
        // and M gives 11. A column of another type would index past the array.
        constexpr int kTypeOfLetter[] = {9, 7, 6, 6, 1, 11};
        const std::string letters = "CDFNLM";
        for (int i = 0; i < DbfTableSlot(table)->columnCount; ++i) {
            const ExtFieldDesc& d = *DbfFieldInfo(Field(table, i));
            const TbsFieldId f = TbsAppendField(s);
            TbsSetProperty(s, f, TbsCode::Name, TbsValue::Text(d.name));
            TbsSetProperty(s, f, TbsCode::ValueType, TbsValue::Number(kTypeOfLetter[letters.find(d.type)]));
            TbsSetProperty(s, f, TbsCode::Width, TbsValue::Number(d.width));
            TbsSetProperty(s, f, TbsCode::Decimals, TbsValue::Number(d.decimals));
            TbsSetProperty(s, f, TbsCode::SourceColumn, TbsValue::Number(d.id.value));
        }
        // This field gets no source column, so restructuring has nothing to load into it and it
        // reads back as null.
        const TbsFieldId extra = TbsAppendField(s);
        TbsSetProperty(s, extra, TbsCode::Name, TbsValue::Text("extra"));
        TbsSetProperty(s, extra, TbsCode::Width, TbsValue::Number(5));
        // An empty field id addresses the structure itself rather than one of its fields.
        TbsSetProperty(s, {}, TbsCode::KeyColumn, TbsValue::Text("NAME"));
        TbsSetProperty(s, {}, TbsCode::LayerName, TbsValue::Text("Some Table"));
        return s;
    }
};

TEST_F(Judges, ReadingAGdalTableLeavesItByteIdentical)
{
    const std::string path = GdalTable();
    const std::vector<char> before = Bytes(path);
    std::uint16_t count = 0;
    const TableHandle table = DbfOpenTable(kFile, path, false, count);
    ASSERT_TRUE(table) << ErrCodeText();
    ASSERT_EQ(count, 3);
    EXPECT_EQ(DbfFieldInfo(Field(table, 1))->width, 24);
    std::vector<double> pops;
    // Starts at the first record, then moves one on from the current one; a move past the end
    // gives a negative result and ends the loop.
    for (std::int32_t r = DbfPosition(table, 0, 0); r >= 0; r = DbfPosition(table, 1, 1)) {
        DbfValue v;
        DbfGetValue(Field(table, 1), v);
        pops.push_back(v.number);
    }
    EXPECT_EQ(pops, (std::vector<double>{12.5, 0.0329}));
    EXPECT_EQ(DbfCloseTable(table), 0);
    // Comparing every byte also catches a close that would rewrite the header of a table opened
    // for reading.
    EXPECT_EQ(Bytes(path), before);
}

TEST_F(Judges, AGdalTableExtendedIndexedAndRestructuredReadsBackInGdalAndPerlXBase)
{
    const std::string path = GdalTable();
    std::uint16_t count = 0;
    TableHandle table = DbfOpenTable(kFile, path, true, count);
    ASSERT_TRUE(table) << ErrCodeText();
    ASSERT_GE(DbfAppendBlank(table), 0);
    DbfPutFieldText(Field(table, 0), "Gamma");
    DbfValue v;
    v.number = 7.25;
    DbfPutValue(Field(table, 1), v);
    const std::string index = Path("Mixed Case Dir/By Name.ndx");
    // The key is an expression, so the index holds GAMMA while the table holds Gamma; the seek and
    // the dump below use the upper-case form.
    ASSERT_TRUE(DbfCreateOrderWorker(index, "UPPER(NAME)", table)) << ErrCodeText();

    const TbsHandle structure = StructureWithExtra(table);
    EXPECT_EQ(TbsValidate(nullptr, structure, kTbsQuiet), TbsInvalid::Valid);
    // Restructuring gives back a new handle that replaces the old one. The order made before it is
    // still there as order 1.
    table = DbfRestructureTable(table, structure);
    TbsDestroy(structure);
    ASSERT_TRUE(table) << ErrCodeText();
    ASSERT_EQ(DbfTableSlot(table)->columnCount, 4);
    EXPECT_EQ(DbfFieldInfo(Field(table, 1))->width, 24);
    EXPECT_EQ(DbfFieldInfo(Field(table, 1))->decimals, 15);
    DbfSelectOrder(table, DbfOrderHandle(table, 1));
    bool out = false;
    // Records count from 0 here, so Gamma, the third row, is record 2; the index file counts it as
    // 3.
    EXPECT_EQ(DbfSeek(table, DbfSeekKey::Text("GAMMA"), out), 2);
    EXPECT_FALSE(out);
    // The table is closed first so that the other programs read finished files.
    ASSERT_EQ(DbfCloseTable(table), 0);

    const std::string info = Shell("ogrinfo -ro -al " + Quoted(path));
    EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("POP (Real) = 7.25"), std::string::npos) << info;
    EXPECT_NE(info.find("BORN (Date) = 2001/12/31"), std::string::npos) << info;
    EXPECT_NE(info.find("EXTRA (String) = (null)"), std::string::npos) << info;
    const std::string dump = Shell("dbf_dump " + Quoted(path));
    // The two empty places after 7.25 are the date never set for Gamma and the extra field.
    EXPECT_NE(dump.find("Gamma:7.25::"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Beta:0.0329:20011231:"), std::string::npos) << dump;
    const std::string keys = Shell("index_dump " + Quoted(index) + " x");
    const std::size_t alpha = keys.find("ALPHA"), beta = keys.find("BETA"), gamma = keys.find("GAMMA");
    ASSERT_NE(gamma, std::string::npos) << keys;
    // A name that was not found has the largest possible position, so these comparisons also fail
    // when ALPHA or BETA is missing.
    EXPECT_LT(alpha, beta);
    EXPECT_LT(beta, gamma);
    EXPECT_NE(keys.find(" 3\n"), std::string::npos) << keys; // GAMMA is record 3
}

TEST_F(Judges, DamagedTablesIndexesAndExpressionsFailCleanly)
{
    const TableHandle table = MakeTable("good.dbf", {{"A", 1}, {"B", 2}});
    DbfCreateOrderWorker(Path("good"), "NAME", table);
    // Closing writes the table and its index out, so the copies damaged below start from complete
    // files.
    DbfCloseTable(table);
    std::vector<char> bytes = Bytes(Path("good.dbf"));
    struct Damage
    {
        const char* name;
        std::vector<char> bytes;
    };
    std::vector<char> header = bytes;
    header[8] = '\x7F'; // a header length that does not fit the columns
    header[9] = '\x7F';
    // Ten bytes end inside the fixed 32-byte header. In the other copy the two length bytes read
    // as 32639, far more than a header with two columns takes.
    const Damage tables[] = {{"short.dbf", std::vector<char>(bytes.begin(), bytes.begin() + 10)},
                             {"header.dbf", header}};
    for (const Damage& d : tables) {
        WriteBytes(Path(d.name), d.bytes);
        std::uint16_t count = 0;
        ErrReset();
        EXPECT_FALSE(DbfOpenTable(kFile, Path(d.name), true, count)) << d.name;
        EXPECT_NE(ErrCode(), 0) << d.name;
        // A refused open must also let go of the file.
        EXPECT_TRUE(Unlocked(Path(d.name))) << d.name;
    }

    std::vector<char> index = Bytes(Path("good.NDX"));
    // Overwrites bytes 0, 7, 14 and so on, which hits the header as well as the keys.
    for (std::size_t i = 0; i < index.size(); i += 7)
        index[i] = static_cast<char>(0xA5);
    WriteBytes(Path("bad.ndx"), index);
    std::uint16_t count = 0;
    const TableHandle again = DbfOpenTable(kFile, Path("good.dbf"), true, count);
    ASSERT_TRUE(again);
    ErrReset();
    bool stale = false;
    // Two outcomes are accepted: the open is refused, or it succeeds and the seek fails. Either
    // way an error code must be set.
    const OrderHandle bad = DbfOpenOrder(again, Path("bad.ndx"), stale);
    if (bad) { // a damage the header check cannot see shows when the tree is walked
        DbfSelectOrder(again, bad);
        bool out = false;
        EXPECT_EQ(DbfSeek(again, DbfSeekKey::Text("B"), out), kDbfMoveFailed);
    }
    EXPECT_NE(ErrCode(), 0);
    ErrReset();
    EXPECT_FALSE(DbfCreateOrderWorker(Path("expr"), "NAME +", again));
    EXPECT_NE(ErrCode(), 0);
    // An expression that does not parse must leave no index file behind, and the table stays
    // readable after it.
    EXPECT_FALSE(fs::exists(Path("expr.NDX")));
    EXPECT_EQ(Text(again, 0), "A         ");
    DbfCloseTable(again);
    EXPECT_TRUE(Unlocked(Path("good.dbf")));
}

} // namespace
