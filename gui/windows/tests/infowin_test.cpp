// The info window over copies of the county and state tables: it follows selected records, copies
// the record as name-TAB-value lines, shows areas and lengths in the preferences' units, and edits
// undoably.
#include "adl/workarea.h"
#include "db/files.h"
#include "db/recedit.h"
#include "db/walk.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "platform/event.h"
#include "platform/grid.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/message.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "sys/units.h"
#include "testsupport/command.h"
#include "testsupport/mapdb.h"
#include "testsupport/ui.h"
#include "windows/infowin.h"
#include "windows/tablewin.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <messages/windows.h>

namespace {

class InfoWindowTest : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        UndoReset();
        frame_ = WindowCreate({}, WindowClass{}, WindowPlacement{{0, 0, 900, 700}, false});
        counties_ = Open("us_counties", "counties");
        states_ = Open("us_states", "states");
        window_ = IwOpenInfoWindow();
        ASSERT_TRUE(window_);
        state_ = IwState(window_);
    }

    void TearDown() override
    {
        WindowDestroy(window_);
        WindowDestroy(frame_);
        UndoReset();
        MapDbTest::TearDown();
    }

    FileHandle Open(const std::string& sample, const std::string& as)
    {
        const FileHandle file = DbOpenFile(*db_, CopySample(sample, {".dbf"}, as, ".dbf"), 1);
        EXPECT_TRUE(file.Valid());
        return file;
    }

    /// Selects the nth record of a file's layer and tells the windows.
    FeatureHandle Select(FileHandle file, int n, bool on = true)
    {
        const FeatureHandle record = RecordOf(file, n);
        FlgChangeRecord(*db_, record, SelectionFlag, on ? SelectionFlag : 0);
        EventSend(window_, EvtCode(AppEvent::FeatureSelected), record.value, on ? 1 : 0);
        return record;
    }

    FeatureHandle RecordOf(FileHandle file, int n) const
    {
        // Records of a layer are numbered from its first; the layer's handle prefix comes first.
        const FeatureHandle first =
            DbSeekRecord(*db_, LyrFileLayer(*db_, file.value), {}, 0, 0, IndexId{0}, {});
        return n == 0 ? first
                      : DbSeekRecord(*db_, LyrFileLayer(*db_, file.value), first, n, 1, IndexId{0}, {});
    }

    WindowHandle frame_, window_;
    FileHandle counties_, states_;
    InfoWindowState* state_ = nullptr;
};

TEST_F(InfoWindowTest, FollowsTheSelectionAndCopiesTheRecord)
{
    EXPECT_EQ(IwRecordText(window_), "");
    const FeatureHandle autauga = Select(counties_, 0);
    EXPECT_EQ(state_->record, autauga);
    EXPECT_EQ(IwRecordText(window_), "FIPS\t01001\r\nNAME\tAutauga\r\nSTATE\tAlabama\r\nUNEMP\t9.7");
    const std::uint32_t grid = state_->grid;
    Select(counties_, 1); // the same layer: the grid stays
    EXPECT_EQ(state_->grid, grid);
    Select(counties_, 1, false); // a record deselected: the window stays
    EXPECT_EQ(state_->record, RecordOf(counties_, 1));
    Select(states_, 0); // another layer: a grid of its own
    EXPECT_NE(state_->grid, grid);
    EXPECT_EQ(state_->fields.size(), 2u);
    EventSend(window_, EvtCode(AppEvent::RecordDeleted), state_->record.value);
    EXPECT_FALSE(state_->record.Valid());
}

