/*
 * Drives the error path through its public calls and compares the returned codes, the recorded
 * details, the message boxes and the log lines with what a user or a script would get. An error is
 * set, then flushed or shown, and the boxes and log entries gathered by the fixture are examined.
 * The pending error, the silence level and the key input are shared state, so the order of calls
 * within a test matters. Since the first error wins, cases that follow one another clear the state
 * with code 0 in between; otherwise they would see the error of the case before.
 */
#include "qel_fixture.h"
#include "testsupport/filefaults.h"

#include <cerrno>
#include <messages/qel.h>

namespace {

constexpr ErrorCode kFileNotFound{28875}; // class 7, number 203
constexpr ErrorCode kOutOfMemory{41364};  // class 10, number 404
constexpr ErrorCode kNumberZero{4096};    // class 1, number 0

} // namespace

using ErrorPath = QelTest;

TEST_F(ErrorPath, FirstErrorWinsUntilShownAndClassTwoGivesWay)
{
    EXPECT_EQ(ErrSet(kFileNotFound, std::string("a.dbf"), ErrArgKind::FileName), kFileNotFound);
    // The result is the older code, not the one passed in; this is how a caller learns that its
    // error was not recorded.
    EXPECT_EQ(ErrSet(kOutOfMemory, 100, ErrArgKind::ShortWithMinusOne), kFileNotFound);
    EXPECT_EQ(ErrCodeFull(), kFileNotFound);
    EXPECT_EQ(ErrGetInfo().detailText, "File: a.dbf");

    // Code 0 empties the record, so the ready text below starts from nothing and only its own
    // class decides whether it gives way.
    ErrSet(ErrorCode{0});
    EXPECT_EQ(ErrSet(kErrReadyText, std::string("ready"), ErrArgKind::Text), kErrReadyText);
    EXPECT_EQ(ErrSet(kOutOfMemory, 100, ErrArgKind::ShortWithMinusOne), kOutOfMemory);
    // 41364 is 0xA194: the low twelve bits give 404, and the class keeps its place in the top four
    // bits as 0xA000 rather than 10.
    EXPECT_EQ(ErrCode(), 404);
    EXPECT_EQ(ErrClass(), 0xA000);

    ErrFlush();
    EXPECT_EQ(ErrSet(kFileNotFound), kFileNotFound) << "a shown error no longer blocks";
}

// Covers both branches of ErrForgetSince: with no error beforehand the new one is wiped, and with
// one beforehand the call does nothing.
TEST_F(ErrorPath, AnErrorOfNoCostIsForgottenAndAnOlderOneStays)
{
    ErrSetSilent(ErrSilence::Silent);
    ErrorCode before = ErrCodeFull();
    ErrSet(kOutOfMemory, 100, ErrArgKind::ShortWithMinusOne);
    ErrForgetSince(before);
    EXPECT_EQ(ErrCodeFull(), kErrNone);
    // Clearing an error by code 0 ends the Silent level, so this holds only because ErrForgetSince
    // restores it.
    EXPECT_EQ(ErrIsSilent(), ErrSilence::Silent) << "the script call's errors must stay pending";

    ErrSet(kFileNotFound, std::string("a.dbf"), ErrArgKind::FileName);
    before = ErrCodeFull();
    // This error is not recorded, as the missing file is already pending. Clearing here would lose
    // the older error instead.
    ErrSet(kOutOfMemory, 100, ErrArgKind::ShortWithMinusOne);
    ErrForgetSince(before);
    EXPECT_EQ(ErrCodeFull(), kFileNotFound);
}

TEST_F(ErrorPath, ANumberZeroCodeNeverMasksALaterError)
{
    // 4096 is not 0, so it is recorded rather than clearing the state. Its number is 0, though, so
    // the flush has nothing to report and the next error takes its place.
    ErrSet(kNumberZero);
    EXPECT_EQ(ErrFlush(), ErrBoxAnswer::None);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(LogEntries().empty());
    EXPECT_EQ(ErrSet(kFileNotFound), kFileNotFound);
}

