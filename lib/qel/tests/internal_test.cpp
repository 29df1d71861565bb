/*
 * Calls ErrInternal and its macro with a level, a condition text and a place, then compares the
 * boxes, log lines and shell calls that result with the expected ones. Boxes arrive in the
 * fixture's list, while RecordingShell takes the exit and panic-box calls, so control comes back
 * to the test after an error that would otherwise end the program. The shell is installed inside a
 * test body, after the fixture's SetUp has put in an empty one, and TearDown empties it again. The
 * floating-point checks look at plain values; their handler's box goes through the same recorder.
 */
#include "qel/fpcheck.h"
#include "qel_fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Installs a shell whose exit and Save-and-Terminate box are recorded instead of taken.
struct RecordingShell
{
    std::vector<int> exits;
    int panicBoxes = 0;

    // Both callbacks hold the address of this object, so it must stay where it was built and must
    // not be copied into use elsewhere.
    RecordingShell()
    {
        QelShell shell;
        shell.exit = [this](int code) { exits.push_back(code); };
        shell.panicBox = [this] { ++panicBoxes; };
        QelSetShell(shell);
    }
};

} // namespace

using InternalError = QelTest;

TEST_F(InternalError, WarningRecordsAndShowsTheDetail)
{
    // The 0x80 bit added to the level must change nothing: both rounds expect the return value 1
    // and one identical box.
    for (const int level : {kErrWarning, kErrWarning | 0x80}) {
        boxes.clear();
        EXPECT_EQ(ErrInternal(level, "count > 0", "map/db/src/layer.cpp", 77), 1);
        ASSERT_EQ(boxes.size(), 1u) << level;
        EXPECT_EQ(boxes[0].text,
                  "Program error: The operation failed. See the details below.\n'count > 0' at "
                  "map/db/src/layer.cpp:77.");
    }
    // With an empty condition the quoted part and the word "at" drop out, and the place stands in
    // parentheses instead.
    ErrInternal(kErrWarning, "", "lib/tok/src/read.cpp", 5);
    EXPECT_EQ(LogEntries().back(), "ERROR:  (lib/tok/src/read.cpp:5).");
}

TEST_F(InternalError, APendingErrorIsShownFirst)
{
    ErrSet(ErrorCode{41364});
    ErrInternal(kErrWarning, "", "a.cpp", 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Not enough memory"), std::string::npos);
    EXPECT_NE(boxes[1].text.find("(a.cpp:1)."), std::string::npos);
}

TEST_F(InternalError, TheMacroReportsTheCallersFileAndLine)
{
    // The number belongs to the macro's line directly below, so nothing may come between the two
    // statements.
    const int line = __LINE__ + 1;
    ERR_INTERNAL(kErrWarning, "x");
    ASSERT_EQ(boxes.size(), 1u);
    // The path must follow "at" directly, so an absolute path from the macro would fail here.
    EXPECT_NE(boxes[0].text.find("'x' at lib/qel/tests/internal_test.cpp:" + std::to_string(line) + "."),
              std::string::npos)
        << boxes[0].text;
}

TEST_F(InternalError, CatastrophicAndFatalEndTheProgramThroughTheShell)
{
    RecordingShell shell;
    ErrInternal(kErrCatastrophic, "p != nullptr", "lib/sys/src/x.cpp", 9);
    ASSERT_EQ(boxes.size(), 2u) << "the internal-error box, then the warning after the exit returned";
    EXPECT_EQ(boxes[0].caption, "Internal Error");
    EXPECT_EQ(boxes[0].text,
              "\nCATASTROPHIC INTERNAL ERROR:\n'p != nullptr' at lib/sys/src/x.cpp:9. Press Enter.\n");
    // A catastrophic error exits without the Save-and-Terminate box; the fatal one below asks for
    // it once and then also exits with 1.
    EXPECT_EQ(shell.exits, std::vector<int>{1});
    EXPECT_EQ(shell.panicBoxes, 0);

    boxes.clear();
    ErrInternal(kErrFatal, "", "lib/sys/src/x.cpp", 10);
    EXPECT_EQ(boxes.at(0).text,
              "\nINTERNAL ERROR. Exiting, saving CURRENT.MAP:\n(lib/sys/src/x.cpp:10). Press Enter.\n");
    EXPECT_EQ(shell.panicBoxes, 1);
    // The exit list was not cleared between the two calls, so it holds one entry from each.
    EXPECT_EQ(shell.exits, (std::vector<int>{1, 1}));
}

TEST_F(InternalError, AnEndInQuietModeIsLoggedAndWrittenToStandardError)
{
    RecordingShell shell;
    KeyInputAppend("{u-}");
    // Appending only stores the code; reading is what applies it and turns quiet mode on.
    KeyGet();
    ASSERT_TRUE(KeyQuietMode());
    testing::internal::CaptureStderr();
    ErrInternal(kErrCatastrophic, "p != nullptr", "lib/sys/src/x.cpp", 9);
    const std::string said = testing::internal::GetCapturedStderr();
    // The message is on one line here, with a blank where the box text has a line break after the
    // colon.
    EXPECT_NE(said.find("CATASTROPHIC INTERNAL ERROR: 'p != nullptr' at lib/sys/src/x.cpp:9."),
              std::string::npos)
        << said;
    EXPECT_TRUE(boxes.empty());
    const std::vector<std::string> log = LogEntries();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) {
                               return line.find("lib/sys/src/x.cpp:9") != std::string::npos;
                           }),
              log.end());
    EXPECT_EQ(shell.exits, std::vector<int>{1});
}

