// The table window over a copy of the county table: cells shown and edited, undo of an edit, and a
// paste whose undo must reach the same records after the rows were ordered differently.
#include "db/access.h"
#include "db/expr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/recedit.h"
#include "db/values.h"
#include "db/walk.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/windows.h"
#include "platform/clipboard.h"
#include "platform/grid.h"
#include "platform/msgbox.h"
#include "platform/numparse.h"
#include "platform/window.h"
#include "qel/message.h"
#include "sys/events.h"
#include "sys/undo.h"
#include "sys/units.h"
#include "tablestate.h"
#include "testsupport/mapdb.h"
#include "windows/layerpick.h"
#include "windows/tablewin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Qt names a macro "slots", which the engine headers above use as a member name.
#include "testsupport/ui.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace {

class TableWindowTest : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        UndoReset();
        if (!WindowFrame())
            frame_ = WindowCreate({}, WindowClass{}, WindowPlacement{{0, 0, 900, 700}, false});
        MsgBoxSetResponder([this](const MsgBoxRequest& box) {
            boxes_.push_back(box.text);
            return MsgBoxAnswer::Ok;
        });
        file_ = DbOpenFile(*db_, CopySample("us_counties", {".dbf"}, "counties", ".dbf"), 1);
        ASSERT_TRUE(file_.Valid());
        layer_ = LyrFileLayer(*db_, file_.value);
        ASSERT_TRUE(layer_.Valid());
        window_ = TwOpenTableWindow(layer_, false);
        ASSERT_TRUE(window_);
        grid_ = TwGrid(window_);
        ASSERT_TRUE(grid_);
    }

    void TearDown() override
    {
        if (window_)
            WindowDestroy(window_);
        if (frame_)
            WindowDestroy(frame_);
        UndoReset();
        MsgBoxSetResponder({});
        MapDbTest::TearDown();
    }

    /// The grid column of a field: the selection column is column 0, the fields follow in order.
    static std::int32_t Column(const std::string& name) { return ColumnIndex(name); }
    static std::int32_t ColumnIndex(const std::string& name)
    {
        static const char* const kOrder[] = {"FIPS", "NAME", "STATE", "UNEMP"};
        for (std::int32_t i = 0; i < 4; ++i)
            if (name == kOrder[i])
                return i + 1;
        return -1;
    }

    std::string Text(std::int32_t column, std::int32_t row) const
    {
        GridCell cell;
        return GridCellText(grid_, {column, row}, cell) ? cell.Text() : std::string("<none>");
    }

    double Number(FeatureHandle record, const std::string& column) const
    {
        double value = 0;
        std::uint8_t bytes[8];
        EXPECT_EQ(DbGetValue(*db_, record, FieldId::Of(file_.value, ColumnIndex(column) - 1), bytes, 5), 0);
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    std::int32_t RowOf(const std::string& name) const
    {
        for (std::int32_t row = 0; row < TwRecordCount(window_); ++row)
            if (Text(Column("NAME"), row) == name)
                return row;
        return -1;
    }

    WindowHandle frame_;
    WindowHandle window_;
    GridHandle grid_;
    FileHandle file_;
    LayerId layer_;
    std::vector<std::string> boxes_;
};

TEST_F(TableWindowTest, ShowsEveryRecordAndTheSelectionColumn)
{
    EXPECT_EQ(TwRecordCount(window_), 3107);
    EXPECT_EQ(GridRowCount(grid_), 3107);
    EXPECT_EQ(Text(Column("NAME"), 0), "Autauga");
    EXPECT_NE(Text(Column("NAME"), 3106), "<none>"); // the last row, reached from the end
    EXPECT_EQ(Text(Column("NAME"), 3107), "<none>"); // past the end
    const FeatureHandle record = TwRecordAt(window_, 5);
    ASSERT_TRUE(record.Valid());
    EXPECT_EQ(FlgTestRecord(*db_, record, SelectionFlag, SelectionFlag), 0);
    ASSERT_EQ(FlgChangeRecord(*db_, record, 0, SelectionFlag), 0);
    EventSend(window_, EvtCode(AppEvent::EditTargetCommit)); // selected records only
    EXPECT_EQ(TwRecordCount(window_), 1);
    EXPECT_EQ(TwRecordAt(window_, 0), record);
}

