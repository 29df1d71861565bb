/*
 * Checks the test helpers themselves: scripted answers to message boxes, and running a program
 * with its output captured.
 */
#include "platform/msgbox.h"
#include "testsupport/ui.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(TestSupport, MessageBoxesAreAnsweredInOrderAndStrayOnesFail)
{
    {
        // Each answer is tied to a part of the box's text, and the boxes must come in this order.
        TestMsgBoxScript boxes({{"Save changes", MsgBoxAnswer::No}, {"Overwrite", MsgBoxAnswer::Yes}});
        EXPECT_EQ(MsgBox({}, "Save changes to MAP1?", "Tavor", MsgBoxStyle::YesNoCancel), MsgBoxAnswer::No);
        EXPECT_EQ(MsgBox({}, "Overwrite ROADS.DBF?", "Tavor", MsgBoxStyle::YesNo), MsgBoxAnswer::Yes);
        EXPECT_EQ(boxes.Seen().size(), 2u);
    }
    EXPECT_NONFATAL_FAILURE(
        {
            TestMsgBoxScript none({});
            MsgBox({}, "Disk full", "Tavor", MsgBoxStyle::Ok);
        },
        "unexpected message box");
    // The unused answer is reported when the script is destroyed, so its scope ends inside the
    // checked statement.
    EXPECT_NONFATAL_FAILURE({ TestMsgBoxScript waiting({{"never", MsgBoxAnswer::Ok}}); }, "never came");
}

TEST(TestSupport, RunsAProgramOnTheOffscreenPlatform)
{
    const TestProgramRun run = TestRunProgramAt(
        "/bin/sh", {"-c", "echo $QT_QPA_PLATFORM $EXTRA; echo problem >&2; exit 3"}, {{"EXTRA", "given"}});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "offscreen given\n");
    EXPECT_EQ(run.err, "problem\n");
    // A program that cannot be started gives -1 as its exit code.
    EXPECT_EQ(TestRunProgramAt("/nonexistent/program", {}).exitCode, -1);
}
