// The Open Table settings over real tables: a table with longitude and latitude columns becomes a
// point layer at its rows' places; settings that cannot place or link the table are refused.
#include "adl/workarea.h"
#include "bfnew/gfformat.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "db/tablepoint.h"
#include "dbf/navigate.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "lyrnew/settings.h"
#include "platform/window.h"
#include "qel/message.h"
#include "sys/strbuf.h"
#include "sys/undo.h"
#include "testsupport/mapdb.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"
#include "windows/fileopen.h"
#include "windows/opentable.h"
#include "workspace/layerblocks.h"
#include "workspace/start.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <messages/windows.h>

namespace {

class OpenTableTest : public MapDbTest
{
protected:
    /// A table of three cities with their longitudes and latitudes.
    FileHandle Cities()
    {
        const std::string path = Path("cities.dbf");
        const FieldDescriptor columns[] = {
            {"NAME", 'C', 16, 0, 0}, {"LON", 'N', 12, 6, 0}, {"LAT", 'N', 12, 6, 0}, {"POP", 'N', 9, 0, 0}};
        WaCreateTable(path, columns);
        FILE* file = std::fopen(path.c_str(), "r+b");
        std::fseek(file, 0, SEEK_END);
        const char* rows[] = {" Denver           -104.990250   39.739235   715522",
                              " Boston            -71.058884   42.360081   675647",
                              " Miami             -80.191788   25.761681   442241"};
        for (const char* row : rows)
            std::fwrite(row, 1, std::strlen(row), file);
        const unsigned char count[4] = {3, 0, 0, 0};
        std::fseek(file, 4, SEEK_SET);
        std::fwrite(count, 1, 4, file);
        std::fclose(file);
        return DbOpenFile(*db_, path, 1);
    }

    static OpenTableState Points(std::int16_t x, std::int16_t y, const char* system = "LL")
    {
        OpenTableState state;
        state.role = 2;
        state.keyColumn = 0;
        state.xColumn = x;
        state.yColumn = y;
        StrCopyN(state.coordSys, system);
        StrCopyN(state.layerName, "Cities");
        return state;
    }

