/*
 * Runs the whole program inside the test process: a case starts it through SDLLINIT with homes of
 * its own, works it through the commands and dialogs a user reaches, and TearDown ends it through
 * SDLLTERM. Message boxes are answered with OK and their texts kept in boxes_, so an empty boxes_
 * means that nothing was reported. A dialog runs inside the call that opens it, so whatever
 * answers it is set up before that call. Settle() delivers queued work and WindowUpdateNow()
 * forces the paint before drawn features are counted. Projects and data files are written to the
 * test's own directory, not among the samples.
 */
#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "display/layers.h"
#include "display/page.h"
#include "display/redraw.h"
#include "display/scale.h"
#include "display/views.h"
#include "geometry/coordsys.h"
#include "graf/palette.h"
#include "graf/transform.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/filedialog.h"
#include "platform/menu.h"
#include "platform/numparse.h"
#include "print/pagesetup.h"
#include "print/records.h"
#include "print/session.h"
#include "project/project.h"
#include "project/windowblocks.h"
#include "qel/fpcheck.h"
#include "qel/message.h"
#include "select/query.h"
#include "setup/layersdlg.h"
#include "shell/buttonbar.h"
#include "shell/commands.h"
#include "shell/dlgrunner.h"
#include "shell/frame.h"
#include "shell/lifecycle.h"
#include "shell/pagewindow.h"
#include "shell/startup.h"
#include "shell/statusbar.h"
#include "sys/events.h"
#include "sys/support.h"
#include "sys/units.h"
#include "sys/vmpage.h"
#include "tools/state.h"
#include "tools/toolbar.h"
#include "windows/fileopen.h"
#include "windows/statwin.h"
#include "windows/tablewin.h"
#include "workspace/modified.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <messages/windows.h>
#include <resources/commands.h>

// Qt names a macro "slots", which the engine headers above use as a member name.
#include "fixture.h"
#include "testsupport/pixels.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

/// Each test starts the program as a fresh load of the library would, with the user's places in
/// a directory of the test's own.
class LifeCycleTest : public testing::Test
{
protected:
    // The life cycle is reset first, since one load starts the program only once. The environment
    // must be set before Start(), where the program looks up its directories. The responder refers
    // to this fixture, so TearDown has to put the previous one back.
    void SetUp() override
    {
        AppLifeCycleReset();
        start_ = std::filesystem::current_path();
        setenv("MEROSYS", TAVOR_SYSTEM_DIR, 1);
        setenv("XDG_DATA_HOME", home_.File("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", home_.File("config").c_str(), 1);
        previous_ = MsgBoxSetResponder([this](const MsgBoxRequest& request) {
            boxes_.push_back(request.text);
            return MsgBoxAnswer::Ok;
        });
    }
    // SDLLTERM may be called in any state, so this also serves tests that ended the program
    // themselves or never started it. The responder stays until the frame is gone, as ending can
    // raise a box. The working directory is restored before home_, a member, is destroyed and its
    // directory removed.
    void TearDown() override
    {
        SDLLTERM();
        if (WindowFrame()) // the application's frame is the framework's to close
            WindowDestroy(WindowFrame());
        Settle();
        MsgBoxSetResponder(previous_);
        std::filesystem::current_path(start_);
        TestRestoreHomes();
        AppLifeCycleReset();
        ErrReset();
    }

    // Builds an argument vector like that of a C main: the program name, the words and a closing
    // null that is not counted. argv_ points into the strings of words_, so all words are added
    // before the first pointer is taken; a later push_back could move them. Both are members, so
    // the pointers stay good after the call.
    void* Start(const std::vector<std::string>& words = {})
    {
        words_.assign(1, "tavor");
        for (const std::string& word : words)
            words_.push_back(word);
        argv_.clear();
        for (std::string& word : words_)
            argv_.push_back(word.data());
        argv_.push_back(nullptr);
        return SDLLINIT(0, 0, 0, 0, 0, static_cast<int>(words_.size()), argv_.data());
    }

    /// A copy of the user's own of a sample file set; the folder it is in.
    std::string CopySample(const std::string& stem) const
    {
        // Takes the files with this stem, whatever their extension, so a map file comes with its
        // index and table. All samples go to one folder. copy_file throws if the target exists, so
        // a stem can be copied only once in a test.
        const std::filesystem::path maps = home_.File("maps");
        std::filesystem::create_directories(maps);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TAVOR_SYSTEM_DIR) + "/samples"))
            if (entry.path().stem() == stem)
                std::filesystem::copy_file(entry.path(), maps / entry.path().filename());
        return maps.string();
    }

    std::string Boxes() const
    {
        std::string all;
        for (const std::string& box : boxes_)
            all += box + "\n";
        return all;
    }

    TempDir home_;
    std::filesystem::path start_;
    std::vector<std::string> boxes_;
    MsgBoxResponder previous_;
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

} // namespace

