// Every item of the frame's menus, chosen through the real menus of the running program with the
// states and the cities open: each command does its job (its dialog or window shows, a view or a
// window changes, the clipboard fills) or, while it cannot run, its item is disabled and its tip
// says why. The walk visits the items in an order that makes the later ones possible: a selection
// before the commands that work on one, a table window before the edit commands, the page drawing
// before the drawing styles.
#include "bfnew/gfformat.h" // before Qt, whose keywords it uses as names
#include "display/views.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "platform/menu.h"
#include "qel/message.h"
#include "select/pick.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/menustate.h"
#include "thematic.h"
#include "tools/state.h"
#include "tools/toolbar.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <messages/shell.h>
#include <resources/commands.h>
#include <set>

namespace {

enum class Expect : std::uint8_t
{
    Dialog,   // a window of that object name shows
    Box,      // a message box whose text holds that fragment (answered Cancel)
    Effect,   // the check after the command holds
    Disabled, // the item is disabled and its tip is that message
};

QString Plain(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    return text;
}

/// The path of texts from the menu bar to the item of a command; empty when no item has it.
QStringList PathIn(const QList<QAction*>& actions, int command, const QStringList& above)
{
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        QStringList here = above + QStringList{Plain(action->text())};
        if (action->menu() != nullptr) {
            if (QStringList inner = PathIn(action->menu()->actions(), command, here); !inner.isEmpty())
                return inner;
        } else if (action->data().toInt() == command) {
            return here;
        }
    }
    return {};
}

/// The commands of every item below these actions.
void CollectCommands(const QList<QAction*>& actions, std::set<int>& out)
{
    for (QAction* action : actions) {
        if (action->menu() != nullptr)
            CollectCommands(action->menu()->actions(), out);
        else if (!action->isSeparator() && action->data().toInt() < kMenuWindowListFirst)
            out.insert(action->data().toInt()); // the Window menu's list of windows is no command
    }
}

/// Ends a dialog as a user who changes nothing: Cancel, else Close, else Escape.
void Dismiss(QWidget& w)
{
    for (const char* name : {"Cancel", "Close"})
        if (auto* button = TestFindChild<QAbstractButton>(w, QString::fromLatin1(name))) {
            TestClick(*button);
            return;
        }
    if (auto* dialog = qobject_cast<QDialog*>(&w))
        dialog->reject();
    else
        w.close();
}

/// How long a driven dialog may take to close.
constexpr int kPatienceMs = 2000;

std::uint16_t Id(CommandId command)
{
    return static_cast<std::uint16_t>(command);
}

} // namespace

class CommandWalk : public ThematicMap
{
public:
    /// One item of the walk: the command, what it must do, and what readies or drives it.
    struct Step
    {
        CommandId command;
        Expect expect;
        const char* name = nullptr;                   // Dialog: object name; Box: a fragment
        MessageNumber why{};                          // Disabled: the tip's message
        std::function<void(QWidget&)> drive = {};     // Dialog: what the user does (else Dismiss)
        std::function<void()> before = {};            // readies the program for the step
        std::function<void(CommandWalk&)> check = {}; // Effect (and any step): what must hold after
    };

    QWidget& Frame() const { return *TestWindowWidget(page_)->window(); }
    MenuHandle Bar() const { return WindowGetMenu(AppFrame()); }

    /// The child windows of the frame that show.
    std::vector<QMdiSubWindow*> Children() const
    {
        std::vector<QMdiSubWindow*> shown;
        for (QMdiSubWindow* child : Frame().findChildren<QMdiSubWindow*>())
            if (child->isVisible())
                shown.push_back(child);
        return shown;
    }
    int Tables() const { return static_cast<int>(Frame().findChildren<QMdiSubWindow*>().size()); }

    static std::int32_t Selected() { return FlgCountBit(*AppDatabase(), kFlagKindAll, SelectionFlag); }

