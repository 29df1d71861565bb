// The set-up dialogs' own rules: the element runners' copy-and-apply, the list of closed files
// after a stopped projection change, and the checks of the New layer dialog.
#include "display/elementblocks.h"
#include "display/page.h"
#include "messages/setup.h"
#include "platform/dialog.h"
#include "qel/error.h"
#include "qel/message.h"
#include "setup/chgproj.h"
#include "setup/newlayer.h"
#include "setup/start.h"
#include "shell/lifecycle.h"
#include "testsupport/boxes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

/// The title block's first line as the schema binds it.
void SetFirstLine(void* state, const char* text)
{
    // A failing ASSERT leaves only this helper, not the calling test, and it needs a function that
    // returns void.
    DlgAttrRecord record(kTitleDialog, state);
    ASSERT_TRUE(record.SetText(record.Find("Line1"), text));
}

class SetupTest : public testing::Test
{
protected:
    // The message file is opened first, and an ASSERT guards it because the tests compare boxes
    // and errors with texts from MsgText. The title's first line is reset to "Before" for each
    // test, so an edit kept by one cannot pass for the result of another.
    void SetUp() override
    {
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        PageRegisterElementDialogs();
        SetupRegisterDialogs();
        PageInitElements();
        PageTitle().lines[0].text = "Before";
    }
};

} // namespace

TEST_F(SetupTest, ElementEditAppliesOnlyOnOk)
{
    const PageElement frame = PageElementAt(kPageTitle);
    // The callback stands in for the dialog: it edits the state it is handed and returns the
    // closing code. With kDlgCancel the edit must not reach the page.
    EXPECT_EQ(PageEditElementRecord(kTitleDialog,
                                    [](void* state, std::size_t) {
                                        SetFirstLine(state, "Cancelled");
                                        return kDlgCancel;
                                    }),
              kDlgCancel);
    EXPECT_EQ(PageTitle().lines[0].text, "Before");
    EXPECT_EQ(PageElementAt(kPageTitle), frame);

    EXPECT_EQ(PageEditElementRecord(kTitleDialog,
                                    [](void* state, std::size_t) {
                                        SetFirstLine(state, "Taken");
                                        DlgAttrRecord record(kTitleDialog, state);
                                        // Changes a second field besides the text, to show that OK
                                        // also carries the frame flag back to the page element.
                                        record.SetValue(record.Find("Framed"), 0);
                                        return kDlgOk;
                                    }),
              kDlgOk);
    EXPECT_EQ(PageTitle().lines[0].text, "Taken");
    EXPECT_EQ(PageElementAt(kPageTitle).framed, 0);
    // An id that belongs to no page element yields -1 even though the callback would answer OK.
    EXPECT_EQ(PageEditElementRecord(1, [](void*, std::size_t) { return kDlgOk; }), -1);
}

TEST(ClosedFiles, ListIsSeparatedAndCutAt255)
{
    std::string list;
    ThmAddClosedName(list, "/data/a.zgx");
    ThmAddClosedName(list, "/data/b.zgx");
    EXPECT_EQ(list, "/data/a.zgx, /data/b.zgx");

    std::string full;
    // Each name has 31 characters and each separator 2, so seven names take 229. The eighth is cut
    // after 24 characters, which brings the list to exactly 255.
    for (int i = 0; i < 40; ++i)
        ThmAddClosedName(full, "/data/some long folder/file.zgx");
    EXPECT_EQ(full.size(), kClosedFilesMax);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(full.rfind("/data/some long folder/file.zgx", 0), 0u);

    std::string nearlyFull(kClosedFilesMax - 2, 'x');
    ThmAddClosedName(nearlyFull, "next");
    EXPECT_EQ(nearlyFull.size(), kClosedFilesMax - 2); // no room for the separator: nothing added
}

TEST_F(SetupTest, NewLayerRefusesBadEntriesAndStaysOpen)
{
    struct Case
    {
        const char* name;
        std::int32_t file;
        MessageNumber said;
    };
    // Each case breaks one rule only: the bad names come with file 3, and the missing file comes
    // with a good name. File 3 need not be open, since the refusal comes before any layer is
    // attempted.
    const Case cases[] = {
        {"", 3, kMsgNewLayerNoName},           {"   ", 3, kMsgNewLayerNoName},
        {"two words", 3, kMsgNewLayerBadName}, {"_lead", 3, kMsgNewLayerBadName},
        {"roads", -1, kMsgNewLayerNoFile},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that a box from an earlier case cannot satisfy this one.
        TestBoxCatcher boxes;
        NewLayerState state{};
        // Copying at most size - 1 characters into a zeroed state keeps the last byte as
        // terminator.
        std::strncpy(state.name, c.name, sizeof state.name - 1);
        state.file = c.file;
        state.chosenKind = kNewLayerLines;
        state.result = -1;
        EXPECT_FALSE(LyrNewLayerApply(state)) << c.name;
        EXPECT_TRUE(boxes.Said(MsgText(c.said))) << c.name;
        EXPECT_EQ(state.result, -1) << c.name;
    }
}

// Needs no fixture, because the kind is rejected before the database or a message text is asked
// for.
TEST(NewSubLayer, OtherKindsMakeNothing)
{
    EXPECT_FALSE(LyrNewSubLayer(3, "x", kNewLayerFourth, "").Valid());
    EXPECT_FALSE(LyrNewSubLayer(3, "x", 0, "").Valid());
}

TEST_F(SetupTest, NewSubLayerWithoutAMapDatabaseFailsWithAnError)
{
    ASSERT_EQ(AppDatabase(), nullptr);
    // Clears the pending error, so that the one read below can only come from this call.
    ErrSet(ErrorCode{});
    // A handled kind is needed here to get past the switch and reach the database check.
    EXPECT_FALSE(LyrNewSubLayer(3, "x", kNewLayerRegions, "").Valid());
    const ErrInfo pending = ErrGetInfo();
    EXPECT_EQ(pending.code, kErrReadyText);
    EXPECT_NE(pending.mainText.find(MsgText(kMsgNewLayerNoDatabase)), std::string::npos) << pending.mainText;
    // Leaves no pending error behind for tests that run later in the same process.
    ErrSet(ErrorCode{});
}
