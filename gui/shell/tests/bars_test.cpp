// The status bar and the button bar on the real frame: pane layout, pane texts, the redraw
// button and word, and the button bar's build, rebuild and clicks.
#include "graf/metrics.h"
#include "graf/transform.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "qel/message.h"
#include "shell/buttonbar.h"
#include "shell/commands.h"
#include "shell/menustate.h"
#include "shell/statusbar.h"
#include "shell_fixture.h"
#include "sys/abortflags.h"
#include "sys/events.h"
#include "testsupport/ui.h"

#include <QWidget>
#include <chrono>
#include <messages/shell.h>
#include <resources/commands.h>
#include <set>
#include <thread>

namespace {

// Tests the status bar and the button bar by sending events to their windows on the shell's frame
// and reading back texts, tips, pixels and commands. A filter on the frame notes each menu command
// before it is handled, so a test can see what a button sent. Redraw word, redraw action and abort
// request are shared state that outlives a test, so TearDown resets them. ShowBar builds the
// button bar by way of the preferences, while the status bar is made by StatCreate in the tests
// that need its window.
class BarsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        EventSend(frame, FrameworkEvent::Show, 1);
        table = CmdCreateTable();
        frameFilter = EventInstallFilter(frame, [this](EventRecord& event) {
            // Noted in the Before phase alone, so that a command counts once. Continue lets it go
            // on to its handler.
            if (event.phase == EventPhase::Before && event.Is(FrameworkEvent::MenuCommand))
                commands.push_back(static_cast<std::uint16_t>(event.p1));
            return FilterResult::Continue;
        });
    }
    void TearDown() override
    {
        // The filter holds this fixture's address and must go before the fixture does. The redraw
        // action is emptied for the same reason: a test's action may refer to its local variables.
        EventRemoveFilter(frameFilter);
        StatSetRedrawAction({});
        StatSetRedrawFlags(0);
        EvtClearAbort();
        CmdDestroyTable();
        ShellTest::TearDown();
    }

    // A whole press: down at one point, a drag to the other and the release there. With up outside
    // the window it plays a press that is dragged off the button.
    static void Click(WindowHandle window, EventPoint down, EventPoint up, std::intptr_t buttons = kMouseLeft)
    {
        EventSend(window, FrameworkEvent::ButtonDown, EventPointParam(down), buttons);
        EventSend(window, FrameworkEvent::Drag, EventPointParam(up), buttons);
        EventSend(window, FrameworkEvent::ButtonUp, EventPointParam(up), buttons);
    }

    /// The colour of a pixel of a window's image, x from the left and y from the top.
    static Rgb PixelAt(WindowHandle window, int x, int y)
    {
        // Paints what is still pending first, so that the image shows the state after the last
        // event.
        WindowUpdateNow(window);
        const DeviceRect r = WindowClientRect(window);
        const std::vector<std::uint32_t> pixels = WindowImagePixels(window);
        // The pixels lie row by row from the top: in a window 20 wide, x 3 and y 2 is entry 43.
        // Red is in bits 16 to 23, green and blue below it; the casts drop what is above. A point
        // past the end throws instead of reading beyond the image.
        const std::uint32_t p = pixels.at(static_cast<std::size_t>(y * (r.xmax - r.xmin) + x));
        return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                   static_cast<std::uint8_t>(p)};
    }

    /// Lets the abort test's interval pass, so that the next poll serves input.
    static void WaitPollInterval()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(kEvtPollInterval + 1));
    }

    // Gives an empty handle when no button has the command, which the callers test before they
    // click.
    static WindowHandle ButtonFor(std::uint16_t command)
    {
        for (WindowHandle w = WindowFirstChild(BbarWindow()); w; w = WindowNextSibling(w))
            if (BbarButtonCommand(w) == command)
                return w;
        return {};
    }

    void ShowBar(int set)
    {
        PrefsRecord prefs{};
        IniDefaultSettings(prefs);
        // The tests count picture sets from 1 and the preferences from 0, so ShowBar(1) stores 0.
        // The record starts from the defaults, so settings of an earlier call do not carry over.
        prefs.buttonSet = static_cast<std::int16_t>(set - 1);
        IniApplySettings(prefs);
    }

    CommandTable* table = nullptr;
    FilterHandle frameFilter;
    std::vector<std::uint16_t> commands;
};

