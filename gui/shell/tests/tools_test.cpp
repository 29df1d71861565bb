// The map tools driven through the page window's mouse and key events on the running program:
// zooming by click and by box, panning, going back, and measuring on the page.
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/recordset.h"
#include "db/selextent.h"
#include "db/values.h"
#include "db/walk.h"
#include "display/image.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/scale.h"
#include "display/themes.h"
#include "display/views.h"
#include "drawing/arrange.h"
#include "drawing/draw.h"
#include "drawing/find.h"
#include "drawing/store.h"
#include "drawing/styledlg.h"
#include "forms/config.h"
#include "geometry/coordsys.h"
#include "geometry/measures.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/help.h"
#include "platform/numparse.h"
#include "qel/message.h"
#include "select/pick.h"
#include "select/sortorders.h"
#include "setup/elementdlgs.h"
#include "shell/buttonbar.h"
#include "shell/frame.h"
#include "shell/lifecycle.h"
#include "shell/menustate.h"
#include "shell/pagewindow.h"
#include "shell/prefs.h"
#include "shell/statusbar.h"
#include "sys/events.h"
#include "sys/helptopics.h"
#include "sys/undo.h"
#include "sys/units.h"
#include "tools/completions.h"
#include "tools/distwnd.h"
#include "tools/framework.h"
#include "tools/layerpick.h"
#include "tools/pageelems.h"
#include "tools/toolbar.h"
#include "tools/transforms.h"
#include "windows/fileopen.h"
#include "windows/tablewin.h"
#include "workspace/modified.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <resources/commands.h>
#include <resources/pictures.h>

// Qt names a macro "slots", which the engine headers above use as a member name.
#include "fixture.h"
#include "platform/filedialog.h"
#include "platform/text.h"
#include "project/project.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <messages/tools.h>

namespace {

class ToolsTest : public RunningProgram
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
            if (entry.path().stem() == "us_states")
                std::filesystem::copy_file(entry.path(), maps / entry.path().filename());
        FdlgOpenRequest request;
        request.path = (maps / "us_states.zgx").string();
        ASSERT_TRUE(FdlgOpenByKind(request));
        page_ = AppPageWindow();
        WindowUpdateNow(page_);
        Settle();
    }
    /// Makes the first page unit of the catalogue that `wanted` accepts the preferences' page unit,
    /// every other measure keeping its unit; that unit, or an empty entry when there is none.
    template <class Wanted> static UnitCatalogueEntry ChoosePageUnit(Wanted wanted)
    {
        std::array<int, kUnitKindCount - 1> choices{};
        for (std::uint16_t code = 1; code < kUnitKindCount; ++code) {
            const auto units = UnitCatalogueKind(UnitCatalogueKindOf(code));
            for (std::size_t i = 0; i < units.size(); ++i)
                if (units[i].factor == UnitFactor(code) && units[i].name == UnitName(code))
                    choices[code - 1u] = static_cast<int>(i);
        }
        const auto pageUnits = UnitCatalogueKind(kUnitPageKind);
        const auto chosen = std::find_if(pageUnits.begin(), pageUnits.end(), wanted);
        if (chosen == pageUnits.end())
            return {};
        choices[kUnitPage - 1u] = static_cast<int>(chosen - pageUnits.begin());
        return UnitCatalogueApply(choices) ? *chosen : UnitCatalogueEntry{};
    }

    /// The device point of a point of an element's world.
    static EventPoint DeviceOf(PageElementId element, MapPoint p)
    {
        std::array<std::int32_t, 2> cells{p.x, p.y};
        SGrafCvtPoints(cells, element, kCvtWorldToDevice);
        return {cells[0], cells[1]};
    }
    static MapPoint WorldOf(PageElementId element, EventPoint p)
    {
        std::array<std::int32_t, 2> cells{p.x, p.y};
        SGrafCvtPoints(cells, element, kCvtDeviceToWorld);
        return {cells[0], cells[1]};
    }
    static MapPoint Centre(const MapRect& r)
    {
        return {static_cast<std::int32_t>((std::int64_t{r.xmin} + r.xmax) / 2),
                static_cast<std::int32_t>((std::int64_t{r.ymin} + r.ymax) / 2)};
    }

    // The page is driven as a user drives it: Qt's own mouse and key events on the page window's
    // widget, and clicks on the toolbar's buttons.
    QWidget& Canvas()
    {
        QWidget* canvas = TestWindowWidget(page_);
        EXPECT_NE(canvas, nullptr);
        return *canvas;
    }
    QPoint At(EventPoint p) { return TestWidgetPoint(Canvas(), p.x, p.y); }
    void Press(EventPoint at) { QTest::mousePress(&Canvas(), Qt::LeftButton, Qt::NoModifier, At(at)); }
    void DragTo(EventPoint at) { QTest::mouseMove(&Canvas(), At(at)); }
    void MoveTo(EventPoint at) { QTest::mouseMove(&Canvas(), At(at)); }
    void Release(EventPoint at) { QTest::mouseRelease(&Canvas(), Qt::LeftButton, Qt::NoModifier, At(at)); }
    void Click(EventPoint at)
    {
        Press(at);
        Release(at);
    }
    /// Press, release, then the double click and its release, as Qt gives a widget the second press.
    void DoubleClick(EventPoint at)
    {
        Click(at);
        QTest::mouseDClick(&Canvas(), Qt::LeftButton, Qt::NoModifier, At(at));
        Release(at);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&Canvas(), key, modifiers);
    }
    void Drag(EventPoint from, EventPoint to)
    {
        Press(from);
        const int steps = 5;
        for (int i = 1; i <= steps; ++i)
            DragTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        Release(to);
    }
    /// Drags as `Drag` does and returns the picture of the cursor shown while the button was down.
    PictureId DragShowing(EventPoint from, EventPoint to)
    {
        Press(from);
        const PictureId shown = WindowGetCursor(ToolPageWindow()).picture;
        const int steps = 5;
        for (int i = 1; i <= steps; ++i)
            DragTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        Release(to);
        return shown;
    }
    /// Clicks a toolbar button (twice quickly: a double click, which keeps a tool armed).
    static void ClickItem(std::uint16_t item, bool twice = false)
    {
        QWidget* button = TestWindowWidget(TbarItemWindow(item));
        ASSERT_NE(button, nullptr) << item;
        TestClick(*button);
        if (twice) {
            QTest::mouseDClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        }
    }
    static void Pick(ToolKind kind) { ClickItem(ToolItemOf(kind)); }
    /// Picks a menu item of the frame with the mouse.
    bool Menu(const QStringList& path)
    {
        QWidget* frame = Canvas().window();
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame) && TestPickMenu(*frame, path);
    }
    /// Runs a File menu item whose file prompt is answered with the path, as the user types it.
    bool FileCommand(const char* item, const std::string& path)
    {
        const FileDlgResponder previous = FileDlgSetResponder([path](FileDialog& dialog) {
            FileDlgSetFileName(dialog, path);
            FileDlgPressOk(dialog);
        });
        const bool picked = Menu({"File", item});
        FileDlgSetResponder(previous);
        Settle();
        return picked;
    }
    /// The one selected record of the editable layer (none when it has no or several selected).
    static FeatureHandle SelectedRecord()
    {
        MapDatabase* db = DbCurrentDatabase();
        FeatureHandle selected;
        if (db == nullptr)
            return selected;
        int count = 0;
        const RecordSetHandle set = DbRecordSetCreate(*db);
        DbRecordSetFlagTest(*db, set, SelectionFlag, SelectionFlag, kFlagTestEqual);
        const DlgListHandle list = LyrListCreate(*db, LpickChoice().first, 0);
        DbForEachRecord(*db, WalkKey{}, IndexId{0}, 0, list, set, [&](MapDatabase&, FeatureHandle h) {
            selected = h;
            ++count;
            return 1;
        });
        DlgListFree(list);
        DbRecordSetFree(*db, set);
        return count == 1 ? selected : FeatureHandle{};
    }
    static int SelectedFeatures()
    {
        StatRefreshPane(kPaneSelection);
        return NumParsePrefix<int>(StatPaneText(kPaneSelection)).value_or(0);
    }
    /// Clicks without a drag and answers the radius dialog: types the radius into the field that
    /// shows (the other must be hidden) and presses OK, or Cancel for an empty radius.
    /// The unit that the last radius dialog named.
    std::string radiusUnit_;
    void ClickWithRadius(EventPoint at, const char* shown, const char* hidden, const QString& radius)
    {
        bool checked = false;
        TestWhenShown dialog(QStringLiteral("CircleRadius"), [&](QWidget& window) {
            auto* field = TestFindChild<QLineEdit>(window, QString::fromLatin1(shown));
            auto* other = TestFindChild<QLineEdit>(window, QString::fromLatin1(hidden));
            auto* ok = TestFindChild<QWidget>(window, radius.isEmpty() ? "Cancel" : "OK");
            ASSERT_TRUE(field && other && ok);
            checked = field->isVisible() && !other->isVisible();
            if (auto* unit = TestFindChild<QLabel>(window, QStringLiteral("Unit")))
                radiusUnit_ = unit->text().toStdString();
            if (!radius.isEmpty())
                TestType(*field, radius);
            TestClick(*ok);
        });
        Click(at);
        Settle();
        EXPECT_TRUE(dialog.Fired());
        EXPECT_TRUE(checked);
    }
};

} // namespace

TEST_F(ToolsTest, ZoomingByClickAndBoxPanningAndGoingBackRetraceTheViews)
{
    ASSERT_TRUE(TbarWindow());
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features); // a map with an extent: its features
    const MapRect start = SGrafGetWorldWindow(kElemMap);

    // A zoom click halves the width about the point (zoom factor 2).
    Pick(ToolKind::ZoomIn);
    EXPECT_TRUE(TbarItemPressed(ToolItemOf(ToolKind::ZoomIn)));
    const MapPoint target{start.xmin + (start.xmax - start.xmin) / 3,
                          start.ymin + (start.ymax - start.ymin) / 3};
    Click(DeviceOf(kElemMap, target));
    const MapRect once = SGrafGetWorldWindow(kElemMap);
    EXPECT_NEAR(double(once.xmax - once.xmin), (start.xmax - start.xmin) / 2.0,
                (start.xmax - start.xmin) * 0.01);
    EXPECT_NEAR(Centre(once).x, target.x, (start.xmax - start.xmin) * 0.01);
    EXPECT_NEAR(Centre(once).y, target.y, (start.ymax - start.ymin) * 0.01);
    // A tool picked for one use gives way to the pointer.
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
    EXPECT_TRUE(TbarItemPressed(kTbarPointerItem));
    EXPECT_FALSE(TbarItemPressed(ToolItemOf(ToolKind::ZoomIn)));

    // A dragged box zooms to it: the box is in view and fills it on one axis.
    Pick(ToolKind::ZoomIn);
    const EventPoint a = DeviceOf(kElemMap, Centre(once));
    const EventPoint b{a.x + 120, a.y + 80};
    const MapPoint wa = WorldOf(kElemMap, a), wb = WorldOf(kElemMap, b);
    // While the box is dragged its outline shows; the release zooms to it.
    const std::vector<std::uint32_t> plain = WindowImagePixels(page_);
    Press(a);
    DragTo({a.x + 60, a.y + 40});
    DragTo(b);
    Settle();
    WindowUpdateNow(page_);
    EXPECT_NE(WindowImagePixels(page_), plain);
    Release(b);
    const MapRect boxed = SGrafGetWorldWindow(kElemMap);
    EXPECT_LE(boxed.xmin, wa.x);
    EXPECT_GE(boxed.xmax, wb.x);
    EXPECT_LE(boxed.ymin, wa.y);
    EXPECT_GE(boxed.ymax, wb.y);
    const double fillX = double(wb.x - wa.x) / (boxed.xmax - boxed.xmin);
    const double fillY = double(wb.y - wa.y) / (boxed.ymax - boxed.ymin);
    EXPECT_NEAR(std::max(fillX, fillY), 1.0, 0.03);

    // A pan of 100 pixels moves a feature's place 100 pixels.
    const MapPoint feature = Centre(boxed);
    const EventPoint before = DeviceOf(kElemMap, feature);
    Pick(ToolKind::Pan);
    Drag(before, {before.x + 100, before.y});
    const EventPoint after = DeviceOf(kElemMap, feature);
    EXPECT_NEAR(after.x - before.x, 100, 1);
    EXPECT_NEAR(after.y - before.y, 0, 1);
    const MapRect panned = SGrafGetWorldWindow(kElemMap);

    // Back retraces the views (each fitted to the window again, to within a map unit or two).
    const auto expectView = [](const MapRect& want) {
        const MapRect& got = SGrafGetWorldWindow(kElemMap);
        EXPECT_NEAR(got.xmin, want.xmin, 2);
        EXPECT_NEAR(got.ymin, want.ymin, 2);
        EXPECT_NEAR(got.xmax, want.xmax, 2);
        EXPECT_NEAR(got.ymax, want.ymax, 2);
    };
    EXPECT_NE(panned, boxed);
    // Previous View, by its key (Ctrl+Backspace) on the frame.
    QWidget* frame = Canvas().window();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const auto back = [frame] {
        QTest::keyClick(frame, Qt::Key_Backspace, Qt::ControlModifier);
        Settle();
    };
    back();
    expectView(boxed);
    back();
    expectView(once);
    back();
    expectView(start);
}

TEST_F(ToolsTest, MeasuringOnThePageAddsTheSegmentsAndEscapeRestoresEveryPixel)
{
    ASSERT_EQ(ChoosePageUnit([](const UnitCatalogueEntry& u) { return u.factor == kMetresPerInch; }).name,
              "in");
    ClickItem(kTbarPageDrawingItem);
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Page);
    EXPECT_TRUE(TbarItemPressed(kTbarPageDrawingItem));
    EXPECT_FALSE(TbarItemPressed(kTbarLayerItem));
    WindowUpdateNow(page_);
    Settle();
    const std::vector<std::uint32_t> clean = WindowImagePixels(page_);
    // Escape ends the measurement; so does picking another tool while it runs.
    const std::pair<const char*, ToolKind> ends[] = {{"Escape", ToolKind::Pointer},
                                                     {"another tool", ToolKind::Rectangle}};
    for (const auto& [end, next] : ends) {
        Pick(ToolKind::Distance);
        ASSERT_TRUE(MapDistanceWindow());
        EXPECT_EQ(HelpWindowTopic(MapDistanceWindow()), HelpTopicOfContext(HelpContext::DistanceWindow));
        // The distance window lies over the page, not in its image.
        for (const MapPoint p : {MapPoint{1000, 1000}, MapPoint{4000, 5000}, MapPoint{4000, 6000}}) {
            const EventPoint at = DeviceOf(kElemVirtualPage, p);
            MoveTo(at);
            Click(at);
        }
        EXPECT_NEAR(MapDistanceTotalValue(), 6.0, 0.02);
        EXPECT_EQ(MapDistanceRowText(2).substr(0, 10), "    6.0000");
        EXPECT_EQ(MapDistanceRowLabel(2), "Total (in):");
        EXPECT_NE(WindowImagePixels(page_), clean); // the path is drawn
        if (next == ToolKind::Pointer)
            Key(Qt::Key_Escape);
        else
            Pick(next);
        const std::vector<std::uint32_t> after = WindowImagePixels(page_);
        ASSERT_EQ(after.size(), clean.size());
        std::size_t differ = 0, firstDiffer = 0;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] != clean[i] && differ++ == 0)
                firstDiffer = i;
        EXPECT_EQ(differ, 0U) << end << ": first at " << firstDiffer;
        EXPECT_FALSE(MapDistanceWindow()) << end;
        EXPECT_EQ(ToolPage().activeTool, next) << end;
    }
}

TEST_F(ToolsTest, MeasuringOnThePageShowsThePreferencesPageUnit)
{
    // The preferences choose another page unit.
    const UnitCatalogueEntry other = ChoosePageUnit(
        [](const UnitCatalogueEntry& u) { return u.factor != kMetresPerInch && !u.name.empty(); });
    ASSERT_FALSE(other.name.empty());

    ClickItem(kTbarPageDrawingItem);
    Pick(ToolKind::Distance);
    ASSERT_TRUE(MapDistanceWindow());
    for (const MapPoint p : {MapPoint{1000, 1000}, MapPoint{4000, 5000}, MapPoint{4000, 6000}}) {
        const EventPoint at = DeviceOf(kElemVirtualPage, p);
        MoveTo(at);
        Click(at);
    }
    // Six inches measured, shown in the chosen unit under its name.
    EXPECT_NEAR(MapDistanceTotalValue(), 6.0, 0.02);
    EXPECT_EQ(MapDistanceRowText(2),
              MsgFormat("%10.4f", MapDistanceTotalValue() * kMetresPerInch / other.factor));
    EXPECT_EQ(MapDistanceRowText(1), "    0.0000");
    std::string name = other.name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(MapDistanceRowLabel(1), "Segment (" + name + "):");
    EXPECT_EQ(MapDistanceRowLabel(2), "Total (" + name + "):");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(MapDistanceWindow());
}

