// Selecting on the running program with the mouse and the keyboard: a click on the map, with Shift
// or Ctrl held, and Ctrl+Z for undo and redo, must keep the highlight on the page, the table
// window's check column, the info window and the statistics window in step.
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/indexes.h"
#include "db/seek.h"
#include "db/values.h"
#include "db/walk.h"
#include "display/image.h"
#include "geometry/coordsys.h"
#include "graf/transform.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/grid.h"
#include "shell/frame.h"
#include "shell/menustate.h"
#include "shell/menutrack.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "tools/layerpick.h"
#include "windows/fileopen.h"
#include "windows/infowin.h"
#include "windows/statwin.h"
#include "windows/tablewin.h"

#include <algorithm>
#include <filesystem>
#include <resources/commands.h>
#include <set>

// Qt names a macro "slots", which the engine headers above use as a member name.
#include "fixture.h"
#include "testsupport/boxes.h"
#include "testsupport/ui.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

namespace {

struct City
{
    const char* name;
    double lon, lat;
    double pop;
};
constexpr City kDenver{"Denver", -104.985962, 39.741134, 2313000};
constexpr City kChicago{"Chicago", -87.752001, 41.831937, 8990000};

class PickWindows : public RunningProgram
{
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        const std::filesystem::path maps = home_.File("maps");
        std::filesystem::create_directories(maps);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TAVOR_SYSTEM_DIR) + "/samples"))
            if (entry.path().stem() == "us_cities")
                std::filesystem::copy_file(entry.path(), maps / entry.path().filename());
        FdlgOpenRequest request;
        request.path = (maps / "us_cities.zgx").string();
        ASSERT_TRUE(FdlgOpenByKind(request));
        page_ = AppPageWindow();
        db_ = DbCurrentDatabase();
        ASSERT_NE(db_, nullptr);
        cities_ = LpickChoice().first;
        ASSERT_TRUE(cities_.Valid());
        // The table window and the statistics over the cities' linked table.
        // The cities' table, opened linked to them by its ID column, in a table window.
        TestWhenShown answer(QStringLiteral("OpenTable"), [](QWidget& dialog) {
            auto* role = TestFindChild<QComboBox>(dialog, "Role");
            auto* key = TestFindChild<QComboBox>(dialog, "KeyColumn");
            auto* link = TestFindChild<QComboBox>(dialog, "LinkLayer");
            auto* ok = TestFindChild<QWidget>(dialog, "OK");
            ASSERT_TRUE(role && key && link && ok);
            TestChoose(*role, 1);
            ASSERT_GE(key->findText("ID"), 0);
            TestChoose(*key, key->findText("ID"));
            TestChoose(*link, 0);
            TestClick(*ok);
        });
        FdlgOpenRequest table;
        table.path = (maps / "us_cities.dbf").string();
        ASSERT_TRUE(FdlgOpenByKind(table));
        ASSERT_TRUE(answer.Fired());
        file_ = table.file;
        const LayerId rows = LyrFileLayer(*db_, table.file.value);
        ASSERT_TRUE(rows.Valid());
        ASSERT_EQ(LyrGetLinked(*db_, rows), cities_);
        rows_ = rows;
        table_ = TwOpenTableWindow(rows, true);
        ASSERT_TRUE(table_);
        stats_ = SwOpenStatWindow(rows, true);
        ASSERT_TRUE(stats_);
        info_ = CmdInfoWindow();
        ASSERT_TRUE(info_);
        if (!WindowIsVisible(info_))
            EventSend(WindowFrame(), FrameworkEvent::MenuCommand,
                      static_cast<std::intptr_t>(CommandId::WindowInfo));
        Settle();
        WindowUpdateNow(page_);
        Settle();
        canvas_ = TestWindowWidget(page_);
        ASSERT_NE(canvas_, nullptr);
        canvas_->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(canvas_->window()));
    }

    void TearDown() override
    {
        // The count of table and statistics windows outlives a run of the program in this process.
        for (const WindowHandle w : {stats_, table_})
            if (w && WindowExists(w))
                WindowDestroy(w);
        RunningProgram::TearDown();
    }

    /// The widget point of a place on the map.
    QPoint PointOf(double lon, double lat) const
    {
        MapPoint map{};
        CrdGeoToMap(MapProjection(),
                    {static_cast<std::int32_t>(lon * 1e6), static_cast<std::int32_t>(lat * 1e6)}, map);
        std::array<std::int32_t, 2> cells{map.x, map.y};
        SGrafCvtPoints(cells, kElemMap, kCvtWorldToDevice);
        return TestWidgetPoint(*canvas_, cells[0], cells[1]);
    }
    void ClickAt(const City& city, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseClick(canvas_, Qt::LeftButton, keys, PointOf(city.lon, city.lat));
        Settle();
        WindowUpdateNow(page_);
        Settle();
    }
    /// Ctrl+Z on the frame: Undo, or Redo after an undo.
    void UndoKey()
    {
        QWidget* frame = canvas_->window();
        QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        WindowUpdateNow(page_);
        Settle();
    }

    /// The names of the rows the table window's view shows checked.
    std::set<std::string> CheckedRows() const
    {
        QWidget* window = TestWindowWidget(table_);
        auto* view = window != nullptr ? window->findChild<QTableView*>() : nullptr;
        EXPECT_NE(view, nullptr);
        if (view == nullptr)
            return {};
        const QAbstractItemModel& model = *view->model();
        const int nameColumn = TestFindColumn(*view, "NAME");
        EXPECT_GE(nameColumn, 0);
        std::set<std::string> names;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                names.insert(model.index(row, nameColumn).data().toString().trimmed().toStdString());
        return names;
    }
    /// The NAME the info window shows; empty for none.
    std::string InfoName() const
    {
        const std::string text = IwRecordText(info_);
        const std::size_t at = text.find("\nNAME\t");
        if (at == std::string::npos)
            return {};
        const std::size_t end = text.find('\r', at);
        return text.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
    }
    /// The statistics window's count and sum of POP.
    std::pair<std::int32_t, double> Population() const
    {
        const StatWindowState* state = SwState(stats_);
        EXPECT_NE(state, nullptr);
        for (const StatAccumulator& a : state->accumulators)
            if (a.name == "POP")
                return {a.count, a.sum};
        ADD_FAILURE() << "no POP row";
        return {};
    }
    /// The page's pixels in a box of 9 pixels about a city.
    std::vector<std::uint32_t> PixelsAbout(const City& city) const
    {
        const std::vector<std::uint32_t> all = WindowImagePixels(page_);
        const DeviceRect client = WindowClientRect(page_);
        const int width = client.xmax - client.xmin;
        const QPoint p = PointOf(city.lon, city.lat);
        std::vector<std::uint32_t> box;
        for (int y = p.y() - 4; y <= p.y() + 4; ++y)
            for (int x = p.x() - 4; x <= p.x() + 4; ++x)
                box.push_back(all.at(static_cast<std::size_t>(y * width + x)));
        return box;
    }
    /// All four windows show exactly these cities selected, the last of them in the info window.
    void ExpectSelected(const std::vector<City>& cities, const char* infoName, const char* step)
    {
        SCOPED_TRACE(step);
        std::set<std::string> names;
        double sum = 0;
        for (const City& c : cities) {
            names.insert(c.name);
            sum += c.pop;
        }
        EXPECT_EQ(CheckedRows(), names);
        EXPECT_EQ(Population(),
                  (std::pair<std::int32_t, double>{static_cast<std::int32_t>(cities.size()), sum}));
        EXPECT_EQ(InfoName(), infoName);
        for (const City& c : {kDenver, kChicago}) {
            const bool on = std::any_of(cities.begin(), cities.end(),
                                        [&](const City& s) { return std::string(s.name) == c.name; });
            EXPECT_EQ(PixelsAbout(c) != plain_.at(c.name), on) << c.name << " highlighted";
        }
    }

    /// The table window's view, its model, and the view column of a field.
    QTableView* View() const
    {
        QWidget* window = TestWindowWidget(table_);
        auto* view = window != nullptr ? window->findChild<QTableView*>() : nullptr;
        EXPECT_NE(view, nullptr);
        return view;
    }
    static int ColumnOf(const QTableView& view, const QString& name)
    {
        const int column = TestFindColumn(view, name);
        EXPECT_GE(column, 0) << name.toStdString();
        return column;
    }
    static int RowOf(const QTableView& view, const QString& name)
    {
        const int column = ColumnOf(view, "NAME");
        for (int row = 0; row < view.model()->rowCount(); ++row)
            if (view.model()->index(row, column).data().toString().trimmed() == name)
                return row;
        return -1;
    }
    static QString Shown(const QTableView& view, int row, const QString& column)
    {
        return view.model()->index(row, ColumnOf(view, column)).data().toString().trimmed();
    }
    /// Clicks a cell of the view, scrolled into sight.
    static void ClickCell(QTableView& view, int row, int column)
    {
        const QModelIndex index = view.model()->index(row, column);
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(index).center());
        Settle();
    }
    /// The bytes of a text field of a record, blanks at the end cut.
    std::string Stored(FeatureHandle record, const char* field) const
    {
        std::array<std::uint8_t, 256> text{};
        if (DbGetValue(*db_, record, DbFindField(*db_, rows_, field), text,
                       static_cast<std::int32_t>(ValueType::Text)) != 0)
            return "?";
        std::string s(reinterpret_cast<const char*>(text.data()));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }

    MapDatabase* db_ = nullptr;
    FileHandle file_;
    LayerId rows_;
    LayerId cities_;
    WindowHandle table_, stats_, info_;
    QWidget* canvas_ = nullptr;
    std::map<std::string, std::vector<std::uint32_t>> plain_;
};

} // namespace