TEST_F(BarsTest, PanesFollowTheLayoutTableForTheDisplayWidthAndTheLastReachesTheEnd)
{
    // At 800 the width pane starts at 185, at 1024 at 290, so the two widths use different columns
    // of the layout. The position pane is last and has to end at the display width itself.
    const struct
    {
        int width;
        std::uint16_t pane;
        PaneSpan span;
    } cases[] = {
        {800, kPaneWidth, {185, 310}},  {1024, kPaneWidth, {290, 480}},   {800, kPaneRedraw, {0, 50}},
        {800, kPaneCoords, {405, 800}}, {1024, kPaneCoords, {670, 1024}},
    };
    for (const auto& c : cases) {
        const PaneSpan span = StatPaneSpan(c.pane, c.width, 16);
        EXPECT_EQ(span.left, c.span.left) << c.width << " " << c.pane;
        EXPECT_EQ(span.right, c.span.right) << c.width << " " << c.pane;
    }
    // A larger font widens every pane: at twice the line height 1600 is still the narrow column.
    EXPECT_EQ(StatPaneSpan(kPaneWidth, 1600, 32).left, 370);
    // So does a wider one of the same height.
    EXPECT_EQ(StatPaneSpan(kPaneScale, 2000, 16, 12).left, 200);
}

TEST_F(BarsTest, TheScalePaneHoldsALongScaleInTheProgramsFont)
{
    std::int16_t charWidth = 0, lineHeight = 0;
    SGrafDefaultFontSize(&charWidth, &lineHeight);
    ASSERT_NE(StatCreate(frame), WindowHandle{});
    DcGuard dc(StatWindow());
    ASSERT_TRUE(dc);
    // The extent is measured with the font set in the DC, so the program's font has to be chosen
    // first.
    DcSetFont(dc.Get(), FontDefault());
    const std::string longest =
        MsgFormat(MsgText(kMsgPaneScale), "270900393.37", MsgText(kMsgScaleLabelInch));
    // The text plus 4 pixels on either side.
    const int needed = DcGetTextExtent(dc.Get(), longest).width + 2 * 4;
    for (const int width : {1024, 1600}) {
        const PaneSpan span = StatPaneSpan(kPaneScale, width, lineHeight, charWidth);
        EXPECT_GE(span.right - span.left, needed) << width;
    }
}

TEST(StatFitPanesTest, ACutTextPushesTheNextPanesRightAsFarAsTheBarAllows)
{
    // The narrow table at a bar of 683: redraw, scale, width, selection, position.
    const std::vector<PaneSpan> table{{0, 50}, {50, 185}, {185, 310}, {310, 405}, {405, 683}};
    // In the second case each pane starts where the text before it ends: 50 + 190 = 240, 240 + 150
    // = 390, 390 + 80 = 470. In the fourth the last pane needs 250, so the edges are set back from
    // the end: 683 - 250 = 433, 433 - 80 = 353, 353 - 150 = 203. The scale pane, left with 153 of
    // its 190, gives way. In the last, 683 - 400 = 283 would be left of the table's 405, so the
    // table's edges stand.
    const struct
    {
        const char* name;
        std::vector<int> needed;
        int width;
        std::vector<int> lefts;
    } cases[] = {
        {"every text fits: the table", {40, 120, 100, 80, 0}, 683, {0, 50, 185, 310, 405}},
        {"a long scale pushes the rest", {40, 190, 150, 80, 0}, 683, {0, 50, 240, 390, 470}},
        {"an empty pane keeps its edges", {0, 0, 0, 0, 0}, 683, {0, 50, 185, 310, 405}},
        {"the last pane's need pulls back from the end",
         {40, 190, 150, 80, 250},
         683,
         {0, 50, 203, 353, 433}},
        {"never left of the table", {40, 400, 400, 400, 400}, 683, {0, 50, 185, 310, 405}},
    };
    for (const auto& c : cases) {
        std::vector<PaneSpan> design = table;
        design.back().right = c.width;
        const std::vector<PaneSpan> fitted = StatFitPanes(design, c.needed, c.width);
        ASSERT_EQ(fitted.size(), table.size()) << c.name;
        for (std::size_t i = 0; i < fitted.size(); ++i) {
            EXPECT_EQ(fitted[i].left, c.lefts[i]) << c.name << " pane " << i;
            // Each pane ends where the next begins and the last at the bar's width, so there are
            // no gaps or overlaps.
            EXPECT_EQ(fitted[i].right, i + 1 < fitted.size() ? c.lefts[i + 1] : c.width)
                << c.name << " pane " << i;
        }
    }
}

