/*
 * Checks the stack of error traps and the default directories of file dialogs. A guard pushes its
 * trap when made and removes it when its scope ends, and a raised error goes to the trap on top.
 */
#include "platform/dlgdirs.h"
#include "platform/trap.h"

#include <gtest/gtest.h>
#include <vector>

TEST(Trap, RaiseReachesOnlyTheInnermostTrapAndGuardsNest)
{
    EXPECT_EQ(TrapRaise({0xE000, 524, "", 0, 0}), TrapAnswer::PassOn); // no trap pushed
    std::vector<int> calls;
    {
        TrapGuard outer([&](const TrapError& error) {
            calls.push_back(1000 + error.number);
            return TrapAnswer::PassOn;
        });
        {
            // Consumes 524 unless the raiser only asks (mode 1).
            TrapGuard inner([&](const TrapError& error) {
                calls.push_back(error.number);
                return error.number == 524 && error.mode != 1 ? TrapAnswer::Consumed : TrapAnswer::PassOn;
            });
            EXPECT_EQ(TrapDepth(), 2);
            EXPECT_EQ(TrapRaise({0xE000, 524, "missing", 3, 0}), TrapAnswer::Consumed);
            EXPECT_EQ(TrapRaise({0xE000, 524, "", 0, 1}), TrapAnswer::PassOn);
            EXPECT_EQ(TrapRaise({0xE000, 507, "", 0, 0}), TrapAnswer::PassOn);
        }
        EXPECT_EQ(TrapRaise({0xE000, 524, "", 0, 0}), TrapAnswer::PassOn);
    }
    EXPECT_EQ(TrapDepth(), 0);
    // The inner trap passed 507 on, yet no 1507 follows: passing on answers the raiser and does
    // not call the outer trap. 1524 is the outer trap's 1000 + 524, raised after the inner guard
    // was gone.
    EXPECT_EQ(calls, (std::vector<int>{524, 524, 507, 1524}));
}

TEST(Trap, ATrapMayPushAnotherWhileItRuns)
{
    int innerCalls = 0;
    TrapGuard outer([&](const TrapError&) {
        TrapGuard inner([&](const TrapError&) {
            ++innerCalls;
            return TrapAnswer::Consumed;
        });
        // Goes to the trap just pushed, not back into the running one, which would recurse without
        // end.
        return TrapRaise({0, 1, "", 0, 0});
    });
    EXPECT_EQ(TrapRaise({0, 2, "", 0, 0}), TrapAnswer::Consumed);
    EXPECT_EQ(innerCalls, 1);
    EXPECT_EQ(TrapDepth(), 1);
}

TEST(DlgDirs, KindsFallBackToTheCommonDirectory)
{
    EXPECT_EQ(DlgDefaultDir("import"), "");
    DlgSetDefaultDir("", "/data/maps");
    DlgSetDefaultDir("import", "/data/with blanks/Sheets");
    EXPECT_EQ(DlgDefaultDir(), "/data/maps");
    EXPECT_EQ(DlgDefaultDir("import"), "/data/with blanks/Sheets");
    EXPECT_EQ(DlgDefaultDir("open"), "/data/maps");
    // An empty directory removes the kind's own entry, so the common one applies again.
    DlgSetDefaultDir("import", "");
    EXPECT_EQ(DlgDefaultDir("import"), "/data/maps");
    // The directories outlive the calls that set them, so the common one is cleared too.
    DlgSetDefaultDir("", "");
    EXPECT_EQ(DlgDefaultDir("open"), "");
}