    void Walk(const Step& step)
    {
        const auto command = Id(step.command);
        const QStringList path = PathIn(Frame().findChild<QMenuBar*>()->actions(), command, {});
        SCOPED_TRACE(std::to_string(command) + " " + path.join(" > ").toStdString());
        ASSERT_FALSE(path.isEmpty()) << "no menu item";
        walked_.insert(command);
        if (step.before)
            step.before();
        std::vector<TestExpectedBox> boxes;
        if (step.expect == Expect::Box)
            boxes.push_back({step.name, MsgBoxAnswer::Cancel});
        TestMsgBoxScript answers(boxes);
        std::unique_ptr<TestWhenShown> shown;
        if (step.expect == Expect::Dialog) {
            shown = std::make_unique<TestWhenShown>(QString::fromLatin1(step.name), [&](QWidget& w) {
                if (!step.drive) {
                    Dismiss(w);
                    return;
                }
                step.drive(w);
                // A drive that leaves the dialog open fails the step; the walk goes on.
                QTimer::singleShot(kPatienceMs, [name = step.name, dialog = QPointer<QWidget>(&w)] {
                    QWidget* open = dialog.data();
                    if (open == nullptr || !open->isVisible())
                        return;
                    ADD_FAILURE() << name << " stayed open";
                    Dismiss(*open);
                });
            });
        }
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        const bool picked = TestPickMenu(Frame(), path);
        Settle();
        if (step.expect == Expect::Disabled) {
            EXPECT_FALSE(picked) << "enabled";
            EXPECT_FALSE(MenuIsItemEnabled(Bar(), command));
            EXPECT_EQ(MenuGetItemTip(Bar(), command), MsgText(step.why));
            return;
        }
        ASSERT_TRUE(picked) << "disabled: " << MenuGetItemTip(Bar(), command);
        EXPECT_TRUE(MenuGetItemTip(Bar(), command).empty());
        if (shown) {
            EXPECT_TRUE(shown->Fired()) << step.name << " did not show";
        }
        if (step.check)
            step.check(*this);
    }

    /// Selects every record of the first layer of the Select by Layer dialog.
    static void SelectFirstLayer(QWidget& dialog)
    {
        auto* layers = TestFindChild<QListWidget>(dialog, QStringLiteral("Layers"));
        ASSERT_NE(layers, nullptr);
        ASSERT_GT(layers->count(), 0);
        if (!layers->item(0)->isSelected()) {
            ASSERT_TRUE(TestClickCell(*layers, 0));
        }
        TestClick(*TestFindChild<QRadioButton>(dialog, QStringLiteral("Action0")));
        Click(dialog, "OK");
    }

    std::set<int> walked_;
    MapRect zoomedIn_{}, pageBefore_{};
    int children_ = 0;
    std::unique_ptr<EventLog> paints_;
};

