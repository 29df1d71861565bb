/*
 * Writes small data files into a temporary directory, reads them back through DataFileRead and
 * compares the cells. Separated text, two kinds of workbook and Lotus sheets all end in the same
 * DataSheet, so Dump turns a sheet into strings that one expected table can be held against. A
 * problem converts to true when the read failed, and a failed read must leave the sheet with no
 * rows. The spreadsheet tests share one set of rows and one helper; others cancel a read or damage
 * the bytes.
 */
#include "platform/datafile.h"
#include "testsupport/sheets.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

namespace {

using Cell = TestSheetCell;

/// The cells of a read sheet as "type:text" strings, row by row.
std::vector<std::vector<std::string>> Dump(const DataSheet& sheet)
{
    std::vector<std::vector<std::string>> out;
    for (std::int32_t r = 0; r < sheet.Rows(); ++r) {
        out.emplace_back();
        for (std::int32_t c = 0; c < sheet.Columns(); ++c) {
            const DataCell cell = sheet.Cell(r, c);
            const char* type = cell.type == DataCellType::Integer ? "I"
                               : cell.type == DataCellType::Real  ? "R"
                               : cell.type == DataCellType::Text  ? "T"
                                                                  : "-";
            out.back().push_back(std::string(type) + ":" + std::string(cell.text));
        }
    }
    return out;
}

// The empty function in the third place means that nobody is asked whether to go on.
DataFileProblem Read(const std::string& path, DataSheet& sheet, char decimal = '.')
{
    return DataFileRead(path, DataFileOptions{decimal}, {}, sheet);
}

// The rows cover what classification can get wrong: 70000 is too large for an integer cell and
// must come as a real, -12 fits, 00501 must keep its zeros as text, and the {} cell must stay
// blank without shifting the one after it.
const TestSheetRows kPopulation = {
    {Cell::Str("Name"), Cell::Str("Pop 1990"), Cell::Str("Zip"), Cell::Str("Area")},
    {Cell::Str("a"), Cell::Num(70000), Cell::Str("00501"), Cell::Num(12.25)},
    {Cell::Str("b"), Cell::Num(-12), {}, Cell::Num(3.5)},
};
const std::vector<std::vector<std::string>> kPopulationCells = {
    {"T:Name", "T:Pop 1990", "T:Zip", "T:Area"},
    {"T:a", "R:70000", "T:00501", "R:12.25"},
    {"T:b", "I:-12", "-:", "R:3.5"},
};

TEST(DataFile, FieldsAreClassifiedAsTheTableNeedsThem)
{
    // The text is what the cell keeps: trimmed, without a plus sign, and with a point as the
    // decimal mark even where the file used a comma. The same 3,5 is a number under a decimal
    // comma and plain text under a point. The decimals are counted as written, so 0.50 gives 2.
    const struct
    {
        const char* field;
        char decimal;
        DataCellType type;
        const char* text;
        int decimals;
    } cases[] = {
        {"70000", '.', DataCellType::Real, "70000", 0},    // beyond 16 bits: a real
        {"32767", '.', DataCellType::Integer, "32767", 0}, // the largest integer
        {"-32768", '.', DataCellType::Integer, "-32768", 0},
        {"00501", '.', DataCellType::Text, "00501", 0}, // a leading zero keeps it text
        {"0", '.', DataCellType::Integer, "0", 0},
        {"0.50", '.', DataCellType::Real, "0.50", 2},
        {" 12.25 ", '.', DataCellType::Real, "12.25", 2},
        {"+5", '.', DataCellType::Integer, "5", 0},
        {"3,5", ',', DataCellType::Real, "3.5", 1},
        {"3,5", '.', DataCellType::Text, "3,5", 0},
        {"1e5", '.', DataCellType::Text, "1e5", 0},
        {"-", '.', DataCellType::Text, "-", 0},
        {"   ", '.', DataCellType::Empty, "", 0},
    };
    for (const auto& c : cases) {
        std::string text;
        std::uint16_t decimals = 0;
        EXPECT_EQ(DataClassifyField(c.field, c.decimal, text, decimals), c.type) << c.field;
        EXPECT_EQ(text, c.text) << c.field;
        EXPECT_EQ(decimals, c.decimals) << c.field;
    }
}

// Spreadsheets give serial 60 to a 29 February 1900 that never was, which is why 59 and 61 are
// neighbouring days. The fraction is the time of day: .75 of 24 hours is 18:00. The first flag
// moves day 0 to the start of 1904; the other two ask for the date or the time alone.
TEST(DataFile, DateSerialsBecomeText)
{
    EXPECT_EQ(DataDateText(1, false, true, false), "1900-01-01");
    EXPECT_EQ(DataDateText(59, false, true, false), "1900-02-28");
    EXPECT_EQ(DataDateText(61, false, true, false), "1900-03-01");
    EXPECT_EQ(DataDateText(43831, false, true, false), "2020-01-01");
    EXPECT_EQ(DataDateText(43831.75, false, false, false), "2020-01-01 18:00:00");
    EXPECT_EQ(DataDateText(0.5, false, false, true), "12:00:00");
    EXPECT_EQ(DataDateText(0, true, true, false), "1904-01-01");
}

TEST(DataFile, CommaSeparatedTextWithQuotesLineEndsAndAMark)
{
    TestTempDir dir;
    const std::string path = dir.File("Cities.v2.CSV");
    // The byte order mark must not become part of Name. Quoted fields hold a comma, a doubled
    // quote and a line end, and both kinds of line end occur. The blank line gives no row: five
    // records go in, four come out.
    TestWriteFile(path, "\xEF\xBB\xBFName,Pop 1990,Zip\r\n"
                        "\"Smith, \"\"J\"\"\",70000,00501\r\n"
                        "\"two\nlines\",1\n"
                        "\n"
                        "Z\xC3\xBCrich,,\"\"\n");
    DataSheet sheet;
    ASSERT_FALSE(Read(path, sheet)) << Read(path, sheet).text;
    EXPECT_EQ(Dump(sheet), (std::vector<std::vector<std::string>>{
                               {"T:Name", "T:Pop 1990", "T:Zip"},
                               {"T:Smith, \"J\"", "R:70000", "T:00501"},
                               {"T:two\nlines", "I:1", "-:"}, // a short row reads as blanks
                               {"T:Z\xFCrich", "-:", "-:"},   // UTF-8 stored as Windows-1252
                           }));
}

TEST(DataFile, Windows1252TextStaysAsItIsAndTabsSeparateTxt)
{
    TestTempDir dir;
    const std::string path = dir.File("list.txt");
    // A lone E9 byte before a tab is not valid UTF-8, so the bytes are kept as they are.
    TestWriteFile(path, "Name\tShare\nCaf\xE9\t3,5\n");
    DataSheet sheet;
    ASSERT_FALSE(Read(path, sheet, ','));
    EXPECT_EQ(Dump(sheet),
              (std::vector<std::vector<std::string>>{{"T:Name", "T:Share"}, {"T:Caf\xE9", "R:3.5"}}));
    // Without a tab in the first line the list separator of a comma-decimal system divides fields.
    TestWriteFile(path, "A;B\n1,5;2\n");
    // The sheet still holds the cells of the tab file, so this read must replace them, not add to
    // them.
    ASSERT_FALSE(Read(path, sheet, ','));
    EXPECT_EQ(Dump(sheet), (std::vector<std::vector<std::string>>{{"T:A", "T:B"}, {"R:1.5", "I:2"}}));
}

TEST(DataFile, BadTextFilesAreRefusedAndLeaveNoCells)
{
    TestTempDir dir;
    // The length 6 is given because the bytes contain a NUL, at which a plain literal would end.
    // The last two files hold valid comma text, so their extension alone makes them unknown.
    const struct
    {
        const char* name;
        std::string bytes;
        DataFileError error;
    } cases[] = {
        {"binary.csv", std::string("PK\x03\x04\x00\x01", 6), DataFileError::Binary},
        {"open.csv", "a,b\n\"never closed,1\n", DataFileError::Damaged},
        {"notes.doc", "a,b\n", DataFileError::UnknownKind},
        {"data.xlsm", "a,b\n", DataFileError::UnknownKind},
    };
    for (const auto& c : cases) {
        TestWriteFile(dir.File(c.name), c.bytes);
        DataSheet sheet;
        const DataFileProblem problem = Read(dir.File(c.name), sheet);
        EXPECT_EQ(problem.code, c.error) << c.name;
        EXPECT_FALSE(problem.text.empty()) << c.name;
        EXPECT_EQ(sheet.Rows(), 0) << c.name;
    }
    DataSheet sheet;
    EXPECT_EQ(Read(dir.File("missing.csv"), sheet).code, DataFileError::NotFound);
    TestWriteFile(dir.File("empty.csv"), "");
    // An empty file is no problem, just a sheet with no rows.
    EXPECT_FALSE(Read(dir.File("empty.csv"), sheet));
    EXPECT_EQ(sheet.Rows(), 0);
}

TEST(DataFile, ACancelStopsTheRead)
{
    TestTempDir dir;
    std::string text = "A\n";
    for (int i = 0; i < 2000; ++i)
        text += std::to_string(i) + "\n";
    TestWriteFile(dir.File("long.csv"), text);
    DataSheet sheet;
    int calls = 0;
    // The function returns true to go on, so the third question is the one that stops the read.
    // The file needs enough rows for the reader to ask that often.
    const DataFileProblem problem = DataFileRead(
        dir.File("long.csv"), {}, [&] { return ++calls < 3; }, sheet);
    EXPECT_EQ(problem.code, DataFileError::Cancelled);
    EXPECT_EQ(sheet.Rows(), 0);
}

/// The three spreadsheet families read the same cells from the same rows, and refuse a truncated
/// copy.
void ExpectSpreadsheet(const std::string& path, bool (*write)(const std::string&, const TestSheetRows&))
{
    ASSERT_TRUE(write(path, kPopulation)) << path;
    DataSheet sheet;
    const DataFileProblem problem = Read(path, sheet);
    ASSERT_FALSE(problem) << problem.text;
    EXPECT_EQ(Dump(sheet), kPopulationCells) << path;

    const std::string bytes = TestReadFile(path);
    // Puts the mark before the extension, pop.xlsx becoming pop cut.xlsx, so the copy keeps its
    // kind.
    const std::string cut = path.substr(0, path.rfind('.')) + " cut" + path.substr(path.rfind('.'));
    TestWriteFile(cut, bytes.substr(0, bytes.size() * 2 / 3));
    // The sheet is used again while it holds the whole table, so zero rows below shows that a
    // failed read empties it.
    const DataFileProblem truncated = Read(cut, sheet);
    EXPECT_EQ(truncated.code, DataFileError::Damaged) << cut << ": " << truncated.text;
    EXPECT_EQ(sheet.Rows(), 0);
}

TEST(DataFile, XlsxWorkbooks)
{
    TestTempDir dir;
    ExpectSpreadsheet(dir.File("pop.xlsx"), TestWriteXlsx);
}

TEST(DataFile, XlsWorkbooks)
{
    TestTempDir dir;
    ExpectSpreadsheet(dir.File("pop.xls"), TestWriteXls);
}

/// A workbook whose dimensions record claims more columns than the binary format holds is damaged:
/// its reader would otherwise walk millions of cells that the file does not have.
TEST(DataFile, XlsClaimingMoreThanTheFormatHoldsIsDamaged)
{
    TestTempDir dir;
    ASSERT_TRUE(TestWriteXls(dir.File("pop.xls"), kPopulation));
    std::string bytes = TestReadFile(dir.File("pop.xls"));
    // The worksheet's dimensions record: type 0x0200, 14 bytes of first row, last row + 1 (32-bit),
    // first column, last column + 1 (16-bit) and a reserved word.
    const std::size_t at = bytes.find(std::string("\x00\x02\x0e\x00", 4));
    ASSERT_NE(at, std::string::npos);
    // 1000 by 16384 would be over 16 million cells; 3 by 257 is just one column past the 256 the
    // format holds.
    for (const auto& [rows, columns] : {std::pair{1000u, 16384u}, std::pair{3u, 257u}}) {
        // The fields follow a 4-byte record header: first row at 4, last row + 1 at 8, first
        // column at 12, last column + 1 at 14. Numbers are stored low byte first, so 1000 becomes
        // E8 03 00 00 and 257 becomes 01 01.
        std::string claimed = bytes;
        for (int i = 0; i < 4; ++i)
            claimed[at + 8 + i] = static_cast<char>(rows >> (8 * i));
        claimed[at + 14] = static_cast<char>(columns & 0xFF);
        claimed[at + 15] = static_cast<char>(columns >> 8);
        TestWriteFile(dir.File("claims.xls"), claimed);
        DataSheet sheet;
        const DataFileProblem problem = Read(dir.File("claims.xls"), sheet);
        EXPECT_EQ(problem.code, DataFileError::Damaged) << rows << " x " << columns << ": " << problem.text;
        EXPECT_EQ(sheet.Rows(), 0);
    }
}

TEST(DataFile, LotusSheets)
{
    TestTempDir dir;
    ExpectSpreadsheet(dir.File("pop.wk1"), TestWriteWk1);
}

/// Damaged copies of each family (cut at many lengths, bytes overwritten) read whole or give a
/// problem with an empty sheet; none may crash or read out of bounds (run under the sanitizers).
TEST(DataFile, DamagedSpreadsheetsNeverReadPastTheirBytes)
{
    TestTempDir dir;
    const std::pair<const char*, bool (*)(const std::string&, const TestSheetRows&)> writers[] = {
        {"pop.xlsx", TestWriteXlsx}, {"pop.xls", TestWriteXls}, {"pop.wk1", TestWriteWk1}};
    for (const auto& [name, write] : writers) {
        ASSERT_TRUE(write(dir.File(name), kPopulation)) << name;
        const std::string bytes = TestReadFile(dir.File(name));
        const std::string ext = std::string(name).substr(std::string(name).find('.'));
        // A fixed start value gives each writer the same sequence of positions and bytes on each
        // run.
        std::uint32_t seed = 12345;
        for (int i = 0; i < 40; ++i) {
            std::string damaged = bytes;
            if (i % 2 == 0) {
                // Even rounds cut the file: 0 leaves nothing, 2 keeps a twentieth, 38 keeps 95
                // percent.
                damaged.resize(bytes.size() * static_cast<std::size_t>(i) / 40);
            } else {
                for (int n = 0; n < 8; ++n) {
                    seed = seed * 1103515245u + 12345u;
                    damaged[seed % damaged.size()] = static_cast<char>(seed >> 16);
                }
            }
            const std::string path = dir.File("damaged" + ext);
            TestWriteFile(path, damaged);
            DataSheet sheet;
            const DataFileProblem problem = Read(path, sheet);
            // Overwritten bytes may change nothing the reader looks at, so a good read is allowed;
            // only a problem with cells left over fails.
            if (problem) {
                EXPECT_EQ(sheet.Rows(), 0) << name << " " << i;
            }
        }
    }
}

TEST(DataFile, DateCellsOfWorkbooksComeAsText)
{
    TestTempDir dir;
    const TestSheetRows rows = {{Cell::Str("When")}, {Cell::Day("1990-04-01")}};
    // Workbooks store a date as a day serial with a date format, so the reader has to look at the
    // format to give the date and not a number.
    for (auto [name, write] : {std::pair{"d.xlsx", &TestWriteXlsx}, std::pair{"d.xls", &TestWriteXls}}) {
        ASSERT_TRUE(write(dir.File(name), rows));
        DataSheet sheet;
        ASSERT_FALSE(Read(dir.File(name), sheet)) << name;
        EXPECT_EQ(Dump(sheet), (std::vector<std::vector<std::string>>{{"T:When"}, {"T:1990-04-01"}})) << name;
    }
}

} // namespace