TEST_F(BarsTest, TheRedrawWordSuspendsAndResumes)
{
    // 0x4000 is added to the bits already there: 0x0001 and then 0x4000 gives 0x4001. 0x2000 takes
    // 0x4000 out again and is not kept itself: 0x5FFF and then 0x3FFF leaves 0x1FFF.
    const struct
    {
        std::uint16_t first, second, word;
    } cases[] = {
        {0x4000, 0x2000, 0x0000}, {0x5FFF, 0x3FFF, 0x1FFF}, {0x8000, 0, 0}, {0x0001, 0x4000, 0x4001}};
    for (const auto& c : cases) {
        // The word builds up from call to call, so each case must start from zero.
        StatSetRedrawFlags(0);
        StatSetRedrawFlags(c.first);
        StatSetRedrawFlags(c.second);
        EXPECT_EQ(StatGetRedrawFlags(), c.word) << c.first << " " << c.second;
    }
}

TEST_F(BarsTest, TheStatusBarShowsItsPanesAndItsButtonRedrawsOnlyOnAReleaseOnIt)
{
    const WindowHandle bar = StatCreate(frame);
    ASSERT_TRUE(bar);
    EXPECT_GT(StatHeight(), 0);
    EXPECT_EQ(StatPaneText(kPaneRedraw), "Redraw");
    EXPECT_EQ(StatPaneText(kPaneSelection), "0 selected");
    // No map: the scale and the width read as the no-map mark.
    EXPECT_EQ(StatPaneText(kPaneScale).rfind("Scale " + MsgText(kMsgPaneNoMap), 0), 0u)
        << StatPaneText(kPaneScale);
    EXPECT_EQ(StatPaneText(kPaneWidth).rfind("Width " + MsgText(kMsgPaneNoMap), 0), 0u)
        << StatPaneText(kPaneWidth);
    EXPECT_EQ(StatPaneText(kPaneCoords), "Map");
    // Every pane says in its tip what it shows, each its own.
    std::set<QString> tips;
    for (WindowHandle pane = WindowFirstChild(bar); pane; pane = WindowNextSibling(pane)) {
        const QString tip = TestWindowWidget(pane)->toolTip();
        EXPECT_FALSE(tip.isEmpty()) << pane.value;
        tips.insert(tip);
    }
    // The set drops equal tips, so two panes with the same words would leave fewer than five.
    EXPECT_EQ(tips.size(), 5U);
    int redraws = 0;
    StatSetRedrawAction([&] { ++redraws; });
    const WindowHandle button = StatRedrawButton();
    const DeviceRect r = WindowClientRect(button);
    // Released 5 pixels beyond the right edge, which must not redraw; the next click ends inside
    // and must.
    Click(button, {2, 2}, {r.xmax + 5, 2});
    EXPECT_EQ(redraws, 0);
    Click(button, {2, 2}, {3, 3});
    EXPECT_EQ(redraws, 1);

    // While a redraw runs, the same button reads Cancel. A click on it asks for an abort and must
    // not call the redraw action, so the count stays at 1.
    StatSetRedrawState(1);
    EXPECT_TRUE(StatRedrawRunning());
    EXPECT_EQ(StatPaneText(kPaneRedraw), "Cancel");
    Click(button, {2, 2}, {3, 3});
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(EvtAbortRequested());
    StatSetRedrawState(0);
    EXPECT_EQ(StatPaneText(kPaneRedraw), "Redraw");
}

TEST_F(BarsTest, APressOnCancelReachesTheButtonWhileTheDrawingHoldsOtherInput)
{
    const WindowHandle bar = StatCreate(frame);
    ASSERT_TRUE(bar);
    QWidget* button = TestWindowWidget(StatRedrawButton());
    ASSERT_NE(button, nullptr);
    StatSetRedrawState(1);
    {
        const DcGuard drawing(bar); // the map redraw is drawing
        ASSERT_TRUE(drawing);
        // Posted rather than sent: the click waits in the queue until EvtPoll serves it, as a
        // user's press during a redraw would.
        TestPostClick(*button);
        WaitPollInterval(); // the abort test serves input at most this often
        EvtPoll();
        EXPECT_TRUE(EvtAbortRequested());
    }
    StatSetRedrawState(0);
    // Without this the request from the first half would still stand, and the last check could not
    // tell whether the second press got through.
    EvtClearAbort();
    // Once the redraw is over the button is no longer served alone: a drawing holds its press.
    {
        const DcGuard drawing(bar);
        ASSERT_TRUE(drawing);
        TestPostClick(*button);
        WaitPollInterval();
        EvtPoll();
        EXPECT_FALSE(EvtAbortRequested());
    }
}