TEST_F(TableWindowTest, AClickInTheMiddleOfTheSelectionCellSelectsTheRecord)
{
    // The box stands in the middle of its column, under the heading, at any pixel ratio.
    auto* view = TestWindowWidget(window_)->findChild<QTableView*>(QStringLiteral("grid"));
    ASSERT_NE(view, nullptr);
    EventSend(window_, FrameworkEvent::Show, 1);
    if (const char* ratio = std::getenv("TAVOR_EXPECT_PIXEL_RATIO")) { // the run of windows_ratio2
        ASSERT_EQ(view->devicePixelRatio(), NumParse<int>(ratio).value_or(1));
    }
    const FeatureHandle record = TwRecordAt(window_, 2);
    ASSERT_TRUE(TestClickCell(*view, 2, 0)); // shows the cell, and clicks its middle
    EXPECT_NE(FlgTestRecord(*db_, record, SelectionFlag, SelectionFlag), 0);
    // Just inside the box's right edge: right of the middle, where a box at the cell's left
    // edge does not reach in this narrow column.
    const QRect cell = view->visualRect(view->model()->index(2, 0));
    const int half = view->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.center().x() + half - 1, cell.center().y()));
    EXPECT_EQ(FlgTestRecord(*db_, record, SelectionFlag, SelectionFlag), 0);
}

TEST_F(TableWindowTest, NonAsciiNameShowsAndEditsAndUndoRestoresIt)
{
    const std::string dona = "Do\xF1"
                             "a Ana"; // Windows-1252, as the file holds it
    const std::int32_t row = RowOf(dona);
    ASSERT_GE(row, 0);
    const FeatureHandle record = TwRecordAt(window_, row);
    GridCell text;
    ASSERT_TRUE(text.SetText("Do\xF1"
                             "a Ana County"));
    ASSERT_TRUE(GridSetCellText(grid_, {Column("NAME"), row}, text));
    EXPECT_EQ(Text(Column("NAME"), row), "Do\xF1"
                                         "a Ana County");
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::FieldEdit);
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_EQ(TwRecordAt(window_, row), record);
    EXPECT_EQ(Text(Column("NAME"), row), dona);
    EXPECT_EQ(UndoRun(UndoOp::Redo), 0);
    EXPECT_EQ(Text(Column("NAME"), row), "Do\xF1"
                                         "a Ana County");
}

TEST_F(TableWindowTest, CopyPutsTheSelectedRowsAsTabbedLinesAndItsOwnCopyOffersNoPaste)
{
    // Rows 1, 4 and 7 selected: three lines of the four shown fields, CR LF between them.
    std::string expected;
    for (const std::int32_t row : {1, 4, 7}) {
        FlgChangeRecord(*db_, TwRecordAt(window_, row), 0, SelectionFlag);
        if (!expected.empty())
            expected += "\r\n";
        for (const char* column : {"FIPS", "NAME", "STATE", "UNEMP"})
            expected += (column[0] == 'F' ? "" : "\t") + Text(Column(column), row);
    }
    ASSERT_EQ(TwCopySelected(window_), 1);
    EXPECT_EQ(ClipboardGetText(), expected);
    const ClipboardFormat table = ClipboardRegisterFormat(MsgText(kMsgClipTable));
    EXPECT_TRUE(ClipboardHasData(table));

    // The Edit menu: Copy and Delete name several records; Paste is offered only for text that no
    // grid window of the program put there.
    struct EditMenuRecord
    {
        std::uint16_t flags = 0, cutText = 0, copyText = 0, pasteText = 0, clearText = 0;
    };
    GridSetCurrentCell(grid_, {Column("NAME"), 0});
    EditMenuRecord menu;
    EventSend(window_, EvtCode(AppEvent::EditMenuQuery), reinterpret_cast<std::intptr_t>(&menu));
    EXPECT_EQ(menu.flags, 2 | 8);
    EXPECT_EQ(menu.copyText, kMsgTableCopyRecords.value);
    EXPECT_EQ(menu.clearText, kMsgTableCopyRecords.value);
    ClipboardSetText("outside");
    menu = {};
    EventSend(window_, EvtCode(AppEvent::EditMenuQuery), reinterpret_cast<std::intptr_t>(&menu));
    EXPECT_EQ(menu.flags, 2 | 4 | 8);
    EXPECT_EQ(menu.pasteText, kMsgTablePasteCells.value);
    // Nothing selected: Copy does nothing.
    FlgChangeAll(*db_, SelectionFlag, 0);
    EXPECT_EQ(TwCopySelected(window_), 0);
    EXPECT_EQ(ClipboardGetText(), "outside");
}