TEST_F(ToolsTest, TheWindowMenuAndTheInfoButtonShowAndHideTheInfoWindowAndTheToolbar)
{
    const WindowHandle info = CmdInfoWindow();
    ASSERT_TRUE(info);
    const WindowHandle toolbar = TbarWindow();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(CmdToolbarWindow(), toolbar);
    // The item names what it will do.
    EXPECT_TRUE(WindowIsVisible(toolbar));
    EXPECT_TRUE(Menu({"Window", "Hide Toolbar"}));
    EXPECT_FALSE(WindowIsVisible(toolbar));
    EXPECT_TRUE(Menu({"Window", "Show Toolbar"}));
    EXPECT_TRUE(WindowIsVisible(toolbar));

    PrefsRecord prefs = IniCurrent();
    prefs.buttonBar = 1;
    IniApplySettings(prefs);
    BbarRebuild();
    WindowHandle button;
    for (WindowHandle w = WindowFirstChild(BbarWindow()); w; w = WindowNextSibling(w))
        if (BbarButtonCommand(w) == static_cast<std::uint16_t>(CommandId::WindowInfo))
            button = w;
    ASSERT_TRUE(button);
    const auto click = [button] {
        QWidget* widget = TestWindowWidget(button);
        ASSERT_NE(widget, nullptr);
        TestClick(*widget);
    };
    const bool shown = WindowIsVisible(info);
    click();
    EXPECT_NE(WindowIsVisible(info), shown);
    EXPECT_TRUE(Menu({"Window", WindowIsVisible(info) ? "Hide Info Window" : "Show Info Window"}));
    EXPECT_EQ(WindowIsVisible(info), shown);
    click();
    click();
    EXPECT_EQ(WindowIsVisible(info), shown);
}

TEST_F(ToolsTest, SortOrdersAskForTheLayerThroughTheSelectLayerPrompt)
{
    // No table window is in front, so the layer is asked for; cancelling it ends the command.
    QString asked;
    QTimer::singleShot(0, [&asked] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            asked = modal->objectName();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    EXPECT_EQ(SortOrdersDialog(*DbCurrentDatabase()), 0);
    EXPECT_EQ(asked, "SelectLayer");
}

// Each command that asks for its layer gives the prompt its own help: F1 there opens the command's
// topic, not the prompt's.
TEST_F(ToolsTest, TheSelectLayerPromptOpensTheTopicOfTheCommandThatAsks)
{
    // Define Columns asks among the layers with a table of their own: a plain table opened here.
    const std::filesystem::path cities = home_.File("cities.dbf");
    std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/us_cities.dbf", cities);
    ASSERT_TRUE(DbOpenFile(*DbCurrentDatabase(), cities.string(), 1).Valid());
    const std::pair<QStringList, const char*> commands[] = {
        {{"Window", "Open Table..."}, "window-open-table"},
        {{"Window", "Open Statistics..."}, "window-open-statistics"},
        {{"Table", "Sort Orders..."}, "table-sort-orders"},
        {{"Table", "Define Columns..."}, "table-define-columns"},
    };
    for (const auto& [path, topic] : commands) {
        std::string shown;
        TestWhenShown prompt(QStringLiteral("SelectLayer"), [&shown](QWidget& dialog) {
            TestKey(dialog, Qt::Key_F1);
            shown = HelpShownTopic();
            HelpClose();
            TestClick(*TestFindChild<QPushButton>(dialog, QStringLiteral("Cancel")));
        });
        EXPECT_TRUE(Menu(path)) << path.join('>').toStdString();
        EXPECT_TRUE(prompt.Fired()) << path.join('>').toStdString();
        EXPECT_EQ(shown, topic);
        EXPECT_TRUE(HelpHasTopic(topic));
    }
}

TEST_F(ToolsTest, ARecreatedToolbarPressesTheArmedToolAndTheDrawingTarget)
{
    ClickItem(kTbarPageDrawingItem);
    ClickItem(ToolItemOf(ToolKind::ZoomOut), true); // picked to stay
    ASSERT_EQ(ToolPage().activeTool, ToolKind::ZoomOut);
    // Larger buttons chosen in the preferences re-create the toolbar in its other style.
    const WindowHandle old = TbarWindow();
    ASSERT_EQ(TbarStyle(), kTbarStyleNormal);
    TestWhenShown prefs(QStringLiteral("Preferences"), [](QWidget& dialog) {
        auto* size = TestFindChild<QComboBox>(dialog, QStringLiteral("ButtonSet"));
        ASSERT_NE(size, nullptr);
        TestChoose(*size, size->count() - 1);
        TestClick(*TestFindChild<QAbstractButton>(dialog, QStringLiteral("OK")));
    });
    ASSERT_TRUE(Menu({"File", "Preferences..."}));
    Settle();
    ASSERT_TRUE(prefs.Fired());
    EXPECT_EQ(TbarStyle(), kTbarStyleOther);
    ASSERT_TRUE(TbarWindow());
    EXPECT_NE(TbarWindow(), old);
    EXPECT_TRUE(TbarItemPressed(ToolItemOf(ToolKind::ZoomOut)));
    EXPECT_FALSE(TbarItemPressed(kTbarPointerItem));
    EXPECT_TRUE(TbarItemPressed(kTbarPageDrawingItem));
    EXPECT_FALSE(TbarItemPressed(kTbarLayerItem));
    EXPECT_EQ(ToolPage().activeTool, ToolKind::ZoomOut);
    EXPECT_EQ(ToolPage().drawTarget, DrawTarget::Page);
    // The Window menu shows and hides the new toolbar.
    EXPECT_EQ(CmdToolbarWindow(), TbarWindow());
    EXPECT_TRUE(Menu({"Window", "Hide Toolbar"}));
    EXPECT_FALSE(WindowIsVisible(TbarWindow()));
    EXPECT_TRUE(Menu({"Window", "Show Toolbar"}));
    EXPECT_TRUE(WindowIsVisible(TbarWindow()));
    // The tool still works after the re-creation, and stays.
    const MapRect before = SGrafGetWorldWindow(kElemPageView);
    Click(DeviceOf(kElemVirtualPage, Centre(before)));
    const MapRect after = SGrafGetWorldWindow(kElemPageView);
    EXPECT_GT(after.xmax - after.xmin, before.xmax - before.xmin);
    EXPECT_EQ(ToolPage().activeTool, ToolKind::ZoomOut);
    EXPECT_TRUE(TbarItemPressed(ToolItemOf(ToolKind::ZoomOut)));
}

TEST_F(ToolsTest, ARectangleDrawnOnThePageIsSelectedAndMovesWithThePointer)
{
    ClickItem(kTbarPageDrawingItem);
    ASSERT_TRUE(TbarItemEnabled(ToolItemOf(ToolKind::Rectangle)));
    const MapRect frameBefore = SGrafGetViewport(PageElementAt(kPageFrame).elementId);
    const MapRect frameVdcBefore = SGrafGetWorldWindow(kElemPageView);
    Pick(ToolKind::Rectangle);
    const EventPoint a = DeviceOf(kElemVirtualPage, {2000, 2000});
    const EventPoint b = DeviceOf(kElemVirtualPage, {4000, 3000});
    Drag(a, b);
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
    WindowUpdateNow(page_);
    EXPECT_EQ(SGrafGetViewport(PageElementAt(kPageFrame).elementId), frameBefore);
    EXPECT_EQ(SGrafGetWorldWindow(kElemPageView), frameVdcBefore);
    ASSERT_EQ(DobjCountKind(kDobjAllKinds), 1);
    const DobjId made =
        DobjFindFirst(kDobjPageRoot, kEmptyRect, kDobjAllKinds, kDobjStateSet, kDobjStateEither);
    ASSERT_TRUE(made);
    const MapRect box = DobjRead(made).box;
    EXPECT_NEAR(box.xmin, 2000, 15);
    EXPECT_NEAR(box.ymax, 3000, 15);
    // A drag on the selected rectangle moves it by the drag, and ends the undoable edit before it.
    const MapPoint inside{box.xmin + (box.xmax - box.xmin) / 4, box.ymin + (box.ymax - box.ymin) / 4};
    const EventPoint from = DeviceOf(kElemVirtualPage, inside);
    UndoPush({UndoOp::Undo, {}, UndoKind::SelectionChange, 0, [](UndoEntry&) -> std::int16_t { return 0; }});
    Drag(from, {from.x + 50, from.y});
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
    const MapRect moved = DobjRead(made).box;
    const MapPoint shift = WorldOf(kElemVirtualPage, {from.x + 50, from.y});
    // Both ends of the drag snap to the page's grid (a quarter inch by default).
    constexpr std::int32_t kPageGrid = 250;
    EXPECT_EQ((moved.xmin - box.xmin) % kPageGrid, 0);
    EXPECT_NEAR(moved.xmin - box.xmin, shift.x - inside.x, kPageGrid);
    EXPECT_EQ(moved.ymin, box.ymin);
    // A click on empty ground clears the drawing's selection, which ends the undoable edit too.
    UndoPush({UndoOp::Undo, {}, UndoKind::SelectionChange, 0, [](UndoEntry&) -> std::int16_t { return 0; }});
    Click(DeviceOf(kElemVirtualPage, {moved.xmax + 1500, moved.ymin}));
    EXPECT_FALSE(DobjIsSelected(made));
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
    // A click on it selects it again, and ends the undoable edit as well.
    UndoPush({UndoOp::Undo, {}, UndoKind::SelectionChange, 0, [](UndoEntry&) -> std::int16_t { return 0; }});
    Click(DeviceOf(kElemVirtualPage,
                   {moved.xmin + (moved.xmax - moved.xmin) / 4, moved.ymin + (moved.ymax - moved.ymin) / 4}));
    EXPECT_TRUE(DobjIsSelected(made));
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
    // A rectangle dragged along a line makes nothing.
    Pick(ToolKind::Rectangle);
    Drag(a, {a.x + 40, a.y});
    EXPECT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);

    // Duplicating leaves the moved copy selected and the source where it was, deselected.
    ToolState& state = ToolCurrentState();
    state.anchorPoint = {0, 0};
    state.movingPoint = {1000, 500};
    ToolMoveObjects(state, kToolMoveDuplicate);
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 2U);
    EXPECT_FALSE(DobjIsSelected(made));
    const DobjId copy = DobjChildren(kDobjPageRoot).back();
    EXPECT_TRUE(DobjIsSelected(copy));
    EXPECT_EQ(DobjRead(copy).box.xmin, moved.xmin + 1000);
    EXPECT_EQ(DobjRead(copy).box.ymin, moved.ymin + 500);
    // Deleting takes the selected copy away only.
    EXPECT_EQ(ToolDeleteSelectedObjects(state), 1);
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);
    EXPECT_EQ(DobjChildren(kDobjPageRoot).front(), made);
}

TEST_F(ToolsTest, APolygonNeedsThreeVerticesAndANewLineTakesTheLineOfThePolygonSelected)
{
    ClickItem(kTbarPageDrawingItem);
    const auto digitise = [&](std::initializer_list<MapPoint> vertices) {
        Pick(ToolKind::Polygon);
        for (auto p = vertices.begin(); p + 1 != vertices.end(); ++p) {
            MoveTo(DeviceOf(kElemVirtualPage, *p));
            Click(DeviceOf(kElemVirtualPage, *p));
        }
        // The last vertex is the double click's first press.
        MoveTo(DeviceOf(kElemVirtualPage, *(vertices.end() - 1)));
        DoubleClick(DeviceOf(kElemVirtualPage, *(vertices.end() - 1)));
        Settle();
    };
    // Two vertices make nothing.
    digitise({{2000, 2000}, {4000, 2000}});
    EXPECT_TRUE(DobjChildren(kDobjPageRoot).empty());
    // Three make a triangle, stored as collected: no closing vertex.
    digitise({{2000, 2000}, {4000, 2000}, {3000, 4000}});
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);
    const DobjId triangle = DobjChildren(kDobjPageRoot).front();
    EXPECT_EQ(DobjRead(triangle).kind, DobjKind::Polygon);
    EXPECT_EQ(DobjGetPoints(triangle).points.size(), 3U);

    // The pointer's click on the triangle picks up its line for the next object.
    DrawObject styled = DobjRead(triangle);
    styled.attr.line.colour = ClrExplicit(200, 0, 0);
    styled.attr.line.width = 40;
    DobjWrite(triangle, styled);
    ASSERT_NE(DobjDefaultAttr().line.colour.value, styled.attr.line.colour.value);
    Click(DeviceOf(kElemVirtualPage, {5000, 6000})); // empty ground first: nothing selected
    Click(DeviceOf(kElemVirtualPage, {3000, 2500}));
    ASSERT_TRUE(DobjIsSelected(triangle));
    Pick(ToolKind::Line);
    Drag(DeviceOf(kElemVirtualPage, {5000, 5000}), DeviceOf(kElemVirtualPage, {7000, 5000}));
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 2U);
    const DrawObject line = DobjRead(DobjChildren(kDobjPageRoot).back());
    EXPECT_EQ(line.kind, DobjKind::Polyline);
    EXPECT_EQ(line.attr.line.colour.value, styled.attr.line.colour.value);
    EXPECT_EQ(line.attr.line.width, styled.attr.line.width);
}

TEST_F(ToolsTest, TheTitleMovesAndResizesByItsFrameOnThePage)
{
    ClickItem(kTbarPageDrawingItem);
    const PageElementId legend = PageElementAt(kPageTitle).elementId;
    ASSERT_NE(PageElementAt(kPageTitle).present, 0);
    const MapRect before = SGrafGetViewport(legend);
    const MapPoint middle{(before.xmin + before.xmax) / 2, (before.ymin + before.ymax) / 2};
    const EventPoint at = DeviceOf(kElemVirtualPage, middle);
    Click(at);
    ASSERT_TRUE(PageIsElementSelected(kPageTitle));
    // The press shows the move cursor, the pointer's own comes back with the release.
    EXPECT_EQ(DragShowing(at, {at.x - 40, at.y - 30}), kPicCursorMove);
    EXPECT_EQ(WindowGetCursor(ToolPageWindow()).picture, kPicCursorPointerPage);
    const MapRect moved = SGrafGetViewport(legend);
    EXPECT_LT(moved.xmin, before.xmin);
    EXPECT_LT(moved.ymin, before.ymin);
    EXPECT_EQ(moved.xmax - moved.xmin, before.xmax - before.xmin);
    // The corner handle (xmax, ymax) drags that corner only.
    const EventPoint corner = DeviceOf(kElemVirtualPage, {moved.xmax, moved.ymax});
    // The upper right corner resizes along the rising diagonal.
    EXPECT_EQ(DragShowing(corner, {corner.x + 30, corner.y + 20}), kPicCursorSizeDiagonalUp);
    const MapRect resized = SGrafGetViewport(legend);
    EXPECT_NEAR(resized.xmin, moved.xmin, 1);
    EXPECT_NEAR(resized.ymin, moved.ymin, 1);
    EXPECT_GT(resized.xmax, moved.xmax);
    EXPECT_GT(resized.ymax, moved.ymax);
}

TEST_F(ToolsTest, ARightClickOrADoubleClickOpensTheDialogOfTheElementUnderIt)
{
    const EventPoint title =
        DeviceOf(kElemVirtualPage, Centre(SGrafGetViewport(PageElementAt(kPageTitle).elementId)));
    const EventPoint map = DeviceOf(kElemMap, Centre(SGrafGetWorldWindow(kElemMap)));
    struct Row
    {
        const char* dialog;
        EventPoint at;
        bool twice; // a double click, else a right click
    };
    // The frame around the map, beside the map frame: its frame style.
    const EventPoint frame = DeviceOf(kElemVirtualPage, {700, 4000});
    const Row rows[] = {{"TitleBlock", title, false},
                        {"TitleBlock", title, true},
                        {"Layers", map, true},
                        {"FrameStyle", frame, false},
                        {"FrameStyle", frame, true}};
    for (const Row& r : rows) {
        TestWhenShown shown(QString::fromLatin1(r.dialog), [](QWidget& w) {
            if (auto* cancel = TestFindChild<QAbstractButton>(w, QStringLiteral("Cancel")))
                TestClick(*cancel);
            else
                TestClick(*TestFindChild<QAbstractButton>(w, QStringLiteral("Close")));
        });
        if (r.twice)
            DoubleClick(r.at);
        else
            QTest::mouseClick(&Canvas(), Qt::RightButton, Qt::NoModifier, At(r.at));
        Settle();
        EXPECT_TRUE(shown.Fired()) << r.dialog << (r.twice ? " by a double click" : " by a right click");
    }
}