TEST_F(ErrorPath, ShowTextBehindAnOlderErrorShowsTheOlderOne)
{
    ErrSet(kFileNotFound, std::string("roads.dbf"), ErrArgKind::FileName);
    // The new text is refused as long as the older error is pending, so the one box that appears
    // describes the older error.
    ErrShowText("the new text");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Cannot do that: The file was not found. Check its name and folder.\nFile: roads.dbf");
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(boxes[0].style, MsgBoxStyle::Ok | MsgBoxStyle::IconStop | MsgBoxStyle::TaskModal);
}

TEST_F(ErrorPath, ErrnoAndTableEngineMappings)
{
    errno = EMFILE;
    EXPECT_EQ(ErrSetErrno(), ErrorCode{41363});
    EXPECT_EQ(ErrGetInfo().source, ErrSource::RuntimeErrno);
    EXPECT_EQ(ErrGetInfo().sourceCode, EMFILE);
    ErrSet(ErrorCode{0});
    // ENOTSOCK has no row in the errno table, which makes it the sample for an unknown run-time
    // error.
    errno = ENOTSOCK;
    EXPECT_EQ(ErrSetErrno(), kErrUnknownErrno);

    // The samples sit on and around the table's edges: 16400 lies inside the first range, 16452 is
    // the first code of the second and 16436 is just past the end of the first. 2 goes through the
    // errno table, 12300, 4109 and 12315 have pairs, and 9999 has no entry.
    const struct
    {
        std::uint16_t engine;
        std::uint16_t code;
    } cases[] = {{12300, 57445}, {16400, 57846}, {16452, 57846}, {16436, 57445}, {2, 28875},
                 {12306, 29180}, {4109, 12489},  {12315, 41364}, {9999, 57445}};
    for (const auto& c : cases) {
        ErrSet(ErrorCode{0});
        EXPECT_EQ(ErrSetTable(c.engine), ErrorCode{c.code}) << c.engine;
        EXPECT_EQ(ErrGetInfo().source, ErrSource::TableEngine);
        // The engine's own number is kept beside the translated code, so 12300 and 9999 stay
        // distinguishable although both become 57445.
        EXPECT_EQ(ErrGetInfo().sourceCode, c.engine);
    }
    // The engine's Cancel is the user's, not an error: nothing is recorded, so no "Table error"
    // box follows a Cancel pressed during an index build.
    ErrSet(ErrorCode{0});
    // 0x8001 has to be tested right after a clear: with an older error pending, the second check
    // would see that error's code.
    EXPECT_EQ(ErrSetTable(0x8001), ErrorCode{});
    EXPECT_EQ(ErrCodeFull(), ErrorCode{});
}

