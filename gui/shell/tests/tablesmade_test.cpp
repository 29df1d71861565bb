// Tables made and opened through the dialogs of the running program, with the keyboard and the
// mouse alone: File > New Table with its columns defined, rows typed into the table window, the
// columns changed again and the file closed, after which GDAL reads what was typed; and a table of
// another program with longitude and latitude columns opened as points, drawn where its rows say
// and selected by a click.
#include "db/database.h"
#include "geometry/coordsys.h"
#include "graf/transform.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/lyrnew.h"
#include "platform/filedialog.h"
#include "qel/message.h"
#include "setup/layersdlg.h"
#include "windows/defcols.h"
#include "windows/tablewin.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <messages/windows.h>
#include <sstream>

// Qt names a macro "slots", which the engine headers above use as a member name.
#include "thematic.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

/// The Define Columns grid's columns.
constexpr int kNameCell = 0, kTypeCell = 1, kWidthCell = 2, kDecimalsCell = 3;
/// The Open Table dialog's roles, in their order: plain, linked, points.
constexpr int kRolePoints = 2;

/// The output of a command, its errors included.
std::string Output(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    std::string out;
    std::array<char, 512> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr)
        out += buffer.data();
    return out;
}

class TablesMade : public ThematicMap
{
protected:
    void TearDown() override
    {
        FileDlgSetResponder({});
        // The count of table windows outlives a run of the program in this process.
        for (const WindowHandle w : tables_)
            if (WindowExists(w))
                WindowDestroy(w);
        ThematicMap::TearDown();
    }

    QWidget& Frame() const { return *TestWindowWidget(page_)->window(); }

    /// Picks a menu item by its path; a dialog that the item opens runs before this returns.
    void Pick(const QStringList& path)
    {
        QWidget& frame = Frame();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        ASSERT_TRUE(TestPickMenu(frame, path)) << path.join(" > ").toStdString();
        Settle();
    }

    /// Fills a row of the Define Columns grid: the name, then the type, width and decimals where
    /// given.
    static void DefineColumn(QAbstractItemView& grid, int row, const char* name, const char* type,
                             const char* width, const char* decimals = nullptr)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(TestEditCell(grid, row, kNameCell, QString::fromLatin1(name)));
        if (type != nullptr) {
            ASSERT_TRUE(TestChooseInCell(grid, row, kTypeCell, QString::fromLatin1(type)));
        }
        if (width != nullptr) {
            ASSERT_TRUE(TestEditCell(grid, row, kWidthCell, QString::fromLatin1(width)));
        }
        if (decimals != nullptr) {
            ASSERT_TRUE(TestEditCell(grid, row, kDecimalsCell, QString::fromLatin1(decimals)));
        }
        QCoreApplication::processEvents(); // a name typed in the last row brings a new empty row
    }

    /// The layer of an open file; none when the file is not open.
    static LayerId LayerOf(const std::string& path)
    {
        const FileHandle file = DbFindOpenFile(*AppDatabase(), path, kFindWholePath);
        return file.Valid() ? LyrFileLayer(*AppDatabase(), file.value) : LayerId{};
    }

    /// The table window of a layer that the tests opened, and its grid.
    QTableView* TableView(LayerId layer)
    {
        for (QMdiSubWindow* child : Frame().findChildren<QMdiSubWindow*>())
            for (QTableView* view : child->findChildren<QTableView*>())
                for (QWidget* w = view; w != nullptr; w = w->parentWidget())
                    if (w->objectName().startsWith("window")) {
                        const WindowHandle handle{w->objectName().mid(6).toUInt()};
                        if (TwLayer(handle) == layer) {
                            if (std::find(tables_.begin(), tables_.end(), handle) == tables_.end())
                                tables_.push_back(handle);
                            return view;
                        }
                    }
        return nullptr;
    }
    static int ColumnOf(const QTableView& view, const QString& name)
    {
        const int column = TestFindColumn(view, name);
        EXPECT_GE(column, 0) << name.toStdString();
        return column;
    }

    /// The widget point of a place on the map.
    QPoint PointOf(double lon, double lat) const
    {
        MapPoint map{};
        CrdGeoToMap(MapProjection(),
                    {static_cast<std::int32_t>(std::lround(lon * 1e6)),
                     static_cast<std::int32_t>(std::lround(lat * 1e6))},
                    map);
        std::array<std::int32_t, 2> cells{map.x, map.y};
        SGrafCvtPoints(cells, kElemMap, kCvtWorldToDevice);
        return TestWidgetPoint(*TestWindowWidget(page_), cells[0], cells[1]);
    }

    std::vector<WindowHandle> tables_;
};