TEST_F(ToolsTest, TheMapLegendDialogChoosesTheRowTextsByNameAndCountsColumnsAndPoints)
{
    MapLegend().textSource = kLegendTextName;
    MapLegend().columns = 1;
    MapLegend().swatchSize = 18;
    bool shownAsNames = false;
    TestWhenShown dialog(QStringLiteral("MapLegendBlock"), [&](QWidget& w) {
        auto* texts = TestFindChild<QComboBox>(w, QStringLiteral("TextSource"));
        auto* columns = TestFindChild<QSpinBox>(w, QStringLiteral("Columns"));
        auto* swatch = TestFindChild<QSpinBox>(w, QStringLiteral("SwatchSize"));
        ASSERT_TRUE(texts && columns && swatch);
        shownAsNames = texts->count() == 2 && texts->currentIndex() == 0 && columns->value() == 1 &&
                       swatch->value() == 18;
        TestChoose(*texts, 1);
        columns->setValue(3);
        swatch->setValue(24);
        TestClick(*TestFindChild<QAbstractButton>(w, QStringLiteral("OK")));
    });
    EXPECT_EQ(ThmRunLegendDialog(ElementRepaint::No), 1);
    EXPECT_TRUE(dialog.Fired());
    EXPECT_TRUE(shownAsNames);
    EXPECT_EQ(MapLegend().textSource, kLegendTextDescription);
    EXPECT_EQ(MapLegend().columns, 3);
    EXPECT_EQ(MapLegend().swatchSize, 24);
}

TEST_F(ToolsTest, ArrangeAlignsObjectsWithPageElementsAndPasteDuplicatesAndClearDeletes)
{
    ClickItem(kTbarPageDrawingItem);
    ASSERT_NE(PageElementAt(kPageTitle).present, 0);
    const MapRect title = PageElementRect(kPageTitle, true);
    Pick(ToolKind::Rectangle);
    Drag(DeviceOf(kElemVirtualPage, {title.xmin + 1500, 2000}),
         DeviceOf(kElemVirtualPage, {title.xmin + 3000, 3000}));
    const DobjId rect =
        DobjFindFirst(kDobjPageRoot, kEmptyRect, kDobjAllKinds, kDobjStateSet, kDobjStateEither);
    ASSERT_TRUE(rect);
    // Shift and a click on the title add it to the selection.
    const EventPoint middle =
        DeviceOf(kElemVirtualPage, Centre(SGrafGetViewport(PageElementAt(kPageTitle).elementId)));
    QTest::mouseClick(&Canvas(), Qt::LeftButton, Qt::ShiftModifier, At(middle));
    ASSERT_TRUE(PageIsElementSelected(kPageTitle));
    ASSERT_TRUE(DobjIsSelected(rect));

    // One object and one element: the object's left edge goes to the title's.
    ASSERT_TRUE(Menu({"Edit", "Arrange", "Align Left"}));
    MapRect box;
    ASSERT_TRUE(DobjGetBox(rect, box, true));
    EXPECT_EQ(box.xmin, PageElementRect(kPageTitle, true).xmin);
    EXPECT_EQ(PageElementRect(kPageTitle, true), title);

    // Right edges: the title moves to the object's.
    ASSERT_TRUE(Menu({"Edit", "Arrange", "Align Right"}));
    EXPECT_EQ(PageElementRect(kPageTitle, true).xmax, std::max(title.xmax, box.xmax));
    ASSERT_TRUE(DobjGetBox(rect, box, true));
    EXPECT_EQ(box.xmax, PageElementRect(kPageTitle, true).xmax);

    // Paste duplicates the selected object: the copy is selected, its source is not.
    QWidget* frame = Canvas().window();
    QTest::keyClick(frame, Qt::Key_V, Qt::ControlModifier);
    Settle();
    const std::vector<DobjId> objects = DobjChildren(kDobjPageRoot);
    ASSERT_EQ(objects.size(), 2U);
    EXPECT_EQ(objects.front(), rect);
    EXPECT_FALSE(DobjIsSelected(rect));
    EXPECT_TRUE(DobjIsSelected(objects.back()));
    MapRect copy;
    ASSERT_TRUE(DobjGetBox(objects.back(), copy, true));
    EXPECT_EQ(copy.xmin - box.xmin, 275);

    // Clear, by its Delete key, deletes the selected copy only.
    QTest::keyClick(frame, Qt::Key_Delete);
    Settle();
    EXPECT_EQ(DobjChildren(kDobjPageRoot), std::vector<DobjId>{rect});
}

// The frame around the map is selected like any element: it is a reference that the arrange commands
// align on (it never moves itself) and a copy of it alone pictures it.
TEST_F(ToolsTest, ThePageFrameAlignsWithARectangleAndIsCopiedAsAPicture)
{
    ClickItem(kTbarPageDrawingItem);
    const MapRect frame = PageElementRect(kPageFrame, true);
    Pick(ToolKind::Rectangle);
    Drag(DeviceOf(kElemVirtualPage, {frame.xmin + 1500, 2000}),
         DeviceOf(kElemVirtualPage, {frame.xmin + 3000, 3000}));
    const DobjId rect =
        DobjFindFirst(kDobjPageRoot, kEmptyRect, kDobjAllKinds, kDobjStateSet, kDobjStateEither);
    ASSERT_TRUE(rect);
    PageSetElementSelected(kPageFrame, true);
    ASSERT_TRUE(Menu({"Edit", "Arrange", "Align Left"}));
    MapRect box;
    ASSERT_TRUE(DobjGetBox(rect, box, true));
    EXPECT_EQ(box.xmin, frame.xmin);
    EXPECT_EQ(PageElementRect(kPageFrame, true), frame);

    DobjSetSelected(rect, DobjMode::Clear);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QTest::keyClick(Canvas().window(), Qt::Key_C, Qt::ControlModifier);
    Settle();
    const QImage picture = clipboard->image();
    ASSERT_FALSE(picture.isNull());
    EXPECT_NEAR(double(picture.width()) / picture.height(),
                double(frame.xmax - frame.xmin) / (frame.ymax - frame.ymin), 0.05);
    PageSetElementSelected(kPageFrame, false);
}

TEST_F(ToolsTest, APaintOfTheMapAloneLeavesTheRestOfThePageAsItWas)
{
    WindowUpdateNow(page_);
    const std::vector<std::uint32_t> whole = WindowImagePixels(page_);
    const DeviceRect client = WindowClientRect(page_);
    SmallRect map{};
    ASSERT_TRUE(SGrafElementVdcRect(kElemMap, map));
    MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
    WindowUpdateNow(page_);
    const std::vector<std::uint32_t> after = WindowImagePixels(page_);
    ASSERT_EQ(after.size(), whole.size());
    // Rows above the map (the title and the frame) are untouched by the map's repaint.
    const int width = client.xmax - client.xmin;
    const int rowsAbove = client.ymax - 1 - map.ymax - 2;
    ASSERT_GT(rowsAbove, 0);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(rowsAbove * width) && i < after.size(); ++i)
        differ += after[i] != whole[i] ? 1 : 0;
    EXPECT_EQ(differ, 0U);
}

TEST_F(ToolsTest, ThePointerSelectsTheFeatureUnderAClickAndClearsOnEmptyGround)
{
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    // The middle of the contiguous states lies in Kansas or Nebraska, well inside a state.
    Click(DeviceOf(kElemMap, Centre(view)));
    Settle();
    StatRefreshPane(kPaneSelection);
    EXPECT_EQ(StatPaneText(kPaneSelection).rfind("1 ", 0), 0U) << StatPaneText(kPaneSelection);
    // A rectangle over much of the map selects many.
    const EventPoint a = DeviceOf(kElemMap, {view.xmin + (view.xmax - view.xmin) / 4, Centre(view).y});
    const EventPoint b = DeviceOf(
        kElemMap, {view.xmax - (view.xmax - view.xmin) / 4, view.ymax - (view.ymax - view.ymin) / 8});
    Drag(a, b);
    Settle();
    StatRefreshPane(kPaneSelection);
    EXPECT_GT(NumParsePrefix<int>(StatPaneText(kPaneSelection)).value_or(0), 5)
        << StatPaneText(kPaneSelection);
}

TEST_F(ToolsTest, AStateBorderIsOneScreenPixelWhereItsLatitudeFallsAndAClickThereSelectsAState)
{
    // Run once more at a pixel ratio of 2 (shell_ratio2): the border lands on the screen pixel
    // that the half-pixel fine conversion gives, and the click, in logical pixels, still picks.
    const char* expected = std::getenv("TAVOR_EXPECT_PIXEL_RATIO");
    const int fine = expected != nullptr ? NumParse<int>(expected).value_or(1) : 1;
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    // Kansas and Nebraska meet along 40.002037 degrees north at 98.9 degrees west.
    const MapPoint border{-98900000, 40002037};
    const ElementTransform& map = SGrafElement(kElemMap);
    const ElementTransform& device = SGrafElement(kElemDevice);
    const auto x = static_cast<int>(SGrafFineToDeviceX(device, SGrafForwardFineX(map, border.x, fine), fine));
    const auto y = static_cast<int>(SGrafFineToDeviceY(device, SGrafForwardFineY(map, border.y, fine), fine));
    const QImage image = TestBitmapImage(MapImageBitmap());
    ASSERT_EQ(image.devicePixelRatio(), fine);
    ASSERT_TRUE(x > 0 && x < image.width() && y > 0 && y + 1 < image.height()) << x << "," << y;
    const auto at = [&](int row) { return image.pixel(x, image.height() - 1 - row) & 0xFFFFFF; };
    EXPECT_NE(at(y), at(y - 1)) << "Kansas";
    EXPECT_NE(at(y), at(y + 1)) << "Nebraska";

    Click({x / fine, y / fine});
    Settle();
    EXPECT_EQ(SelectedFeatures(), 1);
}

TEST_F(ToolsTest, CircleAndPolygonSelectionsSelectTheFeaturesInsideThem)
{
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    ASSERT_TRUE(TbarItemEnabled(ToolItemOf(ToolKind::CircleSelect)));
    ASSERT_TRUE(TbarItemEnabled(ToolItemOf(ToolKind::PolygonSelect)));
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const MapPoint mid = Centre(view);
    const std::int32_t w = view.xmax - view.xmin, h = view.ymax - view.ymin;

    // A circle dragged from the middle of the states over a sixth of the map takes several.
    Pick(ToolKind::CircleSelect);
    Drag(DeviceOf(kElemMap, mid), DeviceOf(kElemMap, {mid.x + w / 6, mid.y}));
    Settle();
    const int inCircle = SelectedFeatures();
    EXPECT_GT(inCircle, 3);
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);

    // A small circle takes fewer, and at least the state it stands in.
    Pick(ToolKind::CircleSelect);
    Drag(DeviceOf(kElemMap, mid), DeviceOf(kElemMap, {mid.x + w / 60, mid.y}));
    Settle();
    EXPECT_GE(SelectedFeatures(), 1);
    EXPECT_LT(SelectedFeatures(), inCircle);

    // A triangle over the eastern half, finished by a double click, takes many, and its figure is
    // taken back afterwards.
    Pick(ToolKind::PolygonSelect);
    const std::vector<MapPoint> triangle{
        {mid.x, view.ymax - h / 10}, {view.xmax - w / 20, mid.y}, {mid.x, view.ymin + h / 10}};
    for (const MapPoint p : triangle) {
        const EventPoint at = DeviceOf(kElemMap, p);
        MoveTo(at);
        Click(at);
    }
    DoubleClick(DeviceOf(kElemMap, triangle.back()));
    Settle();
    const int inTriangle = SelectedFeatures();
    EXPECT_GT(inTriangle, 5);
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
    EXPECT_EQ(ToolCurrentState().vertexCount, 0);
}

TEST_F(ToolsTest, APolygonSelectionEndsOnADoubleClickAtOnePlaceAndLeavesNoTraceOnThePage)
{
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const std::int32_t w = view.xmax - view.xmin, h = view.ymax - view.ymin;
    WindowUpdateNow(page_);
    const std::vector<std::uint32_t> before = WindowImagePixels(page_);

    // A triangle over the sea off the south-west, where no state is.
    Pick(ToolKind::PolygonSelect);
    const EventPoint a = DeviceOf(kElemMap, {view.xmin + w / 40, view.ymin + h / 40});
    const EventPoint b = DeviceOf(kElemMap, {view.xmin + w / 8, view.ymin + h / 40});
    const EventPoint c = DeviceOf(kElemMap, {view.xmin + w / 40, view.ymin + h / 8});
    MoveTo(a);
    Click(a);
    // The second press comes as a double click, as Qt gives it when the pointer was not seen
    // moving between the presses: far from the first, it is a vertex of its own.
    QTest::mouseDClick(&Canvas(), Qt::LeftButton, Qt::NoModifier, At(b));
    Release(b);
    EXPECT_EQ(ToolPage().activeTool, ToolKind::PolygonSelect);
    EXPECT_EQ(ToolCurrentState().vertexCount, 2);
    MoveTo(c);
    DoubleClick(c);
    Settle();
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
    EXPECT_EQ(SelectedFeatures(), 0);
    // The figure was on the page while it was collected; it is all gone now.
    WindowUpdateNow(page_);
    EXPECT_TRUE(WindowImagePixels(page_) == before);
}

TEST_F(ToolsTest, ADraggedCircleShowsItsRadiusInTheDistanceUnitInThePageTitle)
{
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const MapPoint mid = Centre(view);
    const MapPoint edge{mid.x + (view.xmax - view.xmin) / 10, mid.y};
    const std::string before = WindowGetText(page_);
    Pick(ToolKind::CircleSelect);
    Press(DeviceOf(kElemMap, mid));
    DragTo(DeviceOf(kElemMap, {mid.x + (view.xmax - view.xmin) / 20, mid.y}));
    DragTo(DeviceOf(kElemMap, edge));
    // The ground radius in the distance unit of the status bar and the distance window, named.
    const std::string title = WindowGetText(page_);
    const std::string unit = UnitName(UnitForMode(kUnitDistance));
    ASSERT_FALSE(unit.empty());
    ASSERT_EQ(title.rfind("Radius: ", 0), 0u) << title;
    EXPECT_EQ(title.substr(title.size() - unit.size() - 1), " " + unit) << title;
    const double shown =
        NumParsePrefix<double>(std::string_view(title).substr(std::strlen("Radius: "))).value_or(0.0);
    const double expected = CrdDistance(mid, edge) * kMetresPerMile / UnitFactor(UnitForMode(kUnitDistance));
    EXPECT_NEAR(shown, expected, 0.01 * expected);
    Release(DeviceOf(kElemMap, edge));
    Settle();
    EXPECT_EQ(WindowGetText(page_), before);
}

namespace {

/// The dark pixels of a grabbed sample and the number of rows that hold any.
std::pair<int, int> Ink(const QImage& image)
{
    int pixels = 0, rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        int inRow = 0;
        for (int x = 0; x < image.width(); ++x)
            inRow += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
        pixels += inRow;
        rows += inRow > 0 ? 1 : 0;
    }
    return {pixels, rows};
}

} // namespace

TEST_F(ToolsTest, TheTextStyleSampleShowsTheStyleAsLargeAsItsAreaAndFollowsBold)
{
    bool checked = false;
    TestWhenShown dialog(QStringLiteral("TextStyle"), [&](QWidget& window) {
        auto* sample = TestFindChild<QWidget>(window, QStringLiteral("TextSample"));
        auto* bold = TestFindChild<QCheckBox>(window, QStringLiteral("Bold"));
        auto* cancel = TestFindChild<QWidget>(window, QStringLiteral("Cancel"));
        ASSERT_TRUE(sample && bold && cancel);
        if (bold->isChecked())
            TestClick(*bold);
        Settle();
        const auto [plain, rows] = Ink(TestGrab(*sample));
        // "Aa" fills much of the area's height rather than a line of the dialog's font.
        EXPECT_GT(rows, sample->height() / 3);
        TestClick(*bold);
        Settle();
        EXPECT_GT(Ink(TestGrab(*sample)).first, plain * 11 / 10);
        checked = true;
        TestClick(*cancel);
    });
    DobjTextStyleDialog();
    EXPECT_TRUE(dialog.Fired());
    EXPECT_TRUE(checked);
}