TEST_F(PickWindows, AClickOnDenverAndTheSelectionKeysKeepTheFourWindowsInStep)
{
    plain_["Denver"] = PixelsAbout(kDenver);
    plain_["Chicago"] = PixelsAbout(kChicago);
    ExpectSelected({}, "", "at the start");

    ClickAt(kDenver);
    ExpectSelected({kDenver}, "Denver", "a click on Denver");
    ClickAt(kChicago, Qt::ShiftModifier);
    ExpectSelected({kDenver, kChicago}, "Chicago", "Shift adds Chicago");
    ClickAt(kDenver, Qt::ControlModifier);
    ExpectSelected({kChicago}, "Chicago", "Ctrl toggles Denver off");
    UndoKey();
    ExpectSelected({kDenver, kChicago}, "Chicago", "undo");
    UndoKey();
    ExpectSelected({kChicago}, "Chicago", "redo");
    ClickAt(kDenver, Qt::ControlModifier);
    ExpectSelected({kDenver, kChicago}, "Denver", "Ctrl toggles Denver on");

    // A click on empty ground (the Pacific) clears the selection, with no message.
    TestBoxCatcher boxes;
    ClickAt({"sea", -135.0, 35.0, 0});
    EXPECT_EQ(ErrCode(), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(CheckedRows().empty());
    EXPECT_EQ(Population().first, 0);
}

TEST_F(PickWindows, ACellTypedInTheTableAndAPasteIntoTheSortColumnAreUndoneByCtrlZ)
{
    QTableView* view = View();
    ASSERT_NE(view, nullptr);
    QWidget* frame = canvas_->window();

    // "Doña Ana" typed over Denver's name is stored in the table's own code page and shown as typed.
    const int denver = RowOf(*view, "Denver");
    ASSERT_GE(denver, 0);
    const FeatureHandle record = TwRecordAt(table_, denver);
    ClickCell(*view, denver, ColumnOf(*view, "NAME"));
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Do"));
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_Ntilde, QString::fromUtf8("ñ"), Qt::NoModifier);
    QTest::keyClicks(editor, QStringLiteral("a Ana"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Stored(record, "NAME"), "Do\xF1"
                                      "a Ana");
    EXPECT_EQ(Shown(*view, denver, "NAME"), QString::fromUtf8("Doña Ana"));
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Stored(record, "NAME"), "Denver");
    EXPECT_EQ(Shown(*view, denver, "NAME"), "Denver");

    // An order on POP, made in the Sort Orders dialog of the Table menu, orders the linked table.
    TestWhenShown sortOrders(QStringLiteral("SortOrders"), [](QWidget& dialog) {
        auto* expression = TestFindChild<QLineEdit>(dialog, "Expression");
        auto* add = TestFindChild<QWidget>(dialog, "Add");
        auto* ok = TestFindChild<QWidget>(dialog, "OK");
        ASSERT_TRUE(expression && add && ok);
        TestType(*expression, QStringLiteral("POP"));
        TestClick(*add);
        TestClick(*ok);
    });
    EventSend(WindowFrame(), FrameworkEvent::MenuCommand,
              static_cast<std::intptr_t>(CommandId::TableSortOrders));
    Settle();
    ASSERT_TRUE(sortOrders.Fired());
    frame->activateWindow(); // as the window manager does once the dialog is gone
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const FeatureHandle first = TwRecordAt(table_, 0), second = TwRecordAt(table_, 1);
    ASSERT_TRUE(first.Valid() && second.Valid());
    const std::string firstName = Stored(first, "NAME"), secondName = Stored(second, "NAME");
    const QString firstPop = Shown(*view, 0, "POP"), secondPop = Shown(*view, 1, "POP");
    EXPECT_LE(firstPop.toDouble(), secondPop.toDouble());
    EXPECT_LE(secondPop.toDouble(), Shown(*view, 2, "POP").toDouble());
    ASSERT_GT(secondPop.toDouble(), 500); // both pasted values sort first

    // The two smallest cities take 500 and 50 by Ctrl+V, which puts them in the other order;
    // Ctrl+Z gives the same two records their values back.
    ClickCell(*view, 0, ColumnOf(*view, "POP"));
    QGuiApplication::clipboard()->setText(QStringLiteral("500\n50\n"));
    TestBoxCatcher pasteBoxes;
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(pasteBoxes.boxes.empty());
    const int rows = view->model()->rowCount();
    const int firstRow = RowOf(*view, QString::fromStdString(firstName));
    const int secondRow = RowOf(*view, QString::fromStdString(secondName));
    ASSERT_GE(firstRow, 0);
    ASSERT_GE(secondRow, 0);
    EXPECT_EQ(Shown(*view, firstRow, "POP"), "500");
    EXPECT_EQ(Shown(*view, secondRow, "POP"), "50");
    EXPECT_EQ(secondRow, 0); // 50 sorts first, then 500
    EXPECT_EQ(firstRow, 1);
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(TwRecordAt(table_, 0), first);
    EXPECT_EQ(TwRecordAt(table_, 1), second);
    EXPECT_EQ(Shown(*view, 0, "POP"), firstPop);
    EXPECT_EQ(Shown(*view, 1, "POP"), secondPop);
    EXPECT_EQ(view->model()->rowCount(), rows);
}