TEST_F(BarsTest, ThePositionPaneShowsPagePointsInThePageUnit)
{
    ASSERT_TRUE(StatCreate(frame));
    struct Case
    {
        double factor; // metres per unit
        const char* name;
        const char* text;
    };
    // The point is in thousandths of an inch: 6930 is 6.93 in, and 6.93 * 25.4 is 176.022 mm. In
    // the same way 2301 gives 2.301 in and 58.4454 mm.
    const Case cases[] = {
        {0.001, "mm", "Page: 176.022, 58.4454 mm"},
        {0.0254, "in", "Page: 6.93, 2.301 in"},
    };
    // The sheet's window is shared with the rest of the program, so it is kept here and put back
    // at the end. The test's sheet of 8500 by 11000 makes x 9000 a point beside it.
    const MapRect sheetBefore = SGrafGetWorldWindow(kElemFrame);
    SGrafSetWorldWindow(kElemFrame, MapRect{0, 0, 8500, 11000});
    for (const Case& c : cases) {
        // The expected texts have more decimals than "%.1f" would give, so the pane must not round
        // with the unit's own format.
        UnitSetUnit(kUnitPage, c.factor, c.name, "%.1f");
        StatSetPosition(StatPlace::Page, {6930, 2301});
        EXPECT_EQ(StatPaneText(kPaneCoords), c.text) << c.name;
    }
    // A point of the virtual page beside the sheet, and no point at all, say where the pointer is.
    StatSetPosition(StatPlace::Page, {9000, 2301});
    EXPECT_EQ(StatPaneText(kPaneCoords), MsgText(kMsgCoordsOffPage));
    StatSetPosition(StatPlace::NonePage);
    EXPECT_EQ(StatPaneText(kPaneCoords), MsgText(kMsgCoordsNonePage));
    StatSetPosition(StatPlace::None);
    EXPECT_EQ(StatPaneText(kPaneCoords), MsgText(kMsgCoordsNoneMap));
    SGrafSetWorldWindow(kElemFrame, sheetBefore);
}

TEST_F(BarsTest, TheButtonBarFollowsThePreferences)
{
    ShowBar(1);
    const WindowHandle first = BbarWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(BbarPictureSet(), 1);
    EXPECT_EQ(BbarHeight(), BbarButtonSize(1) + 2);
    int buttons = 0;
    // Spacers are children of the bar too, with command 0, so they are left out of the count.
    for (WindowHandle w = WindowFirstChild(first); w; w = WindowNextSibling(w))
        buttons += BbarButtonCommand(w) != 0;
    EXPECT_EQ(buttons, 16);
    EXPECT_LT(BbarButtonSize(1), BbarButtonSize(3));

    ShowBar(2);
    // Another picture set builds a new bar, and the old window must be gone. A handle kept from
    // before the change is of no more use.
    EXPECT_FALSE(WindowExists(first));
    EXPECT_EQ(BbarPictureSet(), 2);

    // Copied from the current settings, so the chosen set stays in the record while the bar is off
    // and comes back when it is on again.
    PrefsRecord off = IniCurrent();
    off.buttonBar = 0;
    IniApplySettings(off);
    EXPECT_FALSE(BbarWindow());
    off.buttonBar = 1;
    IniApplySettings(off);
    EXPECT_EQ(BbarPictureSet(), 2);
}