TEST_F(ToolsTest, TheTextStylesBoxSampleOpensTheFrameStyleOfTheTextsBox)
{
    DobjDefaultAttr().drawFlags &= static_cast<std::uint16_t>(~(kDrawShadow | kDrawTextBox));
    bool framed = false;
    TestWhenShown text(QStringLiteral("TextStyle"), [&](QWidget& window) {
        auto* boxed = TestFindChild<QCheckBox>(window, QStringLiteral("Boxed"));
        auto* place = TestFindChild<QWidget>(window, QStringLiteral("FrameSample"));
        auto* ok = TestFindChild<QWidget>(window, QStringLiteral("OK"));
        ASSERT_TRUE(boxed && place && ok);
        TestClick(*boxed);
        Settle();
        const QImage plain = TestGrab(*place);
        {
            TestWhenShown frame(QStringLiteral("FrameStyle"), [&](QWidget& style) {
                auto* shadow = TestFindChild<QCheckBox>(style, QStringLiteral("Shadow"));
                auto* confirm = TestFindChild<QWidget>(style, QStringLiteral("OK"));
                ASSERT_TRUE(shadow && confirm);
                if (!shadow->isChecked())
                    TestClick(*shadow);
                framed = true;
                TestClick(*confirm);
            });
            QCoreApplication::processEvents();
            QWidget* area = place->childAt(place->rect().center());
            TestClick(area != nullptr ? *area : *place);
            EXPECT_TRUE(frame.Fired());
        }
        Settle();
        EXPECT_NE(TestGrab(*place), plain); // the box sample shows the shadow now
        TestClick(*ok);
    });
    DobjTextStyleDialog();
    EXPECT_TRUE(text.Fired());
    EXPECT_TRUE(framed);
    const GraphicAttr& style = DobjDefaultAttr();
    EXPECT_NE(style.drawFlags & kDrawTextBox, 0);
    EXPECT_NE(style.drawFlags & kDrawShadow, 0);
    EXPECT_EQ(style.shadow.dx, 100);
}

TEST_F(ToolsTest, TheGeneralStyleGoesToTheSelectedPageElementsAndCancelChangesNothing)
{
    ClickItem(kTbarPageDrawingItem);
    Click(DeviceOf(kElemVirtualPage, Centre(SGrafGetViewport(PageElementAt(kPageTitle).elementId))));
    ASSERT_TRUE(PageIsElementSelected(kPageTitle));
    PageElementAt(kPageTitle).frameAttr.drawFlags &= static_cast<std::uint16_t>(~kDrawShadow);
    const GraphicAttr defaults = DobjDefaultAttr();
    const GraphicAttr title = PageElementAt(kPageTitle).frameAttr;
    const GraphicAttr scaleBar = PageElementAt(kPageScaleBar).frameAttr;
    // Each run turns the shadow on, then answers with the button named.
    auto answer = [](const char* button) {
        return [button](QWidget& window) {
            auto* shadow = TestFindChild<QCheckBox>(window, QStringLiteral("Shadow"));
            auto* press = TestFindChild<QWidget>(window, QString::fromLatin1(button));
            ASSERT_TRUE(shadow && press);
            if (!shadow->isChecked())
                TestClick(*shadow);
            TestClick(*press);
        };
    };
    {
        TestWhenShown dialog(QStringLiteral("ObjectStyle"), answer("Cancel"));
        DobjObjectStyleDialog();
        EXPECT_TRUE(dialog.Fired());
    }
    EXPECT_EQ(DobjDefaultAttr(), defaults);
    EXPECT_EQ(PageElementAt(kPageTitle).frameAttr, title);
    {
        TestWhenShown dialog(QStringLiteral("ObjectStyle"), answer("OK"));
        DobjObjectStyleDialog();
        EXPECT_TRUE(dialog.Fired());
    }
    const GraphicAttr& styled = PageElementAt(kPageTitle).frameAttr;
    EXPECT_EQ(styled, DobjDefaultAttr());
    EXPECT_NE(styled.drawFlags & kDrawShadow, 0);
    EXPECT_EQ(styled.shadow.dx, 100);
    EXPECT_EQ(styled.shadow.dy, -100);
    EXPECT_EQ(PageElementAt(kPageScaleBar).frameAttr, scaleBar); // not selected
}

TEST_F(ToolsTest, ACircleClickedWithoutADragAsksForItsRadius)
{
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const EventPoint mid = DeviceOf(kElemMap, Centre(view));
    // On the map the radius is a real number in the distance unit, which the dialog names as the
    // title names it while a circle is dragged; the figure keeps it in miles.
    Pick(ToolKind::CircleSelect);
    ClickWithRadius(mid, "MapRadius", "PageRadius", QStringLiteral("400.5"));
    EXPECT_EQ(radiusUnit_, MapDistanceUnitName(true));
    EXPECT_NE(radiusUnit_, "miles"); // the fixture's distance unit is another
    EXPECT_NEAR(MapDistanceInUnit(ToolCurrentState().radius, true), 400.5, 1e-9);
    EXPECT_GT(SelectedFeatures(), 3);

    // On the page it is a whole number of page units, and the circle has exactly that radius.
    ClickItem(kTbarPageDrawingItem);
    Pick(ToolKind::Circle);
    ClickWithRadius(DeviceOf(kElemVirtualPage, {3000, 3000}), "PageRadius", "MapRadius",
                    QStringLiteral("500"));
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);
    const MapRect box = DobjRead(DobjChildren(kDobjPageRoot).front()).box;
    EXPECT_NEAR(box.xmax - box.xmin, 1000, 2);
    EXPECT_NEAR(box.ymax - box.ymin, 1000, 2);

    // Cancel leaves the click's radius of 0: nothing is made.
    Pick(ToolKind::Circle);
    ClickWithRadius(DeviceOf(kElemVirtualPage, {6000, 3000}), "PageRadius", "MapRadius", QString());
    EXPECT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);
}

namespace {

/// The entry window of the text tool while it is open.
QTextEdit* TextEntry()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("EditWindow") && widget->isVisible())
            return qobject_cast<QTextEdit*>(widget);
    return nullptr;
}

/// The text objects of the page drawing with their texts, in drawing order.
std::vector<std::pair<DobjId, std::string>> PageTexts()
{
    std::vector<std::pair<DobjId, std::string>> texts;
    for (const DobjId id : DobjChildren(kDobjPageRoot))
        if (DobjRead(id).kind == DobjKind::Text)
            texts.emplace_back(id, DobjGetPoints(id).text);
    return texts;
}

} // namespace

TEST_F(ToolsTest, AResizePastTheOppositeCornerMirrorsButKeepsRectanglesAndSizesPositive)
{
    ClickItem(kTbarPageDrawingItem);
    Canvas().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Canvas().window()));
    // A rectangle and a text, both selected as they are made.
    Pick(ToolKind::Rectangle);
    Drag(DeviceOf(kElemVirtualPage, {2000, 2000}), DeviceOf(kElemVirtualPage, {4000, 3000}));
    Pick(ToolKind::Text);
    QTest::mouseClick(&Canvas(), Qt::LeftButton, Qt::NoModifier,
                      At(DeviceOf(kElemVirtualPage, {2500, 2400})));
    Settle();
    QTextEdit* entry = TextEntry();
    ASSERT_NE(entry, nullptr);
    QTest::keyClicks(entry, QStringLiteral("Flip"));
    QTest::keyClick(entry, Qt::Key_Return);
    Settle();
    const std::vector<DobjId> objects = DobjChildren(kDobjPageRoot);
    ASSERT_EQ(objects.size(), 2U);
    ASSERT_TRUE(DobjIsSelected(objects[0]) && DobjIsSelected(objects[1]));
    const DobjId rect = objects[0], text = objects[1];
    const float height = DobjStoredTextHeight(text);
    ASSERT_GT(height, 0.0F);

    // The rectangle's upper right handle dragged past its lower left corner: both turn over.
    MapRect box{};
    ASSERT_TRUE(DobjGetBox(rect, box, false));
    Drag(DeviceOf(kElemVirtualPage, {box.xmax, box.ymax}),
         DeviceOf(kElemVirtualPage, {box.xmin - 1000, box.ymin - 500}));
    const MapRect before = box;
    ASSERT_TRUE(DobjGetBox(rect, box, false));
    EXPECT_LT(box.xmin, box.xmax);
    EXPECT_LT(box.ymin, box.ymax);
    // Turned over about the fixed corner: the old left edge is now the right one.
    EXPECT_NEAR(box.xmax, before.xmin, 30);
    EXPECT_LT(box.xmin, before.xmin - 500);
    EXPECT_GT(DobjStoredTextHeight(text), 0.0F);
    EXPECT_GT(DobjRead(text).attr.text.size, 0);

    // The title's upper right corner dragged past its lower left one: an ordered frame.
    DobjSelectAll(kDobjPageRoot, DobjMode::Clear);
    const MapRect title = SGrafGetViewport(PageElementAt(kPageTitle).elementId);
    Click(DeviceOf(kElemVirtualPage, Centre(title)));
    ASSERT_TRUE(PageIsElementSelected(kPageTitle));
    Drag(DeviceOf(kElemVirtualPage, {title.xmax, title.ymax}),
         DeviceOf(kElemVirtualPage, {title.xmin - 500, title.ymin - 300}));
    const MapRect turned = SGrafGetViewport(PageElementAt(kPageTitle).elementId);
    EXPECT_LT(turned.xmin, turned.xmax);
    EXPECT_LT(turned.ymin, turned.ymax);
    EXPECT_NE(turned, title);
}

TEST_F(ToolsTest, APolylineOutlivesALossOfActivationAndARepaintKeepsItsRubberBand)
{
    ClickItem(kTbarPageDrawingItem);
    QWidget* frame = Canvas().window();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    Pick(ToolKind::Polyline);
    const std::vector<MapPoint> points{{2000, 2000}, {4000, 2500}, {5000, 4000}};
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        MoveTo(DeviceOf(kElemVirtualPage, points[i]));
        Click(DeviceOf(kElemVirtualPage, points[i]));
    }
    MoveTo(DeviceOf(kElemVirtualPage, points.back()));
    ASSERT_EQ(ToolCurrentState().vertexCount, 2);

    // A repaint of the page under the rubber band draws it again: the screen is as it was.
    WindowUpdateNow(page_);
    const std::vector<std::uint32_t> tracking = WindowImagePixels(page_);
    WindowInvalidateAll(page_);
    WindowUpdateNow(page_);
    EXPECT_EQ(WindowImagePixels(page_), tracking);

    // The info window activated and the frame again: the polyline is still being drawn.
    QWidget* info = TestWindowWidget(CmdInfoWindow());
    ASSERT_NE(info, nullptr);
    info->window()->activateWindow();
    Settle();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    Settle();
    EXPECT_EQ(ToolCurrentState().vertexCount, 2);
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Polyline);
    EXPECT_TRUE(DobjChildren(kDobjPageRoot).empty());
    // A double click at the last point adds it and finishes the polyline with the three: the
    // double click's second press adds no point of its own.
    DoubleClick(DeviceOf(kElemVirtualPage, points.back()));
    Settle();
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);
    EXPECT_EQ(DobjGetPoints(DobjChildren(kDobjPageRoot).front()).points.size(), 3U);
}

TEST_F(ToolsTest, AHorizontalLineResizedByItsEndStretchesAlongItAndStaysLevel)
{
    ClickItem(kTbarPageDrawingItem);
    Pick(ToolKind::Line);
    Drag(DeviceOf(kElemVirtualPage, {2000, 3000}), DeviceOf(kElemVirtualPage, {4000, 3000}));
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);
    const DobjId line = DobjChildren(kDobjPageRoot).front();
    const std::vector<MapPoint> before = DobjGetPoints(line).points;
    ASSERT_EQ(before.size(), 2U);
    ASSERT_EQ(before[0].y, before[1].y);
    // Its right end dragged further right and up: its height is nothing, so only its length changes.
    const MapPoint end{std::max(before[0].x, before[1].x), before[0].y};
    Drag(DeviceOf(kElemVirtualPage, end), DeviceOf(kElemVirtualPage, {end.x + 1000, end.y + 500}));
    const std::vector<MapPoint> after = DobjGetPoints(line).points;
    ASSERT_EQ(after.size(), 2U);
    EXPECT_EQ(after[0].y, before[0].y);
    EXPECT_EQ(after[1].y, before[1].y);
    EXPECT_GT(std::max(after[0].x, after[1].x), end.x + 500);
    EXPECT_EQ(std::min(after[0].x, after[1].x), std::min(before[0].x, before[1].x));
}

TEST_F(ToolsTest, ATwoLineTextWithQuotesTypedOnThePageSurvivesASaveAndIsEditedInPlace)
{
    ClickItem(kTbarPageDrawingItem);
    ASSERT_TRUE(TbarItemEnabled(ToolItemOf(ToolKind::Text)));
    QWidget* canvas = TestWindowWidget(page_);
    ASSERT_NE(canvas, nullptr);
    // The keyboard focus moves only within the active window.
    canvas->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas->window()));
    const EventPoint at = DeviceOf(kElemVirtualPage, {3000, 5000});
    Pick(ToolKind::Text);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, TestWidgetPoint(*canvas, at.x, at.y));
    Settle();
    QTextEdit* entry = TextEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->hasFocus());
    const int oneLine = entry->height();
    QTest::keyClicks(entry, QStringLiteral("Say \"hi\""));
    QTest::keyClick(entry, Qt::Key_Return, Qt::ShiftModifier); // a new line, not the end
    ASSERT_EQ(TextEntry(), entry);
    QTest::keyClicks(entry, QStringLiteral("and 'bye'"));
    EXPECT_GT(entry->height(), oneLine); // the window grew by the line
    QTest::keyClick(entry, Qt::Key_Return);
    Settle();
    EXPECT_EQ(TextEntry(), nullptr);
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
    const std::string typed = "Say \"hi\"\nand 'bye'";
    auto texts = PageTexts();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0].second, typed);
    const MapPoint anchor = DobjGetPoints(texts[0].first).points.at(0);
    EXPECT_NEAR(anchor.x, 3000, 15);
    EXPECT_NEAR(anchor.y, 5000, 15);
    EXPECT_TRUE(DobjIsSelected(texts[0].first));

    // Saved (File > Save As) and reopened (File > New, File > Open), the text is the same.
    const std::string project = home_.File("maps/texts.zpr");
    ASSERT_TRUE(FileCommand("Save As...", project));
    ASSERT_TRUE(Menu({"File", "New"}));
    Settle();
    EXPECT_TRUE(PageTexts().empty());
    ASSERT_TRUE(FileCommand("Open...", project));
    texts = PageTexts();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0].second, typed);

    // Picked with the text selected, the tool edits it: the entry shows its two lines, and the
    // change stays in the same object.
    ClickItem(kTbarPageDrawingItem);
    canvas = TestWindowWidget(page_);
    ASSERT_NE(canvas, nullptr);
    canvas->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas->window()));
    const DobjId text = texts[0].first;
    MapRect box{};
    ASSERT_TRUE(DobjGetBox(text, box, false));
    Click(DeviceOf(kElemVirtualPage, Centre(box))); // the pointer selects it
    ASSERT_TRUE(DobjIsSelected(text));
    Pick(ToolKind::Text);
    Settle();
    entry = TextEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->hasFocus());
    EXPECT_EQ(entry->toPlainText(), QString::fromStdString(typed));
    QTest::keyClick(entry, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(entry, QStringLiteral("!"));
    QTest::keyClick(entry, Qt::Key_Return);
    Settle();
    texts = PageTexts();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0].first, text);
    EXPECT_EQ(texts[0].second, typed + "!");
    EXPECT_EQ(DobjGetPoints(text).points.at(0), anchor);

    // Escape leaves the text as it was, and clicking elsewhere ends the entry as Enter does.
    Pick(ToolKind::Text);
    Settle();
    ASSERT_NE(entry = TextEntry(), nullptr);
    QTest::keyClicks(entry, QStringLiteral("lost"));
    QTest::keyClick(entry, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(DobjGetPoints(text).text, typed + "!");
    Pick(ToolKind::Text);
    Settle();
    ASSERT_NE(entry = TextEntry(), nullptr);
    QTest::keyClick(entry, Qt::Key_Backspace);
    canvas = TestWindowWidget(page_);
    ASSERT_NE(canvas, nullptr);
    const EventPoint elsewhere = DeviceOf(kElemVirtualPage, {8000, 1000});
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                      TestWidgetPoint(*canvas, elsewhere.x, elsewhere.y));
    Settle();
    EXPECT_EQ(TextEntry(), nullptr);
    EXPECT_EQ(DobjGetPoints(text).text, typed);
}