TEST_F(LifeCycleTest, StartsOnceWithAllStagesAndEndsWhenTheFrameCloses)
{
    // These refusals must not use up the one start of this load: the ordinary start below still
    // has to succeed.
    EXPECT_EQ(SDLLINIT(0, 1, 0, 0, 0, 0, nullptr), nullptr); // reserved must be 0
    EXPECT_EQ(SDLLINIT(0, 0, 0, 0, 7, 0, nullptr), nullptr); // no such client kind
    EXPECT_EQ(SDLLINIT(0, 0, 0, 0, 3, 0, nullptr), nullptr); // kind 3 never starts
    EXPECT_FALSE(AppInitStageDone(InitStage::Framework));
    ASSERT_NE(Start(), nullptr) << Boxes();
    EXPECT_EQ(Start(), nullptr); // started already
    Settle();
    EXPECT_TRUE(AppFullyStarted());
    EXPECT_TRUE(AppWindowsLive());
    ASSERT_NE(AppDatabase(), nullptr);
    EXPECT_GT(VmFrameCount(), 0u);
    EXPECT_TRUE(GeoProjection().usable);
    EXPECT_TRUE(MapProjection().usable); // the map starts in latitude / longitude
    EXPECT_EQ(AppWaitCursorDepth(), 0);
    // From here to the exit no box may have appeared; any text is printed with the failure.
    EXPECT_TRUE(boxes_.empty()) << Boxes();

    const WindowHandle frame = WindowFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(AppFrame(), frame);
    EXPECT_EQ(WindowGetText(frame), "Tavor GIS");
    EXPECT_TRUE(WindowIsVisible(frame));
    const MenuHandle bar = WindowGetMenu(frame);
    ASSERT_TRUE(bar);
    EXPECT_GE(MenuItemCount(bar), 8);
    const WindowHandle page = AppPageWindow();
    ASSERT_TRUE(page);
    // The page window is the frame's first child, so looking it up through the frame gives the
    // same handle as AppPageWindow.
    EXPECT_EQ(WindowFirstChild(frame), page);
    EXPECT_TRUE(EvtIsRegistered(page));
    EXPECT_TRUE(WindowIsVisible(page));
    EXPECT_EQ(WindowGetText(page), "Page - Untitled"); // the default map, as a new project
    // The wiring: the command table with the menu commands, both bars, and the settings copied
    // into the user directory from the pristine ones.
    ASSERT_NE(CmdProgramTable(), nullptr);
    EXPECT_NE(CmdProgramTable()->Find(static_cast<std::uint16_t>(CommandId::FileOpen)), nullptr);
    EXPECT_NE(CmdProgramTable()->Find(static_cast<std::uint16_t>(CommandId::MapViewEntire)), nullptr);
    EXPECT_TRUE(StatWindow());
    EXPECT_TRUE(BbarWindow());
    EXPECT_TRUE(std::filesystem::is_regular_file(home_.File("data") + "/tavor/SETTINGS.INI"));

    int closing = 0;
    // The counter is a local, and the filter is not removed; that works because the page window
    // goes down with the frame before the test returns.
    EventInstallFilter(page, [&closing](EventRecord& event) {
        closing += event.phase == EventPhase::Before && event.Is(EvtCode(AppEvent::Closing));
        return FilterResult::Continue;
    });
    // Exit is chosen from the menu, so the close request takes the same way as a user's. The page
    // window must hear Closing exactly once.
    EXPECT_TRUE(MenuChoose(bar, static_cast<std::uint16_t>(CommandId::FileExit)));
    Settle();
    EXPECT_EQ(closing, 1);
    EXPECT_FALSE(WindowExists(frame));
    // An accepted close is what makes the end a normal one; compare the next test, where SDLLTERM
    // comes without it.
    EXPECT_FALSE(AppAbnormalEnd());
    EXPECT_EQ(SDLLTERM(), 0);
    EXPECT_EQ(SDLLTERM(), 0); // safe in any state
    EXPECT_TRUE(boxes_.empty()) << Boxes();
    // After the end the database, the resource log, the stages and the page frames must all be
    // gone, not just the windows.
    EXPECT_EQ(AppDatabase(), nullptr);
    EXPECT_EQ(AppResourceLog(), nullptr);
    EXPECT_FALSE(AppInitStageDone(InitStage::Framework));
    EXPECT_EQ(VmFrameCount(), 0u); // virtual memory ended with the resource log
}

TEST_F(LifeCycleTest, AnEndWithoutAnAcceptedCloseSaysSo)
{
    ASSERT_NE(Start(), nullptr);
    // The end still returns 0; only the box tells that the frame was never closed.
    EXPECT_EQ(SDLLTERM(), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "TAVOR GIS internal error. Exiting..."); // "@>pn": the product name in capitals
}

TEST_F(LifeCycleTest, AClosingThatIsRefusedKeepsTheProgram)
{
    ASSERT_NE(Start(), nullptr);
    int asked = 0;
    // Refuses the first request (1 > 1 is false) and accepts the second (2 > 1).
    AppSetCloseQuery([&asked] { return ++asked > 1; });
    const WindowHandle frame = AppFrame();
    EventSend(frame, FrameworkEvent::CloseRequest);
    Settle();
    EXPECT_TRUE(WindowExists(frame));
    // The flag stays up until a close is accepted, so a refused one leaves the program as if none
    // had been asked for.
    EXPECT_TRUE(AppAbnormalEnd());
    EventSend(frame, FrameworkEvent::CloseRequest);
    Settle();
    EXPECT_FALSE(WindowExists(frame));
    EXPECT_EQ(asked, 2);
    // The query captures a local of this test and must not be left in place.
    AppSetCloseQuery({});
}