/// Whether an image has a pixel that is not white in the box of 9 pixels about a point.
bool DrawnAbout(const QImage& image, QPoint at)
{
    for (int y = at.y() - 4; y <= at.y() + 4; ++y)
        for (int x = at.x() - 4; x <= at.x() + 4; ++x)
            if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

} // namespace

TEST_F(TablesMade, TheFileMenusShortcutsReachTheirCommandsWithThePageInFront)
{
    // Ctrl+W is File > Close: the child windows' own close keys must not take it from the menu.
    TestWhenShown close(QStringLiteral("CloseFiles"), [](QWidget& dialog) { Click(dialog, "Cancel"); });
    QWidget& frame = Frame();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(TestWindowWidget(page_), Qt::Key_W, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(close.Fired());
}

TEST_F(TablesMade, DefineColumnsOffersOnlyLayersWithATable)
{
    // A geographic file alone has no columns to define: the command says so and shows no dialog.
    // (The menu item and the button are disabled then, the button's tip saying why; the command is
    // run directly, as a script or a later state of the menus may run it.)
    const std::filesystem::path maps = home_.File("maps");
    std::filesystem::create_directories(maps);
    for (const char* extension : {".zgx", ".zgr", ".zgi", ".zgl", ".dbf", ".ndx", ".tat"})
        std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_states") + extension,
                                   maps / (std::string("us_states") + extension));
    FdlgOpenRequest map;
    map.path = (maps / "us_states.zgx").string();
    ASSERT_TRUE(FdlgOpenByKind(map)) << map.path;
    Settle();
    TestWhenShown noPrompt(QStringLiteral("SelectLayer"), [](QWidget& dialog) { Click(dialog, "Cancel"); });
    {
        TestMsgBoxScript none({{MsgText(kMsgTableNoLayer), MsgBoxAnswer::Ok}});
        EXPECT_EQ(DcolCmdDefineColumns(), 0);
    }
    EXPECT_FALSE(noPrompt.Fired());

    // Its table opened linked to it, the layer is offered.
    FdlgOpenRequest table;
    table.path = (maps / "us_states.dbf").string();
    TestWhenShown asked(QStringLiteral("OpenTable"), [](QWidget& w) { Click(w, "OK"); });
    ASSERT_TRUE(FdlgOpenByKind(table)) << table.path;
    Settle();
    int offered = -1;
    TestWhenShown prompt(QStringLiteral("SelectLayer"), [&offered](QWidget& dialog) {
        if (auto* list = dialog.findChild<QListWidget*>())
            offered = list->count();
        Click(dialog, "Cancel");
    });
    {
        TestMsgBoxScript noBoxes({});
        Pick({"Table", "Define Columns..."});
    }
    ASSERT_TRUE(prompt.Fired());
    EXPECT_EQ(offered, 1);
}

