// Imports of text files and spreadsheets into tables, judged by GDAL's ogrinfo reading the tables
// made; failures leave no table behind, and an existing table is replaced only when the user says
// so.
#include "bfnew/gfformat.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/recedit.h"
#include "fixture.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "sys/strbuf.h"
#include "testsupport/sheets.h"
#include "testsupport/ui.h"
#include "windows/fileopen.h"
#include "windows/import.h"
#include "windows/opentable.h"
#include "workspace/layerblocks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <messages/db.h>
#include <messages/windows.h>

namespace {

using Cell = TestSheetCell;

// Tests reach the importer by two routes. Import() calls ImpImportDataFile directly with no range
// dialog, while FdlgImportFile goes through the ImportTable dialog and its message boxes, so the
// answers to those must be in place before the call. The tables made are then read by ogrinfo
// through OgrInfo(), so a mistake shared by the program's own writer and reader cannot hide.
// Sources and tables lie in the test's folder dir_, which Tables() and TestSnapshot() inspect for
// leftovers.
class ImportTest : public DialogFixture
{
protected:
    // The single quotes let the shell take a path with spaces, such as "from csv.dbf", as one
    // argument; the path itself must hold no single quote. Standard error is joined to the output,
    // so a complaint from ogrinfo shows up in the text a failed expectation prints.
    static std::string OgrInfo(const std::string& path)
    {
        const std::string command = "ogrinfo -ro -al '" + path + "' 2>&1";
        // pclose as the deleter closes the pipe and waits for ogrinfo on every way out. If popen
        // fails the pointer is null, the deleter is not run, the loop below is skipped and the
        // result is an empty string.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::string out;
        std::array<char, 512> buffer{};
        while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr)
            out += buffer.data();
        return out;
    }

    /// Imports the file into `table` without asking; the import's result.
    int Import(const std::string& file, const std::string& table)
    {
        // With askRange left at its default a spreadsheet import opens the range dialog, which
        // nobody would answer here.
        ImpSource source;
        source.kind = FdlgFileKind(file);
        source.path = file;
        source.askRange = false;
        return ImpImportDataFile(*db_, source, {table, "Imported"});
    }

    /// The files of the test's folder other than the given sources.
    std::vector<std::string> Tables() const
    {
        // Only table files and those ending in .ndx or .zgt count, so the CSV and spreadsheet
        // sources are passed over. Subfolders are not entered, and the order of the names is not
        // defined.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            if (FdlgFileKind(entry.path().string()) == FdlgKind::Table ||
                entry.path().extension() == ".ndx" || entry.path().extension() == ".zgt")
                names.push_back(entry.path().filename().string());
        return names;
    }

    // The same record as the pop.csv text, so ExpectPopulation can judge every format alike. The
    // zip code is a text cell because a number would lose its leading zeros, and 70000 is too
    // large for a 16-bit integer.
    const TestSheetRows population_ = {
        {Cell::Str("Name"), Cell::Str("Pop 1990"), Cell::Str("Zip")},
        {Cell::Str("a"), Cell::Num(70000), Cell::Str("00501")},
    };
};

/// The one record of the population table as ogrinfo reads it.
void ExpectPopulation(const std::string& info, const std::string& from)
{
    EXPECT_NE(info.find("Feature Count: 1"), std::string::npos) << from << "\n" << info;
    EXPECT_NE(info.find("NAME (String) = a"), std::string::npos) << from << "\n" << info;
    // The heading "Pop 1990" becomes the field name POP_1990: capitals, with an underscore for the
    // space that separates its words.
    EXPECT_NE(info.find("POP_1990 (Integer) = 70000"), std::string::npos) << from << "\n" << info;
    // A numeric column would give 501 here; the type and the zeros together show that the code
    // stayed text.
    EXPECT_NE(info.find("ZIP (String) = 00501"), std::string::npos) << from << "\n" << info;
}