TEST_F(LifeCycleTest, AFailedStartUpUndoesWhatItDidAndRefusesAnotherStart)
{
    // "-d" is accepted, and the box names only "/q". The start fails as a whole on one bad word.
    ASSERT_EQ(Start({"-d", "/q"}), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "\nUnrecognized command line option: /q\n");
    // The stages reached before the failure are taken back, so none may still be marked as done.
    EXPECT_FALSE(AppInitStageDone(InitStage::Framework));
    EXPECT_FALSE(AppInitStageDone(InitStage::ResourceLog));
    EXPECT_FALSE(AppInitStageDone(InitStage::Database));
    EXPECT_FALSE(WindowFrame());
    EXPECT_EQ(AppDatabase(), nullptr);
    EXPECT_EQ(Start(), nullptr); // the shutdown ran: this load starts no more
    // The refused second start is silent; the one box is still that of the first.
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(LifeCycleTest, AMissingSystemFileStopsTheStartUpWithItsFatalText)
{
    // Works on a copy of the whole system directory, so the shipped one keeps its file. The
    // variable set here replaces the one from SetUp and must be in place before Start().
    TempDir system;
    std::filesystem::copy(TAVOR_SYSTEM_DIR, system.Path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(system.File("MERO.LTX"));
    setenv("MEROSYS", system.Path().c_str(), 1);
    EXPECT_EQ(Start(), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    // The text file that holds the program's messages is the one missing, so this message has to
    // come from elsewhere.
    EXPECT_EQ(boxes_[0], "Fatal Error: Bad or missing system text file (MERO.LTX).");
    EXPECT_FALSE(WindowFrame());
    EXPECT_EQ(VmFrameCount(), 0u);
}

// Support files are found by their name in any case, the system text file among them.
TEST_F(LifeCycleTest, TheSystemTextFileIsFoundWhateverTheCaseOfItsName)
{
    TempDir system;
    std::filesystem::copy(TAVOR_SYSTEM_DIR, system.Path(), std::filesystem::copy_options::recursive);
    // Only the lower-case name is left in the copy, so on a file system that tells case apart a
    // lookup by the exact name would fail.
    std::filesystem::rename(system.File("MERO.LTX"), system.File("mero.ltx"));
    setenv("MEROSYS", system.Path().c_str(), 1);
    EXPECT_NE(Start(), nullptr);
    // The streamed text is evaluated only if the check fails, and then there is at least one box
    // for front() to return.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_TRUE(AppInitStageDone(InitStage::SystemFiles));
}

TEST_F(LifeCycleTest, TheFloatingPointExportReportsThroughTheErrorPath)
{
    // Called before any start: it must return 0 and stay quiet even with no program running.
    EXPECT_EQ(SDLLFPHANDLER(0, 0x83), 0); // not in debug mode: nothing shown
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(AppMaxAllocSize(), 65520u);
    // In debug mode the exception named by the second word is shown; the first is the signal.
    ASSERT_NE(Start(), nullptr);
    // Forgets what came before, so that the single box below is the one of the exception.
    boxes_.clear();
    AppSetDebugLevel(1);
    // The signal is 0x83 and the exception 0x84. The box shows the overflow text, which belongs to
    // the second word. The debug level is put back right after, as it would make later reports
    // visible.
    EXPECT_EQ(SDLLFPHANDLER(0x83, 0x84), 0);
    AppSetDebugLevel(0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], FpExceptionText(FpException::Overflow));
}

TEST_F(LifeCycleTest, AnOpenedGeographicFileIsDrawnWholeOnThePage)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_states");
    FdlgOpenRequest request;
    request.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    // The opening only invalidates the page; the forced paint is what draws the map and sets the
    // count read below.
    WindowUpdateNow(AppPageWindow());
    Settle();
    // A lower bound is enough to tell a whole map from a part of it, without tying the test to the
    // exact number of features.
    EXPECT_GT(MapDrawnCount(), 40); // the states of the sample, all in view
    EXPECT_NE(StatPaneText(kPaneWidth).find("Width"), std::string::npos) << StatPaneText(kPaneWidth);
    // A latitude / longitude map: the scale in the scale unit (miles to the inch), named by it.
    ASSERT_NE(UnitForMode(kUnitDistance), kUnitProjectedDistance);
    // A mile has 5280 * 12 = 63360 inches, so the map's scale divided by that is miles to the
    // inch: 1 to 6,336,000 would read "Scale 100.00 Miles".
    EXPECT_EQ(StatPaneText(kPaneScale),
              "Scale " + MsgFormat("%.2f", MapElementScale(kElemMap) / 63360.0) + " Miles");
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

TEST_F(LifeCycleTest, ASavedProjectReopensWithItsFileAndView)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_states");
    FdlgOpenRequest request;
    request.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    Settle();
    WindowUpdateNow(AppPageWindow());
    // Kept as the measure for the reopened project: the same number of features drawn means that
    // both the file and the view came back.
    const std::int32_t drawn = MapDrawnCount();
    ASSERT_GT(drawn, 40);
    std::string project = maps + "/states.zpr";
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject()) << Boxes();
    // Puts an empty project in between, so what is drawn afterwards comes from the saved file and
    // not from a map still open.
    ASSERT_TRUE(WksNewCommand());
    Settle();
    ASSERT_TRUE(WksOpenProjectPrompted(project)) << Boxes();
    Settle();
    WindowUpdateNow(AppPageWindow());
    EXPECT_EQ(MapDrawnCount(), drawn);
    EXPECT_EQ(WindowGetText(AppPageWindow()), "Page - states.zpr");
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

// The feature tools follow the active layer when a project takes the place of another: after a
// map of points, a project of regions offers the region tools and not the symbol, which would
// add an empty feature to the region file.
TEST_F(LifeCycleTest, AProjectOpenedAfterAnotherOffersTheToolsOfItsOwnActiveLayer)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_states");
    // Goes into the same folder as the states, so maps serves for both.
    CopySample("us_cities");
    FdlgOpenRequest states;
    states.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(states)) << Boxes();
    Settle();
    const std::string regions = maps + "/regions.zpr";
    WksSetProjectName(regions);
    ASSERT_TRUE(WksSaveProject()) << Boxes();
    ASSERT_TRUE(WksNewCommand());
    Settle();
    FdlgOpenRequest cities;
    cities.path = maps + "/us_cities.zgx";
    ASSERT_TRUE(FdlgOpenByKind(cities)) << Boxes();
    Settle();
    // Checked first, so that the end of the test shows a change: with points active the symbol
    // tool is on and the rectangle off, and the regions project must turn both round.
    ASSERT_TRUE(TbarItemEnabled(ToolItemOf(ToolKind::Symbol)));
    ASSERT_FALSE(TbarItemEnabled(ToolItemOf(ToolKind::Rectangle)));
    WksSetProjectName(maps + "/points.zpr");
    ASSERT_TRUE(WksSaveProject()) << Boxes();

    // The project goes through the same entry as a data file, which tells them apart by kind; the
    // other tests use WksOpenProjectPrompted instead.
    FdlgOpenRequest project; // File > Open
    project.path = regions;
    ASSERT_TRUE(FdlgOpenByKind(project)) << Boxes();
    Settle();
    for (const ToolKind region : {ToolKind::Rectangle, ToolKind::Circle, ToolKind::Polygon})
        EXPECT_TRUE(TbarItemEnabled(ToolItemOf(region))) << static_cast<int>(region);
    EXPECT_FALSE(TbarItemEnabled(ToolItemOf(ToolKind::Symbol)));
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