TEST_F(ErrorPath, ArgumentKindsFormatThroughTheirMessages)
{
    // Besides the ordinary kinds, the rows cover narrowing to 16 bits, a percent sign inside an
    // argument, an empty argument and a kind value outside the enumeration. The last two must give
    // an empty detail, not a zero or a stray value.
    const struct
    {
        ErrArg arg;
        ErrArgKind kind;
        const char* text;
    } cases[] = {
        {std::int32_t{-70000}, ErrArgKind::Long, "-70000"},
        {std::int32_t{70000}, ErrArgKind::Short, "4464"}, // 16 bits
        {std::int32_t{65535}, ErrArgKind::Short, "-1"},
        {std::int32_t{300}, ErrArgKind::ShortWithMinusOne, "Size asked for: 300 bytes"},
        {std::string("x%sy"), ErrArgKind::Text, "x%sy"}, // a text is never a format
        {2.5, ErrArgKind::Double, "Value 2.5"},
        {std::string("ignored"), ErrArgKind::Nothing, ""},
        {std::monostate{}, ErrArgKind::Long, ""},
        {std::int32_t{7}, static_cast<ErrArgKind>(42), ""},
    };
    for (const auto& c : cases) {
        ErrSet(ErrorCode{0});
        ErrSet(kOutOfMemory, c.arg, c.kind);
        EXPECT_EQ(ErrGetInfo().detailText, c.text);
    }
    // A text argument is cut to the short limit; a file name and a ready text name paths, which
    // are kept whole up to the long limit.
    const struct
    {
        ErrorCode code;
        ErrArgKind kind;
        std::size_t length, kept;
    } limits[] = {
        {kOutOfMemory, ErrArgKind::Text, 300, kErrTextMax},
        {kOutOfMemory, ErrArgKind::FileName, 300, 300 + std::string("File: ").size()},
        {kErrReadyText, ErrArgKind::Text, 300, 300},
        {kErrReadyText, ErrArgKind::Text, kErrPathTextMax + 10, kErrPathTextMax},
    };
    for (const auto& c : limits) {
        ErrSet(ErrorCode{0});
        ErrSet(c.code, std::string(c.length, 'a'), c.kind);
        const ErrInfo info = ErrGetInfo();
        // A ready text is itself the message and so appears as the main text; for other codes the
        // argument is the detail.
        EXPECT_EQ((c.code == kErrReadyText ? info.mainText : info.detailText).size(), c.kept) << c.length;
    }
}

TEST_F(ErrorPath, ACancelIsANoteAndAFailureAnError)
{
    ErrSet(kErrCancelled);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with the heading.
    EXPECT_EQ(ErrGetInfo().mainText.rfind(MsgText(kMsgErrHeadingNote), 0), 0u) << ErrGetInfo().mainText;
    ErrSet(ErrorCode{0});
    ErrSet(ErrorCode{1}); // another error of the same class
    EXPECT_EQ(ErrGetInfo().mainText.rfind(MsgText(kMsgErrHeadingError), 0), 0u) << ErrGetInfo().mainText;
}

TEST_F(ErrorPath, SilentModeLogsOnceAndKeepsTheErrorPending)
{
    ErrSetSilent(ErrSilence::Silent);
    ErrSet(kOutOfMemory);
    EXPECT_EQ(ErrFlush(), ErrBoxAnswer::Ok);
    // The second flush must add no log line, although the error is still pending and the answer is
    // again Ok.
    EXPECT_EQ(ErrFlush(), ErrBoxAnswer::Ok);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(LogEntries(),
              std::vector<std::string>{"ERROR:  Out of resources: Not enough memory. Close windows or "
                                       "files, retry."});
    EXPECT_EQ(ErrCodeFull(), kOutOfMemory);
    ErrSet(ErrorCode{0}); // the script interface clears it, which also ends silent level 1
    EXPECT_EQ(ErrIsSilent(), ErrSilence::Normal);
}

TEST_F(ErrorPath, AScriptCallMakesErrorsSilentByItself)
{
    // The test never sets a silence level itself: recording an error in script mode raises it from
    // Normal to Silent.
    KeySetMode(true);
    ErrSet(kOutOfMemory);
    EXPECT_EQ(ErrIsSilent(), ErrSilence::Silent);
    ErrFlush();
    EXPECT_TRUE(boxes.empty());
    KeySetMode(false);
    // Leaving script mode does not clear the error, so the verbose flush can still show it. The
    // two log entries are one from each flush.
    EXPECT_EQ(ErrFlushVerbose(), ErrBoxAnswer::Ok);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(LogEntries().size(), 2u) << "ErrFlushVerbose logs again";
}

TEST_F(ErrorPath, QuietModeWritesTheLogButShowsNoBox)
{
    KeyInputAppend("{u-}");
    // The quiet-mode sequence takes effect when the input is read, so a key has to be fetched
    // before the mode can be checked.
    KeyGet();
    ASSERT_TRUE(KeyQuietMode());
    ErrSet(kOutOfMemory);
    EXPECT_EQ(ErrFlush(), ErrBoxAnswer::Ok);
    EXPECT_EQ(ErrFatalBox("cannot go on"), ErrBoxAnswer::Ok);
    EXPECT_TRUE(boxes.empty());
    // The single entry comes from the flushed error; the fatal box adds no line of its own in
    // quiet mode.
    EXPECT_EQ(LogEntries().size(), 1u);
}