TEST_F(ImportTest, APopulationTableFromTextAndEverySpreadsheetFamily)
{
    // A CSV carries no cell types, so the importer has to tell from the characters alone that
    // 70000 is a number and 00501 is not.
    TestWriteFile(Path("pop.csv"), "Name,Pop 1990,Zip\na,70000,00501\n");
    ASSERT_EQ(Import(Path("pop.csv"), Path("from csv.dbf")), 0) << PendingText();
    ExpectPopulation(OgrInfo(Path("from csv.dbf")), "csv");
    const std::pair<const char*, bool (*)(const std::string&, const TestSheetRows&)> writers[] = {
        {"pop.xlsx", TestWriteXlsx}, {"pop.xls", TestWriteXls}, {"pop.wk1", TestWriteWk1}};
    // An ASSERT leaves the whole test, so the first format that fails also stops the ones after
    // it.
    for (const auto& [name, write] : writers) {
        ASSERT_TRUE(write(Path(name), population_)) << name;
        const std::string table = Path(std::string("from ") + name + ".dbf");
        ASSERT_EQ(Import(Path(name), table), 0) << name << ": " << PendingText();
        ExpectPopulation(OgrInfo(table), name);
    }
}

TEST_F(ImportTest, ShortRowsImportWithBlanksAndColumnsTakeTheirWidestCell)
{
    // The second row has one cell for three columns. Count mixes one and two decimals, and Share
    // mixes a number with a word.
    TestWriteFile(Path("short.csv"), "Code,Count,Share\nx1,3.5,12\nx22\nx3,12.25,text\n");
    ASSERT_EQ(Import(Path("short.csv"), Path("short.dbf")), 0) << PendingText() << ErrCodeFull().value;
    const std::string info = OgrInfo(Path("short.dbf"));
    EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
    // 12.25 sets both parts: two digits before the point and two decimals after it, which 3.5 then
    // shares.
    EXPECT_NE(info.find("COUNT: Real (11.2)"), std::string::npos) << info; // 2 digits, 2 decimals, widened
    // A single cell that is not a number makes the whole column text. Its width of 4 comes from
    // "text", not from the shorter "12".
    EXPECT_NE(info.find("SHARE: String (4.0)"), std::string::npos) << info;
    // Cells missing from a row must read as null, not as zero. Searching for the three lines as
    // one string ties the nulls to record x22.
    EXPECT_NE(info.find("CODE (String) = x22\n  COUNT (Real) = (null)\n  SHARE (String) = (null)"),
              std::string::npos)
        << info;
}

TEST_F(ImportTest, BadFilesGiveTheirMessageAndLeaveNoTable)
{
    const std::string truncated = Path("cut.xlsx");
    ASSERT_TRUE(TestWriteXlsx(truncated, population_));
    const std::string bytes = TestReadFile(truncated);
    // An xlsx file is a zip archive with its directory at the end, so half of one still begins
    // like a spreadsheet but cannot be unpacked.
    TestWriteFile(truncated, bytes.substr(0, bytes.size() / 2));
    // In long.csv the third value has no heading above it. The blank in empty.csv is needed
    // because empty content means the file already exists. The binary text gives its length, 8,
    // since it ends in a zero byte, and its literal is split after \x7F because the E would
    // otherwise be read as another hex digit. In digits.csv the heading starts with a digit, and
    // numbers.csv has no text column.
    const struct
    {
        const char* name;
        std::string content; // empty: the file written above
        // Part of the message is enough; it is searched for, not compared whole.
        std::string expected;
    } cases[] = {
        {"long.csv", "A,B\n1,2,3\n", MsgText(kMsgImpEmptyHeader)},
        {"empty.csv", " ", MsgText(kMsgImpEmpty)},
        {"binary.txt",
         std::string("\x7F"
                     "ELF\x02\x01\x01\x00",
                     8),
         "not a text file"},
        {"cut.xlsx", {}, "truncated or damaged"},
        {"digits.csv", "1990 Pop,Name\n1,a\n", MsgText(kMsgImpBadHeader)},
        {"numbers.csv", "A,B\n1,2\n", MsgText(kMsgImpNoKey)},
    };
    for (const auto& c : cases) {
        if (!c.content.empty())
            TestWriteFile(Path(c.name), c.content);
        // Clears the error of the case before, so that its message cannot be taken for this one's.
        ErrSet(ErrorCode{});
        EXPECT_EQ(Import(Path(c.name), Path("out.dbf")), -1) << c.name;
        EXPECT_NE(PendingText().find(c.expected), std::string::npos) << c.name << ": " << PendingText();
        // front() is safe to write here because the streamed text is evaluated only when the
        // expectation fails, which is when the list has an entry.
        EXPECT_TRUE(Tables().empty()) << c.name << ": " << Tables().front();
    }
    // The reader's message names the file by its whole path, however long.
    std::string deep = Path("");
    // Five folders of 50 letters and a slash add 255 characters to the path, while each single
    // name stays short enough for the file system.
    for (const char letter : {'d', 'e', 'f', 'g', 'h'})
        deep += std::string(50, letter) + "/";
    std::filesystem::create_directories(deep);
    deep += "cut.xlsx";
    TestWriteFile(deep, bytes.substr(0, bytes.size() / 2));
    ErrSet(ErrorCode{});
    EXPECT_EQ(Import(deep, Path("out.dbf")), -1);
    // Looking for the path and the words after it together shows that neither was cut off.
    EXPECT_NE(PendingText().find(deep + " cannot be read"), std::string::npos) << PendingText();
}