TEST_F(LifeCycleTest, ATableKeyedOnAColumnInOpenTableKeepsThatKeyThroughTheProject)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::filesystem::path maps = home_.File("maps");
    std::filesystem::create_directories(maps);
    const std::string table = (maps / "counties.dbf").string();
    std::filesystem::copy_file(TAVOR_SOURCE_DIR "/samples/us_counties.dbf", table);
    // Looks up the database and the file afresh at each call, since a new or reopened project may
    // replace them. A file that is not open gives "<not open>", and a slot whose keyColumn differs
    // from its described key field gets a suffix, so comparing with "NAME" checks both at once.
    const auto key = [&table] {
        MapDatabase* db = DbCurrentDatabase();
        const FileHandle file = db ? DbFindOpenFile(*db, table) : FileHandle{};
        FileProp name;
        if (!file.Valid() || DbGetFileProp(*db, file, FileAttribute::KeyName, name, 16) < 0)
            return std::string("<not open>");
        const FileSlot* slot = DbFileSlotGet(*db, file);
        return name.text + (slot->keyColumn == slot->desc.key.field ? "" : " <not the key>");
    };
    {
        // This helper lives only for the first opening. When the project is read later there is
        // nobody to choose the column, so the key has to come from the project.
        TestWhenShown choose("OpenTable", [](QWidget& dialog) {
            auto* column = TestFindChild<QComboBox>(dialog, "KeyColumn");
            TestChoose(*column, column->findText("NAME"));
            TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
        });
        FdlgOpenRequest request;
        request.path = table;
        ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    }
    Settle();
    EXPECT_EQ(key(), "NAME");
    std::string project = (maps / "keyed.zpr").string();
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject()) << Boxes();
    ASSERT_TRUE(WksNewCommand());
    Settle();
    // Proves that the table was really closed; otherwise the last check could be met by the file
    // left open from before.
    EXPECT_EQ(key(), "<not open>");
    ASSERT_TRUE(WksOpenProjectPrompted(project)) << Boxes();
    Settle();
    EXPECT_EQ(key(), "NAME");
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

TEST_F(LifeCycleTest, RememberedDialogSettingsAndThePageSetupTravelWithTheProject)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_states");
    FdlgOpenRequest request;
    request.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    // Writes to the dialog's stored settings without showing the dialog. The lock is held only
    // until the lambda returns. strncpy fills the rest of the field with zeros, so a shorter text,
    // and the empty one too, leaves nothing of the old expression.
    const auto setQuery = [](const char* expression) {
        const DlgSettingsLock settings(kSelValueDialog);
        ASSERT_TRUE(settings);
        auto* s = static_cast<SelValueState*>(settings.Data());
        std::strncpy(s->expression, expression, kQueryTextMax);
        s->query = 2;
    };
    setQuery("NAME = \"Ohio\"");
    // A4 upright, as the page setup dialog leaves it.
    const auto setPage = [](std::int16_t paperChoice, std::int16_t orientationChoice) {
        // The record holds both the dialog's choices and the values made from them;
        // PrtTakeSavedChoices does the conversion.
        PrtPageSetup().paperChoice = paperChoice;
        PrtPageSetup().orientationChoice = orientationChoice;
        PrtTakeSavedChoices(PrtPageSetup());
    };
    setPage(9, 0);
    std::string project = maps + "/states.zpr";
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject()) << Boxes();
    const std::string saved = TestReadFile(project);
    // The blocks are looked for by name in the file itself, so a failure here points to the saving
    // and not to the reading.
    EXPECT_NE(saved.find("SelValue"), std::string::npos);
    EXPECT_NE(saved.find("PageSetup"), std::string::npos);

    // Changed after the save; opening the project brings back what it holds.
    setQuery("");
    // Both settings are now different from the saved ones, so they can only be right again if the
    // project restores them.
    setPage(0, 1);
    ASSERT_TRUE(WksOpenProjectPrompted(project)) << Boxes();
    Settle();
    {
        // The inner block ends the lock before the page setup is looked at.
        const DlgSettingsLock settings(kSelValueDialog);
        ASSERT_TRUE(settings);
        const auto* s = static_cast<const SelValueState*>(settings.Data());
        EXPECT_STREQ(s->expression, "NAME = \"Ohio\"");
        EXPECT_EQ(s->query, 2);
    }
    PrtTakeSavedChoices(PrtPageSetup());
    // Choices count from 0 and these values from 1: the restored orientation choice 0 gives 1, and
    // paper choice 9 gives 10.
    EXPECT_EQ(PrtPageSetup().orientation, 1);
    EXPECT_EQ(PrtPageSetup().paperSize, 10);
}