TEST_F(ToolsTest, EditingALongTextKeepsAllOfItAndNeedsNoNewObject)
{
    ClickItem(kTbarPageDrawingItem);
    // A text longer than a typed one may be, as a drawing file can hold it.
    const std::string longText(400, 'x');
    DobjPointList list;
    list.points = {{2000, 2000}};
    list.text = longText;
    const DobjId text = DobjMakeObject(DobjKind::Text, DobjDefaultAttr(), list);
    ASSERT_TRUE(text);
    DobjSetShown(text, DobjMode::Set);
    DobjUpdateBounds(text);
    // Selected by a click of the pointer on it.
    MapRect box{};
    ASSERT_TRUE(DobjGetBox(text, box, false));
    Click(DeviceOf(kElemVirtualPage, {box.xmin + 200, (box.ymin + box.ymax) / 2}));
    ASSERT_TRUE(DobjIsSelected(text));
    // No id is free: an edit that made its result anew would lose the text.
    std::vector<DobjId> filler;
    while (DobjCanAllocate() != 0)
        filler.push_back(DobjNewId());
    Pick(ToolKind::Text);
    Settle();
    QTextEdit* entry = TextEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->toPlainText().size(), 400);
    QTest::keyClick(entry, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(entry, QStringLiteral("yz"));
    QTest::keyClick(entry, Qt::Key_Return);
    Settle();
    for (const DobjId id : filler)
        DobjFreeId(id);
    ASSERT_EQ(PageTexts().size(), 1U);
    EXPECT_EQ(PageTexts()[0].first, text);
    EXPECT_EQ(DobjGetPoints(text).text, longText + "yz");
}

TEST_F(ToolsTest, TheSampleProjectOpensWithOneActiveLayer)
{
    // A project stores no choice of active layers: after the load the first layer is the one.
    std::string project = std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states/unemployment.zpr";
    WksClearModified(); // no question whether to save the file opened before
    ASSERT_TRUE(WksOpenProjectPrompted(project));
    Settle();
    ASSERT_GT(LpickChoice().layers.size(), 1U);
    EXPECT_EQ(LpickChoice().choice, kLpickOne);
    EXPECT_EQ(std::count(LpickChoice().marked.begin(), LpickChoice().marked.end(), true), 1);
}

TEST_F(ToolsTest, TheScalePaneGivesTheGroundAnInchStandsForOrMapUnitsPerInchOrCentimetre)
{
    std::string project = std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states/unemployment.zpr";
    WksClearModified();
    ASSERT_TRUE(WksOpenProjectPrompted(project));
    Settle();
    WindowUpdateNow(page_);
    ASSERT_EQ(MapProjection().kind, ProjectionKind::Projected);
    const double scale = MapElementScale(kElemMap); // a scale denominator
    ASSERT_GT(scale, 1e6);
    const auto pane = [](double value, const std::string& label) {
        return "Scale " + MsgFormat("%.2f", value) + " " + label;
    };
    // A projected map: the scale unit's own, miles to the inch, then kilometers to the centimeter.
    EXPECT_EQ(StatPaneText(kPaneScale), pane(scale / 63360, "Miles"));
    const PrefsRecord before = IniCurrent();
    PrefsRecord metric = before;
    metric.unitChoices[kUnitCoordinate - 1] = 1; // the second scale unit: kilometers
    IniApplySettings(metric);
    StatRefreshPane(kPaneScale);
    EXPECT_EQ(StatPaneText(kPaneScale), pane(scale / 100000, "Kilometers"));
    // A map in plain units has map units per inch for its scale: per centimeter for a metric unit.
    MapProjection().kind = ProjectionKind::Units;
    StatRefreshPane(kPaneScale);
    EXPECT_EQ(StatPaneText(kPaneScale), pane(scale / 2.54, "per cm"));
    IniApplySettings(before);
    StatRefreshPane(kPaneScale);
    EXPECT_EQ(StatPaneText(kPaneScale), pane(scale, "per inch"));
    MapProjection().kind = ProjectionKind::Projected;
}

TEST_F(ToolsTest, ADisabledToolSaysWhyInItsTipAndLosesThatOnceUsable)
{
    std::string project = std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states/unemployment.zpr";
    WksClearModified();
    ASSERT_TRUE(WksOpenProjectPrompted(project));
    Settle();
    // On the counties' features the text tool draws nothing; on the page it draws texts.
    const std::uint16_t text = ToolItemOf(ToolKind::Text);
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    ASSERT_FALSE(TbarItemEnabled(text));
    const QString why = QString::fromStdString(TextToUtf8(MsgText(kMsgWhyToolNotForLayer)));
    EXPECT_TRUE(TestWindowWidget(TbarItemWindow(text))->toolTip().contains(why));
    ClickItem(kTbarPageDrawingItem);
    ASSERT_TRUE(TbarItemEnabled(text));
    EXPECT_FALSE(TestWindowWidget(TbarItemWindow(text))->toolTip().contains(why));
}

TEST_F(ToolsTest, TheSampleProjectOpenedAndDrawnIsUnmodified)
{
    // Drawing makes the themes' statistics and counts current; that is no change to ask about.
    std::string project = std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states/unemployment.zpr";
    WksClearModified();
    ASSERT_TRUE(WksOpenProjectPrompted(project));
    EXPECT_TRUE(WksIsUnmodified());
    Settle();
    WindowUpdateNow(page_);
    Settle();
    ThmFlushCache();
    EXPECT_TRUE(WksIsUnmodified());
}

TEST_F(ToolsTest, ACircleSelectionOnTheProjectedCountyMapTakesTheCountiesInTheCircle)
{
    std::string project = std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states/unemployment.zpr";
    WksClearModified();
    ASSERT_TRUE(WksOpenProjectPrompted(project));
    Settle();
    WindowUpdateNow(page_);
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    // The counties are the one active layer, so that the states around them are not taken too.
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(LpickChoice().choice, kLpickOne);
    EXPECT_NE(LyrNameCopy(*db, LpickChoice().first).value_or("").find("COUNTIES"), std::string::npos);
    const MapPoint mid = Centre(SGrafGetWorldWindow(kElemMap));
    // The counties that a circle touches reach at most a county's size beyond it, and they are
    // about as wide as tall: one circle asked for (150 of the distance unit), one dragged out to
    // the east.
    const auto expectAbout = [&](double radiusMiles) {
        MapRect extent{};
        ASSERT_EQ(DbSelectionExtent(*db, extent), 1);
        const UnitFactors f = CrdDistanceToUnits(radiusMiles, mid);
        const double width = extent.xmax - extent.xmin, height = extent.ymax - extent.ymin;
        EXPECT_LT(width, 2 * f.fx * 1.6) << width << " x " << height;
        EXPECT_LT(height, 2 * f.fy * 1.6) << width << " x " << height;
        EXPECT_GT(width, 2 * f.fx * 0.9) << width << " x " << height;
        EXPECT_GT(height, 2 * f.fy * 0.9) << width << " x " << height;
        EXPECT_NEAR(width / height, 1.0, 0.25);
    };
    Pick(ToolKind::CircleSelect);
    ClickWithRadius(DeviceOf(kElemMap, mid), "MapRadius", "PageRadius", QStringLiteral("150"));
    ASSERT_GT(SelectedFeatures(), 10);
    expectAbout(MapGroundFromUnit(150.0));
    const EventPoint from = DeviceOf(kElemMap, mid);
    Pick(ToolKind::CircleSelect);
    Drag(from, {from.x + 60, from.y});
    Settle();
    ASSERT_GT(ToolCurrentState().radius, 0.0);
    expectAbout(ToolCurrentState().radius);
}

TEST_F(ToolsTest, TheDistanceToolEndsWhenAnotherWindowIsActivatedOrItsWindowIsClosed)
{
    // On the map the window's heading names the map.
    Pick(ToolKind::Distance);
    ASSERT_TRUE(MapDistanceWindow());
    EXPECT_EQ(WindowGetText(MapDistanceWindow()), "Map distance");
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const MapPoint mid = Centre(view);
    const auto measure = [&] {
        EventSend(page_, FrameworkEvent::Activate, 1);
        for (const MapPoint p : {mid, MapPoint{mid.x + (view.xmax - view.xmin) / 10, mid.y}}) {
            const EventPoint at = DeviceOf(kElemMap, p);
            MoveTo(at);
            Click(at);
        }
        ASSERT_EQ(ToolCurrentState().vertexCount, 2);
    };
    measure();
    // The total is the ground distance in the display unit (its factor counts metres).
    const std::vector<MapPoint>& path = ToolCurrentState().vertices;
    EXPECT_NEAR(MapDistanceTotalValue(),
                CrdDistance(path[0], path[1]) * kMetresPerMile / UnitFactor(UnitForMode(kUnitDistance)),
                1e-6 * MapDistanceTotalValue());
    EXPECT_GT(MapDistanceTotalValue(), 100.0); // a tenth of the states is hundreds of kilometres
    // Activating the distance window's own page keeps the measurement; another window ends it.
    EventSend(page_, FrameworkEvent::Activate, 1);
    EXPECT_EQ(ToolCurrentState().vertexCount, 2);
    // Window > Open Table (the one layer asked for is taken with OK): the table window is active.
    TestWhenShown chooseLayer(QStringLiteral("SelectLayer"), [](QWidget& w) {
        TestClick(*TestFindChild<QAbstractButton>(w, QStringLiteral("OK")));
    });
    ASSERT_TRUE(Menu({"Window", "Open Table..."}));
    Settle();
    EXPECT_EQ(ToolCurrentState().vertexCount, 0);
    EXPECT_FALSE(MapDistanceWindow());
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
    // The pointer armed again leaves the activation with the table window.
    EXPECT_TRUE(WindowActiveChild());
    EXPECT_NE(WindowActiveChild(), page_);
    EXPECT_EQ(WindowFirstChild(AppFrame()), WindowActiveChild());
    EXPECT_NE(QApplication::focusWidget(), &Canvas());

    // Closed by the user, the window ends the measurement too.
    Pick(ToolKind::Distance);
    measure();
    ASSERT_TRUE(MapDistanceWindow());
    EventSend(MapDistanceWindow(), FrameworkEvent::CloseRequest, 0);
    EXPECT_EQ(ToolCurrentState().vertexCount, 0);
    EXPECT_FALSE(MapDistanceWindow());
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
}

namespace {

/// The great-circle distance in metres between two points of a latitude / longitude map (millionths
/// of a degree), by the haversine formula on the mean earth radius: a judge of our own measures.
double GreatCircleMetres(MapPoint a, MapPoint b)
{
    constexpr double kMeanEarthRadiusMetres = 6371008.8;
    const double toRadians = std::acos(-1.0) / 180.0 / 1e6;
    const double phi1 = a.y * toRadians, phi2 = b.y * toRadians;
    const double dphi = phi2 - phi1, dlambda = (double(b.x) - a.x) * toRadians;
    const double h = std::sin(dphi / 2) * std::sin(dphi / 2) +
                     std::cos(phi1) * std::cos(phi2) * std::sin(dlambda / 2) * std::sin(dlambda / 2);
    return 2 * kMeanEarthRadiusMetres * std::asin(std::sqrt(h));
}

} // namespace

TEST_F(ToolsTest, TheMeasuredPathAndTheMapScaleAreThoseOfTheGreatCircle)
{
    ASSERT_EQ(MapProjection().kind, ProjectionKind::LatLon);
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const std::int32_t w = (view.xmax - view.xmin) / 8, h = (view.ymax - view.ymin) / 8;
    const MapPoint mid = Centre(view);
    // A path of two legs across the states, north-east and then south.
    const std::array<MapPoint, 3> path{MapPoint{mid.x - 3 * w, mid.y - 2 * h},
                                       MapPoint{mid.x + w, mid.y + 2 * h},
                                       MapPoint{mid.x + 3 * w, mid.y - 3 * h}};
    Pick(ToolKind::Distance);
    ASSERT_TRUE(MapDistanceWindow());
    double metres = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const EventPoint at = DeviceOf(kElemMap, path[i]);
        MoveTo(at);
        Click(at);
        if (i > 0)
            metres += GreatCircleMetres(ToolCurrentState().vertices[i - 1], ToolCurrentState().vertices[i]);
    }
    ASSERT_EQ(ToolCurrentState().vertexCount, 3);
    const double unit = UnitFactor(UnitForMode(kUnitDistance));
    ASSERT_GT(metres, 1e6);
    // The sphere of the measures is a little smaller than the mean one: within 0.2 %.
    EXPECT_NEAR(MapDistanceTotalValue(), metres / unit, 0.002 * metres / unit);
    EXPECT_EQ(MapDistanceRowText(2), MsgFormat("%10.4f", MapDistanceTotalValue()));
    // Backspace takes the last leg off the total; the segment from the vertex now last to the
    // pointer (still on the vertex taken back) shows instead. On the only vertex it ends the tool.
    const std::vector<MapPoint> vertices = ToolCurrentState().vertices;
    const double firstLeg = GreatCircleMetres(vertices[0], vertices[1]) / unit;
    Key(Qt::Key_Backspace);
    ASSERT_EQ(ToolCurrentState().vertexCount, 2);
    EXPECT_NEAR(MapDistanceTotalValue() - MapDistanceSegmentValue(), firstLeg, 0.002 * firstLeg);
    EXPECT_NEAR(MapDistanceSegmentValue(), GreatCircleMetres(vertices[1], vertices[2]) / unit,
                0.002 * metres / unit);
    Key(Qt::Key_Backspace);
    EXPECT_NEAR(MapDistanceTotalValue() - MapDistanceSegmentValue(), 0.0, 1e-6);
    Key(Qt::Key_Backspace);
    EXPECT_FALSE(MapDistanceWindow());
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);

    // The scale: the ground an inch of the frame covers at its centre, in inches.
    const MapRect& frame = SGrafGetViewport(kElemMap);
    const double perPageUnit = double(view.xmax - view.xmin) / (frame.xmax - frame.xmin);
    const auto halfInch = static_cast<std::int32_t>(500 * perPageUnit);
    const double inch =
        GreatCircleMetres({mid.x - halfInch, mid.y}, {mid.x + halfInch, mid.y}) / kMetresPerInch;
    EXPECT_NEAR(MapElementScale(kElemMap), inch, 0.002 * inch);
    // The map-scale dialog offers that scale and the frame's width on the ground in miles, along
    // the parallel through its centre.
    const MapScaleDialogBlock block = MapScaleFillBlock();
    EXPECT_NEAR(block.scale, inch, 0.002 * inch);
    const double degrees = std::acos(-1.0) / 180.0 / 1e6;
    const double frameMetres = 6371008.8 * std::cos(mid.y * degrees) * (view.xmax - view.xmin) * degrees;
    EXPECT_NEAR(block.widthMiles, frameMetres / kMetresPerMile, 0.002 * frameMetres / kMetresPerMile);
    EXPECT_NEAR(double(block.centreLat), double(mid.y), 1.0);
}

namespace {

/// A drawable object of the current drawing, shown and selected.
DobjId MakeSelected(DobjKind kind, std::vector<MapPoint> points, std::string text = {})
{
    DobjPointList list;
    list.points = std::move(points);
    list.text = std::move(text);
    const DobjId id = DobjMakeObject(kind, DobjDefaultAttr(), list);
    DobjSetShown(id, DobjMode::Set);
    DobjSetSelected(id, DobjMode::Set);
    return id;
}

} // namespace

TEST_F(ToolsTest, TheDistancePathShowsAlongItsWholeLengthOverTheCountyMap)
{
    std::string project = std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states/unemployment.zpr";
    WksClearModified();
    ASSERT_TRUE(WksOpenProjectPrompted(project));
    Settle();
    WindowUpdateNow(page_);
    const std::vector<std::uint32_t> clean = WindowImagePixels(page_);
    // A segment across the dense eastern counties, where the map is mostly outlines.
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const MapPoint mid = Centre(view);
    const std::int32_t w = (view.xmax - view.xmin) / 20, h = (view.ymax - view.ymin) / 20;
    const EventPoint from = DeviceOf(kElemMap, {mid.x + 2 * w, mid.y + 2 * h});
    const EventPoint to = DeviceOf(kElemMap, {mid.x + 6 * w, mid.y - 4 * h});
    Pick(ToolKind::Distance);
    for (const EventPoint at : {from, to}) {
        MoveTo(at);
        Click(at);
    }
    MoveTo({to.x, to.y - 40});
    ASSERT_EQ(ToolCurrentState().vertexCount, 2);
    const std::vector<std::uint32_t> drawn = WindowImagePixels(page_);
    ASSERT_EQ(drawn.size(), clean.size());
    // Along the fixed segment, at nearly every point, a pixel at most a pixel away changed by
    // well over a third of a channel's range: the path is seen whatever lies under it.
    const double ratio = WindowPixelRatio(page_);
    const DeviceRect client = WindowClientRect(page_);
    const int width = static_cast<int>(std::lround((client.xmax - client.xmin) * ratio));
    const int height = static_cast<int>(drawn.size()) / width;
    const int reach = static_cast<int>(std::lround(ratio));
    const auto changedNear = [&](double x, double y) {
        const int cx = static_cast<int>(x * ratio), cy = height - 1 - static_cast<int>(y * ratio);
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = std::clamp(cx + dx, 0, width - 1), py = std::clamp(cy + dy, 0, height - 1);
                const std::uint32_t a = clean[static_cast<std::size_t>(py * width + px)];
                const std::uint32_t b = drawn[static_cast<std::size_t>(py * width + px)];
                for (int shift : {0, 8, 16})
                    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) >= 0x60)
                        return true;
            }
        return false;
    };
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    ASSERT_GT(length, 50.0);
    // One point a pixel along it, the ends left out.
    const int points = static_cast<int>(length) - 4;
    int seen = 0;
    for (int i = 0; i < points; ++i) {
        const double t = (2.0 + i) / length;
        seen += changedNear(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t) ? 1 : 0;
    }
    EXPECT_GE(seen, points * 9 / 10);
    Key(Qt::Key_Escape);
    EXPECT_EQ(WindowImagePixels(page_), clean);
}

