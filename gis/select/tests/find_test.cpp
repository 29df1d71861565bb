// Find by key, name and ZIP code over the sample counties and cities; the counts are those of
// GDAL's ogrinfo on the source shapefiles.
#include "db/access.h"
#include "lyrnew/handle.h"
#include "messages/select.h"
#include "platform/cursor.h"
#include "project/blocktable.h"
#include "qel/message.h"
#include "select/find.h"
#include "selfixture.h"
#include "shell/dlgrunner.h"
#include "testsupport/ui.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>
#include <filesystem>

namespace {

// Drives FindRun and the Find dialog over the sample counties and checks the selection, the marker
// and the messages. When a name has several matches, the search hands them to a chooser callback;
// the fixture installs ChooseFirst, which answers without a dialog and notes in these globals what
// it was offered. The callback receives nothing but the list, so the globals are its way to report
// back, and SetUp zeroes the two counts for each test. The dialog tests add the project's settings
// table and work the real widgets from a callback that runs while the dialog is open.
int chooserCalls = 0;
int offered = 0;
// Starts as the wait cursor, so a test that expects the arrow cannot pass unless the chooser ran.
CursorId cursorWhileChoosing = CursorId::Wait;

// The result is the index of the chosen match, so 0 takes the first; ChooseNone returns -1 to
// cancel.
int ChooseFirst(DlgListHandle matches)
{
    ++chooserCalls;
    offered = DlgListCounts(matches)->rows;
    // Read during the call, because the cursor may change again once the search goes on.
    cursorWhileChoosing = CursorCurrent();
    return 0;
}

int ChooseNone(DlgListHandle)
{
    return -1;
}

// The text may have at most N - 1 characters, leaving room for the zero: "10001-1234" needs 11
// bytes. Leftovers of a longer earlier text stay behind the zero, where string reads don't reach
// them.
template <std::size_t N> void Put(char (&into)[N], std::string_view text)
{
    std::memcpy(into, text.data(), text.size());
    into[text.size()] = '\0';
}

class FindTest : public SelTest
{
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        counties = OpenLinked("us_counties");
        // copy_file throws if the target exists, so the system path must not already hold this
        // file when a test starts.
        std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/ZIPCENT.DAT", SystemPath("ZIPCENT.DAT"));
        state.layers = ActiveList({counties});
        previous = FindSetChooser(ChooseFirst);
        chooserCalls = offered = 0;
    }
    void TearDown() override
    {
        // Puts back the chooser found in SetUp, also after a test that switched to ChooseNone.
        FindSetChooser(previous);
        DlgListFree(state.layers);
        SelTest::TearDown();
    }

    LayerId counties;
    FindState state;
    FindChooser previous = nullptr;
};

TEST_F(FindTest, ANameWithManyMatchesOffersThemAndSelectsTheOneChosen)
{
    Put(state.text, "Washington");
    state.select = 1;
    ASSERT_EQ(FindRun(*db_, state), 0) << PendingText();
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(offered, 31);
    EXPECT_EQ(cursorWhileChoosing, CursorId::Arrow); // not the wait cursor of the search
    const auto selected = Selected(counties);
    // Of the 31 matches offered, just the chosen one ends up selected.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(FindMarkerShown());
    EXPECT_EQ(std::string(state.text), "Washington");
    // Announced without a zoom, as with one.
    EXPECT_TRUE(Sent(AppEvent::FeatureSelected));
}

TEST_F(FindTest, QuotesMatchExactlyAndWildcardsMatchBeginnings)
{
    Put(state.text, "\"Washington\"");
    ASSERT_EQ(FindRun(*db_, state), 0);
    EXPECT_EQ(offered, 31);
    Put(state.text, "Washingto*");
    ASSERT_EQ(FindRun(*db_, state), 0);
    // The same 31 as for the exact name: in this sample no other name begins with these letters.
    EXPECT_EQ(offered, 31); // every name that begins so
    Put(state.text, "Nowhere At All");
    // Cleared so that the last box can come from this search alone.
    boxes.clear();
    EXPECT_EQ(FindRun(*db_, state), -1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), MsgText(kMsgFindNotFound));
    FindSetChooser(ChooseNone);
    Put(state.text, "Washington");
    EXPECT_EQ(FindRun(*db_, state), -1); // the choice cancelled
}

TEST_F(FindTest, AZipCodeIsFoundAtItsCentroid)
{
    state.kind = static_cast<std::int16_t>(FindKind::Zip);
    // The four-digit extension does not prevent a match: the point found is that of 10001.
    Put(state.zip, "10001-1234");
    ASSERT_EQ(FindRun(*db_, state), 0) << PendingText();
    // Map coordinates are whole millionths of a degree, so -73.997 is stored as about -73997000
    // and the tolerance of 0.001 is 1000 units.
    EXPECT_NEAR(FindMarkerPoint().x / 1e6, -73.997, 0.001);
    EXPECT_NEAR(FindMarkerPoint().y / 1e6, 40.751, 0.001);
    EXPECT_TRUE(Selected(counties).empty()); // a ZIP code selects nothing
    Put(state.zip, "00000");
    EXPECT_EQ(FindRun(*db_, state), -1);
    EXPECT_EQ(boxes.back(), MsgText(kMsgFindZipNotFound));
}