TEST_F(LifeCycleTest, APaperAndOrientationChosenInPageSetupHoldWhenTheProjectIsOpenedAgain)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_states");
    FdlgOpenRequest request;
    request.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    // Must exist before PrtCmdPageSetup, which returns only when the dialog is closed. Fired()
    // then shows that the dialog really appeared, as the command's result alone would not.
    TestWhenShown choose(QStringLiteral("PageSetup"), [](QWidget& dialog) {
        TestFindChild<QComboBox>(dialog, QStringLiteral("Paper"))->setCurrentIndex(9); // A4
        TestClick(*TestFindChild<QRadioButton>(dialog, QStringLiteral("Portrait")));
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("OK")));
    });
    ASSERT_EQ(PrtCmdPageSetup(), 0);
    ASSERT_TRUE(choose.Fired());
    const auto sheet = [] {
        // The window's edges are inclusive, hence the + 1: edges at 0 and 8267 make a width of
        // 8268.
        const MapRect v = SGrafGetWorldWindow(kElemVirtualPage);
        return std::pair(v.xmax - v.xmin + 1, v.ymax - v.ymin + 1);
    };
    // A4 is 210 x 297 mm, that is 8.268 x 11.693 inches, here in thousandths of an inch.
    const std::pair<std::int32_t, std::int32_t> a4Upright{8268, 11693};
    ASSERT_EQ(sheet(), a4Upright);
    std::string project = maps + "/a4.zpr";
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject()) << Boxes();
    const std::string saved = TestReadFile(project);
    // If the name is missing, find gives npos, and substr would throw on it; min turns it into the
    // end of the text, so block is empty and the checks below fail with a message.
    const std::string block = saved.substr(std::min(saved.find("PageSetup"), saved.size()));
    for (const char* key :
         {"Paper  { 9 }", "Orientation  { 0 }", "PageWidth  { 8268 }", "PageHeight  { 11693 }"})
        EXPECT_NE(block.find(key), std::string::npos) << key << " in " << block.substr(0, 300);

    // Another project in between, then this one again: the page, the preview and the print are
    // A4 upright, and so is the dialog, which has not run since.
    ASSERT_TRUE(WksNewCommand());
    // Lets the new project settle before the old one is opened, so nothing queued by the first can
    // disturb the second.
    Settle();
    ASSERT_TRUE(WksOpenProjectPrompted(project)) << Boxes();
    Settle();
    EXPECT_EQ(sheet(), a4Upright);
    double printedWidth = 0, printedHeight = 0;
    // Reads the printed size from the dialog's own labels and then accepts it, so that the preview
    // and the real print are checked in one run.
    TestWhenShown print(QStringLiteral("Print"), [&](QWidget& dialog) {
        TestClick(*TestFindChild<QRadioButton>(dialog, QStringLiteral("ModeFitted")));
        // The preview writes the printed size as it paints.
        TestFindChild<QWidget>(dialog, QStringLiteral("Preview"))->grab();
        // Takes the number at the start of the label and ignores what follows it. A label without
        // a number gives 0.0, which the check on printedHeight catches before the division.
        const auto number = [&](const char* name) {
            const QString text = TestFindChild<QLabel>(dialog, QString::fromLatin1(name))->text();
            return NumParsePrefix<double>(text.toStdString()).value_or(0.0);
        };
        printedWidth = number("PrintedWidth");
        printedHeight = number("PrintedHeight");
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("OK")));
    });
    const std::string pdf = maps + "/a4.pdf";
    // Answers the file dialog that asks where the PDF goes. The responder refers to the local pdf,
    // so it is cleared as soon as the command returns.
    FileDlgSetResponder([&pdf](FileDialog& dialog) {
        FileDlgSetFileName(dialog, pdf);
        FileDlgPressOk(dialog);
    });
    EXPECT_EQ(PrtCmdPrint(), 0) << Boxes();
    FileDlgSetResponder({});
    ASSERT_TRUE(print.Fired());
    // The frame inside the margins of the A4 page, upright.
    const PageSetupRecord& setup = PrtPageSetup();
    // Width over height of the page inside its margins, below 1 when upright. The cast to double
    // keeps the division from being done in integers.
    const double frameRatio = double(setup.width - setup.leftMargin - setup.rightMargin) /
                              (setup.height - setup.topMargin - setup.bottomMargin);
    ASSERT_GT(printedHeight, 0.0);
    EXPECT_NEAR(printedWidth / printedHeight, frameRatio, 0.01);
    ASSERT_TRUE(std::filesystem::exists(pdf)) << Boxes();
    const std::string png = maps + "/a4";
    // Needs pdftoppm on the machine. With -singlefile the picture is named a4.png without a page
    // number. At 50 dots per inch an A4 sheet is about 413 pixels wide.
    ASSERT_EQ(std::system(("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
    const QImage paper(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(paper.isNull());
    // The page's outermost frame is what the ink spans on the sheet.
    const QRect ink = TestInkBounds(paper);
    ASSERT_FALSE(ink.isEmpty());
    // The tolerance is wider than for the preview, as one pixel more or less of ink already shifts
    // the ratio at this resolution.
    EXPECT_NEAR(double(ink.width()) / ink.height(), frameRatio, 0.03);
    // Opens Page Setup once more only to look: the dialog must show the restored choices, and
    // Cancel leaves them as they are.
    TestWhenShown look(QStringLiteral("PageSetup"), [](QWidget& dialog) {
        EXPECT_EQ(TestFindChild<QComboBox>(dialog, QStringLiteral("Paper"))->currentIndex(), 9);
        EXPECT_TRUE(TestFindChild<QRadioButton>(dialog, QStringLiteral("Portrait"))->isChecked());
        TestClick(*TestFindChild<QWidget>(dialog, QStringLiteral("Cancel")));
    });
    EXPECT_EQ(PrtCmdPageSetup(), 0);
    EXPECT_TRUE(look.Fired());
}

TEST_F(LifeCycleTest, AnOpenedProjectGivesTheMapTheFullExtentOfItsFiles)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string cities = CopySample("us_cities");
    FdlgOpenRequest request;
    request.path = cities + "/us_cities.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    const std::string project = cities + "/cities.zpr";
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject()) << Boxes();
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    MapRect citiesExtent;
    // Measured while the cities are the only file open, so it is the extent the reopened project
    // must give back.
    ASSERT_GE(LyrGetExtentByMask(*db, 1007, citiesExtent), 0);
    ASSERT_TRUE(WksNewCommand());
    // Another map first, whose full extent is larger.
    const std::string states = CopySample("us_states");
    request = {};
    request.path = states + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    const MapRect statesHome = MapWindowAt(kViewMap).home;
    // Drops the unsaved changes of the states map, so that the project can take its place without
    // a question about saving.
    WksClearModified();
    request = {};
    request.path = project;
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    const MapRect home = MapWindowAt(kViewMap).home;
    // Says outright that the home rectangle is not the one left from the larger map before.
    EXPECT_NE(home, statesHome);
    // The home view is the extent with a fortieth of its size added on each side: a width of 4000
    // gives a margin of 100.
    EXPECT_EQ(home.xmin, citiesExtent.xmin - (citiesExtent.xmax - citiesExtent.xmin) / 40);
    EXPECT_EQ(home.ymax, citiesExtent.ymax + (citiesExtent.ymax - citiesExtent.ymin) / 40);
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

TEST_F(LifeCycleTest, TableAndStatisticsWindowsComeBackWithTheProject)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_states");
    FdlgOpenRequest request;
    request.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    Settle();
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    const LayerId layer = LyrNextByMask(*db, LayerMask::kAll, LayerId{});
    ASSERT_TRUE(layer.Valid());
    // Two tables on one layer come back as two windows.
    ASSERT_TRUE(TwOpenTableWindow(layer, true));
    ASSERT_TRUE(TwOpenTableWindow(layer, true));
    ASSERT_TRUE(SwOpenStatWindow(layer, true));
    // Lists each table or statistics window as its kind and the layer it shows, or -1 if it is
    // hidden. The list is sorted, because the order of the child windows may change when they are
    // made again.
    const auto windows = [] {
        std::vector<std::pair<WksChildKind, std::intptr_t>> found;
        EvtForEachChild(false, [&](WindowHandle window) {
            const WksChildKind kind = WksChildKindOf(window);
            if (kind == WksChildKind::Table || kind == WksChildKind::Statistics)
                found.emplace_back(kind, WindowIsVisible(window)
                                             ? EventSend(window, EvtCode(AppEvent::TableLayerQuery))
                                             : -1);
        });
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto before = windows();
    // Two tables and one statistics window. The number is checked first, so the comparison at the
    // end cannot succeed on two empty lists.
    ASSERT_EQ(before.size(), 3u);
    std::string project = maps + "/windows.zpr";
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject()) << Boxes();
    // The three windows belong to the project, so they must come back through its file. A window
    // too many or on another layer would also break the comparison.
    ASSERT_TRUE(WksNewCommand());
    Settle();
    ASSERT_TRUE(WksOpenProjectPrompted(project)) << Boxes();
    Settle();
    // The windows open before the reading are replaced, not added to.
    EXPECT_EQ(windows(), before);
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

TEST_F(LifeCycleTest, ANewProjectsTitleHasTheDefaultTextStylesAndKeepsThemInTheProject)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    ASSERT_TRUE(WksNewCommand());
    Settle();
    // The expected sizes of the title's lines from the first to the last; the array has
    // kTitleLineCount entries, so a change in the number of lines shows up here.
    const std::array<std::uint16_t, kTitleLineCount> sizes{2000, 1200, 900};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const TextAttr& attr = PageTitle().lines[i].attr;
        EXPECT_EQ(attr.size, sizes[i]) << "line " << i;
        EXPECT_FALSE(attr.face.empty()) << "line " << i;
        EXPECT_EQ(attr.horizontal, 1) << "line " << i;
    }
    EXPECT_NE(PageTitle().lines[0].attr.style1 & kTextStyle1Bold, 0);
    // A title typed into the new project is saved with those styles and comes back with them.
    PageTitle().lines[0].text = "Cities";
    // A copy and not a reference, since the title itself is wiped before the project is read.
    const TitleRecord typed = PageTitle();
    const std::string maps = home_.File("maps");
    std::filesystem::create_directories(maps);
    std::string project = maps + "/titled.zpr";
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject()) << Boxes();
    // Empties the text and the styles alike, so both must come from the file for the records to be
    // equal.
    PageTitle() = TitleRecord{};
    ASSERT_TRUE(WksOpenProjectPrompted(project)) << Boxes();
    EXPECT_EQ(PageTitle(), typed);
    // The next new project starts from the defaults again, not from the title before it.
    ASSERT_TRUE(WksNewCommand());
    // The text is gone and the default size is back, so the defaults are set anew for a project
    // and not carried over.
    EXPECT_EQ(PageTitle().lines[0].text, "");
    EXPECT_EQ(PageTitle().lines[0].attr.size, sizes[0]);
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