TEST_F(InfoWindowTest, AreasAndLengthsOfALatitudeLongitudeFileShowInThePreferencesUnits)
{
    // The counties' own geographic file, in latitude / longitude, and SpatiaLite's geodesic
    // measures of Autauga county in its source shapefile.
    const FileHandle map =
        DbOpenFile(*db_, CopySample("us_counties", {".zgx", ".zgr", ".zgi", ".NDB"}, "countymap", ".zgx"), 1);
    ASSERT_TRUE(map.Valid());
    const TestCommandRun judge = TestRunCommand(
        "ogrinfo -ro -q -dialect SQLite -sql \"SELECT ST_Area(geometry, 1) / 1e6 AS area, "
        "ST_Perimeter(geometry, 1) / 1e3 AS perim FROM us_counties WHERE FIPS = '01001'\" '" TAVOR_SOURCE_DIR
        "/samples/us_counties.shp'",
        false);
    ASSERT_EQ(judge.status, 0) << judge.output;
    const auto judged = [&](const std::string& name) {
        const std::size_t at = judge.output.find(name + " (Real) = ");
        return at == std::string::npos ? 0.0 : std::stod(judge.output.substr(at + name.size() + 10));
    };
    UnitSetUnit(6, 1e6, "km2", "%.3f");
    UnitSetUnit(1, 1000, "km", "%.3f");
    Select(map, 0);
    const std::string text = IwRecordText(window_);
    UnitReset();
    ASSERT_NE(text.find("_NAME\tAutauga"), std::string::npos) << text;
    const auto shown = [&](const std::string& name) {
        const std::size_t at = text.find(name + "\t");
        return at == std::string::npos ? 0.0 : std::stod(text.substr(at + name.size() + 1));
    };
    EXPECT_NEAR(shown("_AREA"), judged("area"), judged("area") * 0.01) << text;
    EXPECT_NEAR(shown("_PERIM"), judged("perim"), judged("perim") * 0.01) << text;
}

TEST_F(InfoWindowTest, TheValuesTakeTheWidthOfTheWindowAsItGrows)
{
    EventSend(frame_, FrameworkEvent::Show, 1); // a child shows only in a shown frame
    EventSend(window_, FrameworkEvent::Show, 1);
    Select(counties_, 0);
    QWidget* widget = TestWindowWidget(window_);
    ASSERT_NE(widget, nullptr);
    auto* view = widget->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    const auto valuesEnd = [view] {
        const QHeaderView* header = view->horizontalHeader();
        return header->sectionViewportPosition(1) + header->sectionSize(1);
    };
    // At the window's first size both columns show whole.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(valuesEnd(), view->viewport()->width());
    for (const int width : {500, 800}) {
        ASSERT_TRUE(WindowSetScreenRect(window_, {0, 0, width, 300}));
        QCoreApplication::processEvents();
        EXPECT_EQ(valuesEnd(), view->viewport()->width()) << width;
    }
}

TEST_F(InfoWindowTest, ASelectionChangeShowsTheLastRecordItMarked)
{
    const FeatureHandle marked = RecordOf(counties_, 2);
    FlgChangeRecord(*db_, marked, SelectionFlag, SelectionFlag);
    // The selection commands announce no record (-1); a table window's range announces its last.
    EventSend(window_, EvtCode(AppEvent::SelectionOfListChanged), 0, -1);
    EXPECT_FALSE(state_->record.Valid());
    EventSend(window_, EvtCode(AppEvent::SelectionOfListChanged), 0, marked.value);
    EXPECT_EQ(state_->record, marked);
    const FeatureHandle unmarked = RecordOf(counties_, 3);
    EventSend(window_, EvtCode(AppEvent::SelectionOfListChanged), 0, unmarked.value);
    EXPECT_EQ(state_->record, marked) << "a record that is not selected is not shown";
}

