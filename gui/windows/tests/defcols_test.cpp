// Define Columns over real tables: the cells' checks, and a table created from a structure, given
// rows, restructured and then read by GDAL's ogrinfo, an independent reader of the file.
#include "db/access.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/recedit.h"
#include "dbf/structure.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "platform/dlgdirs.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "testsupport/command.h"
#include "testsupport/mapdb.h"
#include "testsupport/ui.h"
#include "windows/defcols.h"
#include "workspace/layerblocks.h"
#include "workspace/start.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// Base of the other fixtures here. It holds no state of its own, so a derived fixture adds its
// set-up around the calls to this SetUp and TearDown.
class DefineColumnsTest : public MapDbTest
{
protected:
    /// The output of ogrinfo on a file.
    static std::string OgrInfo(const std::string& path)
    {
        // The single quotes keep a path with a space, such as "made here.dbf", one argument; the
        // path must hold no single quote itself. Opening with -ro keeps the check from changing
        // the file, and 2>&1 puts ogrinfo's complaints into the text that a failed expectation
        // prints.
        const std::string command = "ogrinfo -ro -al '" + path + "' 2>&1";
        // pclose is the deleter, so the pipe is closed on return, and it is not called when popen
        // gave null. The exit status is dropped: a command that failed shows as text missing from
        // the output.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::string out;
        std::array<char, 512> buffer{};
        // A line longer than 511 characters arrives in pieces, which the appending joins again.
        // Without a pipe the result is an empty string.
        while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr)
            out += buffer.data();
        return out;
    }

    // Writes one value into a record. A failed ASSERT leaves this helper but not the test that
    // called it, so the caller goes on to its next value.
    void Put(FeatureHandle record, FieldId field, const std::string& text)
    {
        // The length counts the closing zero, so "Denver" is handed over as 7 bytes. The bytes go
        // in as they stand, with no conversion of the character set.
        ASSERT_EQ(DbPutValue(*db_, record, field,
                             std::span<const std::uint8_t>(
                                 reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1),
                             9),
                  0)
            << text;
    }
};

// Feeds texts to the cells of a single field, one after another. Each case starts from what the
// earlier ones left, so the cases can't be reordered or taken out singly.
TEST_F(DefineColumnsTest, CellsTakeOnlyWhatTheirColumnCanHold)
{
    const TbsHandle s = DcolNewTableStructure();
    const TbsFieldId f = TbsAppendField(s);
    struct Case
    {
        // Column of the grid: 0 is the name, 1 the type, 2 the width, 3 the decimals, 8 the
        // summary method and 9 the column that weighs an average.
        int column;
        const char* text;
        // What DcolSetCell must return for the text.
        bool taken;
        const char* shown; // the cell afterwards
    };
    // The limits follow the type. A Numeric column takes width 20 but refuses 21, while the same
    // cell takes 255 once the type is Character. A type or method may be shortened: "num" becomes
    // "Numeric" and "weigh" becomes "Weighted average". Going from the weighted average to "Sum"
    // empties the weight column, which then refuses a text.
    const Case cases[] = {
        {0, "total", true, "TOTAL"},
        {0, "1st", false, "TOTAL"},
        {1, "num", true, "Numeric"},
        {2, "21", false, "10"},
        {2, "0", false, "10"},
        {2, "20", true, "20"},
        {3, "4", true, "4"},
        {2, "3", true, "3"},
        {3, "", false, "2"}, // decimals cut to 2
        {8, "weigh", true, "Weighted average"},
        {9, "POP", true, "POP"},
        {8, "sum", true, "Sum"},
        {9, "", false, ""},
        {1, "Logical", true, "Logical"},
        {2, "1", true, "1"},
        {1, "Text", false, "Logical"},
        {1, "char", true, "Character"},
        {2, "255", true, "255"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DcolSetCell(s, f, c.column, c.text), c.taken) << c.column << " " << c.text;
        // Read back after a refusal as well, since a refused text must leave the former value:
        // "1st" is turned down and the name is still TOTAL.
        EXPECT_EQ(DcolCellText(s, f, c.column), c.shown) << c.column << " " << c.text;
    }
    // A new structure already has its ID field, so there are four fields now: ID, TOTAL and two
    // blank ones. Trimming drops both blanks and leaves two.
    TbsAppendField(s);
    TbsAppendField(s);
    DcolTrimBlankRows(s);
    EXPECT_EQ(TbsFieldCount(s), 2);
    TbsDestroy(s);
}