TEST_F(BarsTest, AButtonRunsItsEnabledCommandOnlyWhenReleasedOnIt)
{
    ShowBar(1);
    // Find needs a layer to search: with none it is disabled, and a press only beeps.
    const std::uint16_t find = static_cast<std::uint16_t>(CommandId::SelectFind);
    // The handler does nothing but return 0, so no search dialog could open and hold up the test.
    CmdRegisterPlain(*table, find, nullptr, [] { return 0; });
    ASSERT_TRUE(ButtonFor(find));
    Click(ButtonFor(find), {4, 4}, {5, 5});
    EXPECT_TRUE(commands.empty());
    // Its tip, brought up to date as the pointer comes over it, says why, as the menu item's does.
    EventSend(ButtonFor(find), FrameworkEvent::PointerMove, EventPointParam({4, 4}), 0);
    const QString tip = TestWindowWidget(ButtonFor(find))->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Find (Ctrl+F)\n"))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QString::fromStdString(MsgText(kMsgWhyNoDrawable)))) << tip.toStdString();
    // Print as it is enabled, without its dialog: what is tested is that the command is sent.
    const std::uint16_t print = static_cast<std::uint16_t>(CommandId::FilePrint);
    CmdRegisterPlain(*table, print, CmdUpdateFile, [] { return 0; });
    const WindowHandle button = ButtonFor(print);
    ASSERT_TRUE(button);
    const DeviceRect r = WindowClientRect(button);
    // Let go 3 pixels past the right edge, so the command must not be sent even though it is
    // enabled.
    Click(button, {4, 4}, {r.xmax + 3, 4}); // dragged off
    EXPECT_TRUE(commands.empty());
    Click(button, {4, 4}, {5, 5});
    // Read from the frame's filter, which shows that the button sends its command as a menu
    // command.
    EXPECT_EQ(commands, std::vector<std::uint16_t>{print});
    Click(button, {4, 4}, {5, 5}, kMouseRight); // any mouse button
    EXPECT_EQ(commands, (std::vector<std::uint16_t>{print, print}));
    EventSend(button, FrameworkEvent::PointerMove, EventPointParam({4, 4}), 0);
    EXPECT_EQ(TestWindowWidget(button)->toolTip(), QStringLiteral("Print (Ctrl+P)")); // it can run
}

TEST_F(BarsTest, AButtonPressedShowsBlackAndDarkGreyEdgesAndSpacersTwoBlackLines)
{
    ShowBar(1);
    const WindowHandle button = ButtonFor(static_cast<std::uint16_t>(CommandId::FileOpen));
    ASSERT_TRUE(button);
    const DeviceRect r = WindowClientRect(button);
    const int w = r.xmax - r.xmin, h = r.ymax - r.ymin;
    const Rgb white{255, 255, 255}, black{0, 0, 0}, dark{64, 64, 64};
    EXPECT_EQ(PixelAt(button, w / 2, 0), white) << "up: white along the top";
    // The bottom edge is two rows deep, h - 2 and h - 1; this looks at the upper one.
    EXPECT_EQ(PixelAt(button, w / 2, h - 2), dark) << "and two dark lines along the bottom";
    EventSend(button, FrameworkEvent::ButtonDown, EventPointParam({4, 4}), kMouseLeft);
    EXPECT_EQ(PixelAt(button, w / 2, 0), black) << "pressed: black along the top";
    EXPECT_EQ(PixelAt(button, w / 2, 1), dark) << "then dark grey";
    EXPECT_EQ(PixelAt(button, 0, h / 2), black) << "and along the left";
    EXPECT_EQ(PixelAt(button, w / 2, h - 1), white) << "white along the bottom";
    // The release lies outside the button, so the press ends without running FileOpen and its
    // dialog.
    EventSend(button, FrameworkEvent::ButtonUp, EventPointParam({r.xmax + 5, 4}), kMouseLeft);
    // The first spacer stands after the third button.
    WindowHandle spacer;
    for (WindowHandle child = WindowFirstChild(BbarWindow()); child; child = WindowNextSibling(child))
        if (BbarButtonCommand(child) == 0) {
            spacer = child;
            break;
        }
    ASSERT_TRUE(spacer);
    const DeviceRect s = WindowClientRect(spacer);
    const int sw = s.xmax - s.xmin, sh = s.ymax - s.ymin;
    // Top, middle and bottom rows show that the lines run the full height. The black ones stand at
    // the left edge and at sw - 2, one pixel in from the right, with light grey between them.
    for (const int y : {0, sh / 2, sh - 1}) {
        EXPECT_EQ(PixelAt(spacer, 0, y), black) << y;
        EXPECT_EQ(PixelAt(spacer, sw - 2, y), black) << y;
        EXPECT_EQ(PixelAt(spacer, sw / 2, y), (Rgb{192, 192, 192})) << y;
    }
}

} // namespace