TEST_F(ToolsTest, APressHitsTheHandlesOfWhatItHitsAndASingleTextTurnsAboutItsAnchor)
{
    ClickItem(kTbarPageDrawingItem);
    WindowUpdateNow(page_);
    const MapPoint anchor{3000, 3000};
    const DobjId text = MakeSelected(DobjKind::Text, {anchor}, "Turn me");
    ASSERT_TRUE(text);
    DobjUpdateBounds(text);
    ToolState& s = ToolCurrentState();
    MapRect box{};
    ASSERT_TRUE(DobjGetBox(text, box, false));
    struct Row
    {
        MapPoint at;
        std::int16_t state; // 4 a handle, 2 the body, 3 nothing
        std::int16_t handle;
    };
    const MapPoint inside{(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2};
    const Row rows[] = {{anchor, 4, 9},                       // a text turns about its anchor only
                        {{box.xmax, box.ymax}, 2, 0},         // its corners are no handles
                        {inside, 2, 0},                       // the body
                        {{box.xmax + 3000, box.ymax}, 3, 0}}; // outside the selection's frame
    for (const Row& r : rows) {
        ToolDrawScope scope(s);
        s.drawTarget = DrawTarget::Page;
        ToolSetSpace(s);
        ToolSelectElement(s);
        s.currentPoint = r.at;
        s.hitHandle = 0;
        ToolHitTest(s);
        EXPECT_EQ(s.state, r.state) << r.at.x << "," << r.at.y;
        EXPECT_EQ(s.hitHandle, r.handle) << r.at.x << "," << r.at.y;
    }
    s.state = kToolIdle;

    // Dragged from its anchor straight up, the text turns a quarter about the anchor.
    const EventPoint from = DeviceOf(kElemVirtualPage, anchor);
    Drag(from, {from.x, from.y + 120});
    EXPECT_EQ(DobjGetPoints(text).points.at(0), anchor);
    EXPECT_NEAR(DobjRead(text).attr.text.rotation / 65536.0, 90.0, 1.0);

    // A selected symbol has no handles: a press on its box's corner is a press on its body.
    DobjSetSelected(text, DobjMode::Clear);
    const DobjId symbol = MakeSelected(DobjKind::Symbol, {{6000, 3000}});
    DobjUpdateBounds(symbol);
    ASSERT_TRUE(DobjGetBox(symbol, box, false));
    {
        ToolDrawScope scope(s);
        ToolSelectElement(s);
        s.currentPoint = {box.xmin, box.ymin};
        s.hitHandle = 0;
        ToolHitTest(s);
        EXPECT_NE(s.state, 4);
        EXPECT_EQ(s.hitHandle, 0);
    }
    s.state = kToolIdle;
}

TEST_F(ToolsTest, TheDuplicateGoesUpByTheHeightOfWhatThePointerHitLast)
{
    ClickItem(kTbarPageDrawingItem);
    // A tall and a low rectangle drawn with the tool, both selected by a box around them.
    for (const MapRect r : {MapRect{1000, 1000, 2000, 5000}, MapRect{4000, 1000, 5000, 2000}}) {
        Pick(ToolKind::Rectangle);
        Drag(DeviceOf(kElemVirtualPage, {r.xmin, r.ymin}), DeviceOf(kElemVirtualPage, {r.xmax, r.ymax}));
    }
    const std::vector<DobjId> drawn = DobjChildren(kDobjPageRoot);
    ASSERT_EQ(drawn.size(), 2U);
    Drag(DeviceOf(kElemVirtualPage, {500, 500}), DeviceOf(kElemVirtualPage, {5500, 5500}));
    ASSERT_TRUE(DobjIsSelected(drawn[0]) && DobjIsSelected(drawn[1]));
    // Shift and a click on the low one's body: it is what the pointer hit, and both stay selected.
    MapRect lowBox{}, tallBefore{};
    ASSERT_TRUE(DobjGetBox(drawn[1], lowBox, true));
    ASSERT_TRUE(DobjGetBox(drawn[0], tallBefore, true));
    QTest::mouseClick(&Canvas(), Qt::LeftButton, Qt::ShiftModifier,
                      At(DeviceOf(kElemVirtualPage, Centre(lowBox))));
    ASSERT_TRUE(DobjIsSelected(drawn[0]) && DobjIsSelected(drawn[1]));
    QWidget* frame = Canvas().window();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_V, Qt::ControlModifier);
    Settle();
    const std::vector<DobjId> objects = DobjChildren(kDobjPageRoot);
    ASSERT_EQ(objects.size(), 4U);
    MapRect copy{};
    ASSERT_TRUE(DobjGetBox(objects[2], copy, true));
    EXPECT_EQ(copy.xmin - tallBefore.xmin, 275);
    EXPECT_EQ(copy.ymin - tallBefore.ymin, (lowBox.ymax - lowBox.ymin) - 275);
}

TEST_F(ToolsTest, AMapCircleAcrossLongitude180IsOnePolygonAPartGroupedAndDiscardsTheUndoSlot)
{
    // The world, opened in place of the states (no project to save).
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TAVOR_SYSTEM_DIR) + "/samples"))
        if (entry.path().stem() == "world_countries")
            std::filesystem::copy_file(entry.path(),
                                       home_.File("maps") + "/" + entry.path().filename().string());
    const MsgBoxResponder answer = MsgBoxSetResponder([](const MsgBoxRequest&) { return MsgBoxAnswer::No; });
    ASSERT_TRUE(Menu({"File", "New"}));
    Settle();
    MsgBoxSetResponder(answer);
    ASSERT_TRUE(FileCommand("Open...", home_.File("maps/world_countries.zgx")));
    page_ = AppPageWindow();
    WindowUpdateNow(page_);
    Settle();
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    ASSERT_GT(view.xmax, 179000000);

    // The circle tool on the map drawing, clicked half a degree west of the date line and given a
    // radius of 100 miles, which reaches across it.
    ClickItem(kTbarMapDrawingItem);
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Map);
    UndoPush({UndoOp::Undo, {}, UndoKind::SelectionChange, 0, [](UndoEntry&) -> std::int16_t { return 0; }});
    ASSERT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::SelectionChange);
    Pick(ToolKind::Circle);
    ClickWithRadius(DeviceOf(kElemMap, {179500000, 0}), "MapRadius", "PageRadius", QStringLiteral("100"));
    const std::vector<DobjId> top = DobjChildren(kDobjMapRoot);
    ASSERT_EQ(top.size(), 1U);
    ASSERT_TRUE(DobjIsGroup(top[0]));
    EXPECT_TRUE(DobjIsSelected(top[0]));
    const std::vector<DobjId> parts = DobjChildren(top[0]);
    ASSERT_EQ(parts.size(), 2U);
    for (const DobjId part : parts) {
        EXPECT_EQ(DobjRead(part).kind, DobjKind::Polygon);
        const auto points = DobjGetPoints(part).points;
        ASSERT_FALSE(points.empty());
        EXPECT_NE(points.front(), points.back());
    }
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
    // A rectangle dragged along a line makes nothing and ends the edit all the same.
    UndoPush({UndoOp::Undo, {}, UndoKind::SelectionChange, 0, [](UndoEntry&) -> std::int16_t { return 0; }});
    Pick(ToolKind::Rectangle);
    const EventPoint from = DeviceOf(kElemMap, Centre(view));
    Drag(from, {from.x + 60, from.y});
    EXPECT_EQ(DobjChildren(kDobjMapRoot).size(), 1U);
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::None);
}

TEST_F(ToolsTest, TwoNewFeaturesKeepBothHighlightsAsAFullRedrawShowsThem)
{
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    ASSERT_TRUE(TbarItemEnabled(ToolItemOf(ToolKind::Rectangle)));
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const MapPoint mid = Centre(view);
    const std::int32_t w = view.xmax - view.xmin, h = view.ymax - view.ymin;
    // Two regions drawn with the rectangle tool, each selected as it is made.
    for (const std::int32_t dx : {-w / 4, w / 8}) {
        Pick(ToolKind::Rectangle);
        Drag(DeviceOf(kElemMap, {mid.x + dx, mid.y}),
             DeviceOf(kElemMap, {mid.x + dx + w / 10, mid.y + h / 10}));
        Settle();
        WindowUpdateNow(page_);
        Settle();
    }
    EXPECT_EQ(SelectedFeatures(), 2);
    const std::vector<std::uint32_t> partial = WindowImagePixels(page_);
    MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    WindowUpdateNow(page_);
    Settle();
    const std::vector<std::uint32_t> full = WindowImagePixels(page_);
    ASSERT_EQ(partial.size(), full.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < full.size(); ++i)
        differ += partial[i] != full[i] ? 1 : 0;
    EXPECT_EQ(differ, 0U);
}

TEST_F(ToolsTest, TheTextEntryEndsByInsertOrByPickingAnotherToolAndGrowsOnCtrlEnter)
{
    ClickItem(kTbarPageDrawingItem);
    QWidget* canvas = TestWindowWidget(page_);
    ASSERT_NE(canvas, nullptr);
    canvas->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas->window()));
    const auto type = [&](MapPoint at, const QString& text) {
        DobjSelectAll(kDobjPageRoot, DobjMode::Clear); // a selected text would be edited instead
        Pick(ToolKind::Text);
        const EventPoint p = DeviceOf(kElemVirtualPage, at);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, TestWidgetPoint(*canvas, p.x, p.y));
        Settle();
        QTextEdit* entry = TextEntry();
        if (entry != nullptr)
            QTest::keyClicks(entry, text);
        return entry;
    };
    QTextEdit* entry = type({2000, 2000}, QStringLiteral("one"));
    ASSERT_NE(entry, nullptr);
    QTest::keyClick(entry, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(entry, QStringLiteral("two"));
    QTest::keyClick(entry, Qt::Key_Insert);
    Settle();
    ASSERT_EQ(PageTexts().size(), 1U);
    EXPECT_EQ(PageTexts()[0].second, "one\ntwo");

    // Another tool picked while the entry is open: the text is made, the new tool is armed.
    ASSERT_NE(type({5000, 2000}, QStringLiteral("three")), nullptr);
    Pick(ToolKind::Rectangle);
    Settle();
    EXPECT_EQ(TextEntry(), nullptr);
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Rectangle);
    ASSERT_EQ(PageTexts().size(), 2U);
    EXPECT_EQ(PageTexts()[1].second, "three");
    // A new text that is left empty, or dropped by Escape, makes nothing.
    Pick(ToolKind::Pointer);
    ASSERT_NE(entry = type({8000, 2000}, QStringLiteral("gone")), nullptr);
    QTest::keyClick(entry, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(PageTexts().size(), 2U);

    // A click on a table window ends the entry as Enter does; the table keeps the activation and
    // the keys (the pointer armed again does not take them back to the page).
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    const WindowHandle table = TwOpenTableWindow(LyrNextByMask(*db, LayerMask::kAll, LayerId{}), true);
    ASSERT_TRUE(table);
    Settle();
    ASSERT_NE(entry = type({2000, 5000}, QStringLiteral("four")), nullptr);
    EXPECT_EQ(WindowActiveChild(), page_);
    QWidget* grid = TestWindowWidget(table);
    ASSERT_NE(grid, nullptr);
    grid->setFocus(Qt::MouseFocusReason);
    Settle();
    EXPECT_EQ(TextEntry(), nullptr);
    ASSERT_EQ(PageTexts().size(), 3U);
    EXPECT_EQ(PageTexts()[2].second, "four");
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
    EXPECT_EQ(WindowActiveChild(), table);
    EXPECT_EQ(WindowFocusChild(), table);
}

TEST_F(ToolsTest, ARectangleAndATwoLineTextGroupedTurnedSavedAndReopenedAreTheSameObjects)
{
    ClickItem(kTbarPageDrawingItem);
    WindowUpdateNow(page_);
    QWidget* canvas = TestWindowWidget(page_);
    ASSERT_NE(canvas, nullptr);
    canvas->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas->window()));
    Pick(ToolKind::Rectangle);
    Drag(DeviceOf(kElemVirtualPage, {2000, 2000}), DeviceOf(kElemVirtualPage, {4000, 3000}));
    Pick(ToolKind::Text);
    const EventPoint at = DeviceOf(kElemVirtualPage, {2500, 4000});
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, TestWidgetPoint(*canvas, at.x, at.y));
    Settle();
    QTextEdit* entry = TextEntry();
    ASSERT_NE(entry, nullptr);
    QTest::keyClicks(entry, QStringLiteral("\"North\""));
    QTest::keyClick(entry, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(entry, QStringLiteral("it's here"));
    QTest::keyClick(entry, Qt::Key_Return);
    Settle();
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 2U);
    // Both selected by a box dragged with the pointer around them, grouped through Edit, Arrange,
    // Group picked by their mnemonics, and turned by the group's middle handle.
    Drag(DeviceOf(kElemVirtualPage, {1500, 1500}), DeviceOf(kElemVirtualPage, {5000, 4800}));
    ASSERT_TRUE(DobjIsSelected(DobjChildren(kDobjPageRoot).front()));
    ASSERT_TRUE(DobjIsSelected(DobjChildren(kDobjPageRoot).back()));
    ASSERT_TRUE(Menu({"Edit", "Arrange", "Group"}));
    Settle();
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);
    const DobjId group = DobjChildren(kDobjPageRoot).front();
    ASSERT_TRUE(DobjIsGroup(group));
    WindowUpdateNow(page_);
    MapRect box{};
    ASSERT_TRUE(DobjGetBox(group, box, false));
    const EventPoint centre =
        DeviceOf(kElemVirtualPage, {(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2});
    Press(centre);
    for (int i = 1; i <= 6; ++i)
        DragTo({centre.x + 20 * i, centre.y + 12 * i});
    Release({centre.x + 120, centre.y + 72});
    Settle();
    const auto describe = [] {
        std::vector<std::string> lines;
        for (const DobjId top : DobjChildren(kDobjPageRoot))
            for (const DobjId id : DobjIsGroup(top) ? DobjChildren(top) : std::vector<DobjId>{top}) {
                const DrawObject o = DobjRead(id);
                std::string line = std::to_string(static_cast<int>(o.kind)) + " " +
                                   std::to_string(o.attr.text.rotation) + " " + DobjGetPoints(id).text;
                for (const MapPoint p : DobjGetPoints(id).points)
                    line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
                lines.push_back(line);
            }
        return lines;
    };
    const std::vector<std::string> before = describe();
    ASSERT_EQ(before.size(), 2U);
    // The rectangle turned: its corners no longer share their x values pairwise.
    const std::vector<MapPoint> corners = DobjGetPoints(DobjChildren(group).front()).points;
    ASSERT_EQ(corners.size(), 4U);
    EXPECT_NE(corners[0].x, corners[1].x);
    EXPECT_NE(DobjRead(DobjChildren(group).back()).attr.text.rotation, 0);

    // Saved through File > Save As, a new project, and the saved one opened through File > Open.
    const std::string project = home_.File("maps/grouped.zpr");
    ASSERT_TRUE(FileCommand("Save As...", project));
    ASSERT_TRUE(std::filesystem::exists(project));
    ASSERT_TRUE(Menu({"File", "New"}));
    Settle();
    EXPECT_TRUE(DobjChildren(kDobjPageRoot).empty());
    ASSERT_TRUE(FileCommand("Open...", project));
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);
    EXPECT_TRUE(DobjIsGroup(DobjChildren(kDobjPageRoot).front()));
    EXPECT_EQ(describe(), before);
}