TEST_F(TableWindowTest, UndoingANumberEditAnnouncesTheChangeBeforeTheWriteAndATextEditOnlyAfter)
{
    // A listener beside the window logs 3560 (before a number is written) and 3559 (written).
    const WindowHandle listener = WindowCreate(frame_ ? frame_ : WindowFrame(), WindowClass{});
    std::vector<std::uint16_t> codes;
    const auto filter = EventInstallFilter(listener, [&codes](EventRecord& e) {
        if (e.phase == EventPhase::Before &&
            (e.code == EvtCode(AppEvent::FieldChanging) || e.code == EvtCode(AppEvent::RecordEdited)))
            codes.push_back(e.code.value);
        return FilterResult::Continue;
    });
    ASSERT_TRUE(EvtRegister(listener));
    for (const char* column : {"UNEMP", "NAME"}) {
        SCOPED_TRACE(column);
        GridCell text;
        ASSERT_TRUE(text.SetText("12"));
        ASSERT_TRUE(GridSetCellText(grid_, {Column(column), 3}, text));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        codes.clear();
        ASSERT_EQ(UndoRun(UndoOp::Undo), 0);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const std::vector<std::uint16_t> number{3560, 3559}, plain{3559};
        EXPECT_EQ(codes, column[0] == 'U' ? number : plain);
    }
    EventRemoveFilter(filter);
    EvtUnregister(listener);
    WindowDestroy(listener);
}

TEST_F(TableWindowTest, NumberEditUndoRestoresTheExactValue)
{
    const FeatureHandle record = TwRecordAt(window_, 2);
    const double before = Number(record, "UNEMP");
    GridCell text;
    ASSERT_TRUE(text.SetText("12.5"));
    ASSERT_TRUE(GridSetCellText(grid_, {Column("UNEMP"), 2}, text));
    EXPECT_DOUBLE_EQ(Number(record, "UNEMP"), 12.5);
    ASSERT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_EQ(Number(record, "UNEMP"), before);
}

TEST_F(TableWindowTest, PasteUndoReachesTheSameRecordsAfterTheRowsChanged)
{
    const FeatureHandle first = TwRecordAt(window_, 0);
    const FeatureHandle second = TwRecordAt(window_, 1);
    const FeatureHandle third = TwRecordAt(window_, 2);
    const double a = Number(first, "UNEMP"), b = Number(second, "UNEMP"), c = Number(third, "UNEMP");
    GridSetCurrentCell(grid_, {Column("UNEMP"), 0});
    ClipboardSetText("500\n50\n");
    EXPECT_EQ(TwPaste(window_), 1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_DOUBLE_EQ(Number(first, "UNEMP"), 500);
    EXPECT_DOUBLE_EQ(Number(second, "UNEMP"), 50);
    EXPECT_EQ(Number(third, "UNEMP"), c); // the final line end pastes no third row

    // Show only the selected records: row 0 is now another record.
    ASSERT_EQ(FlgChangeRecord(*db_, third, 0, SelectionFlag), 0);
    EventSend(window_, EvtCode(AppEvent::EditTargetCommit));
    ASSERT_EQ(TwRecordCount(window_), 1);
    ASSERT_EQ(TwRecordAt(window_, 0), third);

    ASSERT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::TablePaste);
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_EQ(Number(first, "UNEMP"), a);
    EXPECT_EQ(Number(second, "UNEMP"), b);
    EXPECT_EQ(Number(third, "UNEMP"), c);
    EXPECT_EQ(UndoRun(UndoOp::Redo), -1); // a paste has no redo
    ASSERT_EQ(boxes_.size(), 1u);
}