TEST_F(PickWindows, ACheckClickedInTheTableSelectsTheCityOnTheMapToo)
{
    plain_["Denver"] = PixelsAbout(kDenver);
    plain_["Chicago"] = PixelsAbout(kChicago);
    QTableView* view = View();
    ASSERT_NE(view, nullptr);
    const int chicago = RowOf(*view, "Chicago");
    ASSERT_GE(chicago, 0);
    ClickCell(*view, chicago, 0);
    WindowUpdateNow(page_);
    Settle();
    ExpectSelected({kChicago}, "Chicago", "Chicago's check clicked");
}

TEST_F(PickWindows, EditClearDeletesTheClickedCityAndCtrlZBringsItBackSelected)
{
    plain_["Denver"] = PixelsAbout(kDenver);
    plain_["Chicago"] = PixelsAbout(kChicago);
    QTableView* view = View();
    ASSERT_NE(view, nullptr);
    const int rows = view->model()->rowCount();
    ClickAt(kDenver);
    ExpectSelected({kDenver}, "Denver", "a click on Denver");

    ASSERT_TRUE(TestPickMenu(*canvas_->window(), {"Edit", "Clear"}));
    Settle();
    WindowUpdateNow(page_);
    Settle();
    EXPECT_EQ(RowOf(*view, "Denver"), -1);
    EXPECT_EQ(view->model()->rowCount(), rows - 1);
    EXPECT_TRUE(CheckedRows().empty());
    EXPECT_EQ(Population().first, 0);
    // Denver's symbol and highlight are gone from the screen, as a full redraw shows it.
    const std::vector<std::uint32_t> shown = PixelsAbout(kDenver);
    EXPECT_NE(shown, plain_["Denver"]);
    MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    WindowUpdateNow(page_);
    Settle();
    EXPECT_EQ(PixelsAbout(kDenver), shown);
    EXPECT_EQ(PixelsAbout(kChicago), plain_["Chicago"]);

    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::FeatureDelete);
    UndoKey();
    EXPECT_EQ(view->model()->rowCount(), rows);
    ExpectSelected({kDenver}, "Denver", "the delete undone");
}