TEST_F(ToolsTest, AMapTextGrowsWithTheZoomAndFollowsAChangeOfProjectionMadeInItsDialog)
{
    // The state in the middle of the map, found by a click of the pointer on the features.
    const MapPoint mid = Centre(SGrafGetWorldWindow(kElemMap));
    Click(DeviceOf(kElemMap, mid));
    Settle();
    const FeatureHandle state = SelectedRecord();
    ASSERT_TRUE(state.Valid());

    // A text typed there with the text tool on the map drawing.
    ClickItem(kTbarMapDrawingItem);
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Map);
    QWidget& canvas = Canvas();
    canvas.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas.window()));
    Pick(ToolKind::Text);
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, At(DeviceOf(kElemMap, mid)));
    Settle();
    QTextEdit* entry = TextEntry();
    ASSERT_NE(entry, nullptr);
    QTest::keyClicks(entry, QStringLiteral("Plains"));
    QTest::keyClick(entry, Qt::Key_Return);
    Settle();
    ASSERT_EQ(DobjChildren(kDobjMapRoot).size(), 1U);
    const DobjId text = DobjChildren(kDobjMapRoot).front();
    const MapPoint placed = DobjGetPoints(text).points.at(0);
    const float shown = DobjRead(text).textHeight;
    const float stored = DobjStoredTextHeight(text);

    // A click of the zoom tool (factor 2) doubles it on the page, not in the drawing.
    Pick(ToolKind::ZoomIn);
    Click(DeviceOf(kElemMap, placed));
    Settle();
    EXPECT_NEAR(DobjRead(text).textHeight, 2 * shown, shown * 0.02);
    EXPECT_FLOAT_EQ(DobjStoredTextHeight(text), stored);
    // Zoomed in further, the size outgrows its 16-bit working copy, which stays at its largest
    // instead of wrapping round; zoomed out again with Previous View it is what it was.
    for (int i = 0; i < 5; ++i) {
        Pick(ToolKind::ZoomIn);
        Click(DeviceOf(kElemMap, placed));
        Settle();
    }
    EXPECT_GT(DobjRead(text).textHeight, 65535.0F);
    EXPECT_EQ(DobjRead(text).attr.text.size, 65535);
    QWidget* frame = canvas.window();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(frame, Qt::Key_Backspace, Qt::ControlModifier);
    Settle();
    EXPECT_NEAR(DobjRead(text).textHeight, 2 * shown, shown * 0.02);

    // Layers, Projection: another system chosen in the list, then OK.
    bool chosen = false;
    TestWhenShown dialog(QStringLiteral("ChangeProjection"), [&](QWidget& window) {
        auto* systems = TestFindChild<QListWidget>(window, QStringLiteral("Systems"));
        ASSERT_NE(systems, nullptr);
        const int row = TestFindRow(*systems, QStringLiteral("USALBERS"));
        ASSERT_GT(row, 0);
        ASSERT_TRUE(TestClickCell(*systems, row));
        TestClick(*TestFindChild<QAbstractButton>(window, QStringLiteral("OK")));
        chosen = true;
    });
    ASSERT_TRUE(Menu({"Layers", "Projection..."}));
    Settle();
    ASSERT_TRUE(chosen);
    ASSERT_EQ(MapProjection().def.name, "USALBERS");
    WindowUpdateNow(page_);

    // The text stands in the new system where the map's features are: a click of the pointer on
    // the features at its point finds the same state.
    const MapPoint moved = DobjGetPoints(text).points.at(0);
    EXPECT_GT(std::abs(std::int64_t{moved.x} - placed.x) + std::abs(std::int64_t{moved.y} - placed.y), 1000);
    // (The re-projection opens the map's files again, which may have put the tools on them.)
    if (ToolPage().drawTarget != DrawTarget::Features)
        ClickItem(kTbarLayerItem);
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    Click(DeviceOf(kElemMap, moved));
    Settle();
    EXPECT_EQ(SelectedRecord().value, state.value);
    // Shown over the whole map in the new system, the text keeps its size on the ground.
    EXPECT_GT(DobjRead(text).textHeight, 0.0F);
}

TEST_F(ToolsTest, TheEntryWindowStandsOnTheClickByTheTextAlignment)
{
    ClickItem(kTbarPageDrawingItem);
    QWidget* canvas = TestWindowWidget(page_);
    ASSERT_NE(canvas, nullptr);
    const EventPoint at = DeviceOf(kElemVirtualPage, {5000, 4000});
    const QPoint click = TestWidgetPoint(*canvas, at.x, at.y);
    // Left: the window starts at the click; centred: its middle is there; right: it ends there.
    for (const std::uint8_t align : {0, 1, 2}) {
        DobjDefaultAttr().text.horizontal = align;
        Pick(ToolKind::Text);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, click);
        Settle();
        QTextEdit* entry = TextEntry();
        ASSERT_NE(entry, nullptr);
        QTest::keyClicks(entry, QStringLiteral("Aligned"));
        const QRect r = entry->geometry();
        const int x = align == 0 ? r.left() : align == 1 ? r.left() + r.width() / 2 : r.left() + r.width();
        EXPECT_NEAR(x, click.x(), 2) << int(align);
        EXPECT_LT(r.top(), click.y()); // the first line stands on the click
        EXPECT_GT(r.bottom(), click.y());
        QTest::keyClick(entry, Qt::Key_Escape);
        Settle();
    }
    DobjDefaultAttr().text.horizontal = 0;
}

TEST_F(ToolsTest, ClearOnTheFeaturesDeletesTheEditableLayersSelectionAndNamesTheOneDeleted)
{
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    const LayerId layer = LpickChoice().first;
    ASSERT_GE(ToolEditableLayerType(), 0);
    std::int32_t total = 0, before = 0;
    ASSERT_EQ(LyrCountRecords(*db, layer, total, &before), 0);
    // One state selected by a click: Clear deletes it and announces that very record.
    const MapPoint mid = Centre(SGrafGetWorldWindow(kElemMap));
    Click(DeviceOf(kElemMap, mid));
    Settle();
    ASSERT_EQ(SelectedFeatures(), 1);
    const FeatureHandle selected = SelectedRecord();
    ASSERT_TRUE(selected.Valid());
    std::vector<std::intptr_t> announced;
    const FilterHandle filter = EventInstallFilter(page_, [&](EventRecord& event) {
        if (event.phase == EventPhase::Before && event.Is(EvtCode(AppEvent::RecordDeleted)))
            announced.push_back(event.p1);
        return FilterResult::Continue;
    });
    EXPECT_TRUE(Menu({"Edit", "Clear"}));
    Settle();
    EventRemoveFilter(filter);
    std::int32_t after = 0;
    ASSERT_EQ(LyrCountRecords(*db, layer, total, &after), 0);
    EXPECT_EQ(after, before + 1); // one more deleted record
    EXPECT_EQ(announced, std::vector<std::intptr_t>{selected.value});
    // Ctrl+Z brings it back, selected.
    EXPECT_EQ(UndoGetKind(UndoOp::Undo), UndoKind::FeatureDelete);
    QWidget* frame = Canvas().window();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(LyrCountRecords(*db, layer, total, &after), 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(SelectedFeatures(), 1);
}

TEST_F(ToolsTest, EditFeaturesShowsTheSelectionsHandlesAndLetsThePointerHitThem)
{
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    Click(DeviceOf(kElemMap, Centre(SGrafGetWorldWindow(kElemMap))));
    Settle();
    ASSERT_EQ(SelectedFeatures(), 1);
    WindowUpdateNow(page_);
    const std::vector<std::uint32_t> plain = WindowImagePixels(page_);
    const auto command = [this] {
        EXPECT_TRUE(Menu({"Edit", "Edit Features"}));
        Settle();
    };
    command();
    EXPECT_TRUE(SelFeatureEditing());
    EXPECT_NE(CmdItemState(static_cast<std::uint16_t>(CommandId::EditFeatures), true) & kItemChecked, 0);
    EXPECT_NE(WindowImagePixels(page_), plain); // the handles show
    // A press on a corner of the selection's frame is a press on a handle.
    MapRect frame{};
    ASSERT_EQ(DbSelectionExtent(*db, frame), 1);
    ToolState& s = ToolCurrentState();
    {
        ToolDrawScope scope(s);
        ToolSelectElement(s);
        s.currentPoint = {frame.xmax, frame.ymax};
        s.hitHandle = 0;
        EXPECT_TRUE(ToolHitTest(s));
        EXPECT_EQ(s.hitHandle, 5);
    }
    s.state = kToolIdle;
    command();
    EXPECT_FALSE(SelFeatureEditing());
    EXPECT_EQ(CmdItemState(static_cast<std::uint16_t>(CommandId::EditFeatures), true) & kItemChecked, 0);
    EXPECT_EQ(WindowImagePixels(page_), plain); // drawn again, the handles are gone
}

// In feature editing a drag of the selection shows its frame, and a drag of its handle a frame
// that grows about the selection's centre; neither changes a feature.
TEST_F(ToolsTest, TheFeatureSelectionMovesByItsFrameAndResizesAboutItsCentre)
{
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    Click(DeviceOf(kElemMap, Centre(SGrafGetWorldWindow(kElemMap))));
    Settle();
    ASSERT_EQ(SelectedFeatures(), 1);
    ASSERT_TRUE(Menu({"Edit", "Edit Features"}));
    Settle();
    MapRect frame{};
    ASSERT_EQ(DbSelectionExtent(*db, frame), 1);
    std::array<std::int32_t, 4> page{frame.xmin, frame.ymin, frame.xmax, frame.ymax};
    SGrafCvtRects(page, kElemMap, kCvtWorldToPage);
    const std::int32_t pageWidth = std::abs(page[2] - page[0]);
    const std::int32_t pageHeight = std::abs(page[3] - page[1]);
    ToolState& s = ToolCurrentState();

    // The body, a quarter of the way in from the lower left corner.
    const EventPoint body = DeviceOf(
        kElemMap, {frame.xmin + (frame.xmax - frame.xmin) / 4, frame.ymin + (frame.ymax - frame.ymin) / 4});
    Press(body);
    DragTo({body.x + 10, body.y + 10});
    DragTo({body.x + 20, body.y + 20});
    EXPECT_TRUE(s.tracking);
    EXPECT_NEAR(s.dragFrame.xmax - s.dragFrame.xmin, pageWidth, 2);
    EXPECT_NEAR(s.dragFrame.ymax - s.dragFrame.ymin, pageHeight, 2);
    EXPECT_LE(s.dragFrame.xmin, 0); // the frame holds the point it is dragged by
    EXPECT_GE(s.dragFrame.xmax, 0);
    Release({body.x + 20, body.y + 20});
    Settle();

    const EventPoint corner = DeviceOf(kElemMap, {frame.xmax, frame.ymax});
    Press(corner);
    DragTo({corner.x + 10, corner.y - 10});
    DragTo({corner.x + 20, corner.y - 20});
    EXPECT_TRUE(s.tracking);
    EXPECT_NE(s.figureFlags & kFigureSymmetric, 0);
    EXPECT_EQ(s.anchorPoint, Centre(frame));
    Release({corner.x + 20, corner.y - 20});
    Settle();
    MapRect after{};
    ASSERT_EQ(DbSelectionExtent(*db, after), 1);
    EXPECT_EQ(after, frame);
    ASSERT_TRUE(Menu({"Edit", "Edit Features"}));
}

TEST_F(ToolsTest, AMapTextTypedOnTheMapIsDrawnWhereItStands)
{
    ClickItem(kTbarMapDrawingItem);
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Map);
    WindowUpdateNow(page_);
    QWidget* canvas = TestWindowWidget(page_);
    ASSERT_NE(canvas, nullptr);
    canvas->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas->window()));
    const MapPoint mid = Centre(SGrafGetWorldWindow(kElemMap));
    const EventPoint at = DeviceOf(kElemMap, mid);
    const std::vector<std::uint32_t> before = WindowImagePixels(page_);
    Pick(ToolKind::Text);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, TestWidgetPoint(*canvas, at.x, at.y));
    Settle();
    QTextEdit* entry = TextEntry();
    ASSERT_NE(entry, nullptr);
    QTest::keyClicks(entry, QStringLiteral("Heartland"));
    QTest::keyClick(entry, Qt::Key_Return);
    Settle();
    WindowUpdateNow(page_);
    ASSERT_EQ(DobjChildren(kDobjMapRoot).size(), 1U);
    const DobjId text = DobjChildren(kDobjMapRoot).front();
    MapRect box{};
    ASSERT_TRUE(DobjGetBox(text, box, true));
    EXPECT_LE(box.xmin, mid.x + 1);
    EXPECT_GE(box.xmax, mid.x);
    // The text shows after the entry's end, as a full redraw shows it.
    const std::vector<std::uint32_t> shown = WindowImagePixels(page_);
    EXPECT_NE(shown, before);
    MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    WindowUpdateNow(page_);
    std::size_t differ = 0;
    const std::vector<std::uint32_t> full = WindowImagePixels(page_);
    for (std::size_t i = 0; i < full.size() && i < shown.size(); ++i)
        differ += full[i] != shown[i] ? 1 : 0;
    EXPECT_EQ(differ, 0U) << box.xmin << "," << box.ymin << " " << box.xmax << "," << box.ymax << " at "
                          << mid.x << "," << mid.y;
}

TEST_F(ToolsTest, AMapSymbolsBoxLiesAboutItsPoint)
{
    ClickItem(kTbarMapDrawingItem);
    WindowUpdateNow(page_);
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const MapPoint mid = Centre(view);
    const DobjId symbol = MakeSelected(DobjKind::Symbol, {mid});
    ASSERT_TRUE(symbol);
    DobjUpdateBounds(symbol);
    MapRect box{};
    ASSERT_TRUE(DobjGetBox(symbol, box, false));
    EXPECT_LT(box.xmin, mid.x);
    EXPECT_GT(box.xmax, mid.x);
    EXPECT_LT(box.ymin, mid.y);
    EXPECT_GT(box.ymax, mid.y);
    EXPECT_LT(box.xmax - box.xmin, (view.xmax - view.xmin) / 10); // a symbol's size, not the map's
}

TEST_F(ToolsTest, TheActiveLayerControlTakesTheFeaturesOnItsReleaseAndIsRedWhileTheyAreTheTarget)
{
    // The red of the control's text, counted over the control.
    const auto redPixels = [] {
        const WindowHandle control = TbarItemWindow(kTbarLayerItem);
        WindowInvalidateAll(control);
        WindowUpdateNow(control);
        std::size_t n = 0;
        for (const std::uint32_t pixel : WindowImagePixels(control)) {
            const QColor c(pixel);
            n += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
        return n;
    };
    ClickItem(kTbarPageDrawingItem);
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Page);
    // A click event on the control, such as a script gives a tool button, does nothing.
    TbarItemClicked(kTbarLayerItem, false);
    EXPECT_EQ(ToolPage().drawTarget, DrawTarget::Page);
    EXPECT_EQ(redPixels(), 0U);
    ClickItem(kTbarLayerItem);
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    EXPECT_TRUE(TbarItemPressed(kTbarLayerItem));
    EXPECT_GT(redPixels(), 10U);
    // With no layer left to be active (the files closed while the features were the target) the
    // control names none, in red all the same.
    LpickReset();
    std::string first, second;
    LpickLabelTexts(first, second);
    ASSERT_TRUE(first.empty());
    EXPECT_GT(redPixels(), 10U);
    LpickRefresh();
}

TEST_F(ToolsTest, ADisabledToolButtonIsGreyedWhateverTheSlantOfItsPicture)
{
    // Each enabled tool of the page drawing is greyed in turn.
    ClickItem(kTbarPageDrawingItem);
    // The pixels of the picture, inside the button's edges, that differ from the face colour by
    // more than `by` in some channel.
    const auto differing = [](WindowHandle button, int by) {
        WindowUpdateNow(button);
        const DeviceRect r = WindowClientRect(button);
        const int width = r.xmax - r.xmin, height = r.ymax - r.ymin;
        const std::vector<std::uint32_t> pixels = WindowImagePixels(button);
        const QColor face(pixels.at(static_cast<std::size_t>(2 * width + 2)));
        std::size_t n = 0;
        for (int y = 3; y < height - 3; ++y)
            for (int x = 3; x < width - 3; ++x) {
                const QColor c(pixels.at(static_cast<std::size_t>(y * width + x)));
                n += std::max({std::abs(c.red() - face.red()), std::abs(c.green() - face.green()),
                               std::abs(c.blue() - face.blue())}) > by
                         ? 1
                         : 0;
            }
        return n;
    };
    for (int k = 0; k < kToolKindCount; ++k) {
        const auto kind = static_cast<ToolKind>(k);
        if (kind == ToolKind::NoAction)
            continue;
        const std::uint16_t item = ToolItemOf(kind);
        if (!TbarItemEnabled(item))
            continue; // the selection tools work on features only
        const WindowHandle button = TbarItemWindow(item);
        const std::size_t shown = differing(button, 64);
        ASSERT_GT(shown, 10U) << k;
        TbarEnableItem(item, false);
        // Greyed, no stroke stays dark, a thin diagonal line's included, and the picture still shows.
        EXPECT_EQ(differing(button, 64), 0U) << "tool " << k;
        EXPECT_GT(differing(button, 16), 10U) << "tool " << k;
        TbarEnableItem(item, true);
        EXPECT_EQ(differing(button, 64), shown) << k;
    }
}