TEST_F(CommandWalk, EveryMenuCommandDoesItsJobOrItsItemSaysWhyItCannot)
{
    OpenSample("us_states");
    OpenSample("us_cities");
    using C = CommandId;
    const auto mapWindow = [] { return SGrafGetWorldWindow(kElemMap); };
    const auto pageWindow = [] { return SGrafGetWorldWindow(MapViewElement(kViewPage)); };
    const auto same = [](const MapRect& a, const MapRect& b) {
        return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
    };
    const auto okay = [](QWidget& w) { Click(w, "OK"); };
    const std::vector<Step> steps = {
        // File
        {C::FileOpen, Expect::Dialog, "FileDialog"},
        {C::FileClose, Expect::Dialog, "CloseFiles"},
        {C::FileMerge, Expect::Dialog, "FileDialog"},
        {C::FileSave, Expect::Dialog, "FileDialog"}, // a project without a name asks for one
        {C::FileSaveAs, Expect::Dialog, "FileDialog"},
        {C::FileCompress, Expect::Dialog, "Compress"},
        {C::FileNewTable, Expect::Dialog, "NewTable"},
        {C::FilePageSetup, Expect::Dialog, "PageSetup"},
        {C::FilePrint, Expect::Dialog, "Print"},
        {C::FilePrinterSetup, Expect::Dialog, "PrinterSetup"},
        {C::FilePreferences, Expect::Dialog, "Preferences"},
        {C::FileNew, Expect::Box, "Save the changes"},
        // Edit, on the layer's features
        {C::EditUndo, Expect::Disabled, nullptr, kMsgWhyNoUndo},
        {C::EditCopy,
         Expect::Effect,
         nullptr,
         {},
         {},
         [] { QApplication::clipboard()->clear(); },
         [](CommandWalk&) { EXPECT_FALSE(QApplication::clipboard()->mimeData()->formats().isEmpty()); }},
        {C::EditPaste, Expect::Disabled, nullptr, kMsgWhyNoPaste},
        {C::EditClear, Expect::Disabled, nullptr, kMsgWhyNoClear},
        {C::EditFeatures,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [](CommandWalk& w) { EXPECT_TRUE(MenuIsItemChecked(w.Bar(), Id(C::EditFeatures))); }},
        {C::EditFeatures,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [](CommandWalk& w) { EXPECT_FALSE(MenuIsItemChecked(w.Bar(), Id(C::EditFeatures))); }},
        {C::DrawLineStyle, Expect::Disabled, nullptr, kMsgWhyNotOnDrawing},
        {C::DrawFillStyle, Expect::Disabled, nullptr, kMsgWhyNotOnDrawing},
        {C::DrawTextStyle, Expect::Disabled, nullptr, kMsgWhyNotOnDrawing},
        {C::ArrangeBringToFront, Expect::Disabled, nullptr, kMsgWhyNotOnDrawing},
        {C::AlignLeft, Expect::Disabled, nullptr, kMsgWhyNotOnDrawing},
        // View
        {C::MapViewEntire,
         Expect::Effect,
         nullptr,
         {},
         {},
         [&] {
             const MapRect full = mapWindow();
             MapZoomByFactor({(full.xmin + full.xmax) / 2, (full.ymin + full.ymax) / 2}, 4, kViewMap, true);
             zoomedIn_ = mapWindow();
         },
         [&](CommandWalk& w) { EXPECT_FALSE(same(mapWindow(), w.zoomedIn_)); }},
        {C::MapZoomPrevious,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [&](CommandWalk& w) { EXPECT_TRUE(same(mapWindow(), w.zoomedIn_)); }},
        {C::PageViewEntire,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [&](CommandWalk& w) { w.pageBefore_ = pageWindow(); }},
        {C::PageActualSize,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [&](CommandWalk& w) { EXPECT_FALSE(same(pageWindow(), w.pageBefore_)); }},
        {C::PageToMapFrame,
         Expect::Effect,
         nullptr,
         {},
         {},
         [&] { pageBefore_ = pageWindow(); },
         [&](CommandWalk& w) { EXPECT_FALSE(same(pageWindow(), w.pageBefore_)); }},
        {C::MapRedraw,
         Expect::Effect,
         nullptr,
         {},
         {},
         [&] { paints_ = std::make_unique<EventLog>(page_); },
         [](CommandWalk& w) {
             const auto& codes = w.paints_->codes;
             EXPECT_NE(std::find(codes.begin(), codes.end(), EventCode(FrameworkEvent::Paint).value),
                       codes.end());
             w.paints_.reset();
         }},
        {C::MapZoomSelection, Expect::Box, "No features are selected"},
        {C::MapScale, Expect::Dialog, "MapScale"},
        // Select, then what works on a selection
        {C::SelectFind, Expect::Dialog, "Find"},
        {C::SelectByValue, Expect::Dialog, "SelectByValue"},
        {C::SelectByLocationInside, Expect::Dialog, "SelectInside"},
        {C::SelectByLocationOverlap, Expect::Dialog, "SelectOutside"},
        {C::SelectByLocationNear, Expect::Dialog, "SelectNear"},
        {C::SelectByLocationTouch, Expect::Dialog, "SelectTouching"},
        {C::LayersCombineSelection, Expect::Disabled, nullptr, kMsgWhyNoSelection},
        {C::SelectByLayer,
         Expect::Dialog,
         "SelectByLayer",
         {},
         SelectFirstLayer,
         {},
         [](CommandWalk&) { EXPECT_GT(Selected(), 0); }},
        {C::LayersCombineSelection, Expect::Dialog, "CombineSelection"},
        {C::MapZoomSelection,
         Expect::Effect,
         nullptr,
         {},
         {},
         [&] { zoomedIn_ = mapWindow(); },
         [&](CommandWalk& w) {
             MapRect selection{};
             ASSERT_EQ(MapSelectionViewExtent(selection), 1);
             const MapRect now = mapWindow();
             EXPECT_FALSE(same(now, w.zoomedIn_));
             EXPECT_TRUE(now.xmin <= selection.xmin && now.xmax >= selection.xmax &&
                         now.ymin <= selection.ymin && now.ymax >= selection.ymax);
         }},
        {C::EditUndo, Expect::Effect, nullptr, {}, {}, {}, [](CommandWalk&) { EXPECT_EQ(Selected(), 0); }},
        // Layers
        {C::LayersDialog, Expect::Dialog, "Layers"},
        {C::LayersTheme, Expect::Dialog, "Frames"},
        {C::LayersProjection, Expect::Dialog, "ChangeProjection"},
        {C::LayersCombineByValue, Expect::Dialog, "CombineByValue"},
        {C::LayersBuffer, Expect::Dialog, "Buffer"},
        // Table, before and after a table window opens
        {C::TableSortOrders, Expect::Dialog, "SelectLayer"},
        {C::TableDefineColumns, Expect::Dialog, "SelectLayer"},
        {C::TableCalculateColumn, Expect::Dialog, "CalculateColumn"},
        {C::TableAggregateByLocation, Expect::Dialog, "AggregateByLocation"},
        {C::TableMatchZip, Expect::Disabled, nullptr, kMsgWhyNoDpoint},
        {C::TableCommitEdit, Expect::Disabled, nullptr, kMsgWhyNoEditTarget},
        {C::TableToggleNewRecord, Expect::Disabled, nullptr, kMsgWhyNoEditTarget},
        {C::WindowOpenTable,
         Expect::Dialog,
         "SelectLayer",
         {},
         okay,
         [&] { children_ = Tables(); },
         [](CommandWalk& w) { EXPECT_EQ(w.Tables(), w.children_ + 1); }},
        // The states' table in the order of their map cannot take new records: the row stays off.
        {C::TableToggleNewRecord,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [](CommandWalk& w) { EXPECT_FALSE(MenuIsItemChecked(w.Bar(), Id(C::TableToggleNewRecord))); }},
        {C::TableCommitEdit, Expect::Effect, nullptr, {}, {}, {}, {}},
        // Window
        {C::WindowOpenStatistics,
         Expect::Dialog,
         "SelectLayer",
         {},
         okay,
         {},
         [](CommandWalk& w) { EXPECT_EQ(w.Tables(), w.children_ + 2); }},
        {C::WindowInfo,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [](CommandWalk&) { EXPECT_TRUE(WindowIsVisible(CmdInfoWindow())); }},
        {C::WindowToolbar,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [](CommandWalk&) { EXPECT_FALSE(WindowIsVisible(CmdToolbarWindow())); }},
        {C::WindowToolbar,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [](CommandWalk&) { EXPECT_TRUE(WindowIsVisible(CmdToolbarWindow())); }},
        {C::WindowTile,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [](CommandWalk& w) {
             const auto children = w.Children();
             ASSERT_GE(children.size(), 2u);
             for (std::size_t i = 1; i < children.size(); ++i)
                 EXPECT_FALSE(children[0]->geometry().intersects(children[i]->geometry())) << i;
         }},
        {C::WindowCascade,
         Expect::Effect,
         nullptr,
         {},
         {},
         {},
         [](CommandWalk& w) {
             const auto children = w.Children();
             ASSERT_GE(children.size(), 2u);
             for (std::size_t i = 1; i < children.size(); ++i)
                 EXPECT_TRUE(children[0]->geometry().intersects(children[i]->geometry())) << i;
             // Each keeps room to show its contents, not its title bar alone.
             const QSize room = children[0]->mdiArea()->viewport()->size();
             for (const QMdiSubWindow* child : children) {
                 EXPECT_GE(child->width(), room.width() / 2) << child->windowTitle().toStdString();
                 EXPECT_GE(child->height(), room.height() / 2) << child->windowTitle().toStdString();
             }
         }},
        // Help
        {C::HelpContents, Expect::Dialog, "HelpViewer"},
        {C::HelpSearch, Expect::Dialog, "HelpViewer"},
        {C::HelpIndex, Expect::Dialog, "HelpViewer"},
        {C::HelpAbout, Expect::Dialog, "About"},
        // Edit, on the page drawing
        {C::DrawLineStyle,
         Expect::Dialog,
         "ObjectStyle",
         {},
         {},
         [] { TestClick(*TestWindowWidget(TbarItemWindow(kTbarPageDrawingItem))); }},
        {C::DrawFillStyle, Expect::Dialog, "SymbolStyle"},
        {C::DrawTextStyle, Expect::Dialog, "TextStyle"},
        {C::ArrangeBringToFront, Expect::Disabled, nullptr, kMsgWhyNoObject},
        {C::ArrangeSendToBack, Expect::Disabled, nullptr, kMsgWhyNoObject},
        {C::ArrangeGroup, Expect::Disabled, nullptr, kMsgWhyNoTwoObjects},
        {C::ArrangeUngroup, Expect::Disabled, nullptr, kMsgWhyNoOneObject},
        {C::AlignLeft, Expect::Disabled, nullptr, kMsgWhyNoTwoToAlign},
        {C::AlignCentre, Expect::Disabled, nullptr, kMsgWhyNoTwoToAlign},
        {C::AlignRight, Expect::Disabled, nullptr, kMsgWhyNoTwoToAlign},
        {C::AlignTop, Expect::Disabled, nullptr, kMsgWhyNoTwoToAlign},
        {C::AlignMiddle, Expect::Disabled, nullptr, kMsgWhyNoTwoToAlign},
        {C::AlignBottom, Expect::Disabled, nullptr, kMsgWhyNoTwoToAlign},
        // Last: Exit asks about the unsaved project; Cancel keeps the program running.
        {C::FileExit,
         Expect::Box,
         "Save the changes",
         {},
         {},
         {},
         [](CommandWalk&) { EXPECT_TRUE(WindowExists(AppFrame())); }},
    };
    for (const Step& step : steps)
        Walk(step);
    std::set<int> items;
    CollectCommands(Frame().findChild<QMenuBar*>()->actions(), items);
    for (const int command : items)
        EXPECT_EQ(walked_.count(command), 1u) << command << " is not walked";
}