TEST_F(ImportTest, DecliningTheReplaceKeepsTheOldTableByteForByte)
{
    TestWriteFile(Path("pop.csv"), "Name,Pop 1990,Zip\na,70000,00501\n");
    ASSERT_EQ(Import(Path("pop.csv"), Path("pop.dbf")), 0) << PendingText();
    // The snapshot covers the whole folder, so a temporary or index file left behind by the
    // declined import would show as well as a changed table.
    const auto before = TestSnapshot(dir_);
    // The new record differs from the old one, so a replacement that should not happen would
    // change the table's bytes.
    TestWriteFile(Path("pop.csv"), "Name,Pop 1990,Zip\nb,1,00502\n");
    const std::string question = MsgFormat(kMsgImpTableExists, Path("pop.dbf"));
    {
        // The block ends the life of this dialog answer and message box script before the second
        // pair is set up for the same dialog.
        TestWhenShown accept("ImportTable",
                             [](QWidget& dialog) { TestClick(*TestFindChild<QPushButton>(dialog, "OK")); });
        TestMsgBoxScript boxes({{question, MsgBoxAnswer::No}});
        // The table's name is not given: it is proposed from the source, pop.dbf beside pop.csv,
        // which is why the question names that path. A declined import returns no path.
        EXPECT_FALSE(FdlgImportFile(*db_, FdlgKind::CommaText, Path("pop.csv")).has_value());
    }
    auto after = TestSnapshot(dir_);
    // The test itself rewrote pop.csv after the first snapshot, so the source is left out of both
    // sides.
    after.erase("pop.csv");
    auto kept = before;
    kept.erase("pop.csv");
    EXPECT_EQ(after, kept);
    // Saying yes replaces it, once the new table is complete.
    {
        TestWhenShown accept("ImportTable",
                             [](QWidget& dialog) { TestClick(*TestFindChild<QPushButton>(dialog, "OK")); });
        TestMsgBoxScript boxes({{question, MsgBoxAnswer::Yes}});
        EXPECT_EQ(FdlgImportFile(*db_, FdlgKind::CommaText, Path("pop.csv")), Path("pop.dbf"))
            << PendingText();
    }
    // 00502 stands only in the second text, so finding it proves that the old table is gone.
    EXPECT_NE(OgrInfo(Path("pop.dbf")).find("ZIP (String) = 00502"), std::string::npos);
}