TEST_F(ToolsTest, EachToolPickedOnItsButtonHasItsTipAndShowsItsCursorOnEveryDrawingTarget)
{
    // Each tool's own cursor on the features, the map drawing and the page drawing (no picture: the
    // standard arrow), with the hot spot at the point the picture aims at.
    struct Expected
    {
        PictureId features, map, page;
        QPoint hot;
    };
    const Expected expected[kToolKindCount] = {
        {{}, kPicCursorPointerMap, kPicCursorPointerPage, {3, 2}},               // pointer
        {kPicCursorSelect, kPicCursorSelect, kPicCursorSelect, {16, 16}},        // circle selection
        {kPicCursorSelect, kPicCursorSelect, kPicCursorSelect, {16, 16}},        // polygon selection
        {kPicCursorZoomIn, kPicCursorZoomIn, kPicCursorZoomInPage, {13, 13}},    // zoom in
        {kPicCursorZoomOut, kPicCursorZoomOut, kPicCursorZoomOutPage, {13, 13}}, // zoom out
        {kPicCursorPan, kPicCursorPanMap, kPicCursorPanPage, {16, 16}},          // pan
        {{}, {}, {}, {}},                                                        // no action
        {kPicCursorSelect, kPicCursorSelect, kPicCursorSelect, {16, 16}},        // distance
        {kPicCursorDraw, kPicCursorDraw, kPicCursorDraw, {16, 16}},              // text
        {kPicCursorDraw, kPicCursorDraw, kPicCursorDraw, {16, 16}},              // symbol
        {kPicCursorDraw, kPicCursorDraw, kPicCursorDraw, {16, 16}},              // line
        {kPicCursorDraw, kPicCursorDraw, kPicCursorDraw, {16, 16}},              // polyline
        {kPicCursorDraw, kPicCursorDraw, kPicCursorDraw, {16, 16}},              // rectangle
        {kPicCursorDraw, kPicCursorDraw, kPicCursorDraw, {16, 16}},              // circle
        {kPicCursorDraw, kPicCursorDraw, kPicCursorDraw, {16, 16}},              // polygon
    };
    struct Target
    {
        std::uint16_t button;
        DrawTarget target;
        PictureId Expected::*picture;
    };
    const Target targets[] = {{kTbarLayerItem, DrawTarget::Features, &Expected::features},
                              {kTbarMapDrawingItem, DrawTarget::Map, &Expected::map},
                              {kTbarPageDrawingItem, DrawTarget::Page, &Expected::page}};
    for (const Target& t : targets) {
        if (t.target != DrawTarget::Features)
            ClickItem(t.button);
        ASSERT_EQ(ToolPage().drawTarget, t.target);
        const PictureId pointerPicture = expected[0].*t.picture;
        for (int k = 0; k < kToolKindCount; ++k) {
            const auto kind = static_cast<ToolKind>(k);
            if (!TbarItemEnabled(ToolItemOf(kind)))
                continue;
            QWidget* button = TestWindowWidget(TbarItemWindow(ToolItemOf(kind)));
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->toolTip().isEmpty()) << k;
            Pick(kind);
            ASSERT_EQ(ToolPage().activeTool, kind) << k;
            EXPECT_TRUE(TbarItemPressed(ToolItemOf(kind))) << k;
            SCOPED_TRACE(testing::Message() << "target " << static_cast<int>(t.target) << " tool " << k);
            const PictureId picture = expected[k].*t.picture;
            EXPECT_EQ(WindowGetCursor(ToolPageWindow()).picture, picture);
            const QCursor cursor = Canvas().cursor();
            if (picture.value == 0) {
                EXPECT_EQ(cursor.shape(), Qt::ArrowCursor);
            } else {
                ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
                EXPECT_FALSE(cursor.pixmap().isNull());
                EXPECT_EQ(cursor.hotSpot(), expected[k].hot);
            }
            Pick(ToolKind::Pointer);
            EXPECT_EQ(WindowGetCursor(ToolPageWindow()).picture, pointerPicture);
        }
    }
}

TEST_F(ToolsTest, CtrlCCopiesThePageTheSelectedObjectsOrTheSelectedFeaturesAsAPicture)
{
    QWidget* frame = Canvas().window();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto copy = [&] {
        clipboard->clear();
        QTest::keyClick(frame, Qt::Key_C, Qt::ControlModifier);
        Settle();
        return clipboard->image();
    };

    // The features of the map: one state selected by a click, then copied alone.
    Click(DeviceOf(kElemMap, Centre(SGrafGetWorldWindow(kElemMap))));
    Settle();
    ASSERT_EQ(SelectedFeatures(), 1);
    const QImage feature = copy();
    ASSERT_FALSE(feature.isNull());

    // The page drawing with nothing selected: the page as the window shows it.
    ClickItem(kTbarPageDrawingItem);
    const QImage page = copy();
    ASSERT_FALSE(page.isNull());
    EXPECT_NE(page.size(), feature.size());

    // A rectangle drawn with the tool, selected as it is made: the picture is about its size.
    Pick(ToolKind::Rectangle);
    const EventPoint a = DeviceOf(kElemVirtualPage, {2000, 2000});
    const EventPoint b = DeviceOf(kElemVirtualPage, {4000, 3000});
    Drag(a, b);
    ASSERT_EQ(DobjChildren(kDobjPageRoot).size(), 1U);
    const QImage object = copy();
    ASSERT_FALSE(object.isNull());
    EXPECT_LT(object.width(), page.width() / 2);
    EXPECT_NEAR(double(object.width()) / object.height(), 2.0, 0.3);

    // A selected page element alone (the title): the picture is the title's frame.
    Click(DeviceOf(kElemVirtualPage, {6000, 6000})); // empty ground: nothing selected
    ASSERT_EQ(DobjCountKind(kDobjAllKinds), 0);
    const MapRect title = SGrafGetViewport(PageElementAt(kPageTitle).elementId);
    Click(DeviceOf(kElemVirtualPage, Centre(title)));
    ASSERT_TRUE(PageIsElementSelected(kPageTitle));
    const QImage element = copy();
    ASSERT_FALSE(element.isNull());
    EXPECT_LT(element.height(), page.height() / 2);
    const MapRect framed = PageElementRect(kPageTitle, true); // the title with its outline
    EXPECT_NEAR(double(element.width()) / element.height(),
                double(framed.xmax - framed.xmin) / (framed.ymax - framed.ymin), 0.3);
}

TEST_F(ToolsTest, ARegionDigitisedWithThePolygonToolIsFoundByAClickAndMeasuredAfterReopening)
{
    ASSERT_EQ(ToolPage().drawTarget, DrawTarget::Features);
    ASSERT_TRUE(TbarItemEnabled(ToolItemOf(ToolKind::Polygon)));
    // A triangle on the open sea south-east of the states, where no other feature lies.
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    const std::int32_t w = view.xmax - view.xmin, h = view.ymax - view.ymin;
    const std::vector<MapPoint> corners{{view.xmax - w / 6, view.ymin + h / 12},
                                        {view.xmax - w / 24, view.ymin + h / 12},
                                        {view.xmax - w / 24, view.ymin + h / 4}};
    Pick(ToolKind::Polygon);
    for (const MapPoint p : corners) {
        MoveTo(DeviceOf(kElemMap, p));
        Click(DeviceOf(kElemMap, p));
    }
    DoubleClick(DeviceOf(kElemMap, corners.back()));
    Settle();
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
    ASSERT_EQ(SelectedFeatures(), 1); // the new region, selected as it is made
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    const auto selectedArea = [](MapDatabase& d) {
        const LayerId layer = LpickChoice().first;
        double area = -1;
        const RecordSetHandle set = DbRecordSetCreate(d);
        DbRecordSetFlagTest(d, set, SelectionFlag, SelectionFlag, kFlagTestEqual);
        const DlgListHandle list = LyrListCreate(d, layer, 0);
        DbForEachRecord(d, WalkKey{}, IndexId{0}, 0, list, set, [&](MapDatabase& m, FeatureHandle f) {
            std::array<std::uint8_t, 8> bytes{};
            float value = 0;
            if (DbGetValue(m, f, DbFindField(m, layer, "_AREA"), bytes,
                           static_cast<std::int32_t>(ValueType::Float)) == 0) {
                std::memcpy(&value, bytes.data(), sizeof value);
                area = value;
            }
            return 1;
        });
        DlgListFree(list);
        DbRecordSetFree(d, set);
        return area;
    };
    const double area = selectedArea(*db);
    ASSERT_GT(area, 0.0);

    // Closed and opened again, a click inside it finds it, with the same area.
    // File > New (the question whether to save the map as a project answered No), then File > Open.
    const MsgBoxResponder answer = MsgBoxSetResponder([](const MsgBoxRequest&) { return MsgBoxAnswer::No; });
    ASSERT_TRUE(Menu({"File", "New"}));
    Settle();
    MsgBoxSetResponder(answer);
    ASSERT_TRUE(FileCommand("Open...", home_.File("maps/us_states.zgx")));
    page_ = AppPageWindow();
    WindowUpdateNow(page_);
    Settle();
    db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    const MapPoint inside{(corners[0].x + 2 * corners[1].x) / 3, (2 * corners[0].y + corners[2].y) / 3};
    Click(DeviceOf(kElemMap, inside));
    Settle();
    ASSERT_EQ(SelectedFeatures(), 1);
    EXPECT_DOUBLE_EQ(selectedArea(*db), area);
}

// A tool picked on the toolbar, for one use or to stay, takes the keys typed next: the page is
// the active window again, so Escape and Backspace reach the armed tool (which leaves them while
// no figure is begun), not the button that was clicked.
TEST_F(ToolsTest, AToolPickedOnTheToolbarGetsTheKeysTypedNext)
{
    QWidget* frame = Canvas().window();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    std::vector<std::intptr_t> keys;
    const FilterHandle filter = EventInstallFilter(page_, [&](EventRecord& event) {
        if (event.phase == EventPhase::Before && event.Is(FrameworkEvent::Key))
            keys.push_back(event.p1);
        return FilterResult::Continue;
    });
    const struct
    {
        ToolKind kind;
        bool stay;
    } picks[] = {{ToolKind::PolygonSelect, false}, {ToolKind::Distance, false}, {ToolKind::ZoomIn, true}};
    for (const auto& pick : picks) {
        keys.clear();
        ClickItem(ToolItemOf(pick.kind), pick.stay);
        Settle();
        ASSERT_EQ(ToolPage().activeTool, pick.kind);
        EXPECT_EQ(ToolPage().pickMode, pick.stay ? ToolPickMode::Stay : ToolPickMode::OneUse);
        EXPECT_TRUE(WindowIsActive(page_)) << static_cast<int>(pick.kind);
        EXPECT_EQ(QApplication::focusWidget(), &Canvas());
        // Typed as the user types them: to the frame's window, which gives them to its focus.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Backspace})
            QTest::keyClick(frame->windowHandle(), key);
        Settle();
        EXPECT_EQ(keys, (std::vector<std::intptr_t>{kEvtKeyEscape, kEvtKeyBackspace}))
            << static_cast<int>(pick.kind);
        EXPECT_EQ(ToolPage().activeTool, pick.kind);
        EXPECT_TRUE(TbarItemPressed(ToolItemOf(pick.kind)));
    }
    EventRemoveFilter(filter);
}

// F1 through the frame's real windows: the armed tool's topic on the page, the focused window's
// own topic, and the guide's contents from the Help menu's item where no window has one.
TEST_F(ToolsTest, F1OpensTheArmedToolsTopicOnThePageElseTheFocusedWindowsOrTheContents)
{
    QWidget* frame = Canvas().window();
    // The viewer closed and the frame active again, as after a click on it.
    const auto backToFrame = [frame] {
        HelpClose();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    };
    const auto f1 = [&](QWidget& focus) {
        backToFrame();
        focus.setFocus();
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), &focus);
        QTest::keyClick(&focus, Qt::Key_F1);
        Settle();
    };
    const auto shown = [] { return TestFindWindow(QStringLiteral("HelpViewer")) ? HelpShownTopic() : ""; };
    f1(Canvas());
    EXPECT_EQ(shown(), kHelpContentsTopic) << "the pointer has no topic";

    // Picked on the toolbar: the page takes the focus back from the button.
    backToFrame();
    Pick(ToolKind::ZoomIn);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    f1(*QApplication::focusWidget());
    EXPECT_EQ(shown(), "zoom-in");
    f1(Canvas());
    EXPECT_EQ(shown(), "zoom-in");

    // The distance window over the page, focused by a click.
    backToFrame();
    Pick(ToolKind::Distance);
    const MapRect view = SGrafGetWorldWindow(kElemMap);
    for (const MapPoint p :
         {Centre(view), MapPoint{Centre(view).x + (view.xmax - view.xmin) / 10, Centre(view).y}}) {
        MoveTo(DeviceOf(kElemMap, p));
        Click(DeviceOf(kElemMap, p));
    }
    QWidget* distance = TestWindowWidget(MapDistanceWindow());
    ASSERT_NE(distance, nullptr);
    TestClick(*distance);
    ASSERT_EQ(QApplication::focusWidget(), distance);
    f1(*distance);
    EXPECT_EQ(shown(), "distance");
    f1(Canvas());
    EXPECT_EQ(shown(), "distance");
    backToFrame();
    Key(Qt::Key_Escape);
    EXPECT_EQ(ToolPage().activeTool, ToolKind::Pointer);
    f1(Canvas());
    EXPECT_EQ(shown(), kHelpContentsTopic) << "the tool's topic goes with it";

    // A table window has its own topic, also while a tool is armed on the page.
    backToFrame();
    Pick(ToolKind::ZoomIn);
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    const WindowHandle table = TwOpenTableWindow(LyrNextByMask(*db, LayerMask::kAll, LayerId{}), true);
    ASSERT_TRUE(table);
    Settle();
    QWidget* grid = QApplication::focusWidget();
    ASSERT_NE(grid, nullptr);
    f1(*grid);
    EXPECT_EQ(shown(), kHelpTableWindowTopic);
    EventSend(page_, FrameworkEvent::Activate, 1);
    f1(Canvas());
    EXPECT_EQ(shown(), "zoom-in");
    HelpClose();
}

namespace {

TEST_F(ToolsTest, ASymbolDrawnAfterTurnToNorthIsTurnedToNorthAndKeepsItThroughASave)
{
    // Turn to north checked in the symbol style, then a symbol clicked onto the map drawing.
    TestWhenShown dialog(QStringLiteral("SymbolStyle"), [&](QWidget& window) {
        auto* north = TestFindChild<QCheckBox>(window, QStringLiteral("North"));
        auto* ok = TestFindChild<QWidget>(window, QStringLiteral("OK"));
        ASSERT_TRUE(north && ok);
        if (!north->isChecked())
            TestClick(*north);
        TestClick(*ok);
    });
    DobjSymbolStyleDialog();
    ASSERT_TRUE(dialog.Fired());
    ASSERT_NE(DobjDefaultNorth(), 0);
    ClickItem(kTbarMapDrawingItem);
    QWidget& canvas = Canvas();
    canvas.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(canvas.window()));
    Pick(ToolKind::Symbol);
    const MapPoint mid = Centre(SGrafGetWorldWindow(kElemMap));
    Click(DeviceOf(kElemMap, mid));
    Settle();
    ASSERT_EQ(DobjChildren(kDobjMapRoot).size(), 1U);
    EXPECT_NE(DobjRead(DobjChildren(kDobjMapRoot).front()).north, 0);
    const DobjPointList placed = DobjGetPoints(DobjChildren(kDobjMapRoot).front());

    // Saved, a new project, and opened again: the map drawing holds the same turned symbol.
    const std::string project = home_.File("maps/north.zpr");
    ASSERT_TRUE(FileCommand("Save As...", project));
    ASSERT_TRUE(Menu({"File", "New"}));
    Settle();
    ASSERT_TRUE(DobjChildren(kDobjMapRoot).empty());
    ASSERT_TRUE(FileCommand("Open...", project));
    ASSERT_EQ(DobjChildren(kDobjMapRoot).size(), 1U);
    const DobjId symbol = DobjChildren(kDobjMapRoot).front();
    EXPECT_NE(DobjRead(symbol).north, 0);
    EXPECT_EQ(DobjGetPoints(symbol), placed);
}

} // namespace