TEST_F(InfoWindowTest, AShownWindowComesForwardWithEachSelectedRecordAndNotOtherwise)
{
    EventSend(frame_, FrameworkEvent::Show, 1); // a child shows only in a shown frame
    const WindowHandle page = WindowCreate(frame_, WindowClass{}, WindowPlacement{{0, 0, 900, 700}, true});
    ASSERT_TRUE(page);
    Select(counties_, 0); // hidden: it stays hidden behind the page
    EXPECT_FALSE(WindowIsVisible(window_));
    EXPECT_EQ(WindowFirstChild(frame_), page);
    EventSend(window_, FrameworkEvent::Show, 1);
    EventSend(page, FrameworkEvent::Activate, 1); // a click on the map brings the page forward
    EventSend(page, FrameworkEvent::Show, 1);
    ASSERT_EQ(WindowFirstChild(frame_), page);
    Select(counties_, 1); // ... and selects a record, which brings the info window back
    EXPECT_EQ(WindowFirstChild(frame_), window_);
    EXPECT_TRUE(WindowIsVisible(window_));
    // A table or statistics window opened afterwards opens in front of it, as any new window.
    const WindowHandle stats =
        WindowCreate(frame_, WindowClass{}, WindowPlacement{{100, 40, 510, 240}, true});
    ASSERT_TRUE(stats);
    EventSend(stats, FrameworkEvent::Activate, 1);
    EXPECT_EQ(WindowFirstChild(frame_), stats);
    EXPECT_EQ(WindowNextSibling(stats), window_);
    WindowDestroy(stats);
    WindowDestroy(page);
}

TEST_F(InfoWindowTest, WithoutARecordItSaysWhatToDo)
{
    EXPECT_GT(TestDarkPixels(window_), 0u);
    Select(counties_, 0);
    ASSERT_NE(state_->grid, 0u);
    EventSend(window_, EvtCode(AppEvent::RecordDeleted), state_->record.value);
    ASSERT_EQ(state_->grid, 0u);
    EXPECT_GT(TestDarkPixels(window_), 0u); // the hint again where the grid was
}

TEST_F(InfoWindowTest, AnEditIsUndone)
{
    Select(counties_, 2);
    GridCell text;
    ASSERT_TRUE(text.SetText("Barbour Co"));
    ASSERT_TRUE(GridSetCellText(GridHandle{state_->grid}, {1, 1}, text));
    EXPECT_NE(IwRecordText(window_).find("NAME\tBarbour Co\r\n"), std::string::npos);
    ASSERT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_NE(IwRecordText(window_).find("NAME\tBarbour\r\n"), std::string::npos);
}

// Within a batch of changes the window reads nothing; when the batch is over it shows the record.
TEST_F(InfoWindowTest, NothingIsReadWithinABatchOfChanges)
{
    Select(counties_, 0);
    const GridHandle grid{state_->grid};
    GridCell cell;
    ASSERT_TRUE(GridCellText(grid, {1, 1}, cell));
    EventSend(window_, EvtCode(AppEvent::BatchBegins));
    EXPECT_FALSE(GridCellText(grid, {1, 1}, cell));
    EventSend(window_, EvtCode(AppEvent::BatchOver));
    ASSERT_TRUE(GridCellText(grid, {1, 1}, cell));
    EXPECT_EQ(cell.Text(), "Autauga");
}

// A table of more shown fields than a grid holds shows the first ones and says so.
TEST_F(InfoWindowTest, PastTheMostFieldsTheRestAreLeftOutWithANote)
{
    std::vector<FieldDescriptor> columns;
    for (int i = 0; i <= kTableColumnsMax; ++i)
        columns.push_back({"F" + std::to_string(i), 'C', 2, 0, 0});
    const std::string path = Path("wide.dbf");
    WaCreateTable(path, columns);
    const FileHandle wide = DbOpenFile(*db_, path, 1);
    ASSERT_TRUE(wide.Valid());
    ASSERT_GE(DbAddRecord(*db_, LyrFileLayer(*db_, wide.value), {}, 1).value, 0);
    std::vector<std::string> boxes;
    MsgBoxSetResponder([&boxes](const MsgBoxRequest& box) {
        boxes.push_back(box.text);
        return MsgBoxAnswer::Ok;
    });
    Select(wide, 0);
    MsgBoxSetResponder({});
    EXPECT_EQ(state_->fields.size(), static_cast<std::size_t>(kTableColumnsMax));
    EXPECT_EQ(boxes, std::vector<std::string>{MsgText(kMsgTableTooManyColumns)});
    DbCloseFile(*db_, wide);
}

} // namespace