    /// The settings applied and committed, as File Open does after the dialog.
    bool Apply(FileHandle file, const OpenTableState& state)
    {
        return OtabApply(*db_, file, state) && DbCommitFile(*db_, file) == DbResult::Ok;
    }
};

TEST_F(OpenTableTest, ATableWithLongitudeAndLatitudeOpensAsPoints)
{
    const FileHandle file = Cities();
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(LyrGetType(*db_, LyrFileLayer(*db_, file.value)), static_cast<int>(LayerType::Notype));
    ASSERT_TRUE(Apply(file, Points(1, 2)));
    const LayerId layer = LyrFileLayer(*db_, file.value);
    EXPECT_EQ(LyrGetType(*db_, layer), static_cast<int>(LayerType::Dpoint));
    // Each row's point is its longitude and latitude, in millionths of a degree.
    const MapPoint expected[] = {{-104990250, 39739235}, {-71058884, 42360081}, {-80191788, 25761681}};
    for (std::int32_t row = 0; row < 3; ++row) {
        bool out = false;
        ASSERT_EQ(
            DbfGoto(TableHandle{static_cast<std::uint16_t>(DbFileSlotGet(*db_, file)->engine)}, row, out),
            row);
        const TablePoint at = RecReadTablePoint(*DbFileSlotGet(*db_, file));
        EXPECT_EQ(at.result, 1) << row;
        EXPECT_EQ(at.point, expected[row]) << row;
    }
}

/// With the layer-settings handlers of the running program and the shipped layer defaults.
class OpenTableDefaultsTest : public OpenTableTest
{
protected:
    void SetUp() override
    {
        OpenTableTest::SetUp();
        WksStart();
        WksInstallLayerSettings(*db_);
        ASSERT_EQ(LyrLoadAllSettings(*db_, std::string(TAVOR_SYSTEM_DIR) + "/DEFAULT.LAY"), 1);
    }
    void TearDown() override
    {
        DbCloseFiles(*db_);
        WksStop();
        OpenTableTest::TearDown();
    }
};

// The points of a table shown at its coordinates draw in the symbol of new point layers, not in
// the empty symbol of a plain table (a fallback marker, of no size in the Layers dialog).
TEST_F(OpenTableDefaultsTest, PointsOfATableTakeThePointLayersDefaultSymbol)
{
    SymbolAttr expected;
    ASSERT_GE(LyrGetSymbolAttr(*db_, kTemplatePoint, kStyleAll, expected), 0);
    ASSERT_GT(expected.size, 0);
    const FileHandle file = Cities();
    ASSERT_TRUE(file.Valid());
    ASSERT_TRUE(Apply(file, Points(1, 2)));
    SymbolAttr shown;
    ASSERT_GE(LyrGetSymbolAttr(*db_, LyrFileLayer(*db_, file.value), kStyleAll, shown), 0);
    EXPECT_EQ(shown, expected);
}

TEST_F(OpenTableTest, CoordinateColumnsTooNarrowForTheCommitAreRefusedFirst)
{
    const std::string path = Path("narrow.dbf");
    const FieldDescriptor columns[] = {
        {"NAME", 'C', 16, 0, 0}, {"LON", 'N', 9, 4, 0}, {"LAT", 'N', 9, 4, 0}, {"WLON", 'N', 12, 6, 0}};
    WaCreateTable(path, columns);
    const FileHandle file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(OtabValidate(*db_, file, Points(1, 2)), kOtabXNarrow);
    EXPECT_EQ(OtabValidate(*db_, file, Points(3, 2)), kOtabYNarrow);
    EXPECT_EQ(OtabProblemText(kOtabYNarrow), MsgText(kMsgOtabYNarrow));
    EXPECT_EQ(OtabProblemText(154), MsgText(kMsgOtabNoX));
    EXPECT_FALSE(OtabApply(*db_, file, Points(1, 2)));
}

TEST_F(OpenTableTest, SettingsThatCannotPlaceOrLinkTheTableAreRefused)
{
    const FileHandle file = Cities();
    ASSERT_TRUE(file.Valid());
    struct Case
    {
        OpenTableState state;
        int problem;
    };
    OpenTableState linkedWithoutKey;
    linkedWithoutKey.role = 1;
    linkedWithoutKey.linkLayer = 0;
    OpenTableState plainWithoutName;
    plainWithoutName.keyColumn = 0;
    OpenTableState plainWithoutKey;
    StrCopyN(plainWithoutKey.layerName, "Cities");
    // A key that the commit could not make its index on: a number, not characters.
    OpenTableState keyedOnName = Points(1, 2), keyedOnNumber = Points(1, 2);
    keyedOnName.keyColumn = 0;
    keyedOnNumber.keyColumn = 3;
    Case cases[] = {
        {Points(1, 2), 0},       {Points(-1, 2), 154},    {Points(1, -1), 153},
        {Points(1, 2, ""), 155}, {Points(1, 1), 158},     {Points(0, 2), 154},
        {Points(1, 0), 153},     {linkedWithoutKey, 150}, {plainWithoutName, 152},
        {plainWithoutKey, 150},  {keyedOnName, 0},        {keyedOnNumber, kOtabKeyNotText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OtabValidate(*db_, file, c.state), c.problem) << c.state.xColumn << " " << c.state.yColumn;
    EXPECT_FALSE(OtabApply(*db_, file, Points(1, 1)));
}

/// The dialog itself, over a frame, with every box kept.
class OpenTableDialogTest : public OpenTableTest
{
protected:
    void SetUp() override
    {
        OpenTableTest::SetUp();
        if (!WindowFrame())
            frame_ = WindowCreate({}, WindowClass{}, WindowPlacement{{0, 0, 900, 700}, false});
    }
    void TearDown() override
    {
        if (frame_)
            WindowDestroy(frame_);
        OpenTableTest::TearDown();
    }

    WindowHandle frame_;
};

TEST_F(OpenTableDialogTest, ATableSavedAsLinkedOpensPlainWithoutAMapLayer)
{
    const FileHandle file = Cities();
    ASSERT_TRUE(file.Valid());
    ASSERT_EQ(DbSetFileProp(*db_, file, FileAttribute::Subkind, std::int32_t{2}), 0); // as its settings say
    int role = -1;
    bool linkEnabled = true;
    QString prefix;
    TestWhenShown accept("OpenTable", [&](QWidget& dialog) {
        prefix = TestFindChild<QLabel>(dialog, "LayerPrefix")->text();
        role = TestFindChild<QComboBox>(dialog, "Role")->currentIndex();
        linkEnabled = TestFindChild<QComboBox>(dialog, "LinkLayer")->isEnabled();
        TestType(*TestFindChild<QLineEdit>(dialog, "LayerName"), "Cities");
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    TestMsgBoxScript noBoxes({});
    EXPECT_TRUE(OtabRunDialog(*db_, file)) << PendingText();
    EXPECT_EQ(prefix, "CITIES:"); // the typed name follows the file's part of the layer's name
    EXPECT_EQ(role, 0);
    EXPECT_FALSE(linkEnabled);
    EXPECT_EQ(DbFileSlotGet(*db_, file)->desc.subkind, FileSubkind::PlainTable);
}

TEST_F(OpenTableDialogTest, NarrowCoordinatesAreNamedAndTheDialogStaysOpen)
{
    const std::string path = Path("narrow.dbf");
    const FieldDescriptor columns[] = {{"NAME", 'C', 16, 0, 0}, {"LON", 'N', 9, 4, 0}, {"LAT", 'N', 9, 4, 0}};
    WaCreateTable(path, columns);
    const FileHandle file = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(file.Valid());
    bool stayed = false;
    TestWhenShown choose("OpenTable", [&](QWidget& dialog) {
        TestChoose(*TestFindChild<QComboBox>(dialog, "Role"), 2);
        TestChoose(*TestFindChild<QComboBox>(dialog, "XColumn"), 1);
        TestChoose(*TestFindChild<QComboBox>(dialog, "YColumn"), 2);
        TestType(*TestFindChild<QLineEdit>(dialog, "LayerName"), "Narrow");
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
        stayed = dialog.isVisible();
        TestClick(*TestFindChild<QPushButton>(dialog, "Cancel"));
    });
    TestMsgBoxScript boxes({{MsgText(kMsgOtabXNarrow), MsgBoxAnswer::Ok}});
    EXPECT_FALSE(OtabRunDialog(*db_, file));
    EXPECT_TRUE(stayed);
}

// A table whose Open Table dialog is cancelled closes as it was: no settings file appears beside
// it. Accepted, it stays open and the undo slot is emptied.
TEST_F(OpenTableDialogTest, ACancelledTableLeavesNothingBesideItAndAnOpenEndsTheUndo)
{
    const std::string path = Path("cities.dbf");
    Cities();
    DbCloseFiles(*db_);
    std::filesystem::remove(Path("cities.tat"));
    const auto before = TestSnapshot(dir_);
    {
        TestWhenShown cancel(
            "OpenTable", [](QWidget& dialog) { TestClick(*TestFindChild<QPushButton>(dialog, "Cancel")); });
        FdlgOpenRequest request;
        request.path = path;
        EXPECT_FALSE(FdlgOpenTable(*db_, request));
        EXPECT_FALSE(request.file.Valid());
    }
    EXPECT_EQ(TestSnapshot(dir_), before);
    UndoPush({UndoOp::Undo, {}, UndoKind::FieldEdit, 0, [](UndoEntry&) { return std::int16_t{0}; }});
    TestWhenShown accept("OpenTable", [](QWidget& dialog) {
        TestType(*TestFindChild<QLineEdit>(dialog, "LayerName"), "Cities");
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    FdlgOpenRequest request;
    request.path = path;
    ASSERT_TRUE(FdlgOpenTable(*db_, request)) << PendingText();
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
    DbCloseFile(*db_, request.file);
}

// Opened read-only, a table keeps its role: the choices that would write its indexes are grey.
TEST_F(OpenTableDialogTest, ATableOpenedReadOnlyKeepsItsRole)
{
    const FileHandle file = Cities();
    ASSERT_TRUE(file.Valid());
    bool roleEnabled = true, xEnabled = true;
    TestWhenShown look("OpenTable", [&](QWidget& dialog) {
        roleEnabled = TestFindChild<QComboBox>(dialog, "Role")->isEnabled();
        xEnabled = TestFindChild<QComboBox>(dialog, "XColumn")->isEnabled();
        TestClick(*TestFindChild<QPushButton>(dialog, "Cancel"));
    });
    EXPECT_FALSE(OtabRunDialog(*db_, file, false));
    EXPECT_FALSE(roleEnabled);
    EXPECT_FALSE(xEnabled);
}

} // namespace