TEST_F(ErrorPath, ShowText2KeepsTextAndDetailApartInLogAndBox)
{
    answer = MsgBoxAnswer::Cancel;
    // Byte FE stands for one letter. The log must keep it as it is, while the box expects UTF-8,
    // where U+00FE is the two bytes C3 BE.
    const std::string thorn = "Gar\xFE"; // a letter of our text, not a separator
    EXPECT_EQ(ErrShowText2(thorn, "detail \xFE line"), ErrBoxAnswer::Cancel);
    // Text and detail are two lines of one entry and share a single stamp.
    EXPECT_EQ(LogStamps(), 1);
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"ERROR:  " + thorn, "ERROR:  detail \xFE line"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Gar\xC3\xBE\ndetail \xC3\xBE line");

    // An empty detail adds neither a log line nor a line break in the box, so the log grows from
    // two lines to three.
    ErrShowText2("only text", "");
    EXPECT_EQ(LogEntries().size(), 3u);
    EXPECT_EQ(boxes.at(1).text, "only text");
}

// A message that names a long path shows it whole, in the box and in the log: a path cut short
// names another file, or none.
TEST_F(ErrorPath, ALongPathShowsWholeInTheBoxAndTheLog)
{
    std::string path;
    // The piece has 26 bytes, so the loop stops at 624 and the file name brings the path to 636,
    // well beyond the short limit of an ordinary argument.
    while (path.size() < 600)
        path += "/a-rather-long-folder-name";
    path += "/project.zpr";
    ErrShowText2("The project or map file could not be read.", path);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The project or map file could not be read.\n" + path);
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"ERROR:  The project or map file could not be read.",
                                                      "ERROR:  " + path}));

    // The detail alone fills the limit. With 100 bytes of text and the line break in front, it
    // must be cut by 101 bytes so that the whole comes to exactly kErrPathTextMax.
    ErrBox(std::string(100, 'm'), std::string(kErrPathTextMax, 'd'));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text.size(), kErrPathTextMax);
    EXPECT_EQ(boxes[1].text.substr(0, 102), std::string(100, 'm') + "\nd");
}

TEST_F(ErrorPath, FlushCalledFromInsideTheBoxReturnsAtOnce)
{
    // Starts as Ok so that None at the end can only have come from the flush made inside the box.
    ErrBoxAnswer inner = ErrBoxAnswer::Ok;
    MsgBoxSetResponder([&](const MsgBoxRequest&) {
        inner = ErrFlush();
        return MsgBoxAnswer::Ok;
    });
    ErrSet(kOutOfMemory);
    EXPECT_EQ(ErrFlush(), ErrBoxAnswer::Ok);
    EXPECT_EQ(inner, ErrBoxAnswer::None);
}

TEST_F(ErrorPath, AnUnwritableLogStillShowsTheError)
{
    // Puts the log into a folder that does not exist, so an append fails. The failure must not
    // keep the box from appearing.
    ErrLogRemove((dir_ / "missing-folder").string());
    ErrSet(kOutOfMemory);
    EXPECT_EQ(ErrLogAppend(ErrLogKind::Error, "x", ""), -1);
    ErrFlush();
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ErrorPath, AFailedLogWriteOrCloseIsReportedAndLeavesNoPartialClaim)
{
    // The log's changes are one write and one close: either failing is a failed append.
    for (const int failAt : {1, 2}) {
        // The first pass makes the write fail and the second the close. Fired shows that the
        // planned failure was really reached, so the -1 has the intended cause.
        TestFileFaults faults(failAt, ENOSPC);
        EXPECT_EQ(ErrLogAppend(ErrLogKind::Error, "lost", ""), -1) << "change " << failAt;
        EXPECT_TRUE(faults.Fired());
    }
    TestFileFaults counting;
    EXPECT_EQ(ErrLogAppend(ErrLogKind::Error, "kept", ""), 0);
    // Guards the list in the loop above: if an append came to make a third change, this count
    // would fail and show that the loop no longer covers them all.
    EXPECT_EQ(counting.Calls(), 2);
}