TEST_F(InternalError, AnUnknownLevelIsReportedAsCatastrophicMisuse)
{
    RecordingShell shell;
    // 5 is none of the known levels, so the report names errcheck:204 in place of caller.cpp:3.
    ErrInternal(5, "ignored", "caller.cpp", 3);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].text.find("CATASTROPHIC INTERNAL ERROR:\n'Internal Error-Error' at errcheck:204."),
              std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(shell.exits, std::vector<int>{1});
}

TEST_F(InternalError, FatalBoxHasNoOwnerAndAnErrorCaption)
{
    EXPECT_EQ(ErrFatalBox("The system text file is missing."), ErrBoxAnswer::Ok);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_FALSE(boxes[0].owner);
}

TEST(FpCheck, NonFiniteResultsAreReportedWithTheirException)
{
    const double zero = 0.0;
    EXPECT_EQ(FpCheck({1.0, 2.0}), FpException::None);
    // The check sees only the finished value: a division by zero leaves an infinity, which counts
    // as Overflow and not as DivideByZero.
    EXPECT_EQ(FpCheck({1.0, 1.0 / zero}), FpException::Overflow);
    // The root of -1 is a NaN; with an infinity beside it, InvalidOperation is the one reported.
    EXPECT_EQ(FpCheck({std::sqrt(-1.0 + zero), 1.0 / zero}), FpException::InvalidOperation);
    // The smallest denormal is still finite, so it is no exception.
    EXPECT_EQ(FpClassify(std::numeric_limits<double>::denorm_min()), FpException::None);
    EXPECT_EQ(FpExceptionText(FpException::DivideByZero), "Divide by zero");
    EXPECT_EQ(FpExceptionText(static_cast<FpException>(0x89)), "Unknown");
}

TEST_F(InternalError, FpHandlerShowsItsBoxOnlyInDebugMode)
{
    // The empty shell from SetUp supplies no debug level, which counts as debug mode off.
    EXPECT_EQ(ErrFpHandler(FpException::Overflow), 0);
    EXPECT_TRUE(boxes.empty());
    QelShell shell;
    shell.debugLevel = [] { return 1; };
    QelSetShell(shell);
    ErrFpHandler(FpException::Overflow);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tavor FP Error");
    EXPECT_EQ(boxes[0].text, "Overflow");
}