// Takes a table through its whole life: structure, file, rows, commit, second structure, rebuilt
// file. The verdict comes from ogrinfo at the end, so an error that the program makes alike in
// writing and in reading can't hide.
TEST_F(DefineColumnsTest, ACreatedTableWithRowsAndANewColumnIsReadByGdal)
{
    // The structure brings ID as its first field. NAME and VALUE are appended after it, which is
    // why the rows below have three values.
    const TbsHandle s = DcolNewTableStructure();
    const TbsFieldId name = TbsAppendField(s);
    ASSERT_TRUE(DcolSetCell(s, name, 0, "NAME"));
    ASSERT_TRUE(DcolSetCell(s, name, 2, "20"));
    const TbsFieldId value = TbsAppendField(s);
    ASSERT_TRUE(DcolSetCell(s, value, 0, "VALUE"));
    // The type is set before width and decimals because it decides what those two cells accept.
    ASSERT_TRUE(DcolSetCell(s, value, 1, "Numeric"));
    ASSERT_TRUE(DcolSetCell(s, value, 2, "8"));
    ASSERT_TRUE(DcolSetCell(s, value, 3, "2"));
    const std::string path = Path("made here.dbf");
    // The structure is destroyed straight after this call, before the layer is used, so the new
    // table has to stand without it.
    const LayerId layer = NtabCreateTable(*db_, path, "A table made by the test", s);
    TbsDestroy(s);
    ASSERT_TRUE(layer.Valid()) << PendingText();

    const FileHandle file{LyrGetFileNo(*db_, layer)};
    // The name is split into two literals because a hex escape takes in all the hex digits that
    // follow it: "\xF1a" would be read as one escape, with the letter a swallowed.
    const char* rows[][3] = {{"A1",
                              "Do\xF1"
                              "a Ana",
                              "12.50"},
                             {"A2", "Denver", "7.25"}};
    for (const auto& row : rows) {
        const FeatureHandle record = DbAddRecord(*db_, layer, {}, kPartOwn);
        ASSERT_TRUE(record.Valid());
        // The field's place in the file is its place in the row: 0 is ID, 1 is NAME and 2 is
        // VALUE.
        for (int c = 0; c < 3; ++c)
            Put(record, FieldId::Of(file.value, c), row[c]);
    }
    // The rows are committed before the structure is loaded again, so that the restructure starts
    // from a table with its records in place.
    ASSERT_EQ(DbCommitFile(*db_, file), DbResult::Ok);

    // Restructure: one column more.
    const TbsHandle again = DcolLoadLayer(*db_, layer);
    // Loaded from the layer, this structure already describes ID, NAME and VALUE; POP becomes the
    // fourth column.
    ASSERT_TRUE(again);
    const TbsFieldId pop = TbsAppendField(again);
    ASSERT_TRUE(DcolSetCell(again, pop, 0, "POP"));
    // No width is given for POP. It gets the default of 10 with no decimals, which is why ogrinfo
    // calls it an Integer64 (10.0).
    ASSERT_TRUE(DcolSetCell(again, pop, 1, "Numeric"));
    EXPECT_TRUE(DcolApplyToLayer(*db_, layer, again)) << PendingText() << ErrCodeFull().value;
    TbsDestroy(again);
    // ogrinfo is another process and sees what is on the disk, so the files are closed before it
    // runs.
    DbCloseFiles(*db_);

    const std::string info = OgrInfo(path);
    // The test set no width for ID: 16 is the width that the new structure gave it. The widths of
    // NAME and VALUE are the ones typed above.
    EXPECT_NE(info.find("ID: String (16.0)"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME: String (20.0)"), std::string::npos) << info;
    EXPECT_NE(info.find("VALUE: Real (8.2)"), std::string::npos) << info;
    EXPECT_NE(info.find("POP: Integer64 (10.0)"), std::string::npos) << info; // no decimals
    // Both rows must have come through the rebuilding that added POP.
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = Do\xF1"
                        "a Ana"),
              std::string::npos)
        << info; // the file's own bytes
    EXPECT_NE(info.find("VALUE (Real) = 12.50"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = Denver"), std::string::npos) << info;
    EXPECT_NE(info.find("ID (String) = A2"), std::string::npos) << info;
}

/// The dialogs run over the frame, with every box kept.
class DefineColumnsDialogTest : public DefineColumnsTest
{
protected:
    // Gives the dialogs a frame to stand over and answers message boxes in place of a user. An
    // existing frame is used as it is, and frame_ then stays empty.
    void SetUp() override
    {
        DefineColumnsTest::SetUp();
        if (!WindowFrame())
            frame_ = WindowCreate({}, WindowClass{}, WindowPlacement{{0, 0, 900, 700}, false});
        // Answering Ok at once keeps a box from waiting for a click. The kept texts let a test see
        // that a dialog refused: the list has grown after OK was pressed.
        MsgBoxSetResponder([this](const MsgBoxRequest& box) {
            boxes_.push_back(box.text);
            return MsgBoxAnswer::Ok;
        });
    }
    void TearDown() override
    {
        // The responder holds a pointer to this fixture, so it is taken away before the fixture
        // goes.
        MsgBoxSetResponder({});
        if (frame_)
            WindowDestroy(frame_);
        DefineColumnsTest::TearDown();
    }

    // The frame made by SetUp, which TearDown destroys; empty when there was one before.
    WindowHandle frame_;
    // The texts of the boxes shown so far, the oldest first.
    std::vector<std::string> boxes_;
};

// Fills in Define Columns as a user would and follows the answers into the structure, and from
// there into a created layer. The steps in the callback run while DcolRunDialog waits for the
// dialog to close.
TEST_F(DefineColumnsDialogTest, TheTypeListAndTheTableItemsMakeAPointTable)
{
    const TbsHandle s = DcolNewTableStructure();
    // An empty field id means a property of the table as a whole; a column's own property is set
    // with that column's id.
    TbsSetProperty(s, {}, TbsCode::LayerName, TbsValue::Text("PLACES"));
    // A failed ASSERT inside the callback leaves just the callback. This flag, set near its end,
    // tells the test that the steps before it were carried out.
    bool checked = false;
    TestWhenShown dialog(QStringLiteral("DefineColumns"), [&](QWidget& window) {
        auto* kind = TestFindChild<QComboBox>(window, "TableKind");
        auto* x = TestFindChild<QComboBox>(window, "XColumn");
        auto* y = TestFindChild<QComboBox>(window, "YColumn");
        auto* key = TestFindChild<QComboBox>(window, "KeyColumn");
        auto* system = TestFindChild<QLineEdit>(window, "CoordSys");
        auto* view = window.findChild<QTableView*>();
        ASSERT_TRUE(kind && x && y && key && system && view);
        EXPECT_EQ(kind->currentIndex(), 0);
        EXPECT_FALSE(x->isEnabled()); // a plain table has no coordinate columns
        EXPECT_EQ(key->currentText(), "ID");

        // Two new columns, typed into the grid: their types come from the type list.
        QAbstractItemModel* model = view->model();
        ASSERT_EQ(model->rowCount(), 2); // ID and the empty row
        // Naming the empty last row brings a new empty one below it, so the row is worked out
        // afresh: LON goes into row 1 and LAT into row 2.
        for (const char* name : {"LON", "LAT"}) {
            const int row = model->rowCount() - 1;
            ASSERT_TRUE(model->setData(model->index(row, 0), QString(name), Qt::EditRole));
            view->setCurrentIndex(model->index(row, 1));
            view->edit(model->index(row, 1));
            auto* types = view->findChild<QComboBox*>("gridChoice");
            ASSERT_NE(types, nullptr);
            EXPECT_EQ(types->count(), 5);
            const int floating = types->findText("Floating");
            ASSERT_GE(floating, 0);
            // The choice must reach the model at once, while the list is still open; the line
            // after it checks that.
            TestChoose(*types, floating);
            EXPECT_EQ(model->data(model->index(row, 1)).toString(), "Floating");
            TestKey(*types, Qt::Key_Return); // closes the editor from the event loop
            QCoreApplication::processEvents();
            // processEvents leaves alive the objects that deleteLater has marked. Sending the
            // DeferredDelete events destroys them, so that the search below, and the one in the
            // next turn, can't find the old editor.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(view->findChild<QComboBox*>("gridChoice"), nullptr); // the editor closed
            // Coordinates need room for their decimals.
            ASSERT_TRUE(model->setData(model->index(row, 2), QStringLiteral("12"), Qt::EditRole));
            // Decimals come after the width, which limits them.
            ASSERT_TRUE(model->setData(model->index(row, 3), QStringLiteral("6"), Qt::EditRole));
        }
        // A text column offers only the methods that apply to text.
        view->edit(model->index(0, 8));
        // Row 0 is ID, a text column, and column 8 holds the summary method. Escape then closes
        // the list without choosing.
        auto* methods = view->findChild<QComboBox*>("gridChoice");
        ASSERT_NE(methods, nullptr);
        EXPECT_EQ(methods->count(), 2);
        TestKey(*methods, Qt::Key_Escape);
        QCoreApplication::processEvents();

        // Row 2 of the list is the table of points. Choosing it opens the coordinate choices that
        // were disabled for a plain table.
        TestChoose(*kind, 2);
        EXPECT_TRUE(x->isEnabled());
        EXPECT_GE(x->findText("LON"), 0); // the choices follow the typed names
        TestChoose(*x, x->findText("LON"));
        TestChoose(*y, y->findText("LAT"));
        TestType(*system, QStringLiteral("LL"));
        // A check box stands in the middle of its cell, under the heading: a click there ticks
        // or clears it (and a second one puts it back).
        const auto shown = [&] { return model->index(0, 5).data(Qt::CheckStateRole).toInt(); };
        // The check compares with the state found here, so it doesn't depend on how the box starts
        // out.
        const int ticked = shown();
        ASSERT_TRUE(TestClickCell(*view, 0, 5));
        EXPECT_NE(shown(), ticked);
        ASSERT_TRUE(TestClickCell(*view, 0, 5));
        EXPECT_EQ(shown(), ticked);
        checked = true;
        // A refusal shows a box and keeps the dialog open. Without the Cancel below, DcolRunDialog
        // would go on waiting and the test would hang.
        const std::size_t before = boxes_.size();
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
        if (boxes_.size() > before) { // refused: say why and leave
            ADD_FAILURE() << boxes_.back();
            TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
        }
    });
    ASSERT_TRUE(DcolRunDialog(s, kDcolNewTable)) << (boxes_.empty() ? "" : boxes_.front());
    ASSERT_TRUE(checked);
    // Reads the text of a table-wide property. LinkKind is a number, so it is read separately.
    const auto text = [&](TbsCode code) {
        TbsValue v;
        TbsGetProperty(s, {}, code, v);
        return v.text;
    };
    TbsValue kind;
    TbsGetProperty(s, {}, TbsCode::LinkKind, kind);
    // The stored kind is not the row of the list: row 2 of TableKind is kept as 3.
    EXPECT_EQ(kind.number, 3);
    EXPECT_EQ(text(TbsCode::XColumn), "LON");
    EXPECT_EQ(text(TbsCode::YColumn), "LAT");
    EXPECT_EQ(text(TbsCode::CoordSys), "LL");
    ASSERT_EQ(TbsFieldCount(s), 3); // the empty row is gone
    // Field 2 is LAT, after ID and LON, and cell 1 is its type.
    EXPECT_EQ(DcolCellText(s, TbsFieldAt(s, 2), 1), "Floating");

    const LayerId layer = NtabCreateTable(*db_, Path("places.dbf"), "", s);
    TbsDestroy(s);
    ASSERT_TRUE(layer.Valid()) << PendingText();
    // The layer's type follows from the link kind and coordinate columns chosen in the dialog; no
    // call here sets it.
    EXPECT_EQ(LyrGetType(*db_, layer), static_cast<int>(LayerType::Dpoint));
}

// New Table with its copy box ticked takes the columns from an open table and leaves the rows
// behind.
TEST_F(DefineColumnsDialogTest, ANewTableCopiesTheColumnsOfAnOpenTable)
{
    // This is the one table open, which is why the dialog's source list must have exactly one
    // entry.
    const FileHandle source = DbOpenFile(*db_, CopySample("us_counties", {".dbf"}, "counties", ".dbf"), 0);
    ASSERT_TRUE(source.Valid());
    bool asked = false;
    TestWhenShown dialog(QStringLiteral("NewTable"), [&](QWidget& window) {
        auto* copy = TestFindChild<QCheckBox>(window, "CopyColumns");
        auto* table = TestFindChild<QComboBox>(window, "SourceTable");
        ASSERT_TRUE(copy && table);
        EXPECT_FALSE(table->isEnabled());
        TestClick(*copy);
        EXPECT_TRUE(table->isEnabled());
        ASSERT_EQ(table->count(), 1);
        TestChoose(*table, 0);
        TestType(*TestFindChild<QLineEdit>(window, "Directory"), QString::fromStdString(dir_.string()));
        // The name is typed without an extension; the file read at the end is copied.dbf.
        TestType(*TestFindChild<QLineEdit>(window, "FileName"), QStringLiteral("copied"));
        asked = true;
        const std::size_t before = boxes_.size();
        TestClick(*TestFindChild<QPushButton>(window, "OK"));
        if (boxes_.size() > before) { // refused: say why and leave
            ADD_FAILURE() << boxes_.back();
            TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
        }
    });
    // No Define Columns dialog: the copy takes the columns as they are.
    TestWhenShown noColumns(QStringLiteral("DefineColumns"), [](QWidget& window) {
        ADD_FAILURE() << "Define Columns opened";
        // Cancel lets the command return, so an unwanted dialog ends in a failure and not in a
        // hanging test.
        TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
    });
    // The command returns 1 when a table was made; the tests below get 0 after Cancel.
    EXPECT_EQ(NtabCmdNewTable(), 1) << (boxes_.empty() ? "" : boxes_.front());
    ASSERT_TRUE(asked);
    DbCloseFiles(*db_);
    const std::string info = OgrInfo(Path("copied.dbf"));
    // Names and types are compared without widths, which ogrinfo prints after the type.
    for (const char* column : {"FIPS: String", "NAME: String", "STATE: String", "UNEMP: Real"})
        EXPECT_NE(info.find(column), std::string::npos) << column << "\n" << info;
    EXPECT_NE(info.find("Feature Count: 0"), std::string::npos) << info;
}

TEST_F(DefineColumnsDialogTest, ANewTableStartsInAFolderItCanBeWrittenTo)
{
    // The file dialogs open in the shipped samples when the program was started on one of them.
    DlgSetDefaultDir({}, TAVOR_SYSTEM_DIR "/samples/united-states");
    std::string shown;
    // Opens New Table, notes the folder it offers and cancels. The handler is made anew in each
    // call because it serves the dialog of that call.
    const auto folderShown = [&shown] {
        TestWhenShown dialog(QStringLiteral("NewTable"), [&](QWidget& window) {
            shown = TestFindChild<QLineEdit>(window, "Directory")->text().toStdString();
            TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
        });
        EXPECT_EQ(NtabCmdNewTable(), 0);
        return shown;
    };
    ASSERT_FALSE(folderShown().empty());
    // Both paths are brought to their canonical form, links and dots resolved, so that the
    // comparison of their beginnings isn't misled by spelling.
    const std::string system = std::filesystem::weakly_canonical(TAVOR_SYSTEM_DIR).string();
    // rfind with position 0 gives 0 when the path begins with the system folder and npos
    // otherwise, so this says that the folder offered lies outside it.
    EXPECT_NE(std::filesystem::weakly_canonical(shown).string().rfind(system, 0), 0u) << shown;
    EXPECT_EQ(::access(shown.c_str(), W_OK), 0) << shown;

    // A folder of the user's own is kept.
    DlgSetDefaultDir({}, dir_.string());
    EXPECT_EQ(folderShown(), dir_.string());
    // The default folder is set apart from the fixture, so it is emptied again here.
    DlgSetDefaultDir({}, {});
}

TEST_F(DefineColumnsDialogTest, BrowseChoosesTheNewTablesFolderInAFolderDialog)
{
    const std::filesystem::path chosen = dir_ / "tables";
    std::filesystem::create_directories(chosen);
    // Browse opens a file dialog from inside the New Table dialog, and this responder answers it.
    // The lambda refers to a local variable, so the previous responder is put back before the test
    // ends.
    const FileDlgResponder previous = FileDlgSetResponder([&](FileDialog& dialog) {
        FileDlgSetDirectory(dialog, chosen.string());
        FileDlgPressOk(dialog);
    });
    std::string shown;
    TestWhenShown dialog(QStringLiteral("NewTable"), [&](QWidget& window) {
        // The click returns after the folder dialog has been answered, so the Directory field can
        // be read straight away.
        TestClick(*TestFindChild<QPushButton>(window, "BrowseFolder"));
        shown = TestFindChild<QLineEdit>(window, "Directory")->text().toStdString();
        TestClick(*TestFindChild<QPushButton>(window, "Cancel"));
    });
    EXPECT_EQ(NtabCmdNewTable(), 0);
    FileDlgSetResponder(previous);
    EXPECT_EQ(std::filesystem::path(shown), chosen);
}

} // namespace

namespace {

/// The shipped states with the side files' and companions' handlers of the running program.
class SampleRestructureTest : public DefineColumnsTest
{
protected:
    // The handlers are installed on db_, so the base fixture has to make the database first.
    void SetUp() override
    {
        DefineColumnsTest::SetUp();
        WksStart();
        WksInstallLayerSettings(*db_);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The files are closed while the handlers are still in place, and
        // the database goes last.
        DbCloseFiles(*db_);
        WksStop();
        DefineColumnsTest::TearDown();
    }
};

TEST_F(SampleRestructureTest, EveryValueOfTheCountiesSurvivesRenamedWidenedAndMovedColumns)
{
    // GDAL reads every row of the shipped table before and after: a column renamed, one widened,
    // one given more decimals, a new one put between them. Each county keeps its values.
    const std::string path = CopySample("us_counties", {".dbf", ".ndx", ".tat"}, "counties", ".dbf");
    // ogr2ogr writes the table as CSV to its standard output, a header line first and then one
    // line a record.
    const auto rows = [](const std::string& file) {
        return TestRunCommand("ogr2ogr -f CSV /vsistdout/ '" + file + "'").output;
    };
    const std::string before = rows(path);
    // The 3,107 counties and the header make 3,108 lines. An error message in place of the table
    // would fall far short, so the comparison below can't pass on two equal error texts.
    ASSERT_GT(std::count(before.begin(), before.end(), '\n'), 3100) << before.substr(0, 300);
    const FileHandle file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid()) << PendingText();
    const LayerId layer = LyrFileLayer(*db_, file.value);
    const TbsHandle s = DcolLoadLayer(*db_, layer);
    ASSERT_TRUE(s);
    const TbsFieldId state = TbsFindField(s, "STATE"), name = TbsFindField(s, "NAME"),
                     unemp = TbsFindField(s, "UNEMP");
    ASSERT_TRUE(state && name && unemp);
    // Renaming keeps the field's id, so `state` still means this column when NOTE is put before
    // it.
    ASSERT_TRUE(DcolSetCell(s, state, 0, "ST_NAME"));
    ASSERT_TRUE(DcolSetCell(s, name, 2, "40"));
    ASSERT_TRUE(DcolSetCell(s, unemp, 2, "8"));
    ASSERT_TRUE(DcolSetCell(s, unemp, 3, "3"));
    const TbsFieldId note = TbsInsertField(s, state, kTbsBefore);
    ASSERT_TRUE(note);
    ASSERT_TRUE(DcolSetCell(s, note, 0, "NOTE"));
    // Link kind 1 is a plain table. The map layer isn't open here, and a structure linked to a
    // layer that isn't open is refused.
    TbsSetProperty(s, {}, TbsCode::LinkKind, TbsValue::Number(1));
    ASSERT_TRUE(DcolApplyToLayer(*db_, layer, s)) << PendingText();
    TbsDestroy(s);
    ASSERT_EQ(DbCloseFile(*db_, file), DbResult::Ok);

    const std::string after = rows(path);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    const std::vector<std::string> was = lines(before), is = lines(after);
    // The loop below uses one index for both lists, so they must be equally long before it starts.
    ASSERT_EQ(is.size(), was.size());
    EXPECT_EQ(was[0], "FIPS,NAME,STATE,UNEMP");
    EXPECT_EQ(is[0], "FIPS,NAME,NOTE,ST_NAME,UNEMP");
    for (std::size_t i = 1; i < was.size(); ++i) {
        // FIPS,NAME,STATE,UNEMP against FIPS,NAME,,ST_NAME,UNEMP (three decimals now).
        const auto cut = [](const std::string& line) {
            std::vector<std::string> f;
            // Splits at every comma, quoted or not. A value with a comma in it would give too many
            // parts and stop at the size checks below.
            std::stringstream in(line);
            for (std::string v; std::getline(in, v, ',');)
                f.push_back(v);
            // getline yields nothing after a closing comma: "a,b,c," gives three parts, and this
            // adds the empty fourth. Without it a county with no UNEMP would fail the size check.
            if (!line.empty() && line.back() == ',')
                f.emplace_back();
            return f;
        };
        const auto a = cut(was[i]), b = cut(is[i]);
        ASSERT_EQ(a.size(), 4u) << was[i];
        ASSERT_EQ(b.size(), 5u) << is[i];
        EXPECT_EQ(b[0], a[0]);
        EXPECT_EQ(b[1], a[1]);
        EXPECT_EQ(b[2], "");
        EXPECT_EQ(b[3], a[2]);
        // A blank number must stay blank and not turn into 0.
        EXPECT_EQ(a[3].empty(), b[4].empty()) << was[i] << " / " << is[i];
        if (!a[3].empty()) {
            // Compared as numbers because the text may differ: 5.1 and 5.100 are the same value.
            // The test for blanks around it matters, since stod throws on an empty string.
            EXPECT_DOUBLE_EQ(std::stod(b[4]), std::stod(a[3])) << was[i] << " / " << is[i];
        }
    }
}

// Restructures a table whose map layer isn't open, first with the link and then without, and
// watches the settings file next to it.
TEST_F(SampleRestructureTest, ALinkedTableRestructuredAloneKeepsItsSettingsFile)
{
    const std::string path = CopySample("us_states", {".dbf", ".ndx", ".tat"}, "states", ".dbf");
    // The file is read before the table is opened, so this is the text as it was shipped.
    const std::string before = TestReadFile(Path("states.tat"));
    ASSERT_NE(before.find("KeyColumn  { FIPS }"), std::string::npos) << before;
    FileHandle file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid()) << PendingText();
    const LayerId layer = LyrFileLayer(*db_, file.value);

    // Still linked to the map layer, which is not open: refused, and nothing is written.
    const TbsHandle linked = DcolLoadLayer(*db_, layer);
    ASSERT_TRUE(linked);
    // Link kind 2 ties the table to the map layer named by LinkLayer.
    TbsSetProperty(linked, {}, TbsCode::LinkKind, TbsValue::Number(2));
    TbsSetProperty(linked, {}, TbsCode::LinkLayer, TbsValue::Text("US_STATES:us_states"));
    EXPECT_FALSE(DcolApplyToLayer(*db_, layer, linked));
    TbsDestroy(linked);
    // The refusal must come before anything is written: the settings are compared whole, not
    // searched for parts.
    EXPECT_EQ(TestReadFile(Path("states.tat")), before);

    // As a plain table (what Define Columns offers without the map layer) with one column more.
    const TbsHandle wider = DcolLoadLayer(*db_, layer);
    ASSERT_TRUE(wider);
    const TbsFieldId note = TbsAppendField(wider);
    ASSERT_TRUE(DcolSetCell(wider, note, 0, "NOTE"));
    TbsSetProperty(wider, {}, TbsCode::LinkKind, TbsValue::Number(1));
    EXPECT_TRUE(DcolApplyToLayer(*db_, layer, wider)) << PendingText();
    TbsDestroy(wider);
    ASSERT_EQ(DbCloseFile(*db_, file), DbResult::Ok);

    const std::string after = TestReadFile(Path("states.tat"));
    // The old key column, layer text and columns must still be there beside the new NOTE, and the
    // layer type is the one of a plain table.
    for (const char* kept : {"KeyColumn  { FIPS }", "LayerText  { Table }", "Column  { FIPS }",
                             "Column  { NAME }", "Column  { NOTE }", "LyrType  { Notype }"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << " in\n" << after;

    // Opened again so that the key column comes from the files on disk and not from what was held
    // in memory before the close.
    file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid()) << PendingText();
    FileProp key;
    ASSERT_EQ(DbGetFileProp(*db_, file, FileAttribute::KeyName, key, 11), 0);
    EXPECT_EQ(key.text, "FIPS");
}

/// Every row of a table as Perl XBase reads it: the named columns' values, blanks trimmed and
/// numbers as numbers, one line a row, with its deletion mark.
std::string RowsAsPerlReadsThem(const std::string& path, const std::string& columns)
{
    // The single quotes keep the shell from touching Perl's dollar signs. The path is the first
    // argument and the column list the second; the list stands unquoted, so it must have no
    // spaces. Adding 0 to a number makes 5.10 and 5.100 print alike, while an empty value stays
    // empty. Rows run from 0 to last_record, inclusive.
    const TestCommandRun run = TestRunCommand(
        "perl -MXBase -e 'my $t = XBase->new($ARGV[0]) or die XBase->errstr; "
        "for my $i (0 .. $t->last_record) { my $r = $t->get_record_as_hash($i); "
        "print join(\"|\", $r->{_DELETED}, map { my $v = $r->{$_}; $v =~ s/\\s+$//; "
        "$t->field_type($_) eq \"N\" && $v ne \"\" ? $v + 0 : $v } split(/,/, $ARGV[1])), \"\\n\" }' '" +
        path + "' " + columns);
    // A missing module or an unreadable table shows here, with Perl's own message; the output is
    // returned all the same.
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

// Widening a text column, giving a number column more places and adding a column rebuilds the
// table: every one of the 3,107 counties keeps every value, as an independent reader sees it, and
// a column description given at the same time lasts.
TEST_F(SampleRestructureTest, EveryCountyKeepsItsValuesThroughARestructure)
{
    const std::string path = CopySample("us_counties", {".dbf", ".ndx", ".tat"}, "counties", ".dbf");
    const std::string columns = "FIPS,NAME,STATE,UNEMP";
    const std::string before = RowsAsPerlReadsThem(path, columns);
    // One line a row and no header, so the count is exactly that of the counties.
    ASSERT_EQ(std::count(before.begin(), before.end(), '\n'), 3107);
    FileHandle file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid()) << PendingText();
    const LayerId layer = LyrFileLayer(*db_, file.value);
    const TbsHandle s = DcolLoadLayer(*db_, layer);
    ASSERT_TRUE(s);
    TbsSetProperty(s, {}, TbsCode::LinkKind, TbsValue::Number(1)); // a plain table: the map is not open
    const TbsFieldId unemp = TbsFindField(s, "UNEMP");
    ASSERT_TRUE(DcolSetCell(s, unemp, 2, "8"));
    ASSERT_TRUE(DcolSetCell(s, unemp, 3, "3"));
    const TbsFieldId state = TbsFindField(s, "STATE");
    ASSERT_TRUE(DcolSetCell(s, state, 2, "30"));
    // This sets the column's description, found again in the settings file at the end.
    TbsSetProperty(s, state, TbsCode::FirstText, TbsValue::Text("The state"));
    // NOTE isn't in the list of columns that are read back, so the texts before and after can be
    // compared whole.
    ASSERT_TRUE(DcolSetCell(s, TbsAppendField(s), 0, "NOTE"));
    EXPECT_TRUE(DcolApplyToLayer(*db_, layer, s)) << PendingText();
    TbsDestroy(s);
    ASSERT_EQ(DbCloseFile(*db_, file), DbResult::Ok);

    // The values are fetched by column name and the numbers are brought to one form, so neither
    // the new column nor the third decimal may make a difference.
    EXPECT_EQ(RowsAsPerlReadsThem(path, columns), before);
    const std::string settings = TestReadFile(Path("counties.tat"));
    // The description must stand directly under STATE; finding its text elsewhere in the file
    // would not be enough.
    EXPECT_NE(settings.find("Column  { STATE }\n   Description  { \"The state\" }"), std::string::npos)
        << settings;
}

} // namespace