TEST_F(LifeCycleTest, ALabelExpressionTypedInTheLayersDialogIsStoredAndDraws)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_cities");
    FdlgOpenRequest request;
    request.path = maps + "/us_cities.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    MapDatabase* db = DbCurrentDatabase();
    ASSERT_NE(db, nullptr);
    // The cities are the only file at this point, so the first layer found is theirs. The table is
    // opened next, and its layer is the one that follows.
    const LayerId points = LyrNextByMask(*db, LayerMask::kAll, LayerId{});
    const FileHandle table = DbOpenFile(*db, maps + "/us_cities.dbf", 1);
    ASSERT_TRUE(table.Valid()) << Boxes();
    const LayerId rows = LyrNextByMask(*db, LayerMask::kAll, points);
    ASSERT_EQ(LyrLinkTable(*db, points, rows), 0); // linked by ID, as the Layers dialog links
    Settle();
    // The user types NAME as the first label expression, applies it and closes the dialog.
    bool typed = false;
    // ThmShowLayersDialog does not return while its dialog is open, so the user's part is played
    // by a timer that fires inside it. Each tick looks for a visible dialog and does nothing until
    // there is one.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&typed, &poll] {
        QWidget* dialog = TestFindWindow("Layers");
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the first click, since a click can run events, and another tick would
        // then play the whole part again.
        poll.stop();
        if (auto* page = TestFindChild<QPushButton>(*dialog, "PageLabels"))
            TestClick(*page);
        auto* expression = TestFindTextField(*dialog, "LabelExpr1");
        auto* apply = TestFindChild<QPushButton>(*dialog, "Apply");
        auto* close = TestFindChild<QPushButton>(*dialog, "Close");
        // If a control is missing or hidden, nothing is typed and typed stays false. The dialog is
        // closed in any case, so the call below returns and the test fails instead of hanging.
        if (expression && apply && expression->isVisible()) {
            TestType(*expression, "NAME");
            TestClick(*apply);
            typed = true;
        }
        if (close)
            TestClick(*close);
        else
            dialog->close();
    });
    poll.start(20);
    ASSERT_EQ(ThmShowLayersDialog(), 1);
    ASSERT_TRUE(typed);
    LabelSettings labels;
    // Read from the layer and not from the dialog, to show that Apply stored the expression.
    ASSERT_EQ(LyrGetLabelAttr(*db, points, LabelMask::kExpression1, labels), 0);
    EXPECT_EQ(labels.expression1, "NAME");
    // With labels on, the page draws them without the complaint that switches them off.
    ASSERT_EQ(LyrSetLabelsOn(*db, points, true), 0);
    // Forces the labels to be drawn. An expression that cannot be used would raise a box and
    // switch the labels off, and both are checked below.
    WindowUpdateNow(AppPageWindow());
    Settle();
    EXPECT_TRUE(boxes_.empty()) << Boxes();
    EXPECT_NE(LyrGetState(*db, points, LayerState::kLabelsOn) & LayerState::kLabelsOn, 0);
}

namespace {

// Counts the redraws that reached their end phase. Two tests share it, so each sets it to 0 after
// adding the hook and removes the hook when done.
int g_finishedRedraws = 0;

DrawResult CountFinishedRedraw()
{
    ++g_finishedRedraws;
    return 0;
}

} // namespace