TEST_F(TablesMade, ATableMadeInTheDialogsFilledInItsWindowAndRestructuredIsReadByGdal)
{
    const std::string folder = home_.File("maps");
    std::filesystem::create_directories(folder);

    // File > New Table: the folder, the name and a description, then the columns.
    TestWhenShown newTable(QStringLiteral("NewTable"), [&](QWidget& dialog) {
        TestType(*TestFindChild<QLineEdit>(dialog, "Directory"), QString::fromStdString(folder));
        TestType(*TestFindChild<QLineEdit>(dialog, "FileName"), QStringLiteral("made here"));
        TestType(*TestFindChild<QLineEdit>(dialog, "Description"), QStringLiteral("Typed in"));
        Click(dialog, "OK");
    });
    TestWhenShown columns(QStringLiteral("DefineColumns"), [&](QWidget& dialog) {
        QAbstractItemView* grid = dialog.findChild<QTableView*>();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->model()->rowCount(), 2); // ID and the row for a new column
        DefineColumn(*grid, 1, "NAME", nullptr, "20");
        DefineColumn(*grid, 2, "VALUE", "Numeric", "8", "2");
        DefineColumn(*grid, 3, "NOTE", nullptr, "12");
        EXPECT_EQ(grid->model()->rowCount(), 5);
        Click(dialog, "OK");
    });
    Pick({"File", "New Table..."});
    ASSERT_TRUE(newTable.Fired());
    ASSERT_TRUE(columns.Fired());
    const std::string path = folder + "/made here.dbf";
    ASSERT_TRUE(std::filesystem::exists(path));
    MapDatabase& db = *AppDatabase();
    const LayerId layer = LayerOf(path);
    ASSERT_TRUE(layer.Valid());

    // Window > Open Table, the new table chosen in the prompt.
    TestWhenShown prompt(QStringLiteral("SelectLayer"), [](QWidget& dialog) {
        auto* layers = TestFindChild<QListWidget>(dialog, "Layers");
        ASSERT_NE(layers, nullptr);
        const int row = TestFindRow(*layers, QStringLiteral("MADE HERE"));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(TestClickCell(*layers, row));
        Click(dialog, "OK");
    });
    Pick({"Window", "Open Table..."});
    ASSERT_TRUE(prompt.Fired());
    QTableView* view = TableView(layer);
    ASSERT_NE(view, nullptr);

    // Table > New Record Row: the cursor stands in the new row's first column, and typing goes
    // there at once. The rest is typed cell by cell.
    Pick({"Table", "New Record Row"});
    ASSERT_EQ(QApplication::focusWidget(), view);
    QTest::keyClick(view, 'A');
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("1"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    const char* rows[][3] = {{"A1",
                              "Do\xF1"
                              "a Ana",
                              "12.5"},
                             {"A2", "Denver", "7.25"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = row == 0 ? 1 : 0; column < 3; ++column) {
            const char* name = std::array{"ID", "NAME", "VALUE"}[static_cast<std::size_t>(column)];
            ASSERT_TRUE(
                TestEditCell(*view, row, ColumnOf(*view, name), QString::fromLatin1(rows[row][column])))
                << row << " " << name;
            Settle();
        }
    }
    EXPECT_EQ(TwRecordCount(tables_.front()), 2);
    EXPECT_EQ(view->model()->index(0, ColumnOf(*view, "NAME")).data().toString().trimmed(),
              QString::fromUtf8("Doña Ana"));

    // Table > Define Columns: NAME widened, NOTE dropped, POP added; the rewrite confirmed.
    TestWhenShown restructure(QStringLiteral("DefineColumns"), [&](QWidget& dialog) {
        QAbstractItemView* grid = dialog.findChild<QTableView*>();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->model()->rowCount(), 5); // ID, NAME, VALUE, NOTE and the new row
        ASSERT_TRUE(TestEditCell(*grid, 1, kWidthCell, QStringLiteral("30")));
        ASSERT_TRUE(TestClickCell(*grid, 3, kNameCell));
        Click(dialog, "Delete");
        DefineColumn(*grid, 3, "POP", "Numeric", nullptr);
        Click(dialog, "OK");
    });
    {
        TestMsgBoxScript rewrite({{MsgText(kMsgDcolRebuildAsk), MsgBoxAnswer::Ok}});
        Pick({"Table", "Define Columns..."});
    }
    ASSERT_TRUE(restructure.Fired());

    // File > Close, the table chosen.
    TestWhenShown close(QStringLiteral("CloseFiles"), [](QWidget& dialog) {
        auto* files = TestFindChild<QListWidget>(dialog, "Files");
        ASSERT_NE(files, nullptr);
        const int row = TestFindRow(*files, QStringLiteral("made here"));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(TestClickCell(*files, row));
        Click(dialog, "OK");
    });
    Pick({"File", "Close..."});
    ASSERT_TRUE(close.Fired());
    EXPECT_FALSE(DbFindOpenFile(db, path, kFindWholePath).Valid());

    const std::string info = Output("ogrinfo -ro -al '" + path + "'");
    for (const char* expected :
         {"Feature Count: 2", "ID: String (16.0)", "NAME: String (30.0)", "VALUE: Real (8.2)",
          "POP: Integer64 (10.0)", "ID (String) = A1",
          "NAME (String) = Do\361a Ana", // n with tilde in Windows-1252
          "VALUE (Real) = 12.50", "ID (String) = A2", "NAME (String) = Denver", "VALUE (Real) = 7.25"})
        EXPECT_NE(info.find(expected), std::string::npos) << expected << "\n" << info;
    EXPECT_EQ(info.find("NOTE"), std::string::npos) << info;
}