TEST_F(TableWindowTest, PasteIntoTheSortColumnReSortsAndItsUndoFindsTheSameRecords)
{
    // Order the window by UNEMP, as the sort orders dialog does.
    const IndexId byUnemp = DbAddIndex(*db_, file_, "UNEMP");
    ASSERT_GE(byUnemp.value, 0);
    ASSERT_GE(LyrSetIndex(*db_, layer_, static_cast<std::uint16_t>(byUnemp.value)), 0);
    EventSend(window_, EvtCode(AppEvent::TableIndexChanged), layer_.value, byUnemp.value);
    const std::int32_t last = TwRecordCount(window_) - 1;
    ASSERT_EQ(last, 3106);
    // A blank reads as the missing-value mark and sorts first.
    const auto key = [&](std::int32_t row) {
        const double value = Number(TwRecordAt(window_, row), "UNEMP");
        return value >= 5e35 ? -1.0 : value;
    };
    const auto sortedAscending = [&] {
        for (std::int32_t row : {0, 1, 2, last - 2, last - 1})
            if (key(row) > key(row + 1))
                return false;
        return true;
    };
    ASSERT_TRUE(sortedAscending());

    const FeatureHandle lowest = TwRecordAt(window_, 0); // the one blank
    ASSERT_EQ(key(0), -1.0);
    const FeatureHandle next = TwRecordAt(window_, 1);
    const FeatureHandle third = TwRecordAt(window_, 2);
    const double a = Number(lowest, "UNEMP"), b = Number(next, "UNEMP");
    const std::string nameOfLowest = Text(Column("NAME"), 0);
    GridSetCurrentCell(grid_, {Column("UNEMP"), 0});
    ClipboardSetText("500\n50\n");
    EXPECT_EQ(TwPaste(window_), 1);
    EXPECT_TRUE(boxes_.empty());

    // The two rows' records took the values, though the first write moved its record to the end.
    EXPECT_DOUBLE_EQ(Number(lowest, "UNEMP"), 500);
    EXPECT_DOUBLE_EQ(Number(next, "UNEMP"), 50);
    // The window shows the new order: both records at the end, the rows naming them.
    EXPECT_EQ(TwRecordAt(window_, last), lowest);
    EXPECT_EQ(TwRecordAt(window_, last - 1), next);
    EXPECT_EQ(TwRecordAt(window_, 0), third);
    EXPECT_EQ(Text(Column("NAME"), last), nameOfLowest);
    EXPECT_EQ(Text(Column("UNEMP"), last), "500");
    EXPECT_TRUE(sortedAscending());

    // Undo after the re-sort writes the exact old values back into the same two records: the blank
    // is blank again and sorts first again.
    ASSERT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::TablePaste);
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EventDeliverQueued();
    EXPECT_EQ(Number(lowest, "UNEMP"), a);
    EXPECT_EQ(Number(next, "UNEMP"), b);
    EXPECT_TRUE(sortedAscending());
    const std::vector<FeatureHandle> front{TwRecordAt(window_, 0), TwRecordAt(window_, 1),
                                           TwRecordAt(window_, 2)};
    EXPECT_EQ(front[0], lowest);
    EXPECT_EQ(Text(Column("UNEMP"), 0), "");
    EXPECT_NE(std::find(front.begin(), front.end(), next), front.end());
    EXPECT_NE(TwRecordAt(window_, last), lowest);
}

TEST_F(TableWindowTest, PasteRefusesTheSelectionColumnAndCutsExtraColumns)
{
    GridSetCurrentCell(grid_, {0, 0});
    ClipboardSetText("x");
    EXPECT_EQ(TwPaste(window_), 0);
    ASSERT_EQ(boxes_.size(), 1u);

    boxes_.clear();
    const FeatureHandle record = TwRecordAt(window_, 0);
    GridSetCurrentCell(grid_, {Column("UNEMP"), 0});
    ClipboardSetText("7.5\tleft\tout");
    EXPECT_EQ(TwPaste(window_), 1);
    EXPECT_DOUBLE_EQ(Number(record, "UNEMP"), 7.5);
    EXPECT_EQ(boxes_.size(), 1u); // the cut cells
}