TEST_F(FindTest, AFindByTheSecondTextFindsNothingAndSaysNothing)
{
    state.kind = static_cast<std::int16_t>(FindKind::SecondText);
    // Both the name and the ZIP code are filled in, so a fall back to either kind of search would
    // show as a find or a message.
    Put(state.text, "\"Autauga\"");
    Put(state.zip, "10001");
    EXPECT_EQ(FindRun(*db_, state), -1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FindTest, AZoomNeedsAWidth)
{
    Put(state.text, "\"Autauga\"");
    state.zoom = 1;
    // With zoom on, a zero width is refused with its own message, even though a name to find is
    // given.
    state.width = 0;
    EXPECT_EQ(FindRun(*db_, state), -1);
    EXPECT_EQ(boxes.back(), MsgText(kMsgFindBadWidth));
}

} // namespace

namespace {

TEST_F(FindTest, TheNextMenuCommandTakesTheMarkerAway)
{
    ASSERT_TRUE(WindowFrame());
    FindPlaceMarker(MapPoint{-80000000, 40000000}, "here");
    ASSERT_TRUE(FindMarkerShown());
    EventSend(WindowFrame(), FrameworkEvent::MenuCommand, 1144); // View > Redraw
    EXPECT_FALSE(FindMarkerShown());
    FindPlaceMarker(MapPoint{-81000000, 41000000}, "there"); // a second find moves it
    EXPECT_EQ(FindMarkerPoint(), (MapPoint{-81000000, 41000000}));
}

} // namespace

namespace {

/// The real dialog, over the remembered settings of the project's blocks.
class FindDialogTest : public FindTest
{
protected:
    void SetUp() override
    {
        FindTest::SetUp();
        // Tables left from earlier are freed before new ones are built, and the dialogs get their
        // settings from the new map table.
        WksFreeBlockTables();
        ASSERT_TRUE(WksBuildBlockTables({}));
        DlgSetSettingsTable(WksMapBlockTable());
        FindRegisterDialogs();
    }
    void TearDown() override
    {
        // The settings pointer is cleared before the tables it points into are freed, so it does
        // not dangle.
        DlgSetSettingsTable(nullptr);
        WksFreeBlockTables();
        FindTest::TearDown();
    }
};

TEST_F(FindDialogTest, TheTextToFindHasTheFocusAndOnlyTheFieldsOfTheChosenKindCanBeTypedIn)
{
    struct Fields
    {
        bool text, layers, zip;
    };
    std::vector<Fields> seen;
    QString focused;
    // Set up before FindDialog, which does not return until the dialog closes. The callback stores
    // what it sees in the locals above, and the checks follow afterwards.
    TestWhenShown shown(QStringLiteral("Find"), [&](QWidget& dialog) {
        // The focus is read before any click, since clicking a radio button can move it.
        focused = dialog.focusWidget() != nullptr ? dialog.focusWidget()->objectName() : QString();
        const auto look = [&] {
            seen.push_back({TestFindChild<QLineEdit>(dialog, "Text")->isEnabled(),
                            TestFindChild<QListWidget>(dialog, "Layers")->isEnabled(),
                            TestFindChild<QLineEdit>(dialog, "Zip")->isEnabled()});
        };
        look();
        TestClick(*TestFindChild<QRadioButton>(dialog, "KindZip"));
        look();
        TestClick(*TestFindChild<QRadioButton>(dialog, "KindName"));
        look();
        // Closes the dialog; without this click FindDialog would keep waiting.
        TestClick(*TestFindChild<QPushButton>(dialog, "Cancel"));
    });
    EXPECT_EQ(FindDialog(*db_), 0);
    ASSERT_TRUE(shown.Fired());
    EXPECT_EQ(focused.toStdString(), "Text"); // typing at once types the text to find
    ASSERT_EQ(seen.size(), 3u);
    // Looks 0 and 2 were taken with the key or name kind chosen, look 1 after the click on the ZIP
    // kind.
    for (const std::size_t i : {0u, 2u}) { // a key or name
        EXPECT_TRUE(seen[i].text && seen[i].layers) << i;
        EXPECT_FALSE(seen[i].zip) << i;
    }
    EXPECT_FALSE(seen[1].text || seen[1].layers);
    EXPECT_TRUE(seen[1].zip);
}

TEST_F(FindDialogTest, TheKindIsRememberedAsZeroForAKeyOrNameAndTwoForAZipCode)
{
    {
        // The braces release the lock before the dialog opens and needs the same settings.
        const DlgSettingsLock lock(kFindDialog);
        ASSERT_TRUE(lock);
        static_cast<FindState*>(lock.Data())->kind = static_cast<std::int16_t>(FindKind::Zip);
    }
    bool zipChecked = false;
    TestWhenShown shown(QStringLiteral("Find"), [&](QWidget& dialog) {
        // Read before the clicks, so it shows what was remembered. Switching to the name and back
        // then makes the dialog store the kind from a real choice.
        zipChecked = TestFindChild<QRadioButton>(dialog, "KindZip")->isChecked();
        TestClick(*TestFindChild<QRadioButton>(dialog, "KindName"));
        TestClick(*TestFindChild<QRadioButton>(dialog, "KindZip"));
        TestType(*TestFindChild<QLineEdit>(dialog, "Zip"), QStringLiteral("10001"));
        TestClick(*TestFindChild<QPushButton>(dialog, "Find"));
    });
    EXPECT_EQ(FindDialog(*db_), 0);
    ASSERT_TRUE(shown.Fired());
    EXPECT_TRUE(zipChecked) << "a remembered 2 is the ZIP code";
    EXPECT_TRUE(FindMarkerShown()) << PendingText();
    // A fresh lock reads the settings as the closed dialog left them.
    const DlgSettingsLock lock(kFindDialog);
    ASSERT_TRUE(lock);
    EXPECT_EQ(static_cast<FindState*>(lock.Data())->kind, 2);
}

} // namespace