TEST_F(ImportTest, TheSampleCitiesUnderAnotherNameBecomePointsOnTheMap)
{
    WksInstallLayerSettings(*db_); // the companions' settings are read as the program reads them
    // Two dots and a capital extension: only the last part may be exchanged, giving Cities.v2.dbf
    // and not Cities.dbf.
    const std::string csv = Path("Cities.v2.CSV");
    std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_cities.csv", csv);
    TestWhenShown accept("ImportTable",
                         [](QWidget& dialog) { TestClick(*TestFindChild<QPushButton>(dialog, "OK")); });
    const std::optional<std::string> table = FdlgImportFile(*db_, FdlgFileKind(csv), csv);
    ASSERT_TRUE(table) << PendingText();
    EXPECT_EQ(ErrCodeFull().value, 0) << PendingText();
    EXPECT_TRUE(std::filesystem::exists(Path("Cities.v2.dbf")));
    // Shown as points through the Open Table dialog, its longitude and latitude chosen apart.
    TestWhenShown choose("OpenTable", [](QWidget& dialog) {
        // The combo boxes are set by position, so these numbers depend on the order of the roles
        // and of the sample's columns.
        TestChoose(*TestFindChild<QComboBox>(dialog, "Role"), 2);
        TestChoose(*TestFindChild<QComboBox>(dialog, "XColumn"), 5); // LON
        TestChoose(*TestFindChild<QComboBox>(dialog, "YColumn"), 4); // LAT
        TestType(*TestFindChild<QLineEdit>(dialog, "LayerName"), "Cities");
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    TestMsgBoxScript noBoxes({});
    FdlgOpenRequest request;
    request.path = *table;
    ASSERT_TRUE(FdlgOpenTable(*db_, request)) << PendingText();
    // FdlgOpenTable hands the opened file back in the request; the test has to close it.
    const FileHandle file = request.file;
    const LayerId layer = LyrFileLayer(*db_, file.value);
    EXPECT_EQ(LyrGetType(*db_, layer), static_cast<int>(LayerType::Dpoint));
    EXPECT_EQ(DbFileRecordCount(*db_, file), 679);
    // The layer's extent is its points' (millionths of a degree), so the map zooms to them.
    MapRect extent;
    ASSERT_EQ(LyrGetExtent(*db_, layer, extent), 0);
    // West, south, east and north: -124216589 is longitude -124.216589 and 24555231 is latitude
    // 24.555231. Exchanged columns would put the longitudes in the second and fourth places.
    EXPECT_EQ(extent, (MapRect{-124216589, 24555231, -67242392, 48760136}));
    DbCloseFile(*db_, file);
    const std::string info = OgrInfo(Path("Cities.v2.dbf"));
    EXPECT_NE(info.find("Feature Count: 679"), std::string::npos) << info.substr(0, 2000);
    EXPECT_NE(info.find(") = 19040000"), std::string::npos);
    // Opened again, it shows as the points it was made, without asking.
    bool asked = false;
    // The dialog is not expected. Should it open all the same, it is cancelled so that the test
    // goes on and reports it through `asked`.
    TestWhenShown refuse("OpenTable", [&](QWidget& dialog) {
        asked = true;
        TestClick(*TestFindChild<QPushButton>(dialog, "Cancel"));
    });
    // This request carries nothing but the path, so the point type and the extent must come from
    // what the first opening stored with the table.
    FdlgOpenRequest again;
    again.path = *table;
    ASSERT_TRUE(FdlgOpenTable(*db_, again)) << PendingText();
    EXPECT_FALSE(asked);
    EXPECT_EQ(LyrGetType(*db_, LyrFileLayer(*db_, again.file.value)), static_cast<int>(LayerType::Dpoint));
    ASSERT_EQ(LyrGetExtent(*db_, LyrFileLayer(*db_, again.file.value), extent), 0);
    EXPECT_EQ(extent, (MapRect{-124216589, 24555231, -67242392, 48760136}));
    DbCloseFile(*db_, again.file);
}

TEST_F(ImportTest, ARangeOfASpreadsheetAndItsRefusals)
{
    const TestSheetRows rows = {
        {Cell::Str("Title of the sheet")},
        {Cell::Str("Code"), Cell::Str("Value"), Cell::Str("Note")},
        {Cell::Str("a"), Cell::Num(1.5), Cell::Str("x")},
        {Cell::Str("b"), Cell::Num(2.5), Cell::Str("y")},
    };
    ASSERT_TRUE(TestWriteXlsx(Path("sheet.xlsx"), rows));
    // Every call writes to range.dbf, so the second successful import has to go over the first
    // one's table. ImpImportDataFile does that without a question; the question belongs to
    // FdlgImportFile.
    const auto import = [&](const char* first, const char* last, std::int16_t headerFirst,
                            std::int16_t headerRow) {
        ImpSource source;
        source.kind = FdlgKind::Spreadsheet;
        source.path = Path("sheet.xlsx");
        source.askRange = false;
        source.range.useRange = 1;
        StrCopyN(source.range.firstCell, first);
        StrCopyN(source.range.lastCell, last);
        // With headerFirst 1 the range's own first row gives the names. With 0 they come from
        // headerRow, a row of the sheet counted from 1.
        source.range.headerFirst = headerFirst;
        source.range.headerRow = headerRow;
        ErrSet(ErrorCode{});
        return ImpImportDataFile(*db_, source, {Path("range.dbf"), "Range"});
    };
    // The header is the range's first row, or a row outside it: then every row of the range is data.
    ASSERT_EQ(import("A2", "B4", 1, 1), 0) << PendingText();
    // A2:B4 spends row 2 on the names and leaves rows 3 and 4 as the two records; column C, the
    // notes, lies outside.
    std::string info = OgrInfo(Path("range.dbf"));
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    // Empty output would pass this check too, so it counts only together with the feature count
    // above.
    EXPECT_EQ(info.find("NOTE"), std::string::npos) << info;
    // The range A3:B4 is all data and row 2 above it gives the names. Were row 3 taken as the
    // header, one record would be left and no field called CODE.
    ASSERT_EQ(import("A3", "B4", 0, 2), 0) << PendingText();
    info = OgrInfo(Path("range.dbf"));
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("CODE (String) = a"), std::string::npos) << info;
    // The sheet reaches from A1 to C4, so a header in row 9 lies below its last row.
    const struct
    {
        const char *first, *last;
        std::int16_t headerFirst, headerRow;
        MessageNumber message;
    } refusals[] = {
        {"A1", "D4", 1, 1, kMsgImpOutside},  // column D is beyond the sheet
        {"B4", "A2", 1, 1, kMsgImpReversed}, // the last cell left of and above the first
        {"A3", "B4", 0, 9, kMsgImpHeaderOutside},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(import(r.first, r.last, r.headerFirst, r.headerRow), -1) << r.first << ":" << r.last;
        EXPECT_NE(PendingText().find(MsgText(r.message)), std::string::npos) << PendingText();
    }
}

TEST_F(ImportTest, TheRangeDialogAsksForTheCellsOfASpreadsheet)
{
    ASSERT_TRUE(TestWriteXls(Path("pop.xls"), population_));
    bool shown = false;
    TestWhenShown range("ImportRange", [&](QWidget& dialog) {
        auto* first = TestFindChild<QLineEdit>(dialog, "FirstCell");
        auto* last = TestFindChild<QLineEdit>(dialog, "LastCell");
        EXPECT_EQ(first->text(), "A1");
        EXPECT_EQ(last->text(), "C2"); // the sheet's last cell
        // The cell fields and the header row stay disabled until RangeCells is chosen, so the
        // click has to come before the typing.
        EXPECT_FALSE(first->isEnabled());
        EXPECT_FALSE(TestFindChild<QSpinBox>(dialog, "HeaderRow")->isEnabled());
        auto* cells = TestFindChild<QRadioButton>(dialog, "RangeCells");
        TestClick(*cells);
        EXPECT_TRUE(cells->isChecked());
        EXPECT_TRUE(first->isEnabled());
        TestType(*last, "B2"); // leaves the zip codes out
        shown = true;
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    // askRange keeps its default here, which is what brings up the dialog.
    ImpSource source;
    source.kind = FdlgKind::Spreadsheet;
    source.path = Path("pop.xls");
    ASSERT_EQ(ImpImportDataFile(*db_, source, {Path("pop.dbf"), "Population"}), 0) << PendingText();
    // The expectations in the handler run only if the dialog opens; without this check a dialog
    // that never came would go unnoticed.
    EXPECT_TRUE(shown);
    const std::string info = OgrInfo(Path("pop.dbf"));
    EXPECT_NE(info.find("POP_1990 (Integer) = 70000"), std::string::npos) << info;
    EXPECT_EQ(info.find("ZIP"), std::string::npos) << info;
}

// Rows and columns count from 0 in the code and from 1 or A in the name. The letters are a base-26
// number without a zero: AZ is 1*26 + 26 - 1 = 51, and BA is 2*26 + 1 - 1 = 52. Small letters are
// read too.
TEST(ImportCells, NamesReadAndWriteTheSpreadsheetForm)
{
    const struct
    {
        const char* name;
        std::int32_t row, column;
    } cases[] = {{"A1", 0, 0}, {"z3", 2, 25}, {"AA10", 9, 26}, {"AZ1", 0, 51}, {"BA2", 1, 52}};
    for (const auto& c : cases) {
        // Starting at -1 shows an output that was never set, which 0 would hide in the case of A1.
        std::int32_t row = -1, column = -1;
        EXPECT_TRUE(ImpParseCellName(c.name, row, column)) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
        EXPECT_EQ(column, c.column) << c.name;
    }
    EXPECT_EQ(ImpCellName(0, 26), "AA1");
    EXPECT_EQ(ImpCellName(4, 51), "AZ5");
    EXPECT_EQ(ImpCellName(0, 52), "BA1");
    std::int32_t row = 0, column = 0;
    // Refused are names lacking letters or digits, row 0, a column of three letters, and anything
    // after the row number.
    for (const char* bad : {"", "A", "1", "A0", "ABC1", "A1x"})
        EXPECT_FALSE(ImpParseCellName(bad, row, column)) << bad;
}

} // namespace

TEST_F(ImportTest, AnImportWhoseTableNameIsOpenElsewhereReplacesNothing)
{
    // A table of the destination's name is open from another folder, as the first map's cities are.
    std::filesystem::create_directory(Path("map"));
    const std::string open = Path("map/us_cities.dbf");
    TestWriteFile(Path("pop.csv"), "Name,Pop 1990,Zip\na,70000,00501\n");
    ASSERT_EQ(Import(Path("pop.csv"), open), 0) << PendingText();
    // Two tables now share the name us_cities.dbf in different folders, and only the one under map
    // is opened.
    ASSERT_EQ(Import(Path("pop.csv"), Path("us_cities.dbf")), 0) << PendingText();
    const FileHandle first = DbOpenFile(*db_, open, 1);
    ASSERT_TRUE(first.Valid()) << PendingText();
    // Taken after the table is opened, so any file that opening creates belongs to both snapshots.
    const auto before = TestSnapshot(dir_);
    // The import is refused before the table standing at the destination is replaced: the new
    // table could not be opened beside the other.
    TestWriteFile(Path("cities.csv"), "Name,Pop 1990,Zip\nb,1,00502\n");
    {
        TestWhenShown accept("ImportTable", [](QWidget& dialog) {
            TestType(*TestFindChild<QLineEdit>(dialog, "TableName"), "us_cities");
            TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
        });
        // The script holds the refusal alone and no question about replacing, although
        // us_cities.dbf stands at the destination: the check for an open name comes first.
        TestMsgBoxScript boxes({{MsgFormat(kMsgFileAlreadyOpen, "us_cities.dbf"), MsgBoxAnswer::Ok}});
        EXPECT_FALSE(FdlgImportFile(*db_, FdlgKind::CommaText, Path("cities.csv")).has_value());
    }
    auto after = TestSnapshot(dir_);
    after.erase("cities.csv");
    EXPECT_EQ(after, before);
    // The other table must stay open until the import has been refused, since its being open is
    // the reason for the refusal.
    DbCloseFile(*db_, first);
}

namespace {

// The destination's folder must exist: a missing one is named and the dialog stays; Browse chooses
// one, into which the table is imported.
TEST_F(ImportTest, TheTablesFolderIsBrowsedForAndAMissingOneIsNamed)
{
    TestWriteFile(Path("pop.csv"), "Name,Pop 1990\na,70000\n");
    std::filesystem::create_directories(Path("tables"));
    const std::string missing = Path("no such folder");
    bool stayed = false;
    QString browsed;
    // One handler takes the same dialog through both attempts: OK with the missing folder, then
    // Browse, then OK again. The folder's text is read after the Browse click returns, when the
    // file dialog has already been answered.
    TestWhenShown answer("ImportTable", [&](QWidget& dialog) {
        auto* folder = TestFindChild<QLineEdit>(dialog, "Directory");
        TestType(*folder, QString::fromStdString(missing));
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
        stayed = dialog.isVisible();
        TestClick(*TestFindChild<QPushButton>(dialog, "BrowseFolder"));
        browsed = folder->text();
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    // Both this step and the message box script must be set before FdlgImportFile, because the
    // dialogs open and are answered inside that call.
    DriveDialogs({[&](FileDialog& dialog) {
        FileDlgSetDirectory(dialog, Path("tables"));
        FileDlgPressOk(dialog);
    }});
    TestMsgBoxScript boxes({{MsgFormat(kMsgImpNoFolder, missing), MsgBoxAnswer::Ok}});
    const std::optional<std::string> table = FdlgImportFile(*db_, FdlgKind::CommaText, Path("pop.csv"));
    EXPECT_TRUE(stayed);
    // Compares the folders themselves and not their spelling, so a trailing slash or a symbolic
    // link in the path makes no difference.
    EXPECT_TRUE(std::filesystem::equivalent(browsed.toStdString(), Path("tables"))) << browsed.toStdString();
    ASSERT_TRUE(table) << PendingText();
    EXPECT_TRUE(std::filesystem::exists(Path("tables/pop.dbf")));
}

} // namespace