TEST_F(LifeCycleTest, ThePaletteIsLoadedAtStartAndFromTheProjectThatNamesOne)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    // A copy of what the start installed. It is compared with the shipped file read separately,
    // and it is the base for the user's palette below.
    PaletteSlots installed = ClrPalette();
    PaletteSlots shipped = installed;
    ASSERT_TRUE(ClrPaletteRead(std::string(TAVOR_SYSTEM_DIR) + "/" + kInstallPalette, shipped));
    // Makes sure that a palette was loaded at all; two empty ones would be equal as well.
    EXPECT_FALSE(installed.indexed.front().name.empty());
    EXPECT_EQ(installed.indexed, shipped.indexed);
    EXPECT_EQ(installed.absolute, shipped.absolute);

    // A palette of the user's own, named by a saved project, comes back when the project opens.
    PaletteSlots mine = installed;
    // One indexed and one absolute colour are changed, so both parts of the file are tested, while
    // the others keep their installed values.
    mine.indexed[0] = {ClrExplicit(12, 34, 56), "Lake"};
    mine.absolute[1] = {ClrExplicit(200, 10, 10), "Alarm"};
    // Written by another program with more colours than the picker holds: the first 80 are taken,
    // and the absolute ones after them still are.
    PaletteSlots longer = mine;
    // Writes ten indexed colours more than the picker has room for. A reader that did not skip
    // them would take them for the absolute colours that follow.
    longer.indexed.resize(kPaletteIndexedSlots + 10, {ClrExplicit(1, 2, 3), "Extra"});
    ASSERT_TRUE(ClrPaletteWrite(SupUserPath("MINE.PAL", SupMode::Build).path, longer));
    const std::string maps = CopySample("us_states");
    FdlgOpenRequest request;
    request.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    // The palette is named without directory or extension, though the file is MINE.PAL in the
    // user's directory.
    ASSERT_TRUE(ClrSetPaletteName("MINE"));
    std::string project = maps + "/coloured.zpr";
    WksSetProjectName(project);
    ASSERT_TRUE(WksSaveProject()) << Boxes();
    EXPECT_NE(TestReadFile(project).find("MINE"), std::string::npos);
    ASSERT_TRUE(WksNewCommand());
    // A new project alone is not relied on here: the name is cleared and the palette reset, so
    // that "MINE" can only come back through the saved project.
    ASSERT_TRUE(ClrSetPaletteName(""));
    ClrResetPalette();
    Settle();
    ASSERT_TRUE(WksOpenProjectPrompted(project)) << Boxes();
    Settle();
    EXPECT_EQ(ClrPaletteName(), "MINE");
    EXPECT_EQ(ClrPalette().indexed[0], mine.indexed[0]);
    EXPECT_EQ(ClrPalette().absolute[1], mine.absolute[1]);
    // A colour that was not changed must still be the installed one.
    EXPECT_EQ(ClrPalette().indexed[5], installed.indexed[5]);
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

TEST_F(LifeCycleTest, TheLayersDialogHoldsTheMapUntilItClosesAndThenRedrawsItOnce)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_states");
    FdlgOpenRequest request;
    request.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    Settle();
    WindowUpdateNow(AppPageWindow());
    ASSERT_GT(MapDrawnCount(), 40);
    // The hook is called at the end phase, so it counts finished redraws; a paint that is turned
    // away while the map is held does not count.
    ASSERT_GE(MapAddDrawHook(CountFinishedRedraw, kDrawPhaseEnd), 0);
    g_finishedRedraws = 0;
    // The user hides the layer on the Display page, applies, makes the page window repaint, and
    // closes the dialog.
    bool applied = false;
    // Starts at -1, so that a dialog that never appeared cannot pass for one during which nothing
    // was drawn.
    int redrawsWhileOpen = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = TestFindWindow("Layers");
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        if (auto* page = TestFindChild<QPushButton>(*dialog, "PageDisplay"))
            TestClick(*page);
        auto* visible = TestFindChild<QCheckBox>(*dialog, "Visible");
        auto* apply = TestFindChild<QPushButton>(*dialog, "Apply");
        // The box must be ticked beforehand, or the click would show the layer instead of hiding
        // it; applied then stays false and the test stops.
        if (visible && apply && visible->isVisible() && visible->isChecked()) {
            TestClick(*visible);
            TestClick(*apply);
            applied = true;
        }
        // Asks for a paint while the dialog is still open. It has to be held back, though the
        // change has been applied already.
        WindowInvalidateAll(AppPageWindow());
        WindowUpdateNow(AppPageWindow());
        redrawsWhileOpen = g_finishedRedraws;
        if (auto* close = TestFindChild<QPushButton>(*dialog, "Close"))
            TestClick(*close);
        else
            dialog->close();
    });
    poll.start(20);
    ASSERT_EQ(ThmShowLayersDialog(), 1);
    ASSERT_TRUE(applied);
    EXPECT_EQ(redrawsWhileOpen, 0);
    // Closing must lift the suspension, or the map would not be drawn again.
    EXPECT_EQ(StatGetRedrawFlags() & kRedrawSuspend, 0);
    Settle();
    WindowUpdateNow(AppPageWindow());
    // The applied change and the paint held back come out as one redraw, not two.
    EXPECT_EQ(g_finishedRedraws, 1);
    EXPECT_EQ(MapDrawnCount(), 0) << "the hidden layer is not drawn";
    // The hook is not tied to this test, so it would go on counting in the next one.
    MapRemoveDrawHook(CountFinishedRedraw);
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

TEST_F(LifeCycleTest, ARepaintAskedForWhileRedrawsAreSuspendedIsDrawnWhenTheyResume)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_states");
    FdlgOpenRequest request;
    request.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    Settle();
    WindowUpdateNow(AppPageWindow());
    ASSERT_GE(MapAddDrawHook(CountFinishedRedraw, kDrawPhaseEnd), 0);
    g_finishedRedraws = 0;
    // Sets the suspension directly, without a dialog, to test the rule by itself: the paint asked
    // for next must not reach the end phase.
    StatSetRedrawFlags(kRedrawSuspend);
    WindowInvalidateAll(AppPageWindow());
    WindowUpdateNow(AppPageWindow());
    EXPECT_EQ(g_finishedRedraws, 0);
    // Nothing is invalidated after this, so the redraw counted below is the one that was owed.
    StatSetRedrawFlags(kRedrawResume);
    Settle();
    WindowUpdateNow(AppPageWindow());
    EXPECT_EQ(g_finishedRedraws, 1);
    EXPECT_GT(MapDrawnCount(), 40);
    MapRemoveDrawHook(CountFinishedRedraw);
}