TEST_F(TableWindowTest, PastePastTheLastRecordAppendsRecordsAsItReachesThem)
{
    // A listener beside the window: a paste that appends exactly one record tells the others.
    const WindowHandle listener = WindowCreate(frame_ ? frame_ : WindowFrame(), WindowClass{});
    std::vector<FeatureHandle> added;
    const auto filter = EventInstallFilter(listener, [&added](EventRecord& e) {
        if (e.phase == EventPhase::Before && e.code == EvtCode(AppEvent::RecordAdded))
            added.push_back(FeatureHandle{static_cast<std::int32_t>(e.p1)});
        return FilterResult::Continue;
    });
    ASSERT_TRUE(EvtRegister(listener));
    const std::int32_t last = TwRecordCount(window_) - 1;
    const auto recordCount = [&] { return DbFileRecordCount(*db_, file_); };
    const std::int32_t before = recordCount();

    // A cell the paste cannot take stops it in the last existing row: no record is appended for
    // the rows it never reached.
    GridSetCurrentCell(grid_, {Column("NAME"), last});
    ClipboardSetText(std::string(300, 'x') + "\nnever\n");
    EXPECT_EQ(TwPaste(window_), 0);
    EXPECT_EQ(recordCount(), before);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(added.empty());

    // One row past the end: one record, announced.
    boxes_.clear();
    ClipboardSetText("Last\nFirst new\n");
    EXPECT_EQ(TwPaste(window_), 1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(recordCount(), before + 1);
    EXPECT_EQ(TwRecordCount(window_), last + 2);
    EXPECT_EQ(Text(Column("NAME"), last), "Last");
    EXPECT_EQ(Text(Column("NAME"), last + 1), "First new");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], TwRecordAt(window_, last + 1));

    // Two rows past the end: two records, not announced one by one.
    added.clear();
    GridSetCurrentCell(grid_, {Column("NAME"), last + 1});
    ClipboardSetText("First new\nSecond new\nThird new");
    EXPECT_EQ(TwPaste(window_), 1);
    EXPECT_EQ(recordCount(), before + 3);
    EXPECT_EQ(Text(Column("NAME"), last + 3), "Third new");
    EXPECT_TRUE(added.empty());

    EventRemoveFilter(filter);
    EvtUnregister(listener);
    WindowDestroy(listener);
}

