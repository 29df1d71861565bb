// Other programs read what the engine writes, and the engine reads what they write: GDAL's
// ogr2ogr and ogrinfo for tables, Perl XBase's index_dump for index orders.
#include "adl/ndx.h"
#include "adl/ndxbuild.h"
#include "tablefixture.h"
#include "testsupport/command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

namespace {

// Inside single quotes the shell treats only the quote itself as special, so each one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. The paths here contain
// blanks and would otherwise split into several arguments.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char ch : text)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

/// Runs a shell command and returns what it printed; the test fails when it exits non-zero.
std::string Shell(const std::string& command)
{
    TestCommandRun run = TestRunCommand(command);
    // A fatal assertion needs a void function, so a failed command is recorded here and the caller
    // goes on with whatever was printed.
    EXPECT_EQ(run.status, 0) << command << "\n" << run.output;
    return std::move(run.output);
}

// A final newline adds no empty line, so the size of the result can be compared directly with a
// number of keys.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Judges : public TableTest
{
protected:
    /// A table that GDAL writes from a CSV, in a mixed-case directory with blanks.
    std::string GdalTable()
    {
        std::filesystem::create_directory(dir_ / "Mixed Case");
        const std::string csv = Path("cities.csv");
        WriteBytes(csv, [] {
            const std::string text = "NAME,POP,BORN\nhaifa,281.5,19400102\nAcre,48,1950\nEilat,52.75,1999\n";
            return std::vector<char>(text.begin(), text.end());
        }());
        std::string table = Path("Mixed Case/GDAL Table.dbf");
        // Type detection gives POP and BORN numeric columns; without it ogr2ogr would take every
        // CSV column as text and the numeric checks would fail.
        Shell("ogr2ogr -f 'ESRI Shapefile' " + Quoted(table) + " " + Quoted(csv) +
              " -oo AUTODETECT_TYPE=YES");
        return table;
    }
};

TEST_F(Judges, GdalTableReadsExtendsIndexesAndRestructures)
{
    const std::string table = GdalTable();
    const std::vector<char> written = Bytes(table);

    // Reading leaves the file byte for byte as it was.
    {
        auto area = WaOpenTable(table, 0, true);
        ASSERT_EQ(WaRecordCount(*area), 3u);
        // The spellings differ from the NAME and POP of the CSV header on purpose: columns are
        // found whatever the case.
        const int name = WaFieldByName(area.get(), "name"), pop = WaFieldByName(area.get(), "Pop");
        EXPECT_EQ(WaGetField(*area, name).Chars().substr(0, 5), "haifa");
        EXPECT_DOUBLE_EQ(WaGetField(*area, pop).number, 281.5);
        WaGo(*area, 3, GoMode::Absolute);
        EXPECT_DOUBLE_EQ(WaGetField(*area, pop).number, 52.75);
        WaCloseTable(std::move(area));
    }
    EXPECT_EQ(Bytes(table), written);

    // Extend and index it; GDAL reads the new record, Perl XBase the order.
    {
        auto area = WaOpenTable(table, 0, false);
        WaAppendBlank(*area);
        WaPutField(*area, 0, Text("Beer Sheva"));
        WaPutField(*area, 1, Number(209.687));
        WaPutField(*area, 2, Number(1900));
        // The order is built after the append, so it must hold four keys, the new record's among
        // them.
        ASSERT_EQ(NdxBuild(*area, Path("Mixed Case/By Name.ndx"), "NAME", kAnySlot, nullptr), 1);
        WaCloseTable(std::move(area));
    }
    EXPECT_NE(Bytes(table), written);
    // The area is closed by now, so the other programs read a finished file.
    const std::string info = Shell("ogrinfo -al -q " + Quoted(table));
    EXPECT_NE(info.find("NAME (String) = Beer Sheva"), std::string::npos) << info;
    EXPECT_NE(info.find("POP (Real) = 209.687"), std::string::npos) << info;
    EXPECT_NE(info.find("BORN (Integer) = 1900"), std::string::npos) << info;

    const auto keys = Lines(Shell("index_dump " + Quoted(Path("Mixed Case/By Name.ndx")) + " x"));
    ASSERT_EQ(keys.size(), 4u);
    // Keys sort by byte value, which puts the lower-case haifa after all the capitalised names.
    // The numbers below are the matching records: Acre was the second CSV row, Beer Sheva the
    // appended fourth record.
    const std::vector<std::string> names{"Acre", "Beer Sheva", "Eilat", "haifa"};
    const std::vector<std::string> records{"2", "4", "3", "1"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(keys[i].substr(0, names[i].size()), names[i]) << keys[i];
        // The key may contain blanks itself, so the record number is taken from after the last
        // blank of the line.
        EXPECT_EQ(keys[i].substr(keys[i].find_last_of(' ') + 1), records[i]) << keys[i];
    }

    // Restructure: a new table with a narrower name and one more column replaces the old one.
    {
        auto old = WaOpenTable(table, 0, false);
        const std::string next = Path("Mixed Case/GDAL Table.new.dbf");
        const FieldDescriptor columns[] = {
            {"NAME", 'C', 20, 0, 0}, {"POP", 'N', 10, 2, 0}, {"BORN", 'N', 9, 0, 0}, {"RANK", 'N', 3, 0, 0}};
        WaCreateTable(next, columns);
        auto made = WaOpenTable(next, 0, false);
        for (WaGo(*old, 1, GoMode::Absolute); WaState(*old) != PositionState::EndOfFile;
             WaGo(*old, 1, GoMode::Relative)) {
            WaAppendBlank(*made);
            // Values are copied by position, which works because the new table keeps the first
            // three columns in the same order.
            for (int column = 0; column < 3; ++column)
                WaPutField(*made, column, WaGetField(*old, column));
            WaPutField(*made, 3, Number(WaCurrentRecord(*old)));
        }
        WaCloseTable(std::move(made));
        WaCloseTable(std::move(old));
        // Both tables are closed before the new file takes the old one's name, so neither area is
        // left open on a replaced file.
        std::filesystem::rename(next, table);
    }
    const std::string restructured = Shell("ogrinfo -al -q " + Quoted(table));
    // POP now has two decimals, so 209.687 is stored as 209.69. RANK holds the old record number,
    // hence the 4 of the last record.
    EXPECT_NE(restructured.find("POP (Real) = 209.69"), std::string::npos) << restructured;
    EXPECT_NE(restructured.find("RANK (Integer) = 4"), std::string::npos) << restructured;
    EXPECT_NE(restructured.find("NAME (String) = haifa"), std::string::npos) << restructured;
}

TEST_F(Judges, PerlXbaseReadsAMultiLevelOrderWithEqualKeys)
{
    const std::string table = Path("Levels.dbf");
    const FieldDescriptor columns[] = {{"CODE", 'C', 6, 0, 0}, {"SIZE", 'N', 7, 1, 0}};
    WaCreateTable(table, columns);
    auto area = WaOpenTable(table, 0, false);
    // Both orders are built while the table is empty, so each key in them arrives through the
    // upkeep done by the edits below.
    ASSERT_EQ(NdxBuild(*area, Path("code.ndx"), "CODE", kAnySlot, nullptr), 1);
    ASSERT_EQ(NdxBuild(*area, Path("size.ndx"), "SIZE", kAnySlot, nullptr), 2);
    std::multimap<std::string, int> byCode;
    for (int i = 1; i <= 2000; ++i) { // maintained by inserts and splits, then partly deleted
        WaAppendBlank(*area);
        // 97 is prime and does not divide 7919, so the codes run through K0 to K96 before
        // repeating: record 1 gets K62, and each code ends up on 20 or 21 records.
        const std::string code = "K" + std::to_string((i * 7919) % 97);
        WaPutField(*area, 0, Text(code));
        // Gives 50 sizes from 0 to 24.5 in steps of a half, which one decimal holds exactly; each
        // occurs 40 times before the deletions.
        WaPutField(*area, 1, Number((i % 50) / 2.0));
        if (i % 9 == 0)
            WaDelete(*area);
        else
            byCode.emplace(code, i);
    }
    WaCloseTable(std::move(area));

    const auto lines = Lines(Shell("index_dump " + Quoted(Path("code.ndx")) + " x"));
    // Every ninth record was deleted, 222 in all, so 1778 keys must remain: a deletion takes its
    // key out of the order.
    ASSERT_EQ(lines.size(), byCode.size());
    auto expected = byCode.begin();
    for (const std::string& line : lines) {
        // Only the key is compared, up to its padding. Which record comes first among equal keys
        // is left open.
        EXPECT_EQ(line.substr(0, line.find(' ')), expected->first) << line;
        ++expected;
    }
    const auto sizes = Lines(Shell("index_dump --type=num " + Quoted(Path("size.ndx")) + " x"));
    ASSERT_EQ(sizes.size(), byCode.size());
    // std::stod reads the leading number and ignores the rest of the line. Comparing as text would
    // put 10 before 9.
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end(), [](const std::string& a, const std::string& b) {
        return std::stod(a) < std::stod(b);
    }));
}

} // namespace