// A geographic file whose spatial index was removed: File Open asks, rebuilds it on the commit, and
// the map draws every state; the index stands on disk again.
TEST_F(LifeCycleTest, AFileWithoutItsSpatialIndexIsIndexedAgainAndDrawn)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::string maps = CopySample("us_states");
    const std::filesystem::path index = maps + "/us_states.zgi";
    // remove() returns true only if the file was there, so this also checks that the copied sample
    // had an index to lose.
    ASSERT_TRUE(std::filesystem::remove(index));
    FdlgOpenRequest request;
    request.path = maps + "/us_states.zgx";
    ASSERT_TRUE(FdlgOpenByKind(request)) << Boxes();
    ASSERT_EQ(boxes_.size(), 1u) << Boxes();
    // One box, with the path of the map file in it. The fixture's OK is the consent to rebuild the
    // index.
    EXPECT_EQ(boxes_[0], MsgFormat(kMsgOpenIndexStale, request.path));
    EXPECT_TRUE(std::filesystem::exists(index));
    // An index that was created but left empty would pass the check before this one.
    EXPECT_GT(std::filesystem::file_size(index), 0u);
    WindowUpdateNow(AppPageWindow());
    Settle();
    EXPECT_GT(MapDrawnCount(), 40);
}

namespace {

/// Imports the comma-separated file and opens it as the points of a layer named Places, answering
/// the import's and the Open Table dialog's questions as a user does.
bool ImportAsPlaces(const std::string& csv)
{
    // Both helpers stand ready before the opening, as both dialogs appear inside the one call:
    // first the import's, which is accepted as it is, then Open Table for the table the import
    // made.
    TestWhenShown name(QStringLiteral("ImportTable"),
                       [](QWidget& dialog) { TestClick(*TestFindChild<QPushButton>(dialog, "OK")); });
    TestWhenShown points(QStringLiteral("OpenTable"), [](QWidget& dialog) {
        // Entry 2 of the role list makes the rows points, and the name typed next becomes that of
        // their layer.
        TestChoose(*TestFindChild<QComboBox>(dialog, "Role"), 2);
        TestType(*TestFindChild<QLineEdit>(dialog, "LayerName"), "Places");
        TestClick(*TestFindChild<QPushButton>(dialog, "OK"));
    });
    FdlgOpenRequest request;
    request.path = csv;
    return FdlgOpenByKind(request);
}

} // namespace

// A text file imported as points at its coordinates opens as those points in a later run of the
// program, without the Open Table dialog; whole-numbered latitudes place them too.
TEST_F(LifeCycleTest, ACsvImportedAsPointsReopensAsPointsInANewRun)
{
    ASSERT_NE(Start(), nullptr) << Boxes();
    const std::filesystem::path maps = home_.File("maps");
    std::filesystem::create_directories(maps);
    const std::string csv = (maps / "places.csv").string();
    // Whole degrees of latitude: the import keeps them fit to place points.
    TestWriteFile(csv, "NAME,LON,LAT\nDenver,-104.990250,40\nBoston,-71.058884,42\nMiami,-80.191788,26\n");
    const std::string table = (maps / "places.dbf").string();
    ASSERT_TRUE(ImportAsPlaces(csv)) << Boxes();
    // Fetches the database at each call, because the second run of the program has another one
    // than the first.
    const auto pointLayers = [] {
        MapDatabase* db = DbCurrentDatabase();
        int count = 0;
        for (LayerId layer = LyrNextByMask(*db, LayerMask::kAll, LayerId{}); layer.Valid();
             layer = LyrNextByMask(*db, LayerMask::kAll, layer))
            count += LyrGetType(*db, layer) == static_cast<int>(LayerType::Dpoint);
        return count;
    };
    EXPECT_EQ(pointLayers(), 1);
    // The program ends without saving a project, and starts again.
    WksClearModified();
    EXPECT_TRUE(MenuChoose(WindowGetMenu(WindowFrame()), static_cast<std::uint16_t>(CommandId::FileExit)));
    Settle();
    // The first run is ended in full here. The reset that follows stands for a fresh load; without
    // it Start() would be refused, as after any shutdown.
    ASSERT_EQ(SDLLTERM(), 0);
    AppLifeCycleReset();
    ASSERT_NE(Start(), nullptr) << Boxes();
    bool asked = false;
    // Only there to notice the dialog if it appears after all: it sets asked and cancels, so the
    // test fails and does not wait for an answer.
    TestWhenShown refuse(QStringLiteral("OpenTable"), [&](QWidget& dialog) {
        asked = true;
        TestClick(*TestFindChild<QPushButton>(dialog, "Cancel"));
    });
    FdlgOpenRequest again;
    // Opens the table the import made and not the text file, so there is nothing left to import.
    again.path = table;
    ASSERT_TRUE(FdlgOpenByKind(again)) << Boxes();
    EXPECT_FALSE(asked);
    EXPECT_EQ(pointLayers(), 1);
    WindowUpdateNow(AppPageWindow());
    Settle();
    // One point for each of the three rows, which shows that the whole-numbered latitudes were
    // usable as coordinates.
    EXPECT_EQ(MapDrawnCount(), 3);
    EXPECT_TRUE(boxes_.empty()) << Boxes();
}

// A table made points in the Open Table dialog on a map in another system is converted into the
// map's system at its commit only when the user agrees, as a file opened in another system is.
TEST_F(LifeCycleTest, PointsInAnotherSystemThanTheMapsAreConvertedOnlyWhenAsked)
{
    // The project is given on the command line, so the map and its coordinate system are already
    // there when Start() returns.
    ASSERT_NE(Start({std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states/unemployment.zpr"}), nullptr)
        << Boxes();
    // The start must be silent, so that the single box expected at the end belongs to the import.
    ASSERT_TRUE(boxes_.empty()) << Boxes();
    const std::filesystem::path maps = home_.File("maps");
    std::filesystem::create_directories(maps);
    const std::string csv = (maps / "places.csv").string();
    TestWriteFile(csv, "NAME,LON,LAT\nDenver,-104.990250,39.739235\nBoston,-71.058884,42.360081\n");
    ASSERT_TRUE(ImportAsPlaces(csv)) << Boxes();
    // The whole list is compared: exactly one question, and it names the table made by the import,
    // not the text file. The fixture answers it with OK.
    EXPECT_EQ(boxes_, std::vector<std::string>{MsgFormat(kMsgOpenReproject, (maps / "places.dbf").string())});
}