TEST_F(TableWindowTest, RowRangesRunToTheAnchorAndUndoRestoresTheSelection)
{
    TableWindowState& state = *TwState(window_);
    const auto selectedRows = [&] {
        std::vector<std::int32_t> rows;
        for (std::int32_t row = 0; row < 20; ++row)
            if (FlgTestRecord(*db_, TwRecordAt(window_, row), SelectionFlag, SelectionFlag) == 1)
                rows.push_back(row);
        return rows;
    };
    TwSelectRows(*db_, state, 1, 10); // select only row 10: the anchor
    EXPECT_EQ(selectedRows(), (std::vector<std::int32_t>{10}));
    TwSelectRows(*db_, state, 3, 5); // add the range back to the anchor
    EXPECT_EQ(selectedRows(), (std::vector<std::int32_t>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(state.anchor, 10);
    TwSelectRows(*db_, state, 2, 7); // toggle one row off
    EXPECT_EQ(selectedRows(), (std::vector<std::int32_t>{5, 6, 8, 9, 10}));
    ASSERT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::SelectionChange);
    EXPECT_EQ(UndoRun(UndoOp::Undo), 0);
    EXPECT_EQ(selectedRows(), (std::vector<std::int32_t>{5, 6, 7, 8, 9, 10}));
    TwSelectRows(*db_, state, 3, 12); // mode 3 from the anchor 7 of the toggle
    EXPECT_EQ(selectedRows(), (std::vector<std::int32_t>{5, 6, 7, 8, 9, 10, 11, 12}));
    TwSelectRows(*db_, state, 2, -1); // clear every row
    EXPECT_TRUE(selectedRows().empty());
}

// A shift-click with no anchor standing selects only its row, as a plain click does.
TEST_F(TableWindowTest, AShiftClickWithNoAnchorSelectsOnlyItsRow)
{
    TableWindowState& state = *TwState(window_);
    ASSERT_EQ(state.anchor, -1);
    for (const std::int32_t row : {2, 3})
        ASSERT_EQ(FlgChangeRecord(*db_, TwRecordAt(window_, row), SelectionFlag, SelectionFlag), 0);
    GridNotice shiftClick{GridNoticeCode::SelectRange};
    shiftClick.row = 6;
    TwGridNotice(state, shiftClick);
    for (std::int32_t row = 0; row < 10; ++row)
        EXPECT_EQ(FlgTestRecord(*db_, TwRecordAt(window_, row), SelectionFlag, SelectionFlag),
                  row == 6 ? 1 : 0)
            << row;
    EXPECT_EQ(state.anchor, 6);
}

// The window follows announcements whose layer list names its layer (or no list), and no others.
TEST_F(TableWindowTest, AnAnnouncementConcernsTheWindowOnlyWhenItsListNamesTheLayer)
{
    const FileHandle other = DbOpenFile(*db_, CopySample("us_states", {".dbf"}, "states", ".dbf"), 1);
    ASSERT_TRUE(other.Valid());
    const LayerId states = LyrFileLayer(*db_, other.value);
    const DlgListHandle statesOnly = LyrListCreate(*db_, states, 0);
    const DlgListHandle counties = LyrListCreate(*db_, layer_, 0);
    EXPECT_FALSE(TwLayerInList(*db_, statesOnly.value, layer_));
    EXPECT_TRUE(TwLayerInList(*db_, counties.value, layer_));
    EXPECT_TRUE(TwLayerInList(*db_, 0, layer_));
    DlgListFree(statesOnly);
    DlgListFree(counties);
    DbCloseFile(*db_, other);
}

// A double click on the grid's corner asks the frame for Define Columns.
TEST_F(TableWindowTest, ADoubleClickOnTheCornerAsksForDefineColumns)
{
    auto* view = TestWindowWidget(window_)->findChild<QTableView*>(QStringLiteral("grid"));
    ASSERT_NE(view, nullptr);
    auto* corner = view->findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    int commands = 0;
    const WindowHandle frame = WindowFrame();
    const auto filter = EventInstallFilter(frame, [&commands](EventRecord& e) {
        commands += e.phase == EventPhase::Before && e.Is(FrameworkEvent::MenuCommand) && e.p1 == 1158;
        return FilterResult::Continue;
    });
    QTest::mouseDClick(corner, Qt::LeftButton);
    EventDeliverQueued();
    EventRemoveFilter(filter);
    EXPECT_EQ(commands, 1);
}

TEST_F(TableWindowTest, AResizedOrMovedColumnIsKeptByTheTable)
{
    GridNotice resized{GridNoticeCode::ColumnResized};
    resized.column = Column("NAME");
    resized.value = 33;
    const WindowHandle listener = WindowCreate(frame_ ? frame_ : WindowFrame(), WindowClass{});
    int columnEvents = 0;
    EventInstallFilter(listener, [&columnEvents](EventRecord& e) {
        columnEvents += e.phase == EventPhase::Before && e.code == EvtCode(AppEvent::ColumnOrderChanged);
        return FilterResult::Continue;
    });
    ASSERT_TRUE(EvtRegister(listener));
    TwGridNotice(*TwState(window_), resized);
    EventDeliverQueued();
    EXPECT_EQ(columnEvents, 1); // the other windows of the layer hear of the new width
    EvtUnregister(listener);
    WindowDestroy(listener);
    GridNotice moved{GridNoticeCode::ColumnMoved};
    moved.column = Column("UNEMP");
    moved.target = Column("FIPS"); // UNEMP now stands first
    TwGridNotice(*TwState(window_), moved);
    EventDeliverQueued(); // the column order's change rebuilds the grid
    const std::vector<GridColumn>& columns = TwState(window_)->columns;
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[1].heading, "UNEMP");
    EXPECT_EQ(columns[2].heading, "FIPS");
    EXPECT_EQ(columns[3].heading, "NAME");
    EXPECT_EQ(columns[3].width, 33);
}

TEST_F(TableWindowTest, ATableLinkedToAGeographicFileShowsAsThePairsLayer)
{
    const std::string geoPath =
        CopySample("us_counties", {".zgx", ".zgr", ".zgi", ".zgl", ".NDB"}, "us_counties", ".zgx");
    const FileHandle geo = DbOpenFile(*db_, geoPath, 0);
    ASSERT_TRUE(geo.Valid());
    const LayerId geoLayer = LyrFileLayer(*db_, geo.value);
    ASSERT_EQ(LyrLink(*db_, geoLayer, layer_), 0);
    EventSend(window_, EvtCode(AppEvent::LayerSetChanged));
    EXPECT_EQ(TwLayer(window_), geoLayer);
    EXPECT_TRUE(TwGrid(window_));
    EXPECT_EQ(TwRecordCount(window_), 3107);
    EXPECT_EQ(TwState(window_)->columns.size(), 5u);
}