TEST_F(ErrorPath, StatusLogsItsLinesAndKeepsKeyInput)
{
    KeyInputAppend("abc");
    EXPECT_EQ(ErrStatus("Saved", "3 files"), ErrBoxAnswer::Ok);
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"STATUS: Saved", "STATUS: 3 files"}));
    // Reading the first typed key back shows that nothing was discarded, in contrast to an error
    // box once the shell is ready.
    EXPECT_EQ(KeyGet(), 'a') << "a status beep keeps the typed-ahead keys";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Saved\n3 files");
}

TEST_F(ErrorPath, ErrorBoxBeepsDiscardKeyInputOnceTheShellIsReady)
{
    // Only the ready answer is installed; the other members stay empty and fall back to their
    // defaults. Without it ShellReady gives false, and the case under test would not arise.
    QelShell shell;
    shell.ready = [] { return true; };
    QelSetShell(shell);
    KeyInputAppend("abc");
    ErrSet(kOutOfMemory);
    ErrFlush();
    EXPECT_EQ(KeyGet(), kKeyNone);
}

TEST_F(ErrorPath, VerboseFlushPutsTheContextLineBehindTheDetail)
{
    // The trailing blanks are there on purpose: the box must show the name without them.
    ErrSet(kFileNotFound, std::string("x.dbf   "), ErrArgKind::Text);
    // Has to follow ErrSet, since recording an error empties the context.
    ErrSetContext(12, "startup.scr");
    ErrFlushVerbose();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot do that: The file was not found. Check its name and folder.\nx.dbf\nIn "
                             "startup.scr (12).");
}

// Goes through the 16 classes and, for each, the list of error texts up to its closing entry, so a
// heading or text that is too long fails here with the offending line printed.
TEST_F(ErrorPath, EveryHeadingAndErrorTextFitsTheBoxLine)
{
    for (int cls = 0; cls < 16; ++cls) {
        for (int i = 0; i < 256; ++i) {
            const std::string entry =
                MsgText(MessageNumber{static_cast<std::uint16_t>(kMsgErrText001.value + i)});
            // An entry begins with its three-digit number and one separator, and the text starts
            // at position 4.
            const int number = std::stoi(entry.substr(0, 3));
            ErrSet(ErrorCode{0});
            // The class goes into the top four bits above the number: class 7 with number 203
            // gives 28875.
            ErrSet(ErrorCode{static_cast<std::uint16_t>(cls << 12 | number)});
            const std::string text = ErrCodeText();
            EXPECT_LE(text.size(), 80u) << text;
            EXPECT_NE(text.find(entry.substr(4)), std::string::npos) << text;
            // 999 marks the closing entry. Messages behind it are not error texts, and reading on
            // would parse them as if they were.
            if (number == 999)
                break;
        }
    }
    ErrSet(ErrorCode{0});
    ErrSet(ErrorCode{0x7000 | 998}); // not in the list: the closing entry serves
    EXPECT_EQ(ErrCodeText(), "Cannot do that: An unexpected error occurred.");
}

TEST_F(ErrorPath, LogStampsEveryEntry)
{
    ErrLogAppend(ErrLogKind::Error, "one", "");
    ErrLogAppend(ErrLogKind::Status, "two", "three");
    // Two appends give two stamps but three lines, because the second carries a detail.
    EXPECT_EQ(LogStamps(), 2);
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"ERROR:  one", "STATUS: two", "STATUS: three"}));
    ErrLogRemove(dir_.string());
    // Removing the log deletes the file itself, not just its entries.
    EXPECT_FALSE(std::filesystem::exists(ErrLogPath()));
}