TEST_F(TablesMade, ATableWithLongitudeAndLatitudeOpensAsPointsDrawnWhereTheySayAndAClickSelectsARow)
{
    // GDAL writes the table from the sample's text file of cities: a table of another program.
    const std::string folder = home_.File("maps");
    std::filesystem::create_directories(folder);
    const std::string table = folder + "/places.dbf";
    const std::string made = Output("ogr2ogr -f 'ESRI Shapefile' '" + table +
                                    "' '" TAVOR_SOURCE_DIR "/samples/us_cities.csv' -oo AUTODETECT_TYPE=YES");
    ASSERT_TRUE(std::filesystem::exists(table)) << made;

    // File > Open by Ctrl+O, the table given to the file prompt, then the Open Table dialog.
    FileDlgSetResponder([&](FileDialog& dialog) {
        FileDlgSetFileName(dialog, table);
        FileDlgPressOk(dialog);
    });
    TestWhenShown open(QStringLiteral("OpenTable"), [](QWidget& dialog) {
        auto* x = TestFindChild<QComboBox>(dialog, "XColumn");
        auto* y = TestFindChild<QComboBox>(dialog, "YColumn");
        ASSERT_TRUE(x && y);
        EXPECT_FALSE(x->isEnabled()); // a plain table has no coordinate columns
        TestChoose(*TestFindChild<QComboBox>(dialog, "Role"), kRolePoints);
        EXPECT_TRUE(x->isEnabled());
        EXPECT_GE(x->findText("LON"), 0);
        TestChoose(*x, x->findText("LON"));
        TestChoose(*y, y->findText("LAT"));
        TestType(*TestFindChild<QLineEdit>(dialog, "CoordSys"), QStringLiteral("LL"));
        TestType(*TestFindChild<QLineEdit>(dialog, "LayerName"), QStringLiteral("Places"));
        Click(dialog, "OK");
    });
    TestMsgBoxScript noBoxes({});
    QWidget& frame = Frame();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    Settle();
    ASSERT_TRUE(open.Fired());
    MapDatabase& db = *AppDatabase();
    const LayerId places = LayerOf(table);
    ASSERT_TRUE(places.Valid());
    EXPECT_EQ(LyrGetType(db, places), static_cast<int>(LayerType::Dpoint));

    // Denver is drawn at its place; the middle of the Gulf of Mexico, more than a degree from
    // every city of the file, stays white.
    struct Place
    {
        double lon, lat;
    };
    const Place denver{-104.985962, 39.741134}, gulf{-90.0, 26.5};
    std::ifstream csv(TAVOR_SOURCE_DIR "/samples/us_cities.csv");
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line)) {
        std::vector<std::string> cells;
        std::stringstream split(line);
        for (std::string cell; std::getline(split, cell, ',');)
            cells.push_back(cell);
        ASSERT_GE(cells.size(), 6U) << line;
        const double lat = std::stod(cells[cells.size() - 2]), lon = std::stod(cells.back()); // the last two
        ASSERT_GT(std::hypot(lon - gulf.lon, lat - gulf.lat), 1.0) << line;
    }
    const QImage page = Picture();
    EXPECT_TRUE(DrawnAbout(page, PointOf(denver.lon, denver.lat)));
    EXPECT_FALSE(DrawnAbout(page, PointOf(gulf.lon, gulf.lat)));

    // A click on Denver selects its row, and only that one, in the table window.
    const WindowHandle window = TwOpenTableWindow(places, true);
    ASSERT_TRUE(window);
    tables_.push_back(window);
    Settle();
    QTest::mouseClick(TestWindowWidget(page_), Qt::LeftButton, Qt::NoModifier,
                      PointOf(denver.lon, denver.lat));
    Settle();
    QTableView* view = TableView(places);
    ASSERT_NE(view, nullptr);
    const int name = ColumnOf(*view, "NAME");
    std::vector<QString> checked;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            checked.push_back(view->model()->index(row, name).data().toString().trimmed());
    EXPECT_EQ(checked, std::vector<QString>{QStringLiteral("Denver")});

    // The table's points are no sub-layer of a geographic file: Remove Layer is grey and says why.
    Drive(
        "Layers", [] { ThmShowLayersDialog(); },
        [](QWidget& layers) {
            auto* remove = TestFindChild<QPushButton>(layers, QStringLiteral("RemoveLayer"));
            ASSERT_NE(remove, nullptr);
            EXPECT_FALSE(remove->isEnabled());
            EXPECT_EQ(remove->toolTip().toStdString(), MsgText(kMsgSubLayerNotGeo));
            Click(layers, "Close");
        });
}