TEST_F(TableWindowTest, AreasAndLengthsOfAGeographicLayerShowInThePreferencesUnits)
{
    // The counties' geographic file alone: its table window shows its own columns.
    const FileHandle geo =
        DbOpenFile(*db_, CopySample("us_counties", {".zgx", ".zgr", ".zgi", ".NDB"}, "countymap", ".zgx"), 1);
    ASSERT_TRUE(geo.Valid());
    const LayerId geoLayer = LyrFileLayer(*db_, geo.value);
    const WindowHandle window = TwOpenTableWindow(geoLayer, false);
    ASSERT_TRUE(window);
    UnitSetUnit(kUnitArea, 1e6, "km2", "%.3f");
    UnitSetUnit(kUnitDistance, 1000, "km", "%.3f");
    const FeatureHandle first = DbSeekRecord(*db_, geoLayer, {}, 0, 0, IndexId{0}, {});
    const auto& columns = TwState(window)->columns;
    for (const char* name : {"_AREA", "_PERIM"}) {
        const auto column = std::find_if(columns.begin(), columns.end(),
                                         [&](const GridColumn& c) { return c.heading == name; });
        ASSERT_NE(column, columns.end()) << name;
        GridCell cell;
        ASSERT_TRUE(
            GridCellText(TwGrid(window), {static_cast<std::int32_t>(column - columns.begin()), 0}, cell));
        // As an expression gives it, which the tests of the measures hold to a geodesic judge.
        std::string value;
        ASSERT_EQ(DbEvalRecord(*db_, first, name, kExprQuiet, value, kExprValueMax), ExprType::Number);
        double expected = 0;
        std::memcpy(&expected, value.data(), sizeof expected);
        EXPECT_NEAR(std::stod(cell.Text()), expected, 0.01) << name << " " << cell.Text(); // two decimals
        EXPECT_LT(expected, 2000.0) << name << ": square kilometres and kilometres";
    }
    UnitReset();
    WindowDestroy(window);
}

TEST(TablePasteText, RowsEndAtAnyLineEndAndOneFinalEndIsNoRow)
{
    struct Case
    {
        const char* text;
        std::int32_t rows, fields;
    };
    const Case cases[] = {
        {"", 1, 1},
        {"a", 1, 1},
        {"a\tb\tc", 1, 3},
        {"500\n50\n", 2, 1},
        {"500\r\n50\r\n", 2, 1},
        {"500\r50\r", 2, 1},
        {"a\tb\n\nc", 3, 2},
        {"a\n\n", 2, 1},
    };
    for (const Case& c : cases) {
        const auto [rows, fields] = TwCountPasteText(c.text);
        EXPECT_EQ(rows, c.rows) << c.text;
        EXPECT_EQ(fields, c.fields) << c.text;
    }
}

} // namespace

TEST_F(TableWindowTest, TheSelectLayerPromptEndsWithTheRowThatIsPicked)
{
    const FileHandle cities = DbOpenFile(*db_, CopySample("us_cities", {".dbf"}, "cities", ".dbf"), 1);
    ASSERT_TRUE(cities.Valid());
    const LayerId second = LyrFileLayer(*db_, cities.value);
    const DlgListHandle list = LyrListCreate(*db_, LayerId{}, LayerMask::kAll);
    ASSERT_TRUE(list);
    const auto pick = [](QWidget& dialog) {
        auto* rows = TestFindChild<QListWidget>(dialog, QStringLiteral("Layers"));
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->count(), 2);
        EXPECT_TRUE(rows->item(0)->isSelected()) << "the first row starts chosen";
        const QPoint point = rows->visualItemRect(rows->item(1)).center();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, point);
    };
    {
        TestWhenShown picked(QStringLiteral("SelectLayer"), pick);
        EXPECT_EQ(LpickRunSelectLayer("Choose", list, HelpContext::TableLayer), second);
    }
    {
        TestWhenShown cancelled(QStringLiteral("SelectLayer"), [](QWidget& dialog) {
            TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("Cancel")));
        });
        EXPECT_FALSE(LpickRunSelectLayer("Choose", list, HelpContext::TableLayer).Valid());
    }
    DlgListFree(list);
    EXPECT_FALSE(LpickRunSelectLayer("Choose", DlgListHandle{}, HelpContext::TableLayer).Valid());
    EXPECT_EQ(boxes_.size(), 1u) << "an empty list says so without a prompt";
}
